#include "image.h"

#include "dotinspector.h"

#include <QAccessible>
#include <QApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QtMath>
#include <QPainter>
#include <QPaintEvent>
#include <QToolTip>

#if QT_CONFIG(xcb)
#include <xcb/xcb.h>

#include <cstdlib>
#endif

namespace {

// The keys that move the dot cursor, as both programs map them.
std::optional<TDotMove> DotMoveFor(const QKeyEvent *event)
{
    const bool control = event->modifiers().testFlag(Qt::ControlModifier);
    switch (event->key()) {
    case Qt::Key_Left: return TDotMove::Left;
    case Qt::Key_Right: return TDotMove::Right;
    case Qt::Key_Up: return TDotMove::Up;
    case Qt::Key_Down: return TDotMove::Down;
    case Qt::Key_Home: return control ? TDotMove::FirstDot : TDotMove::RowStart;
    case Qt::Key_End: return control ? TDotMove::LastDot : TDotMove::RowEnd;
    case Qt::Key_PageUp: return TDotMove::PageUp;
    case Qt::Key_PageDown: return TDotMove::PageDown;
    default: return std::nullopt;
    }
}

// Device pixels per pixel that a painter on a device of that ratio draws at.
// Below 1 that depends on Qt: Qt 6.4's painters never scale down, Qt 6.8's
// do; asked once of an image of that ratio, as the window's backing store is.
qreal PainterRatio(qreal ratio)
{
    if (ratio >= 1)
        return ratio;
    static const bool scalesDown = [] {
        QImage probe(1, 1, QImage::Format_RGB32);
        probe.setDevicePixelRatio(0.5);
        const QPainter painter(&probe);
        return painter.deviceTransform().m11() < 1;
    }();
    return scalesDown ? ratio : 1;
}

} // namespace

TImage::TImage(QWidget *parent)
    : QWidget(parent)
{
    FollowDevicePixelRatio();
}

void TImage::FollowDevicePixelRatio()
{
    // paintEvent covers every pixel, so Qt need not paint the window below.
    // Except where painters do not scale down to the screen's ratio: Qt then
    // clips a widget's painting to its scaled-down area, yet leaves its full
    // area out of the window's own painting, and what lies between would
    // stay black.
    setAttribute(Qt::WA_OpaquePaintEvent, PaintedRatio() == devicePixelRatio());
}

void TImage::NewPicture(int iWidth, int iHeight)
{
    picture.emplace(iWidth, iHeight);
    dotTable.SetPicture(&*picture);
    // The picture's words are RGB32, the format of the window's backing
    // store, so painting copies them without converting a pixel.
    view = QImage(reinterpret_cast<const uchar *>(picture->Bits()), picture->Width(), picture->Height(),
                  picture->Width() * qsizetype{sizeof(TDotSurface::TPixelWord)}, QImage::Format_RGB32);
    PictureChanged();
}

void TImage::PictureChanged()
{
    scaledIsCurrent = false;
    update();
}

void TImage::AnnounceChange(const char *whatChanged)
{
    dotTable.Changed(whatChanged);
}

void TImage::TakeFocus()
{
    if (hasFocus())
        return;
    QWidget *const focused = QApplication::focusWidget();
    focusReturn = focused && focused->window() == window() ? focused : nullptr;
    setFocus(Qt::ShortcutFocusReason);
}

void TImage::GiveFocusBack()
{
    if (focusReturn)
        focusReturn->setFocus(Qt::ShortcutFocusReason);
    else
        focusNextChild();
}

void TImage::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        GiveFocusBack();
        return;
    }
    const auto move = DotMoveFor(event);
    if (!move) {
        QWidget::keyPressEvent(event);
        return;
    }
    // X's detectable auto-repeat sends no release between repeats, and Qt
    // then calls none a repeat: a key pressed again before its release is.
    const bool repeated = event->isAutoRepeat() || event->key() == heldKey;
    heldKey = event->key();
    const QRect ringBefore = RingRect();
    if (dotTable.Key(*move, repeated))
        RedrawRing(ringBefore);
    // Its tip follows the focus, not every repeat: a tip renamed each
    // repeat is one more event a screen reader queues.
    if (!dotTable.HoldsFocus())
        ShowCursorTip();
}


void TImage::RedrawRing(const QRect &before)
{
    update(before);
    update(RingRect());
}

void TImage::mousePressEvent(QMouseEvent *event)
{
    const qreal ratio = PaintedRatio();
    const QPointF device = event->position() * ratio;
    const auto dot = dotTable.DotNearest(TDotSurface::LatticeScaleFor(ratio), qFloor(device.x()), qFloor(device.y()));
    if (!dot || event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    ClickDot(dot->cx, dot->cy);
}

void TImage::ClickDot(int cx, int cy)
{
    const QRect ringBefore = RingRect();
    dotTable.Click(cx, cy);
    RedrawRing(ringBefore);
    TakeFocus();
    ShowCursorTip();
}

void TImage::keyReleaseEvent(QKeyEvent *event)
{
    // Qt hides a tip at every key but the modifiers, also at the release of
    // the one that moved the cursor or brought the focus: the cursor's tip
    // comes back.
    if (!event->isAutoRepeat() && event->key() == heldKey) {
        heldKey = 0;
        dotTable.KeyReleased();
    }
    if (hasFocus() && !dotTable.HoldsFocus())
        ShowCursorTip();
    QWidget::keyReleaseEvent(event);
}

void TImage::focusInEvent(QFocusEvent *event)
{
    update(RingRect());
    ShowCursorTip();
    // Qt tells assistive technology of the picture's focus after this
    // handler; the cursor's dot takes it after that.
    dotTable.SetFocus(true);
    QMetaObject::invokeMethod(this, [this] { dotTable.TellFocus(); }, Qt::QueuedConnection);
    QWidget::focusInEvent(event);
}

void TImage::focusOutEvent(QFocusEvent *event)
{
    update(RingRect());
    dotTable.SetFocus(false);
    heldKey = 0;
    QToolTip::hideText();
    QWidget::focusOutEvent(event);
}

void TImage::ShowCursorTip()
{
    if (!picture || !hasFocus())
        return;
    const int cx = Cursor().Column();
    const int cy = Cursor().Row();
    const QString text = QString::fromStdString(
        DotInspectorText(cx, cy, picture->Pixel(cx * TDotSurface::iDotPitch, cy * TDotSurface::iDotPitch)));
    // No rectangle: the tip stays wherever the mouse is.
    QToolTip::showText(ScreenOrigin() + DotRect(cx, cy).center(), text, this);
}

QPoint TImage::ScreenOrigin() const
{
#if QT_CONFIG(xcb)
    // A window manager that moves its frame must tell the window where it
    // now is, and weston's XWayland does not: Qt then holds the window's
    // place inside its frame for its place on the screen. The X server
    // knows where the window is.
    const auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    const QWidget *top = window();
    if (x11 && x11->connection() && QGuiApplication::platformName() == QLatin1String("xcb") && top->windowHandle()
        && top->screen()) {
        xcb_connection_t *connection = x11->connection();
        const auto id = static_cast<xcb_window_t>(top->winId());
        xcb_get_geometry_reply_t *geometry = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, id), nullptr);
        xcb_translate_coordinates_reply_t *place =
            geometry ? xcb_translate_coordinates_reply(
                           connection, xcb_translate_coordinates(connection, id, geometry->root, 0, 0), nullptr)
                     : nullptr;
        std::optional<QPoint> device;
        if (place)
            device = QPoint(place->dst_x, place->dst_y);
        std::free(place);
        std::free(geometry);
        if (device) {
            // Qt keeps a screen's own corner in device pixels and scales
            // what lies inside it.
            const QPoint corner = top->screen()->geometry().topLeft();
            const qreal ratio = top->devicePixelRatioF();
            const QPointF inside = QPointF(*device - corner) / ratio;
            return corner + inside.toPoint() + mapTo(top, QPoint(0, 0));
        }
    }
#endif
    return mapToGlobal(QPoint(0, 0));
}

QRect TImage::DotRect(int cx, int cy) const
{
    // The square the screen shows, in device pixels, taken back to Qt's
    // device-independent ones; the platform scales those again.
    const qreal ratio = PaintedRatio();
    const TDotSurface::TLatticeScale scale = TDotSurface::LatticeScaleFor(ratio);
    const QRectF device(cx * scale.iPitch, cy * scale.iPitch, scale.iDot, scale.iDot);
    return QRectF(device.topLeft() / ratio, device.size() / ratio).toRect();
}

QRect TImage::RingRect() const
{
    const qreal ratio = PaintedRatio();
    const TRingRect ringRect = CursorRing(TDotSurface::LatticeScaleFor(ratio), Cursor().Column(), Cursor().Row());
    return QRectF(ringRect.iLeft / ratio, ringRect.iTop / ratio, ringRect.iWidth / ratio, ringRect.iHeight / ratio)
        .toAlignedRect();
}

const QImage &TImage::RingImage(qreal ratio)
{
    if (ring.isNull() || ring.devicePixelRatio() != ratio) {
        // Its outline in the ring's colour, clear inside, so that drawing it
        // over the picture touches only the lines around the dot.
        const TRingRect ringRect = CursorRing(TDotSurface::LatticeScaleFor(ratio), 0, 0);
        ring = QImage(ringRect.iWidth, ringRect.iHeight, QImage::Format_ARGB32_Premultiplied);
        ring.fill(Qt::transparent);
        const auto word = TDotSurface::PixelWordOf(clCursorRing);
        for (int y = 0; y < ringRect.iHeight; ++y) {
            auto *const line = reinterpret_cast<TDotSurface::TPixelWord *>(ring.scanLine(y));
            for (int x = 0; x < ringRect.iWidth; ++x) {
                const bool inside = x >= ringRect.iThickness && x < ringRect.iWidth - ringRect.iThickness
                                    && y >= ringRect.iThickness && y < ringRect.iHeight - ringRect.iThickness;
                if (!inside)
                    line[x] = word;
            }
        }
        ring.setDevicePixelRatio(ratio);
    }
    return ring;
}

bool TImage::event(QEvent *event)
{
    if (event->type() == QEvent::Show || event->type() == QEvent::ScreenChangeInternal)
        FollowDevicePixelRatio();
    // Qt moves the focus along the Tab chain before the key handler sees
    // Tab; the picture is not in that chain, and Tab leaves it where the
    // focus came from.
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
            && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            GiveFocusBack();
            return true;
        }
    }
    if (event->type() != QEvent::ToolTip)
        return QWidget::event(event);

    const QPoint position = static_cast<QHelpEvent *>(event)->pos();
    const auto dot = TDotSurface::DotAt(position.x(), position.y());
    if (!picture || !dot || position.x() >= picture->Width() || position.y() >= picture->Height()) {
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    const QString text = QString::fromStdString(
        DotInspectorText(dot->cx, dot->cy, picture->Pixel(position.x(), position.y())));
    // Stays while the mouse rests on this dot.
    const QRect dotRect(dot->cx * TDotSurface::iDotPitch, dot->cy * TDotSurface::iDotPitch,
                        TDotSurface::iDotSize, TDotSurface::iDotSize);
    const bool tipWasShown = QToolTip::isVisible();
    QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), text, this, dotRect);
    // A tip that stays and only changes its text is announced by Qt as a
    // change of name.
    if (!tipWasShown)
        AnnounceToolTip();
    return true;
}

void TImage::AnnounceToolTip()
{
    if (!QAccessible::isActive())
        return;
    // QToolTip keeps its label to itself; it is the one visible tooltip window.
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (window->windowType() == Qt::ToolTip && window->isVisible()) {
            QAccessibleEvent shown(window, QAccessible::ObjectShow);
            QAccessible::updateAccessibility(&shown);
        }
    }
}

qreal TImage::PaintedRatio() const
{
    // Where painters do not scale down, widgets are painted at their full
    // size, and so is the picture.
    return PainterRatio(devicePixelRatio());
}

void TImage::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const QRect shown = event->rect() & view.rect();
    const qreal ratio = PaintedRatio();
    const QImage *scaledPicture = ratio == 1.0 || !picture ? nullptr : &ScaledPicture(ratio);
    // Where the screen's resolution needs more memory than there is, the
    // picture at least, pixel for pixel.
    if (!scaledPicture || scaledPicture->isNull())
        painter.drawImage(shown.topLeft(), view, shown);
    else
        painter.drawImage(shown, *scaledPicture,
                          QRectF(QPointF(shown.topLeft()) * ratio, QSizeF(shown.size()) * ratio));
    if (hasFocus() && picture) {
        const TRingRect ringRect = CursorRing(TDotSurface::LatticeScaleFor(ratio), Cursor().Column(), Cursor().Row());
        painter.drawImage(QPointF(ringRect.iLeft / ratio, ringRect.iTop / ratio), RingImage(ratio));
    }
    // Only if the widget were ever larger than its picture.
    if (shown != event->rect()) {
        for (const QRect &uncovered : QRegion(event->rect()) - shown)
            painter.fillRect(uncovered, palette().window());
    }
}

const QImage &TImage::ScaledPicture(qreal ratio)
{
    const QSize deviceSize(qCeil(picture->Width() * ratio), qCeil(picture->Height() * ratio));
    if (scaled.size() != deviceSize || scaled.devicePixelRatio() != ratio) {
        scaled = QImage(deviceSize, QImage::Format_RGB32);
        scaled.setDevicePixelRatio(ratio);
        scaledIsCurrent = false;
    }
    // No image of that size could be had: null, and nothing drawn in it.
    if (!scaledIsCurrent && !scaled.isNull()) {
        auto *const words = reinterpret_cast<TDotSurface::TPixelWord *>(scaled.bits());
        picture->DrawScaled(TDotSurface::LatticeScaleFor(ratio), words, scaled.width(), scaled.height());
        scaledIsCurrent = true;
    }
    return scaled;
}

#include "image.h"

#include "dotinspector.h"

#include <QAccessible>
#include <QApplication>
#include <QHelpEvent>
#include <QtMath>
#include <QPainter>
#include <QPaintEvent>
#include <QToolTip>

TImage::TImage(QWidget *parent)
    : QWidget(parent)
{
    FollowDevicePixelRatio();
}

namespace {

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
    lastChange = whatChanged;
    // Without a listener Qt still spends about 100 ns on each event.
    if (!QAccessible::isActive())
        return;
    // Every dot may have changed colour.
    QAccessibleTableModelChangeEvent recoloured(this, QAccessibleTableModelChangeEvent::DataChanged);
    recoloured.setFirstRow(0);
    recoloured.setLastRow(BARRY);
    recoloured.setFirstColumn(0);
    recoloured.setLastColumn(BARRX);
    QAccessible::updateAccessibility(&recoloured);
    // Also when the words are the last press's: the picture changed again.
    QAccessibleEvent described(this, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&described);
}

QString TImage::ChangeDescription() const
{
    return lastChange ? tr(lastChange) : QString();
}

bool TImage::event(QEvent *event)
{
    if (event->type() == QEvent::Show || event->type() == QEvent::ScreenChangeInternal)
        FollowDevicePixelRatio();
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
    if (ratio == 1.0 || !picture)
        painter.drawImage(shown.topLeft(), view, shown);
    else
        painter.drawImage(shown, ScaledPicture(ratio),
                          QRectF(QPointF(shown.topLeft()) * ratio, QSizeF(shown.size()) * ratio));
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
    if (!scaledIsCurrent) {
        auto *const words = reinterpret_cast<TDotSurface::TPixelWord *>(scaled.bits());
        picture->DrawScaled(TDotSurface::LatticeScaleFor(ratio), words, scaled.width(), scaled.height());
        scaledIsCurrent = true;
    }
    return scaled;
}

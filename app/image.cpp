#include "image.h"

#include "dotinspector.h"

#include <QHelpEvent>
#include <QtMath>
#include <QPainter>
#include <QPaintEvent>
#include <QToolTip>

#include <algorithm>

TImage::TImage(QWidget *parent)
    : QWidget(parent)
{
    FollowDevicePixelRatio();
}

void TImage::FollowDevicePixelRatio()
{
    // paintEvent covers every pixel, so Qt need not paint the window below.
    // Except where the screen's ratio is below 1: Qt then clips a widget's
    // painting to its scaled-down area, yet leaves its full area out of the
    // window's own painting, and what lies between would stay black.
    setAttribute(Qt::WA_OpaquePaintEvent, devicePixelRatio() >= 1);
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
    QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), text, this, dotRect);
    return true;
}

void TImage::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const QRect shown = event->rect() & view.rect();
    // Qt's painters never scale down: where the screen's ratio is below 1,
    // widgets are painted at their full size, and so is the picture.
    const qreal ratio = std::max(devicePixelRatio(), qreal{1});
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

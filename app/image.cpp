#include "image.h"

#include "dotinspector.h"

#include <QHelpEvent>
#include <QtMath>
#include <QPainter>
#include <QPaintEvent>
#include <QToolTip>

TImage::TImage(QWidget *parent)
    : QWidget(parent)
{
    // paintEvent covers every pixel, so Qt need not paint the window below.
    setAttribute(Qt::WA_OpaquePaintEvent);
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
    const qreal ratio = devicePixelRatio();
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

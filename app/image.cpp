#include "image.h"

#include <QPainter>
#include <QPaintEvent>

static_assert(sizeof(TColor) == 4);

TImage::TImage(QWidget *parent)
    : QWidget(parent)
{
    // paintEvent covers every pixel, so Qt need not paint the window below.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TImage::NewPicture(int iWidth, int iHeight)
{
    picture.emplace(iWidth, iHeight);
    // A pixel's 0x00BBGGRR value lies in memory as the bytes R, G, B, 0,
    // which is Qt's RGBX8888: the fourth byte is padding, not alpha.
    view = QImage(reinterpret_cast<const uchar *>(picture->Bits()), picture->Width(), picture->Height(),
                  picture->Width() * static_cast<qsizetype>(sizeof(TColor)), QImage::Format_RGBX8888);
    update();
}

void TImage::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const QRect shown = event->rect() & view.rect();
    painter.drawImage(shown.topLeft(), view, shown);
    // Only if the widget were ever larger than its picture.
    for (const QRect &uncovered : QRegion(event->rect()) - shown)
        painter.fillRect(uncovered, palette().window());
}

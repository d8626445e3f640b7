#include "appicon.h"

#include <QIcon>
#include <QImage>
#include <QPainter>

namespace {

constexpr int dotsPerSide = 4;

} // namespace

// Four by four dots on a four-pixel pitch at 16 pixels, scaled by whole
// pixels: red rises to the right and green downwards, as the gradient does.
QImage AppIconImage(int size)
{
    QImage icon(size, size, QImage::Format_ARGB32);
    icon.fill(Qt::white);
    const int pitch = size / dotsPerSide;
    const int dot = pitch * 3 / 4;
    QPainter painter(&icon);
    for (int cx = 0; cx < dotsPerSide; ++cx) {
        for (int cy = 0; cy < dotsPerSide; ++cy) {
            const QColor colour(40 + 70 * cx, 40 + 70 * cy, 220 - 30 * (cx + cy));
            painter.fillRect(cx * pitch, cy * pitch, dot, dot, colour);
        }
    }
    return icon;
}

QIcon AppIcon()
{
    QIcon icon;
    for (int size : {16, 32, 48, 64})
        icon.addPixmap(QPixmap::fromImage(AppIconImage(size)));
    return icon;
}

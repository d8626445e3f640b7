#pragma once

#include "cellgrid.h"
#include "dotsurface.h"

#include <QImage>
#include <QList>
#include <QPoint>

#include <algorithm>
#include <QString>

// What a window test sees of the dot picture, and what it should see.
namespace picture {

inline constexpr int iImWidth = 536;
inline constexpr int iImHeight = 280;

inline TColor ColorAt(const QImage &image, int x, int y)
{
    const QRgb rgb = image.pixel(x, y);
    return RGBToColor(static_cast<std::uint8_t>(qRed(rgb)), static_cast<std::uint8_t>(qGreen(rgb)),
                      static_cast<std::uint8_t>(qBlue(rgb)));
}

// The colour of each dot as shown, read at its top-left pixel.
inline TCellColors DotsOf(const QImage &image, QPoint origin = {})
{
    TCellColors cells;
    for (int cx = 0; cx <= BARRX; ++cx)
        for (int cy = 0; cy <= BARRY; ++cy)
            cells[cx][cy] = ColorAt(image, origin.x() + 4 * cx, origin.y() + 4 * cy);
    return cells;
}

// What that many presses of the red step make of the cells.
inline void StepRed(TCellColors &cells, int presses = 1)
{
    for (auto &column : cells)
        for (TColor &cell : column)
            for (int press = 0; press < presses; ++press)
                cell = RedStepped(cell);
}

inline TCellColors StartupCells()
{
    TCellGrid grid;
    grid.StartupFill();
    return grid.Colors();
}

// Empty when the image shows exactly the picture of these cells from
// origin on; otherwise the first pixel that differs.
inline QString DifferenceFrom(const QImage &image, const TCellColors &cells, QPoint origin = {})
{
    TDotSurface expected(iImWidth, iImHeight);
    expected.DrawAll(cells);
    if (image.width() < origin.x() + iImWidth || image.height() < origin.y() + iImHeight)
        return QStringLiteral("image of %1 x %2 too small").arg(image.width()).arg(image.height());
    for (int y = 0; y < iImHeight; ++y) {
        for (int x = 0; x < iImWidth; ++x) {
            const TColor shown = ColorAt(image, origin.x() + x, origin.y() + y);
            if (shown != expected.Pixel(x, y))
                return QStringLiteral("pixel (%1, %2) is %3, expected %4")
                    .arg(x)
                    .arg(y)
                    .arg(shown, 6, 16, QLatin1Char('0'))
                    .arg(expected.Pixel(x, y), 6, 16, QLatin1Char('0'));
        }
    }
    return {};
}

struct Runs {
    QList<int> dots;
    QList<int> lines; // between dots, not the margin after the last
};

// Lengths of the non-white and white runs along a line of the image area.
inline Runs RunsAlong(const QImage &image, QPoint from, QPoint step, int length)
{
    Runs runs;
    bool inDot = false;
    int run = 0;
    for (int i = 0; i < length; ++i) {
        const QPoint at = from + i * step;
        const bool dot = ColorAt(image, at.x(), at.y()) != clWhite;
        if (i > 0 && dot != inDot) {
            (inDot ? runs.dots : runs.lines) << run;
            run = 0;
        }
        inDot = dot;
        ++run;
    }
    if (inDot)
        runs.dots << run;
    if (!runs.lines.isEmpty() && runs.lines.size() == runs.dots.size())
        runs.lines.removeLast();
    return runs;
}

inline bool AllEqual(const QList<int> &lengths)
{
    return std::all_of(lengths.begin(), lengths.end(), [&](int length) { return length == lengths.front(); });
}

} // namespace picture

#pragma once

#include "reference.h"

#include <QImage>
#include <QList>
#include <QPoint>
#include <QString>

#include <algorithm>

// What a window test sees of the dot picture, and, from the reference, what
// it should see.
namespace picture {

using reference::Cells;
using reference::Rgb;

inline constexpr int iImWidth = reference::pictureWidth;
inline constexpr int iImHeight = reference::pictureHeight;

using reference::StartupCells;
using reference::StepRed;

inline Rgb ColorAt(const QImage &image, int x, int y)
{
    const QRgb rgb = image.pixel(x, y);
    return reference::FromChannels(qRed(rgb), qGreen(rgb), qBlue(rgb));
}

// The colour of each dot as shown, read at its top-left pixel.
inline Cells DotsOf(const QImage &image, QPoint origin = {})
{
    Cells cells{};
    for (int cx = 0; cx < reference::columns; ++cx)
        for (int cy = 0; cy < reference::rows; ++cy)
            cells[cx][cy] = ColorAt(image, origin.x() + 4 * cx, origin.y() + 4 * cy);
    return cells;
}

// Whether the dots shown have the gradient's reds and greens, each stepped
// that many times; blue is whatever was drawn.
inline bool ShowsGradient(const Cells &shown, int redSteps = 0)
{
    for (int cx = 0; cx < reference::columns; ++cx) {
        for (int cy = 0; cy < reference::rows; ++cy) {
            Rgb cell = reference::GradientRedGreen(cx, cy);
            for (int press = 0; press < redSteps; ++press)
                cell = reference::RedStepped(cell);
            if ((shown[cx][cy] & 0xFFFFu) != cell)
                return false;
        }
    }
    return true;
}

// Empty when the width × height pixels of the image from origin on are
// each what expected(x, y) gives; otherwise the first pixel that differs.
template<typename Expected>
QString DifferenceFrom(const QImage &image, QPoint origin, int width, int height, Expected expected)
{
    if (image.width() < origin.x() + width || image.height() < origin.y() + height)
        return QStringLiteral("image of %1 x %2 too small").arg(image.width()).arg(image.height());
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Rgb shown = ColorAt(image, origin.x() + x, origin.y() + y);
            const Rgb wanted = expected(x, y);
            if (shown != wanted)
                return QStringLiteral("pixel (%1, %2) is %3, expected %4")
                    .arg(x)
                    .arg(y)
                    .arg(shown, 6, 16, QLatin1Char('0'))
                    .arg(wanted, 6, 16, QLatin1Char('0'));
        }
    }
    return {};
}

// Empty when the image shows exactly the picture of these cells from
// origin on; otherwise the first pixel that differs.
inline QString DifferenceFrom(const QImage &image, const Cells &cells, QPoint origin = {})
{
    return DifferenceFrom(image, origin, iImWidth, iImHeight,
                          [&cells](int x, int y) { return reference::PixelOf(cells, x, y); });
}

// A colour as the program names it to assistive technology.
inline QString ColorWords(Rgb colour)
{
    return QStringLiteral("Red %1, green %2, blue %3")
        .arg(reference::RedOf(colour))
        .arg(reference::GreenOf(colour))
        .arg(reference::BlueOf(colour));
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
        const bool dot = ColorAt(image, at.x(), at.y()) != reference::white;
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

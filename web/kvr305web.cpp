// The page's side of the program in WebAssembly: the window's data and
// handlers, called from kvr305web.js, which owns the page's elements. What
// the page shows and says comes from here, worked out by the same core and
// shell as the desktop programs.
#include "cellgrid.h"
#include "dotcursor.h"
#include "dotinspector.h"
#include "dotsurface.h"
#include "formlayout.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace {

using TPixelWord = TDotSurface::TPixelWord;

// The window's data, as TKVR305f1 holds it in the desktop programs.
struct TKVR305f1 {
    TCellGrid clCellColor;
    std::optional<TDotSurface> picture;
    TDotCursor cursor;
    // The lattice as the canvas's device pixels show it, when they are not
    // the picture's own.
    std::vector<TPixelWord> shown;
    TDotSurface::TLatticeScale scale{TDotSurface::iDotPitch, TDotSurface::iDotSize};
    // What a string function last handed out; the page copies it at once.
    std::string text;
};

TKVR305f1 KVR305f1;

const char *Handed(std::string text)
{
    KVR305f1.text = std::move(text);
    return KVR305f1.text.c_str();
}

// The scale for a screen of that ratio, made smaller while the lattice does
// not fit the canvas: a box the browser rounded down (a zoom of 90 % gives
// 482 device pixels where a pitch of 4 needs 511) then shows every column,
// each dot still the same whole number of pixels.
TDotSurface::TLatticeScale ScaleToFit(double ratio, int iDeviceWidth, int iDeviceHeight)
{
    TDotSurface::TLatticeScale scale = TDotSurface::LatticeScaleFor(ratio);
    const auto fits = [&](TDotSurface::TLatticeScale s) {
        const int iLine = s.iPitch - s.iDot;
        return iColumnCount * s.iPitch - iLine <= iDeviceWidth && iRowCount * s.iPitch - iLine <= iDeviceHeight;
    };
    while (scale.iPitch > 2 && !fits(scale)) {
        --scale.iPitch;
        scale.iDot = std::clamp(static_cast<int>(std::lround(scale.iPitch * 0.75)), 1, scale.iPitch - 1);
    }
    return scale;
}

void DrawRing(TPixelWord *target, int iWidth, int iHeight)
{
    const TRingRect ring = CursorRing(KVR305f1.scale, KVR305f1.cursor.Column(), KVR305f1.cursor.Row());
    const TPixelWord word = TDotSurface::PixelWordOf(TPixelOrder::Rgba, clCursorRing);
    for (int y = std::max(ring.iTop, 0); y < std::min(ring.iTop + ring.iHeight, iHeight); ++y) {
        for (int x = std::max(ring.iLeft, 0); x < std::min(ring.iLeft + ring.iWidth, iWidth); ++x) {
            const bool inside = x >= ring.iLeft + ring.iThickness && x < ring.iLeft + ring.iWidth - ring.iThickness
                                && y >= ring.iTop + ring.iThickness
                                && y < ring.iTop + ring.iHeight - ring.iThickness;
            if (!inside)
                target[static_cast<std::size_t>(y) * static_cast<std::size_t>(iWidth) + static_cast<std::size_t>(x)] =
                    word;
        }
    }
}

const TPlace &PlaceOf(int iControl)
{
    static constexpr const TPlace *places[] = {&KVR305f1Place, &imgImPlace, &Button1Place, &buQuitPlace,
                                               &Button2Place};
    return *places[std::clamp(iControl, 0, 4)];
}

} // namespace

extern "C" {

void EMSCRIPTEN_KEEPALIVE FormCreate()
{
    KVR305f1.clCellColor.StartupFill();
    // Pixels in the canvas's byte order: at a ratio of 1 the canvas takes
    // them as they are.
    KVR305f1.picture.emplace(imgImPlace.iWidth, imgImPlace.iHeight, TPixelOrder::Rgba);
    // After the start-up fill, so that the first picture is always the same.
    KVR305f1.clCellColor.Randomize();
}

void EMSCRIPTEN_KEEPALIVE DrawAll()
{
    KVR305f1.picture->DrawAll(KVR305f1.clCellColor.Colors());
}

void EMSCRIPTEN_KEEPALIVE Button1Click()
{
    KVR305f1.clCellColor.GradientFill();
    DrawAll();
}

void EMSCRIPTEN_KEEPALIVE Button2Click()
{
    KVR305f1.clCellColor.RedStep();
    DrawAll();
}

// The RGBA bytes for a canvas of iDeviceWidth × iDeviceHeight device pixels
// on a screen of that ratio, with the cursor's ring or without.
const TPixelWord *EMSCRIPTEN_KEEPALIVE ShownPicture(int iDeviceWidth, int iDeviceHeight, double ratio,
                                                    int ringShown)
{
    const TDotSurface &picture = *KVR305f1.picture;
    KVR305f1.scale = ScaleToFit(ratio, iDeviceWidth, iDeviceHeight);
    const bool own = KVR305f1.scale.iPitch == TDotSurface::iDotPitch && KVR305f1.scale.iDot == TDotSurface::iDotSize
                     && iDeviceWidth == picture.Width() && iDeviceHeight == picture.Height();
    if (own && !ringShown)
        return picture.Bits();
    KVR305f1.shown.resize(static_cast<std::size_t>(std::max(iDeviceWidth, 0))
                          * static_cast<std::size_t>(std::max(iDeviceHeight, 0)));
    picture.DrawScaled(KVR305f1.scale, KVR305f1.shown.data(), iDeviceWidth, iDeviceHeight);
    if (ringShown)
        DrawRing(KVR305f1.shown.data(), iDeviceWidth, iDeviceHeight);
    return KVR305f1.shown.data();
}

// The lattice ShownPicture last drew: its pitch and dot in device pixels.
int EMSCRIPTEN_KEEPALIVE ShownPitch()
{
    return KVR305f1.scale.iPitch;
}
int EMSCRIPTEN_KEEPALIVE ShownDot()
{
    return KVR305f1.scale.iDot;
}

// The tip for the device pixel (x, y) of that lattice, empty off the dots.
const char *EMSCRIPTEN_KEEPALIVE TipAt(int x, int y)
{
    const auto dot = TDotSurface::DotAt(KVR305f1.scale, x, y);
    if (!dot)
        return "";
    return Handed(DotInspectorText(dot->cx, dot->cy, KVR305f1.clCellColor.CellColor(dot->cx, dot->cy)));
}

// Moves the cursor by a TDotMove; whether it moved.
int EMSCRIPTEN_KEEPALIVE MoveCursor(int iMove)
{
    if (iMove < 0 || iMove > static_cast<int>(TDotMove::PageDown))
        return 0;
    return KVR305f1.cursor.Move(static_cast<TDotMove>(iMove)) ? 1 : 0;
}

int EMSCRIPTEN_KEEPALIVE CursorColumn()
{
    return KVR305f1.cursor.Column();
}
int EMSCRIPTEN_KEEPALIVE CursorRow()
{
    return KVR305f1.cursor.Row();
}

// The cursor's dot in parts: its colour, its place, and the column's part
// of the place.
const char *EMSCRIPTEN_KEEPALIVE CursorColour()
{
    return Handed(DotColorText(KVR305f1.clCellColor.CellColor(KVR305f1.cursor.Column(), KVR305f1.cursor.Row())));
}

const char *EMSCRIPTEN_KEEPALIVE CursorPlace()
{
    return Handed(DotPlaceText(KVR305f1.cursor.Column(), KVR305f1.cursor.Row()));
}

const char *EMSCRIPTEN_KEEPALIVE CursorColumnText()
{
    return Handed(ColumnText(KVR305f1.cursor.Column()));
}

const char *EMSCRIPTEN_KEEPALIVE CursorTip()
{
    const int cx = KVR305f1.cursor.Column();
    const int cy = KVR305f1.cursor.Row();
    return Handed(DotInspectorText(cx, cy, KVR305f1.clCellColor.CellColor(cx, cy)));
}

// The layout: iControl 0 the window (its client area), 1 the picture, 2 to
// 4 the buttons in tab order; iField 0 to 3 left, top, width, height.
int EMSCRIPTEN_KEEPALIVE Place(int iControl, int iField)
{
    const TPlace &place = PlaceOf(iControl);
    switch (iField) {
    case 0: return place.iLeft;
    case 1: return place.iTop;
    case 2: return place.iWidth;
    default: return place.iHeight;
    }
}

// The page's words, by number: the captions in the order of Place, the
// picture's name and description, what the presses did.
const char *EMSCRIPTEN_KEEPALIVE Words(int iWhich)
{
    static constexpr const char *words[] = {KVR305f1Caption,    "",
                                            Button1Caption,     buQuitCaption,
                                            Button2Caption,     imgImAccessibleName,
                                            imgImAccessibleDescription, GRADIENT_FILL_TEXT,
                                            RED_STEP_TEXT};
    if (iWhich < 0 || iWhich >= static_cast<int>(std::size(words)))
        return "";
    return words[iWhich];
}

} // extern "C"

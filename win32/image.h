#pragma once

#include "dotsurface.h"

#include <windows.h>

#include <optional>
#include <vector>

// The image control imgIm: shows a picture it owns from its top-left corner,
// without stretching: pixel for pixel at 96 DPI, otherwise as the same
// lattice of dots drawn at the monitor's resolution. Painting only copies
// pixels to the screen; whoever draws on the picture calls PictureChanged().
// A tooltip tells the column, row and colour of the dot under the mouse.
class TImage
{
public:
    static bool Register(HINSTANCE instance);

    // A child of parent, iWidth × iHeight pixels at 96 DPI, scaled to dpi.
    bool Create(HWND parent, int iLeft, int iTop, int iWidth, int iHeight, UINT dpi);
    void SetDpi(UINT dpi);

    // The size the layout gives the control, at 96 DPI.
    int Width() const { return iLogicalWidth; }
    int Height() const { return iLogicalHeight; }

    // Replaces the picture by a white one of the given size.
    void NewPicture(int iWidth, int iHeight);
    TDotSurface &Picture() { return *picture; }
    void PictureChanged();

    HWND Handle() const { return window; }

private:
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    void OnPaint(HWND hwnd);
    void OnMouseMove(HWND hwnd, int x, int y, UINT keyFlags);
    LRESULT OnNotify(HWND hwnd, int idFrom, NMHDR *header);

    void Place();
    TDotSurface::TLatticeScale Scale() const;
    std::optional<TDotSurface::TDot> DotUnder(int x, int y) const;
    // The picture redrawn at the monitor's resolution, when it has changed.
    const TDotSurface::TPixelWord *ScaledPicture(int iDeviceWidth, int iDeviceHeight);

    HWND window = nullptr;
    HWND tooltip = nullptr;
    int iLogicalLeft = 0;
    int iLogicalTop = 0;
    int iLogicalWidth = 0;
    int iLogicalHeight = 0;
    UINT iDpi = USER_DEFAULT_SCREEN_DPI;

    std::optional<TDotSurface> picture;
    std::vector<TDotSurface::TPixelWord> scaled;
    bool scaledIsCurrent = false;

    // The dot the tooltip speaks of, and its text.
    std::optional<TDotSurface::TDot> inspected;
    std::wstring inspectorText;
};

#pragma once

#include "dotcursor.h"
#include "dotsurface.h"
#include "dottable.h"
#include "imageaccessible.h"

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

// The image control imgIm: shows a picture it owns from its top-left corner,
// without stretching: pixel for pixel at 96 DPI, otherwise as the same
// lattice of dots drawn at the monitor's resolution. Painting only copies
// pixels to the screen; whoever draws on the picture calls PictureChanged().
// A tooltip tells the column, row and colour of the dot under the mouse.
//
// It is no tab stop; the main window gives it the focus (F6). With the focus
// the arrow keys and their kin move a cursor from dot to dot, marked by a
// ring, and the tooltip speaks of the cursor's dot; Escape, Tab and F6 give
// the focus back to the control that had it; a click on a dot takes the
// focus and the cursor there. Screen readers read the picture as the
// shell's table of dots (TDotTable), through TImageAccessible.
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
    bool HasPicture() const { return picture.has_value(); }
    void PictureChanged();
    // Tells assistive technology what the last change of the picture was;
    // the text stays the caller's.
    void AnnounceChange(const char *whatChanged);

    // Takes the focus, or hands it back to the control it came from.
    void TakeFocus();
    void ReturnFocus();
    bool HasFocus() const { return GetFocus() == window; }
    const TDotCursor &Cursor() const { return dotTable.Cursor(); }

    HWND Handle() const { return window; }

    // The lattice as this monitor shows it, the dot under a point of the
    // control, and a dot's colour as the picture shows it.
    TDotSurface::TLatticeScale Scale() const;
    std::optional<TDotSurface::TDot> DotUnder(int x, int y) const;
    TColor DotColor(int cx, int cy) const;

private:
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    void OnPaint(HWND hwnd);
    void OnMouseMove(HWND hwnd, int x, int y, UINT keyFlags);
    void OnLButtonDown(HWND hwnd, BOOL fDoubleClick, int x, int y, UINT keyFlags);
    LRESULT OnNotify(HWND hwnd, int idFrom, NMHDR *header);
    UINT OnGetDlgCode(HWND hwnd, MSG *message);
    void OnKey(HWND hwnd, UINT vk, BOOL fDown, int cRepeat, UINT flags);
    void OnSetFocus(HWND hwnd, HWND hwndOldFocus);
    void OnKillFocus(HWND hwnd, HWND hwndNewFocus);
    LRESULT OnGetObject(HWND hwnd, WPARAM flags, LPARAM objectId);
    void OnDestroy(HWND hwnd);

    void Place();
    void PaintRing(HDC dc) const;
    // The ring's pixels on the control, to repaint when it moves or goes.
    RECT RingRect() const;
    void MoveCursor(TDotMove move, bool repeated);
    void RedrawRing(const RECT &before);
    // The tooltip's keyboard tool, placed by the cursor's dot while the
    // control has the focus.
    void ShowCursorTip();
    // The picture redrawn at the monitor's resolution, when it has changed.
    const TDotSurface::TPixelWord *ScaledPicture(int iDeviceWidth, int iDeviceHeight);

    HWND window = nullptr;
    HWND tooltip = nullptr;
    // The cursor key last pressed, whose release ends a hold.
    UINT heldKey = 0;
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

    TDotTable dotTable;
    std::optional<TImageEvents> events;
    HBRUSH ringBrush = nullptr;
    // Where the focus goes back to.
    HWND returnFocus = nullptr;

    // Made when a client first asks for it.
    TImageAccessible *accessible = nullptr;
    bool comStarted = false;
};

#include "image.h"

#include "dotinspector.h"
#include "dpi.h"
#include "formlayout.h"
#include "widetext.h"
#include "windowinstance.h"

#include <commctrl.h>
#include <windowsx.h>

namespace {

constexpr wchar_t imageClassName[] = L"TImage";

// The picture's words as Windows reads them: a top-down (negative height)
// 32-bit BI_RGB bitmap is rows of 0x??RRGGBB from the top, no padding.
BITMAPINFO TopDownBitmap(int iWidth, int iHeight)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = iWidth;
    info.bmiHeader.biHeight = -iHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

} // namespace

bool TImage::Register(HINSTANCE instance)
{
    WNDCLASSEXW imageClass{};
    imageClass.cbSize = sizeof imageClass;
    imageClass.lpfnWndProc = WindowProc;
    imageClass.hInstance = instance;
    imageClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // No background brush: painting covers every pixel.
    imageClass.lpszClassName = imageClassName;
    return RegisterClassExW(&imageClass) != 0;
}

bool TImage::Create(HWND parent, int iLeft, int iTop, int iWidth, int iHeight, UINT dpi)
{
    iLogicalLeft = iLeft;
    iLogicalTop = iTop;
    iLogicalWidth = iWidth;
    iLogicalHeight = iHeight;
    iDpi = dpi;
    const auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(parent, GWLP_HINSTANCE));
    // Its text is what assistive technology calls it.
    window = CreateWindowExW(0, imageClassName, Wide(imgImAccessibleName).c_str(), WS_CHILD | WS_VISIBLE, 0, 0, 0, 0,
                             parent, nullptr, instance, this);
    if (!window)
        return false;
    Place();

    tooltip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                              CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window, nullptr, instance,
                              nullptr);
    if (tooltip) {
        TTTOOLINFOW tool{};
        tool.cbSize = sizeof tool;
        tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        tool.hwnd = window;
        tool.uId = reinterpret_cast<UINT_PTR>(window);
        tool.lpszText = LPSTR_TEXTCALLBACKW;
        SendMessageW(tooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
        // Two lines: the text breaks at its line feed only.
        SendMessageW(tooltip, TTM_SETMAXTIPWIDTH, 0, 1000);
    }
    return true;
}

void TImage::SetDpi(UINT dpi)
{
    iDpi = dpi;
    scaledIsCurrent = false;
    Place();
}

void TImage::Place()
{
    SetWindowPos(window, nullptr, Scaled(iLogicalLeft, iDpi), Scaled(iLogicalTop, iDpi), Scaled(iLogicalWidth, iDpi),
                 Scaled(iLogicalHeight, iDpi), SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(window, nullptr, FALSE);
}

void TImage::NewPicture(int iWidth, int iHeight)
{
    picture.emplace(iWidth, iHeight);
    PictureChanged();
}

void TImage::PictureChanged()
{
    scaledIsCurrent = false;
    InvalidateRect(window, nullptr, FALSE);
}

LRESULT CALLBACK TImage::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto *const self = WindowInstance<TImage>(hwnd, message, lParam);
    if (!self)
        return DefWindowProcW(hwnd, message, wParam, lParam);

    switch (message) {
        HANDLE_MSG(hwnd, WM_PAINT, self->OnPaint);
        HANDLE_MSG(hwnd, WM_MOUSEMOVE, self->OnMouseMove);
        HANDLE_MSG(hwnd, WM_NOTIFY, self->OnNotify);
    case WM_ERASEBKGND:
        return 1;
    default:
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

void TImage::OnPaint(HWND hwnd)
{
    PAINTSTRUCT paint;
    const HDC dc = BeginPaint(hwnd, &paint);
    RECT client;
    GetClientRect(hwnd, &client);
    if (!picture) {
        FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
    } else if (iDpi == USER_DEFAULT_SCREEN_DPI) {
        const BITMAPINFO info = TopDownBitmap(picture->Width(), picture->Height());
        SetDIBitsToDevice(dc, 0, 0, static_cast<DWORD>(picture->Width()), static_cast<DWORD>(picture->Height()), 0,
                          0, 0, static_cast<UINT>(picture->Height()), picture->Bits(), &info, DIB_RGB_COLORS);
    } else {
        const int iDeviceWidth = Scaled(picture->Width(), iDpi);
        const int iDeviceHeight = Scaled(picture->Height(), iDpi);
        const BITMAPINFO info = TopDownBitmap(iDeviceWidth, iDeviceHeight);
        SetDIBitsToDevice(dc, 0, 0, static_cast<DWORD>(iDeviceWidth), static_cast<DWORD>(iDeviceHeight), 0, 0, 0,
                          static_cast<UINT>(iDeviceHeight), ScaledPicture(iDeviceWidth, iDeviceHeight), &info,
                          DIB_RGB_COLORS);
    }
    EndPaint(hwnd, &paint);
}

const TDotSurface::TPixelWord *TImage::ScaledPicture(int iDeviceWidth, int iDeviceHeight)
{
    const auto size = static_cast<std::size_t>(iDeviceWidth) * static_cast<std::size_t>(iDeviceHeight);
    if (scaled.size() != size) {
        scaled.assign(size, TDotSurface::PixelWordOf(clWhite));
        scaledIsCurrent = false;
    }
    if (!scaledIsCurrent) {
        picture->DrawScaled(Scale(), scaled.data(), iDeviceWidth, iDeviceHeight);
        scaledIsCurrent = true;
    }
    return scaled.data();
}

TDotSurface::TLatticeScale TImage::Scale() const
{
    return TDotSurface::LatticeScaleFor(static_cast<double>(iDpi) / USER_DEFAULT_SCREEN_DPI);
}

std::optional<TDotSurface::TDot> TImage::DotUnder(int x, int y) const
{
    if (!picture)
        return std::nullopt;
    const TDotSurface::TLatticeScale scale = Scale();
    if (x < 0 || y < 0 || x % scale.iPitch >= scale.iDot || y % scale.iPitch >= scale.iDot)
        return std::nullopt;
    const TDotSurface::TDot dot{x / scale.iPitch, y / scale.iPitch};
    if (dot.cx > BARRX || dot.cy > BARRY || dot.cx * TDotSurface::iDotPitch >= picture->Width()
        || dot.cy * TDotSurface::iDotPitch >= picture->Height())
        return std::nullopt;
    return dot;
}

void TImage::OnMouseMove(HWND, int x, int y, UINT)
{
    // A new dot, or none: the tooltip closes and asks again for its text.
    const auto dot = DotUnder(x, y);
    const bool same = dot && inspected && dot->cx == inspected->cx && dot->cy == inspected->cy;
    if (!same && (dot || inspected)) {
        inspected = dot;
        if (tooltip)
            SendMessageW(tooltip, TTM_POP, 0, 0);
    }
}

LRESULT TImage::OnNotify(HWND, int, NMHDR *header)
{
    if (header->hwndFrom != tooltip || header->code != TTN_GETDISPINFOW)
        return 0;
    auto *const request = reinterpret_cast<NMTTDISPINFOW *>(header);
    // No text, no tooltip: the lines and margins have none.
    inspectorText.clear();
    if (inspected && picture)
        inspectorText = Wide(DotInspectorText(inspected->cx, inspected->cy,
                                              picture->Pixel(inspected->cx * TDotSurface::iDotPitch,
                                                             inspected->cy * TDotSurface::iDotPitch)));
    request->lpszText = inspectorText.data();
    return 0;
}

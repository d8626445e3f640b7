/*
 * Finds a window's DPI and fits a window rectangle to a DPI, using user32 functions looked up by
 * name. Each address is looked up once, on first use, and kept, even when null. Where the function
 * is absent or fails, DpiOf falls back to the screen's DPI and AdjustWindowRectForDpi to the call
 * that takes no DPI.
 */
#include "dpi.h"

namespace {

// Casts a looked-up entry point to its type; FARPROC is a placeholder type.
template <class TFunction>
TFunction User32Function(const char *name)
{
    const HMODULE user32 = GetModuleHandleW(L"user32.dll");
    if (!user32)
        return nullptr;
    const FARPROC address = GetProcAddress(user32, name);
    TFunction function = nullptr;
    static_assert(sizeof function == sizeof address);
    // Copying the bytes avoids a cast between unrelated function types; the assertion above keeps
    // the sizes equal.
    __builtin_memcpy(&function, &address, sizeof function);
    return function;
}

UINT ScreenDpi()
{
    const HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? static_cast<UINT>(dpi) : USER_DEFAULT_SCREEN_DPI;
}

} // namespace

UINT DpiOf(HWND window)
{
    using TGetDpiForWindow = UINT(WINAPI *)(HWND);
    static const auto getDpiForWindow = User32Function<TGetDpiForWindow>("GetDpiForWindow");
    const UINT dpi = getDpiForWindow ? getDpiForWindow(window) : 0;
    return dpi != 0 ? dpi : ScreenDpi();
}

void AdjustWindowRectForDpi(RECT &rect, DWORD style, DWORD exStyle, UINT dpi)
{
    using TAdjustWindowRectExForDpi = BOOL(WINAPI *)(RECT *, DWORD, BOOL, DWORD, UINT);
    static const auto adjustForDpi = User32Function<TAdjustWindowRectExForDpi>("AdjustWindowRectExForDpi");
    if (!adjustForDpi || !adjustForDpi(&rect, style, FALSE, exStyle, dpi))
        AdjustWindowRectEx(&rect, style, FALSE, exStyle);
}

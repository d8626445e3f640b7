#pragma once

#include <windows.h>

// The monitor DPI functions of Windows 10, looked up when the program runs,
// so that it still starts on Windows that lack them, at the screen's DPI.

#ifndef WM_DPICHANGED
#define WM_DPICHANGED 0x02E0
#endif

// The DPI the window is drawn at.
UINT DpiOf(HWND window);

// AdjustWindowRectEx with the frame of that DPI.
void AdjustWindowRectForDpi(RECT &rect, DWORD style, DWORD exStyle, UINT dpi);

// A length of the 96-DPI layout at that DPI.
inline int Scaled(int length, UINT dpi)
{
    return MulDiv(length, static_cast<int>(dpi), USER_DEFAULT_SCREEN_DPI);
}

#pragma once

#include <windows.h>

// The object a window procedure works for: handed to CreateWindowEx as its
// last argument, kept with the window when it is first created and read back
// for every later message. None for the few messages that come before.
template <class T>
T *WindowInstance(HWND hwnd, UINT message, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        auto *const self = static_cast<T *>(reinterpret_cast<CREATESTRUCTW *>(lParam)->lpCreateParams);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        return self;
    }
    return reinterpret_cast<T *>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

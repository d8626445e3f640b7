// The plainest Win32 window showing the start-up picture: the same size,
// place and buttons, the dots painted with one FillRect each straight from
// the grid, no picture kept. The start-up benchmark measures KVR305.exe
// against it under Wine.

#include "cellgrid.h"

#include <windows.h>

namespace {

TCellGrid grid;

LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint;
        const HDC dc = BeginPaint(hwnd, &paint);
        const RECT image{16, 16, 16 + 536, 16 + 280};
        FillRect(dc, &image, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        const auto brush = static_cast<HBRUSH>(GetStockObject(DC_BRUSH));
        for (int cx = 0; cx <= BARRX; ++cx) {
            for (int cy = 0; cy <= BARRY; ++cy) {
                // A cell's 0x00BBGGRR is a COLORREF as it is.
                SetDCBrushColor(dc, grid.CellColor(cx, cy));
                const RECT dot{16 + 4 * cx, 16 + 4 * cy, 16 + 4 * cx + 3, 16 + 4 * cy + 3};
                FillRect(dc, &dot, brush);
            }
        }
        EndPaint(hwnd, &paint);
        return 0;
    }
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand)
{
    grid.StartupFill();
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = L"plain";
    RegisterClassExW(&windowClass);

    RECT outer{0, 0, 616, 388};
    AdjustWindowRectEx(&outer, WS_OVERLAPPEDWINDOW, FALSE, 0);
    const HWND window = CreateWindowExW(0, L"plain", L"plain", WS_OVERLAPPEDWINDOW, 426, 166, outer.right - outer.left,
                                        outer.bottom - outer.top, nullptr, nullptr, instance, nullptr);
    for (const auto &[caption, left] : {std::pair{L"Button1", 16}, {L"Quit", 413}, {L"Button2", 103}})
        CreateWindowExW(0, L"BUTTON", caption, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, left, 312, 75, 25, window,
                        nullptr, instance, nullptr);
    ShowWindow(window, showCommand);

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return static_cast<int>(message.wParam);
}

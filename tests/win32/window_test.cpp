// The Windows program's window driven through its messages, as Windows
// itself would: its place and layout, the tab order, the start-up picture and
// the focus after every kind of first show, and the text of the dot
// inspector over dots, lines and margins. Needs a display (Wine in Xvfb).

#include "kvr305u1.h"
#include "reference.h"

#include <commctrl.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

namespace {

class Win32WindowTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
        InitCommonControlsEx(&controls);
        const HINSTANCE instance = GetModuleHandleW(nullptr);
        ASSERT_TRUE(TKVR305f1::Register(instance));
        ASSERT_TRUE(TImage::Register(instance));
    }

    void SetUp() override
    {
        window = KVR305f1.Create(GetModuleHandleW(nullptr));
        ASSERT_NE(window, nullptr);
        ShowWindow(window, SW_SHOWNORMAL);
        UpdateWindow(window);
    }

    void TearDown() override
    {
        if (IsWindow(window))
            DestroyWindow(window);
        // The WM_QUIT that closing posts is for the program's loop.
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        }
    }

    HWND Child(const wchar_t *className, const wchar_t *text) const
    {
        return FindWindowExW(window, nullptr, className, text);
    }

    // The control's place in the window's client area.
    RECT PlaceOf(HWND control) const
    {
        RECT place;
        GetWindowRect(control, &place);
        MapWindowPoints(nullptr, window, reinterpret_cast<POINT *>(&place), 2);
        return place;
    }

    TKVR305f1 KVR305f1;
    HWND window = nullptr;
};

struct Control {
    const wchar_t *className;
    const wchar_t *text;
    RECT place;
};

TEST_F(Win32WindowTest, StandsWhereTheLayoutPutsIt)
{
    RECT outer;
    GetWindowRect(window, &outer);
    EXPECT_EQ(outer.left, 426);
    EXPECT_EQ(outer.top, 166);
    RECT client;
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, 616);
    EXPECT_EQ(client.bottom, 388);
    EXPECT_TRUE(GetWindowLongW(window, GWL_STYLE) & WS_THICKFRAME) << "a sizeable border";
    wchar_t caption[32]{};
    GetWindowTextW(window, caption, 32);
    EXPECT_EQ(std::wstring(caption), L"KVR305f1");

    for (const Control &control : {Control{L"TImage", L"Dot-matrix display", {16, 16, 552, 296}},
                                   Control{L"Button", L"Button1", {16, 312, 91, 337}},
                                   Control{L"Button", L"Quit", {413, 312, 488, 337}},
                                   Control{L"Button", L"Button2", {103, 312, 178, 337}}}) {
        const HWND child = Child(control.className, control.text);
        ASSERT_NE(child, nullptr) << control.text;
        const RECT place = PlaceOf(child);
        EXPECT_TRUE(EqualRect(&place, &control.place))
            << control.text << " at " << place.left << ", " << place.top << " to " << place.right << ", "
            << place.bottom;
    }
}

TEST_F(Win32WindowTest, TabGoesFromButton1ToQuitToButton2)
{
    const HWND button1 = Child(L"Button", L"Button1");
    const HWND quit = Child(L"Button", L"Quit");
    const HWND button2 = Child(L"Button", L"Button2");
    EXPECT_EQ(GetNextDlgTabItem(window, button1, FALSE), quit);
    EXPECT_EQ(GetNextDlgTabItem(window, quit, FALSE), button2);
    EXPECT_EQ(GetNextDlgTabItem(window, button2, FALSE), button1);
    EXPECT_EQ(GetNextDlgTabItem(window, button1, TRUE), button2);
}

struct TooltipSearch {
    HWND owner;
    HWND found;
};

BOOL CALLBACK FindTooltip(HWND candidate, LPARAM parameter)
{
    auto *const search = reinterpret_cast<TooltipSearch *>(parameter);
    wchar_t className[64]{};
    GetClassNameW(candidate, className, 64);
    if (std::wstring(className) == TOOLTIPS_CLASSW && GetWindow(candidate, GW_OWNER) == search->owner) {
        search->found = candidate;
        return FALSE;
    }
    return TRUE;
}

// A popup made for a child window is owned by the child's top-level window.
HWND TooltipOf(HWND image)
{
    TooltipSearch search{GetAncestor(image, GA_ROOT), nullptr};
    EnumThreadWindows(GetCurrentThreadId(), FindTooltip, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

struct Inspection {
    int x;
    int y;
    // -1: no dot, no text.
    int cx;
    int cy;
};

TEST_F(Win32WindowTest, InspectorNamesTheDotAndItsColour)
{
    const HWND image = Child(L"TImage", nullptr);
    const HWND tooltip = TooltipOf(image);
    ASSERT_NE(tooltip, nullptr);
    const reference::Cells cells = reference::StartupCells();

    for (const Inspection &inspection : {Inspection{1, 1, 0, 0}, Inspection{6, 9, 1, 2},
                                         Inspection{510, 254, 127, 63}, Inspection{3, 1, -1, -1},
                                         Inspection{1, 7, -1, -1}, Inspection{520, 10, -1, -1},
                                         Inspection{10, 270, -1, -1}}) {
        // From a dot, so that a place without one must clear the text.
        SendMessageW(image, WM_MOUSEMOVE, 0, MAKELPARAM(100, 100));
        SendMessageW(image, WM_MOUSEMOVE, 0, MAKELPARAM(inspection.x, inspection.y));
        NMTTDISPINFOW request{};
        request.hdr.hwndFrom = tooltip;
        request.hdr.code = TTN_GETDISPINFOW;
        SendMessageW(image, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&request));
        const std::wstring text = request.lpszText ? request.lpszText : L"";

        std::wstring expected;
        if (inspection.cx >= 0) {
            const reference::Rgb colour = cells[inspection.cx][inspection.cy];
            expected = L"Column " + std::to_wstring(inspection.cx) + L", row " + std::to_wstring(inspection.cy)
                       + L"\nRed " + std::to_wstring(reference::RedOf(colour)) + L", green "
                       + std::to_wstring(reference::GreenOf(colour)) + L", blue "
                       + std::to_wstring(reference::BlueOf(colour));
        }
        EXPECT_EQ(text, expected) << "at " << inspection.x << ", " << inspection.y;
    }
}

// The image control's pixels as the screen has them, 0x00BBGGRR.
std::vector<reference::Rgb> ShownPicture(HWND image)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = reference::pictureWidth;
    info.bmiHeader.biHeight = -reference::pictureHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void *bits = nullptr;
    const HBITMAP copy = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    const HDC screen = GetDC(image);
    const HDC memory = CreateCompatibleDC(screen);
    const HGDIOBJ old = SelectObject(memory, copy);
    BitBlt(memory, 0, 0, reference::pictureWidth, reference::pictureHeight, screen, 0, 0, SRCCOPY);
    GdiFlush();
    std::vector<reference::Rgb> pixels;
    for (int i = 0; i < reference::pictureWidth * reference::pictureHeight; ++i) {
        // BI_RGB words are 0x00RRGGBB.
        const std::uint32_t word = static_cast<const std::uint32_t *>(bits)[i];
        pixels.push_back(reference::FromChannels(static_cast<int>((word >> 16) & 0xFF),
                                                 static_cast<int>((word >> 8) & 0xFF), static_cast<int>(word & 0xFF)));
    }
    SelectObject(memory, old);
    DeleteDC(memory);
    ReleaseDC(image, screen);
    DeleteObject(copy);
    return pixels;
}

struct FirstShow {
    const char *name;
    // ShowWindow commands in turn; -1 for SetWindowPos(SWP_SHOWWINDOW), as
    // another program may show a window.
    std::vector<int> commands;
};

TEST_F(Win32WindowTest, EveryFirstShowDrawsTheStartupPictureAndFocusesButton1)
{
    DestroyWindow(window);
    const reference::Cells cells = reference::StartupCells();
    for (const FirstShow &show : {FirstShow{"normal", {SW_SHOWNORMAL}}, FirstShow{"maximised", {SW_SHOWMAXIMIZED}},
                                  FirstShow{"minimised, restored", {SW_SHOWMINIMIZED, SW_RESTORE}},
                                  FirstShow{"minimised inactive, restored", {SW_SHOWMINNOACTIVE, SW_RESTORE}},
                                  FirstShow{"hidden, shown", {SW_HIDE, SW_SHOW}},
                                  FirstShow{"by SetWindowPos", {-1}}}) {
        auto form = std::make_unique<TKVR305f1>();
        const HWND shown = form->Create(GetModuleHandleW(nullptr));
        ASSERT_NE(shown, nullptr);
        for (const int command : show.commands) {
            if (command < 0)
                SetWindowPos(shown, nullptr, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
            else
                ShowWindow(shown, command);
        }
        UpdateWindow(shown);
        const HWND image = FindWindowExW(shown, nullptr, L"TImage", nullptr);
        UpdateWindow(image);
        const std::vector<reference::Rgb> pixels = ShownPicture(image);
        int wrong = 0;
        for (int y = 0; y < reference::pictureHeight; ++y)
            for (int x = 0; x < reference::pictureWidth; ++x)
                wrong += pixels[static_cast<std::size_t>(y * reference::pictureWidth + x)]
                         != reference::PixelOf(cells, x, y);
        EXPECT_EQ(wrong, 0) << show.name << ": pixels unlike the start-up picture";
        EXPECT_EQ(GetFocus(), FindWindowExW(shown, nullptr, L"Button", L"Button1")) << show.name;
        DestroyWindow(shown);
    }
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
}

TEST_F(Win32WindowTest, QuitAndTheCloseBoxDestroyTheWindow)
{
    for (const bool closeBox : {false, true}) {
        if (!IsWindow(window))
            SetUp();
        if (closeBox)
            SendMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
        else
            SendMessageW(Child(L"Button", L"Quit"), BM_CLICK, 0, 0);
        EXPECT_FALSE(IsWindow(window));
        MSG message;
        EXPECT_TRUE(PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
        EXPECT_EQ(message.wParam, 0u) << "the program's exit status";
    }
}

} // namespace

// The Windows program's window driven through its messages, as Windows
// itself would: its place and layout, the tab order, the start-up picture and
// the focus after every kind of first show, the text of the dot inspector
// over dots, lines and margins, the default button wherever the focus goes,
// and the GDI and USER objects that presses and DPI changes leave behind.
// Needs a display (Wine in Xvfb).

#include "dpi.h"
#include "kvr305u1.h"
#include "reference.h"

#include <commctrl.h>
#include <gtest/gtest.h>
#include <oleacc.h>
#include <windows.h>

#include <cstdio>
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

// At any DPI: the corner is the layout's where the whole window then lies
// inside its monitor's work area, else the window ends at that area's edge
// (the test command runs this at 192 DPI on a 1280 x 1024 screen too).
TEST_F(Win32WindowTest, LiesInsideTheWorkAreaAsNearItsCornerAsItCan)
{
    RECT outer;
    GetWindowRect(window, &outer);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor));
    const RECT &work = monitor.rcWork;
    std::printf("window %ldx%ld at %ld, %ld at %u DPI; work area %ld, %ld to %ld, %ld\n", outer.right - outer.left,
                outer.bottom - outer.top, outer.left, outer.top, DpiOf(window), work.left, work.top, work.right,
                work.bottom);
    EXPECT_GE(outer.left, work.left);
    EXPECT_GE(outer.top, work.top);
    EXPECT_LE(outer.right, work.right);
    EXPECT_LE(outer.bottom, work.bottom);
    const LONG width = outer.right - outer.left;
    const LONG height = outer.bottom - outer.top;
    EXPECT_EQ(outer.left, 426 + width <= work.right ? 426 : work.right - width);
    EXPECT_EQ(outer.top, 166 + height <= work.bottom ? 166 : work.bottom - height);
}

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

// A key pressed at the focus and handled as the program's message loop
// handles it: its shortcuts first, then the dialog manager.
void Type(TKVR305f1 &form, HWND window, UINT key, bool shift = false, bool control = false)
{
    BYTE keys[256]{};
    GetKeyboardState(keys);
    keys[VK_SHIFT] = shift ? 0x80 : 0;
    keys[VK_CONTROL] = control ? 0x80 : 0;
    SetKeyboardState(keys);
    const HWND focus = GetFocus();
    PostMessageW(focus ? focus : window, WM_KEYDOWN, key, 1);
    PostMessageW(focus ? focus : window, WM_KEYUP, key, static_cast<LPARAM>(1 | 3u << 30));
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (form.TranslateShortcut(message) || IsDialogMessageW(window, &message))
            continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    keys[VK_SHIFT] = 0;
    keys[VK_CONTROL] = 0;
    SetKeyboardState(keys);
}

IAccessible *PictureObject(HWND image)
{
    IAccessible *object = nullptr;
    AccessibleObjectFromWindow(image, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                               reinterpret_cast<void **>(&object));
    return object;
}

VARIANT ChildId(LONG id)
{
    VARIANT child;
    VariantInit(&child);
    child.vt = VT_I4;
    child.lVal = id;
    return child;
}

// The keyboard tool's tip: what it says, and whether it shows.
std::wstring CursorTip(HWND image, HWND tooltip)
{
    NMTTDISPINFOW request{};
    request.hdr.hwndFrom = tooltip;
    request.hdr.idFrom = 1;
    request.hdr.code = TTN_GETDISPINFOW;
    SendMessageW(image, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&request));
    return request.lpszText ? request.lpszText : L"";
}

struct KeyStep {
    UINT key;
    bool shift;
    bool control;
    // The control with the focus afterwards: a caption, or nullptr for the
    // picture, whose cursor is then on column cx, row cy.
    const wchar_t *focus;
    int cx;
    int cy;
};

TEST_F(Win32WindowTest, F6TakesTheFocusToThePictureWhereKeysMoveTheCursor)
{
    const HWND image = Child(L"TImage", nullptr);
    const HWND tooltip = TooltipOf(image);
    ASSERT_NE(tooltip, nullptr);
    EXPECT_FALSE(GetWindowLongW(image, GWL_STYLE) & WS_TABSTOP) << "the picture is no tab stop";
    IAccessible *picture = PictureObject(image);
    ASSERT_NE(picture, nullptr);
    const reference::Cells cells = reference::StartupCells();
    SetFocus(Child(L"Button", L"Button1"));

    const KeyStep steps[] = {
        {VK_F6, false, false, nullptr, 0, 0},
        {VK_RIGHT, false, false, nullptr, 1, 0},
        {VK_DOWN, false, false, nullptr, 1, 1},
        {VK_END, false, false, nullptr, 127, 1},
        {VK_RIGHT, false, false, nullptr, 127, 1},
        {VK_UP, false, false, nullptr, 127, 0},
        {VK_UP, false, false, nullptr, 127, 0},
        {VK_HOME, false, false, nullptr, 0, 0},
        {VK_NEXT, false, false, nullptr, 0, 8},
        {VK_END, false, true, nullptr, 127, 63},
        {VK_DOWN, false, false, nullptr, 127, 63},
        {VK_PRIOR, false, false, nullptr, 127, 55},
        {VK_LEFT, false, false, nullptr, 126, 55},
        {VK_HOME, false, true, nullptr, 0, 0},
        {VK_LEFT, false, false, nullptr, 0, 0},
        {VK_ESCAPE, false, false, L"Button1", 0, 0},
        {VK_TAB, false, false, L"Quit", 0, 0},
        {VK_F6, false, false, nullptr, 0, 0},
        {VK_RIGHT, false, false, nullptr, 1, 0},
        {VK_TAB, false, false, L"Quit", 0, 0},
        {VK_TAB, false, false, L"Button2", 0, 0},
        {VK_F6, true, false, nullptr, 1, 0},
        {VK_F6, false, false, L"Button2", 0, 0},
        {VK_F6, false, false, nullptr, 1, 0},
        {VK_F6, true, false, L"Button2", 0, 0},
        {VK_TAB, false, false, L"Button1", 0, 0},
    };
    int step = 0;
    for (const KeyStep &key : steps) {
        ++step;
        Type(KVR305f1, window, key.key, key.shift, key.control);
        VARIANT focus;
        VariantInit(&focus);
        picture->get_accFocus(&focus);
        if (key.focus) {
            EXPECT_EQ(GetFocus(), Child(L"Button", key.focus)) << "step " << step;
            EXPECT_EQ(focus.vt, VT_EMPTY) << "step " << step;
            EXPECT_FALSE(IsWindowVisible(tooltip)) << "step " << step;
            continue;
        }
        EXPECT_EQ(GetFocus(), image) << "step " << step;
        ASSERT_EQ(focus.vt, VT_I4) << "step " << step;
        EXPECT_EQ(focus.lVal, key.cy * 128 + key.cx + 1) << "step " << step;
        // The tip shows by the cursor's dot and speaks of it.
        EXPECT_TRUE(IsWindowVisible(tooltip)) << "step " << step;
        const reference::Rgb colour = cells[key.cx][key.cy];
        EXPECT_EQ(CursorTip(image, tooltip),
                  L"Column " + std::to_wstring(key.cx) + L", row " + std::to_wstring(key.cy) + L"\nRed "
                      + std::to_wstring(reference::RedOf(colour)) + L", green "
                      + std::to_wstring(reference::GreenOf(colour)) + L", blue "
                      + std::to_wstring(reference::BlueOf(colour)))
            << "step " << step;
        RECT tip;
        GetWindowRect(tooltip, &tip);
        // Below the dot's ring, clear of it.
        POINT dot{4 * key.cx, 4 * key.cy};
        ClientToScreen(image, &dot);
        EXPECT_TRUE(tip.left >= dot.x - 4 && tip.left <= dot.x + 4 && tip.top > dot.y + 4 && tip.top <= dot.y + 12)
            << "step " << step << ": the tip at " << tip.left << ", " << tip.top << ", the dot at " << dot.x << ", "
            << dot.y;
    }
    picture->Release();
}

TEST_F(Win32WindowTest, TheRingMarksTheCursorOnlyWhileThePictureHasTheFocus)
{
    const HWND image = Child(L"TImage", nullptr);
    const reference::Cells cells = reference::StartupCells();
    SetFocus(Child(L"Button", L"Button1"));
    Type(KVR305f1, window, VK_F6);
    Type(KVR305f1, window, VK_RIGHT);
    Type(KVR305f1, window, VK_DOWN);
    for (const bool focused : {true, false}) {
        UpdateWindow(image);
        const HDC dc = GetDC(image);
        // The lines round dot (1, 1), x and y from 3 to 7, and the dots.
        int wrong = 0;
        for (int y = 0; y < 12; ++y) {
            for (int x = 0; x < 12; ++x) {
                const bool ring = x >= 3 && x <= 7 && y >= 3 && y <= 7 && (x == 3 || x == 7 || y == 3 || y == 7);
                const COLORREF expected = focused && ring ? RGB(0, 0, 0) : reference::PixelOf(cells, x, y);
                wrong += GetPixel(dc, x, y) != expected;
            }
        }
        ReleaseDC(image, dc);
        EXPECT_EQ(wrong, 0) << (focused ? "with" : "without") << " the focus";
        Type(KVR305f1, window, VK_ESCAPE);
    }
}

TEST_F(Win32WindowTest, PictureKeepsTheKeysItMovesBy)
{
    const HWND image = Child(L"TImage", nullptr);
    for (const UINT key : {VK_LEFT, VK_UP, VK_TAB, VK_HOME, VK_ESCAPE}) {
        MSG message{image, WM_KEYDOWN, key, 1, 0, {0, 0}};
        const LRESULT code = SendMessageW(image, WM_GETDLGCODE, key, reinterpret_cast<LPARAM>(&message));
        EXPECT_TRUE(code & DLGC_WANTARROWS) << key;
        EXPECT_TRUE(code & DLGC_WANTTAB) << key;
        EXPECT_EQ((code & DLGC_WANTMESSAGE) != 0, key == VK_ESCAPE) << key;
    }
}

TEST_F(Win32WindowTest, CellsLieOnTheirDotsAtTheMonitorsDpi)
{
    // As Windows tells the window when it is moved to a 144-DPI monitor.
    RECT outer;
    GetWindowRect(window, &outer);
    SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&outer));
    const HWND image = Child(L"TImage", nullptr);
    IAccessible *picture = PictureObject(image);
    ASSERT_NE(picture, nullptr);
    POINT origin{0, 0};
    ClientToScreen(image, &origin);
    // Dots of 5 pixels on a pitch of 6, as the screen test sees them.
    for (const auto &[cx, cy] : {std::pair{0, 0}, std::pair{1, 0}, std::pair{127, 63}}) {
        LONG left = 0, top = 0, width = 0, height = 0;
        EXPECT_EQ(picture->accLocation(&left, &top, &width, &height, ChildId(cy * 128 + cx + 1)), S_OK);
        EXPECT_EQ(left, origin.x + 6 * cx);
        EXPECT_EQ(top, origin.y + 6 * cy);
        EXPECT_EQ(width, 5);
        EXPECT_EQ(height, 5);
        VARIANT hit;
        VariantInit(&hit);
        picture->accHitTest(origin.x + 6 * cx + 4, origin.y + 6 * cy + 4, &hit);
        EXPECT_EQ(hit.vt == VT_I4 ? hit.lVal : -1, cy * 128 + cx + 1);
        VariantInit(&hit);
        picture->accHitTest(origin.x + 6 * cx + 5, origin.y + 6 * cy + 2, &hit);
        EXPECT_EQ(hit.vt == VT_I4 ? hit.lVal : -1, CHILDID_SELF) << "the line right of the dot";
    }
    picture->Release();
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

// Enter at the focus, as the program's loop handles it, and what it pressed,
// told by the picture it left: Button2's red step of the start-up picture,
// Button1's gradient, or Quit's closed window.
std::string PressedByEnter(TKVR305f1 &form, HWND window)
{
    Type(form, window, VK_RETURN);
    if (!IsWindow(window))
        return "Quit";
    const HWND image = FindWindowExW(window, nullptr, L"TImage", nullptr);
    UpdateWindow(image);
    const std::vector<reference::Rgb> pixels = ShownPicture(image);
    auto dot = [&pixels](int cx, int cy) {
        return pixels[static_cast<std::size_t>(4 * cy * reference::pictureWidth + 4 * cx)];
    };
    reference::Cells stepped = reference::StartupCells();
    reference::StepRed(stepped);
    int unlikeStep = 0;
    int unlikeGradient = 0;
    for (int cx = 0; cx < reference::columns; ++cx) {
        for (int cy = 0; cy < reference::rows; ++cy) {
            unlikeStep += dot(cx, cy) != stepped[cx][cy];
            unlikeGradient += (dot(cx, cy) & 0xFFFF) != reference::GradientRedGreen(cx, cy);
        }
    }
    if (unlikeStep == 0)
        return "Button2";
    if (unlikeGradient == 0)
        return "Button1";
    return "nothing known";
}

struct FocusMove {
    const char *name;
    // What moves the focus, in turn: a button's caption for SetFocus on it,
    // as the program itself or another program may call it; "F6" and
    // "Escape" for those keys, to the picture and back.
    std::vector<const wchar_t *> steps;
    // The button with the focus afterwards, which must be the default one
    // (its id), drawn as such, and what Enter presses.
    const wchar_t *focused;
    int defaultId;
};

// Wine's dialog manager makes the next button the default one on Tab by
// itself; SetFocus leaves that to the window.
TEST_F(Win32WindowTest, TheDefaultButtonFollowsTheFocusWhereverItComesFrom)
{
    DestroyWindow(window);
    for (const FocusMove &move : {FocusMove{"SetFocus on Button2", {L"Button2"}, L"Button2", 103},
                                  FocusMove{"SetFocus on Quit", {L"Quit"}, L"Quit", 102},
                                  FocusMove{"SetFocus on Button2, then Button1", {L"Button2", L"Button1"},
                                            L"Button1", 101},
                                  FocusMove{"SetFocus on Button2, F6, Escape", {L"Button2", L"F6", L"Escape"},
                                            L"Button2", 103}}) {
        auto form = std::make_unique<TKVR305f1>();
        const HWND shown = form->Create(GetModuleHandleW(nullptr));
        ASSERT_NE(shown, nullptr);
        ShowWindow(shown, SW_SHOWNORMAL);
        UpdateWindow(shown);
        for (const wchar_t *step : move.steps) {
            if (std::wstring(step) == L"F6")
                Type(*form, shown, VK_F6);
            else if (std::wstring(step) == L"Escape")
                Type(*form, shown, VK_ESCAPE);
            else
                SetFocus(FindWindowExW(shown, nullptr, L"Button", step));
        }
        const HWND focused = FindWindowExW(shown, nullptr, L"Button", move.focused);
        ASSERT_EQ(GetFocus(), focused) << move.name;
        const LRESULT defaultButton = SendMessageW(shown, DM_GETDEFID, 0, 0);
        EXPECT_EQ(HIWORD(defaultButton), DC_HASDEFID) << move.name;
        EXPECT_EQ(LOWORD(defaultButton), move.defaultId) << move.name;
        // Drawn as the default, the others plain.
        for (const wchar_t *caption : {L"Button1", L"Quit", L"Button2"}) {
            const HWND button = FindWindowExW(shown, nullptr, L"Button", caption);
            const LONG type = GetWindowLongW(button, GWL_STYLE) & BS_TYPEMASK;
            EXPECT_EQ(type, button == focused ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) << move.name << ": " << caption;
        }
        const std::wstring caption = move.focused;
        EXPECT_EQ(PressedByEnter(*form, shown), std::string(caption.begin(), caption.end())) << move.name;
        if (IsWindow(shown))
            DestroyWindow(shown);
    }
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
}

struct GuiObjects {
    DWORD gdi = 0;
    DWORD user = 0;
};

BOOL CALLBACK CountOwnWindow(HWND window, LPARAM count)
{
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process == GetCurrentProcessId())
        ++*reinterpret_cast<DWORD *>(count);
    return TRUE;
}

BOOL CALLBACK CountOwnWindowAndChildren(HWND window, LPARAM count)
{
    CountOwnWindow(window, count);
    EnumChildWindows(window, CountOwnWindow, count);
    return TRUE;
}

// The GDI and USER objects this process holds, as Windows counts them.
// Wine 8 counts none (GetGuiResources answers 0): there they are found in
// the handle tables, where a handle's low word is its slot and a handle
// without a high word stands for whatever lives in that slot. GDI's slots
// are the words from 1; USER's the even words from 0x20, of which windows
// are enumerated instead, being the desktop's and not the process's alone.
GuiObjects GuiObjectsOfThisProcess()
{
    GuiObjects count{GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS),
                     GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS)};
    if (count.gdi != 0 && count.user != 0)
        return count;
    count = {};
    for (UINT_PTR slot = 1; slot <= 0xFFFF; ++slot)
        count.gdi += GetObjectType(reinterpret_cast<HGDIOBJ>(slot)) != 0;
    for (UINT_PTR slot = 0x20; slot <= 0xFFEE; slot += 2) {
        const auto handle = reinterpret_cast<HANDLE>(slot);
        count.user += IsMenu(static_cast<HMENU>(handle))
                      || CopyAcceleratorTableW(static_cast<HACCEL>(handle), nullptr, 0) > 0;
    }
    EnumWindows(CountOwnWindowAndChildren, reinterpret_cast<LPARAM>(&count.user));
    for (HWND messageOnly = FindWindowExW(HWND_MESSAGE, nullptr, nullptr, nullptr); messageOnly;
         messageOnly = FindWindowExW(HWND_MESSAGE, messageOnly, nullptr, nullptr))
        CountOwnWindowAndChildren(messageOnly, reinterpret_cast<LPARAM>(&count.user));
    return count;
}

void HandleMessages()
{
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// The GDI objects Wine's drawing surface of one window takes.
constexpr DWORD WINDOW_SURFACE_GDI_OBJECTS = 2;

// The counts once they have held for half a second while the window had its
// messages: Wine makes and frees a window's drawing surface as X maps and
// unmaps it, and a tip hidden a moment before may still hold its own (seen
// once under Wine 10 on a loaded machine: 2 GDI objects fewer after the
// presses than before them).
GuiObjects SettledGuiObjects()
{
    GuiObjects last = GuiObjectsOfThisProcess();
    for (int unchanged = 0, waited = 0; unchanged < 10 && waited < 10000; waited += 50) {
        HandleMessages();
        Sleep(50);
        const GuiObjects now = GuiObjectsOfThisProcess();
        unchanged = now.gdi == last.gdi && now.user == last.user ? unchanged + 1 : 0;
        last = now;
    }
    return last;
}

// 50 presses by Space, each painted, the picture's cursor moved and its tip
// shown, then the window moved to a monitor of the next DPI: a round of what
// a person does to the window. (A click by BM_CLICK costs Wine twice the
// time, in the mouse capture's round trips.)
void PressAndMove(TKVR305f1 &form, HWND window, UINT dpi)
{
    const HWND image = FindWindowExW(window, nullptr, L"TImage", nullptr);
    for (int press = 0; press < 50; ++press) {
        const wchar_t *caption = press % 10 == 0 ? L"Button1" : L"Button2";
        SetFocus(FindWindowExW(window, nullptr, L"Button", caption));
        Type(form, window, VK_SPACE);
        UpdateWindow(image);
    }
    Type(form, window, VK_F6);
    Type(form, window, VK_RIGHT);
    UpdateWindow(image);
    Type(form, window, VK_ESCAPE);
    RECT outer;
    GetWindowRect(window, &outer);
    SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&outer));
    HandleMessages();
    UpdateWindow(window);
    UpdateWindow(image);
}

// A program that leaks a GDI or USER object a press dies at 10,000 of them.
TEST_F(Win32WindowTest, PressesAndDpiChangesLeaveNoGdiOrUserObjectBehind)
{
    constexpr UINT dpis[] = {144, 120, 192, 96};
    // Once round every DPI first, for what Windows and the controls make
    // once and keep.
    for (const UINT dpi : dpis)
        PressAndMove(KVR305f1, window, dpi);
    const GuiObjects before = SettledGuiObjects();
    ASSERT_GT(before.gdi, 0u);
    ASSERT_GT(before.user, 0u);
    // 1,000 presses and 20 DPI changes.
    for (int round = 0; round < 20; ++round)
        PressAndMove(KVR305f1, window, dpis[round % 4]);
    const GuiObjects after = SettledGuiObjects();
    std::printf("GDI objects: %lu before, %lu after; USER objects: %lu before, %lu after\n",
                static_cast<unsigned long>(before.gdi), static_cast<unsigned long>(after.gdi),
                static_cast<unsigned long>(before.user), static_cast<unsigned long>(after.user));
    // Unchanged, but for one window's drawing surface that Wine may still
    // hold or not yet have freed: seen both ways on a loaded machine (111
    // before and 109 after under Wine 10, then 109 and 111). A leak of one
    // object a press is a thousand, one a round twenty.
    EXPECT_LE(after.gdi, before.gdi + WINDOW_SURFACE_GDI_OBJECTS);
    EXPECT_GE(after.gdi + WINDOW_SURFACE_GDI_OBJECTS, before.gdi);
    EXPECT_EQ(after.user, before.user);
}

} // namespace

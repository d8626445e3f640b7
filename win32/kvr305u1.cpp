#include "kvr305u1.h"

#include "dotinspector.h"
#include "dpi.h"
#include "formlayout.h"
#include "screenplace.h"
#include "widetext.h"
#include "windowinstance.h"

#include <commctrl.h>
#include <windowsx.h>

#include <iterator>

namespace {

constexpr wchar_t windowClassName[] = L"TKVR305f1";
// A sizeable border and the usual caption buttons; no scroll bars, so the
// layout keeps its place whatever size the window is given.
constexpr DWORD windowStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
constexpr DWORD windowExStyle = 0;

enum : int { idButton1 = 101, idbuQuit, idButton2, idQuitShortcut, idPaneKey };

} // namespace

bool TKVR305f1::Register(HINSTANCE instance)
{
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconW(instance, L"MAINICON");
    windowClass.hIconSm = static_cast<HICON>(LoadImageW(instance, L"MAINICON", IMAGE_ICON,
                                                        GetSystemMetrics(SM_CXSMICON),
                                                        GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = windowClassName;
    return RegisterClassExW(&windowClass) != 0;
}

HWND TKVR305f1::Create(HINSTANCE instance)
{
    // The size at 96 DPI; OnCreate sizes the window for its monitor's DPI.
    RECT outer{0, 0, KVR305f1Place.iWidth, KVR305f1Place.iHeight};
    AdjustWindowRectEx(&outer, windowStyle, FALSE, windowExStyle);
    return CreateWindowExW(windowExStyle, windowClassName, Wide(KVR305f1Caption).c_str(), windowStyle,
                           KVR305f1Place.iLeft, KVR305f1Place.iTop, outer.right - outer.left,
                           outer.bottom - outer.top, nullptr, nullptr, instance, this);
}

bool TKVR305f1::TranslateShortcut(MSG &message) const
{
    return shortcuts && TranslateAcceleratorW(window, shortcuts, &message) != 0;
}

LRESULT CALLBACK TKVR305f1::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto *const self = WindowInstance<TKVR305f1>(hwnd, message, lParam);
    if (!self)
        return DefWindowProcW(hwnd, message, wParam, lParam);
    if (message == WM_NCCREATE)
        self->window = hwnd;

    switch (message) {
        HANDLE_MSG(hwnd, WM_CREATE, self->OnCreate);
        HANDLE_MSG(hwnd, WM_WINDOWPOSCHANGING, self->OnWindowPosChanging);
        HANDLE_MSG(hwnd, WM_COMMAND, self->OnCommand);
        HANDLE_MSG(hwnd, WM_ACTIVATE, self->OnActivate);
        HANDLE_MSG(hwnd, WM_SETFOCUS, self->OnSetFocus);
        HANDLE_MSG(hwnd, WM_DESTROY, self->OnDestroy);
    // Windows' dialog keys ask the window for its default push button.
    case DM_GETDEFID:
        return MAKELRESULT(self->defaultId, DC_HASDEFID);
    case DM_SETDEFID:
        self->OnSetDefId(static_cast<int>(wParam));
        return TRUE;
    case WM_DPICHANGED:
        self->OnDpiChanged(hwnd, HIWORD(wParam), reinterpret_cast<const RECT *>(lParam));
        return 0;
    default:
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

BOOL TKVR305f1::OnCreate(HWND hwnd, LPCREATESTRUCT createStruct)
{
    const HINSTANCE instance = createStruct->hInstance;
    iDpi = DpiOf(hwnd);
    if (!imgIm.Create(hwnd, imgImPlace.iLeft, imgImPlace.iTop, imgImPlace.iWidth, imgImPlace.iHeight, iDpi))
        return FALSE;
    // Created in tab order, each a tab stop: IsDialogMessage moves the focus
    // along the creation order. Button1 has the focus first, so it is the
    // default button first.
    auto button = [this, hwnd, instance](const char *caption, int id) {
        const HWND created = CreateWindowExW(0, L"BUTTON", Wide(caption).c_str(),
                                             WS_CHILD | WS_VISIBLE | WS_TABSTOP
                                                 | (id == idButton1 ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON),
                                             0, 0, 0, 0, hwnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                             instance, nullptr);
        // BN_SETFOCUS would need BS_NOTIFY, with which a push button takes
        // a quick second click for a double click instead of a press.
        if (created)
            SetWindowSubclass(created, ButtonProc, 0, reinterpret_cast<DWORD_PTR>(this));
        return created;
    };
    Button1 = button(Button1Caption, idButton1);
    buQuit = button(buQuitCaption, idbuQuit);
    Button2 = button(Button2Caption, idButton2);
    if (!Button1 || !buQuit || !Button2)
        return FALSE;
    focused = Button1;
    defaultId = idButton1;

    // The desktop's key for quitting does what Quit does; F6 and Shift+F6,
    // the pane keys, move the focus between the buttons and the picture.
    ACCEL keys[] = {{FVIRTKEY | FCONTROL, 'Q', idQuitShortcut},
                    {FVIRTKEY, VK_F6, idPaneKey},
                    {FVIRTKEY | FSHIFT, VK_F6, idPaneKey}};
    shortcuts = CreateAcceleratorTableW(keys, static_cast<int>(std::size(keys)));

    LayOut();
    PlaceOnScreen();
    FormCreate();
    return TRUE;
}

LRESULT CALLBACK TKVR305f1::ButtonProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                      DWORD_PTR self)
{
    const LRESULT result = DefSubclassProc(hwnd, message, wParam, lParam);
    // Whatever moved the focus here: Tab, a click, the window's activation,
    // the picture handing it back or any other call of SetFocus.
    if (message == WM_SETFOCUS)
        SendMessageW(reinterpret_cast<TKVR305f1 *>(self)->window, DM_SETDEFID,
                     static_cast<WPARAM>(GetDlgCtrlID(hwnd)), 0);
    else if (message == WM_NCDESTROY)
        RemoveWindowSubclass(hwnd, ButtonProc, 0);
    return result;
}

BOOL TKVR305f1::OnWindowPosChanging(HWND hwnd, LPWINDOWPOS position)
{
    // Every show of a hidden window comes this way before it is visible,
    // normal, maximised or minimised, from the program or from another;
    // WM_SHOWWINDOW does not come for a maximised or minimised one. A
    // restore or an uncovering shows what was painted before.
    if ((position->flags & SWP_SHOWWINDOW) && !IsWindowVisible(hwnd))
        FormShow();
    // The size limits are DefWindowProc's.
    return FORWARD_WM_WINDOWPOSCHANGING(hwnd, position, DefWindowProcW);
}

void TKVR305f1::OnCommand(HWND, int id, HWND, UINT codeNotify)
{
    if (id == idQuitShortcut) {
        buQuitClick();
        return;
    }
    if (id == idPaneKey) {
        PaneKey();
        return;
    }
    if (codeNotify != BN_CLICKED)
        return;
    switch (id) {
    case idButton1:
        Button1Click();
        break;
    case idbuQuit:
        buQuitClick();
        break;
    case idButton2:
        Button2Click();
        break;
    }
}

void TKVR305f1::OnActivate(HWND, UINT state, HWND, BOOL fMinimized)
{
    // Back to the same button when the window is activated again, also
    // when it was first shown minimised and is now restored.
    if (state == WA_INACTIVE) {
        const HWND focus = GetFocus();
        if (focus && IsChild(window, focus))
            focused = focus;
    } else if (!fMinimized && focused) {
        SetFocus(focused);
    }
}

void TKVR305f1::OnSetFocus(HWND, HWND)
{
    if (focused)
        SetFocus(focused);
}

void TKVR305f1::PaneKey()
{
    if (imgIm.HasFocus())
        imgIm.ReturnFocus();
    else
        imgIm.TakeFocus();
}

void TKVR305f1::OnDpiChanged(HWND hwnd, UINT dpi, const RECT *suggested)
{
    iDpi = dpi;
    SetWindowPos(hwnd, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                 suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
    imgIm.SetDpi(dpi);
    LayOut();
}

void TKVR305f1::OnDestroy(HWND)
{
    if (shortcuts)
        DestroyAcceleratorTable(shortcuts);
    if (messageFont)
        DeleteObject(messageFont);
    shortcuts = nullptr;
    messageFont = nullptr;
    PostQuitMessage(0);
}

void TKVR305f1::OnSetDefId(int id)
{
    defaultId = id;
    // The default one drawn as such, the others plain.
    for (const HWND button : {Button1, buQuit, Button2}) {
        const UINT style = GetDlgCtrlID(button) == id ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
        if ((GetWindowLongW(button, GWL_STYLE) & BS_TYPEMASK) != style)
            Button_SetStyle(button, style, TRUE);
    }
}

void TKVR305f1::LayOut()
{
    // The client area of the layout at this DPI, the window where it stands.
    RECT outer{0, 0, Scaled(KVR305f1Place.iWidth, iDpi), Scaled(KVR305f1Place.iHeight, iDpi)};
    AdjustWindowRectForDpi(outer, windowStyle, windowExStyle, iDpi);
    SetWindowPos(window, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);

    // The system's message font, at this DPI: the metrics come at the
    // screen's.
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
        const HDC screen = GetDC(nullptr);
        const int screenDpi = GetDeviceCaps(screen, LOGPIXELSY);
        ReleaseDC(nullptr, screen);
        if (screenDpi > 0)
            metrics.lfMessageFont.lfHeight = MulDiv(metrics.lfMessageFont.lfHeight, static_cast<int>(iDpi), screenDpi);
        const HFONT font = CreateFontIndirectW(&metrics.lfMessageFont);
        if (font) {
            if (messageFont)
                DeleteObject(messageFont);
            messageFont = font;
        }
    }

    const std::pair<HWND, TPlace> buttons[] = {{Button1, Button1Place}, {buQuit, buQuitPlace}, {Button2, Button2Place}};
    for (const auto &[button, place] : buttons) {
        SetWindowPos(button, nullptr, Scaled(place.iLeft, iDpi), Scaled(place.iTop, iDpi), Scaled(place.iWidth, iDpi),
                     Scaled(place.iHeight, iDpi), SWP_NOZORDER | SWP_NOACTIVATE);
        if (messageFont)
            SetWindowFont(button, messageFont, TRUE);
    }
}

void TKVR305f1::PlaceOnScreen()
{
    // The corner stays the layout's in device pixels at every DPI, so the
    // window grows towards the bottom right: at 192 DPI it would reach past
    // a 1280-pixel screen and take Quit with it.
    RECT outer;
    GetWindowRect(window, &outer);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (!GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor))
        return;
    const RECT &work = monitor.rcWork;
    const TPoint corner = FittedCorner({KVR305f1Place.iLeft, KVR305f1Place.iTop}, outer.right - outer.left,
                                       outer.bottom - outer.top,
                                       {work.left, work.top, work.right - work.left, work.bottom - work.top});
    SetWindowPos(window, nullptr, corner.iX, corner.iY, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TKVR305f1::FormCreate()
{
    clCellColor.StartupFill();
    const int iImWidth = imgIm.Width();
    const int iImHeight = imgIm.Height();
    imgIm.NewPicture(iImWidth, iImHeight);
    // After the start-up fill, so that the first picture is always the same.
    clCellColor.Randomize();
}

void TKVR305f1::FormShow()
{
    DrawAll();
}

void TKVR305f1::Button1Click()
{
    clCellColor.GradientFill();
    DrawAll();
    imgIm.AnnounceChange(GRADIENT_FILL_TEXT);
}

void TKVR305f1::Button2Click()
{
    clCellColor.RedStep();
    DrawAll();
    imgIm.AnnounceChange(RED_STEP_TEXT);
}

void TKVR305f1::buQuitClick()
{
    DestroyWindow(window);
}

void TKVR305f1::DrawAll()
{
    imgIm.Picture().DrawAll(clCellColor.Colors());
    // The screen follows once the handler has returned to the message loop.
    imgIm.PictureChanged();
}

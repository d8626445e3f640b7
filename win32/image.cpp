#include "image.h"

#include "dotinspector.h"
#include "dpi.h"
#include "formlayout.h"
#include "imageaccessible.h"
#include "oleaccess.h"
#include "widetext.h"
#include "windowinstance.h"

#include <commctrl.h>
#include <oleacc.h>
#include <windowsx.h>

#include <new>

namespace {

constexpr wchar_t imageClassName[] = L"TImage";

// The tooltip's tools: the mouse's is the control itself (TTF_IDISHWND),
// the keyboard's this id.
constexpr UINT_PTR cursorTool = 1;

TTTOOLINFOW CursorTool(HWND window)
{
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_TRACK | TTF_ABSOLUTE;
    tool.hwnd = window;
    tool.uId = cursorTool;
    tool.lpszText = LPSTR_TEXTCALLBACKW;
    return tool;
}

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
    events.emplace(window, dotTable);
    dotTable.SetListener(&*events);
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
        TTTOOLINFOW keyboardTool = CursorTool(window);
        SendMessageW(tooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&keyboardTool));
        // Two lines: the text breaks at its line feed only.
        SendMessageW(tooltip, TTM_SETMAXTIPWIDTH, 0, 1000);
    }
    ringBrush = CreateSolidBrush(clCursorRing);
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
    dotTable.SetScale(Scale());
    SetWindowPos(window, nullptr, Scaled(iLogicalLeft, iDpi), Scaled(iLogicalTop, iDpi), Scaled(iLogicalWidth, iDpi),
                 Scaled(iLogicalHeight, iDpi), SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(window, nullptr, FALSE);
}

void TImage::NewPicture(int iWidth, int iHeight)
{
    picture.emplace(iWidth, iHeight);
    dotTable.SetPicture(&*picture);
    PictureChanged();
}

void TImage::PictureChanged()
{
    scaledIsCurrent = false;
    InvalidateRect(window, nullptr, FALSE);
}

void TImage::AnnounceChange(const char *whatChanged)
{
    dotTable.Changed(whatChanged);
    // The focused dot's colour is in its tip too.
    if (HasFocus())
        ShowCursorTip();
}

TColor TImage::DotColor(int cx, int cy) const
{
    return dotTable.DotColor(cx, cy);
}

LRESULT CALLBACK TImage::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto *const self = WindowInstance<TImage>(hwnd, message, lParam);
    if (!self)
        return DefWindowProcW(hwnd, message, wParam, lParam);

    switch (message) {
        HANDLE_MSG(hwnd, WM_PAINT, self->OnPaint);
        HANDLE_MSG(hwnd, WM_MOUSEMOVE, self->OnMouseMove);
        HANDLE_MSG(hwnd, WM_LBUTTONDOWN, self->OnLButtonDown);
        HANDLE_MSG(hwnd, WM_NOTIFY, self->OnNotify);
        HANDLE_MSG(hwnd, WM_GETDLGCODE, self->OnGetDlgCode);
        HANDLE_MSG(hwnd, WM_KEYDOWN, self->OnKey);
        HANDLE_MSG(hwnd, WM_KEYUP, self->OnKey);
        HANDLE_MSG(hwnd, WM_SETFOCUS, self->OnSetFocus);
        HANDLE_MSG(hwnd, WM_KILLFOCUS, self->OnKillFocus);
        HANDLE_MSG(hwnd, WM_DESTROY, self->OnDestroy);
    case WM_GETOBJECT:
        return self->OnGetObject(hwnd, wParam, lParam);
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
    if (picture && HasFocus())
        PaintRing(dc);
    EndPaint(hwnd, &paint);
}

void TImage::PaintRing(HDC dc) const
{
    const TRingRect ring = CursorRing(Scale(), Cursor().Column(), Cursor().Row());
    const int iRight = ring.iLeft + ring.iWidth;
    const int iBottom = ring.iTop + ring.iHeight;
    const RECT sides[] = {
        {ring.iLeft, ring.iTop, iRight, ring.iTop + ring.iThickness},
        {ring.iLeft, iBottom - ring.iThickness, iRight, iBottom},
        {ring.iLeft, ring.iTop + ring.iThickness, ring.iLeft + ring.iThickness, iBottom - ring.iThickness},
        {iRight - ring.iThickness, ring.iTop + ring.iThickness, iRight, iBottom - ring.iThickness},
    };
    for (const RECT &side : sides)
        FillRect(dc, &side, ringBrush);
}

RECT TImage::RingRect() const
{
    const TRingRect ring = CursorRing(Scale(), Cursor().Column(), Cursor().Row());
    return {ring.iLeft, ring.iTop, ring.iLeft + ring.iWidth, ring.iTop + ring.iHeight};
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
    return dotTable.DotAt(Scale(), x, y);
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

void TImage::OnLButtonDown(HWND, BOOL, int x, int y, UINT)
{
    // Any point of the lattice is the dot it lies by.
    const auto dot = dotTable.DotNearest(Scale(), x, y);
    if (!dot)
        return;
    const RECT before = RingRect();
    dotTable.Click(dot->cx, dot->cy);
    RedrawRing(before);
    if (HasFocus())
        ShowCursorTip();
    else
        TakeFocus();
}

LRESULT TImage::OnNotify(HWND, int, NMHDR *header)
{
    if (header->hwndFrom != tooltip || header->code != TTN_GETDISPINFOW)
        return 0;
    auto *const request = reinterpret_cast<NMTTDISPINFOW *>(header);
    // The keyboard's tool speaks of the cursor's dot, the mouse's of the
    // dot under the mouse.
    std::optional<TDotSurface::TDot> dot = inspected;
    if (header->idFrom == cursorTool)
        dot = TDotSurface::TDot{Cursor().Column(), Cursor().Row()};
    // No text, no tooltip: the lines and margins have none.
    inspectorText.clear();
    if (dot && picture)
        inspectorText = Wide(DotInspectorText(dot->cx, dot->cy, DotColor(dot->cx, dot->cy)));
    request->lpszText = inspectorText.data();
    return 0;
}

UINT TImage::OnGetDlgCode(HWND, MSG *message)
{
    // The arrows move the cursor, Tab and Escape hand the focus back: none
    // of them is the dialog manager's here.
    UINT code = DLGC_WANTARROWS | DLGC_WANTTAB;
    if (message && message->message == WM_KEYDOWN && message->wParam == VK_ESCAPE)
        code |= DLGC_WANTMESSAGE;
    return code;
}

void TImage::OnKey(HWND, UINT vk, BOOL fDown, int cRepeat, UINT flags)
{
    if (!fDown) {
        if (vk == heldKey) {
            heldKey = 0;
            dotTable.KeyReleased();
            ShowCursorTip();
        }
        return;
    }
    const bool control = GetKeyState(VK_CONTROL) < 0;
    std::optional<TDotMove> move;
    switch (vk) {
    case VK_LEFT: move = TDotMove::Left; break;
    case VK_RIGHT: move = TDotMove::Right; break;
    case VK_UP: move = TDotMove::Up; break;
    case VK_DOWN: move = TDotMove::Down; break;
    case VK_HOME: move = control ? TDotMove::FirstDot : TDotMove::RowStart; break;
    case VK_END: move = control ? TDotMove::LastDot : TDotMove::RowEnd; break;
    case VK_PRIOR: move = TDotMove::PageUp; break;
    case VK_NEXT: move = TDotMove::PageDown; break;
    case VK_ESCAPE:
    case VK_TAB:
    case VK_F6: ReturnFocus(); return;
    default: return;
    }
    // A held key's repeats come with the key already down, or several in
    // one message when they come faster than they are read.
    const bool repeated = (flags & KF_REPEAT) || cRepeat > 1;
    heldKey = vk;
    MoveCursor(*move, repeated);
}

void TImage::TakeFocus()
{
    SetFocus(window);
}

void TImage::ReturnFocus()
{
    const HWND parent = GetParent(window);
    HWND target = returnFocus;
    if (!target || !IsWindow(target) || !IsChild(parent, target))
        target = GetNextDlgTabItem(parent, nullptr, FALSE);
    SetFocus(target);
}

void TImage::OnSetFocus(HWND hwnd, HWND hwndOldFocus)
{
    if (hwndOldFocus && hwndOldFocus != hwnd && IsChild(GetParent(hwnd), hwndOldFocus))
        returnFocus = hwndOldFocus;
    const RECT ring = RingRect();
    InvalidateRect(hwnd, &ring, FALSE);
    if (!picture)
        return;
    ShowCursorTip();
    dotTable.SetFocus(true);
    dotTable.TellFocus();
}

void TImage::OnKillFocus(HWND hwnd, HWND)
{
    const RECT ring = RingRect();
    InvalidateRect(hwnd, &ring, FALSE);
    dotTable.SetFocus(false);
    if (tooltip) {
        TTTOOLINFOW tool = CursorTool(hwnd);
        SendMessageW(tooltip, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&tool));
    }
}

void TImage::MoveCursor(TDotMove move, bool repeated)
{
    if (!picture)
        return;
    const RECT before = RingRect();
    // At an edge the model says so; the tip stays. It follows the focus,
    // not every repeat: a tip renamed each repeat is one more event a
    // screen reader queues.
    if (!dotTable.Key(move, repeated))
        return;
    RedrawRing(before);
    if (!dotTable.HoldsFocus())
        ShowCursorTip();
}

void TImage::RedrawRing(const RECT &before)
{
    const RECT after = RingRect();
    InvalidateRect(window, &before, FALSE);
    InvalidateRect(window, &after, FALSE);
}

void TImage::ShowCursorTip()
{
    if (!tooltip)
        return;
    // Below the ring, a dot's pitch clear of it: the cursor's row and the
    // rows above stay in sight.
    const TDotSurface::TLatticeScale scale = Scale();
    const TRingRect ring = CursorRing(scale, Cursor().Column(), Cursor().Row());
    POINT below{ring.iLeft + ring.iThickness, ring.iTop + ring.iHeight + scale.iPitch};
    ClientToScreen(window, &below);
    TTTOOLINFOW tool = CursorTool(window);
    // Shown anew, so that it asks for the new dot's text.
    SendMessageW(tooltip, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&tool));
    SendMessageW(tooltip, TTM_TRACKPOSITION, 0, MAKELPARAM(below.x, below.y));
    SendMessageW(tooltip, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&tool));
}

LRESULT TImage::OnGetObject(HWND hwnd, WPARAM flags, LPARAM objectId)
{
    // A 64-bit lParam carries the id sign-extended, or not.
    if (static_cast<DWORD>(objectId) != static_cast<DWORD>(OBJID_CLIENT))
        return DefWindowProcW(hwnd, WM_GETOBJECT, flags, objectId);
    const TOleAccess *ole = OleAccess();
    if (!ole)
        return DefWindowProcW(hwnd, WM_GETOBJECT, flags, objectId);
    if (!accessible) {
        // The object is handed to the client through COM, which this thread
        // needs only from the first client on.
        if (!comStarted)
            comStarted = SUCCEEDED(ole->CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
        IAccessible *standard = nullptr;
        if (FAILED(ole->CreateStdAccessibleObject(hwnd, OBJID_CLIENT, IID_IAccessible,
                                                  reinterpret_cast<void **>(&standard))))
            return DefWindowProcW(hwnd, WM_GETOBJECT, flags, objectId);
        accessible = new (std::nothrow) TImageAccessible(hwnd, dotTable, standard);
        if (!accessible) {
            standard->Release();
            return DefWindowProcW(hwnd, WM_GETOBJECT, flags, objectId);
        }
    }
    return ole->LresultFromObject(IID_IAccessible, flags, accessible);
}

void TImage::OnDestroy(HWND)
{
    dotTable.SetListener(nullptr);
    // Only where a client came: OleAccess() is loaded then.
    if (accessible) {
        // Clients may hold it longer than the window lives.
        accessible->Disconnect();
        OleAccess()->CoDisconnectObject(accessible, 0);
        accessible->Release();
        accessible = nullptr;
    }
    if (comStarted)
        OleAccess()->CoUninitialize();
    comStarted = false;
    if (ringBrush)
        DeleteObject(ringBrush);
    ringBrush = nullptr;
}

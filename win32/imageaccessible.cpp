#include "imageaccessible.h"

#include "dotinspector.h"
#include "formlayout.h"
#include "image.h"
#include "oleaccess.h"
#include "widetext.h"

#include <string>

namespace {

// The key that brings the focus to the picture.
constexpr wchar_t tableShortcut[] = L"F6";

// Only called once a client has the object, so with the libraries loaded.
HRESULT Text(const wchar_t *text, BSTR *result)
{
    *result = OleAccess()->SysAllocString(text);
    return *result ? S_OK : E_OUTOFMEMORY;
}

// VariantInit's work, without oleaut32's entry.
void Empty(VARIANT *result)
{
    result->vt = VT_EMPTY;
}

void SetChild(VARIANT *result, LONG child)
{
    result->vt = VT_I4;
    result->lVal = child;
}

} // namespace

TImageAccessible::TImageAccessible(const TImage &picture, IAccessible *system)
    : image(&picture)
    , standard(system)
{
}

TImageAccessible::~TImageAccessible()
{
    if (standard)
        standard->Release();
}

void TImageAccessible::Disconnect()
{
    image = nullptr;
    if (standard)
        standard->Release();
    standard = nullptr;
}

LONG TImageAccessible::ChildOf(int cx, int cy)
{
    return cy * iColumnCount + cx + 1;
}

LONG TImageAccessible::ChildCount() const
{
    // The layout's picture holds every dot of the matrix.
    return image && image->HasPicture() ? iColumnCount * iRowCount : 0;
}

TImageAccessible::TTarget TImageAccessible::Target(const VARIANT &child, TCell &cell) const
{
    if (child.vt != VT_I4)
        return TTarget::Invalid;
    if (child.lVal == CHILDID_SELF)
        return TTarget::Self;
    if (child.lVal < 1 || child.lVal > ChildCount())
        return TTarget::Invalid;
    const int index = child.lVal - 1;
    cell = {index % iColumnCount, index / iColumnCount};
    return TTarget::Cell;
}

HRESULT TImageAccessible::QueryInterface(REFIID iid, void **object)
{
    if (!object)
        return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) || IsEqualIID(iid, IID_IAccessible)) {
        *object = static_cast<IAccessible *>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG TImageAccessible::AddRef()
{
    return static_cast<ULONG>(InterlockedIncrement(&references));
}

ULONG TImageAccessible::Release()
{
    const LONG left = InterlockedDecrement(&references);
    if (left == 0)
        delete this;
    return static_cast<ULONG>(left);
}

HRESULT TImageAccessible::GetTypeInfoCount(UINT *count)
{
    if (!count)
        return E_POINTER;
    *count = 0;
    return S_OK;
}

HRESULT TImageAccessible::GetTypeInfo(UINT, LCID, ITypeInfo **)
{
    return E_NOTIMPL;
}

HRESULT TImageAccessible::GetIDsOfNames(REFIID, LPOLESTR *, UINT, LCID, DISPID *)
{
    return E_NOTIMPL;
}

HRESULT TImageAccessible::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS *, VARIANT *, EXCEPINFO *, UINT *)
{
    return E_NOTIMPL;
}

HRESULT TImageAccessible::get_accParent(IDispatch **parent)
{
    if (!parent)
        return E_POINTER;
    *parent = nullptr;
    if (!image)
        return CO_E_OBJNOTCONNECTED;
    return standard->get_accParent(parent);
}

HRESULT TImageAccessible::get_accChildCount(LONG *count)
{
    if (!count)
        return E_POINTER;
    if (!image)
        return CO_E_OBJNOTCONNECTED;
    *count = ChildCount();
    return S_OK;
}

HRESULT TImageAccessible::get_accChild(VARIANT child, IDispatch **object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (!image)
        return CO_E_OBJNOTCONNECTED;
    TCell cell{};
    // A cell is an element of the table, with no object of its own.
    return Target(child, cell) == TTarget::Cell ? S_FALSE : E_INVALIDARG;
}

HRESULT TImageAccessible::get_accName(VARIANT child, BSTR *name)
{
    if (!name)
        return E_POINTER;
    *name = nullptr;
    if (!image)
        return CO_E_OBJNOTCONNECTED;
    TCell cell{};
    switch (Target(child, cell)) {
    case TTarget::Self:
        return Text(Wide(imgImAccessibleName).c_str(), name);
    case TTarget::Cell:
        return Text(Wide(DotCursorText(cell.cx, cell.cy, image->DotColor(cell.cx, cell.cy))).c_str(), name);
    case TTarget::Invalid:
        break;
    }
    return E_INVALIDARG;
}

HRESULT TImageAccessible::get_accValue(VARIANT child, BSTR *value)
{
    if (!value)
        return E_POINTER;
    *value = nullptr;
    if (!image)
        return CO_E_OBJNOTCONNECTED;
    TCell cell{};
    return Target(child, cell) == TTarget::Invalid ? E_INVALIDARG : DISP_E_MEMBERNOTFOUND;
}

HRESULT TImageAccessible::get_accDescription(VARIANT child, BSTR *description)
{
    if (!description)
        return E_POINTER;
    *description = nullptr;
    if (!image)
        return CO_E_OBJNOTCONNECTED;
    TCell cell{};
    switch (Target(child, cell)) {
    case TTarget::Self: {
        const char *change = image->ChangeDescription();
        return Text(Wide(change ? change : imgImAccessibleDescription).c_str(), description);
    }
    case TTarget::Cell:
        return DISP_E_MEMBERNOTFOUND;
    case TTarget::Invalid:
        break;
    }
    return E_INVALIDARG;
}

HRESULT TImageAccessible::get_accRole(VARIANT child, VARIANT *role)
{
    if (!role)
        return E_POINTER;
    Empty(role);
    if (!image)
        return CO_E_OBJNOTCONNECTED;
    TCell cell{};
    switch (Target(child, cell)) {
    case TTarget::Self:
        SetChild(role, ROLE_SYSTEM_TABLE);
        return S_OK;
    case TTarget::Cell:
        SetChild(role, ROLE_SYSTEM_CELL);
        return S_OK;
    case TTarget::Invalid:
        break;
    }
    return E_INVALIDARG;
}

HRESULT TImageAccessible::get_accState(VARIANT child, VARIANT *state)
{
    if (!state)
        return E_POINTER;
    Empty(state);
    if (!image)
        return CO_E_OBJNOTCONNECTED;
    const bool focused = image->HasFocus();
    TCell cell{};
    switch (Target(child, cell)) {
    case TTarget::Self:
        SetChild(state, STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_READONLY | (focused ? STATE_SYSTEM_FOCUSED : 0));
        return S_OK;
    case TTarget::Cell: {
        const bool atCursor = cell.cx == image->Cursor().Column() && cell.cy == image->Cursor().Row();
        SetChild(state,
                 STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_READONLY | (focused && atCursor ? STATE_SYSTEM_FOCUSED : 0));
        return S_OK;
    }
    case TTarget::Invalid:
        break;
    }
    return E_INVALIDARG;
}

HRESULT TImageAccessible::get_accHelp(VARIANT, BSTR *help)
{
    if (!help)
        return E_POINTER;
    *help = nullptr;
    return image ? DISP_E_MEMBERNOTFOUND : CO_E_OBJNOTCONNECTED;
}

HRESULT TImageAccessible::get_accHelpTopic(BSTR *file, VARIANT, LONG *topic)
{
    if (!file || !topic)
        return E_POINTER;
    *file = nullptr;
    *topic = 0;
    return image ? DISP_E_MEMBERNOTFOUND : CO_E_OBJNOTCONNECTED;
}

HRESULT TImageAccessible::get_accKeyboardShortcut(VARIANT child, BSTR *shortcut)
{
    if (!shortcut)
        return E_POINTER;
    *shortcut = nullptr;
    if (!image)
        return CO_E_OBJNOTCONNECTED;
    TCell cell{};
    switch (Target(child, cell)) {
    case TTarget::Self:
        return Text(tableShortcut, shortcut);
    case TTarget::Cell:
        return DISP_E_MEMBERNOTFOUND;
    case TTarget::Invalid:
        break;
    }
    return E_INVALIDARG;
}

HRESULT TImageAccessible::get_accFocus(VARIANT *focus)
{
    if (!focus)
        return E_POINTER;
    Empty(focus);
    if (!image)
        return CO_E_OBJNOTCONNECTED;
    // With the focus, the picture's focus is the cursor's dot.
    if (!image->HasFocus() || ChildCount() == 0)
        return S_FALSE;
    SetChild(focus, ChildOf(image->Cursor().Column(), image->Cursor().Row()));
    return S_OK;
}

HRESULT TImageAccessible::get_accSelection(VARIANT *selection)
{
    if (!selection)
        return E_POINTER;
    Empty(selection);
    return image ? S_FALSE : CO_E_OBJNOTCONNECTED;
}

HRESULT TImageAccessible::get_accDefaultAction(VARIANT, BSTR *action)
{
    if (!action)
        return E_POINTER;
    *action = nullptr;
    return image ? DISP_E_MEMBERNOTFOUND : CO_E_OBJNOTCONNECTED;
}

HRESULT TImageAccessible::accSelect(LONG, VARIANT)
{
    return image ? DISP_E_MEMBERNOTFOUND : CO_E_OBJNOTCONNECTED;
}

HRESULT TImageAccessible::accLocation(LONG *left, LONG *top, LONG *width, LONG *height, VARIANT child)
{
    if (!left || !top || !width || !height)
        return E_POINTER;
    *left = *top = *width = *height = 0;
    if (!image)
        return CO_E_OBJNOTCONNECTED;
    TCell cell{};
    switch (Target(child, cell)) {
    case TTarget::Self:
        return standard->accLocation(left, top, width, height, child);
    case TTarget::Cell: {
        // The dot's square as the screen shows it, in device pixels.
        const TDotSurface::TLatticeScale scale = image->Scale();
        POINT corner{cell.cx * scale.iPitch, cell.cy * scale.iPitch};
        ClientToScreen(image->Handle(), &corner);
        *left = corner.x;
        *top = corner.y;
        *width = scale.iDot;
        *height = scale.iDot;
        return S_OK;
    }
    case TTarget::Invalid:
        break;
    }
    return E_INVALIDARG;
}

HRESULT TImageAccessible::accNavigate(LONG direction, VARIANT start, VARIANT *end)
{
    if (!end)
        return E_POINTER;
    Empty(end);
    if (!image)
        return CO_E_OBJNOTCONNECTED;
    TCell cell{};
    const LONG count = ChildCount();
    switch (Target(start, cell)) {
    case TTarget::Self:
        if (direction == NAVDIR_FIRSTCHILD || direction == NAVDIR_LASTCHILD) {
            if (count == 0)
                return S_FALSE;
            SetChild(end, direction == NAVDIR_FIRSTCHILD ? 1 : count);
            return S_OK;
        }
        // Among the window's siblings, as the system sees them.
        return standard->accNavigate(direction, start, end);
    case TTarget::Cell: {
        int cx = cell.cx;
        int cy = cell.cy;
        LONG next = start.lVal;
        switch (direction) {
        case NAVDIR_NEXT: ++next; break;
        case NAVDIR_PREVIOUS: --next; break;
        case NAVDIR_LEFT: --cx; break;
        case NAVDIR_RIGHT: ++cx; break;
        case NAVDIR_UP: --cy; break;
        case NAVDIR_DOWN: ++cy; break;
        case NAVDIR_FIRSTCHILD:
        case NAVDIR_LASTCHILD: return S_FALSE;
        default: return E_INVALIDARG;
        }
        if (direction != NAVDIR_NEXT && direction != NAVDIR_PREVIOUS) {
            if (cx < 0 || cy < 0 || cx > BARRX || cy > BARRY)
                return S_FALSE;
            next = ChildOf(cx, cy);
        }
        if (next < 1 || next > count)
            return S_FALSE;
        SetChild(end, next);
        return S_OK;
    }
    case TTarget::Invalid:
        break;
    }
    return E_INVALIDARG;
}

HRESULT TImageAccessible::accHitTest(LONG x, LONG y, VARIANT *child)
{
    if (!child)
        return E_POINTER;
    Empty(child);
    if (!image)
        return CO_E_OBJNOTCONNECTED;
    POINT point{x, y};
    ScreenToClient(image->Handle(), &point);
    RECT client;
    GetClientRect(image->Handle(), &client);
    if (!PtInRect(&client, point))
        return S_FALSE;
    // The lines and margins are the table's own.
    const auto dot = image->DotUnder(point.x, point.y);
    SetChild(child, dot ? ChildOf(dot->cx, dot->cy) : CHILDID_SELF);
    return S_OK;
}

HRESULT TImageAccessible::accDoDefaultAction(VARIANT)
{
    return image ? DISP_E_MEMBERNOTFOUND : CO_E_OBJNOTCONNECTED;
}

HRESULT TImageAccessible::put_accName(VARIANT, BSTR)
{
    return E_NOTIMPL;
}

HRESULT TImageAccessible::put_accValue(VARIANT, BSTR)
{
    return E_NOTIMPL;
}

/*
 * Describes a picture of dots to MSAA clients as a table with cells, and tells them when something
 * in it changes. The events carry only the window and a child id; a client comes back with that id
 * and asks the accessible object for the name, value or place. Methods that hand back results go
 * through Open() first, then take their answer from the dot table, or from the system's standard
 * object where the window itself is concerned. Child ids come from TDotTable::ChildId() and are
 * turned back by CellOfChild(), so the two must stay each other's inverse. Disconnect() cuts the
 * object off from the picture while clients may still hold references to it.
 */
#include "imageaccessible.h"

#include "oleaccess.h"
#include "widetext.h"

namespace {

// The key that brings the focus to the picture.
constexpr wchar_t tableShortcut[] = L"F6";

// Costs a press nothing while no client listens for the event.
void Notify(DWORD event, HWND window, LONG child)
{
    if (IsWinEventHookInstalled(event))
        NotifyWinEvent(event, window, OBJID_CLIENT, child);
}

// Only called once a client has the object, so with the libraries loaded.
HRESULT Text(const std::string &text, BSTR *result)
{
    *result = OleAccess()->SysAllocString(Wide(text).c_str());
    // SysAllocString gives null for a null source or for lack of memory; the source here is never
    // null, so null means the latter. The string then belongs to the client, which frees it.
    return *result ? S_OK : E_OUTOFMEMORY;
}

HRESULT Text(const wchar_t *text, BSTR *result)
{
    *result = OleAccess()->SysAllocString(text);
    return *result ? S_OK : E_OUTOFMEMORY;
}

// What a method hands back, cleared before anything can fail. (VariantInit's
// work, without oleaut32's entry.)
void Clear(VARIANT *result)
{
    // The client's VARIANT may come uninitialised, so only the type is set. VariantClear would try
    // to free whatever the stray bytes seem to hold.
    result->vt = VT_EMPTY;
}
void Clear(BSTR *result)
{
    *result = nullptr;
}
void Clear(IDispatch **result)
{
    *result = nullptr;
}
void Clear(LONG *result)
{
    *result = 0;
}

// Roles and state flags travel as VT_I4 just like child ids, so get_accRole and get_accState use
// this too. It always succeeds, which lets callers return its result directly.
HRESULT SetChild(VARIANT *result, LONG child)
{
    result->vt = VT_I4;
    result->lVal = child;
    return S_OK;
}

LONG ChildOf(int cx, int cy)
{
    return static_cast<LONG>(TDotTable::ChildId(cx, cy));
}

} // namespace

void TImageEvents::CursorFocused(int cx, int cy)
{
    Notify(EVENT_OBJECT_FOCUS, window, ChildOf(cx, cy));
}

// The words passed in are not sent: a client hearing the event reads them through get_accValue,
// which takes them from LastAnnouncement().
void TImageEvents::Announce(const std::string &)
{
    // MSAA has no announcement: the words are the table's value.
    Notify(EVENT_OBJECT_VALUECHANGE, window, CHILDID_SELF);
}

void TImageEvents::Recoloured()
{
    // The focused dot's colour is in its name.
    if (dots->HasFocus())
        Notify(EVENT_OBJECT_NAMECHANGE, window, ChildOf(dots->Cursor().Column(), dots->Cursor().Row()));
}

// Starts with one reference, the creator's. The system object is stored without AddRef, since its
// reference is handed over.
TImageAccessible::TImageAccessible(HWND image, const TDotTable &table, IAccessible *system)
    : window(image)
    , dots(&table)
    , standard(system)
{
}

TImageAccessible::~TImageAccessible()
{
    if (standard)
        standard->Release();
}

// A null dots is the mark of a disconnected object that the methods test for. The standard pointer
// is nulled after its release so that neither the destructor nor a second call releases it again.
// The creator's own reference to this object is not given up here.
void TImageAccessible::Disconnect()
{
    window = nullptr;
    dots = nullptr;
    if (standard)
        standard->Release();
    standard = nullptr;
}

template <class... TResult>
HRESULT TImageAccessible::Open(const VARIANT *child, TTarget *target, TResult *...results) const
{
    // All result pointers are checked before any is written, so one null among the four of
    // accLocation leaves the others untouched. Clearing comes before the connection and child
    // checks, so a client finds defined values after those failures too.
    if ((!results || ...))
        return E_POINTER;
    (Clear(results), ...);
    if (!dots)
        return CO_E_OBJNOTCONNECTED;
    // Without a child, target is never touched, so callers may pass null for both.
    if (!child)
        return S_OK;
    if (child->vt != VT_I4)
        return E_INVALIDARG;
    if (child->lVal == CHILDID_SELF) {
        *target = {true, {}};
        return S_OK;
    }
    // An id that names no cell yields nothing here, so the methods after Open() can use
    // target.cell unchecked.
    const auto cell = dots->CellOfChild(child->lVal);
    if (!cell)
        return E_INVALIDARG;
    *target = {false, *cell};
    return S_OK;
}

HRESULT TImageAccessible::QueryInterface(REFIID iid, void **object)
{
    if (!object)
        return E_POINTER;
    // IAccessible derives from IDispatch and that from IUnknown in a single line, so one pointer
    // serves all three.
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
    // The count is taken from the decrement's own result: after the delete the member is gone, and
    // another thread may change it meanwhile.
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

HRESULT TImageAccessible::get_accParent(IDispatch **parent)
{
    const HRESULT opened = Open(nullptr, nullptr, parent);
    return FAILED(opened) ? opened : standard->get_accParent(parent);
}

HRESULT TImageAccessible::get_accChildCount(LONG *count)
{
    const HRESULT opened = Open(nullptr, nullptr, count);
    if (FAILED(opened))
        return opened;
    *count = static_cast<LONG>(dots->ChildCount());
    return S_OK;
}

HRESULT TImageAccessible::get_accChild(VARIANT child, IDispatch **object)
{
    TTarget target{};
    const HRESULT opened = Open(&child, &target, object);
    if (FAILED(opened))
        return opened;
    // A cell is an element of the table, with no object of its own.
    return target.self ? E_INVALIDARG : S_FALSE;
}

HRESULT TImageAccessible::get_accName(VARIANT child, BSTR *name)
{
    TTarget target{};
    const HRESULT opened = Open(&child, &target, name);
    if (FAILED(opened))
        return opened;
    return Text(target.self ? dots->Name() : dots->CellName(target.cell.cx, target.cell.cy), name);
}

// Cells have no value, and neither has the table until something has been announced.
HRESULT TImageAccessible::get_accValue(VARIANT child, BSTR *value)
{
    TTarget target{};
    const HRESULT opened = Open(&child, &target, value);
    if (FAILED(opened))
        return opened;
    // The last announcement, which MSAA has no other way to carry.
    if (!target.self || dots->LastAnnouncement().empty())
        return DISP_E_MEMBERNOTFOUND;
    return Text(dots->LastAnnouncement(), value);
}

HRESULT TImageAccessible::get_accDescription(VARIANT child, BSTR *description)
{
    TTarget target{};
    const HRESULT opened = Open(&child, &target, description);
    if (FAILED(opened))
        return opened;
    return Text(target.self ? dots->Description() : TDotTable::CellDescription(target.cell.cx, target.cell.cy),
                description);
}

HRESULT TImageAccessible::get_accRole(VARIANT child, VARIANT *role)
{
    TTarget target{};
    const HRESULT opened = Open(&child, &target, role);
    if (FAILED(opened))
        return opened;
    return SetChild(role, target.self ? ROLE_SYSTEM_TABLE : ROLE_SYSTEM_CELL);
}

HRESULT TImageAccessible::get_accState(VARIANT child, VARIANT *state)
{
    TTarget target{};
    const HRESULT opened = Open(&child, &target, state);
    if (FAILED(opened))
        return opened;
    const bool focused = target.self ? dots->HasFocus() : dots->IsCursorCell(target.cell.cx, target.cell.cy);
    return SetChild(state, STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_READONLY | (focused ? STATE_SYSTEM_FOCUSED : 0));
}

// The child id is ignored, even an invalid one; Open() still checks and clears the result.
HRESULT TImageAccessible::get_accHelp(VARIANT, BSTR *help)
{
    const HRESULT opened = Open(nullptr, nullptr, help);
    return FAILED(opened) ? opened : DISP_E_MEMBERNOTFOUND;
}

HRESULT TImageAccessible::get_accHelpTopic(BSTR *file, VARIANT, LONG *topic)
{
    const HRESULT opened = Open(nullptr, nullptr, file, topic);
    return FAILED(opened) ? opened : DISP_E_MEMBERNOTFOUND;
}

HRESULT TImageAccessible::get_accKeyboardShortcut(VARIANT child, BSTR *shortcut)
{
    TTarget target{};
    const HRESULT opened = Open(&child, &target, shortcut);
    if (FAILED(opened))
        return opened;
    return target.self ? Text(tableShortcut, shortcut) : DISP_E_MEMBERNOTFOUND;
}

HRESULT TImageAccessible::get_accFocus(VARIANT *focus)
{
    const HRESULT opened = Open(nullptr, nullptr, focus);
    if (FAILED(opened))
        return opened;
    // With the focus, the picture's focus is the cursor's dot.
    if (!dots->HasFocus() || dots->ChildCount() == 0)
        return S_FALSE;
    return SetChild(focus, ChildOf(dots->Cursor().Column(), dots->Cursor().Row()));
}

HRESULT TImageAccessible::get_accSelection(VARIANT *selection)
{
    const HRESULT opened = Open(nullptr, nullptr, selection);
    return FAILED(opened) ? opened : S_FALSE;
}

HRESULT TImageAccessible::get_accDefaultAction(VARIANT, BSTR *action)
{
    const HRESULT opened = Open(nullptr, nullptr, action);
    return FAILED(opened) ? opened : DISP_E_MEMBERNOTFOUND;
}

// With no results to clear, the connection is all there is to test.
HRESULT TImageAccessible::accSelect(LONG, VARIANT)
{
    return dots ? DISP_E_MEMBERNOTFOUND : CO_E_OBJNOTCONNECTED;
}

HRESULT TImageAccessible::accLocation(LONG *left, LONG *top, LONG *width, LONG *height, VARIANT child)
{
    TTarget target{};
    const HRESULT opened = Open(&child, &target, left, top, width, height);
    if (FAILED(opened))
        return opened;
    if (target.self)
        return standard->accLocation(left, top, width, height, child);
    // The dot's square as the screen shows it, in device pixels.
    const TDotSurface::TLatticeScale scale = dots->Scale();
    // With a pitch of 10, the dot in column 3, row 2 has its corner at (30, 20) in the client
    // area, which is then moved to screen coordinates. The size is iDot, not iPitch, to cover the
    // dot alone.
    POINT corner{target.cell.cx * scale.iPitch, target.cell.cy * scale.iPitch};
    ClientToScreen(window, &corner);
    *left = corner.x;
    *top = corner.y;
    *width = scale.iDot;
    *height = scale.iDot;
    return S_OK;
}

HRESULT TImageAccessible::accNavigate(LONG direction, VARIANT start, VARIANT *end)
{
    TTarget target{};
    const HRESULT opened = Open(&start, &target, end);
    if (FAILED(opened))
        return opened;
    TCellStep step{};
    switch (direction) {
    case NAVDIR_NEXT: step = TCellStep::Next; break;
    case NAVDIR_PREVIOUS: step = TCellStep::Previous; break;
    case NAVDIR_LEFT: step = TCellStep::Left; break;
    case NAVDIR_RIGHT: step = TCellStep::Right; break;
    case NAVDIR_UP: step = TCellStep::Up; break;
    case NAVDIR_DOWN: step = TCellStep::Down; break;
    case NAVDIR_FIRSTCHILD: step = TCellStep::FirstChild; break;
    case NAVDIR_LASTCHILD: step = TCellStep::LastChild; break;
    default: return E_INVALIDARG;
    }
    // Among the window's siblings, as the system sees them.
    if (target.self && step != TCellStep::FirstChild && step != TCellStep::LastChild)
        return standard->accNavigate(direction, start, end);
    // Open() has vouched for start.lVal: it is a cell, or the table itself when asked for its
    // first or last child. Where no cell lies that way, end stays VT_EMPTY beside S_FALSE.
    const auto reached = dots->Step(start.lVal, step);
    return reached ? SetChild(end, static_cast<LONG>(*reached)) : S_FALSE;
}

HRESULT TImageAccessible::accHitTest(LONG x, LONG y, VARIANT *child)
{
    const HRESULT opened = Open(nullptr, nullptr, child);
    if (FAILED(opened))
        return opened;
    POINT point{x, y};
    // MSAA gives screen coordinates, while DotAt() is asked in the control's own. Scale() is the
    // same lattice accLocation uses, so both must keep to it.
    ScreenToClient(window, &point);
    RECT client;
    GetClientRect(window, &client);
    if (!PtInRect(&client, point))
        return S_FALSE;
    // The lines and margins are the table's own.
    const auto dot = dots->DotAt(dots->Scale(), point.x, point.y);
    return SetChild(child, dot ? ChildOf(dot->cx, dot->cy) : CHILDID_SELF);
}

HRESULT TImageAccessible::accDoDefaultAction(VARIANT)
{
    return dots ? DISP_E_MEMBERNOTFOUND : CO_E_OBJNOTCONNECTED;
}

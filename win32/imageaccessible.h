#pragma once

#include "dottable.h"

#include <windows.h>

#include <oleacc.h>

// The picture's events as MSAA clients hear them, sent only while one
// listens: the cursor's cell taking the focus, an announcement (the table's
// value changes to its words), a press renaming the focused cell.
class TImageEvents final : public TDotTableListener
{
public:
    TImageEvents(HWND image, const TDotTable &table) : window(image), dots(&table) {}

    void CursorFocused(int cx, int cy) override;
    void Announce(const std::string &words) override;
    void Recoloured() override;

private:
    HWND window;
    const TDotTable *dots;
};

// The shell's dot table put into MSAA's terms, and nothing more: a table
// whose cells are simple elements of it (child ids, no objects of their
// own). Whatever concerns the window itself (its parent, its siblings)
// comes from the system's own object for the client area.
//
// The image makes one when a client first asks and keeps it; once the image
// is gone the object answers every call with CO_E_OBJNOTCONNECTED.
class TImageAccessible final : public IAccessible
{
public:
    // Takes over the reference to the system's object.
    TImageAccessible(HWND image, const TDotTable &table, IAccessible *standard);

    void Disconnect();

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // IDispatch: clients call IAccessible directly.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT *count) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo **) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR *, UINT, LCID, DISPID *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS *, VARIANT *, EXCEPINFO *,
                                     UINT *) override
    {
        return E_NOTIMPL;
    }

    // IAccessible
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch **parent) override;
    HRESULT STDMETHODCALLTYPE get_accChildCount(LONG *count) override;
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch **object) override;
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR *name) override;
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR *value) override;
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR *description) override;
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT *role) override;
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT *state) override;
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR *help) override;
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR *file, VARIANT child, LONG *topic) override;
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR *shortcut) override;
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT *focus) override;
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT *selection) override;
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR *action) override;
    HRESULT STDMETHODCALLTYPE accSelect(LONG flags, VARIANT child) override;
    HRESULT STDMETHODCALLTYPE accLocation(LONG *left, LONG *top, LONG *width, LONG *height, VARIANT child) override;
    HRESULT STDMETHODCALLTYPE accNavigate(LONG direction, VARIANT start, VARIANT *end) override;
    HRESULT STDMETHODCALLTYPE accHitTest(LONG x, LONG y, VARIANT *child) override;
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override;
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }

private:
    ~TImageAccessible();

    // What a child id names: the table itself or one of its cells.
    struct TTarget {
        bool self;
        TDotSurface::TDot cell;
    };
    // The opening every method shares: the results checked and cleared,
    // the object still connected, the child id resolved (where one is given).
    template <class... TResult>
    HRESULT Open(const VARIANT *child, TTarget *target, TResult *...results) const;

    LONG references = 1;
    HWND window;
    const TDotTable *dots;
    IAccessible *standard;
};

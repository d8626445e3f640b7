#pragma once

#include "cellgrid.h"
#include "image.h"

#include <windows.h>

// The main window: the dot-matrix display and the buttons that change it.
class TKVR305f1
{
public:
    static bool Register(HINSTANCE instance);

    // Creates the window and its controls and runs FormCreate; the first
    // ShowWindow, whatever its show state, then runs FormShow before the
    // first paint.
    HWND Create(HINSTANCE instance);

    // Keys the window takes before its controls do (Ctrl+Q, F6, Shift+F6).
    bool TranslateShortcut(MSG &message) const;

private:
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    // The buttons' own procedure, ahead of the system's: tells the window
    // which one takes the focus.
    static LRESULT CALLBACK ButtonProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                       DWORD_PTR self);

    BOOL OnCreate(HWND hwnd, LPCREATESTRUCT createStruct);
    BOOL OnWindowPosChanging(HWND hwnd, LPWINDOWPOS position);
    void OnCommand(HWND hwnd, int id, HWND hwndCtl, UINT codeNotify);
    void OnActivate(HWND hwnd, UINT state, HWND hwndActDeact, BOOL fMinimized);
    void OnSetFocus(HWND hwnd, HWND hwndOldFocus);
    void OnDpiChanged(HWND hwnd, UINT dpi, const RECT *suggested);
    void OnDestroy(HWND hwnd);
    // F6: from the buttons to the picture and back.
    void PaneKey();
    void OnSetDefId(int id);

    void buQuitClick();
    void Button1Click();
    void Button2Click();
    void FormCreate();
    void FormShow();

    void DrawAll();

    // Places the controls and picks the font for the window's DPI.
    void LayOut();
    // At the layout's corner, or as near it as the monitor's work area lets
    // the window's whole size lie.
    void PlaceOnScreen();

    HWND window = nullptr;
    TImage imgIm;
    HWND Button1 = nullptr;
    HWND buQuit = nullptr;
    HWND Button2 = nullptr;
    // The control that had the focus when the window was last deactivated.
    HWND focused = nullptr;
    // The default push button, which Enter presses: the one with the focus.
    int defaultId = 0;
    HFONT messageFont = nullptr;
    HACCEL shortcuts = nullptr;
    UINT iDpi = USER_DEFAULT_SCREEN_DPI;

    TCellGrid clCellColor;
};

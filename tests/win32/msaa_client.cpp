// The Windows program as a screen reader meets it through MSAA, from a
// process of its own: it starts the program, asks for the picture's object
// (AccessibleObjectFromWindow), listens for its events out of context
// (SetWinEventHook), reads the table and its cells and checks them against
// the reference and a grab of the screen, then drives the program with keys
// and presses and checks what it is told. Prints the tree it reads.
//
// usage: msaa_client PROGRAM.exe   (a Unix path is taken as Wine's Z: drive)

#include "reference.h"

#include <gtest/gtest.h>
#include <oleacc.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

// Filled by main before the tests run, because SetUpTestSuite starts the program from it.
std::wstring programPath;
// Wine's ntdll exports this function and Windows' own does not. The tests use the result where the
// system's objects answer differently.
const bool underWine = GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;

// UTF-8 for printing. With a length of -1 the size counts the closing null too: "abc" gives 4 and
// a string of 3. A failed conversion gives size 0 and an empty result.
std::string Narrow(const std::wstring &text)
{
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(size > 0 ? size - 1 : 0), '\0');
    // The second call writes size bytes, so its null lands on the string's own terminator. Size 1
    // means empty text and needs no second call.
    if (size > 1)
        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, narrow.data(), size, nullptr, nullptr);
    return narrow;
}

struct WinEvent {
    DWORD event;
    HWND window;
    LONG object;
    LONG child;
};
// Global because the hook's callback gets no pointer of ours. Tests clear it before the action
// they watch, so what it holds belongs to that action.
std::vector<WinEvent> events;

// An out-of-context callback runs on the thread that set the hook, while that thread handles
// messages. The list therefore needs no lock, but it grows only while PumpUntil or another message
// call runs.
void CALLBACK OnWinEvent(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG child, DWORD, DWORD)
{
    events.push_back({event, window, object, child});
}

// Handles what arrives (the events come as messages) until the condition
// holds or the time is up.
bool PumpUntil(const std::function<bool()> &condition, DWORD milliseconds = 10000)
{
    // The condition is tested before the clock on each turn, so one that became true during the
    // last wait still counts.
    const ULONGLONG end = GetTickCount64() + milliseconds;
    while (!condition()) {
        const ULONGLONG now = GetTickCount64();
        if (now >= end)
            return false;
        // Waits for messages alone, no handles, and at most 50 ms at a time. Some conditions
        // change without any message here, such as a window appearing, a pixel changing or a
        // process ending, and the short wait has them tested again.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(std::min<ULONGLONG>(end - now, 50)),
                                  QS_ALLINPUT);
        MSG message;
        // Empties the queue before waiting again: the wait wakes for new input, not for messages
        // that an earlier look left behind.
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    return true;
}

// MSAA names a child by a number in a VARIANT: 0 is the object itself, and the table's cells are 1
// to 8192.
VARIANT Child(LONG id)
{
    VARIANT child;
    VariantInit(&child);
    child.vt = VT_I4;
    child.lVal = id;
    return child;
}

// Takes over the string and frees it, so the caller must not use it afterwards. Null becomes empty
// text, which SysFreeString also accepts.
std::wstring Take(BSTR text)
{
    std::wstring result = text ? text : L"";
    SysFreeString(text);
    return result;
}

// The result code is not looked at: a call that fails and leaves the pointer null reads as an
// empty name, which then differs from the words a test expects.
std::wstring NameOf(IAccessible *object, LONG child = CHILDID_SELF)
{
    BSTR name = nullptr;
    object->get_accName(Child(child), &name);
    return Take(name);
}

std::wstring DescriptionOf(IAccessible *object, LONG child = CHILDID_SELF)
{
    BSTR description = nullptr;
    object->get_accDescription(Child(child), &description);
    return Take(description);
}

// A role may also come as a string or not at all. Both give -1, which is none of the system's role
// numbers.
LONG RoleOf(IAccessible *object, LONG child = CHILDID_SELF)
{
    VARIANT role;
    VariantInit(&role);
    object->get_accRole(Child(child), &role);
    return role.vt == VT_I4 ? role.lVal : -1;
}

// For the printed tree only. The buffer starts zeroed, so an unknown role prints as empty text.
std::wstring RoleText(LONG role)
{
    wchar_t text[64]{};
    GetRoleTextW(static_cast<DWORD>(role), text, 64);
    return text;
}

// MSAA gives a width and a height. Adding them makes right and bottom exclusive, as in
// GetWindowRect, so the two can be compared directly: left 100 and width 3 give right 103.
RECT LocationOf(IAccessible *object, LONG child = CHILDID_SELF)
{
    LONG left = 0, top = 0, width = 0, height = 0;
    object->accLocation(&left, &top, &width, &height, Child(child));
    return {left, top, left + width, top + height};
}

// The child a variant names: a number, CHILDID_SELF (0), or -1 for none.
LONG ChildIn(const VARIANT &found)
{
    // Keeping "none" at -1 tells an empty variant from CHILDID_SELF, which is a real answer.
    return found.vt == VT_I4 ? found.lVal : -1;
}

// The words the program must use for a dot: the Linux program's too.
std::wstring DotName(const reference::Cells &cells, int cx, int cy)
{
    // The reference is indexed column first, unlike the cell numbers, which run along the rows.
    const reference::Rgb colour = cells[cx][cy];
    return L"Red " + std::to_wstring(reference::RedOf(colour)) + L", green "
           + std::to_wstring(reference::GreenOf(colour)) + L", blue " + std::to_wstring(reference::BlueOf(colour));
}

std::wstring DotDescription(int cx, int cy)
{
    return L"Column " + std::to_wstring(cx) + L", row " + std::to_wstring(cy);
}

std::wstring ValueOf(IAccessible *object)
{
    BSTR value = nullptr;
    object->get_accValue(Child(CHILDID_SELF), &value);
    return Take(value);
}

// Numbers run along each row from 1, since 0 is the table itself. With 128 columns, dot (127, 0)
// is 128, (0, 1) is 129 and (127, 63) is 8192.
LONG ChildId(int cx, int cy)
{
    return cy * reference::columns + cx + 1;
}

// Column and row, both counted from 0.
struct Dot {
    int cx;
    int cy;
};
// Corners, edges, the middle and one anywhere.
constexpr Dot checkedDots[] = {{0, 0}, {1, 0}, {0, 1}, {127, 0}, {0, 63}, {127, 63}, {64, 32}, {5, 17}};

// The screen's pixels in that rectangle, as 0x00BBGGRR.
class ScreenGrab
{
public:
    // Copies the pixels once, so later reads all see the same moment. Right and bottom of the area
    // are exclusive.
    explicit ScreenGrab(RECT area)
        : origin{area.left, area.top}
        , width(area.right - area.left)
        , height(area.bottom - area.top)
        , pixels(static_cast<std::size_t>(width * height))
    {
        const HDC screen = GetDC(nullptr);
        const HDC memory = CreateCompatibleDC(screen);
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width;
        // A negative height puts the top row first, so the words follow the same order as the
        // index in At.
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        // At 32 bits a pixel is one word and the rows have no padding, which lets the loop below
        // run straight through the whole bitmap.
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void *bits = nullptr;
        const HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        const HGDIOBJ old = SelectObject(memory, bitmap);
        BitBlt(memory, 0, 0, width, height, screen, area.left, area.top, SRCCOPY);
        // GDI may hold drawing back in a batch. The copy must be finished before the bitmap's
        // memory is read directly.
        GdiFlush();
        const auto *words = static_cast<const std::uint32_t *>(bits);
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            const std::uint32_t word = words[i];
            // The bitmap's words have red in bits 16 to 23 and blue lowest, so they are taken
            // apart and put together in the reference's order: 0x00FF8000 is passed on as 255,
            // 128, 0.
            pixels[i] = reference::FromChannels(static_cast<int>(word >> 16 & 0xFF),
                                                static_cast<int>(word >> 8 & 0xFF), static_cast<int>(word & 0xFF));
        }
        // The bitmap must be out of the memory context before it is deleted. Deleting it also
        // frees the words read above, so the copy in pixels comes first.
        SelectObject(memory, old);
        DeleteObject(bitmap);
        DeleteDC(memory);
        ReleaseDC(nullptr, screen);
    }

    // At a point of the screen.
    reference::Rgb At(int x, int y) const
    {
        // No range check: the point must lie in the grabbed area. For an area at (100, 50) that is
        // 512 wide, point (103, 51) is index 1 * 512 + 3 = 515.
        return pixels[static_cast<std::size_t>((y - origin.y) * width + (x - origin.x))];
    }

private:
    // The order of these members matters: the constructor sizes pixels from width and height,
    // which must be set before it.
    POINT origin;
    int width;
    int height;
    std::vector<reference::Rgb> pixels;
};

// All tests share one running program, so what one test does to it is still there for the next.
// They rely on running in the order written: the colour checks need the start-up picture, the
// buttons then change it, and the closing test ends the program.
class MsaaClientTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Comes before any window or screen call, so that window rectangles, object locations and
        // grabbed pixels are in the same unscaled coordinates.
        SetProcessDPIAware();
        CoInitialize(nullptr);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        // Quoted so that a path with spaces stays one argument. CreateProcessW may write into the
        // command line, hence a string of its own and not a constant.
        std::wstring commandLine = L"\"" + programPath + L"\"";
        ASSERT_TRUE(CreateProcessW(programPath.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                   nullptr, &startup, &process))
            << "cannot start " << Narrow(programPath) << ": error " << GetLastError();
        // Class and title alone could match another running copy, so the window must also belong
        // to the process just started, and be visible.
        ASSERT_TRUE(PumpUntil([] {
            window = FindWindowW(L"TKVR305f1", L"KVR305f1");
            DWORD owner = 0;
            return window && GetWindowThreadProcessId(window, &owner) && owner == process.dwProcessId
                   && IsWindowVisible(window);
        }, 30000)) << "no KVR305f1 window appeared";
        image = FindWindowExW(window, nullptr, L"TImage", nullptr);
        button1 = FindWindowExW(window, nullptr, L"Button", L"Button1");
        button2 = FindWindowExW(window, nullptr, L"Button", L"Button2");
        ASSERT_TRUE(image && button1 && button2);
        // The program's events only. (Wine 8 delivers nothing to a hook
        // that also asks to skip its own process, WINEVENT_SKIPOWNPROCESS.)
        hook = SetWinEventHook(EVENT_MIN, EVENT_MAX, nullptr, OnWinEvent, process.dwProcessId, 0,
                               WINEVENT_OUTOFCONTEXT);
        ASSERT_NE(hook, nullptr);
        // ScreenGrab reads the screen and not the window, so a window lying over the picture would
        // spoil the colours.
        SetForegroundWindow(window);
        // Painted: the first dot shows the start-up colour.
        POINT corner{0, 0};
        ClientToScreen(image, &corner);
        const reference::Cells cells = reference::StartupCells();
        // Each try grabs the first dot's 3 x 3 square afresh and looks at its middle pixel.
        ASSERT_TRUE(PumpUntil([&] {
            return ScreenGrab({corner.x, corner.y, corner.x + 3, corner.y + 3}).At(corner.x + 1, corner.y + 1)
                   == cells[0][0];
        })) << "the picture never showed";
    }

    static void TearDownTestSuite()
    {
        // Setting up may have stopped at any of its checks, so the hook and the process are each
        // tested before they are cleaned up.
        if (hook)
            UnhookWinEvent(hook);
        if (process.hProcess) {
            // After the closing test the process has already ended and only its handles are left.
            // If it still runs, it is ended here so that it does not outlive the tests.
            if (WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT) {
                TerminateProcess(process.hProcess, 1);
                WaitForSingleObject(process.hProcess, 10000);
            }
            CloseHandle(process.hThread);
            CloseHandle(process.hProcess);
        }
        // Last, when each test's TearDown has already released its table.
        CoUninitialize();
    }

    void SetUp() override
    {
        // Still null when setting up the suite stopped early; there is then no window to ask.
        ASSERT_NE(image, nullptr);
        // Each test gets an object of its own and owns the reference, which TearDown releases. The
        // object itself lives in the program's process, so calls on it cross to that process.
        ASSERT_EQ(AccessibleObjectFromWindow(image, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                             reinterpret_cast<void **>(&table)),
                  S_OK);
        ASSERT_NE(table, nullptr);
    }

    void TearDown() override
    {
        if (table)
            table->Release();
    }

    // A key typed at the control with the program's focus, through its
    // message loop as the keyboard's would come.
    static void Type(UINT key) { Hold(key, 0); }

    // The key held down for that many of the keyboard's repeats: each comes
    // as a key-down with the key already down (bit 30).
    static void Hold(UINT key, int repeats)
    {
        // Asks the program's own thread for its focus, since GetFocus sees only the caller's. The
        // focus is read once, at the call: a test that moves it with one key must wait for the
        // move before typing the next.
        GUITHREADINFO thread{};
        thread.cbSize = sizeof thread;
        GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &thread);
        const HWND focus = thread.hwndFocus ? thread.hwndFocus : window;
        const UINT scan = MapVirtualKeyW(key, MAPVK_VK_TO_VSC);
        // The low word is a repeat count of 1 and the scan code starts at bit 16. For F6, scan
        // code 0x40, the press is 0x00400001, a repeat 0x40400001 and the release 0xC0400001.
        // Posting returns at once, so callers wait for the effect with PumpUntil.
        PostMessageW(focus, WM_KEYDOWN, key, static_cast<LPARAM>(1 | scan << 16));
        for (int repeat = 0; repeat < repeats; ++repeat)
            PostMessageW(focus, WM_KEYDOWN, key, static_cast<LPARAM>(1 | scan << 16 | 1u << 30));
        PostMessageW(focus, WM_KEYUP, key, static_cast<LPARAM>(1 | scan << 16 | 3u << 30));
    }

    // Looks through everything since the list was last cleared, whatever the order or number.
    // Asking for OBJID_CLIENT leaves out events about other parts of the same window, such as its
    // caret.
    static bool Received(DWORD event, HWND from, LONG child)
    {
        for (const WinEvent &received : events)
            if (received.event == event && received.window == from && received.object == OBJID_CLIENT
                && received.child == child)
                return true;
        return false;
    }

    // For the reader of the log only; nothing is checked here. Events of other kinds are skipped.
    static void PrintEvents()
    {
        for (const WinEvent &received : events) {
            const char *name = received.event == EVENT_OBJECT_FOCUS               ? "focus"
                               : received.event == EVENT_OBJECT_VALUECHANGE       ? "value change"
                               : received.event == EVENT_OBJECT_NAMECHANGE        ? "name change"
                                                                                  : nullptr;
            if (!name)
                continue;
            wchar_t text[64]{};
            GetWindowTextW(received.window, text, 64);
            std::printf("    event: %s, window \"%s\", object %ld, child %ld\n", name, Narrow(text).c_str(),
                        static_cast<long>(received.object), static_cast<long>(received.child));
        }
    }

    // Uses EXPECT and not ASSERT, so one run reports every dot that differs. The caller decides
    // what a right name is, as after a gradient fill not all of it can be foretold.
    void ExpectDots(const std::function<bool(int, int, const std::wstring &)> &matches)
    {
        for (const Dot &dot : checkedDots) {
            const std::wstring name = NameOf(table, ChildId(dot.cx, dot.cy));
            EXPECT_TRUE(matches(dot.cx, dot.cy, name)) << "cell " << dot.cx << ", " << dot.cy << ": " << Narrow(name);
        }
    }

    // Stays zero if the program was never started, which is how TearDownTestSuite knows there is
    // nothing to end.
    static inline PROCESS_INFORMATION process{};
    static inline HWND window = nullptr;
    static inline HWND image = nullptr;
    static inline HWND button1 = nullptr;
    static inline HWND button2 = nullptr;
    static inline HWINEVENTHOOK hook = nullptr;
    IAccessible *table = nullptr;
};

// Takes an object and a child number, so the same lines serve a whole object (CHILDID_SELF) and a
// single cell.
void PrintObject(IAccessible *object, LONG child, int depth)
{
    const RECT place = LocationOf(object, child);
    std::printf("%*s%s \"%s\"", depth * 2, "", Narrow(RoleText(RoleOf(object, child))).c_str(),
                Narrow(NameOf(object, child)).c_str());
    const std::wstring description = DescriptionOf(object, child);
    if (!description.empty())
        std::printf(", description \"%s\"", Narrow(description).c_str());
    LONG count = 0;
    // The child count belongs to the object as a whole, so it is not asked for when a cell is
    // printed.
    if (child == CHILDID_SELF && object->get_accChildCount(&count) == S_OK && count > 0)
        std::printf(", %ld children", static_cast<long>(count));
    std::printf(", at %ld, %ld, %ld x %ld\n", place.left, place.top, place.right - place.left,
                place.bottom - place.top);
}

TEST_F(MsaaClientTest, TheTreeHasTheTableOfDotsBesideTheSystemsButtons)
{
    // From the window down, as a screen reader walks it.
    IAccessible *client = nullptr;
    ASSERT_EQ(AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                         reinterpret_cast<void **>(&client)),
              S_OK);
    std::printf("MSAA tree of the KVR305f1 window:\n");
    PrintObject(client, CHILDID_SELF, 1);
    LONG count = 0;
    client->get_accChildCount(&count);
    std::vector<VARIANT> children(static_cast<std::size_t>(count));
    LONG obtained = 0;
    // May give fewer children than were counted; only the first obtained entries are filled.
    AccessibleChildren(client, 0, count, children.data(), &obtained);
    for (LONG i = 0; i < obtained; ++i) {
        VARIANT &child = children[static_cast<std::size_t>(i)];
        // A child that comes as a number has no object of its own to walk into.
        if (child.vt != VT_DISPATCH || !child.pdispVal)
            continue;
        IAccessible *windowObject = nullptr;
        // QueryInterface adds a reference of its own, so the one that came in the variant is
        // released straight after, whether or not the query succeeded.
        child.pdispVal->QueryInterface(IID_IAccessible, reinterpret_cast<void **>(&windowObject));
        child.pdispVal->Release();
        if (!windowObject)
            continue;
        // Each child window's object has its client area as its one child:
        // printed in its place (Wine's window objects tell nothing more).
        HWND handle = nullptr;
        WindowFromAccessibleObject(windowObject, &handle);
        IAccessible *area = nullptr;
        if (handle
            && AccessibleObjectFromWindow(handle, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                          reinterpret_cast<void **>(&area))
                   == S_OK) {
            PrintObject(area, CHILDID_SELF, 2);
            if (handle == image) {
                // The first three cells, then 128 and 129, where the first row ends and the second
                // begins.
                for (const LONG cell : {1L, 2L, 3L, 128L, 129L})
                    PrintObject(area, cell, 3);
                std::printf("%*s...\n", 6, "");
                PrintObject(area, 8192, 3);
            }
            area->Release();
        }
        windowObject->Release();
    }
    client->Release();

    EXPECT_EQ(RoleOf(table), ROLE_SYSTEM_TABLE);
    EXPECT_EQ(NameOf(table), L"Dot-matrix display");
    EXPECT_EQ(DescriptionOf(table), L"A 128 \u00d7 64 colour dot-matrix display");
    LONG cells = 0;
    EXPECT_EQ(table->get_accChildCount(&cells), S_OK);
    EXPECT_EQ(cells, 8192);
    BSTR shortcut = nullptr;
    table->get_accKeyboardShortcut(Child(CHILDID_SELF), &shortcut);
    EXPECT_EQ(Take(shortcut), L"F6");
    RECT imageRect;
    GetWindowRect(image, &imageRect);
    const RECT tableRect = LocationOf(table);
    // The object's place is that of the whole window, edge included, not just of the client area.
    EXPECT_TRUE(EqualRect(&tableRect, &imageRect));
    // Starts as a pointer that is not null, so the check below shows that the call itself set it
    // to null.
    IDispatch *cellObject = reinterpret_cast<IDispatch *>(1);
    EXPECT_EQ(table->get_accChild(Child(1), &cellObject), S_FALSE) << "a cell is a simple element";
    EXPECT_EQ(cellObject, nullptr);
    EXPECT_EQ(RoleOf(table, 1), ROLE_SYSTEM_CELL);

    // The table's parent is the system's object of its window.
    IDispatch *parent = nullptr;
    ASSERT_EQ(table->get_accParent(&parent), S_OK);
    IAccessible *parentObject = nullptr;
    parent->QueryInterface(IID_IAccessible, reinterpret_cast<void **>(&parentObject));
    parent->Release();
    ASSERT_NE(parentObject, nullptr);
    HWND parentWindow = nullptr;
    WindowFromAccessibleObject(parentObject, &parentWindow);
    EXPECT_EQ(parentWindow, image);
    // Wine's window objects answer no role.
    if (!underWine) {
        EXPECT_EQ(RoleOf(parentObject), ROLE_SYSTEM_WINDOW);
    }
    parentObject->Release();

    // The buttons keep the system's objects: push buttons, or under Wine,
    // whose oleacc has no object for them, plain client areas.
    for (const auto &[button, caption] : {std::pair{button1, L"Button1"}, std::pair{button2, L"Button2"}}) {
        IAccessible *object = nullptr;
        ASSERT_EQ(AccessibleObjectFromWindow(button, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                             reinterpret_cast<void **>(&object)),
                  S_OK);
        EXPECT_EQ(RoleOf(object), underWine ? ROLE_SYSTEM_CLIENT : ROLE_SYSTEM_PUSHBUTTON);
        EXPECT_EQ(NameOf(object), caption);
        object->Release();
    }
}

TEST_F(MsaaClientTest, NavigationGoesAlongRowsAndStopsAtTheEdges)
{
    // One move and its expected end; cells go by their numbers.
    struct Step {
        LONG from;
        LONG direction;
        LONG to; // -1: nowhere
    };
    // Next and previous follow the numbers across rows, while right and left stay in the row: from
    // 128, next gives 129 but right gives nowhere. Up and down change the number by 128, so up
    // from 8192 gives 8064.
    for (const Step &step : {Step{CHILDID_SELF, NAVDIR_FIRSTCHILD, 1}, Step{CHILDID_SELF, NAVDIR_LASTCHILD, 8192},
                             Step{1, NAVDIR_NEXT, 2}, Step{1, NAVDIR_PREVIOUS, -1}, Step{128, NAVDIR_NEXT, 129},
                             Step{1, NAVDIR_RIGHT, 2}, Step{1, NAVDIR_DOWN, 129}, Step{1, NAVDIR_LEFT, -1},
                             Step{1, NAVDIR_UP, -1}, Step{128, NAVDIR_RIGHT, -1}, Step{8192, NAVDIR_DOWN, -1},
                             Step{8192, NAVDIR_NEXT, -1}, Step{8192, NAVDIR_UP, 8064}}) {
        VARIANT end;
        // Emptied for each step, so a move that leaves it alone reads as -1.
        VariantInit(&end);
        const HRESULT result = table->accNavigate(step.direction, Child(step.from), &end);
        EXPECT_EQ(ChildIn(end), step.to) << "from " << step.from << " in direction " << step.direction;
        EXPECT_EQ(result, step.to < 0 ? S_FALSE : S_OK);
    }
}

TEST_F(MsaaClientTest, CellsAreNamedByTheirColourAndLieOnTheirDots)
{
    const reference::Cells cells = reference::StartupCells();
    POINT origin{0, 0};
    ClientToScreen(image, &origin);
    RECT imageRect;
    GetWindowRect(image, &imageRect);
    // One grab serves all the dots, so it must be taken before anything changes the picture.
    const ScreenGrab screen(imageRect);
    for (const Dot &dot : checkedDots) {
        const LONG id = ChildId(dot.cx, dot.cy);
        EXPECT_EQ(NameOf(table, id), DotName(cells, dot.cx, dot.cy));
        EXPECT_EQ(DescriptionOf(table, id), DotDescription(dot.cx, dot.cy));
        const RECT square = LocationOf(table, id);
        // Dots lie 4 pixels apart: a square of 3 and a line of 1. Dot (5, 17) runs from 20, 68 to
        // 23, 71 within the picture, right and bottom exclusive.
        const RECT expected{origin.x + 4 * dot.cx, origin.y + 4 * dot.cy, origin.x + 4 * dot.cx + 3,
                            origin.y + 4 * dot.cy + 3};
        EXPECT_TRUE(EqualRect(&square, &expected))
            << "cell " << dot.cx << ", " << dot.cy << " at " << square.left << ", " << square.top << " to "
            << square.right << ", " << square.bottom;
        // On the screen: the square is the dot's colour, the lines round it
        // white, as far as they lie in the picture.
        int wrong = 0;
        // One pixel further out on each side than the square: 25 pixels, 9 of them the dot's and
        // 16 of the lines.
        for (int y = square.top - 1; y <= square.bottom; ++y) {
            for (int x = square.left - 1; x <= square.right; ++x) {
                // Dots in the first column or row have no line before them in the picture, and At
                // must not be asked outside the grab. Dot (0, 0) is left with 16 pixels. The last
                // column needs no such test: its square ends at 511, where its line is.
                if (x < imageRect.left || y < imageRect.top)
                    continue;
                const bool inside = x >= square.left && x < square.right && y >= square.top && y < square.bottom;
                wrong += screen.At(x, y) != (inside ? cells[dot.cx][dot.cy] : reference::white);
            }
        }
        EXPECT_EQ(wrong, 0) << "pixels of cell " << dot.cx << ", " << dot.cy << " on the screen";

        // Hit-testing finds the cell in its square, the table on its lines.
        VARIANT hit;
        VariantInit(&hit);
        EXPECT_EQ(table->accHitTest(square.left + 1, square.top + 1, &hit), S_OK);
        EXPECT_EQ(ChildIn(hit), id);
        // Emptied again, so the cell found before cannot pass for the new answer.
        VariantInit(&hit);
        // Right and bottom are exclusive, so this point is where the two lines beyond the square
        // cross.
        table->accHitTest(square.right, square.bottom, &hit);
        EXPECT_EQ(ChildIn(hit), CHILDID_SELF);
    }
    // Outside the picture: not the table's.
    RECT button;
    GetWindowRect(button1, &button);
    VARIANT hit;
    VariantInit(&hit);
    EXPECT_EQ(table->accHitTest(button.left + 5, button.top + 5, &hit), S_FALSE);
    EXPECT_EQ(hit.vt, VT_EMPTY);
}

TEST_F(MsaaClientTest, KeysAndPressesRaiseTheirEvents)
{
    // A model of the picture, changed along with the program below so that names can be checked
    // after each press.
    reference::Cells cells = reference::StartupCells();
    VARIANT focus;

    std::printf("F6:\n");
    events.clear();
    Type(VK_F6);
    EXPECT_TRUE(PumpUntil([] { return Received(EVENT_OBJECT_FOCUS, image, ChildId(0, 0)); }));
    PrintEvents();
    VariantInit(&focus);
    EXPECT_EQ(table->get_accFocus(&focus), S_OK);
    EXPECT_EQ(ChildIn(focus), ChildId(0, 0));
    EXPECT_EQ(NameOf(table, ChildIn(focus)), DotName(cells, 0, 0));
    VARIANT state;
    VariantInit(&state);
    table->get_accState(Child(ChildId(0, 0)), &state);
    // Only the focused bit is tested, since a cell's state may carry others.
    EXPECT_TRUE(state.vt == VT_I4 && (state.lVal & STATE_SYSTEM_FOCUSED));

    std::printf("Right arrow, Down arrow:\n");
    events.clear();
    Type(VK_RIGHT);
    // Waiting after each key shows that each step is told: cell 2 first, then cell 130 in the row
    // below.
    EXPECT_TRUE(PumpUntil([] { return Received(EVENT_OBJECT_FOCUS, image, ChildId(1, 0)); }));
    Type(VK_DOWN);
    EXPECT_TRUE(PumpUntil([] { return Received(EVENT_OBJECT_FOCUS, image, ChildId(1, 1)); }));
    PrintEvents();
    VariantInit(&focus);
    table->get_accFocus(&focus);
    EXPECT_EQ(ChildIn(focus), ChildId(1, 1));
    EXPECT_EQ(NameOf(table, ChildId(1, 1)), DotName(cells, 1, 1));

    std::printf("F6 again:\n");
    events.clear();
    Type(VK_F6);
    EXPECT_TRUE(PumpUntil([] { return Received(EVENT_OBJECT_FOCUS, button1, CHILDID_SELF); }))
        << "the focus back on Button1";
    PrintEvents();
    VariantInit(&focus);
    // With the focus on a button the table has none to report, which differs from CHILDID_SELF,
    // the table itself.
    EXPECT_EQ(table->get_accFocus(&focus), S_FALSE);
    EXPECT_EQ(focus.vt, VT_EMPTY);

    std::printf("Button2 pressed:\n");
    events.clear();
    // Posted, not sent, so the press is handled in the program's own message loop while this
    // process goes on listening.
    PostMessageW(button2, BM_CLICK, 0, 0);
    EXPECT_TRUE(PumpUntil([] { return Received(EVENT_OBJECT_VALUECHANGE, image, CHILDID_SELF); }));
    PrintEvents();
    // The announcement is the table's value; the description keeps the size.
    EXPECT_EQ(ValueOf(table), L"Red raised by 5");
    EXPECT_EQ(DescriptionOf(table), L"A 128 \u00d7 64 colour dot-matrix display");
    // The reference takes the same step only after the event has come; the names read next must
    // match it.
    reference::StepRed(cells);
    ExpectDots([&cells](int cx, int cy, const std::wstring &name) { return name == DotName(cells, cx, cy); });

    std::printf("Button1 pressed:\n");
    events.clear();
    PostMessageW(button1, BM_CLICK, 0, 0);
    EXPECT_TRUE(PumpUntil([] { return Received(EVENT_OBJECT_VALUECHANGE, image, CHILDID_SELF); }));
    PrintEvents();
    // The announcement is the table's value; the description keeps the size.
    EXPECT_EQ(ValueOf(table), L"Gradient fill");
    EXPECT_EQ(DescriptionOf(table), L"A 128 \u00d7 64 colour dot-matrix display");
    // Blue is drawn from the clock: the name's other words must be the
    // gradient's.
    ExpectDots([](int cx, int cy, const std::wstring &name) {
        const reference::Rgb redGreen = reference::GradientRedGreen(cx, cy);
        const std::wstring start = L"Red " + std::to_wstring(reference::RedOf(redGreen)) + L", green "
                                   + std::to_wstring(reference::GreenOf(redGreen)) + L", blue ";
        // The greater length makes sure that something follows "blue ", whatever its value.
        return name.starts_with(start) && name.size() > start.size();
    });
}

// A held key's repeats come faster than a screen reader speaks a dot: the
// first press and the dot where the repeats stop are told, not each one.
TEST_F(MsaaClientTest, AHeldKeyTellsWhereItStartsAndWhereItStops)
{
    // From the row's first dot, wherever the cursor was left.
    events.clear();
    Type(VK_F6);
    VARIANT focus;
    // Typed at the control with the focus, once the picture has it.
    ASSERT_TRUE(PumpUntil([this, &focus] {
        VariantInit(&focus);
        // Above 0 means a cell: 0 would be the table itself and -1 no focus at all.
        return table->get_accFocus(&focus) == S_OK && ChildIn(focus) > 0;
    }));
    Type(VK_HOME);
    ASSERT_TRUE(PumpUntil([this, &focus] {
        VariantInit(&focus);
        // Cells 1, 129, 257 and so on start a row. If the cursor was left on cell 130, Home brings
        // it to 129, and cy below is 128 / 128 = 1.
        return table->get_accFocus(&focus) == S_OK && ChildIn(focus) > 0
               && (ChildIn(focus) - 1) % reference::columns == 0;
    }));
    const int cy = (ChildIn(focus) - 1) / reference::columns;
    // The focus may already read as moved before its event is here. Without this wait a late event
    // could arrive after the clearing below and be counted with those of the held key.
    ASSERT_TRUE(PumpUntil([cy] { return Received(EVENT_OBJECT_FOCUS, image, ChildId(0, cy)); }));

    std::printf("Right arrow held for 20 repeats:\n");
    events.clear();
    Hold(VK_RIGHT, 20);
    // The press and its 20 repeats are 21 steps from column 0.
    const LONG stop = ChildId(21, cy);
    EXPECT_TRUE(PumpUntil([stop] { return Received(EVENT_OBJECT_FOCUS, image, stop); }));
    PrintEvents();
    // Counted once the event for the last dot is in. The two expected are column 1, from the
    // press, and column 21, where the key is let go.
    const auto told = std::count_if(events.begin(), events.end(), [](const WinEvent &received) {
        return received.event == EVENT_OBJECT_FOCUS && received.window == image;
    });
    EXPECT_EQ(told, 2) << "the focus told at the press and at the release only";
    EXPECT_TRUE(Received(EVENT_OBJECT_FOCUS, image, ChildId(1, cy)));

    // Puts the focus back on Button1, so the next test finds it where this one did.
    Type(VK_F6);
    EXPECT_TRUE(PumpUntil([] { return Received(EVENT_OBJECT_FOCUS, button1, CHILDID_SELF); }));
}

TEST_F(MsaaClientTest, ClosingEndsTheProgramAndItsObjectAnswersNoMore)
{
    PostMessageW(window, WM_CLOSE, 0, 0);
    // The end of a process sends no message here; PumpUntil notices it by testing the handle again
    // after each short wait.
    EXPECT_TRUE(PumpUntil([] { return WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0; }));
    // Starts at 1, so a call that fails to fill it cannot pass as a clean exit.
    DWORD status = 1;
    GetExitCodeProcess(process.hProcess, &status);
    EXPECT_EQ(status, 0u);
    LONG count = 0;
    // The reference held here outlives the program. A call through it must come back with an
    // error, and TearDown still releases it.
    EXPECT_TRUE(FAILED(table->get_accChildCount(&count)));
}

} // namespace

int main(int argc, char **argv)
{
    // Takes GoogleTest's own options out of the arguments, so the count checked next covers only
    // the program's path.
    testing::InitGoogleTest(&argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: msaa_client PROGRAM.exe\n");
        return 2;
    }
    // "/tmp/a.exe" becomes "Z:\tmp\a.exe"; a path that starts with a drive letter only has its
    // slashes turned.
    std::string path = argv[1];
    // Wine sees the Unix file system as drive Z:.
    if (!path.empty() && path[0] == '/')
        path = "Z:" + path;
    for (char &c : path)
        if (c == '/')
            c = '\\';
    programPath.assign(path.begin(), path.end());
    return RUN_ALL_TESTS();
}

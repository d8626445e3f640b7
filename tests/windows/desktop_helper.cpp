// What the desktop does to another program's windows and files, for the tests
// under Wine, from inside Windows: the taskbar restores a minimised window, a
// click brings a window to the front, Windows tells where a window's client
// area lies on the screen, a screen reader reads a window's controls, Task
// Manager tells how much memory a program has, and a program that has a file
// open keeps others from replacing it.
//
// usage: desktop_helper restore CAPTION   ShowWindow(SW_RESTORE) on the window
//        desktop_helper close CAPTION     asks the window to close, as the taskbar's
//                                         "Close window" does
//        desktop_helper client CAPTION    prints "x y width height" of its client area
//        desktop_helper controls CAPTION  prints "class|checked|text" for each control
//        desktop_helper foreground CAPTION  status 0 when the window is in front
//        desktop_helper activate CAPTION  brings the window to the front, as a click
//                                         on it does
//        desktop_helper focus CAPTION     prints "class|checked|text" of the control
//                                         with the keyboard focus in its thread
//        desktop_helper memory CAPTION    prints the private bytes of its process, as
//                                         Task Manager's "Commit size" counts them
//        desktop_helper lock PATH         holds PATH open, sharing nothing, until its
//                                         input ends; prints "locked" once it has it
//        desktop_helper run COMMAND_LINE  runs it as Apps & features runs an uninstall
//                                         command, and exits with its status
//        desktop_helper standard COMMAND_LINE
//                                         the same as a user without administrator
//                                         rights (status 120 when the token made
//                                         for it still counts as an administrator's)
//        desktop_helper parent CAPTION    prints the file name of the program that
//                                         started the window's process
// Exit status 0, or 1 when there is no such window or file.

#include <windows.h>

#include <psapi.h>
#include <shellapi.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

std::string Utf8(const std::wstring &text)
{
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(length > 0 ? length : 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, narrow.data(), length, nullptr, nullptr);
    narrow.resize(narrow.size() - 1);
    return narrow;
}

std::wstring TextOf(HWND window)
{
    wchar_t text[512]{};
    SendMessageTimeoutW(window, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 5000, nullptr);
    return text;
}

void Print(HWND control)
{
    wchar_t className[64]{};
    GetClassNameW(control, className, 64);
    DWORD_PTR checked = 0;
    if (_wcsicmp(className, L"Button") == 0)
        SendMessageTimeoutW(control, BM_GETCHECK, 0, 0, SMTO_ABORTIFHUNG, 5000, &checked);
    std::printf("%s|%u|%s\n", Utf8(className).c_str(), static_cast<unsigned>(checked), Utf8(TextOf(control)).c_str());
}

BOOL CALLBACK PrintControl(HWND control, LPARAM)
{
    if (IsWindowVisible(control))
        Print(control);
    return TRUE;
}

struct Search {
    const std::wstring *caption;
    HWND found;
};

BOOL CALLBACK MatchWindow(HWND window, LPARAM parameter)
{
    auto *const search = reinterpret_cast<Search *>(parameter);
    std::wstring text = TextOf(window);
    text.erase(text.find_last_not_of(L' ') + 1);
    if (IsWindowVisible(window) && text == *search->caption) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

// The visible top-level window of that caption: a program may keep hidden
// ones of the same. NSIS ends its window's caption with a space.
HWND VisibleWindow(const std::wstring &caption)
{
    Search search{&caption, nullptr};
    EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The file name of the process that started that one, or "" when unknown.
std::wstring ParentOf(DWORD process)
{
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return {};
    DWORD parent = 0;
    std::wstring name;
    for (int pass = 0; pass < 2; ++pass) {
        PROCESSENTRY32W entry{};
        entry.dwSize = sizeof entry;
        for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
            if (pass == 0 && entry.th32ProcessID == process)
                parent = entry.th32ParentProcessID;
            else if (pass == 1 && parent != 0 && entry.th32ProcessID == parent)
                name = entry.szExeFile;
        }
    }
    CloseHandle(snapshot);
    return name;
}

// This process's full token with the Administrators group for deny only and
// no privilege but bypassing traverse checks: what Windows' own "basic user"
// (runas /trustlevel:0x20000) gives. A program started with a token of its
// caller's choosing is not elevated for its manifest, so a highestAvailable
// installer runs with it as it would for a standard user. The full token,
// not a limited one: Wine 10 elevates a program started with a limited
// token to the full one linked to it. Null unless it really is no longer
// an administrator's.
HANDLE StandardUserToken()
{
    HANDLE own = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ALL_ACCESS, &own))
        return nullptr;
    TOKEN_ELEVATION_TYPE elevation = TokenElevationTypeDefault;
    DWORD size = 0;
    TOKEN_LINKED_TOKEN linked{};
    if (GetTokenInformation(own, TokenElevationType, &elevation, sizeof elevation, &size) &&
        elevation == TokenElevationTypeLimited &&
        GetTokenInformation(own, TokenLinkedToken, &linked, sizeof linked, &size)) {
        CloseHandle(own);
        own = linked.LinkedToken;
    }
    SID_IDENTIFIER_AUTHORITY authority = SECURITY_NT_AUTHORITY;
    PSID administrators = nullptr;
    if (!AllocateAndInitializeSid(&authority, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0,
                                  0, &administrators)) {
        CloseHandle(own);
        return nullptr;
    }
    SID_AND_ATTRIBUTES disabled{administrators, 0};
    HANDLE standard = nullptr;
    if (!CreateRestrictedToken(own, DISABLE_MAX_PRIVILEGE, 1, &disabled, 0, nullptr, 0, nullptr, &standard))
        standard = nullptr;
    CloseHandle(own);
    // Asked as the installer's UserInfo plug-in asks.
    HANDLE asked = nullptr;
    BOOL administrator = TRUE;
    if (standard && DuplicateToken(standard, SecurityIdentification, &asked)) {
        if (!CheckTokenMembership(asked, administrators, &administrator))
            administrator = TRUE;
        CloseHandle(asked);
    }
    FreeSid(administrators);
    if (administrator && standard) {
        CloseHandle(standard);
        standard = nullptr;
    }
    return standard;
}

// Runs the command line exactly as given (no argument of it quoted again)
// with that token, or the caller's when null; its exit status, or 1 when it
// could not be started.
int Run(std::wstring commandLine, HANDLE token)
{
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    const BOOL started =
        token ? CreateProcessAsUserW(token, nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                     &startup, &process)
              : CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                               &process);
    if (!started)
        return 1;
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 1;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return static_cast<int>(status);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3)
        return 2;
    const std::string command = argv[1];
    // The argument as given, in any characters: argv has them in the ANSI
    // code page only.
    int wideCount = 0;
    LPWSTR *const wideArguments = CommandLineToArgvW(GetCommandLineW(), &wideCount);
    if (!wideArguments || wideCount != 3)
        return 2;
    const std::wstring argument = wideArguments[2];
    LocalFree(wideArguments);

    if (command == "lock") {
        const HANDLE file = CreateFileW(argument.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return 1;
        std::puts("locked");
        std::fflush(stdout);
        while (std::getchar() != EOF) {
        }
        CloseHandle(file);
        return 0;
    }

    if (command == "run")
        return Run(argument, nullptr);
    if (command == "standard") {
        const HANDLE token = StandardUserToken();
        if (!token) {
            std::fputs("no token without administrator rights\n", stderr);
            return 120;
        }
        const int status = Run(argument, token);
        CloseHandle(token);
        return status;
    }

    const HWND window = VisibleWindow(argument);
    if (!window)
        return 1;
    if (command == "restore") {
        ShowWindow(window, SW_RESTORE);
        std::puts("restored");
    } else if (command == "close") {
        PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    } else if (command == "client") {
        RECT client;
        GetClientRect(window, &client);
        POINT origin{0, 0};
        ClientToScreen(window, &origin);
        std::printf("%ld %ld %ld %ld\n", origin.x, origin.y, client.right, client.bottom);
    } else if (command == "parent") {
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        const std::wstring parent = ParentOf(process);
        if (parent.empty())
            return 1;
        std::printf("%s\n", Utf8(parent).c_str());
    } else if (command == "controls") {
        EnumChildWindows(window, PrintControl, 0);
    } else if (command == "foreground") {
        // Status 0 once Windows' own activation has reached the window, which
        // under Wine may come after the X server has given it the focus.
        return GetForegroundWindow() == window ? 0 : 1;
    } else if (command == "activate") {
        // What a click does where there is a window manager: without one
        // Wine takes the X focus given from outside for no activation.
        if (!SetForegroundWindow(window))
            return 1;
    } else if (command == "focus") {
        GUITHREADINFO thread{};
        thread.cbSize = sizeof thread;
        if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &thread) || !thread.hwndFocus)
            return 1;
        Print(thread.hwndFocus);
    } else if (command == "memory") {
        DWORD processId = 0;
        GetWindowThreadProcessId(window, &processId);
        const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
        if (!process)
            return 1;
        // The commit charge: Wine leaves PrivateUsage 0 for another process.
        PROCESS_MEMORY_COUNTERS counters{};
        counters.cb = sizeof counters;
        const BOOL read = GetProcessMemoryInfo(process, &counters, sizeof counters);
        CloseHandle(process);
        if (!read)
            return 1;
        std::printf("%llu\n", static_cast<unsigned long long>(counters.PagefileUsage));
    } else {
        return 2;
    }
    return 0;
}

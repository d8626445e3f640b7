#include "kvr305u1.h"

#include <commctrl.h>
#include <windows.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand)
{
    const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    if (!TKVR305f1::Register(instance) || !TImage::Register(instance))
        return 1;

    // Marks the running program for the installer and the uninstaller
    // (packaging/windows/NSIS.template.in asks for this name), which will not
    // replace or remove it under it. In the global namespace, so that they
    // see it from any session; Windows releases it when the program ends.
    [[maybe_unused]] const HANDLE running = CreateMutexW(nullptr, FALSE, L"Global\\KVR305");

    TKVR305f1 KVR305f1;
    const HWND window = KVR305f1.Create(instance);
    if (!window)
        return 1;
    ShowWindow(window, showCommand);

    // GetMessage gives 0 for WM_QUIT, whose wParam is the exit status, and
    // -1 when it cannot read the queue at all: then no more input will come,
    // and the program ends as failed rather than wait on a window it cannot
    // serve.
    MSG message{};
    for (;;) {
        const BOOL received = GetMessage(&message, nullptr, 0, 0);
        if (received == 0)
            return static_cast<int>(message.wParam);
        if (received == -1)
            return 1;
        if (KVR305f1.TranslateShortcut(message) || IsDialogMessage(window, &message))
            continue;
        TranslateMessage(&message);
        DispatchMessage(&message);
    }
}

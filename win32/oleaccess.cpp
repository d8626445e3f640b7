#include "oleaccess.h"

#include <string>

namespace {

// From the system folder only, never from the program's or the working
// folder, where a planted DLL of the same name would be found first.
HMODULE SystemLibrary(const wchar_t *name)
{
    wchar_t folder[MAX_PATH];
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return nullptr;
    const std::wstring path = std::wstring(folder, length) + L"\\" + name;
    return LoadLibraryW(path.c_str());
}

// Casts a looked-up entry point to its type; FARPROC is a placeholder type.
template <class TFunction>
bool Find(HMODULE library, const char *name, TFunction &function)
{
    const FARPROC address = library ? GetProcAddress(library, name) : nullptr;
    static_assert(sizeof function == sizeof address);
    __builtin_memcpy(&function, &address, sizeof function);
    return function != nullptr;
}

TOleAccess Load(bool &complete)
{
    // Kept loaded for the rest of the program's life.
    const HMODULE oleacc = SystemLibrary(L"oleacc.dll");
    const HMODULE ole32 = SystemLibrary(L"ole32.dll");
    const HMODULE oleaut32 = SystemLibrary(L"oleaut32.dll");
    TOleAccess functions{};
    complete = Find(oleacc, "CreateStdAccessibleObject", functions.CreateStdAccessibleObject)
               && Find(oleacc, "LresultFromObject", functions.LresultFromObject)
               && Find(ole32, "CoInitializeEx", functions.CoInitializeEx)
               && Find(ole32, "CoUninitialize", functions.CoUninitialize)
               && Find(ole32, "CoDisconnectObject", functions.CoDisconnectObject)
               && Find(oleaut32, "SysAllocString", functions.SysAllocString);
    return functions;
}

} // namespace

const TOleAccess *OleAccess()
{
    static bool complete = false;
    static const TOleAccess functions = Load(complete);
    return complete ? &functions : nullptr;
}

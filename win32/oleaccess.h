#pragma once

#include <windows.h>

#include <oleacc.h>

// The few functions of Windows' accessibility and COM libraries (oleacc,
// ole32, oleaut32) that the picture's MSAA object needs, loaded from the
// system folder when the first client asks for the object rather than at
// start-up: a program that no screen reader reads never loads them.
struct TOleAccess {
    decltype(&::CreateStdAccessibleObject) CreateStdAccessibleObject;
    decltype(&::LresultFromObject) LresultFromObject;
    decltype(&::CoInitializeEx) CoInitializeEx;
    decltype(&::CoUninitialize) CoUninitialize;
    decltype(&::CoDisconnectObject) CoDisconnectObject;
    decltype(&::SysAllocString) SysAllocString;
};

// Loads them on the first call; none if any is missing.
const TOleAccess *OleAccess();

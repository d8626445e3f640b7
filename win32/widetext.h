#pragma once

#include <windows.h>

#include <string>

// The program's texts are UTF-8; Windows takes them as UTF-16.
inline std::wstring Wide(const std::string &text)
{
    const int iLength = static_cast<int>(text.size());
    std::wstring wide(static_cast<std::size_t>(MultiByteToWideChar(CP_UTF8, 0, text.data(), iLength, nullptr, 0)),
                      L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), iLength, wide.data(), static_cast<int>(wide.size()));
    return wide;
}

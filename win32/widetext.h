#pragma once

#include <string>

// The program's texts are ASCII; Windows takes them as UTF-16.
inline std::wstring Wide(const std::string &text)
{
    return std::wstring(text.begin(), text.end());
}

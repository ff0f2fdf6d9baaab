/*
 * Turns the process's wide-character command line into UTF-8 arguments, leaving out the program
 * name.
 */
#include "utils.h"

#include <windows.h>
// windows.h first
#include <shellapi.h>

std::vector<std::string> ReadCommandLineArguments() {
    int count = 0;
    wchar_t** split = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!split) return {};
    std::vector<std::string> arguments;
    for (int i = 1; i < count; ++i) arguments.push_back(WideToUtf8(split[i]));
    LocalFree(split);
    return arguments;
}

std::string WideToUtf8(const wchar_t* utf16) {
    if (!utf16) return {};
    // Length -1 makes the count include the terminating zero: "é" gives 3, trimmed to 2 below.
    // Invalid UTF-16, such as a lone surrogate, gives 0 and so an empty string.
    const int length = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, utf16, -1, nullptr, 0, nullptr, nullptr);
    if (length <= 0) return {};
    std::string text(size_t(length), '\0');
    if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, utf16, -1, text.data(), length, nullptr, nullptr) == 0)
        return {};
    text.resize(size_t(length) - 1);  // the terminating zero
    return text;
}

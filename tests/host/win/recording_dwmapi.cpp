// A recording stand-in for the desktop window manager's library (deployed as dwmapi.dll beside the
// program in the tests): every DwmSetWindowAttribute call is appended to TAVRIN_DWM_RECORD as
// "hwnd=<handle> attribute=<n> value=<first 32 bits> size=<n>".
#include <windows.h>

#include <cstdio>
#include <cstring>

extern "C" __declspec(dllexport) HRESULT WINAPI DwmSetWindowAttribute(HWND window, DWORD attribute,
                                                                      LPCVOID value, DWORD size) {
    wchar_t path[1024];
    const DWORD n = GetEnvironmentVariableW(L"TAVRIN_DWM_RECORD", path, 1024);
    if (n == 0 || n >= 1024) return S_OK;
    unsigned first = 0;
    if (value && size >= sizeof first) std::memcpy(&first, value, sizeof first);
    if (std::FILE* f = _wfopen(path, L"ab")) {
        std::fprintf(f, "hwnd=%llu attribute=%lu value=%u size=%lu\n",
                     (unsigned long long)(UINT_PTR)window, attribute, first, size);
        std::fclose(f);
    }
    return S_OK;
}

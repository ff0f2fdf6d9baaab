/*
 * Creates the top-level window and routes its messages to the object that owns it. CreateWindowExW
 * carries the object's pointer to WM_NCCREATE, where it is stored in the window's user data; later
 * messages find it there and go to the virtual HandleWindowMessage. Destruction can begin with the
 * object or with the system, and both ways meet in TearDown. The count of live objects decides
 * when the window class is unregistered.
 */
#include "win32_window.h"

#include "resource.h"
#include "tavrin_engine.h"

#include <dwmapi.h>

namespace {

constexpr DWORD kImmersiveDarkModeAttribute = 20;
constexpr wchar_t kPersonalizeKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
constexpr wchar_t kLightThemeValue[] = L"AppsUseLightTheme";

// Lets the system scale the title bar and borders with the monitor's DPI, where the system offers it.
void EnableNonClientScaling(HWND window) {
    HMODULE user32 = LoadLibraryA("User32.dll");
    if (!user32) return;
    using EnableNonClientDpiScalingFn = BOOL(WINAPI*)(HWND);
    // Looked up at run time instead of linked, so the program still loads on a Windows whose
    // User32.dll lacks this export.
    auto enable = reinterpret_cast<EnableNonClientDpiScalingFn>(
        reinterpret_cast<void*>(GetProcAddress(user32, "EnableNonClientDpiScaling")));
    if (enable) enable(window);
    FreeLibrary(user32);
}

Win32Window* ObjectOf(HWND window) {
    return reinterpret_cast<Win32Window*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

}  // namespace

int Win32Window::open_window_count = 0;

void ApplyThemePreference(HWND window) {
    DWORD light = 1;
    DWORD size = sizeof light;
    if (RegGetValueW(HKEY_CURRENT_USER, kPersonalizeKey, kLightThemeValue, RRF_RT_REG_DWORD, nullptr, &light,
                     &size) != ERROR_SUCCESS)
        return;
    // The value 0 means dark; any other value gives FALSE, which also turns a dark title bar light
    // again.
    BOOL dark = light == 0;
    DwmSetWindowAttribute(window, kImmersiveDarkModeAttribute, &dark, sizeof dark);
}

WindowClassRegistry& WindowClassRegistry::Get() {
    // Never deleted, so the registry can still be used by a window object destroyed late in the
    // program's exit.
    static WindowClassRegistry* registry = new WindowClassRegistry;
    return *registry;
}

const wchar_t* WindowClassRegistry::WindowClass() {
    if (!m_registered) {
        WNDCLASSW wc{};
        wc.style = CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = Win32Window::WindowProcedure;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hIcon = LoadIconW(wc.hInstance, MAKEINTRESOURCEW(IDI_APP_ICON));
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        // Without a brush the system does not erase the client area, so painting it is left to the
        // content.
        wc.hbrBackground = nullptr;
        wc.lpszMenuName = nullptr;
        wc.lpszClassName = kClassName;
        RegisterClassW(&wc);
        m_registered = true;
    }
    return kClassName;
}

void WindowClassRegistry::UnregisterWindowClass() {
    // The system refuses while a window of the class still exists; then the class stays registered.
    if (m_registered && UnregisterClassW(kClassName, GetModuleHandleW(nullptr))) m_registered = false;
}

Win32Window::Win32Window() { ++open_window_count; }

Win32Window::~Win32Window() {
    // Lowered before TearDown, which unregisters the class only at a count of zero. From this
    // destructor TearDown reaches the base OnWindowClosing, so a derived class must release its
    // own resources in its own destructor.
    --open_window_count;
    TearDown();
}

bool Win32Window::OpenWindow(const std::wstring& title, const Point& origin, const Size& size) {
    // A second call replaces the first window. This object is still counted, so the class stays
    // registered.
    TearDown();
    const wchar_t* windowClass = WindowClassRegistry::Get().WindowClass();

    const POINT target{origin.x, origin.y};
    HMONITOR monitor = MonitorFromPoint(target, MONITOR_DEFAULTTONEAREST);
    // 96 DPI is a scale of 1. At 144 DPI the scale is 1.5, and 1280 x 720 at (10, 10) becomes 1920
    // x 1080 at (15, 15).
    const double scale = tavrin_get_dpi_for_monitor(monitor) / 96.0;

    HWND window = CreateWindowExW(0, windowClass, title.c_str(), WS_OVERLAPPEDWINDOW, int(origin.x * scale),
                                  int(origin.y * scale), int(size.width * scale), int(size.height * scale),
                                  nullptr, nullptr, GetModuleHandleW(nullptr), this);
    if (!window) return false;
    ApplyThemePreference(window);
    return OnWindowCreated();
}

void Win32Window::TearDown() {
    // Can run twice for one window: DestroyWindow below sends WM_DESTROY, whose handler calls
    // TearDown again. Overrides must bear the repeat.
    OnWindowClosing();
    m_childContent = nullptr;  // gone with the view controller
    if (m_windowHandle) {
        // The member is cleared before DestroyWindow, so the nested TearDown finds no handle and
        // does not destroy the window again.
        HWND window = m_windowHandle;
        m_windowHandle = nullptr;
        DestroyWindow(window);
    }
    if (open_window_count == 0) WindowClassRegistry::Get().UnregisterWindowClass();
}

RECT Win32Window::ClientRect() const {
    RECT frame{};
    GetClientRect(m_windowHandle, &frame);
    return frame;
}

void Win32Window::AttachContentView(HWND content) {
    m_childContent = content;
    SetParent(content, m_windowHandle);
    const RECT frame = ClientRect();
    MoveWindow(content, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top, TRUE);
    SetFocus(m_childContent);
}

void Win32Window::SetQuitWhenClosed(bool quitWhenClosed) { m_quitWhenClosed = quitWhenClosed; }

bool Win32Window::Reveal() { return ShowWindow(m_windowHandle, SW_SHOWNORMAL) != 0; }

bool Win32Window::OnWindowCreated() { return true; }

void Win32Window::OnWindowClosing() {}

LRESULT CALLBACK Win32Window::WindowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    // Messages sent before WM_NCCREATE find no object and get the default handling. WM_NCCREATE
    // itself also goes on to DefWindowProcW, whose result lets the creation continue.
    if (message == WM_NCCREATE) {
        auto create = reinterpret_cast<CREATESTRUCTW*>(lparam);
        auto that = static_cast<Win32Window*>(create->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(that));
        EnableNonClientScaling(window);
        // Set here and not after CreateWindowExW, because messages handled during that call
        // already use the handle.
        that->m_windowHandle = window;
    } else if (Win32Window* that = ObjectOf(window)) {
        return that->HandleWindowMessage(window, message, wparam, lparam);
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

LRESULT Win32Window::HandleWindowMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_DESTROY:
        // The system is already destroying the window, so TearDown must not see a handle to
        // destroy.
        m_windowHandle = nullptr;
        TearDown();
        if (m_quitWhenClosed) PostQuitMessage(0);
        return 0;
    case WM_DPICHANGED: {
        const auto suggested = reinterpret_cast<const RECT*>(lparam);
        SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case WM_SIZE:
        if (m_childContent) {
            const RECT frame = ClientRect();
            MoveWindow(m_childContent, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top,
                       TRUE);
        }
        return 0;
    case WM_ACTIVATE:
        if (m_childContent) SetFocus(m_childContent);
        return 0;
    case WM_DWMCOLORIZATIONCOLORCHANGED:
        ApplyThemePreference(m_windowHandle);
        return 0;
    default:
        // Once the window is gone (its last messages), the message's own handle is the one left.
        return DefWindowProcW(m_windowHandle ? m_windowHandle : window, message, wparam, lparam);
    }
}

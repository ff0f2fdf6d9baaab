// The base of every top-level window of the program: a DPI-scaled, themed Win32 window that can hold
// one child content view.
#pragma once

#include <windows.h>

#include <string>

// Sets the dark or light title bar from the user's "AppsUseLightTheme" setting; changes nothing when the
// value cannot be read.
void ApplyThemePreference(HWND window);

class Win32Window {
public:
    struct Point {
        int x;
        int y;
    };
    struct Size {
        int width;
        int height;
    };

    Win32Window();
    virtual ~Win32Window();
    Win32Window(const Win32Window&) = delete;
    Win32Window& operator=(const Win32Window&) = delete;

    // Creates the hidden window at origin and size in logical pixels, scaled for the nearest monitor's DPI.
    bool OpenWindow(const std::wstring& title, const Point& origin, const Size& size);
    // OnWindowClosing, destroys the window if it still exists, unregisters the class with the last object.
    void TearDown();
    RECT ClientRect() const;
    // Makes `content` the child content view filling the client area, with the keyboard focus.
    void AttachContentView(HWND content);
    // Whether the destruction of the window ends the message loop.
    void SetQuitWhenClosed(bool quitWhenClosed);
    // Shows the window in its normal state; true when it was already visible.
    bool Reveal();
    HWND Handle() const { return m_windowHandle; }

    static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

    // The number of live window objects.
    static int open_window_count;

protected:
    virtual LRESULT HandleWindowMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    virtual bool OnWindowCreated();
    virtual void OnWindowClosing();

private:
    bool m_quitWhenClosed = false;
    HWND m_windowHandle = nullptr;
    HWND m_childContent = nullptr;
};

// The program's one window class, registered when the first window opens.
class WindowClassRegistry {
public:
    static WindowClassRegistry& Get();
    const wchar_t* WindowClass();
    void UnregisterWindowClass();
    bool IsRegistered() const { return m_registered; }

    static constexpr const wchar_t* kClassName = L"TavrinappOstraWindow";

private:
    WindowClassRegistry() = default;
    bool m_registered = false;
};

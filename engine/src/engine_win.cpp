// The engine layer on Windows (tavrin_engine.dll).
//
// The engine loads the app's code library and runs its entry point on a thread of its own (the engine's
// UI thread). Everything that touches windows runs on the host's thread: the view (a child window that
// shows the engine's frames), the frames themselves, the next-frame callbacks, and the components'
// message handlers, which get a copy of each message the app sends through a task window.
//
// Test switches (environment, all off by default):
//   TAVRIN_ENGINE_JOURNAL=path  numbered journal of every call
//   TAVRIN_ENGINE_FAIL=engine   the engine cannot be created;  =view  the controller gets no view
//   TAVRIN_ENGINE_CLAIM=0x0005=7,0x001D=0  top-level messages the engine claims, with their results
#include "engine_core.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace tavrin::engine;

namespace {

// Private messages in the WM_APP range, posted to an engine's task window and handled in taskProc
// on the thread that created it.
constexpr UINT kFrameMessage = WM_APP + 1;
constexpr UINT kPlatformMessage = WM_APP + 2;
constexpr wchar_t kTaskClass[] = L"TavrinEngineTasks";
constexpr wchar_t kViewClass[] = L"TavrinEngineView";
constexpr wchar_t kParkingClass[] = L"TavrinEngineParking";

// The explicit length leaves out the terminating zero, which std::wstring supplies itself. Empty
// text returns early because the conversion treats a length of zero as an error.
std::wstring widen(const std::string& text) {
    if (text.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring out(n, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), out.data(), n);
    return out;
}

std::string narrow(const wchar_t* text, int length) {
    if (length <= 0) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string out(n, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), n, nullptr, nullptr);
    return out;
}

// Finds the module that contains this very function, which is the DLL and not the host program.
// The window classes are registered under this handle. The reference count is unchanged, so there
// is nothing to release.
HINSTANCE layerInstance() {
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&layerInstance), &module);
    return module;
}

std::string failSwitch() { return environmentValue("TAVRIN_ENGINE_FAIL"); }

struct Claim {
    UINT message;
    LRESULT result;
};

// Splits at commas, then at the equals sign; an item without one is skipped. Base 0 accepts hex
// and decimal: "0x0005=7,29=0" gives message 5 with result 7 and message 29 with result 0.
std::vector<Claim> claims() {
    std::vector<Claim> out;
    const std::string spec = environmentValue("TAVRIN_ENGINE_CLAIM");
    size_t pos = 0;
    while (pos < spec.size()) {
        size_t end = spec.find(',', pos);
        if (end == std::string::npos) end = spec.size();
        const std::string item = spec.substr(pos, end - pos);
        const size_t eq = item.find('=');
        if (eq != std::string::npos)
            out.push_back({UINT(std::strtoul(item.substr(0, eq).c_str(), nullptr, 0)),
                           LRESULT(std::strtoll(item.substr(eq + 1).c_str(), nullptr, 0))});
        pos = end + 1;
    }
    return out;
}

// Names the messages worth a journal line. Others give null, which keeps frequent traffic such as
// mouse moves out of the journal.
const char* messageName(UINT message) {
    switch (message) {
    case WM_DESTROY: return "destroy";
    case WM_SIZE: return "size";
    case WM_ACTIVATE: return "activate";
    case WM_CLOSE: return "close";
    case WM_FONTCHANGE: return "fontchange";
    case WM_DPICHANGED: return "dpichanged";
    case WM_DWMCOLORIZATIONCOLORCHANGED: return "colorization";
    default: return nullptr;
    }
}

// One message on its way from the app to a handler. The sender allocates and deletes it; the
// host's thread only fills in reply and handled. done stays null when the sender is the host's
// thread itself, since nobody waits then.
struct Request {
    std::string channel;
    std::vector<uint8_t> message;
    Reply reply;
    bool handled = false;
    HANDLE done = nullptr;
};

LRESULT CALLBACK taskProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK viewProc(HWND, UINT, WPARAM, LPARAM);

// Runs for every engine and every view controller, but the classes are registered once per
// process. The flag has no lock, so both kinds of creation belong on the host's thread.
void registerClasses() {
    static bool done = false;
    if (done) return;
    done = true;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.hInstance = layerInstance();
    wc.lpfnWndProc = taskProc;
    wc.lpszClassName = kTaskClass;
    RegisterClassExW(&wc);
    // The same structure is filled in further for each class, so the cursor and style set for the
    // view also apply to the parking class.
    wc.lpfnWndProc = viewProc;
    wc.lpszClassName = kViewClass;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.style = CS_HREDRAW | CS_VREDRAW;
    RegisterClassExW(&wc);
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = kParkingClass;
    RegisterClassExW(&wc);
}

}  // namespace

// A child window needs a parent at creation, so the view starts inside the parking window, which
// is not shown here. bufferWidth and bufferHeight record the size the bitmap was made with, so
// drawFrame can tell when it no longer fits.
struct TavrinViewController {
    TavrinEngine* engine = nullptr;
    HWND parking = nullptr;
    HWND view = nullptr;
    HBITMAP buffer = nullptr;
    int bufferWidth = 0, bufferHeight = 0;
};

// Owned by the host until a view controller takes it over; controller points back without owning.
// The windows, frames and font are used on hostThread, while the entry point may run on uiThread.
// shutdown is the event that releases senders waiting for a reply.
struct TavrinEngine {
    EngineCore core;
    HMODULE library = nullptr;
    TavrinEntryPointFn entry = nullptr;
    HWND taskWindow = nullptr;
    DWORD hostThread = 0;
    HANDLE uiThread = nullptr;
    HANDLE shutdown = nullptr;
    bool ran = false;
    TavrinViewController* controller = nullptr;
    TavrinVoidCallback nextFrame = nullptr;
    void* nextFrameData = nullptr;
    bool framePending = false;
    int frames = 0;
    HFONT font = nullptr;
    std::vector<Claim> claims;
};

namespace {

// Written by the thread that runs the entry point and read by whichever thread sends a message.
// Null means that no entry point is running.
TavrinEngine* volatile g_running = nullptr;

void loadFont(TavrinEngine* engine) {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    HFONT font = nullptr;
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
        // Doubles the size of the system's message font whatever the sign: a height of -12 becomes
        // -24.
        metrics.lfMessageFont.lfHeight *= 2;
        font = CreateFontIndirectW(&metrics.lfMessageFont);
    }
    // The old font goes only after the new one has been attempted. If that failed, font is null
    // and drawFrame draws with the device context's default font.
    if (engine->font) DeleteObject(engine->font);
    engine->font = font;
}

// Requests are merged: while one frame message is queued, further calls do nothing, so three
// resizes in a row cost one frame. A failed post leaves framePending false and the next call tries
// again.
void scheduleFrame(TavrinEngine* engine) {
    if (!engine || !engine->taskWindow || engine->framePending) return;
    engine->framePending = PostMessageW(engine->taskWindow, kFrameMessage, 0, 0) != 0;
}

bool topLevelVisible(HWND view) {
    // GA_ROOT climbs to the outermost parent. While the view still sits in the parking window,
    // that hidden window is the root and the answer is false.
    HWND root = view ? GetAncestor(view, GA_ROOT) : nullptr;
    return root && IsWindowVisible(root);
}

// Draws one frame of the view into its back buffer, then runs the pending next-frame callback.
void drawFrame(TavrinEngine* engine) {
    // Cleared first, so that a request made during the drawing or by the callback queues another
    // frame instead of being swallowed.
    engine->framePending = false;
    TavrinViewController* vc = engine->controller;
    if (!vc || !vc->view) return;
    RECT rc{};
    GetClientRect(vc->view, &rc);
    // An empty client area, as in a minimized window, still gets a 1 by 1 bitmap, so the buffer
    // keeps a valid size.
    const int w = rc.right > 0 ? rc.right : 1, h = rc.bottom > 0 ? rc.bottom : 1;
    HDC screen = GetDC(vc->view);
    // The bitmap is reused until the client size changes. It is made from the window's context
    // because a fresh memory context is monochrome and would yield a black-and-white bitmap.
    if (!vc->buffer || vc->bufferWidth != w || vc->bufferHeight != h) {
        if (vc->buffer) DeleteObject(vc->buffer);
        vc->buffer = CreateCompatibleBitmap(screen, w, h);
        vc->bufferWidth = w;
        vc->bufferHeight = h;
    }
    HDC dc = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(dc, vc->buffer);
    HBRUSH background = CreateSolidBrush(RGB(0x0d, 0x2b, 0x5e));
    FillRect(dc, &rc, background);
    DeleteObject(background);
    HGDIOBJ oldFont = engine->font ? SelectObject(dc, engine->font) : nullptr;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0xff, 0xff, 0xff));
    DrawTextW(dc, L"tavrinapp_ostra", -1, &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    if (oldFont) SelectObject(dc, oldFont);
    // The bitmap must leave this context before viewProc can select it into another one; a bitmap
    // fits into one context at a time.
    SelectObject(dc, old);
    DeleteDC(dc);
    ReleaseDC(vc->view, screen);
    // Nothing is on screen yet: this asks for a WM_PAINT, which copies the buffer. FALSE skips the
    // erase, as the buffer covers the whole area.
    InvalidateRect(vc->view, nullptr, FALSE);
    ++engine->frames;
    TAVRIN_JOURNAL("frame %d %dx%d top_level_visible=%d", engine->frames, w, h, topLevelVisible(vc->view));
    if (engine->nextFrame) {
        // Taken out and cleared before the call, so it runs once, and a callback that sets a new
        // one does not have it wiped afterwards.
        TavrinVoidCallback callback = engine->nextFrame;
        void* data = engine->nextFrameData;
        engine->nextFrame = nullptr;
        engine->nextFrameData = nullptr;
        callback(data);
        TAVRIN_JOURNAL("next_frame_callback ran top_level_visible=%d", topLevelVisible(vc->view));
    }
}

// Runs on the host's thread, either from taskProc or directly from a sender that is already there.
// An unset channel leaves handled false, which the sender turns into -1.
void answer(TavrinEngine* engine, Request* request) {
    request->handled = engine->core.dispatch(request->channel, request->message.data(), request->message.size(),
                                             request->reply);
    if (request->handled)
        TAVRIN_JOURNAL("message %s: answered %llu bytes", request->channel.c_str(), (unsigned long long)request->reply.bytes.size());
    else
        TAVRIN_JOURNAL("message %s: no handler", request->channel.c_str());
}

LRESULT CALLBACK taskProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    // The pointer is zero until tavrin_engine_create stores it, so messages sent while the window
    // is being created go to the default procedure.
    auto engine = reinterpret_cast<TavrinEngine*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (engine && message == kFrameMessage) {
        drawFrame(engine);
        return 0;
    }
    if (engine && message == kPlatformMessage) {
        auto request = reinterpret_cast<Request*>(lparam);
        answer(engine, request);
        // This has to be the last use of the request: once the event is set, the sender may wake
        // and delete it.
        SetEvent(request->done);
        return 0;
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
}

LRESULT CALLBACK viewProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    // Null during the window's creation and again during its destruction, so each case that needs
    // the controller tests it first.
    auto vc = reinterpret_cast<TavrinViewController*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    switch (message) {
    case WM_ERASEBKGND:
        // Claims the erase as done. Painting the background first would flicker before the buffer
        // is copied over it.
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // BeginPaint and EndPaint run even without a buffer, because they mark the area as
        // painted; otherwise Windows would keep sending WM_PAINT.
        HDC dc = BeginPaint(hwnd, &ps);
        if (vc && vc->buffer) {
            HDC mem = CreateCompatibleDC(dc);
            HGDIOBJ old = SelectObject(mem, vc->buffer);
            BitBlt(dc, 0, 0, vc->bufferWidth, vc->bufferHeight, mem, 0, 0, SRCCOPY);
            SelectObject(mem, old);
            DeleteDC(mem);
        }
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_SIZE:
        if (vc) {
            TAVRIN_JOURNAL("view_size %dx%d", int(LOWORD(lparam)), int(HIWORD(lparam)));
            // The old buffer stays in use until the queued frame replaces it with one of the new
            // size.
            scheduleFrame(vc->engine);
        }
        return 0;
    case WM_SETFOCUS:
        TAVRIN_JOURNAL("view_focus");
        return 0;
    default:
        return DefWindowProcW(hwnd, message, wparam, lparam);
    }
}

// Body of the engine's UI thread. g_running is set before the entry point starts, so the app can
// send messages from its first line on, and is reset once it returns.
DWORD WINAPI uiThreadMain(void* parameter) {
    auto engine = static_cast<TavrinEngine*>(parameter);
    g_running = engine;
    TAVRIN_JOURNAL("entry_point call on ui thread");
    const int result = engine->core.callEntryPoint(engine->entry);
    TAVRIN_JOURNAL("entry_point returned %d", result);
    g_running = nullptr;
    return DWORD(result);
}

}  // namespace

namespace tavrin::engine {

std::string programPath() {
    // 32768 characters hold the longest path Windows supports. The returned length cuts off the
    // unused rest, and a failure gives an empty path.
    std::wstring buffer(32768, L'\0');
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), DWORD(buffer.size()));
    return narrow(buffer.data(), int(n));
}

std::string programFolder() {
    const std::string path = programPath();
    // Both separators are accepted: "C:\app\run.exe" gives "C:\app".
    const auto slash = path.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

bool fileExists(const std::string& path) {
    // The attribute call returns one special value for a missing path. It has the directory bit
    // set too, so isDirectory below has to rule it out explicitly.
    const DWORD a = GetFileAttributesW(widen(path).c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool isDirectory(const std::string& path) {
    const DWORD a = GetFileAttributesW(widen(path).c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace tavrin::engine

extern "C" {

// The calling thread becomes the host's thread: it owns the task window, so frames and messages
// posted from other threads are handled only while it pumps its message queue. Each failure
// releases what was acquired before it and returns NULL.
TAVRIN_ENGINE_API TavrinEngine* tavrin_engine_create(const TavrinEngineProject* project) {
    if (!project) return nullptr;
    if (failSwitch() == "engine") {
        TAVRIN_JOURNAL("engine_create failed: injected");
        return nullptr;
    }
    auto engine = new TavrinEngine;
    std::string error;
    if (!engine->core.configure(*project, error)) {
        std::fprintf(stderr, "tavrin engine: %s\n", error.c_str());
        TAVRIN_JOURNAL("engine_create failed: %s", error.c_str());
        delete engine;
        return nullptr;
    }
    // The altered search path makes Windows look for the library's own dependencies in the
    // library's folder instead of the program's folder.
    engine->library = LoadLibraryExW(widen(engine->core.codeLibraryPath()).c_str(), nullptr,
                                     LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!engine->library) {
        std::fprintf(stderr, "tavrin engine: cannot load %s (error %lu)\n", engine->core.codeLibraryPath().c_str(),
                     GetLastError());
        TAVRIN_JOURNAL("engine_create failed: code library does not load");
        delete engine;
        return nullptr;
    }
    engine->entry = reinterpret_cast<TavrinEntryPointFn>(
        reinterpret_cast<void*>(GetProcAddress(engine->library, engine->core.entryPointName().c_str())));
    if (!engine->entry) {
        std::fprintf(stderr, "tavrin engine: %s has no entry point %s\n", engine->core.codeLibraryPath().c_str(),
                     engine->core.entryPointName().c_str());
        TAVRIN_JOURNAL("engine_create failed: no entry point");
        FreeLibrary(engine->library);
        delete engine;
        return nullptr;
    }
    registerClasses();
    engine->hostThread = GetCurrentThreadId();
    // Manual reset, so one signal wakes all waiting senders and stays set for a sender that begins
    // to wait afterwards.
    engine->shutdown = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // A message-only window: it is not shown and gets no broadcasts, but it gives other threads a
    // place to post to.
    engine->taskWindow = CreateWindowExW(0, kTaskClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                         layerInstance(), nullptr);
    if (!engine->taskWindow || !engine->shutdown) {
        TAVRIN_JOURNAL("engine_create failed: no task window");
        if (engine->taskWindow) DestroyWindow(engine->taskWindow);
        if (engine->shutdown) CloseHandle(engine->shutdown);
        FreeLibrary(engine->library);
        delete engine;
        return nullptr;
    }
    // From here on taskProc handles frames and requests.
    SetWindowLongPtrW(engine->taskWindow, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(engine));
    engine->claims = claims();
    loadFont(engine);
    TAVRIN_JOURNAL("engine_create ok code_library=%s icu=%s", engine->core.codeLibraryPath().c_str(),
                   engine->core.icuDataPath().c_str());
    return engine;
}

// Call it on the thread that created the engine, since DestroyWindow works only on the calling
// thread's own windows.
TAVRIN_ENGINE_API void tavrin_engine_destroy(TavrinEngine* engine) {
    if (!engine) return;
    TAVRIN_JOURNAL("engine_destroy");
    // No handler runs after this: pending requests are dropped with the task window, and their senders
    // wake up on the shutdown event.
    DestroyWindow(engine->taskWindow);
    // scheduleFrame and later senders test this handle: no frame is queued any more, and a message
    // from the app fails with -1.
    engine->taskWindow = nullptr;
    SetEvent(engine->shutdown);
    // There is no thread when the engine was never started or ran through
    // tavrin_engine_run_on_current_thread. The wait is limited to 5 seconds, so a stuck entry
    // point cannot hang the host forever.
    if (engine->uiThread) {
        if (WaitForSingleObject(engine->uiThread, 5000) != WAIT_OBJECT_0) {
            // The app's code is still running: its library and this engine must stay in memory.
            TAVRIN_JOURNAL("engine_destroy: entry point still running, library kept");
            return;
        }
        CloseHandle(engine->uiThread);
    }
    if (engine->font) DeleteObject(engine->font);
    CloseHandle(engine->shutdown);
    // Unloading comes after the wait because the UI thread executes code from this library.
    FreeLibrary(engine->library);
    delete engine;
}

TAVRIN_ENGINE_API int tavrin_engine_run_on_current_thread(TavrinEngine* engine) {
    // ran is also set by tavrin_view_controller_create, so an engine started there cannot be run a
    // second time here.
    if (!engine || engine->ran) return -1;
    engine->ran = true;
    g_running = engine;
    TAVRIN_JOURNAL("entry_point call on current thread");
    const int result = engine->core.callEntryPoint(engine->entry);
    TAVRIN_JOURNAL("entry_point returned %d", result);
    g_running = nullptr;
    return result;
}

TAVRIN_ENGINE_API const char* tavrin_engine_code_library_path(const TavrinEngine* engine) {
    return engine ? engine->core.codeLibraryPath().c_str() : "";
}

TAVRIN_ENGINE_API TavrinRegistrar* tavrin_engine_get_registrar(TavrinEngine* engine, const char* name) {
    if (!engine) return nullptr;
    TAVRIN_JOURNAL("get_registrar %s", name ? name : "");
    return engine->core.registrar(engine, name);
}

// dispatch reads the same handler map on the host's thread without a lock, so handlers are to be
// set on that thread too.
TAVRIN_ENGINE_API void tavrin_registrar_set_message_handler(TavrinRegistrar* registrar, const char* channel,
                                                            TavrinMessageHandler handler, void* userData) {
    if (!registrar || !registrar->engine || !channel) return;
    TAVRIN_JOURNAL("set_message_handler %s %s", registrar->name.c_str(), channel);
    registrar->engine->core.setHandler(channel, handler, userData);
}

TAVRIN_ENGINE_API void tavrin_registrar_add_top_level_delegate(TavrinRegistrar* registrar,
                                                               TavrinTopLevelDelegate delegate, void* userData) {
    if (!registrar || !delegate) return;
    TAVRIN_JOURNAL("add_top_level_delegate %s", registrar->name.c_str());
    // Delegates are kept in the order of adding, with no check for duplicates: one added twice is
    // asked twice as long as nobody claims the message.
    registrar->delegates.push_back({delegate, userData});
}

TAVRIN_ENGINE_API int tavrin_app_send_message(const char* channel, const uint8_t* message, size_t size,
                                              uint8_t** reply, size_t* replySize) {
    TavrinEngine* engine = g_running;
    if (!engine || !channel) return -1;
    auto request = new Request;
    request->channel = channel;
    if (message && size) request->message.assign(message, message + size);
    // On the host's thread the handler is called directly. Posting and waiting would block the
    // very thread that has to process the post.
    if (GetCurrentThreadId() == engine->hostThread) {
        answer(engine, request);
    } else {
        request->done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        HWND task = engine->taskWindow;
        // Nobody else has seen the request at this point, so a failed post leaves it to be deleted
        // here.
        if (!request->done || !task ||
            !PostMessageW(task, kPlatformMessage, 0, reinterpret_cast<LPARAM>(request))) {
            if (request->done) CloseHandle(request->done);
            delete request;
            return -1;
        }
        HANDLE waits[2] = {request->done, engine->shutdown};
        // If both are signaled, the lower index is reported, so a reply that is ready wins over
        // the shutdown.
        const DWORD woke = WaitForMultipleObjects(2, waits, FALSE, INFINITE);
        CloseHandle(request->done);
        // Shutdown came first. tavrin_engine_destroy removes the task window before it signals, so
        // no handler will start on this request and the sender can delete it.
        if (woke != WAIT_OBJECT_0) {
            delete request;
            return -1;
        }
    }
    const bool handled = request->handled;
    // reply and replySize are written only on success; after -1 they hold what the caller put
    // there.
    if (handled) handOver(request->reply, reply, replySize);
    delete request;
    return handled ? 0 : -1;
}

TAVRIN_ENGINE_API void tavrin_engine_resync_output_streams(void) {
    const bool console = GetConsoleWindow() != nullptr;
    if (console) {
        // This library has a C runtime of its own: bind its streams to the console too.
        if (!std::freopen("CONOUT$", "w", stdout)) std::fflush(stdout);
        if (!std::freopen("CONOUT$", "w", stderr)) std::fflush(stderr);
        // Unbuffered again after the reopen, so error text appears at once.
        std::setvbuf(stderr, nullptr, _IONBF, 0);
    }
    TAVRIN_JOURNAL("resync_output_streams console=%d", console);
}

// The caller gets a controller even on failure and tells the cases apart through the engine and
// view getters. Call it on the thread that created the engine, because view and task window have
// to share one message queue.
TAVRIN_ENGINE_API TavrinViewController* tavrin_view_controller_create(int width, int height, TavrinEngine* engine) {
    auto vc = new TavrinViewController;
    TAVRIN_JOURNAL("view_controller_create %dx%d engine=%d", width, height, engine != nullptr);
    if (!engine) return vc;
    // Stored before anything can fail, so that destroying a controller without a view still
    // destroys the engine.
    vc->engine = engine;
    if (failSwitch() == "view") {
        TAVRIN_JOURNAL("view_controller_create: no view (injected)");
        return vc;
    }
    registerClasses();
    // The popup is created without WS_VISIBLE. The view has that style but shows only once all its
    // parents are visible, so a host reveals it by placing it in its own window.
    vc->parking = CreateWindowExW(0, kParkingClass, L"", WS_POPUP, 0, 0, width, height, nullptr, nullptr,
                                  layerInstance(), nullptr);
    vc->view = vc->parking ? CreateWindowExW(0, kViewClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0,
                                             width, height, vc->parking, nullptr, layerInstance(), nullptr)
                           : nullptr;
    if (!vc->view) {
        TAVRIN_JOURNAL("view_controller_create: no view (error %lu)", GetLastError());
        return vc;
    }
    // WM_SIZE messages sent during creation found no controller and queued no frame, which is why
    // the first frame is scheduled explicitly at the end.
    SetWindowLongPtrW(vc->view, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(vc));
    engine->controller = vc;
    // Set before the thread starts, so tavrin_engine_run_on_current_thread already refuses while
    // the thread is coming up.
    engine->ran = true;
    engine->uiThread = CreateThread(nullptr, 0, uiThreadMain, engine, 0, nullptr);
    if (!engine->uiThread) {
        TAVRIN_JOURNAL("view_controller_create: engine does not run");
        engine->controller = nullptr;
        // The engine is gone after this, and clearing vc->engine keeps the controller's
        // destruction from destroying it again. The view remains: its WM_SIZE then passes a null
        // engine, which scheduleFrame accepts.
        tavrin_engine_destroy(engine);
        vc->engine = nullptr;
        return vc;
    }
    scheduleFrame(engine);
    return vc;
}

TAVRIN_ENGINE_API void tavrin_view_controller_destroy(TavrinViewController* vc) {
    if (!vc) return;
    TAVRIN_JOURNAL("view_controller_destroy");
    if (vc->view) {
        // Detached first, because DestroyWindow sends further messages to viewProc and they must
        // not find a controller that is being torn down.
        SetWindowLongPtrW(vc->view, GWLP_USERDATA, 0);
        DestroyWindow(vc->view);
    }
    if (vc->parking) DestroyWindow(vc->parking);
    if (vc->buffer) DeleteObject(vc->buffer);
    if (vc->engine) {
        // The engine can outlive this call if its entry point does not return in time, so it must
        // not keep a pointer to the deleted controller.
        vc->engine->controller = nullptr;
        tavrin_engine_destroy(vc->engine);
    }
    delete vc;
}

TAVRIN_ENGINE_API TavrinEngine* tavrin_view_controller_get_engine(TavrinViewController* vc) {
    return vc ? vc->engine : nullptr;
}

TAVRIN_ENGINE_API HWND tavrin_view_controller_get_view(TavrinViewController* vc) { return vc ? vc->view : nullptr; }

// Asks the configured claims first, then the delegates, registrar by registrar in order of name
// and within one in order of adding. The first claim ends the search: with "0x0005=7" set, message
// 5 returns 7 and no delegate sees it.
TAVRIN_ENGINE_API int tavrin_view_controller_handle_top_level_message(TavrinViewController* vc, HWND window,
                                                                      UINT message, WPARAM wparam, LPARAM lparam,
                                                                      LRESULT* result) {
    if (!vc || !vc->engine) return 0;
    bool handled = false;
    LRESULT value = 0;
    for (const Claim& c : vc->engine->claims) {
        if (c.message == message) {
            handled = true;
            value = c.result;
            break;
        }
    }
    for (const auto& entry : vc->engine->core.registrars()) {
        for (const auto& d : entry.second->delegates) {
            if (handled) break;
            handled = d.fn(window, message, wparam, lparam, &value, d.userData) != 0;
        }
    }
    if (const char* name = messageName(message)) {
        if (handled)
            TAVRIN_JOURNAL("offer %s wparam=%llu lparam=%lld -> claimed %lld", name, (unsigned long long)wparam,
                           (long long)lparam, (long long)value);
        else
            TAVRIN_JOURNAL("offer %s wparam=%llu lparam=%lld -> unclaimed", name, (unsigned long long)wparam,
                           (long long)lparam);
    }
    // An unclaimed message leaves *result alone, so the host has to use its own result then.
    if (handled && result) *result = value;
    return handled ? 1 : 0;
}

// Queues a frame and returns before it is drawn; calls made before the host next handles messages
// share one frame.
TAVRIN_ENGINE_API void tavrin_view_controller_force_redraw(TavrinViewController* vc) {
    TAVRIN_JOURNAL("force_redraw");
    if (vc) scheduleFrame(vc->engine);
}

TAVRIN_ENGINE_API void tavrin_engine_reload_system_fonts(TavrinEngine* engine) {
    TAVRIN_JOURNAL("reload_system_fonts");
    if (!engine) return;
    // loadFont deletes the font that drawFrame uses, so this call belongs on the host's thread.
    loadFont(engine);
    scheduleFrame(engine);
}

TAVRIN_ENGINE_API void tavrin_engine_set_next_frame_callback(TavrinEngine* engine, TavrinVoidCallback callback,
                                                             void* userData) {
    TAVRIN_JOURNAL("set_next_frame_callback");
    if (!engine) return;
    // Holds one callback: a new one replaces a pending one, and null cancels it. No frame is
    // scheduled here, so without a resize or a forced redraw the callback keeps waiting.
    engine->nextFrame = callback;
    engine->nextFrameData = userData;
}

TAVRIN_ENGINE_API UINT tavrin_get_dpi_for_monitor(HMONITOR monitor) {
    UINT dpi = 0;
    // Looked up at run time because older Windows versions lack this function; a direct import
    // would stop the DLL from loading there.
    if (HMODULE shcore = LoadLibraryW(L"shcore.dll")) {
        using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
        auto fn = reinterpret_cast<GetDpiForMonitorFn>(
            reinterpret_cast<void*>(GetProcAddress(shcore, "GetDpiForMonitor")));
        UINT x = 0, y = 0;
        if (fn && monitor && SUCCEEDED(fn(monitor, 0 /* effective DPI */, &x, &y))) dpi = x;
        FreeLibrary(shcore);
    }
    // Falls back to the screen's horizontal DPI, then to 96, which is 100 percent scaling. The
    // result is thus never zero, and a caller may compute a scale such as 144 / 96 = 1.5 from it.
    if (dpi == 0) {
        HDC dc = GetDC(nullptr);
        dpi = dc ? UINT(GetDeviceCaps(dc, LOGPIXELSX)) : 0;
        if (dc) ReleaseDC(nullptr, dc);
    }
    if (dpi == 0) dpi = 96;
    TAVRIN_JOURNAL("dpi_for_monitor -> %u", dpi);
    return dpi;
}

}  // extern "C"

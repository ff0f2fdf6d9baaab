// Drives tavrinapp_ostra.exe under wine and observes it from outside: its window, the engine layer's
// journal, what the code library of ours received, the recording stand-in of the window manager's library,
// its resources and the heartbeat file of the cloud-service core.
//
//   host_driver <scenario> <build folder of the host>      scenarios: window dpi startup cmdline
//                                                          exitcodes routing theme resources
// Prints one line per failed check; exits with 1 when any failed.
#include "cloud_core.h"
#include "heartbeat_store.h"
#include "message_codec.h"
#include "utils.h"
#include "win32_window.h"

#include <windows.h>
// windows.h first
#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace tavrin::cloudcore;

namespace {

// Raised by check() and read by wmain, which turns it into the summary line and the exit code.
int g_failures = 0;
// The three folders are set by wmain before a scenario starts. They carry no trailing backslash,
// so each use adds its own separator.
std::wstring g_product;  // the built program and its DLLs
std::wstring g_extras;   // the test code library and the recording dwmapi.dll
std::wstring g_runs;     // one folder per run

// Serves two purposes: findTopLevel looks for this class among the windows of the launched
// program, and classRegistered asks for it in this process. It has to equal the name under which
// the window code registers its class.
constexpr wchar_t kWindowClass[] = L"TavrinappOstraWindow";
constexpr wchar_t kViewClass[] = L"TavrinEngineView";

// Takes a printf format with narrow arguments, so wide strings pass through utf8() first. A failed
// check is counted and the scenario goes on, which is why the code after a check must cope with
// the condition being false. The arguments are evaluated even when ok is true.
void check(bool ok, const char* format, ...) {
    if (ok) return;
    ++g_failures;
    std::va_list args;
    va_start(args, format);
    std::fputs("FAIL: ", stdout);
    std::vprintf(format, args);
    std::fputc('\n', stdout);
    va_end(args);
    // Flushed at once so that the failures found so far are not lost in a buffer if the driver
    // hangs or crashes later.
    std::fflush(stdout);
}

std::string utf8(const std::wstring& w) { return WideToUtf8(w.c_str()); }

// Reads two hex digits per byte, so "c3a9" gives the two bytes C3 A9. A single digit left at the
// end is ignored, and a pair that does not start with a hex digit makes std::stoi throw.
std::string unhex(const std::string& h) {
    std::string out;
    for (size_t i = 0; i + 1 < h.size(); i += 2) out += char(std::stoi(h.substr(i, 2), nullptr, 16));
    return out;
}

// A file that does not exist gives the same empty result as an empty one. waitRecord depends on
// that, because it polls before the program may have created its record. Carriage returns are
// dropped wherever they stand, and a last line without a newline still counts.
std::vector<std::string> readLines(const std::wstring& path) {
    std::vector<std::string> lines;
    std::FILE* f = _wfopen(path.c_str(), L"rb");
    if (!f) return lines;
    std::string line;
    int c;
    while ((c = std::fgetc(f)) != EOF) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else if (c != '\r') {
            line += char(c);
        }
    }
    if (!line.empty()) lines.push_back(line);
    std::fclose(f);
    return lines;
}

// Journal lines without their numbers; also checks that the numbers run 1, 2, 3...
std::vector<std::string> journal(const std::wstring& folder) {
    std::vector<std::string> out;
    int expected = 1;
    for (const auto& line : readLines(folder + L"\\journal.txt")) {
        // A journal line is a four-character number, one separator and the text from offset 5, so
        // "0001 view_focus" yields "view_focus". The size test asks for at least one character of
        // text and also protects the substr(5) below.
        check(line.size() > 5 && std::atoi(line.substr(0, 4).c_str()) == expected, "journal numbering at %s",
              line.c_str());
        // Counts lines, not the numbers read. After a gap such as 1, 2, 4, 5 the check therefore
        // fails for each following line too.
        ++expected;
        out.push_back(line.size() > 5 ? line.substr(5) : line);
    }
    return out;
}

// Matches the start of a line and returns -1 when nothing matches. Passing an earlier hit plus one
// continues behind it; with an earlier result of -1 the same expression starts at the top again.
int indexOf(const std::vector<std::string>& lines, const std::string& prefix, int from = 0) {
    for (int i = from; i < int(lines.size()); ++i)
        if (lines[i].rfind(prefix, 0) == 0) return i;
    return -1;
}

bool contains(const std::vector<std::string>& lines, const std::string& prefix) { return indexOf(lines, prefix) >= 0; }

void writeFile(const std::wstring& path, const std::string& bytes) {
    std::FILE* f = _wfopen(path.c_str(), L"wb");
    if (!f) return;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

void removeTree(const std::wstring& folder) {
    // The shell takes a list of paths that ends with an empty string. The null added here ends the
    // single path and the one behind c_str() ends the list; without the first, the shell would
    // read on past the string.
    std::wstring from = folder + L'\0';
    SHFILEOPSTRUCTW op{};
    op.wFunc = FO_DELETE;
    op.pFrom = from.c_str();
    // Suppresses confirmation and error dialogs, which would block an unattended run. The result
    // of the call is ignored, so a folder that does not exist yet is no failure.
    op.fFlags = FOF_NO_UI;
    SHFileOperationW(&op);
}

// The default values describe a complete deployment. The two garbage flags write to the same paths
// as the good files and are handled after them in deploy(), so garbage wins if both are set.
struct Layout {
    bool app = true;         // data\app.so is the test code library
    bool appGarbage = false;  // data\app.so is not a library
    bool icu = true;         // data\icudtl.dat has the ICU header
    bool icuGarbage = false;  // data\icudtl.dat is some other file
};

// A deployment of the program for one run.
std::wstring deploy(const std::wstring& name, const Layout& layout) {
    const std::wstring folder = g_runs + L"\\" + name;
    // Starts from an empty folder because journal.txt, record.txt and dwm.txt are written beside
    // the program. An old record.txt ending in "done" would satisfy waitRecord before the new run
    // had written anything.
    removeTree(folder);
    // Creates the missing parents as well, so this one call makes both the run's folder and its
    // data folder.
    SHCreateDirectoryExW(nullptr, (folder + L"\\data").c_str(), nullptr);
    for (const wchar_t* file : {L"tavrinapp_ostra.exe", L"tavrin_engine.dll", L"tavrin_deep_links.dll",
                                L"tavrin_connectivity.dll", L"tavrin_file_selector.dll", L"tavrin_secure_storage.dll",
                                L"tavrin_share.dll", L"tavrin_url_launcher.dll"})
        check(CopyFileW((g_product + L"\\" + file).c_str(), (folder + L"\\" + file).c_str(), FALSE), "copy %s",
              utf8(file).c_str());
    // Placed beside the program because the loader searches the program's own folder before the
    // system folders, which lets the recorder stand in for the system library of that name.
    CopyFileW((g_extras + L"\\dwmapi.dll").c_str(), (folder + L"\\dwmapi.dll").c_str(), FALSE);
    if (layout.app) CopyFileW((g_extras + L"\\data\\app.so").c_str(), (folder + L"\\data\\app.so").c_str(), FALSE);
    if (layout.appGarbage) writeFile(folder + L"\\data\\app.so", "MZ but not a library");
    // Apart from the bytes set below, the file is zeros with no data behind the header. The
    // garbage variant has the same length of 64 bytes, so the two differ in content and not in
    // size.
    std::string icu(64, '\0');
    icu[0] = 0x20;
    icu[2] = char(0xda);
    icu[3] = 0x27;
    if (layout.icu) writeFile(folder + L"\\data\\icudtl.dat", icu);
    if (layout.icuGarbage) writeFile(folder + L"\\data\\icudtl.dat", std::string(64, 'x'));
    return folder;
}

// Owns the two handles in `process` until waitExit closes them and clears `started`. Each
// successful launch therefore needs one waitExit or closeAndWait.
struct Run {
    std::wstring folder;
    PROCESS_INFORMATION process{};
    bool started = false;
};

// Starts the program of `folder` with `tail` after its name, from another current directory.
Run launch(const std::wstring& folder, const std::wstring& tail, const std::map<std::wstring, std::wstring>& extra = {}) {
    std::map<std::wstring, std::wstring> vars = {
        {L"TAVRIN_ENGINE_JOURNAL", folder + L"\\journal.txt"},
        {L"TAVRIN_TEST_APP_RECORD", folder + L"\\record.txt"},
        {L"TAVRIN_DWM_RECORD", folder + L"\\dwm.txt"},
    };
    // Entries of the caller replace the defaults above. An entry with an empty value removes the
    // variable from the program's environment: the inherited one is skipped in the loop below and
    // the empty one is not written afterwards.
    for (const auto& e : extra) vars[e.first] = e.second;
    // Builds the block CreateProcessW expects: "A=1", null, "B=2", null, and one more null that
    // ends the whole. The driver's own environment is copied first, without the names that `vars`
    // sets, so that a replaced name does not appear twice.
    std::wstring block;
    wchar_t* current = GetEnvironmentStringsW();
    for (const wchar_t* p = current; *p; p += wcslen(p) + 1) {
        const std::wstring entry = p;
        // The search starts at the second character because Windows keeps hidden entries such as
        // "=C:=C:\folder" whose name begins with an equals sign. Starting at 0 would give those an
        // empty name.
        const auto eq = entry.find(L'=', 1);
        if (eq != std::wstring::npos && vars.count(entry.substr(0, eq))) continue;
        block += entry + L'\0';
    }
    FreeEnvironmentStringsW(current);
    for (const auto& v : vars)
        if (!v.second.empty()) block += v.first + L"=" + v.second + L'\0';
    block += L'\0';

    Run run;
    run.folder = folder;
    // The path is quoted because it may contain spaces, and it becomes argv[0], which
    // scenarioCommandLine compares. The tail is appended unchanged, so quoting inside it is the
    // caller's business.
    std::wstring commandLine = L"\"" + folder + L"\\tavrinapp_ostra.exe\"" + (tail.empty() ? L"" : L" " + tail);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    // The command line must be a writable buffer, as CreateProcessW may modify it. The flag tells
    // the system that the environment block is wide text. With g_runs as current directory, a
    // program that looked for its data folder relative to the current directory would not find it.
    run.started = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT,
                                 block.data(), g_runs.c_str(), &si, &run.process) != 0;
    check(run.started, "start %s", utf8(commandLine).c_str());
    return run;
}

// `pid` is the input of the search and has to be set before EnumWindows runs; the other two fields
// are its result.
struct Found {
    HWND window = nullptr;
    DWORD pid = 0;
    bool visible = false;
};

// Returning TRUE continues the enumeration and FALSE stops it at the first match. The process id
// is compared as well as the class, because another running copy of the program would have a
// window of the same class.
BOOL CALLBACK findTopLevel(HWND window, LPARAM data) {
    auto found = reinterpret_cast<Found*>(data);
    wchar_t name[64];
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (pid != found->pid || !GetClassNameW(window, name, 64) || wcscmp(name, kWindowClass) != 0) return TRUE;
    found->window = window;
    found->visible = IsWindowVisible(window);
    return FALSE;
}

// A hidden window is found too, with `visible` false. `window` stays null while the program has
// not created one.
Found mainWindow(const Run& run) {
    Found found;
    found.pid = run.process.dwProcessId;
    EnumWindows(findTopLevel, reinterpret_cast<LPARAM>(&found));
    return found;
}

// Waits until the main window is visible.
HWND waitVisible(const Run& run, int timeoutMs = 30000) {
    // The wait on the process handle doubles as the 20 ms pause and ends the loop early when the
    // program exits, so a failed start does not cost the full timeout. The null returned on
    // failure can be passed on: viewOf gives null for it and closeAndWait then just waits for the
    // exit.
    for (int waited = 0; waited < timeoutMs; waited += 20) {
        const Found f = mainWindow(run);
        if (f.window && f.visible) return f.window;
        if (WaitForSingleObject(run.process.hProcess, 20) == WAIT_OBJECT_0) break;
    }
    check(false, "the main window of %s never became visible", utf8(run.folder).c_str());
    return nullptr;
}

// Waits for the process to end; sets *sawVisible when its main window was seen visible meanwhile.
DWORD waitExit(Run& run, bool* sawVisible = nullptr, int timeoutMs = 30000) {
    // 0xFFFFFFFF is neither of the exit codes the scenarios expect, so a program that could not be
    // started also fails its exit-code check.
    if (!run.started) return DWORD(-1);
    // Polls in steps of 5 ms, shorter than in waitVisible, because scenarioExitCodes wants to
    // notice a window that appears only briefly before the program ends.
    for (int waited = 0;; waited += 5) {
        if (sawVisible && mainWindow(run).visible) *sawVisible = true;
        if (WaitForSingleObject(run.process.hProcess, 5) == WAIT_OBJECT_0) break;
        if (waited > timeoutMs) {
            check(false, "%s did not end", utf8(run.folder).c_str());
            // Ends a hung program with code 99, which differs from the 0 and 1 tested for.
            // Termination is asynchronous, so the second wait lets it complete before the exit
            // code is read.
            TerminateProcess(run.process.hProcess, 99);
            WaitForSingleObject(run.process.hProcess, 5000);
            break;
        }
    }
    DWORD code = 0;
    GetExitCodeProcess(run.process.hProcess, &code);
    CloseHandle(run.process.hProcess);
    CloseHandle(run.process.hThread);
    // Makes a second call return at the top instead of using the closed handles.
    run.started = false;
    return code;
}

DWORD closeAndWait(Run& run, HWND window) {
    // Posted rather than sent: the call returns at once, so a program that no longer handles
    // messages runs into the timeout of waitExit instead of blocking the driver here.
    if (window) PostMessageW(window, WM_CLOSE, 0, 0);
    return waitExit(run);
}

// The record of the test code library, once it is complete.
std::vector<std::string> waitRecord(const Run& run, int timeoutMs = 30000) {
    for (int waited = 0; waited < timeoutMs; waited += 20) {
        auto lines = readLines(run.folder + L"\\record.txt");
        // The code library may still be writing while the file is read. A last line of "done"
        // tells a finished record from a partial one; otherwise the whole file is read again 20 ms
        // later.
        if (!lines.empty() && lines.back() == "done") return lines;
        Sleep(20);
    }
    check(false, "no record from the code library in %s", utf8(run.folder).c_str());
    return {};
}

// The null test matters because FindWindowExW takes a null parent as the desktop and would then
// search the top-level windows.
HWND viewOf(HWND window) { return window ? FindWindowExW(window, nullptr, kViewClass, nullptr) : nullptr; }

// A null `value` deletes the entry, which lets a scenario tell a missing setting from one that is
// 0. The change goes to the current user's registry and outlasts both the program and the driver.
void setUserDword(const wchar_t* key, const wchar_t* name, const DWORD* value) {
    if (value)
        RegSetKeyValueW(HKEY_CURRENT_USER, key, name, REG_DWORD, value, sizeof *value);
    else
        RegDeleteKeyValueW(HKEY_CURRENT_USER, key, name);
}

constexpr wchar_t kDesktopKey[] = L"Control Panel\\Desktop";
constexpr wchar_t kPersonalizeKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";

// ---------------------------------------------------------------------------------------------------------

// Window origin and size scaled by DPI / 96 and truncated; the view controller at the client size.
void scenarioDpi() {
    for (const DWORD dpi : {96u, 120u, 144u, 168u}) {
        // Written before the launch so that the new process starts under this setting.
        setUserDword(kDesktopKey, L"LogPixels", &dpi);
        const std::wstring folder = deploy(L"dpi" + std::to_wstring(dpi), {});
        Run run = launch(folder, L"");
        HWND window = waitVisible(run);
        const double scale = dpi / 96.0;
        RECT frame{}, client{}, view{};
        GetWindowRect(window, &frame);
        GetClientRect(window, &client);
        GetClientRect(viewOf(window), &view);
        // At 168 DPI the scale is 1.75: the origin 10 becomes 17.5 and is cut to 17, where
        // rounding would give 18, and the size becomes 2240 x 1260. At 120 DPI the origin is 12.5,
        // cut to 12. The origin is the same in both directions, so x also serves for the top edge.
        const int x = int(10 * scale), w = int(1280 * scale), h = int(720 * scale);
        check(frame.left == x && frame.top == x, "dpi %lu: origin (%ld, %ld), expected (%d, %d)", dpi, frame.left,
              frame.top, x, x);
        check(frame.right - frame.left == w && frame.bottom - frame.top == h, "dpi %lu: size %ldx%ld, expected %dx%d",
              dpi, frame.right - frame.left, frame.bottom - frame.top, w, h);
        const auto lines = journal(folder);
        check(contains(lines, "dpi_for_monitor -> " + std::to_string(dpi)), "dpi %lu: the engine reported another DPI",
              dpi);
        char expected[64];
        std::snprintf(expected, sizeof expected, "view_controller_create %ldx%ld", client.right, client.bottom);
        check(contains(lines, expected), "dpi %lu: the controller was not created at the client size %ldx%ld", dpi,
              client.right, client.bottom);
        check(view.right == client.right && view.bottom == client.bottom, "dpi %lu: the view is %ldx%ld, client %ldx%ld",
              dpi, view.right, view.bottom, client.right, client.bottom);
        check(closeAndWait(run, window) == 0, "dpi %lu: closing did not exit with 0", dpi);
    }
    // The setting persists in the registry, so without this reset a later scenario would run at
    // 168 DPI.
    const DWORD normal = 96;
    setUserDword(kDesktopKey, L"LogPixels", &normal);
}

// Registration order, the window hidden until the first frame, the cloud-service core's answers and
// heartbeat, the component channels, the journal of a normal close.
void scenarioStartup() {
    const std::wstring heartbeats = HeartbeatStore::defaultFolder();
    // The checks below expect exactly one heartbeat per app, so files left by an earlier run would
    // spoil the count.
    removeTree(heartbeats);
    const std::wstring folder = deploy(L"startup", {});
    Run run = launch(folder, L"", {{L"TAVRIN_TEST_APP_CLOUD", L"1"}});
    HWND window = waitVisible(run);
    wchar_t title[64] = {};
    GetWindowTextW(window, title, 64);
    check(wcscmp(title, L"tavrinapp_ostra") == 0, "title %s", utf8(title).c_str());
    // Waits for the complete record before closing, because closing earlier could end the program
    // while its code library is still sending requests.
    const auto record = waitRecord(run);
    check(closeAndWait(run, window) == 0, "closing did not exit with 0");

    const auto lines = journal(folder);
    // Listed in the expected registration order. names[i] and channels[i] belong together, so an
    // entry must be added or moved in both arrays at once.
    const char* names[] = {"tavrin.deep_links", "tavrin.connectivity", "tavrin.file_selector", "tavrin.cloud_core",
                           "tavrin.secure_storage", "tavrin.share", "tavrin.url_launcher"};
    const char* channels[] = {"tavrin/deep_links", "tavrin/connectivity", "tavrin/file_selector",
                              "tavrin/cloud_core", "tavrin/secure_storage", "tavrin/share", "tavrin/url_launcher"};
    std::vector<std::string> registrars;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].rfind("get_registrar ", 0) != 0) continue;
        // 14 is the length of "get_registrar " with its space, which leaves the component's name.
        registrars.push_back(lines[i].substr(14));
        // `n` is the position of this component in the two arrays. In the minimum below, the mask
        // turns a search result of -1 into 2147483647, so a missing line loses against a found
        // one; if both are missing, the test against lines.size() fails before lines[next] is
        // read.
        const size_t n = registrars.size() - 1;
        // The next registration call after the registrar (the app's thread may write lines in between).
        const int next = std::min(indexOf(lines, "set_message_handler", int(i) + 1) & 0x7fffffff,
                                  indexOf(lines, "get_registrar", int(i) + 1) & 0x7fffffff);
        // Keeps an eighth registrar from indexing past the arrays. The surplus is still reported,
        // by the comparison of the whole list after the loop.
        if (n < 7)
            check(next < int(lines.size()) &&
                      lines[next] == std::string("set_message_handler ") + names[n] + " " + channels[n],
                  "component %s did not register its channel right after its registrar", names[n]);
    }
    check(registrars == std::vector<std::string>(names, names + 7), "registration order (%d registrars)",
          int(registrars.size()));

    const int created = indexOf(lines, "view_controller_create");
    const int lastRegistration = indexOf(lines, "set_message_handler tavrin.url_launcher");
    const int callback = indexOf(lines, "set_next_frame_callback");
    // The space after the number keeps "frame 10" and the like from matching.
    const int firstFrame = indexOf(lines, "frame 1 ");
    const int ran = indexOf(lines, "next_frame_callback ran");
    // A missing line has index -1. Since the first index must be at least 0 and each following one
    // larger, this chain also proves that the four lines exist.
    check(created >= 0 && lastRegistration > created && callback > lastRegistration && firstFrame > callback,
          "start-up order: controller, components, next-frame callback, first frame");
    check(firstFrame >= 0 && lines[firstFrame].find("top_level_visible=0") != std::string::npos,
          "the window was visible before the first frame");
    const int secondFrame = indexOf(lines, "frame 2 ");
    // A second frame may be missing or must come after the callback. If the callback line is
    // missing, `ran` is -1, which cannot exceed firstFrame, so the condition stops before
    // lines[ran] is read.
    check(ran > firstFrame && (secondFrame < 0 || secondFrame > ran) &&
              lines[ran] == "next_frame_callback ran top_level_visible=1",
          "the window was not revealed right after the first frame");
    check(indexOf(lines, "next_frame_callback ran", ran + 1) < 0, "the next-frame callback ran more than once");
    check(contains(lines, "view_focus"), "the view never got the keyboard focus");
    const int destroyed = indexOf(lines, "view_controller_destroy");
    // The search for the engine's end starts at the controller's line, so an engine destroyed
    // earlier does not count.
    check(destroyed > ran && indexOf(lines, "engine_destroy", destroyed) > destroyed,
          "closing did not destroy the view controller and then the engine");

    // The cloud-service core, through the engine's channel.
    std::vector<Message> replies;
    std::map<std::string, std::string> others;
    for (const auto& line : record) {
        if (line.rfind("reply ", 0) != 0) continue;
        // A line is "reply", the channel, the result code and the body in hex. For "reply
        // tavrin/messaging -1" the first space is at 22 and the second is missing; rc then takes
        // the rest, "-1", and the body is empty, which is stored as "-1 ".
        const size_t a = line.find(' ', 6), b = line.find(' ', a + 1);
        const std::string channel = line.substr(6, a - 6), rc = line.substr(a + 1, b - a - 1);
        const std::string body = unhex(b == std::string::npos ? "" : line.substr(b + 1));
        if (channel == "tavrin/cloud_core") {
            Message m;
            check(rc == "0" && decode(body, m), "a cloud-core reply could not be read");
            // Added even when decoding failed, so that the index of a reply still matches the
            // number of its request.
            replies.push_back(m);
        } else {
            others[channel] = rc + " " + body;
        }
    }
    check(replies.size() == 8, "%d cloud-core replies", int(replies.size()));
    if (replies.size() == 8) {
        check(replies[0].head == "ok" && replies[0].get("count") == "0", "initializeCore before any app");
        check(replies[1].head == "error" && replies[1].get("code") == "invalid-options" &&
                  replies[1].get("message") == "missing option projectId",
              "an app without projectId was accepted");
        check(replies[2].head == "ok" && replies[2].get("name") == "[DEFAULT]" && replies[2].get("apiKey") == "key-1" &&
                  replies[2].get("projectId") == "tavrin-demo",
              "initializeApp of the default app");
        check(replies[3].head == "ok" && replies[3].get("name") == "[DEFAULT]", "initializing the same app again");
        // Repeating the same options succeeds, as the check above shows, while other options under
        // the same name are refused.
        check(replies[4].head == "error" && replies[4].get("code") == "duplicate-app",
              "the default app with other options was accepted");
        // The name holds an equals sign and a newline, the characters that separate keys, values
        // and lines in the encoded messages. It comes back unchanged only if the codec protects
        // them in both directions.
        check(replies[5].head == "ok" && replies[5].get("name") == "second=app\nx" &&
                  replies[5].get("storageBucket") == "tavrin-demo.appspot.com",
              "a named app with an optional option");
        const Message& core = replies[6];
        // The count of 2 shows that the refused and the repeated requests added no record. has()
        // is used for the bucket of the default app because an option that was not given must be
        // absent, not merely empty.
        check(core.head == "ok" && core.get("count") == "2" && core.get("app.0.name") == "[DEFAULT]" &&
                  core.get("app.0.apiKey") == "key-1" && core.get("app.0.appId") == "1:100:windows:abc" &&
                  core.get("app.0.messagingSenderId") == "100" && !core.has("app.0.storageBucket") &&
                  core.get("app.1.name") == "second=app\nx" &&
                  core.get("app.1.storageBucket") == "tavrin-demo.appspot.com",
              "initializeCore does not give both records with their options");
        check(replies[7].head == "error" && replies[7].get("code") == "bad-request", "a broken request was read");
    }
    for (const char* channel : channels) {
        if (std::string(channel) == "tavrin/cloud_core") continue;
        // The leading 0 means that a handler replied, even though the reply itself is an error. A
        // channel missing from the record gives an empty string here and fails the check.
        check(others[channel].rfind("0 error\ncode=unavailable\n", 0) == 0, "component channel %s did not answer",
              channel);
    }
    // The counterpart of the loop above: -1 with an empty body is what the record holds for a
    // channel without a handler.
    check(others["tavrin/messaging"] == "-1 ", "a messaging channel answered: no messaging component is registered");

    // One heartbeat per app and day, gzip + FlatBuffers under the local application data.
    HeartbeatStore store(heartbeats);
    HeartbeatLog log;
    check(store.read("[DEFAULT]", log), "no readable heartbeat file for the default app");
    // The default app was initialized twice with success and still has one heartbeat for the day.
    check(log.heartbeats.size() == 1 && log.heartbeats[0].userAgent == kUserAgent &&
              log.heartbeats[0].date == localDate() && log.lastLoggedDate == localDate(),
          "the default app's heartbeats (%d)", int(log.heartbeats.size()));
    HeartbeatLog second;
    check(store.read("second=app\nx", second) && second.heartbeats.size() == 1, "the second app's heartbeat");
    // The equals sign and the newline of the name are both replaced by underscores in the file
    // name.
    check(GetFileAttributesW(store.fileFor("second=app\nx").c_str()) != INVALID_FILE_ATTRIBUTES &&
              store.fileFor("second=app\nx").find(L"second_app_x.hb") != std::wstring::npos,
          "the second app's file name");

    // The store itself: a damaged file starts over, the log keeps the newest 30 days.
    writeFile(store.fileFor("[DEFAULT]"), "not gzip");
    check(!store.read("[DEFAULT]", log), "a damaged heartbeat file was read");
    // Records 31 different days. With a limit of 30 the first one drops out, so the log runs from
    // 2026-01-02 to 2026-01-31. The damaged content contributes nothing, as the log starts anew
    // with the first day.
    for (int day = 1; day <= 31; ++day) {
        char date[16];
        std::snprintf(date, sizeof date, "2026-01-%02d", day);
        check(store.record("[DEFAULT]", kUserAgent, date), "recording %s", date);
    }
    // A repeated day must not be added. If it were, the limit would push out one more entry and
    // the front would become 2026-01-03 instead of 2026-01-02.
    check(store.record("[DEFAULT]", kUserAgent, "2026-01-31"), "recording the same day again");
    check(store.read("[DEFAULT]", log) && log.heartbeats.size() == 30 && log.heartbeats.front().date == "2026-01-02" &&
              log.heartbeats.back().date == "2026-01-31" && log.lastLoggedDate == "2026-01-31",
          "the heartbeat log after 31 days");
}

// Arguments after the program's name reach the entry point as exact UTF-8.
void scenarioCommandLine() {
    struct Case {
        const wchar_t* name;
        std::wstring tail;
        std::vector<std::string> expected;
    };
    // In the expected text the literal is split after \xa9, since a hex escape takes every hex
    // digit that follows and would swallow the "c" of "cole". The last case has a high surrogate
    // followed by an ordinary letter: the conversion gives an empty string, and the argument keeps
    // its place in the list instead of vanishing.
    const std::vector<Case> cases = {
        {L"cmd_two", L"\"\u00e9cole primaire\" Gomb\u00e9", {"\xc3\xa9" "cole primaire", "Gomb\xc3\xa9"}},
        {L"cmd_none", L"", {}},
        {L"cmd_invalid", std::wstring(L"ok x") + wchar_t(0xD800) + L"y", {"ok", ""}},
    };
    for (const auto& c : cases) {
        const std::wstring folder = deploy(c.name, {});
        Run run = launch(folder, c.tail);
        HWND window = waitVisible(run);
        const auto record = waitRecord(run);
        check(closeAndWait(run, window) == 0, "%s: closing did not exit with 0", utf8(c.name).c_str());
        std::vector<std::string> args;
        std::string arg0;
        for (const auto& line : record) {
            // Arguments are recorded in hex, so spaces, line breaks and invalid bytes survive the
            // line format. The prefix "arg=" does not match the "arg0=" lines, which keeps the
            // program's name out of the list.
            if (line.rfind("arg=", 0) == 0) args.push_back(unhex(line.substr(4)));
            if (line.rfind("arg0=", 0) == 0) arg0 = unhex(line.substr(5));
        }
        check(args == c.expected, "%s: %d arguments, not the expected %d", utf8(c.name).c_str(), int(args.size()),
              int(c.expected.size()));
        check(arg0 == utf8(folder + L"\\tavrinapp_ostra.exe"), "%s: argv[0] is %s", utf8(c.name).c_str(), arg0.c_str());
        check(std::find(record.begin(), record.end(), "argv_end=null") != record.end(), "argv is not ended by null");
    }
    // WideToUtf8 itself, on the edge cases the command line cannot carry.
    check(WideToUtf8(nullptr).empty() && WideToUtf8(L"").empty(), "WideToUtf8 of none or empty");
    // A low surrogate without a preceding high one is invalid UTF-16, and the whole string is
    // given up, not just the bad unit.
    const wchar_t lowAlone[] = {L'a', wchar_t(0xDC00), 0};
    check(WideToUtf8(lowAlone).empty(), "WideToUtf8 accepted a lone low surrogate");
    // The pair combines to 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600, which takes four bytes in
    // UTF-8.
    const wchar_t pair[] = {wchar_t(0xD83D), wchar_t(0xDE00), 0};
    check(WideToUtf8(pair) == "\xf0\x9f\x98\x80", "WideToUtf8 of a surrogate pair");
}

// Exit code 1, before any window is shown, when the engine or its view cannot be made.
void scenarioExitCodes() {
    struct Case {
        const wchar_t* name;
        Layout layout;
        std::map<std::wstring, std::wstring> env;
        const char* journalLine;
    };
    // The bad variants switch the good file off and the garbage on, so the file exists but has the
    // wrong content. That separates "missing" from "not loadable" in the expected journal lines.
    Layout noApp, badApp, noIcu, badIcu;
    noApp.app = false;
    badApp.app = false;
    badApp.appGarbage = true;
    noIcu.icu = false;
    badIcu.icu = false;
    badIcu.icuGarbage = true;
    const std::vector<Case> cases = {
        {L"exit_no_app", noApp, {}, "engine_create failed: code library missing"},
        {L"exit_bad_app", badApp, {}, "engine_create failed: code library does not load"},
        {L"exit_no_icu", noIcu, {}, "engine_create failed: ICU data file missing"},
        {L"exit_bad_icu", badIcu, {}, "engine_create failed: ICU data file not ICU data"},
        {L"exit_no_engine", {}, {{L"TAVRIN_ENGINE_FAIL", L"engine"}}, "engine_create failed: injected"},
        {L"exit_no_view", {}, {{L"TAVRIN_ENGINE_FAIL", L"view"}}, "view_controller_create: no view (injected)"},
    };
    for (const auto& c : cases) {
        const std::wstring folder = deploy(c.name, c.layout);
        Run run = launch(folder, L"", c.env);
        bool sawVisible = false;
        // No close message is sent here: the program has to end by itself, and the wait watches
        // for a visible window meanwhile.
        const DWORD code = waitExit(run, &sawVisible);
        const std::string name = utf8(c.name);
        check(code == 1, "%s: exit code %lu", name.c_str(), code);
        check(!sawVisible, "%s: a window was shown", name.c_str());
        const auto lines = journal(folder);
        check(contains(lines, c.journalLine), "%s: the journal lacks \"%s\"", name.c_str(), c.journalLine);
        check(!contains(lines, "frame ") && !contains(lines, "next_frame_callback ran") && !contains(lines, "get_registrar"),
              "%s: a frame was drawn or components registered", name.c_str());
        // The code library writes record.txt when it runs, so the absence of the file shows that
        // it did not.
        check(GetFileAttributesW((folder + L"\\record.txt").c_str()) == INVALID_FILE_ATTRIBUTES,
              "%s: the code library ran", name.c_str());
    }
}

// Messages go to the engine first; what it claims, the window leaves alone.
void scenarioRouting() {
    for (const bool claimed : {false, true}) {
        const std::wstring folder = deploy(claimed ? L"route_claimed" : L"route_unclaimed", {});
        std::map<std::wstring, std::wstring> env;
        // Each entry is a message number and the result to return: WM_SIZE gives 7, WM_FONTCHANGE
        // and WM_DPICHANGED give 0. The 7 is chosen to be recognizable, as the unclaimed run
        // returns 0 for the same message.
        if (claimed) env[L"TAVRIN_ENGINE_CLAIM"] = L"0x0005=7,0x001D=0,0x02E0=0";
        Run run = launch(folder, L"", env);
        HWND window = waitVisible(run);
        const char* mode = claimed ? "claimed" : "unclaimed";
        RECT before{};
        // Taken before the resize, because in the claimed run the view must keep exactly this
        // size.
        GetClientRect(viewOf(window), &before);

        // Without the asynchronous flag the call returns after the window has processed its new
        // size, so both rectangles can be read right away.
        SetWindowPos(window, nullptr, 0, 0, 900, 600, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        RECT client{}, view{};
        GetClientRect(window, &client);
        GetClientRect(viewOf(window), &view);
        if (claimed)
            check(view.right == before.right && view.bottom == before.bottom, "%s size: the view was resized", mode);
        else
            check(view.right == client.right && view.bottom == client.bottom,
                  "%s size: the view is %ldx%ld, the client area %ldx%ld", mode, view.right, view.bottom, client.right,
                  client.bottom);
        // SetWindowPos does not reveal what the window procedure returned, so the message is sent
        // once more with the same size to get the result.
        const LRESULT sized = SendMessageW(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
        check(sized == (claimed ? 7 : 0), "%s size: result %lld", mode, (long long)sized);

        SendMessageW(window, WM_FONTCHANGE, 0, 0);

        // The suggested rectangle lives in the program's memory, as the system would hand it over.
        const RECT suggested{40, 30, 40 + 1500, 30 + 1000};
        // The system does not copy the rectangle of this message between processes. A pointer into
        // the driver's memory would mean nothing in the program, so the rectangle is written into
        // pages of the program's own address space; they go away with the process.
        void* remote = VirtualAllocEx(run.process.hProcess, nullptr, sizeof suggested, MEM_COMMIT | MEM_RESERVE,
                                      PAGE_READWRITE);
        SIZE_T written = 0;
        check(remote && WriteProcessMemory(run.process.hProcess, remote, &suggested, sizeof suggested, &written),
              "cannot hand over the suggested rectangle");
        RECT frameBefore{};
        GetWindowRect(window, &frameBefore);
        // Both halves of wParam hold the new DPI: 144 * 65536 + 144 = 9437328, the number looked
        // for in the journal below.
        SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(remote));
        RECT frame{};
        GetWindowRect(window, &frame);
        if (claimed)
            check(EqualRect(&frame, &frameBefore), "%s DPI change: the window moved", mode);
        else
            check(EqualRect(&frame, &suggested), "%s DPI change: the window is at (%ld, %ld, %ld, %ld)", mode,
                  frame.left, frame.top, frame.right, frame.bottom);

        check(closeAndWait(run, window) == 0, "%s: closing did not exit with 0", mode);
        const auto lines = journal(folder);
        const int offeredSize = indexOf(lines, "offer size");
        check(offeredSize >= 0 &&
                  lines[offeredSize].find(claimed ? "-> claimed 7" : "-> unclaimed") != std::string::npos,
              "%s: the size message was not offered to the engine first", mode);
        const int font = indexOf(lines, "offer fontchange");
        check(font >= 0, "%s: the font change was not offered", mode);
        // Reloading must be the very next journal line after the offer. In the claimed run that
        // line must be something else, or the journal must end there.
        const bool reloaded = font >= 0 && font + 1 < int(lines.size()) && lines[font + 1] == "reload_system_fonts";
        check(reloaded == !claimed, "%s: fonts %sreloaded", mode, reloaded ? "" : "not ");
        check(contains(lines, "offer dpichanged wparam=9437328 "),
              "%s: the DPI change was not offered", mode);
        if (!claimed) {
            char expected[64];
            std::snprintf(expected, sizeof expected, "view_size %ldx%ld", client.right, client.bottom);
            check(contains(lines, expected), "the engine's view never got the new size %ldx%ld", client.right,
                  client.bottom);
        }
    }
}

std::vector<std::string> dwmCalls(const std::wstring& folder, HWND window) {
    std::vector<std::string> calls;
    // The record may hold calls for other windows as well. The handle is compared as decimal text,
    // and the space behind it keeps window 12 from matching the lines of window 123.
    const std::string prefix = "hwnd=" + std::to_string((unsigned long long)(UINT_PTR)window) + " ";
    for (const auto& line : readLines(folder + L"\\dwm.txt"))
        if (line.rfind(prefix, 0) == 0) calls.push_back(line.substr(prefix.size()));
    return calls;
}

// The dark title bar follows "AppsUseLightTheme": 0 dark, 1 light, missing leaves the system's default.
void scenarioTheme() {
    const DWORD dark = 0, light = 1;
    {
        setUserDword(kPersonalizeKey, L"AppsUseLightTheme", &dark);
        const std::wstring folder = deploy(L"theme_dark", {});
        Run run = launch(folder, L"");
        HWND window = waitVisible(run);
        auto calls = dwmCalls(folder, window);
        // Comparing with a list of one also shows that the title bar was set exactly once during
        // start-up.
        check(calls == std::vector<std::string>{"attribute=20 value=1 size=4"}, "value 0: %d calls, first %s",
              int(calls.size()), calls.empty() ? "-" : calls[0].c_str());
        setUserDword(kPersonalizeKey, L"AppsUseLightTheme", &light);
        // SendMessageW returns after the window has handled the message, so the record is read
        // without waiting.
        SendMessageW(window, WM_DWMCOLORIZATIONCOLORCHANGED, 0, 0);
        calls = dwmCalls(folder, window);
        check(calls.size() == 2 && calls[1] == "attribute=20 value=0 size=4", "switch to 1: the title bar did not turn light");
        const DWORD other = 2;  // any value but 0 is light
        // Goes back to dark first, so that the light result for the value 2 is a real change. The
        // two messages add entries 2 and 3 to the record.
        setUserDword(kPersonalizeKey, L"AppsUseLightTheme", &dark);
        SendMessageW(window, WM_DWMCOLORIZATIONCOLORCHANGED, 0, 0);
        setUserDword(kPersonalizeKey, L"AppsUseLightTheme", &other);
        SendMessageW(window, WM_DWMCOLORIZATIONCOLORCHANGED, 0, 0);
        calls = dwmCalls(folder, window);
        check(calls.size() == 4 && calls[2] == "attribute=20 value=1 size=4" && calls[3] == "attribute=20 value=0 size=4",
              "value 2: the title bar did not turn light");
        // With the value deleted, the message must add no call: the count stays at 4 and the title
        // bar keeps its last state.
        setUserDword(kPersonalizeKey, L"AppsUseLightTheme", nullptr);
        SendMessageW(window, WM_DWMCOLORIZATIONCOLORCHANGED, 0, 0);
        check(dwmCalls(folder, window).size() == 4, "value removed: the title bar was changed");
        check(closeAndWait(run, window) == 0, "theme: closing did not exit with 0");
    }
    {
        // Deleted before the launch this time, which covers the start-up path, where no call at
        // all is expected for the window.
        setUserDword(kPersonalizeKey, L"AppsUseLightTheme", nullptr);
        const std::wstring folder = deploy(L"theme_missing", {});
        Run run = launch(folder, L"");
        HWND window = waitVisible(run);
        check(dwmCalls(folder, window).empty(), "value missing: the title bar was changed");
        check(closeAndWait(run, window) == 0, "theme: closing did not exit with 0");
    }
}

std::wstring versionString(const std::vector<char>& block, const wchar_t* name) {
    wchar_t* value = nullptr;
    UINT length = 0;
    // The table name combines language 0409 and code page 04e4 in hex; 0x04e4 is 1252, the pair
    // that scenarioResources checks in the translation entry.
    const std::wstring path = std::wstring(L"\\StringFileInfo\\040904e4\\") + name;
    if (!VerQueryValueW(block.data(), path.c_str(), reinterpret_cast<void**>(&value), &length) || !value) return L"?";
    // The reported length may include the closing null, which would make the comparison with a
    // plain literal fail, so it is cut off. The text is copied because `value` points into the
    // block. A missing entry gives "?".
    return std::wstring(value, length > 0 && value[length - 1] == 0 ? length - 1 : length);
}

// Icon 101, the manifest and the version block of the program.
void scenarioResources() {
    const std::wstring exe = g_product + L"\\tavrinapp_ostra.exe";
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(exe.c_str(), &handle);
    std::vector<char> block(size);
    check(size > 0 && GetFileVersionInfoW(exe.c_str(), 0, size, block.data()), "no version block");
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    check(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) && fixed, "no fixed version");
    if (fixed) {
        check(fixed->dwFileVersionMS == 0x00010000 && fixed->dwFileVersionLS == 0x00000001, "file version");
        check(fixed->dwProductVersionMS == 0x00010000 && fixed->dwProductVersionLS == 0x00000001, "product version");
    }
    struct Translation {
        WORD language, codePage;
    }* translation = nullptr;
    check(VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation), &length) &&
              translation && translation->language == 0x0409 && translation->codePage == 1252,
          "translation English (United States), code page 1252");
    const std::pair<const wchar_t*, const wchar_t*> strings[] = {
        {L"CompanyName", L"com.tavrinapp"},         {L"FileDescription", L"tavrinapp_ostra"},
        {L"FileVersion", L"1.0.0+1"},               {L"InternalName", L"tavrinapp_ostra"},
        {L"OriginalFilename", L"tavrinapp_ostra.exe"}, {L"ProductName", L"tavrinapp_ostra"},
        {L"ProductVersion", L"1.0.0+1"}};
    for (const auto& s : strings)
        check(versionString(block, s.first) == s.second, "version string %s is %s", utf8(s.first).c_str(),
              utf8(versionString(block, s.first)).c_str());
    check(versionString(block, L"LegalCopyright").find(L"com.tavrinapp") != std::wstring::npos, "legal notice");

    // Opened as data, the program's code does not run and its DLLs are not loaded; the module
    // handle serves for resource lookups.
    HMODULE module = LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    check(module != nullptr, "cannot open the program's resources");
    if (!module) return;
    HRSRC group = FindResourceW(module, MAKEINTRESOURCEW(101), RT_GROUP_ICON);
    check(group != nullptr, "no icon 101");
    if (group) {
#pragma pack(push, 2)
        struct GroupHeader {
            WORD reserved, type, count;
            BYTE width, height, colors, reserved2;
            WORD planes, bitCount;
            DWORD bytes;
            WORD id;
        };
#pragma pack(pop)
        // The struct joins the 6-byte group header with its first 14-byte entry. Packing to 2 is
        // needed because `bytes` lies at offset 14 in the resource, and default alignment would
        // move it to 16. Reading one entry is enough, as the count must be 1.
        auto header = static_cast<const GroupHeader*>(LockResource(LoadResource(module, group)));
        check(header && header->count == 1 && header->bitCount == 32 && header->width == 32,
              "icon 101 is not one 32-bit image");
    }
    HRSRC manifest = FindResourceW(module, MAKEINTRESOURCEW(1), RT_MANIFEST);
    check(manifest != nullptr, "no manifest");
    if (manifest) {
        // Resource text has no closing null, so its length has to come from SizeofResource.
        const std::string text(static_cast<const char*>(LockResource(LoadResource(module, manifest))),
                               SizeofResource(module, manifest));
        for (const char* needle : {"level=\"asInvoker\"", "uiAccess=\"false\"", ">PerMonitorV2<",
                                   "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"})
            check(text.find(needle) != std::string::npos, "the manifest lacks %s", needle);
    }
    FreeLibrary(module);
}

// Counts the calls of the two hooks so that scenarioWindow can see when the base class makes them.
class ProbeWindow : public Win32Window {
public:
    int created = 0;
    int closing = 0;

protected:
    bool OnWindowCreated() override {
        ++created;
        // Reports success, so that OpenWindow keeps the window.
        return true;
    }
    void OnWindowClosing() override { ++closing; }
};

bool classRegistered() {
    // Asks for the class under the driver's own module, since the window code is linked into this
    // program here. cbSize has to be set before the call.
    WNDCLASSEXW info{};
    info.cbSize = sizeof info;
    return GetClassInfoExW(GetModuleHandleW(nullptr), kWindowClass, &info) != 0;
}

// The window base class in this process: one window per object, the class registered while objects live.
void scenarioWindow() {
    check(!classRegistered(), "the class is registered before any window");
    auto a = new ProbeWindow;
    auto b = new ProbeWindow;
    // Counts objects, not windows: it is already 2 although neither object has opened one.
    check(Win32Window::open_window_count == 2, "open_window_count %d", Win32Window::open_window_count);
    check(a->OpenWindow(L"a", {10, 10}, {300, 200}) && a->created == 1, "OpenWindow");
    // Kept so that the next OpenWindow can be checked for having destroyed this window.
    const HWND first = a->Handle();
    check(classRegistered() && first && !IsWindowVisible(first), "the window is not created hidden");
    LONG style = GetWindowLongW(first, GWL_STYLE);
    check((style & WS_OVERLAPPEDWINDOW) == WS_OVERLAPPEDWINDOW, "not an overlapped window");

    // `closing` is compared with at least 1, as tearing down may reach the hook more than once.
    check(a->OpenWindow(L"a", {10, 10}, {300, 200}) && !IsWindow(first) && a->closing >= 1,
          "opening again did not tear the first window down");
    // Reveal tells whether the window was visible before: false the first time, true the second.
    // The three parts run from left to right, and the check depends on that order.
    check(!a->Reveal() && IsWindowVisible(a->Handle()) && a->Reveal(), "Reveal's answer");

    // A child window elsewhere, as the engine's view is before it is attached.
    HWND parking = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    // Starts as a child of the parking window, so that AttachContentView really has to change its
    // parent.
    HWND content = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, parking, nullptr, nullptr,
                                   nullptr);
    a->AttachContentView(content);
    RECT client = a->ClientRect(), view{};
    GetClientRect(content, &view);
    check(GetParent(content) == a->Handle() && view.right == client.right && view.bottom == client.bottom,
          "the content view is not reparented and sized to the client area");
    check(GetFocus() == content, "the content view has not the keyboard focus");
    // Takes the focus away from the content first; otherwise the check after the activation would
    // pass without the window doing anything.
    SetFocus(a->Handle());
    SendMessageW(a->Handle(), WM_ACTIVATE, WA_ACTIVE, 0);
    check(GetFocus() == content, "activation did not give the content view the focus");

    delete a;
    DestroyWindow(parking);
    // `b` has no window yet but still counts as an object, and that alone keeps the class
    // registered.
    check(Win32Window::open_window_count == 1 && classRegistered(), "the class went while an object lives");
    check(!b->Handle(), "a window object without a window has a handle");
    b->SetQuitWhenClosed(true);
    check(b->OpenWindow(L"b", {10, 10}, {300, 200}), "OpenWindow b");
    // Destroys the window behind the object's back, as happens when the system or the user closes
    // it, rather than through a method of the object.
    DestroyWindow(b->Handle());
    MSG m;
    // Takes the quit message out of this thread's queue while checking it, so it cannot end a
    // later message loop.
    check(PeekMessageW(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) && m.wParam == 0,
          "destroying a quit-when-closed window did not post the quit message");
    check(!b->Handle() && b->closing >= 1, "the destroyed window was not forgotten and torn down");
    // The order matters: the last object has to be gone before the class can be checked for
    // removal.
    delete b;
    check(Win32Window::open_window_count == 0 && !classRegistered(), "the class outlived the last window object");
}

// A path of the build machine (/work/...) as this side sees it.
std::wstring fromHostPath(const wchar_t* path) {
    // Wine maps the root of the host's file system to drive Z, so "/work/out" becomes
    // "Z:\work\out". A path that does not start with a slash just gets its slashes turned round.
    std::wstring p = path;
    if (!p.empty() && p[0] == L'/') p = L"Z:" + p;
    for (auto& c : p)
        if (c == L'/') c = L'\\';
    return p;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    using DpiContextFn = BOOL(WINAPI*)(HANDLE);
    // Looked up at run time because older systems lack the function, and called before any window
    // exists. Without it the system could report scaled coordinates to the driver, and the sizes
    // in scenarioDpi would not match.
    if (auto set = reinterpret_cast<DpiContextFn>(reinterpret_cast<void*>(
            GetProcAddress(GetModuleHandleW(L"user32.dll"), "SetProcessDpiAwarenessContext"))))
        set(reinterpret_cast<HANDLE>(-4));  // per-monitor v2, as the program: both see physical pixels
    if (argc < 3) {
        std::fputs("usage: host_driver <scenario> <host build folder>\n", stderr);
        // 2 stands for wrong usage and is kept apart from 1, which means failed checks.
        return 2;
    }
    const std::wstring build = fromHostPath(argv[2]);
    g_product = build + L"\\deploy";
    g_extras = build + L"\\test-extras";
    g_runs = build + L"\\wine-runs";
    // Has to exist before the first launch, which uses it as the program's current directory.
    SHCreateDirectoryExW(nullptr, g_runs.c_str(), nullptr);
    const std::map<std::wstring, std::function<void()>> scenarios = {
        {L"window", scenarioWindow},     {L"dpi", scenarioDpi},           {L"startup", scenarioStartup}, {L"cmdline", scenarioCommandLine},
        {L"exitcodes", scenarioExitCodes}, {L"routing", scenarioRouting}, {L"theme", scenarioTheme},
        {L"resources", scenarioResources},
    };
    const auto it = scenarios.find(argv[1]);
    if (it == scenarios.end()) {
        std::fputs("unknown scenario\n", stderr);
        return 2;
    }
    it->second();
    std::printf("%s: %s (%d failed checks)\n", utf8(argv[1]).c_str(), g_failures ? "FAILED" : "passed", g_failures);
    return g_failures ? 1 : 0;
}

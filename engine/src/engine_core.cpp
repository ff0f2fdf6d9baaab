/*
 * Holds what the Linux and Windows engines have in common: turning a host's project into checked
 * paths and an argument list, calling the app's entry point, and routing channel messages to
 * handlers. configure has to succeed before callEntryPoint, which passes on the arguments stored
 * there. In dispatch the handler fills a Reply through tavrin_responder_send, and handOver copies
 * that Reply into memory for the app. The registrar and handler maps have no lock, so registering
 * and dispatching belong on one thread.
 */
#include "engine_core.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace tavrin::engine {

// A thread that holds a Lock must not take it again: a critical section would let it in, but
// std::mutex on the other platforms does not allow it.
Lock::Lock() {
#ifdef _WIN32
    InitializeCriticalSection(&m_section);
#endif
}
Lock::~Lock() {
#ifdef _WIN32
    DeleteCriticalSection(&m_section);
#endif
}
void Lock::lock() {
#ifdef _WIN32
    EnterCriticalSection(&m_section);
#else
    m_mutex.lock();
#endif
}
void Lock::unlock() {
#ifdef _WIN32
    LeaveCriticalSection(&m_section);
#else
    m_mutex.unlock();
#endif
}

Journal& Journal::instance() {
    static Journal journal;
    return journal;
}

// The file stays null when the variable is unset or the open fails, and enabled() then turns
// TAVRIN_JOURNAL into a no-op.
Journal::Journal() {
    const std::string path = environmentValue("TAVRIN_ENGINE_JOURNAL");
    if (path.empty()) return;
#ifdef _WIN32
    int n = MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, nullptr, 0);
    std::wstring wide(n > 0 ? n : 1, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, wide.data(), n);
    m_file = _wfopen(wide.c_str(), L"ab");
#else
    m_file = std::fopen(path.c_str(), "ab");
#endif
}

void Journal::write(const char* format, ...) {
    // The lock spans the number and its text, so lines from the host's and the app's threads
    // neither mix nor swap numbers.
    Locker locker(m_lock);
    if (!m_file) return;
    std::fprintf(m_file, "%04d ", ++m_count);
    va_list args;
    va_start(args, format);
    std::vfprintf(m_file, format, args);
    va_end(args);
    std::fputc('\n', m_file);
    // Flushing each line keeps the journal complete up to the last call if the process dies.
    std::fflush(m_file);
}

std::string environmentValue(const char* name) {
#ifdef _WIN32
    int wn = MultiByteToWideChar(CP_UTF8, 0, name, -1, nullptr, 0);
    std::wstring wname(wn, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, name, -1, wname.data(), wn);
    // This size counts the terminating zero and the second call's result does not: for "view" they
    // are 5 and 4, hence the resize.
    DWORD size = GetEnvironmentVariableW(wname.c_str(), nullptr, 0);
    if (size == 0) return {};
    std::wstring value(size, L'\0');
    size = GetEnvironmentVariableW(wname.c_str(), value.data(), size);
    value.resize(size);
    int n = WideCharToMultiByte(CP_UTF8, 0, value.c_str(), int(value.size()), nullptr, 0, nullptr, nullptr);
    std::string out(n, '\0');
    WideCharToMultiByte(CP_UTF8, 0, value.c_str(), int(value.size()), out.data(), n, nullptr, nullptr);
    return out;
#else
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
#endif
}

// An empty path comes back empty instead of turning into the folder itself. On Linux, "lib/app.so"
// against "/opt/x" gives "/opt/x/lib/app.so".
std::string resolveAgainst(const std::string& folder, const std::string& path) {
#ifdef _WIN32
    const bool absolute = (path.size() >= 3 && path[1] == ':' && (path[2] == '\\' || path[2] == '/')) ||
                          (path.size() >= 2 && path[0] == '\\' && path[1] == '\\');
    const char separator = '\\';
#else
    const bool absolute = !path.empty() && path[0] == '/';
    const char separator = '/';
#endif
    if (absolute || path.empty()) return path;
    return folder + separator + path;
}

bool isIcuDataFile(const std::string& path, std::string* reason) {
    std::FILE* f = nullptr;
#ifdef _WIN32
    int n = MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, nullptr, 0);
    std::wstring wide(n, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, wide.data(), n);
    f = _wfopen(wide.c_str(), L"rb");
#else
    f = std::fopen(path.c_str(), "rb");
#endif
    if (!f) {
        *reason = "missing";
        return false;
    }
    unsigned char head[16] = {};
    const size_t got = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    // ICU's common data begins with its header size and the two magic bytes 0xda 0x27.
    const unsigned headerSize = head[0] | (head[1] << 8);
    // The size is read low byte first: a file starting 20 00 da 27 has headerSize 32 and passes if
    // 16 bytes could be read. Shorter files fail whatever they hold.
    if (got < sizeof head || head[2] != 0xda || head[3] != 0x27 || headerSize < sizeof head) {
        *reason = "not ICU data";
        return false;
    }
    return true;
}

// Members are assigned before the checks, so after a false result the object is half filled and is
// to be discarded. The asset folder is resolved but not looked up on disk.
bool EngineCore::configure(const TavrinEngineProject& project, std::string& error) {
    if (!project.code_library || !*project.code_library) {
        error = "no code library";
        return false;
    }
    const std::string folder = programFolder();
    m_codeLibrary = resolveAgainst(folder, project.code_library);
    m_assetFolder = project.asset_folder ? resolveAgainst(folder, project.asset_folder) : std::string();
    m_icuData = project.icu_data_file ? resolveAgainst(folder, project.icu_data_file) : std::string();
    m_entryPoint = project.entry_point && *project.entry_point ? project.entry_point : "tavrin_app_main";
    m_arguments.clear();
    m_arguments.push_back(programPath());
    for (int i = 0; i < project.entry_argument_count; ++i) {
        // A null array or element becomes "", which keeps the count: two arguments {"a", NULL}
        // give argc 3 with the program path.
        const char* a = project.entry_arguments ? project.entry_arguments[i] : nullptr;
        m_arguments.emplace_back(a ? a : "");
    }
    if (!fileExists(m_codeLibrary)) {
        error = "code library missing: " + m_codeLibrary;
        return false;
    }
    // The pointer decides, not the resolved text: NULL skips the check, while "" goes through it
    // and fails as missing.
    if (project.icu_data_file) {
        std::string reason;
        if (!isIcuDataFile(m_icuData, &reason)) {
            error = "ICU data file " + reason + ": " + m_icuData;
            return false;
        }
    }
    return true;
}

// The entry point takes char**, so it gets writable copies that live until it returns. argc leaves
// out the closing null pointer.
int EngineCore::callEntryPoint(TavrinEntryPointFn entry) {
    std::vector<std::vector<char>> storage;
    std::vector<char*> argv;
    for (const auto& a : m_arguments) {
        storage.emplace_back(a.begin(), a.end());
        storage.back().push_back('\0');
    }
    for (auto& s : storage) argv.push_back(s.data());
    argv.push_back(nullptr);
    return entry(int(storage.size()), argv.data());
}

// The same name gives the same pointer, valid as long as the engine. A null name shares the entry
// of "".
TavrinRegistrar* EngineCore::registrar(TavrinEngine* engine, const char* name) {
    const std::string key = name ? name : "";
    auto it = m_registrars.find(key);
    if (it == m_registrars.end()) {
        auto r = std::make_unique<TavrinRegistrar>();
        r->name = key;
        r->engine = engine;
        it = m_registrars.emplace(key, std::move(r)).first;
    }
    return it->second.get();
}

// Handlers are kept per channel for the whole engine, so a second registrar that sets the same
// channel replaces the first one's handler. A null handler removes it.
void EngineCore::setHandler(const std::string& channel, TavrinMessageHandler handler, void* userData) {
    if (handler)
        m_handlers[channel] = Handler{handler, userData};
    else
        m_handlers.erase(channel);
}

bool EngineCore::dispatch(const std::string& channel, const uint8_t* message, size_t size, Reply& reply) {
    auto it = m_handlers.find(channel);
    if (it == m_handlers.end()) return false;
    // The responder lives on this stack frame, so it is dead once the handler has returned.
    TavrinResponder responder{&reply};
    it->second.fn(channel.c_str(), message, size, &responder, it->second.userData);
    return true;
}

void handOver(const Reply& reply, uint8_t** out, size_t* outSize) {
    if (out) {
        *out = static_cast<uint8_t*>(std::malloc(reply.bytes.size() + 1));
        if (*out && !reply.bytes.empty()) std::memcpy(*out, reply.bytes.data(), reply.bytes.size());
        if (*out) (*out)[reply.bytes.size()] = 0;
    }
    if (outSize) *outSize = reply.bytes.size();
}

}  // namespace tavrin::engine

using namespace tavrin::engine;

extern "C" {

TAVRIN_ENGINE_API const char* tavrin_registrar_name(const TavrinRegistrar* registrar) {
    return registrar ? registrar->name.c_str() : "";
}

TAVRIN_ENGINE_API void tavrin_responder_send(TavrinResponder* responder, const uint8_t* reply, size_t size) {
    // The first answer wins; further ones are ignored, even if the first was empty.
    if (!responder || !responder->reply || responder->reply->answered) return;
    responder->reply->answered = true;
    if (reply && size) responder->reply->bytes.assign(reply, reply + size);
}

// Freed here so that malloc and free come from the same C runtime.
TAVRIN_ENGINE_API void tavrin_app_free_reply(uint8_t* reply) { std::free(reply); }

}  // extern "C"

// The engine layer on Linux: loads the app's code library with dlopen and runs its entry point on the
// calling thread. The app opens its own windows, so there is no view controller here.
#include "engine_core.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>

using namespace tavrin::engine;

// After a successful create, library and entry are both set. ran turns true once and is not reset,
// so an engine runs its entry point at most once.
struct TavrinEngine {
    EngineCore core;
    void* library = nullptr;
    TavrinEntryPointFn entry = nullptr;
    bool ran = false;
};

namespace {
// The engine whose entry point is being run. tavrin_app_send_message takes no engine argument and
// finds it here, so outside a run messages return -1.
TavrinEngine* g_running = nullptr;
}

namespace tavrin::engine {

std::string programPath() {
    char buffer[PATH_MAX];
    // readlink writes no terminating zero, so the string is built from the returned length. A
    // failure gives an empty path.
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return {};
    return std::string(buffer, size_t(n));
}

std::string programFolder() {
    // "/opt/app/run" gives "/opt/app"; with no slash, or no path at all, the folder is empty.
    const std::string path = programPath();
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

bool fileExists(const std::string& path) {
    // stat follows symbolic links, so a link to a regular file counts as a file.
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool isDirectory(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace tavrin::engine

extern "C" {

// Checks run from cheap to costly, and each failure undoes what the earlier steps acquired before
// it returns NULL.
TAVRIN_ENGINE_API TavrinEngine* tavrin_engine_create(const TavrinEngineProject* project) {
    if (!project) return nullptr;
    auto engine = new TavrinEngine;
    std::string error;
    if (!engine->core.configure(*project, error)) {
        std::fprintf(stderr, "tavrin engine: %s\n", error.c_str());
        TAVRIN_JOURNAL("engine_create failed: %s", error.c_str());
        delete engine;
        return nullptr;
    }
    // RTLD_NOW resolves function symbols up front, so an undefined one fails here and not in the
    // middle of a run. RTLD_LOCAL keeps the app's symbols from satisfying libraries loaded later.
    // The path contains a slash, so dlopen does not search the library directories.
    engine->library = dlopen(engine->core.codeLibraryPath().c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!engine->library) {
        const char* why = dlerror();
        std::fprintf(stderr, "tavrin engine: cannot load %s: %s\n", engine->core.codeLibraryPath().c_str(),
                     why ? why : "unknown error");
        TAVRIN_JOURNAL("engine_create failed: code library does not load");
        delete engine;
        return nullptr;
    }
    engine->entry = reinterpret_cast<TavrinEntryPointFn>(dlsym(engine->library, engine->core.entryPointName().c_str()));
    if (!engine->entry) {
        std::fprintf(stderr, "tavrin engine: %s has no entry point %s\n", engine->core.codeLibraryPath().c_str(),
                     engine->core.entryPointName().c_str());
        TAVRIN_JOURNAL("engine_create failed: no entry point");
        dlclose(engine->library);
        delete engine;
        return nullptr;
    }
    TAVRIN_JOURNAL("engine_create ok %s", engine->core.codeLibraryPath().c_str());
    return engine;
}

TAVRIN_ENGINE_API void tavrin_engine_destroy(TavrinEngine* engine) {
    if (!engine) return;
    TAVRIN_JOURNAL("engine_destroy");
    // Without this, a later message from the app would reach a deleted engine; with it the sender
    // gets -1.
    if (g_running == engine) g_running = nullptr;
    // The app's library may have registered exit handlers and thread-local destructors: it stays mapped.
    delete engine;
}

TAVRIN_ENGINE_API int tavrin_engine_run_on_current_thread(TavrinEngine* engine) {
    if (!engine || engine->ran) return -1;
    // Set before the call, so a nested attempt from inside the entry point also gets -1.
    engine->ran = true;
    g_running = engine;
    TAVRIN_JOURNAL("entry_point call");
    const int result = engine->core.callEntryPoint(engine->entry);
    TAVRIN_JOURNAL("entry_point returned %d", result);
    // The engine itself is not touched after the entry point returns; only the global is reset.
    g_running = nullptr;
    return result;
}

TAVRIN_ENGINE_API const char* tavrin_engine_code_library_path(const TavrinEngine* engine) {
    return engine ? engine->core.codeLibraryPath().c_str() : "";
}

// The registrar belongs to the engine and dies with it, so the caller neither frees it nor keeps
// it past tavrin_engine_destroy.
TAVRIN_ENGINE_API TavrinRegistrar* tavrin_engine_get_registrar(TavrinEngine* engine, const char* name) {
    if (!engine) return nullptr;
    TAVRIN_JOURNAL("get_registrar %s", name ? name : "");
    return engine->core.registrar(engine, name);
}

// A null handler is passed on and clears the channel, whichever registrar had set it.
TAVRIN_ENGINE_API void tavrin_registrar_set_message_handler(TavrinRegistrar* registrar, const char* channel,
                                                            TavrinMessageHandler handler, void* userData) {
    if (!registrar || !registrar->engine || !channel) return;
    TAVRIN_JOURNAL("set_message_handler %s %s", registrar->name.c_str(), channel);
    registrar->engine->core.setHandler(channel, handler, userData);
}

// The app runs on the launcher's only thread: the handler answers right away, on that thread.
TAVRIN_ENGINE_API int tavrin_app_send_message(const char* channel, const uint8_t* message, size_t size,
                                              uint8_t** reply, size_t* replySize) {
    // On either -1 result the caller's reply and replySize are left untouched, so they must not be
    // read or freed then.
    if (!g_running || !channel) return -1;
    Reply answer;
    if (!g_running->core.dispatch(channel, message, size, answer)) {
        TAVRIN_JOURNAL("message %s: no handler", channel);
        return -1;
    }
    TAVRIN_JOURNAL("message %s: answered %llu bytes", channel, (unsigned long long)answer.bytes.size());
    handOver(answer, reply, replySize);
    return 0;
}

// The streams are flushed but not reopened here.
TAVRIN_ENGINE_API void tavrin_engine_resync_output_streams(void) {
    TAVRIN_JOURNAL("resync_output_streams");
    std::fflush(stdout);
    std::fflush(stderr);
}

}  // extern "C"

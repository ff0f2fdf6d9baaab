// The part of the engine layer that both platforms share: the project's resolved paths and arguments,
// the registrars and their message channels, the journal.
#pragma once

#include "tavrin_engine.h"

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <mutex>
#endif

namespace tavrin::engine {

class Lock {
public:
    Lock();
    ~Lock();
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;
    void lock();
    void unlock();

private:
#ifdef _WIN32
    CRITICAL_SECTION m_section;
#else
    std::mutex m_mutex;
#endif
};

class Locker {
public:
    explicit Locker(Lock& lock) : m_lock(lock) { m_lock.lock(); }
    ~Locker() { m_lock.unlock(); }
    Locker(const Locker&) = delete;
    Locker& operator=(const Locker&) = delete;

private:
    Lock& m_lock;
};

// A numbered journal of every call into the layer, written only when TAVRIN_ENGINE_JOURNAL names a file.
class Journal {
public:
    static Journal& instance();
    bool enabled() const { return m_file != nullptr; }
    void write(const char* format, ...) __attribute__((format(printf, 2, 3)));

private:
    Journal();
    std::FILE* m_file = nullptr;
    int m_count = 0;
    Lock m_lock;
};

#define TAVRIN_JOURNAL(...)                                                          \
    do {                                                                             \
        if (::tavrin::engine::Journal::instance().enabled())                         \
            ::tavrin::engine::Journal::instance().write(__VA_ARGS__);                \
    } while (0)

// Reads an environment switch of the layer ("" when unset).
std::string environmentValue(const char* name);

// The folder of the running program, UTF-8, without a trailing separator.
std::string programFolder();
// The running program's own path, UTF-8.
std::string programPath();
// `path` resolved against `folder` unless it is absolute.
std::string resolveAgainst(const std::string& folder, const std::string& path);
bool fileExists(const std::string& path);
bool isDirectory(const std::string& path);
// Whether the file begins with the header of an ICU common data file.
bool isIcuDataFile(const std::string& path, std::string* reason);

// What a message channel answers.
struct Reply {
    bool answered = false;
    std::vector<uint8_t> bytes;
};

}  // namespace tavrin::engine

struct TavrinResponder {
    tavrin::engine::Reply* reply;
};

struct TavrinRegistrar {
    std::string name;
    TavrinEngine* engine = nullptr;
#ifdef _WIN32
    struct Delegate {
        TavrinTopLevelDelegate fn;
        void* userData;
    };
    std::vector<Delegate> delegates;
#endif
};

namespace tavrin::engine {

// The shared state of an engine.
class EngineCore {
public:
    // Copies and checks the project. On failure `error` says why.
    bool configure(const TavrinEngineProject& project, std::string& error);

    const std::string& codeLibraryPath() const { return m_codeLibrary; }
    const std::string& icuDataPath() const { return m_icuData; }
    const std::string& assetFolder() const { return m_assetFolder; }
    const std::string& entryPointName() const { return m_entryPoint; }

    // Calls the entry point with argv[0] = program path and the project's arguments.
    int callEntryPoint(TavrinEntryPointFn entry);

    TavrinRegistrar* registrar(TavrinEngine* engine, const char* name);
    const std::map<std::string, std::unique_ptr<TavrinRegistrar>>& registrars() const { return m_registrars; }
    void setHandler(const std::string& channel, TavrinMessageHandler handler, void* userData);
    // Runs the channel's handler; false when none is set.
    bool dispatch(const std::string& channel, const uint8_t* message, size_t size, Reply& reply);

private:
    struct Handler {
        TavrinMessageHandler fn;
        void* userData;
    };
    std::string m_assetFolder, m_icuData, m_codeLibrary, m_entryPoint;
    std::vector<std::string> m_arguments;
    std::map<std::string, std::unique_ptr<TavrinRegistrar>> m_registrars;
    std::map<std::string, Handler> m_handlers;
};

// Copies a reply into memory that tavrin_app_free_reply releases.
void handOver(const Reply& reply, uint8_t** out, size_t* outSize);

}  // namespace tavrin::engine

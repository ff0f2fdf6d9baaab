// A tiny code library for the launcher's tests: records what its entry point receives.
//   TAVRIN_TEST_APP_RECORD  file to write "argc=N" and one argument a line into
//   TAVRIN_TEST_APP_CHANNEL channel to send "ping" on; the reply is recorded
//   TAVRIN_TEST_APP_TAG     text recorded as "tag=..." (tells two copies of the library apart)
//   TAVRIN_TEST_APP_EXIT    the entry point's result (default 0)
#include "tavrin_engine.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" __attribute__((visibility("default"))) int tavrin_app_main(int argc, char** argv) {
    const char* recordPath = std::getenv("TAVRIN_TEST_APP_RECORD");
    std::FILE* f = recordPath ? std::fopen(recordPath, "wb") : nullptr;
    if (f) {
        if (const char* tag = std::getenv("TAVRIN_TEST_APP_TAG")) std::fprintf(f, "tag=%s\n", tag);
        std::fprintf(f, "argc=%d\n", argc);
        for (int i = 0; i < argc; ++i) std::fprintf(f, "%s\n", argv[i]);
        std::fprintf(f, "argv_end=%s\n", argv[argc] == nullptr ? "null" : "set");
    }
    if (const char* channel = std::getenv("TAVRIN_TEST_APP_CHANNEL")) {
        uint8_t* reply = nullptr;
        size_t size = 0;
        const int rc = tavrin_app_send_message(channel, reinterpret_cast<const uint8_t*>("ping"), 4, &reply, &size);
        if (f) std::fprintf(f, "reply=%d:%.*s\n", rc, int(size), rc == 0 ? reinterpret_cast<char*>(reply) : "");
        if (rc == 0) tavrin_app_free_reply(reply);
    }
    if (f) std::fclose(f);
    const char* code = std::getenv("TAVRIN_TEST_APP_EXIT");
    return code ? std::atoi(code) : 0;
}

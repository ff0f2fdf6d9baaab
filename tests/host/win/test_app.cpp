// A code library of ours in place of the app (deployed as data\app.so): its entry point records what it
// receives and, when asked, talks to the host's components through the engine's channels.
//   TAVRIN_TEST_APP_RECORD  file to write: "argc=N", "arg0=<UTF-8 hex>", "arg=<UTF-8 hex>" per argument,
//                           "reply <channel> <rc> <hex>" per request, "done"
//   TAVRIN_TEST_APP_CLOUD   when set, sends the cloud-service core requests below and one request to
//                           every component channel and to a messaging channel
#include "message_codec.h"
#include "tavrin_engine.h"

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::wstring env(const wchar_t* name) {
    wchar_t buffer[2048];
    const DWORD n = GetEnvironmentVariableW(name, buffer, 2048);
    return n > 0 && n < 2048 ? std::wstring(buffer, n) : std::wstring();
}

std::string hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

void send(std::FILE* f, const char* channel, const std::string& request) {
    uint8_t* reply = nullptr;
    size_t size = 0;
    const int rc = tavrin_app_send_message(channel, reinterpret_cast<const uint8_t*>(request.data()), request.size(),
                                           &reply, &size);
    std::string answer;
    if (rc == 0) {
        answer.assign(reinterpret_cast<char*>(reply), size);
        tavrin_app_free_reply(reply);
    }
    std::fprintf(f, "reply %s %d %s\n", channel, rc, hex(answer).c_str());
}

std::string request(const std::string& method, std::initializer_list<std::pair<std::string, std::string>> fields) {
    tavrin::cloudcore::Message m{method, {}};
    for (const auto& f : fields) m.add(f.first, f.second);
    return tavrin::cloudcore::encode(m);
}

}  // namespace

extern "C" __declspec(dllexport) int tavrin_app_main(int argc, char** argv) {
    const std::wstring path = env(L"TAVRIN_TEST_APP_RECORD");
    if (path.empty()) return 0;
    const std::wstring partial = path + L".part";
    std::FILE* f = _wfopen(partial.c_str(), L"wb");
    if (!f) return 2;
    std::fprintf(f, "argc=%d\n", argc);
    for (int i = 0; i < argc; ++i) std::fprintf(f, "%s=%s\n", i == 0 ? "arg0" : "arg", hex(argv[i]).c_str());
    std::fprintf(f, "argv_end=%s\n", argv[argc] ? "set" : "null");
    if (!env(L"TAVRIN_TEST_APP_CLOUD").empty()) {
        const char* core = "tavrin/cloud_core";
        const std::pair<std::string, std::string> options[] = {
            {"apiKey", "key-1"}, {"appId", "1:100:windows:abc"}, {"messagingSenderId", "100"}, {"projectId", "tavrin-demo"}};
        send(f, core, request("initializeCore", {}));
        send(f, core, request("initializeApp", {options[0], options[1], options[2]}));  // no projectId
        send(f, core, request("initializeApp", {options[0], options[1], options[2], options[3]}));
        send(f, core, request("initializeApp", {{"name", "[DEFAULT]"}, options[0], options[1], options[2], options[3]}));
        send(f, core, request("initializeApp", {{"apiKey", "key-2"}, options[1], options[2], options[3]}));
        send(f, core, request("initializeApp", {{"name", "second=app\nx"}, options[0], options[1], options[2], options[3],
                                                {"storageBucket", "tavrin-demo.appspot.com"}}));
        send(f, core, request("initializeCore", {}));
        send(f, core, "initializeApp\nbroken line without equals\n");
        for (const char* channel : {"tavrin/deep_links", "tavrin/connectivity", "tavrin/file_selector",
                                    "tavrin/secure_storage", "tavrin/share", "tavrin/url_launcher", "tavrin/messaging"})
            send(f, channel, "check\n");
    }
    std::fprintf(f, "done\n");
    std::fclose(f);
    MoveFileExW(partial.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
    return 0;
}

#pragma once
// A local stand-in of the hosted backend on loopback: remote procedures, the "schools" table read, the sign-in
// function, signing out and signed storage addresses. It answers from a scenario and records every request.
//
// Scenario (JSON object):
//   "procedures": { NAME: ENTRY }            POST /rest/v1/rpc/NAME, matched on the JSON body
//   "functions":  { NAME: ENTRY }            POST /functions/v1/NAME, matched on the JSON body
//   "tables":     { NAME: [rows] | ENTRY }   GET /rest/v1/NAME?select=a,b&col=eq.v&limit=n (rows are filtered)
//   "auth":       { "logout": ENTRY }        POST /auth/v1/logout (default: 204, empty)
//   "storage":    { "files": { PATH: {"content_type": T, "text": S} }, "put": ENTRY }
//                 PUT /storage/v1/object/upload/sign/PATH stores the body; GET /storage/v1/object/sign/PATH
//                 and GET /storage/v1/object/public/PATH serve it
//   ENTRY = { "replies": [ REPLY with "match": {param: value, ...} ], "default": REPLY } or a REPLY itself.
//   REPLY = { "status": 200, "body": JSON }            the JSON reply (missing body: null)
//         | { "status": 400, "error": {"code", "message", "details", "hint"} }
//         | { "status": 500, "raw": "text", "content_type": "text/html" }   any body as it is
//         plus "delay_ms": N (answer later) or "never": true (no answer until the server stops).
//   In every text of a reply, "{{base_url}}" becomes the server's address and "{{param.NAME}}" the text of
//   the request's parameter NAME.
// An unknown procedure answers 404 {"code": "PGRST202", ...}.
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tavrin::dev {

using DevJson = nlohmann::ordered_json;

struct RecordedRequest {
    std::string method;
    std::string path;                                  // without the query
    std::string query;                                 // after '?', as sent
    std::multimap<std::string, std::string> headers;   // names as sent
    std::string body;
    int64_t atMs = 0;                                  // ms since the server started (steady clock)
    int remotePort = 0;

    // The procedure name for POST /rest/v1/rpc/NAME, else "".
    std::string procedure() const;
    // The first value of a header, matched without regard to case; "" when absent.
    std::string header(const std::string& name) const;
    // The body decoded as JSON (null when empty or not JSON).
    DevJson json() const;
};

struct StoredFile {
    std::string contentType;
    std::string bytes;
};

class DevBackend {
public:
    DevBackend();
    ~DevBackend();
    DevBackend(const DevBackend&) = delete;
    DevBackend& operator=(const DevBackend&) = delete;

    // Replaces the scenario (may be called while running). Throws std::invalid_argument on a non-object.
    void setScenario(DevJson scenario);
    void loadScenarioFile(const std::string& path);
    // Sets or replaces the entry of one procedure.
    void setProcedure(const std::string& name, DevJson entry);

    // Starts serving on host:port (port 0: an ephemeral port) on a thread of its own; gives the port.
    // Throws std::runtime_error when it cannot listen.
    int start(int port = 0, const std::string& host = "127.0.0.1");
    // Releases every waiting reply and stops; also done by the destructor.
    void stop();
    // Runs in the calling thread until stop() (the program's main loop).
    void serveForever(int port, const std::string& host = "127.0.0.1");

    int port() const { return m_port; }
    std::string baseUrl() const;

    std::vector<RecordedRequest> requests() const;
    // The procedure names of the recorded rpc requests, in order.
    std::vector<std::string> procedures() const;
    void clearRequests();
    // TCP connections accepted since the start (or the last reset).
    int connectionCount() const { return m_connections.load(); }
    void resetConnectionCount() { m_connections = 0; }
    std::optional<StoredFile> storedFile(const std::string& path) const;

    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
    int m_port = 0;
    std::atomic<int> m_connections{0};
};

}  // namespace tavrin::dev

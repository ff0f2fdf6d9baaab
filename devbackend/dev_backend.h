#pragma once
// A local stand-in of the hosted backend on loopback: remote procedures, the "schools" table read, the sign-in
// function, signing out and signed storage addresses. It answers from a scenario and records every request.
//
// Scenario (JSON object):
//   "procedures": { NAME: ENTRY }            POST /rest/v1/rpc/NAME, matched on the JSON body
//   "functions":  { NAME: ENTRY }            POST /functions/v1/NAME, matched on the JSON body
//   "tables":     { NAME: [rows] | ENTRY }   GET /rest/v1/NAME?select=a,b&col=eq.v&limit=n (rows are filtered)
//   "auth":       { "logout": ENTRY }        POST /auth/v1/logout (default: 204, empty)
//   "storage":    { "files": { PATH: {"content_type": T, "text": S | "base64": B} }, "put": ENTRY }
//                 PUT /storage/v1/object/upload/sign/PATH stores the body; GET /storage/v1/object/sign/PATH
//                 and GET /storage/v1/object/public/PATH serve it. A file's bytes are its "text", or its
//                 "base64" (binary files: images, PDF documents). A "put" reply matched on {"path": PATH}
//                 whose status is not 200, or that is delayed ("delay_ms", "never"), is sent as it is and
//                 stores nothing.
//   ENTRY = { "replies": [ REPLY with "match": {param: value, ...} ], "default": REPLY } or a REPLY itself.
//   REPLY = { "status": 200, "body": JSON }            the JSON reply (missing body: null)
//         | { "status": 400, "error": {"code", "message", "details", "hint"} }
//         | { "status": 500, "raw": "text", "content_type": "text/html" }   any body as it is
//         | { "repeat": "text", "bytes": N }   a body of N bytes, the text over and over, with its Content-Length
//           (plus "chunked": true: the same without a length, chunk after chunk), or { "repeat": "text",
//           "endless": true } chunks without end, until the client hangs up, the server stops or "for_ms"
//           (default 60000) has passed; "status" (200) and "content_type" as for "raw" (default
//           application/octet-stream, which is sent uncompressed; a JSON or text type is gzipped when the client
//           accepts it)
//         A redirect: any reply with a 3xx "status" and "headers": {"Location": URL} (e.g. "raw": "").
//         plus "headers": {NAME: VALUE} (added to the reply), "delay_ms": N (answer later), "never": true (no answer until the server stops or releaseWaiting();
//         then an empty 503) or "hold": true (the reply as written, sent once releaseWaiting() is called).
//         A JSON reply may add "within": {"key": K, "from": P1, "to": P2}: only the rows of its body whose member
//         K lies between the request's parameters P1 and P2 (inclusive) are sent, all three read as UTC times
//         written "yyyy-MM-ddTHH:mm:ss[.fff]Z" (a row without such a K is left out; a missing parameter sets no
//         bound).
//   In every text of a reply, "{{base_url}}" becomes the server's address and "{{param.NAME}}" the text of
//   the request's parameter NAME.
// An unknown procedure answers 404 {"code": "PGRST202", ...}.
//
// Days relative to today: in every text of a scenario (object keys and values, anywhere: replies, match
// values, table rows, stored files; alone or inside a longer text such as "{{today}}T08:30:00Z"),
// "{{today}}" becomes the day the stand-in started, "{{today+N}}" N days later and "{{today-N}}" N days
// earlier (N: 1 to 5 digits), written yyyy-MM-dd. Today is the device-local date read once, when the
// DevBackend is made; setToday() gives another one (tests), and applies to the scenario already set. Any
// other "{{...}}" text is left as it is.
//
// Scenario fragments: loadScenarioFile("X.json") (and readScenarioFile) reads X.json, then every "*.json"
// file directly inside the folder "X.d" beside it (names starting with '.' skipped, subfolders not read),
// in the byte order of their file names ("10-caisse.json" before "20-parent.json"; a two-digit prefix
// keeps the order plain). Each fragment is a scenario object itself; it is merged into what came before:
//   - "procedures", "functions", "auth" (per NAME), "tables" (per NAME, when an ENTRY) and "storage.put":
//     a NAME seen for the first time is added as it is. For a NAME already there, the "replies" are
//     appended in file order, and the first reply whose "match" fits the request wins (a reply without
//     "match", or with an empty one, fits every request, so a later file can answer before an earlier
//     file's default). An entry written as a bare REPLY counts as a "default". At most one file may give
//     the default of a NAME: a second one fails the load, naming both files.
//   - "tables" NAME given as [rows] in both: the rows are appended in file order. A table given as rows in
//     one file and as an ENTRY in another fails the load.
//   - "storage.files": a PATH given by two files fails the load.
//   - any other top-level key of a fragment, or a fragment that is not a JSON object, fails the load.
// Failures throw std::runtime_error naming the file. Fragments apply only to files: setScenario() takes
// the object as it is.
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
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
    // Reads a scenario file with its fragments (see above) and sets it.
    void loadScenarioFile(const std::string& path);
    // The scenario of a file with its fragments merged, without setting it.
    static DevJson readScenarioFile(const std::string& path);
    // Merges scenarios by the rules above, in the order given: (name for messages, scenario). The first is
    // the base file. Throws std::runtime_error on a conflict.
    static DevJson mergeScenarios(const std::vector<std::pair<std::string, DevJson>>& files);
    // Sets or replaces the entry of one procedure.
    void setProcedure(const std::string& name, DevJson entry);
    // The day "{{today}}" stands for. Setting it fills the placeholders again from the scenario as it was
    // given (stored files go back to the scenario's).
    void setToday(std::chrono::year_month_day day);
    std::chrono::year_month_day today() const;
    // "{{today}}", "{{today+N}}", "{{today-N}}" filled in one text.
    static std::string fillDays(const std::string& text, std::chrono::year_month_day today);

    // Starts serving on host:port (port 0: an ephemeral port) on a thread of its own; gives the port.
    // Throws std::runtime_error when it cannot listen.
    int start(int port = 0, const std::string& host = "127.0.0.1");
    // Lets the replies to every request received so far that are held back by "never" (an empty 503) or
    // "hold" (the reply as written) go now; later requests wait for the next call.
    void releaseWaiting();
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

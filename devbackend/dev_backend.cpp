#include "dev_backend.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace tavrin::dev {

namespace {

using Clock = std::chrono::steady_clock;

// The server's pool of worker threads; each accepted TCP connection is one task, so counting the tasks
// counts the connections.
class CountingQueue : public httplib::TaskQueue {
public:
    CountingQueue(size_t threads, std::atomic<int>& counter) : m_pool(threads), m_counter(counter) {}
    void enqueue(std::function<void()> fn) override {
        ++m_counter;
        m_pool.enqueue(std::move(fn));
    }
    void shutdown() override { m_pool.shutdown(); }

private:
    httplib::ThreadPool m_pool;
    std::atomic<int>& m_counter;
};

std::string jsonText(const DevJson& v) {
    if (v.is_string()) return v.get<std::string>();
    if (v.is_null()) return "";
    return v.dump();
}

void replaceAll(std::string& s, const std::string& from, const std::string& to) {
    for (size_t pos = s.find(from); pos != std::string::npos; pos = s.find(from, pos + to.size())) {
        s.replace(pos, from.size(), to);
    }
}

// Fills "{{base_url}}" and "{{param.NAME}}" in every text of a reply.
void fillTemplates(DevJson& v, const std::string& baseUrl, const DevJson& params) {
    if (v.is_string()) {
        std::string s = v.get<std::string>();
        if (s.find("{{") == std::string::npos) return;
        replaceAll(s, "{{base_url}}", baseUrl);
        // The search goes on after each value put in, so a value that itself holds "{{param." is kept.
        for (size_t pos = s.find("{{param."); pos != std::string::npos; pos = s.find("{{param.", pos)) {
            const size_t end = s.find("}}", pos);
            if (end == std::string::npos) break;
            const std::string name = s.substr(pos + 8, end - pos - 8);
            std::string value;
            if (params.is_object() && params.contains(name)) value = jsonText(params[name]);
            s.replace(pos, end + 2 - pos, value);
            pos += value.size();
        }
        v = s;
    } else if (v.is_structured()) {
        for (auto& child : v) fillTemplates(child, baseUrl, params);
    }
}

// A UTC time text "yyyy-MM-ddTHH:mm:ss[.fff]Z" written with milliseconds, so that two such texts compare as
// their times do; "" for any other value.
std::string utcMillis(const DevJson& v) {
    if (!v.is_string()) return {};
    std::string s = v.get<std::string>();
    if (s.size() < 20 || s.back() != 'Z' || s[10] != 'T') return {};
    if (s.find('.') == std::string::npos) s.insert(s.size() - 1, ".000");
    return s.size() == 24 ? s : std::string();
}

// The rows of a body whose member `within.key` lies between the request's parameters `within.from` and
// `within.to` (both inclusive), all read as UTC times (utcMillis); a row without such a time is left out.
DevJson keepWithin(DevJson body, const DevJson& within, const DevJson& params) {
    if (!body.is_array() || !within.is_object() || !params.is_object()) return body;
    const std::string key = within.value("key", "");
    const std::string from = utcMillis(params.value(within.value("from", ""), DevJson(nullptr)));
    const std::string to = utcMillis(params.value(within.value("to", ""), DevJson(nullptr)));
    DevJson kept = DevJson::array();
    for (const DevJson& row : body) {
        if (!row.is_object() || !row.contains(key)) continue;
        const std::string at = utcMillis(row[key]);
        if (at.empty() || (!from.empty() && at < from) || (!to.empty() && at > to)) continue;
        kept.push_back(row);
    }
    return kept;
}

bool matches(const DevJson& match, const DevJson& params) {
    if (!match.is_object()) return true;
    for (const auto& [key, value] : match.items()) {
        if (!params.is_object() || !params.contains(key) || params[key] != value) return false;
    }
    return true;
}

// The reply of an entry for these parameters; nothing when the entry has none for them.
std::optional<DevJson> chooseReply(const DevJson& entry, const DevJson& params) {
    if (!entry.is_object()) return std::nullopt;
    if (!entry.contains("replies") && !entry.contains("default")) return entry;
    if (entry.contains("replies") && entry["replies"].is_array()) {
        for (const DevJson& reply : entry["replies"]) {
            if (matches(reply.value("match", DevJson::object()), params)) return reply;
        }
    }
    if (entry.contains("default")) return entry["default"];
    return std::nullopt;
}

std::chrono::year_month_day localToday() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return std::chrono::year_month_day{std::chrono::year{local.tm_year + 1900},
                                       std::chrono::month{static_cast<unsigned>(local.tm_mon + 1)},
                                       std::chrono::day{static_cast<unsigned>(local.tm_mday)}};
}

std::string dayText(std::chrono::year_month_day day) {
    char out[16];
    std::snprintf(out, sizeof out, "%04d-%02u-%02u", static_cast<int>(day.year()), static_cast<unsigned>(day.month()),
                  static_cast<unsigned>(day.day()));
    return out;
}

// The same value with the day placeholders filled in every text, keys included.
DevJson fillDaysIn(const DevJson& v, std::chrono::year_month_day today) {
    if (v.is_string()) return DevBackend::fillDays(v.get<std::string>(), today);
    if (v.is_array()) {
        DevJson out = DevJson::array();
        for (const DevJson& child : v) out.push_back(fillDaysIn(child, today));
        return out;
    }
    if (v.is_object()) {
        DevJson out = DevJson::object();
        for (const auto& [key, child] : v.items()) out[DevBackend::fillDays(key, today)] = fillDaysIn(child, today);
        return out;
    }
    return v;
}

// ---- scenario fragments ----

bool isEntry(const DevJson& v) { return v.is_object() && (v.contains("replies") || v.contains("default")); }

class ScenarioMerger {
public:
    void add(const std::string& file, const DevJson& fragment) {
        if (!fragment.is_object()) throw std::runtime_error(file + ": a scenario is a JSON object");
        for (const auto& [section, content] : fragment.items()) {
            if (section == "procedures" || section == "functions" || section == "auth") {
                mergeEntries(file, section, content);
            } else if (section == "tables") {
                mergeTables(file, content);
            } else if (section == "storage") {
                mergeStorage(file, content);
            } else {
                throw std::runtime_error(file + ": unknown section \"" + section + "\"");
            }
        }
    }
    DevJson take() { return std::move(m_out); }

private:
    DevJson& section(const std::string& name) {
        if (!m_out.contains(name)) m_out[name] = DevJson::object();
        return m_out[name];
    }
    static void needObject(const std::string& file, const std::string& what, const DevJson& v) {
        if (!v.is_object()) throw std::runtime_error(file + ": \"" + what + "\" must be a JSON object");
    }

    void mergeEntries(const std::string& file, const std::string& name, const DevJson& content) {
        needObject(file, name, content);
        DevJson& into = section(name);
        for (const auto& [key, entry] : content.items()) mergeEntry(file, name + " " + key, into, key, entry);
    }

    // One ENTRY (or bare REPLY) under `key` of `into`; `what` names it in messages ("procedures NAME").
    void mergeEntry(const std::string& file, const std::string& what, DevJson& into, const std::string& key,
                    const DevJson& entry) {
        if (!entry.is_object()) throw std::runtime_error(file + ": " + what + " must be a JSON object");
        const bool entryForm = isEntry(entry);
        if (entryForm && entry.contains("replies") && !entry["replies"].is_array()) {
            throw std::runtime_error(file + ": " + what + ": \"replies\" must be a list");
        }
        const bool givesDefault = !entryForm || entry.contains("default");
        if (givesDefault) {
            const auto [owner, fresh] = m_defaultOwner.emplace(what, file);
            if (!fresh) {
                throw std::runtime_error(file + ": " + what + " already has a default reply, from " + owner->second +
                                         "; give this one as a reply (with \"match\") instead");
            }
        }
        if (!into.contains(key)) {
            into[key] = entry;
            return;
        }
        DevJson& target = into[key];
        if (!isEntry(target)) target = DevJson{{"replies", DevJson::array()}, {"default", target}};
        if (!target.contains("replies")) target["replies"] = DevJson::array();
        if (entryForm) {
            if (entry.contains("replies")) {
                for (const DevJson& reply : entry["replies"]) target["replies"].push_back(reply);
            }
            if (entry.contains("default")) target["default"] = entry["default"];
        } else {
            target["default"] = entry;
        }
    }

    void mergeTables(const std::string& file, const DevJson& content) {
        needObject(file, "tables", content);
        DevJson& into = section("tables");
        for (const auto& [name, table] : content.items()) {
            const bool hadIt = into.contains(name);
            if (hadIt && into[name].is_array() != table.is_array()) {
                throw std::runtime_error(file + ": table " + name +
                                         " is given as rows in one file and as replies in another");
            }
            if (table.is_array()) {
                if (!hadIt) into[name] = DevJson::array();
                for (const DevJson& row : table) into[name].push_back(row);
            } else {
                mergeEntry(file, "tables " + name, into, name, table);
            }
        }
    }

    void mergeStorage(const std::string& file, const DevJson& content) {
        needObject(file, "storage", content);
        DevJson& into = section("storage");
        for (const auto& [key, value] : content.items()) {
            if (key == "put") {
                mergeEntry(file, "storage put", into, key, value);
            } else if (key == "files") {
                needObject(file, "storage.files", value);
                if (!into.contains("files")) into["files"] = DevJson::object();
                for (const auto& [path, stored] : value.items()) {
                    const auto [owner, fresh] = m_fileOwner.emplace(path, file);
                    if (!fresh) {
                        throw std::runtime_error(file + ": the stored file " + path + " is already given by " +
                                                 owner->second);
                    }
                    into["files"][path] = stored;
                }
            } else {
                throw std::runtime_error(file + ": unknown key \"storage." + key + "\"");
            }
        }
    }

    DevJson m_out = DevJson::object();
    std::map<std::string, std::string> m_defaultOwner;  // "procedures NAME" -> the file that gave its default
    std::map<std::string, std::string> m_fileOwner;     // stored path -> the file that gave it
};

DevJson parseScenarioFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot read the scenario " + path.string());
    try {
        return DevJson::parse(in, nullptr, true, true);
    } catch (const DevJson::parse_error& e) {
        throw std::runtime_error(path.string() + ": " + e.what());
    }
}

DevJson errorBody(const std::string& code, const std::string& message) {
    return DevJson{{"code", code}, {"message", message}, {"details", nullptr}, {"hint", nullptr}};
}

}  // namespace

// ---- recorded requests ----

std::string RecordedRequest::procedure() const {
    static const std::string prefix = "/rest/v1/rpc/";
    if (method != "POST" || path.rfind(prefix, 0) != 0) return "";
    return path.substr(prefix.size());
}

std::string RecordedRequest::header(const std::string& name) const {
    for (const auto& [key, value] : headers) {
        if (key.size() == name.size() &&
            std::equal(key.begin(), key.end(), name.begin(), [](char a, char b) { return std::tolower(a) == std::tolower(b); })) {
            return value;
        }
    }
    return "";
}

DevJson RecordedRequest::json() const {
    if (body.empty()) return nullptr;
    DevJson parsed = DevJson::parse(body, nullptr, false);
    return parsed.is_discarded() ? DevJson(nullptr) : parsed;
}

// ---- server ----

namespace {
// Standard base64 (padding and whitespace ignored).
std::string decodeBase64(const std::string& text) {
    static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    unsigned value = 0;
    int bits = -8;
    for (const char c : text) {
        const auto pos = alphabet.find(c);
        if (pos == std::string::npos) continue;
        value = (value << 6) | unsigned(pos);
        bits += 6;
        if (bits >= 0) {
            out.push_back(char((value >> bits) & 0xFF));
            bits -= 8;
        }
    }
    return out;
}
}  // namespace

namespace {
// The number of the request the current worker thread is answering.
thread_local uint64_t t_request = 0;
}  // namespace

struct DevBackend::Impl {
    DevBackend* owner = nullptr;
    std::unique_ptr<httplib::Server> server;
    std::thread thread;
    std::string host = "127.0.0.1";
    Clock::time_point started = Clock::now();

    mutable std::mutex mutex;  // guards everything below
    DevJson given = DevJson::object();     // the scenario as set
    DevJson scenario = DevJson::object();  // the same with the day placeholders filled
    std::chrono::year_month_day today = localToday();
    std::vector<RecordedRequest> requests;
    std::map<std::string, StoredFile> files;
    bool stopping = false;
    uint64_t arrived = 0;       // requests received since the start (never reset)
    uint64_t releasedUpTo = 0;  // replies to the first `releasedUpTo` requests may go (releaseWaiting)
    std::condition_variable wake;

    void loadFiles() {
        files.clear();
        if (!scenario.contains("storage") || !scenario["storage"].is_object()) return;
        const DevJson& storage = scenario["storage"];
        if (!storage.contains("files") || !storage["files"].is_object()) return;
        for (const auto& [path, file] : storage["files"].items()) {
            std::string bytes = file.value("text", "");
            if (file.contains("base64") && file["base64"].is_string()) bytes = decodeBase64(file["base64"].get<std::string>());
            files[path] = StoredFile{file.value("content_type", "application/octet-stream"), std::move(bytes)};
        }
    }

    // Waits `ms` (or, with a negative value, until the server stops or releaseWaiting() is called); false when
    // the server is stopping or the wait was released.
    bool wait(int64_t ms) {
        std::unique_lock lock(mutex);
        if (ms < 0) {
            const uint64_t request = t_request;
            wake.wait(lock, [this, request] { return stopping || request < releasedUpTo; });
            return false;
        }
        return !wake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping; });
    }

    void record(const httplib::Request& req) {
        RecordedRequest r;
        r.method = req.method;
        const size_t q = req.target.find('?');
        r.path = req.path;
        r.query = q == std::string::npos ? "" : req.target.substr(q + 1);
        for (const auto& [k, v] : req.headers) {
            if (k == "REMOTE_ADDR" || k == "REMOTE_PORT" || k == "LOCAL_ADDR" || k == "LOCAL_PORT") continue;
            r.headers.emplace(k, v);
        }
        r.body = req.body;
        r.atMs = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count();
        r.remotePort = req.remote_port;
        std::lock_guard lock(mutex);
        requests.push_back(std::move(r));
        t_request = arrived++;
    }

    void send(httplib::Response& res, std::optional<DevJson> reply, const DevJson& params, int defaultStatus,
              const std::string& missing) {
        if (!reply) {
            res.status = 404;
            res.set_content(errorBody("PGRST202", "no reply in the scenario for " + missing).dump(), "application/json");
            return;
        }
        fillTemplates(*reply, owner->baseUrl(), params);
        if (reply->value("never", false)) {
            wait(-1);
            res.status = 503;
            return;
        }
        if (reply->value("hold", false)) {
            wait(-1);
            std::lock_guard lock(mutex);
            if (stopping) {
                res.status = 503;
                return;
            }
        }
        const int64_t delay = reply->value("delay_ms", int64_t{0});
        if (delay > 0 && !wait(delay)) {
            res.status = 503;
            return;
        }
        if (reply->contains("headers") && (*reply)["headers"].is_object()) {
            for (const auto& [k, v] : (*reply)["headers"].items()) res.set_header(k, jsonText(v));
        }
        if (reply->contains("repeat")) {
            sendRepeated(res, *reply);
            return;
        }
        if (reply->contains("raw")) {
            res.status = reply->value("status", 200);
            res.set_content(jsonText((*reply)["raw"]), reply->value("content_type", "text/plain"));
        } else if (reply->contains("error")) {
            res.status = reply->value("status", 400);
            res.set_content((*reply)["error"].dump(), "application/json");
        } else {
            res.status = reply->value("status", defaultStatus);
            if (res.status == 204) return;
            DevJson body = reply->value("body", DevJson(nullptr));
            if (reply->contains("within")) body = keepWithin(std::move(body), (*reply)["within"], params);
            res.set_content(body.dump(), "application/json; charset=utf-8");
        }
    }

    bool isStopping() {
        std::lock_guard lock(mutex);
        return stopping;
    }

    // A body made of one text over and over: "bytes" long (with its Content-Length, or chunked), or endless.
    void sendRepeated(httplib::Response& res, const DevJson& reply) {
        res.status = reply.value("status", 200);
        std::string text = jsonText(reply["repeat"]);
        if (text.empty()) text = " ";
        auto block = std::make_shared<std::string>();
        while (block->size() < 64 * 1024) *block += text;
        // Not a type the server compresses: the client reads the bytes as they are sent.
        const std::string type = reply.value("content_type", "application/octet-stream");
        // The byte at `offset` of the body is block[offset % text.size()]; a write starts at that place.
        const size_t period = text.size();
        auto write = [block, period](size_t offset, size_t length, httplib::DataSink& sink) {
            const size_t from = offset % period;
            return sink.write(block->data() + from, std::min(length, block->size() - from));
        };
        if (reply.value("endless", false)) {
            const auto until = Clock::now() + std::chrono::milliseconds(reply.value("for_ms", int64_t{60000}));
            res.set_chunked_content_provider(type, [this, write, until](size_t offset, httplib::DataSink& sink) {
                if (Clock::now() >= until || isStopping()) {
                    sink.done();
                    return true;
                }
                return write(offset, 64 * 1024, sink);
            });
            return;
        }
        const size_t bytes = reply.value("bytes", size_t{0});
        if (reply.value("chunked", false)) {
            res.set_chunked_content_provider(type, [write, bytes](size_t offset, httplib::DataSink& sink) {
                if (offset >= bytes) {
                    sink.done();
                    return true;
                }
                return write(offset, bytes - offset, sink);
            });
            return;
        }
        res.set_content_provider(bytes, type, [write](size_t offset, size_t length, httplib::DataSink& sink) {
            return write(offset, length, sink);
        });
    }

    DevJson section(const char* name) {
        std::lock_guard lock(mutex);
        return scenario.contains(name) && scenario[name].is_object() ? scenario[name] : DevJson::object();
    }

    static DevJson bodyParams(const httplib::Request& req) {
        if (req.body.empty()) return DevJson::object();
        DevJson parsed = DevJson::parse(req.body, nullptr, false);
        return parsed.is_discarded() ? DevJson(nullptr) : parsed;
    }

    void handle(const httplib::Request& req, httplib::Response& res) {
        record(req);
        const std::string& path = req.path;
        auto after = [&path](const std::string& prefix) -> std::optional<std::string> {
            if (path.rfind(prefix, 0) != 0 || path.size() == prefix.size()) return std::nullopt;
            return path.substr(prefix.size());
        };

        if (req.method == "POST") {
            if (auto name = after("/rest/v1/rpc/")) {
                const DevJson params = bodyParams(req);
                if (params.is_null()) {
                    res.status = 400;
                    res.set_content(errorBody("PGRST102", "Empty or invalid json").dump(), "application/json");
                    return;
                }
                const DevJson procs = section("procedures");
                if (!procs.contains(*name)) {
                    res.status = 404;
                    res.set_content(errorBody("PGRST202", "Could not find the function public." + *name).dump(),
                                    "application/json");
                    return;
                }
                send(res, chooseReply(procs[*name], params), params, 200, "procedure " + *name);
                return;
            }
            if (auto name = after("/functions/v1/")) {
                const DevJson params = bodyParams(req);
                const DevJson functions = section("functions");
                send(res, functions.contains(*name) ? chooseReply(functions[*name], params) : std::nullopt, params,
                     200, "function " + *name);
                return;
            }
            if (path == "/auth/v1/logout") {
                const DevJson auth = section("auth");
                send(res, auth.contains("logout") ? chooseReply(auth["logout"], DevJson::object()) : DevJson{{"status", 204}},
                     DevJson::object(), 204, "logout");
                return;
            }
        }
        if (req.method == "GET") {
            if (auto table = after("/rest/v1/")) {
                serveTable(*table, req, res);
                return;
            }
            for (const char* prefix : {"/storage/v1/object/sign/", "/storage/v1/object/public/",
                                       "/storage/v1/object/authenticated/", "/storage/v1/object/"}) {
                if (auto file = after(prefix)) {
                    std::lock_guard lock(mutex);
                    const auto it = files.find(*file);
                    if (it == files.end()) {
                        res.status = 404;
                        res.set_content(DevJson{{"statusCode", "404"}, {"error", "not_found"}, {"message", "Object not found"}}.dump(),
                                        "application/json");
                    } else {
                        res.status = 200;
                        res.set_content(it->second.bytes, it->second.contentType);
                    }
                    return;
                }
            }
        }
        if (req.method == "PUT") {
            if (auto file = after("/storage/v1/object/upload/sign/")) {
                const DevJson storage = section("storage");
                if (storage.contains("put")) {
                    DevJson params = DevJson::object();
                    params["path"] = *file;
                    const auto reply = chooseReply(storage["put"], params);
                    if (reply && (reply->value("status", 200) != 200 || reply->contains("never") || reply->contains("delay_ms"))) {
                        send(res, reply, params, 200, "storage put");
                        return;
                    }
                }
                {
                    std::lock_guard lock(mutex);
                    files[*file] = StoredFile{req.get_header_value("Content-Type"), req.body};
                }
                res.status = 200;
                res.set_content(DevJson{{"Key", *file}}.dump(), "application/json");
                return;
            }
        }
        res.status = 404;
        res.set_content(DevJson{{"message", "no route for " + req.method + " " + path}}.dump(), "application/json");
    }

    void serveTable(const std::string& table, const httplib::Request& req, httplib::Response& res) {
        const DevJson tables = section("tables");
        DevJson params = DevJson::object();
        for (const auto& [k, v] : req.params) params[k] = v;
        if (!tables.contains(table)) {
            res.status = 404;
            res.set_content(errorBody("42P01", "relation \"public." + table + "\" does not exist").dump(), "application/json");
            return;
        }
        const DevJson& t = tables[table];
        if (!t.is_array()) {
            send(res, chooseReply(t, params), params, 200, "table " + table);
            return;
        }
        std::vector<std::string> columns;
        size_t limit = std::numeric_limits<size_t>::max();
        std::vector<std::pair<std::string, std::string>> filters;
        for (const auto& [k, v] : req.params) {
            if (k == "select") {
                std::stringstream ss(v);
                std::string c;
                while (std::getline(ss, c, ',')) if (!c.empty() && c != "*") columns.push_back(c);
            } else if (k == "limit") {
                limit = static_cast<size_t>(std::stoul(v));
            } else if (v.rfind("eq.", 0) == 0) {
                filters.emplace_back(k, v.substr(3));
            }
        }
        DevJson out = DevJson::array();
        for (const DevJson& row : t) {
            if (out.size() >= limit) break;
            bool keep = true;
            for (const auto& [col, value] : filters) {
                if (!row.contains(col) || jsonText(row[col]) != value) keep = false;
            }
            if (!keep) continue;
            if (columns.empty()) {
                out.push_back(row);
            } else {
                DevJson picked = DevJson::object();
                for (const auto& c : columns) picked[c] = row.contains(c) ? row[c] : DevJson(nullptr);
                out.push_back(picked);
            }
        }
        res.status = 200;
        res.set_content(out.dump(), "application/json; charset=utf-8");
    }

    void build(std::atomic<int>& counter) {
        server = std::make_unique<httplib::Server>();
        server->new_task_queue = [&counter] { return new CountingQueue(32, counter); };
        server->set_tcp_nodelay(true);
        server->set_keep_alive_max_count(1000000);
        auto handler = [this](const httplib::Request& req, httplib::Response& res) { handle(req, res); };
        server->Get(".*", handler);
        server->Post(".*", handler);
        server->Put(".*", handler);
        server->Delete(".*", handler);
        server->Patch(".*", handler);
        started = Clock::now();
        std::lock_guard lock(mutex);
        stopping = false;
    }
};

DevBackend::DevBackend() : m_impl(std::make_unique<Impl>()) { m_impl->owner = this; }

DevBackend::~DevBackend() { stop(); }

void DevBackend::setScenario(DevJson scenario) {
    if (!scenario.is_object()) throw std::invalid_argument("a scenario is a JSON object");
    std::lock_guard lock(m_impl->mutex);
    m_impl->given = std::move(scenario);
    m_impl->scenario = fillDaysIn(m_impl->given, m_impl->today);
    m_impl->loadFiles();
}

DevJson DevBackend::mergeScenarios(const std::vector<std::pair<std::string, DevJson>>& files) {
    ScenarioMerger merger;
    for (const auto& [name, scenario] : files) merger.add(name, scenario);
    return merger.take();
}

DevJson DevBackend::readScenarioFile(const std::string& path) {
    namespace fs = std::filesystem;
    const fs::path base(path);
    std::vector<std::pair<std::string, DevJson>> files;
    files.emplace_back(base.filename().string(), parseScenarioFile(base));
    fs::path folder = base;
    folder.replace_extension(".d");
    std::error_code error;
    if (fs::is_directory(folder, error)) {
        std::vector<fs::path> fragments;
        for (const fs::directory_entry& item : fs::directory_iterator(folder)) {
            const std::string name = item.path().filename().string();
            if (name.empty() || name.front() == '.' || item.path().extension() != ".json") continue;
            if (!item.is_regular_file()) continue;
            fragments.push_back(item.path());
        }
        std::sort(fragments.begin(), fragments.end(),
                  [](const fs::path& a, const fs::path& b) { return a.filename().string() < b.filename().string(); });
        for (const fs::path& fragment : fragments) {
            files.emplace_back((folder.filename() / fragment.filename()).string(), parseScenarioFile(fragment));
        }
    }
    return mergeScenarios(files);
}

void DevBackend::loadScenarioFile(const std::string& path) { setScenario(readScenarioFile(path)); }

void DevBackend::setProcedure(const std::string& name, DevJson entry) {
    std::lock_guard lock(m_impl->mutex);
    for (DevJson* scenario : {&m_impl->given, &m_impl->scenario}) {
        if (!scenario->contains("procedures") || !(*scenario)["procedures"].is_object()) {
            (*scenario)["procedures"] = DevJson::object();
        }
    }
    m_impl->scenario["procedures"][name] = fillDaysIn(entry, m_impl->today);
    m_impl->given["procedures"][name] = std::move(entry);
}

void DevBackend::setToday(std::chrono::year_month_day day) {
    if (!day.ok()) throw std::invalid_argument("not a calendar day");
    std::lock_guard lock(m_impl->mutex);
    m_impl->today = day;
    m_impl->scenario = fillDaysIn(m_impl->given, day);
    m_impl->loadFiles();
}

std::chrono::year_month_day DevBackend::today() const {
    std::lock_guard lock(m_impl->mutex);
    return m_impl->today;
}

std::string DevBackend::fillDays(const std::string& text, std::chrono::year_month_day today) {
    static const std::string open = "{{today";
    size_t pos = text.find(open);
    if (pos == std::string::npos) return text;
    std::string out;
    size_t from = 0;
    for (; pos != std::string::npos; pos = text.find(open, from)) {
        out.append(text, from, pos - from);
        size_t at = pos + open.size();
        long offset = 0;
        bool valid = true;
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
            const long sign = text[at] == '+' ? 1 : -1;
            const size_t digits = ++at;
            while (at < text.size() && at - digits < 6 && std::isdigit(static_cast<unsigned char>(text[at]))) {
                offset = offset * 10 + (text[at] - '0');
                ++at;
            }
            valid = at > digits && at - digits <= 5;
            offset *= sign;
        }
        if (valid && text.compare(at, 2, "}}") == 0) {
            out += dayText(std::chrono::sys_days{today} + std::chrono::days{offset});
            from = at + 2;
        } else {
            out += open;  // not a day: kept as written
            from = pos + open.size();
        }
    }
    out.append(text, from, std::string::npos);
    return out;
}

int DevBackend::start(int port, const std::string& host) {
    stop();
    m_impl->host = host;
    m_impl->build(m_connections);
    int bound = port;
    if (port == 0) {
        bound = m_impl->server->bind_to_any_port(host.c_str());
    } else if (!m_impl->server->bind_to_port(host.c_str(), port)) {
        bound = -1;
    }
    if (bound <= 0) {
        m_impl->server.reset();
        throw std::runtime_error("cannot listen on " + host + ":" + std::to_string(port));
    }
    m_port = bound;
    httplib::Server* server = m_impl->server.get();
    m_impl->thread = std::thread([server] { server->listen_after_bind(); });
    // stop() only reaches a server that is already listening.
    while (!server->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return m_port;
}

void DevBackend::serveForever(int port, const std::string& host) {
    stop();
    m_impl->host = host;
    m_impl->build(m_connections);
    if (!m_impl->server->bind_to_port(host.c_str(), port)) {
        throw std::runtime_error("cannot listen on " + host + ":" + std::to_string(port));
    }
    m_port = port;
    m_impl->server->listen_after_bind();
}

void DevBackend::stop() {
    if (!m_impl->server) return;
    {
        std::lock_guard lock(m_impl->mutex);
        m_impl->stopping = true;
    }
    m_impl->wake.notify_all();
    m_impl->server->stop();
    if (m_impl->thread.joinable()) m_impl->thread.join();
    m_impl->server.reset();
}

void DevBackend::releaseWaiting() {
    {
        std::lock_guard lock(m_impl->mutex);
        m_impl->releasedUpTo = m_impl->arrived;
    }
    m_impl->wake.notify_all();
}

std::string DevBackend::baseUrl() const { return "http://" + m_impl->host + ":" + std::to_string(m_port); }

std::vector<RecordedRequest> DevBackend::requests() const {
    std::lock_guard lock(m_impl->mutex);
    return m_impl->requests;
}

std::vector<std::string> DevBackend::procedures() const {
    std::vector<std::string> out;
    for (const auto& r : requests()) {
        if (!r.procedure().empty()) out.push_back(r.procedure());
    }
    return out;
}

void DevBackend::clearRequests() {
    std::lock_guard lock(m_impl->mutex);
    m_impl->requests.clear();
}

std::optional<StoredFile> DevBackend::storedFile(const std::string& path) const {
    std::lock_guard lock(m_impl->mutex);
    const auto it = m_impl->files.find(path);
    if (it == m_impl->files.end()) return std::nullopt;
    return it->second;
}

}  // namespace tavrin::dev

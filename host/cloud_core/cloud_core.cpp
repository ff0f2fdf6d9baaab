/*
 * Answers each text request with one text reply and keeps the app records in memory. handle()
 * decodes the request, picks a method by the head and encodes the Message it returns, so a failure
 * also goes back as an ordinary reply, with head "error". initializeApp() adds or confirms a
 * record, and initializeCore() lists them all. CloudCoreRegister() ties one shared object to the
 * engine channel.
 */
#include "cloud_core.h"

namespace tavrin::cloudcore {

namespace {

const char* const kRequiredOptions[] = {"apiKey", "appId", "messagingSenderId", "projectId"};
const char* const kOptionalOptions[] = {"authDomain", "databaseURL", "storageBucket", "measurementId"};

Message error(const std::string& code, const std::string& text) {
    Message m{"error", {}};
    m.add("code", code);
    m.add("message", text);
    return m;
}

// With prefix "app.0." the fields become "app.0.name", "app.0.apiKey" and so on, so one reply can
// hold several records; an empty prefix gives the bare keys.
void describe(Message& reply, const std::string& prefix, const AppRecord& app) {
    reply.add(prefix + "name", app.name);
    for (const auto& o : app.options) reply.add(prefix + o.first, o.second);
}

}  // namespace

std::string CloudCore::handle(const std::string& request) {
    Message in;
    if (!decode(request, in)) return encode(error("bad-request", "the request cannot be read"));
    if (in.head == "initializeCore") return encode(initializeCore());
    if (in.head == "initializeApp") return encode(initializeApp(in));
    return encode(error("unknown-method", "unknown method " + in.head));
}

Message CloudCore::initializeCore() const {
    Message reply{"ok", {}};
    reply.add("count", std::to_string(m_apps.size()));
    for (size_t i = 0; i < m_apps.size(); ++i) describe(reply, "app." + std::to_string(i) + ".", m_apps[i]);
    return reply;
}

Message CloudCore::initializeApp(const Message& request) {
    AppRecord record;
    record.name = request.has("name") && !request.get("name").empty() ? request.get("name") : kDefaultAppName;
    for (const char* key : kRequiredOptions) {
        // An absent option and an empty one fail alike, since get() gives "" for both; no record
        // has been stored yet.
        if (request.get(key).empty()) return error("invalid-options", std::string("missing option ") + key);
        record.options.emplace_back(key, request.get(key));
    }
    for (const char* key : kOptionalOptions)
        if (request.has(key)) record.options.emplace_back(key, request.get(key));

    const AppRecord* kept = nullptr;
    for (const auto& app : m_apps) {
        if (app.name != record.name) continue;
        // Both lists were built in the fixed key order, so the order of fields in the request does
        // not matter. A repeat with equal options confirms the record.
        if (app.options != record.options)
            return error("duplicate-app", "an app named " + record.name + " already exists with other options");
        kept = &app;
    }
    if (!kept) {
        m_apps.push_back(std::move(record));
        // This pointer into the vector stays valid because nothing is added before the reply is
        // built.
        kept = &m_apps.back();
    }
    // A failed heartbeat write never fails the request.
    m_heartbeats.record(kept->name, kUserAgent, localDate());
    Message reply{"ok", {}};
    describe(reply, "", *kept);
    return reply;
}

}  // namespace tavrin::cloudcore

using namespace tavrin::cloudcore;

extern "C" void CloudCoreRegister(TavrinRegistrar* registrar) {
    // Never deleted, because the handler keeps this raw pointer; a further call reuses the same
    // object.
    static CloudCore* core = new CloudCore(HeartbeatStore(HeartbeatStore::defaultFolder()));
    tavrin_registrar_set_message_handler(
        registrar, kChannel,
        [](const char*, const uint8_t* message, size_t size, TavrinResponder* responder, void* data) {
            const std::string reply = static_cast<CloudCore*>(data)->handle(
                std::string(reinterpret_cast<const char*>(message), size));
            tavrin_responder_send(responder, reinterpret_cast<const uint8_t*>(reply.data()), reply.size());
        },
        core);
}

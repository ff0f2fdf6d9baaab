// The cloud-service core component, built into the host program. On its channel it answers the app's
// core-initialisation request ("initializeCore": every app record with its options) and app-initialisation
// request ("initializeApp": creates or confirms one record), and records a usage heartbeat per app.
#pragma once

#include "heartbeat_store.h"
#include "message_codec.h"
#include "tavrin_engine.h"

#include <string>
#include <utility>
#include <vector>

namespace tavrin::cloudcore {

inline constexpr char kChannel[] = "tavrin/cloud_core";
inline constexpr char kUserAgent[] = "tavrin-cloud-core/1.0.0";
inline constexpr char kDefaultAppName[] = "[DEFAULT]";

struct AppRecord {
    std::string name;
    std::vector<std::pair<std::string, std::string>> options;  // in the order of kOptionKeys
};

class CloudCore {
public:
    explicit CloudCore(HeartbeatStore store) : m_heartbeats(std::move(store)) {}
    // One request in its text form, one reply in its text form.
    std::string handle(const std::string& request);
    const std::vector<AppRecord>& apps() const { return m_apps; }

private:
    Message initializeCore() const;
    Message initializeApp(const Message& request);

    HeartbeatStore m_heartbeats;
    std::vector<AppRecord> m_apps;
};

}  // namespace tavrin::cloudcore

extern "C" void CloudCoreRegister(TavrinRegistrar* registrar);

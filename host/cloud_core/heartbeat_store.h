// The usage heartbeats of the cloud-service core: one FlatBuffers record per app, gzip-compressed, in a
// folder under the user's local application data. At most one heartbeat per user agent and day.
#pragma once

#include <string>
#include <vector>

namespace tavrin::cloudcore {

struct Heartbeat {
    std::string userAgent;
    std::string date;
    bool operator==(const Heartbeat&) const = default;
};

struct HeartbeatLog {
    std::string lastLoggedDate;
    std::vector<Heartbeat> heartbeats;
};

// FlatBuffers record, then gzip; the reverse checks both (false for a damaged file).
std::string serializeLog(const HeartbeatLog& log);
bool parseLog(const std::string& bytes, HeartbeatLog& log);
std::string gzipCompress(const std::string& data);
bool gzipDecompress(const std::string& data, std::string& out);

class HeartbeatStore {
public:
    static constexpr size_t kMaxHeartbeats = 30;

    explicit HeartbeatStore(std::wstring folder) : m_folder(std::move(folder)) {}
    // The default folder: <local application data>\tavrinapp_ostra\heartbeats.
    static std::wstring defaultFolder();

    // Adds a heartbeat unless one of this user agent and day is already kept; a damaged file starts over.
    // False when the file cannot be written.
    bool record(const std::string& appKey, const std::string& userAgent, const std::string& date);
    // False when there is no readable record.
    bool read(const std::string& appKey, HeartbeatLog& log) const;
    std::wstring fileFor(const std::string& appKey) const;

private:
    std::wstring m_folder;
};

// Today's local date as YYYY-MM-DD.
std::string localDate();

}  // namespace tavrin::cloudcore

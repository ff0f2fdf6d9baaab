/*
 * Keeps a short usage log per app on disk. record() reads the app's file back through
 * decompression and parsing, adds the new heartbeat if it is not there yet, then serializes,
 * compresses and replaces the file. A log that cannot be read counts as an empty one, and a failed
 * write comes back as false. The store holds only its folder, so each call works from the file
 * itself.
 */
#include "heartbeat_store.h"

#include "heartbeat_generated.h"

#include <shlobj.h>
#include <windows.h>
#include <zlib.h>

#include <cctype>
#include <cstdio>

namespace tavrin::cloudcore {

namespace {

std::wstring widen(const std::string& text) {
    // MultiByteToWideChar fails on a length of zero, so empty text returns early. With an explicit
    // length, n counts no terminating zero.
    if (text.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring out(n, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), out.data(), n);
    return out;
}

bool readFile(const std::wstring& path, std::string& out) {
    std::FILE* f = _wfopen(path.c_str(), L"rb");
    if (!f) return false;
    out.clear();
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, n);
    // Tells a disk error from the end of the file, and must be read before fclose ends the stream.
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

// Writes beside the target, then replaces it in one step.
bool writeFileAtomically(const std::wstring& path, const std::string& data) {
    const std::wstring temporary = path + L".tmp";
    std::FILE* f = _wfopen(temporary.c_str(), L"wb");
    if (!f) return false;
    const bool written = std::fwrite(data.data(), 1, data.size(), f) == data.size();
    // fclose flushes the buffer, so a full disk may show up only here. It runs even after a short
    // write, since the file must be closed before it is moved or deleted.
    const bool closed = std::fclose(f) == 0;
    if (!written || !closed ||
        !MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        DeleteFileW(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace

std::string serializeLog(const HeartbeatLog& log) {
    flatbuffers::FlatBufferBuilder builder;
    std::vector<flatbuffers::Offset<fb::Heartbeat>> beats;
    // FlatBuffers cannot nest builds: strings are finished before their table, and the heartbeats
    // before the vector that refers to them.
    for (const auto& h : log.heartbeats)
        beats.push_back(fb::CreateHeartbeat(builder, builder.CreateString(h.userAgent), builder.CreateString(h.date)));
    auto root = fb::CreateHeartbeatLog(builder, builder.CreateString(log.lastLoggedDate), builder.CreateVector(beats));
    fb::FinishHeartbeatLogBuffer(builder, root);
    return std::string(reinterpret_cast<const char*>(builder.GetBufferPointer()), builder.GetSize());
}

bool parseLog(const std::string& bytes, HeartbeatLog& log) {
    // The verifier checks the offsets against the size of the data, so a damaged record is refused
    // before a field is read, and log is left as it was.
    flatbuffers::Verifier verifier(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    if (!fb::VerifyHeartbeatLogBuffer(verifier)) return false;
    const fb::HeartbeatLog* root = fb::GetHeartbeatLog(bytes.data());
    log = HeartbeatLog{};
    // An absent field passes the verifier and reads as null; the text then stays empty.
    if (root->last_logged_date()) log.lastLoggedDate = root->last_logged_date()->str();
    if (root->heartbeats()) {
        for (const fb::Heartbeat* h : *root->heartbeats()) {
            Heartbeat beat;
            if (h->user_agent()) beat.userAgent = h->user_agent()->str();
            if (h->date()) beat.date = h->date()->str();
            log.heartbeats.push_back(std::move(beat));
        }
    }
    return true;
}

std::string gzipCompress(const std::string& data) {
    z_stream stream{};
    // Window bits 15 plus 16 ask zlib for a gzip header and trailer.
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
    // The single deflate call with Z_FINISH needs room for the whole result, hence the upper
    // bound.
    std::string out(deflateBound(&stream, uLong(data.size())) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    const int rc = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return rc == Z_STREAM_END ? out : std::string();
}

bool gzipDecompress(const std::string& data, std::string& out) {
    z_stream stream{};
    if (inflateInit2(&stream, 15 + 16) != Z_OK) return false;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = uInt(data.size());
    out.clear();
    char buffer[4096];
    int rc;
    do {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        rc = inflate(&stream, Z_NO_FLUSH);
        // Truncated input ends here too: with nothing more to read, inflate gives Z_BUF_ERROR, so
        // the loop cannot spin.
        if (rc != Z_OK && rc != Z_STREAM_END) break;
        out.append(buffer, sizeof buffer - stream.avail_out);
        if (out.size() > (1u << 20)) {  // far beyond 30 heartbeats: not our file
            rc = Z_DATA_ERROR;
            break;
        }
    } while (rc != Z_STREAM_END);
    inflateEnd(&stream);
    return rc == Z_STREAM_END;
}

std::wstring HeartbeatStore::defaultFolder() {
    wchar_t* base = nullptr;
    std::wstring folder;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &base)))
        folder = std::wstring(base) + L"\\tavrinapp_ostra\\heartbeats";
    // Freed even when the call failed; null is fine. The folder then stays empty, which record()
    // refuses.
    CoTaskMemFree(base);
    return folder;
}

std::wstring HeartbeatStore::fileFor(const std::string& appKey) const {
    // App names come from the app: only letters, digits, '-', '_' and '.' reach the file name.
    std::string safe;
    // "[DEFAULT]" becomes "_DEFAULT_". The loop works on bytes, so a two-byte UTF-8 letter becomes
    // two underscores.
    for (unsigned char c : appKey)
        safe += (std::isalnum(c) && c < 0x80) || c == '-' || c == '_' || c == '.' ? char(c) : '_';
    // A name of dots alone gets a leading underscore, as ".." gives "_..", and an empty one
    // becomes "_".
    if (safe.empty() || safe.find_first_not_of('.') == std::string::npos) safe = "_" + safe;
    return m_folder + L"\\" + widen(safe) + L".hb";
}

bool HeartbeatStore::read(const std::string& appKey, HeartbeatLog& log) const {
    std::string compressed, bytes;
    return readFile(fileFor(appKey), compressed) && gzipDecompress(compressed, bytes) && parseLog(bytes, log);
}

bool HeartbeatStore::record(const std::string& appKey, const std::string& userAgent, const std::string& date) {
    if (m_folder.empty()) return false;
    HeartbeatLog log;
    if (!read(appKey, log)) log = HeartbeatLog{};
    const Heartbeat beat{userAgent, date};
    for (const auto& h : log.heartbeats)
        if (h == beat) return true;
    log.heartbeats.push_back(beat);
    // Drops the oldest from the front: with 31 entries, the range from begin to end - 30 covers
    // exactly one.
    if (log.heartbeats.size() > kMaxHeartbeats)
        log.heartbeats.erase(log.heartbeats.begin(), log.heartbeats.end() - kMaxHeartbeats);
    log.lastLoggedDate = date;
    // Creates missing parent folders too; a folder that is already there counts as success.
    const int made = SHCreateDirectoryExW(nullptr, m_folder.c_str(), nullptr);
    if (made != ERROR_SUCCESS && made != ERROR_ALREADY_EXISTS && made != ERROR_FILE_EXISTS) return false;
    const std::string compressed = gzipCompress(serializeLog(log));
    return !compressed.empty() && writeFileAtomically(fileFor(appKey), compressed);
}

std::string localDate() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    char text[16];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u", now.wYear, now.wMonth, now.wDay);
    return text;
}

}  // namespace tavrin::cloudcore

// UserSession read from its stored JSON text (and fromMap over any JSON value).
// Rules: a bad text ends in a JSON parse error or std::invalid_argument, nothing else; a session that was read
// writes back to a text that reads as the same session, with exactly its six keys in order.
#include "models/user_session.h"
#include "support.h"

using namespace tavrin;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = fuzz::textOf(data, size);
    std::optional<UserSession> session;
    try {
        session = UserSession::fromJson(text);
    } catch (const Json::exception&) {  // not JSON, or a number out of range ("1e400")
    } catch (const std::invalid_argument&) {
    }
    if (session) {
        const Json map = session->toMap();
        FUZZ_CHECK(map.size() == 6);
        static const char* const order[] = {"userId", "role", "schoolId", "fullName", "schoolName", "matricule"};
        int i = 0;
        for (const auto& item : map.items()) FUZZ_CHECK(item.key() == order[i++]);
        FUZZ_CHECK(UserSession::fromJson(session->toJson()) == *session);
        FUZZ_CHECK(UserSession::fromMap(map) == *session);
    }

    // fromMap over whatever JSON value the bytes hold.
    const Json value = Json::parse(data, data + size, nullptr, false);
    if (!value.is_discarded()) {
        try {
            const UserSession s = UserSession::fromMap(value);
            FUZZ_CHECK(UserSession::fromMap(s.toMap()) == s);
        } catch (const std::invalid_argument&) {
        }
    }
    return 0;
}

// SessionService.get over any text in the secure entry "user_session" (the in-memory store double).
// Rules: never throws; gives a session exactly when the text is a valid stored session, and then that session;
// leaves the entry as it was.
#include "services/session_service.h"
#include "secure_double.h"

using namespace tavrin;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = fuzz::textOf(data, size);
    InMemorySecureStore& store = fuzz::holdOnlySecureEntry(SessionService::key, text);

    const std::optional<UserSession> got = fuzz::await(SessionService::instance().get());

    std::optional<UserSession> expected;
    try {
        expected = UserSession::fromJson(text);
    } catch (const std::exception&) {
    }
    FUZZ_CHECK(got.has_value() == expected.has_value());
    if (got) FUZZ_CHECK(*got == *expected);
    FUZZ_CHECK(store.entries.size() == 1 && store.entries.value(SessionService::key) == text);
    return 0;
}

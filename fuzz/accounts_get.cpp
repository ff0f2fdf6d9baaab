// AccountStorageService.getAccounts over any text in the secure entry "saved_accounts" (the in-memory store
// double). Rules: never throws; an entry that is not a list of valid sessions gives the empty list; the list
// that was read, written back, reads as the same list.
#include "services/account_storage_service.h"
#include "secure_double.h"

using namespace tavrin;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = fuzz::textOf(data, size);
    InMemorySecureStore& store = fuzz::holdOnlySecureEntry(AccountStorageService::key, text);

    const QList<UserSession> accounts = fuzz::await(AccountStorageService::instance().getAccounts());
    FUZZ_CHECK(fuzz::await(AccountStorageService::instance().hasAccounts()) == !accounts.isEmpty());
    FUZZ_CHECK(store.entries.value(AccountStorageService::key) == text);

    // Each account is one element of a JSON list of session maps.
    const Json parsed = Json::parse(text.toStdString(), nullptr, false);
    if (!accounts.isEmpty()) {
        FUZZ_CHECK(parsed.is_array() && parsed.size() == size_t(accounts.size()));
        for (qsizetype i = 0; i < accounts.size(); ++i) FUZZ_CHECK(UserSession::fromMap(parsed[i]) == accounts[i]);
    }

    store.entries.insert(AccountStorageService::key, AccountStorageService::encodeAccounts(accounts));
    FUZZ_CHECK(fuzz::await(AccountStorageService::instance().getAccounts()) == accounts);
    return 0;
}

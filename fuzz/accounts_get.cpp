// AccountStorageService.getAccounts over any text in the secure entry "saved_accounts" (the in-memory store
// double). Rules: never throws; an entry that is not a list of valid sessions gives the empty list; the list
// that was read, written back, reads as the same list.
#include "platform/secure_store.h"
#include "services/account_storage_service.h"
#include "services/secure_storage_service.h"
#include "support.h"


using namespace tavrin;

namespace {
std::shared_ptr<InMemorySecureStore> store;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::ensureApp();
    store = std::make_shared<InMemorySecureStore>();
    SecureStorageService::instance().setStoreForTesting(store);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = fuzz::textOf(data, size);
    store->entries.clear();
    store->entries.insert(AccountStorageService::key, text);

    const QList<UserSession> accounts = fuzz::await(AccountStorageService::instance().getAccounts());
    FUZZ_CHECK(fuzz::await(AccountStorageService::instance().hasAccounts()) == !accounts.isEmpty());
    FUZZ_CHECK(store->entries.value(AccountStorageService::key) == text);

    // Each account is one element of a JSON list of session maps.
    const Json parsed = Json::parse(text.toStdString(), nullptr, false);
    if (!accounts.isEmpty()) {
        FUZZ_CHECK(parsed.is_array() && parsed.size() == size_t(accounts.size()));
        for (qsizetype i = 0; i < accounts.size(); ++i) FUZZ_CHECK(UserSession::fromMap(parsed[i]) == accounts[i]);
    }

    store->entries.insert(AccountStorageService::key, AccountStorageService::encodeAccounts(accounts));
    FUZZ_CHECK(fuzz::await(AccountStorageService::instance().getAccounts()) == accounts);
    return 0;
}

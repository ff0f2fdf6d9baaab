#pragma once
// The in-memory secure store in place of the platform's, for the harnesses of the secure entries.
#include "platform/secure_store.h"
#include "services/secure_storage_service.h"
#include "support.h"
#include "support/in_memory_secure_store.h"

#include <memory>

namespace tavrin::fuzz {

// The double now holds exactly one entry: `key` with `text`.
inline InMemorySecureStore& holdOnlySecureEntry(const QString& key, const QString& text) {
    static const std::shared_ptr<InMemorySecureStore> store = [] {
        ensureApp();
        auto s = std::make_shared<InMemorySecureStore>();
        SecureStorageService::instance().setStoreForTesting(s);
        return s;
    }();
    store->entries.clear();
    store->entries.insert(key, text);
    return *store;
}

}  // namespace tavrin::fuzz

/*
 * Each override checks the same flag before calling the base class, so a refused change throws
 * StoreError and leaves the stored values as they were.
 */
#include "support/in_memory_preferences_store.h"

namespace tavrin {

void InMemoryPreferencesStore::set(const QString& key, const PrefValue& value) {
    if (m_failWrites) throw StoreError("preferences: write refused (test)");
    MemoryPreferencesStore::set(key, value);
}

void InMemoryPreferencesStore::remove(const QString& key) {
    if (m_failWrites) throw StoreError("preferences: remove refused (test)");
    MemoryPreferencesStore::remove(key);
}

void InMemoryPreferencesStore::removeKeys(const QStringList& keys) {
    // Checked once, before any key goes.
    if (m_failWrites) throw StoreError("preferences: remove refused (test)");
    MemoryPreferencesStore::removeKeys(keys);
}

}  // namespace tavrin

#include "support/in_memory_preferences_store.h"

namespace tavrin {

std::optional<PrefValue> InMemoryPreferencesStore::get(const QString& key) {
    auto it = entries.constFind(key);
    if (it == entries.constEnd()) return std::nullopt;
    return *it;
}

void InMemoryPreferencesStore::set(const QString& key, const PrefValue& value) {
    if (m_failWrites) throw StoreError("preferences: write refused (test)");
    entries.insert(key, value);
}

void InMemoryPreferencesStore::remove(const QString& key) {
    if (m_failWrites) throw StoreError("preferences: remove refused (test)");
    entries.remove(key);
}

void InMemoryPreferencesStore::removeKeys(const QStringList& keys) {
    if (m_failWrites) throw StoreError("preferences: remove refused (test)");
    for (const QString& key : keys) entries.remove(key);
}

QStringList InMemoryPreferencesStore::keys() { return entries.keys(); }

}  // namespace tavrin

#pragma once
// The preferences store of the tests: entries in memory; writes can be made to fail. Tests install it with
// setPreferencesForTesting.
#include "platform/preferences_store.h"

#include <QHash>

namespace tavrin {

class InMemoryPreferencesStore : public PreferencesStore {
public:
    std::optional<PrefValue> get(const QString& key) override;
    void set(const QString& key, const PrefValue& value) override;
    void remove(const QString& key) override;
    void removeKeys(const QStringList& keys) override;
    QStringList keys() override;

    void setFailWrites(bool fail) { m_failWrites = fail; }
    QHash<QString, PrefValue> entries;

private:
    bool m_failWrites = false;
};

}  // namespace tavrin

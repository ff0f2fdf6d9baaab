#pragma once
// The preferences store of the tests: the app's store in memory, whose writes can be made to fail. Tests install
// it with setPreferencesForTesting.
#include "platform/preferences_store.h"

namespace tavrin {

class InMemoryPreferencesStore : public MemoryPreferencesStore {
public:
    void set(const QString& key, const PrefValue& value) override;
    void remove(const QString& key) override;
    void removeKeys(const QStringList& keys) override;

    void setFailWrites(bool fail) { m_failWrites = fail; }

private:
    bool m_failWrites = false;
};

}  // namespace tavrin

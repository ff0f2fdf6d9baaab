#pragma once
// Internal to SecureStorageService: the shared state of one read raced with its time-out.
#include "platform/secure_store.h"

#include <QObject>

namespace tavrin::detail {

// Whichever of the read and the time-out ends first settles it; the other finds it settled.
class ReadRace : public QObject {
    Q_OBJECT
public:
    bool settled = false;
    SecureReadResult result;
    void settle(SecureReadResult r) {
        if (settled) return;
        settled = true;
        result = std::move(r);
        Q_EMIT done();
    }
Q_SIGNALS:
    void done();
};

}  // namespace tavrin::detail

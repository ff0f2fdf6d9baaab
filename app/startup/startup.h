#pragma once
// The start-up steps of the app, before any view is shown.
#include "platform/preferences_store.h"

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

namespace tavrin {

struct StartupResult {
    bool started = false;          // false: the environment file is missing or empty; nothing is shown
    QString error;                 // why the app did not start
    bool consentAccepted = false;  // the stored consent flag
};

class Startup {
public:
    // Loads the environment file, reads the consent flag, initialises the backend client, restores and
    // publishes the stored session, then sets up messaging. The failures of the session step and of messaging
    // are ignored, and a consent flag that cannot be read counts as not given. The store's troubles (a damaged
    // file moved aside, a store kept in memory) are told from here on in the lasting notice.
    static QCoro::Task<StartupResult> run(const QString& envPath);
    // The one line written on standard error at start-up when the configured backend address is neither https
    // nor on a loopback address (127.0.0.0/8, ::1, "localhost"); empty otherwise. Such an address is still used.
    static QString plainBackendWarning(const QString& backendUrl);
    // What the lasting notice says of a trouble of the store.
    static QString storeTroubleText(StoreTrouble trouble);

    // The messaging set-up: permission, the device token and its refreshes, the message subscriptions.
    static QCoro::Task<> setupFirebaseMessaging();
    // Registers a device token for the stored session; an empty token or no session does nothing.
    static QCoro::Task<> registerToken(std::optional<QString> token);
};

}  // namespace tavrin

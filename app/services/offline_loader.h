#pragma once
// The one way a screen loads data that it keeps as an offline copy: check, then save.
//
//   1. Read the session. None, or one with an empty user id, school id or role: nothing is asked (NoSession).
//      With `anySession`, only a missing session stops; a session with an empty field goes on, and what it
//      asks fails as it will (then the fallback).
//   2. Build the copy's key from the session; run the screen's own `prepare` step, if any.
//   3. Ask ConnectivityService.isOnline.
//   4. Online: fetch; check the reply's shape; save it as the copy and wait for the save (Fresh).
//      A reply of the wrong shape is never saved, so it never replaces a good copy: it fails like any step.
//   5. Offline: the copy and its date (Copy), or no copy (NoCopy).
//   6. A failure of steps 2 to 5: read the session again and fall back to the copy of that session's key
//      (Copy, fallback set); without a session or without a copy, Failed. When the fallback fails itself
//      (a copy of the wrong shape, an unreadable date), Unchanged. All three carry the failure of step 2-5.
//
// The loader keeps no pointer to the screen: it always runs to its end (the copy is saved even when the
// screen closed meanwhile). The screen takes a QPointer to itself before awaiting the result and shows
// it only when it still exists.
#include "core/json.h"
#include "models/user_session.h"

#include <QDateTime>
#include <QString>
#include <exception>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

namespace tavrin {

class CacheService;

struct OfflineCopyRequest {
    // The copy's key for a session, e.g. school id + "_" + user id + "_schedules".
    std::function<QString(const UserSession&)> key{};
    // The backend request. Its failures take the fallback.
    std::function<QCoro::Task<Json>(UserSession)> fetch{};
    // True when a reply (or a stored copy) has the shape the screen reads.
    std::function<bool(const Json&)> check{};
    // Optional: the screen's own step after the key and before the link check (it handles its own failures;
    // whatever it lets through takes the fallback).
    std::function<QCoro::Task<>(UserSession)> prepare{};
    // Only a missing session stops the load (see step 1).
    bool anySession = false;
};

struct OfflineLoadResult {
    enum class Outcome {
        NoSession,  // no usable session: nothing was asked
        Fresh,      // the backend's reply, saved as the copy
        Copy,       // the offline copy (offline, or as the fallback of a failure)
        NoCopy,     // offline and no copy
        Failed,     // a failure and no copy to fall back on (or no session on the second read)
        Unchanged,  // the fallback failed itself: show nothing new
    };
    Outcome outcome = Outcome::NoSession;
    // Fresh: the reply; Copy: the stored copy. Both passed `check`.
    Json data;
    // Fresh: the time of the save (app clock); Copy: the copy's saved time (nothing when it has none).
    std::optional<QDateTime> lastUpdate;
    // Copy: true when the copy stands in for a failed request (the screen recomputes what it derived
    // from the clock before the wait).
    bool fallback = false;
    // Failed, Unchanged, and Copy with `fallback`: what failed first.
    std::exception_ptr error;
};

// A JSON array whose every element is an object (a list of rows).
bool isListOfObjects(const Json& value);

// Runs the steps above. Never throws.
QCoro::Task<OfflineLoadResult> loadWithOfflineCopy(OfflineCopyRequest request);

}  // namespace tavrin

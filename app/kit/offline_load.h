#pragma once
// A screen's load that keeps an offline copy (loadWithOfflineCopy), said once. The screen says what it asks
// (the copy's key, the backend request, the shape check) and what each outcome becomes on it, its notice
// included; runOfflineLoad does the rest:
//  - the guard: a screen (or view) gone during the wait changes nothing (the copy is saved all the same);
//  - the request token, where the rule keeps only the newest load: an older load's outcome is left aside;
//  - the loading flag: on at the start (unless quiet), off once the outcome is shown, whatever it is;
//  - a hidden screen: the rule says, for the answers (Fresh, Copy, NoCopy), the failures (Failed, Unchanged)
//    and the session's absence (NoSession), whether the outcome still ends the load or leaves the screen as
//    it is, the loading flag included.
//
//     QCoro::Task<> ClasseScreenState::fetchData() {
//         return runOfflineLoad(this, {
//             .copy = weekCopyRequest(),
//             .show = [this](OfflineLoadResult result) { ... },
//             .rule = {.newestOnly = false, .quiet = true},
//         });
//     }
//
// The loader reads the session itself: `noSessionFails` of the rule has no use here (NoSession is an outcome
// like the others).
#include "kit/screen_load.h"
#include "services/offline_loader.h"

#include <functional>
#include <qcoro/qcorotask.h>

namespace tavrin {

struct OfflineLoad {
    OfflineCopyRequest copy{};
    // What the outcome becomes on the screen, before the loading flag ends.
    std::function<void(OfflineLoadResult)> show{};
    // What the screen does once the loading flag ended (what follows from the rows it now shows).
    std::function<void()> ended{};
    // A part of the screen loading on its own: its own request token and loading flag.
    RequestToken* requests = nullptr;
    std::function<void(bool)> loadingFlag{};
    LoadRule rule{};
};

QCoro::Task<> runOfflineLoad(ScreenState* screen, OfflineLoad load);

}  // namespace tavrin

/*
 * Runs one offline-copy load for a screen: the LoadTurn tells whether the outcome still counts,
 * whenHidden picks the rule's entry for it, and the screen's callbacks do the showing.
 */
#include "kit/offline_load.h"

namespace tavrin {

namespace {

// What the rule says of a hidden screen for this outcome.
WhenHidden whenHidden(const LoadRule& rule, OfflineLoadResult::Outcome outcome) {
    using Outcome = OfflineLoadResult::Outcome;
    switch (outcome) {
    case Outcome::NoSession:
        return rule.noSession;
    case Outcome::Failed:
    case Outcome::Unchanged:
        return rule.failure;
    case Outcome::Fresh:
    case Outcome::Copy:
    case Outcome::NoCopy:
        break;
    }
    return rule.answer;
}

}  // namespace

QCoro::Task<> runOfflineLoad(ScreenState* screen, OfflineLoad load) {
    // With newestOnly, building the turn takes the load's request number, so it comes before any
    // wait.
    const detail::LoadTurn turn(screen, load.rule, load.requests, load.loadingFlag);
    turn.start();
    auto loading = loadWithOfflineCopy(std::move(load.copy));
    OfflineLoadResult result = co_await std::move(loading);
    if (!turn.current()) co_return;
    if (turn.leftAsItIs(whenHidden(load.rule, result.outcome))) co_return;
    // Worked out before show(), because result is moved into it.
    const bool takenInOnly = turn.takenInOnly(whenHidden(load.rule, result.outcome));
    load.show(std::move(result));
    if (takenInOnly) co_return;
    turn.setLoading(false);
    if (load.ended) load.ended();
}

}  // namespace tavrin

#pragma once
// A screen's load, said once. The screen says what it asks (given the session), what it does with the answer
// and its notice; runLoad does the rest:
//  - the guard: a screen (or view) gone during a wait changes nothing;
//  - the request token: only the newest load of the screen changes it;
//  - the loading flag: on at the start, off on every path that ends the load;
//  - the session: read first; without one the load ends there (no request, no notice);
//  - the answer's shape: `show` throws (ScreenException::unexpectedReply()) on a reply it cannot read, which
//    ends like any failure;
//  - a failure: the loading ends and the notice shows, only while the screen is shown.
//
//     QCoro::Task<> ClassesState::load() {
//         return runLoad<Json>(this, {
//             .ask = [](const UserSession& session) { return ApiClient::instance().fetchClasses(session); },
//             .show = [this](Json reply) { m_classes.setRows(shared::rowsOfReply(reply)); },
//             .notice = QStringLiteral("Erreur de chargement des classes"),
//         });
//     }
//
// Where a screen's own rule differs (an answer or a failure left aside once the screen is hidden, or taken
// in with no step further, a load that every answer may end, a load without the loading flag, a quiet
// reload, the session's absence taken as a failure, a load of a model that outlives its view), it says so in
// `rule`. What the screen does once the load ended, whatever the outcome, is its `ended`.
//
// An ask that waits more than once checks the guard between its own waits (stopUnless): the screen closed
// in between, the load stops there, nothing further is asked. runLoad names every task before awaiting it;
// an ask that captures must be held by the Load (it is), never built inside a co_await.
#include "platform/error_text.h"
#include "kit/ui_helpers.h"
#include "kit/screen_state.h"
#include "services/session_service.h"

#include <QString>
#include <exception>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

namespace tavrin {

// What a load does when its screen is hidden by the time it ends (the model alive, its view no longer in a
// window): it ends as usual (Ends), or it leaves the screen exactly as it is, the loading flag included
// (Stays), or the screen still takes the answer (or the failure) in and goes no further: the loading flag
// stays on and what follows the load (`ended`) does not run (TakesIn; the session's absence, with nothing
// to take in, as Stays).
enum class WhenHidden { Ends, Stays, TakesIn };

struct LoadRule {
    // Only the newest load of the screen changes it; false: every load runs to its own end.
    bool newestOnly = true;
    // The load shows on the screen's loading flag.
    bool showsLoading = true;
    // A hidden screen and the answer, a failure, the session's absence.
    WhenHidden answer = WhenHidden::Ends;
    WhenHidden failure = WhenHidden::Ends;
    WhenHidden noSession = WhenHidden::Ends;
    // A quiet reload: the loading flag is not turned on at the start, and still ended as usual (so that a
    // load it supersedes never leaves the flag on).
    bool quiet = false;
    // The session's absence (or `ready` false) ends as a failure does (`failed` with no error, or nothing).
    bool noSessionFails = false;
    // The load is the model's own, not its view's: it goes on, and ends, once the view is gone, as long as the
    // model is there (a sheet whose model outlives its view). Nothing is shown as a notice meanwhile.
    bool outlivesView = false;

    // A hidden screen keeps what it shows: answers, failures and the session's absence leave it alone.
    static constexpr LoadRule hiddenStays() { return {true, true, WhenHidden::Stays, WhenHidden::Stays, WhenHidden::Stays}; }
    // The answer and a failure are left aside on a hidden screen; the session's absence still ends the loading.
    static constexpr LoadRule hiddenAnswersStay() { return {true, true, WhenHidden::Stays, WhenHidden::Stays, WhenHidden::Ends}; }
};

// Thrown by stopUnless: the load ends there and changes nothing.
struct LoadStopped {};

// Between two waits of an ask: stops the load when the screen went away meanwhile.
inline void stopUnless(const ScreenGuard& guard) {
    if (!guard) throw LoadStopped{};
}

template <typename Reply>
struct Load {
    // What is asked, given the session.
    std::function<QCoro::Task<Reply>(const UserSession&)> ask{};
    // What the answer becomes on the screen. Throws on an answer of the wrong shape.
    std::function<void(Reply)> show{};
    // The failure's notice (none when empty), followed by the failure's text form when `noticeNamesError`.
    QString notice{};
    bool noticeNamesError = false;
    // The screen's own answer to a failure, in place of the notice (after the loading ended).
    std::function<void(std::exception_ptr)> failed{};
    // What the screen does once its loading ended, whatever the outcome (after the answer, the failure and
    // its notice, or the session's absence); never for a load left aside or left as it is.
    std::function<void()> ended{};
    // The screen's own condition once the session is read, before anything is asked: false ends the load
    // as the session's absence does (what it shows meanwhile is its own).
    std::function<bool(const UserSession&)> ready{};
    // A part of the screen loading on its own (one of several lists): its own request token in place of the
    // screen's, and its own loading flag (set on and off as the screen's would be).
    RequestToken* requests = nullptr;
    // The load's number, where the screen took it from `requests` itself beforehand (and keeps it for its
    // own uses); 0: the load takes the next.
    quint64 request = 0;
    std::function<void(bool)> loadingFlag{};
    LoadRule rule{};
};

// The loading flag of a screen, for runLoad: the base's own setter, named through a class of the kit
// derived from it (never instantiated).
struct LoadAccess : ScreenState {
    static void set(ScreenState& screen, bool loading) { (screen.*&LoadAccess::setLoading)(loading); }
};

namespace detail {

// What every form of load keeps of its screen: the guard, the request token (the screen's, or a part's own)
// and the loading flag (the screen's, or a part's own).
class LoadTurn {
public:
    LoadTurn(ScreenState* screen, const LoadRule& rule, RequestToken* own, std::function<void(bool)> flag,
             quint64 taken = 0)
        : m_screen(screen), m_rule(rule), m_guard(screen->alive()), m_model(screen), m_own(own),
          m_flag(std::move(flag)),
          m_request(!rule.newestOnly ? 0 : taken ? taken : own ? own->next() : screen->newRequest()) {}

    // Still the screen's own load after a wait: the screen is there and, where only the newest counts, no
    // newer load started.
    bool current() const {
        return (m_rule.outlivesView ? bool(m_model) : bool(m_guard)) && (!m_rule.newestOnly || (m_own ? m_own->isLatest(m_request) : m_screen->isLatest(m_request)));
    }
    void setLoading(bool on) const {
        if (!m_rule.showsLoading) return;
        if (m_flag) m_flag(on);
        else LoadAccess::set(*m_screen, on);
    }
    // The loading flag at the start (a quiet reload leaves it as it is).
    void start() const {
        if (!m_rule.quiet) setLoading(true);
    }
    // The screen is hidden, and an ending of this kind leaves a hidden screen as it is.
    bool leftAsItIs(WhenHidden whenHidden) const { return whenHidden == WhenHidden::Stays && !m_screen->isShown(); }
    // The screen is hidden, and took the answer (or the failure) in: it goes no further.
    bool takenInOnly(WhenHidden whenHidden) const { return whenHidden == WhenHidden::TakesIn && !m_screen->isShown(); }

private:
    ScreenState* m_screen;
    LoadRule m_rule;
    ScreenGuard m_guard;
    QPointer<ScreenState> m_model;
    RequestToken* m_own;
    std::function<void(bool)> m_flag;
    quint64 m_request;
};

}  // namespace detail

template <typename Reply>
QCoro::Task<> runLoad(ScreenState* screen, Load<Reply> load) {
    const LoadRule rule = load.rule;
    const detail::LoadTurn turn(screen, rule, load.requests, load.loadingFlag, load.request);
    const auto ended = [&] {
        if (load.ended) load.ended();
    };
    turn.start();
    std::exception_ptr failure;
    bool sessionMissing = false;
    try {
        auto reading = SessionService::instance().get();
        const std::optional<UserSession> session = co_await std::move(reading);
        if (!turn.current()) co_return;
        if (!session || (load.ready && !load.ready(*session))) {
            if (!rule.noSessionFails) {
                if (turn.leftAsItIs(rule.noSession) || turn.takenInOnly(rule.noSession)) co_return;
                turn.setLoading(false);
                ended();
                co_return;
            }
            sessionMissing = true;  // ends below as a failure with no error
        }
        if (!sessionMissing) {
            auto asking = load.ask(*session);
            Reply reply = co_await std::move(asking);
            if (!turn.current()) co_return;
            if (turn.leftAsItIs(rule.answer)) co_return;
            load.show(std::move(reply));
            if (turn.takenInOnly(rule.answer)) co_return;
            turn.setLoading(false);
            ended();
            co_return;
        }
    } catch (const LoadStopped&) {
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!turn.current()) co_return;
    if (turn.leftAsItIs(rule.failure)) co_return;
    const bool takenInOnly = turn.takenInOnly(rule.failure);
    if (!takenInOnly) turn.setLoading(false);
    if (load.failed) load.failed(failure);
    else if (!load.notice.isEmpty() && screen->isShown())
        UiHelpers::showError(screen->noticeView(), load.noticeNamesError ? load.notice + errorText(failure) : load.notice);
    if (!takenInOnly) ended();
}

}  // namespace tavrin

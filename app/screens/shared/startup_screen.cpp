/*
 * Waits, looks for remembered accounts, then for a stored session, and fades out towards one of
 * two routes. The session is read only when no account was found. Each coroutine takes its guard
 * before the first suspension and tests it before touching the screen again, which may be gone by
 * then.
 */
#include "screens/shared/startup_screen.h"

#include "core/clock.h"
#include "routing/router.h"
#include "services/account_storage_service.h"
#include "services/session_service.h"

namespace tavrin {

QCoro::Task<> StartupScreenState::checkAccountsAndRedirect() {
    auto guard = alive();
    auto wait = Clock::instance().sleep(waitBeforeLeaving);
    co_await std::move(wait);
    if (!guard) co_return;

    bool accounts = false;
    try {
        accounts = co_await AccountStorageService::instance().hasAccounts();
    } catch (...) {
        accounts = false;  // an unreadable list counts as none
    }
    if (!guard) co_return;
    if (accounts) {
        auto leave = exitAndNavigate(QStringLiteral("/account-selection"));
        co_await std::move(leave);
        co_return;
    }

    std::optional<UserSession> session;
    try {
        session = co_await SessionService::instance().get();
    } catch (...) {
        session.reset();
    }
    if (!guard) co_return;
    // A session without a user id counts as signed out, as does a failed read.
    const bool signedIn = session && !session->userId.isEmpty();
    auto leave = exitAndNavigate(signedIn ? QStringLiteral("/account-selection") : QStringLiteral("/auth/login"));
    co_await std::move(leave);
}

QCoro::Task<> StartupScreenState::exitAndNavigate(QString location) {
    auto guard = alive();
    // A second call doesn't signal again, but it still waits and navigates.
    if (!m_isExiting) {
        m_isExiting = true;
        Q_EMIT isExitingChanged();
    }
    auto fade = Clock::instance().sleep(exitFade);
    co_await std::move(fade);
    if (!guard) co_return;
    Router::instance().go(location);
}

}  // namespace tavrin

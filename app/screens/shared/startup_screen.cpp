#include "screens/shared/startup_screen.h"

#include "platform/clock.h"
#include "routing/router.h"
#include "services/account_storage_service.h"
#include "services/session_service.h"

#include <QPointer>

namespace tavrin {

void StartupScreenState::start() {
    if (m_started) return;
    m_started = true;
    checkAccountsAndRedirect();
}

QCoro::Task<> StartupScreenState::checkAccountsAndRedirect() {
    QPointer<StartupScreenState> self(this);
    auto wait = Clock::instance().sleep(waitBeforeLeaving);
    co_await std::move(wait);
    if (!self) co_return;

    bool accounts = false;
    try {
        accounts = co_await AccountStorageService::instance().hasAccounts();
    } catch (...) {
        accounts = false;  // an unreadable list counts as none
    }
    if (!self) co_return;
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
    if (!self) co_return;
    const bool signedIn = session && !session->userId.isEmpty();
    auto leave = exitAndNavigate(signedIn ? QStringLiteral("/account-selection") : QStringLiteral("/auth/login"));
    co_await std::move(leave);
}

QCoro::Task<> StartupScreenState::exitAndNavigate(QString location) {
    QPointer<StartupScreenState> self(this);
    if (!m_isExiting) {
        m_isExiting = true;
        Q_EMIT isExitingChanged();
    }
    auto fade = Clock::instance().sleep(exitFade);
    co_await std::move(fade);
    if (!self) co_return;
    Router::instance().go(location);
}

}  // namespace tavrin

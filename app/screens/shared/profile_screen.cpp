#include "screens/shared/profile_screen.h"

#include "kit/ui_helpers.h"
#include "routing/router.h"
#include "screens/shared/account_selection_screen.h"
#include "services/account_storage_service.h"
#include "services/auth_service.h"
#include "services/session_service.h"

#include <QPointer>

namespace tavrin {

QString ProfileScreenState::translateRole(const QString& role) { return AccountSelectionScreenState::translateRole(role); }

QString ProfileScreenState::getInitials(const QString& fullName) { return AccountSelectionScreenState::getInitials(fullName); }

ProfileScreenState::ProfileScreenState(QObject* parent) : ScreenState(parent) {
    setLoading(true);  // until the session was read
}

QCoro::Task<> ProfileScreenState::loadSession() {
    auto guard = alive();
    std::optional<UserSession> session;
    try {
        session = co_await SessionService::instance().get();
    } catch (...) {
        session.reset();  // an unreadable session shows as none
    }
    if (!guard) co_return;
    m_session = std::move(session);
    Q_EMIT sessionChanged();
    setLoading(false);
}

void ProfileScreenState::logout() {
    if (busy()) return;
    logoutAsync();
}

QCoro::Task<> ProfileScreenState::logoutAsync() {
    QPointer<ProfileScreenState> self(this);
    setBusy(true);
    // The remembered accounts are read while the session still exists: the router replaces this page as soon
    // as no session is published, and a slow keyring must not decide where the user lands. A failed read
    // counts as no account.
    bool accounts = false;
    try {
        auto reading = AccountStorageService::instance().hasAccounts();
        accounts = co_await std::move(reading);
    } catch (...) {
        accounts = false;
    }
    try {
        auto out = AuthService::instance().logout();
        co_await std::move(out);
    } catch (...) {
        if (!self) co_return;
        setBusy(false);
        UiHelpers::showError(noticeView(), logoutError);
        co_return;
    }
    // Signed out: the route follows whether or not this page is still shown.
    if (self) setBusy(false);
    Router::instance().go(accounts ? QStringLiteral("/account-selection") : QStringLiteral("/auth/login"));
}

}  // namespace tavrin

#include "screens/shared/account_selection_screen.h"

#include "components/initials.h"
#include "core/utils/notice_host.h"
#include "core/utils/ui_helpers.h"
#include "platform/clock.h"
#include "core/roles.h"
#include "routing/router.h"
#include "services/account_storage_service.h"
#include "services/auth_notifier.h"
#include "services/session_service.h"

#include <QPointer>
#include <QVariantMap>

namespace tavrin {

namespace {
const QColor kBackNoticeColour(0x32, 0x32, 0x32);
}

AccountSelectionScreenState::AccountSelectionScreenState(QObject* parent)
    : QObject(parent), m_removeQuestion(new Question(this)) {}

QString AccountSelectionScreenState::translateRole(const QString& role) { return roles::label(role); }

QString AccountSelectionScreenState::getInitials(const QString& fullName) { return initialsOf(fullName); }

QVariantList AccountSelectionScreenState::accountRows() const {
    QVariantList rows;
    rows.reserve(m_accounts.size());
    for (const UserSession& a : m_accounts) {
        rows.append(QVariantMap{
            {QStringLiteral("userId"), a.userId},
            {QStringLiteral("schoolId"), a.schoolId},
            {QStringLiteral("role"), a.role},
            {QStringLiteral("roleLabel"), translateRole(a.role)},
            {QStringLiteral("fullName"), a.fullName},
            {QStringLiteral("schoolName"), a.schoolName},
            {QStringLiteral("initials"), getInitials(a.fullName)},
        });
    }
    return rows;
}

void AccountSelectionScreenState::start() {
    if (m_started) return;
    m_started = true;
    loadAccounts();
}

QCoro::Task<> AccountSelectionScreenState::loadAccounts() {
    QPointer<AccountSelectionScreenState> self(this);
    auto reload = reloadAccounts();
    co_await std::move(reload);
    if (!self) co_return;
    if (m_isLoading) {
        m_isLoading = false;
        Q_EMIT isLoadingChanged();
    }
}

QCoro::Task<> AccountSelectionScreenState::reloadAccounts() {
    QPointer<AccountSelectionScreenState> self(this);
    QList<UserSession> accounts;
    try {
        accounts = co_await AccountStorageService::instance().getAccounts();
    } catch (...) {
        accounts.clear();  // an unreadable list shows as empty
    }
    if (!self) co_return;
    m_accounts = std::move(accounts);
    Q_EMIT accountsChanged();
}

void AccountSelectionScreenState::selectAccount(int index) {
    if (m_busy || index < 0 || index >= m_accounts.size()) return;
    selectAccountAsync(m_accounts.at(index));
}

void AccountSelectionScreenState::removeAccount(int index) {
    if (m_busy || index < 0 || index >= m_accounts.size()) return;
    removeAccountAsync(m_accounts.at(index));
}

void AccountSelectionScreenState::navigateToLogin() {
    if (m_busy) return;
    navigateToLoginAsync();
}

QCoro::Task<> AccountSelectionScreenState::selectAccountAsync(UserSession session) {
    QPointer<AccountSelectionScreenState> self(this);
    setBusy(true);
    try {
        auto save = SessionService::instance().save(session);
        co_await std::move(save);
    } catch (...) {
        if (!self) co_return;
        setBusy(false);
        UiHelpers::showError(noticeView(), selectError);
        co_return;
    }
    AuthNotifier::instance().updateSession(session);
    if (!self) co_return;
    setBusy(false);
    navigateToHome(session.role);
}

QCoro::Task<> AccountSelectionScreenState::removeAccountAsync(UserSession session) {
    QPointer<AccountSelectionScreenState> self(this);
    auto ask = m_removeQuestion->confirm(QVariantMap{
        {QStringLiteral("title"), QStringLiteral("Supprimer ce compte")},
        {QStringLiteral("text"), QStringLiteral("Voulez-vous vraiment supprimer ce compte de la liste ?")},
        {QStringLiteral("confirmText"), QStringLiteral("Supprimer")},
        {QStringLiteral("cancelText"), QStringLiteral("Annuler")},
        {QStringLiteral("destructive"), true},
    });
    const bool confirmed = co_await std::move(ask);
    if (!self || !confirmed || m_busy) co_return;

    setBusy(true);
    try {
        auto remove = AccountStorageService::instance().removeAccount(session.userId, session.schoolId);
        co_await std::move(remove);
    } catch (...) {
        if (!self) co_return;
        setBusy(false);
        UiHelpers::showError(noticeView(), removeError);
        co_return;
    }
    if (!self) co_return;
    auto reload = reloadAccounts();
    co_await std::move(reload);
    if (!self) co_return;
    setBusy(false);
}

QCoro::Task<> AccountSelectionScreenState::navigateToLoginAsync() {
    QPointer<AccountSelectionScreenState> self(this);
    setBusy(true);
    try {
        auto clear = SessionService::instance().clear();
        co_await std::move(clear);
    } catch (...) {
        if (!self) co_return;
        setBusy(false);
        UiHelpers::showError(noticeView(), addError);
        co_return;
    }
    AuthNotifier::instance().updateSession(std::nullopt);
    if (!self) co_return;
    setBusy(false);
    Router::instance().go(QStringLiteral("/auth/login"));
}

void AccountSelectionScreenState::requestBack() {
    const qint64 now = Clock::instance().nowMs();
    if (m_lastBackPress && now - *m_lastBackPress <= backWindow.count()) {
        Q_EMIT leaveApp();
        return;
    }
    m_lastBackPress = now;
    NoticeHost::instance().show(noticeView(), backNotice, kBackNoticeColour, backNoticeMs);
}

void AccountSelectionScreenState::navigateToHome(const QString& role) { Router::instance().go(Router::homeRouteFor(role)); }

void AccountSelectionScreenState::setBusy(bool busy) {
    if (m_busy == busy) return;
    m_busy = busy;
    Q_EMIT busyChanged();
}

QObject* AccountSelectionScreenState::noticeView() { return parent() ? parent() : this; }

}  // namespace tavrin

/*
 * Keeps a list of stored accounts on screen and runs one operation on it at a time: resume an
 * account, remove one, or go to the sign-in. Storage fills m_accounts, and the model rows are
 * built from it in the same order, so a row index from the view is also an index into m_accounts.
 * The public actions check busy and the index, then hand a copy of the account to a coroutine.
 * Each coroutine takes the alive() guard first and tests it after a suspension before touching the
 * screen again.
 */
#include "screens/shared/account_selection_screen.h"

#include "components/initials.h"
#include "kit/notice_host.h"
#include "kit/ui_helpers.h"
#include "core/clock.h"
#include "core/roles.h"
#include "core/row_reader.h"
#include "routing/router.h"
#include "services/account_storage_service.h"
#include "services/auth_notifier.h"
#include "services/session_service.h"

#include <QVariantMap>

namespace tavrin {

namespace {
const QColor kBackNoticeColour(0x32, 0x32, 0x32);
}

// The keys read here must match those reloadAccounts() writes into each row. roleLabel and
// initials are derived from "role" and "fullName", so they are not stored in the rows.
AccountSelectionScreenState::AccountSelectionScreenState(QObject* parent)
    : ScreenState(parent),
      m_accountList(new RowListModel(
          {
              RowListModel::field("userId", {"userId"}),
              RowListModel::field("schoolId", {"schoolId"}),
              RowListModel::field("role", {"role"}),
              RowListModel::computed("roleLabel",
                                     [](const Json& row) { return QVariant(translateRole(rows::text(row, {"role"}))); }),
              RowListModel::field("fullName", {"fullName"}),
              RowListModel::field("schoolName", {"schoolName"}),
              RowListModel::computed("initials",
                                     [](const Json& row) { return QVariant(getInitials(rows::text(row, {"fullName"}))); }),
          },
          this)),
      m_removeQuestion(new Question(this)) {
    setLoading(true);  // until the list was read once
}

QString AccountSelectionScreenState::translateRole(const QString& role) { return roles::label(role); }

QString AccountSelectionScreenState::getInitials(const QString& fullName) { return initialsOf(fullName); }


// Loading is lowered here and not in reloadAccounts(), so the reload after a removal leaves that
// flag alone and relies on busy instead.
QCoro::Task<> AccountSelectionScreenState::loadAccounts() {
    auto guard = alive();
    auto reload = reloadAccounts();
    co_await std::move(reload);
    if (!guard) co_return;
    setLoading(false);
}

QCoro::Task<> AccountSelectionScreenState::reloadAccounts() {
    auto guard = alive();
    QList<UserSession> accounts;
    try {
        accounts = co_await AccountStorageService::instance().getAccounts();
    } catch (...) {
        accounts.clear();  // an unreadable list shows as empty
    }
    // The screen may have been destroyed during the read; members must not be touched before this
    // test.
    if (!guard) co_return;
    m_accounts = std::move(accounts);
    std::vector<Json> rows;
    rows.reserve(std::size_t(m_accounts.size()));
    for (const UserSession& a : m_accounts) {
        Json row = Json::object();
        row["userId"] = toStd(a.userId);
        row["schoolId"] = toStd(a.schoolId);
        row["role"] = toStd(a.role);
        row["fullName"] = toStd(a.fullName);
        row["schoolName"] = toStd(a.schoolName);
        rows.push_back(std::move(row));
    }
    m_accountList->setRows(std::move(rows));
    // Emitted once both the list and the model are replaced, so a handler reading hasAccounts
    // finds them in step.
    Q_EMIT accountsChanged();
}

void AccountSelectionScreenState::selectAccount(int index) {
    if (busy() || index < 0 || index >= m_accounts.size()) return;
    selectAccountAsync(m_accounts.at(index));
}

void AccountSelectionScreenState::removeAccount(int index) {
    if (busy() || index < 0 || index >= m_accounts.size()) return;
    removeAccountAsync(m_accounts.at(index));
}

void AccountSelectionScreenState::navigateToLogin() {
    if (busy()) return;
    navigateToLoginAsync();
}

// The session is taken by value: the coroutine keeps its own copy across suspensions, even if
// m_accounts is replaced meanwhile.
QCoro::Task<> AccountSelectionScreenState::selectAccountAsync(UserSession session) {
    auto guard = alive();
    setBusy(true);
    try {
        auto save = SessionService::instance().save(session);
        co_await std::move(save);
    } catch (...) {
        if (!guard) co_return;
        setBusy(false);
        UiHelpers::showError(noticeView(), selectError);
        co_return;
    }
    // Runs before the guard test on purpose of order: the session is already saved, so it is
    // published even if the screen has gone. Only the busy flag and the navigation need the living
    // screen.
    AuthNotifier::instance().updateSession(session);
    if (!guard) co_return;
    setBusy(false);
    navigateToHome(session.role);
}

QCoro::Task<> AccountSelectionScreenState::removeAccountAsync(UserSession session) {
    auto guard = alive();
    auto ask = m_removeQuestion->confirm(QVariantMap{
        {QStringLiteral("title"), QStringLiteral("Supprimer ce compte")},
        {QStringLiteral("text"), QStringLiteral("Voulez-vous vraiment supprimer ce compte de la liste ?")},
        {QStringLiteral("confirmText"), QStringLiteral("Supprimer")},
        {QStringLiteral("cancelText"), QStringLiteral("Annuler")},
        {QStringLiteral("destructive"), true},
    });
    const bool confirmed = co_await std::move(ask);
    // Busy is not set while the question is open, so another operation may have started since; it
    // is tested again before this one claims the flag.
    if (!guard || !confirmed || busy()) co_return;

    setBusy(true);
    try {
        auto remove = AccountStorageService::instance().removeAccount(session.userId, session.schoolId);
        co_await std::move(remove);
    } catch (...) {
        if (!guard) co_return;
        setBusy(false);
        UiHelpers::showError(noticeView(), removeError);
        co_return;
    }
    if (!guard) co_return;
    // Busy stays true through the reload, so no index from the old rows can be used on an account
    // until the list matches storage again.
    auto reload = reloadAccounts();
    co_await std::move(reload);
    if (!guard) co_return;
    setBusy(false);
}

QCoro::Task<> AccountSelectionScreenState::navigateToLoginAsync() {
    auto guard = alive();
    setBusy(true);
    try {
        auto clear = SessionService::instance().clear();
        co_await std::move(clear);
    } catch (...) {
        if (!guard) co_return;
        setBusy(false);
        UiHelpers::showError(noticeView(), addError);
        co_return;
    }
    // As with a selection, the cleared session is published even if the screen is gone, since the
    // stored one is already deleted.
    AuthNotifier::instance().updateSession(std::nullopt);
    if (!guard) co_return;
    setBusy(false);
    Router::instance().go(QStringLiteral("/auth/login"));
}

void AccountSelectionScreenState::requestBack() {
    const qint64 now = Clock::instance().nowMs();
    // The limit is inclusive: after a press at 10000 ms, one at 12000 leaves, while one at 12001
    // shows the notice again and starts a new window from 12001.
    if (m_lastBackPress && now - *m_lastBackPress <= backWindow.count()) {
        Q_EMIT leaveApp();
        return;
    }
    m_lastBackPress = now;
    NoticeHost::instance().show(noticeView(), backNotice, kBackNoticeColour, backNoticeMs);
}

void AccountSelectionScreenState::navigateToHome(const QString& role) { Router::instance().go(Router::homeRouteFor(role)); }

}  // namespace tavrin

#pragma once
// The remembered accounts: choosing one resumes its session on this device without any backend request;
// "Ajouter un compte" leads to the sign-in; a second back request within 2 seconds leaves the app.
#include "components/question.h"
#include "kit/row_list_model.h"
#include "kit/screen_state.h"
#include "models/user_session.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <optional>
#include <qcoro/qcorotask.h>

namespace tavrin {

// `loading` is true until the list was read once; `busy` while an operation (choosing, removing, adding) is
// under way: the view holds its controls.
class AccountSelectionScreenState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    // Roles: userId, schoolId, role, roleLabel, fullName, schoolName, initials.
    Q_PROPERTY(tavrin::RowListModel* accounts READ accountList CONSTANT)
    Q_PROPERTY(bool hasAccounts READ hasAccounts NOTIFY accountsChanged)
    // The confirmation before removing an account.
    Q_PROPERTY(tavrin::Question* removeQuestion READ removeQuestion CONSTANT)

public:
    static constexpr std::chrono::milliseconds backWindow{2000};
    static constexpr int backNoticeMs = 2000;
    static inline const QString selectError = QStringLiteral("Erreur lors de la sélection du compte");
    static inline const QString removeError = QStringLiteral("Impossible de supprimer ce compte");
    static inline const QString addError = QStringLiteral("Impossible d'ajouter un compte");
    static inline const QString backNotice = QStringLiteral("Appuyez encore pour quitter l'application");

    explicit AccountSelectionScreenState(QObject* parent = nullptr);

    // The French label of a role code; any other code is shown as it is.
    static QString translateRole(const QString& role);
    static QString getInitials(const QString& fullName);

    const QList<UserSession>& accounts() const { return m_accounts; }
    RowListModel* accountList() const { return m_accountList; }
    bool hasAccounts() const { return !m_accounts.isEmpty(); }
    Question* removeQuestion() const { return m_removeQuestion; }

    // Reads the list (start() runs it once; the view starts it when it is complete).
    QCoro::Task<> loadAccounts();

    // The view's actions, by index in `accounts`.
    Q_INVOKABLE void selectAccount(int index);
    Q_INVOKABLE void removeAccount(int index);
    Q_INVOKABLE void navigateToLogin();
    // Escape, the Back key or the mouse's back button. Emits leaveApp() when the previous request was at most
    // 2 seconds ago; otherwise remembers the time and shows the notice for 2 seconds.
    Q_INVOKABLE void requestBack();

    // Saves the session as the stored one, publishes it, then opens its role's home.
    QCoro::Task<> selectAccountAsync(UserSession session);
    // Asks for confirmation; on yes removes the account and reloads the list (the stored session stays).
    QCoro::Task<> removeAccountAsync(UserSession session);
    // Deletes the stored session, publishes none, then goes to the sign-in. The remembered accounts stay.
    QCoro::Task<> navigateToLoginAsync();

Q_SIGNALS:
    void accountsChanged();
    // The app is to be left (the view closes the main window).
    void leaveApp();

protected:
    void onStart() override { loadAccounts(); }

private:
    QCoro::Task<> reloadAccounts();
    void navigateToHome(const QString& role);

    QList<UserSession> m_accounts;
    RowListModel* m_accountList = nullptr;
    std::optional<qint64> m_lastBackPress;
    Question* m_removeQuestion = nullptr;
};

}  // namespace tavrin

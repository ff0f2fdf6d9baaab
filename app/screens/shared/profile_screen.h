#pragma once
// The last tab of every role shell: who is signed in (read once), and signing out.
#include "kit/screen_state.h"
#include "models/user_session.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <qcoro/qcorotask.h>

namespace tavrin {

// `loading` is true until the session was read; `busy` while signing out is under way (the view holds the
// button).
class ProfileScreenState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool hasSession READ hasSession NOTIFY sessionChanged)
    Q_PROPERTY(QString fullName READ fullName NOTIFY sessionChanged)
    Q_PROPERTY(QString initials READ initials NOTIFY sessionChanged)
    Q_PROPERTY(QString roleLabel READ roleLabel NOTIFY sessionChanged)
    Q_PROPERTY(QString schoolName READ schoolName NOTIFY sessionChanged)
    Q_PROPERTY(QString matricule READ matricule NOTIFY sessionChanged)
    // The "Matricule" row is shown only for a matricule that is present and not empty.
    Q_PROPERTY(bool showMatricule READ showMatricule NOTIFY sessionChanged)
    // At this width or more the column does not scroll and the button sits at the bottom of the page.
    Q_PROPERTY(int wideLayoutWidth READ wideLayoutWidth CONSTANT)

public:
    static inline const QString logoutError = QStringLiteral("Impossible de se déconnecter");

    explicit ProfileScreenState(QObject* parent = nullptr);

    static QString translateRole(const QString& role);
    static QString getInitials(const QString& fullName);

    const std::optional<UserSession>& session() const { return m_session; }
    bool hasSession() const { return m_session.has_value(); }
    QString fullName() const { return m_session ? m_session->fullName : QString(); }
    QString initials() const { return m_session ? getInitials(m_session->fullName) : QString(); }
    QString roleLabel() const { return m_session ? translateRole(m_session->role) : QString(); }
    QString schoolName() const { return m_session ? m_session->schoolName : QString(); }
    QString matricule() const { return m_session ? m_session->matricule.value_or(QString()) : QString(); }
    bool showMatricule() const { return !matricule().isEmpty(); }
    int wideLayoutWidth() const { return 720; }

    // Reads the stored session (start() runs it once; the view starts it when it is complete).
    QCoro::Task<> loadSession();

    Q_INVOKABLE void logout();
    // Signs out (the stored session is deleted and none is published; the remembered accounts stay), then
    // goes to "/account-selection" when accounts remain, else to "/auth/login".
    QCoro::Task<> logoutAsync();

Q_SIGNALS:
    void sessionChanged();

protected:
    void onStart() override { loadSession(); }

private:
    std::optional<UserSession> m_session;
};

}  // namespace tavrin

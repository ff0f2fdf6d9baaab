#pragma once
// The last tab of every role shell: who is signed in (read once), and signing out.
#include "models/user_session.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlparserstatus.h>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <qcoro/qcorotask.h>

namespace tavrin {

class ProfileScreenState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(bool hasSession READ hasSession NOTIFY sessionChanged)
    Q_PROPERTY(QString fullName READ fullName NOTIFY sessionChanged)
    Q_PROPERTY(QString initials READ initials NOTIFY sessionChanged)
    Q_PROPERTY(QString roleLabel READ roleLabel NOTIFY sessionChanged)
    Q_PROPERTY(QString schoolName READ schoolName NOTIFY sessionChanged)
    Q_PROPERTY(QString matricule READ matricule NOTIFY sessionChanged)
    // The "Matricule" row is shown only for a matricule that is present and not empty.
    Q_PROPERTY(bool showMatricule READ showMatricule NOTIFY sessionChanged)
    // Signing out is under way: the view holds the button.
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    // At this width or more the column does not scroll and the button sits at the bottom of the page.
    Q_PROPERTY(int wideLayoutWidth READ wideLayoutWidth CONSTANT)

public:
    static inline const QString logoutError = QStringLiteral("Impossible de se déconnecter");

    using QObject::QObject;

    static QString translateRole(const QString& role);
    static QString getInitials(const QString& fullName);

    bool isLoading() const { return m_isLoading; }
    const std::optional<UserSession>& session() const { return m_session; }
    bool hasSession() const { return m_session.has_value(); }
    QString fullName() const { return m_session ? m_session->fullName : QString(); }
    QString initials() const { return m_session ? getInitials(m_session->fullName) : QString(); }
    QString roleLabel() const { return m_session ? translateRole(m_session->role) : QString(); }
    QString schoolName() const { return m_session ? m_session->schoolName : QString(); }
    QString matricule() const { return m_session ? m_session->matricule.value_or(QString()) : QString(); }
    bool showMatricule() const { return !matricule().isEmpty(); }
    bool busy() const { return m_busy; }
    int wideLayoutWidth() const { return 720; }

    // Reads the stored session once (the view starts it when it is complete).
    void start();
    QCoro::Task<> loadSession();

    Q_INVOKABLE void logout();
    // Signs out (the stored session is deleted and none is published; the remembered accounts stay), then
    // goes to "/account-selection" when accounts remain, else to "/auth/login".
    QCoro::Task<> logoutAsync();

    void classBegin() override {}
    void componentComplete() override { start(); }

Q_SIGNALS:
    void isLoadingChanged();
    void sessionChanged();
    void busyChanged();

private:
    void setBusy(bool busy);

    bool m_started = false;
    bool m_isLoading = true;
    bool m_busy = false;
    std::optional<UserSession> m_session;
};

}  // namespace tavrin

#pragma once
// The title bar's link to the stored session: the initials of the signed-in user, read on each build.
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <qcoro/qcorotask.h>

#include "models/user_session.h"

namespace tavrin {

class TavAppBarState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString initials READ initials NOTIFY initialsChanged)
    Q_PROPERTY(bool showAvatar READ showAvatar NOTIFY initialsChanged)
public:
    using QObject::QObject;

    static QString getInitials(const QString& fullName);

    QString initials() const { return m_initials; }
    bool showAvatar() const { return !m_initials.isEmpty(); }

    // Asks SessionService for the stored session; the avatar appears when the answer has a name.
    Q_INVOKABLE void refresh();
    // The answer of a session read (no session, or a failed read, leaves the avatar out).
    void setSession(const std::optional<UserSession>& session);

Q_SIGNALS:
    void initialsChanged();

private:
    QCoro::Task<> readSession();
    QString m_initials;
};

}  // namespace tavrin

#pragma once
// The card of one student, shown over the students list: initials and name, the matricule, the address and
// the parent's phone, which can be copied or dialled ("tel" link in the desktop's handler).
#include "core/json.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace tavrin {

class StudentCardDialogState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the students list opens the card")
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(QString initials READ initials CONSTANT)
    // "—" when blank.
    Q_PROPERTY(QString matriculeText READ matriculeText CONSTANT)
    Q_PROPERTY(bool hasAddress READ hasAddress CONSTANT)
    // The address as it came, else "Non renseignée".
    Q_PROPERTY(QString addressText READ addressText CONSTANT)
    Q_PROPERTY(bool hasPhone READ hasPhone CONSTANT)
    // The phone as it came, else "Non renseigné".
    Q_PROPERTY(QString phoneText READ phoneText CONSTANT)

public:
    // `noticeView`: the view the "Numéro copié !" notice belongs to.
    StudentCardDialogState(Json student, QObject* noticeView, QObject* parent = nullptr);

    QString name() const;
    QString initials() const;
    QString matriculeText() const;
    bool hasAddress() const;
    QString addressText() const;
    bool hasPhone() const;
    QString phoneText() const;
    // The "tel" link of the phone: scheme "tel", the phone unchanged as its path.
    static QUrl telLink(const QString& phone);

    // Copies the phone and says so; nothing without a phone.
    Q_INVOKABLE void copyPhone();
    // Opens the phone's "tel" link in the desktop's handler (a failure is ignored); nothing without a phone.
    Q_INVOKABLE void dialPhone();

private:
    QString value(const char* key) const;
    Json m_student;
    QPointer<QObject> m_noticeView;
    bool m_hadNoticeView = false;
};

}  // namespace tavrin

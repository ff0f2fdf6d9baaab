/*
 * Derives the card's texts from one student row handed over at construction, so the card doesn't
 * follow later changes to the list. The phone test that chooses between number and fallback text
 * also gates copying and dialling, which keeps the fallback out of the clipboard and the link.
 */
#include "screens/shared/student_card_dialog.h"

#include "kit/notice_host.h"
#include "kit/ui_helpers.h"
#include "core/row_reader.h"
#include "platform/desktop_services.h"
#include "screens/shared/students_list_screen.h"

namespace tavrin {

// m_hadNoticeView is stored because a null QPointer alone can't tell a view that was not given
// from one destroyed since.
StudentCardDialogState::StudentCardDialogState(Json student, QObject* noticeView, QObject* parent)
    : QObject(parent), m_student(std::move(student)), m_noticeView(noticeView), m_hadNoticeView(noticeView) {}

QString StudentCardDialogState::value(const char* key) const { return rows::text(m_student, {key}); }

QString StudentCardDialogState::name() const { return value("name"); }

QString StudentCardDialogState::initials() const { return StudentsListScreenState::getInitials(name()); }

QString StudentCardDialogState::matriculeText() const {
    // Trimming serves the test only; a matricule with spaces around it is returned with them.
    const QString m = value("matricule");
    return m.trimmed().isEmpty() ? QStringLiteral("—") : m;
}

bool StudentCardDialogState::hasAddress() const { return !value("adresse").trimmed().isEmpty(); }

QString StudentCardDialogState::addressText() const {
    return hasAddress() ? value("adresse") : QStringLiteral("Non renseignée");
}

bool StudentCardDialogState::hasPhone() const { return !value("telephone_parent").trimmed().isEmpty(); }

QString StudentCardDialogState::phoneText() const {
    return hasPhone() ? value("telephone_parent") : QStringLiteral("Non renseigné");
}

QUrl StudentCardDialogState::telLink(const QString& phone) {
    QUrl url;
    url.setScheme(QStringLiteral("tel"));
    // DecodedMode takes the phone as literal text, so a percent sign in it isn't read as an
    // escape.
    url.setPath(phone, QUrl::DecodedMode);
    return url;
}

void StudentCardDialogState::copyPhone() {
    if (!hasPhone()) return;
    DesktopServices::instance().setClipboardText(phoneText());
    // The card stands in only when no view was given; a view destroyed since then yields null.
    QObject* view = m_hadNoticeView ? m_noticeView.data() : this;
    NoticeHost::instance().show(view, QStringLiteral("Numéro copié !"), QColor::fromRgba(NoticeColors::plain),
                                UiHelpers::noticeDurationMs);
}

void StudentCardDialogState::dialPhone() {
    if (!hasPhone()) return;
    DesktopServices::instance().openUrl(telLink(phoneText()));  // a failure to open it is ignored
}

}  // namespace tavrin

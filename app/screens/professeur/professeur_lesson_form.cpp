/*
 * Keeps a lesson form alive until it is closed, its last request has ended and its view is gone,
 * then deletes it. dismiss(), close(), endRequest() and the destruction of the view each lead to
 * releaseWhenDone(), which checks all conditions anew, so these events may come in any order.
 */
#include "screens/professeur/professeur_lesson_form.h"

namespace tavrin::professeur {

LessonFormState::LessonFormState(Json schedule, QObject* parent) : ScreenState(parent), m_schedule(std::move(schedule)) {
    // A view that goes away (the sheet destroyed after it closed) may be the last thing the model waits for.
    connect(this, &ScreenState::viewChanged, this, [this] {
        // Queued, so the check runs from the event loop and not in the middle of the view's
        // destruction.
        if (QObject* shown = view()) connect(shown, &QObject::destroyed, this, [this] { releaseWhenDone(); }, Qt::QueuedConnection);
    });
}

LessonFormState::~LessonFormState() = default;

QString LessonFormState::className() const {
    auto it = m_schedule.find("class_name");
    return it != m_schedule.end() && it->is_string() ? strictText("class_name") : QStringLiteral("Classe");
}

QString LessonFormState::subjectName() const {
    auto it = m_schedule.find("subject_name");
    return it != m_schedule.end() && it->is_string() ? strictText("subject_name") : QStringLiteral("Matière");
}

QString LessonFormState::strictText(const char* key) const {
    if (!m_schedule.is_object()) return {};
    auto it = m_schedule.find(key);
    if (it == m_schedule.end() || !it->is_string()) return {};
    return QString::fromStdString(it->get<std::string>());
}

std::optional<UserSession> LessonFormState::usable(const std::optional<UserSession>& session) {
    if (!session || session->userId.isEmpty() || session->schoolId.isEmpty() || session->role.isEmpty())
        return std::nullopt;
    return session;
}

// No closeRequested here: the view has already closed by itself.
void LessonFormState::dismiss() {
    if (m_open) {
        m_open = false;
        Q_EMIT openChanged();
    }
    releaseWhenDone();
}

void LessonFormState::close() {
    if (!m_open) return;
    m_open = false;
    Q_EMIT openChanged();
    Q_EMIT closeRequested();
    releaseWhenDone();
}

void LessonFormState::endRequest() {
    if (m_underWay > 0) --m_underWay;
    releaseWhenDone();
}

void LessonFormState::releaseWhenDone() {
    // m_releasing makes the deletion a one-time step, however many events arrive after the
    // conditions are met.
    if (m_open || m_underWay > 0 || m_releasing) return;
    if (hasView() && view()) return;  // the view still shows it (closing): it goes when the view goes
    m_releasing = true;
    deleteLater();
}

}  // namespace tavrin::professeur

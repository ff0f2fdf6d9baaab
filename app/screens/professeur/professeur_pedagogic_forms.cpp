/*
 * Runs the submission shared by the homework, class test and announced test forms. submitTask
 * checks the day and the lesson's ids, reads the session, asks the concrete form for its procedure
 * name and parameters, sends them and reports by succeeded() or failed(). The forms differ only in
 * texts, in whether a day is required and in the parameters they build. Between beginRequest() and
 * endRequest() the form cannot release itself, so each path on which it still exists must reach
 * endRequest().
 */
#include "screens/professeur/professeur_pedagogic_forms.h"

#include "core/app_exception.h"
#include "core/days.h"
#include "platform/error_text.h"
#include "services/api_client.h"
#include "services/session_service.h"

#include <QPointer>

namespace tavrin::professeur {

PedagogicFormState::PedagogicFormState(Json schedule, QObject* parent)
    : LessonFormState(std::move(schedule), parent), m_datePicker(new DateQuestion(this)) {}

void PedagogicFormState::setDescription(const QString& text) {
    if (m_description == text) return;
    m_description = text;
    Q_EMIT descriptionChanged();
}

QString PedagogicFormState::dayButtonText() const {
    return m_day ? dayButtonPrefix() + days::shownDayText(*m_day) : dayButtonInvitation();
}

// Only future days can be picked: on 2026-03-05 the range runs from 2026-03-06 to 2027-03-05, both
// counted from the device's date.
std::pair<QDate, QDate> PedagogicFormState::pickerBounds() {
    const QDate today = days::localToday();
    return {today.addDays(1), today.addDays(365)};
}

Json PedagogicFormState::descriptionValue(const QString& text) {
    const QString trimmed = text.trimmed();
    // Blank text is sent as null rather than as an empty text; otherwise the outer spaces are
    // dropped, so "  page 12 " becomes "page 12".
    if (trimmed.isEmpty()) return nullptr;
    return toStd(trimmed);
}

void PedagogicFormState::pickDay() { pickDayTask(); }

QCoro::Task<> PedagogicFormState::pickDayTask() {
    // The form may be deleted while the picker is open, so the pointer must be tested before any
    // member is touched after the wait.
    QPointer<PedagogicFormState> self(this);
    const auto [first, last] = pickerBounds();
    auto asking = m_datePicker->ask(first, first, last);
    const std::optional<QDate> picked = co_await std::move(asking);
    // A cancelled picker leaves the earlier day in place, and a day picked after the form was
    // closed is ignored.
    if (!self || !picked || !isOpen()) co_return;
    m_day = picked;
    Q_EMIT dayChanged();
}

void PedagogicFormState::submit() { submitTask(); }

QCoro::Task<> PedagogicFormState::submitTask() {
    if (busy()) co_return;  // one request at a time
    const QString missingDay = missingDayMessage();
    // An empty missing-day message marks a form that needs no day; such a form passes this check
    // with m_day unset.
    if (!missingDay.isEmpty() && !m_day) {
        Q_EMIT failed(missingDay);
        co_return;
    }
    // The ids are checked before anything is marked as under way, so these early returns have
    // nothing to undo. strictText also gives the empty text for a number or null, which is
    // therefore refused here too.
    const QString classId = strictText("class_id");
    if (classId.isEmpty()) {
        Q_EMIT failed(QStringLiteral("Erreur: class_id est vide"));
        co_return;
    }
    const QString subjectId = strictText("subject_id");
    if (subjectId.isEmpty()) {
        Q_EMIT failed(QStringLiteral("Erreur: subject_id est vide"));
        co_return;
    }

    // The model is kept until its request ends (the opener must hear the answer even when the form was
    // closed meanwhile), so the pointer only fails when the opener itself went away.
    QPointer<PedagogicFormState> self(this);
    // Set before the first wait, so a second tap while the session is being read already stops at
    // the busy check.
    setBusy(true);
    beginRequest();
    auto reading = SessionService::instance().get();
    const std::optional<UserSession> session = usable(co_await std::move(reading));
    // The counter went away with the form, so there is no endRequest() to pair on this path.
    if (!self) co_return;
    if (!session) {
        // Busy is cleared before the report, so the teacher can submit again once the failure is
        // shown.
        setBusy(false);
        Q_EMIT failed(QStringLiteral("Session invalide. Veuillez vous reconnecter."));
        endRequest();
        co_return;
    }

    // Without a day the text stays empty; a form that requires one cannot get here without it.
    const QString dayText = m_day ? days::dayText(*m_day) : QString();
    Json params = parameters(*session, classId, subjectId, dayText, descriptionValue(m_description));
    // A null text stands for success; both handlers below fill it, which keeps the signals out of
    // the try block, so an exception from a slot is not mistaken for a failed request.
    QString failure;
    try {
        auto sending = ApiClient::instance().rpc(procedure(), std::move(params), *session);
        co_await std::move(sending);
    } catch (const AppException& e) {
        failure = e.message();
    } catch (...) {
        failure = QStringLiteral("Erreur lors de l'enregistrement: ") + errorText(std::current_exception());
    }
    if (!self) co_return;
    if (failure.isNull()) {
        Q_EMIT succeeded();  // still submitting: the opener closes the form
    } else {
        setBusy(false);
        Q_EMIT failed(failure);
    }
    // Comes after the signals: if the form was closed meanwhile, this call may schedule its
    // deletion, and the opener must have heard the result first.
    endRequest();
}

// Homework.

QString HomeworkBottomSheetState::title() const { return QStringLiteral("Nouveau devoir - ") + className(); }
QString HomeworkBottomSheetState::missingDayMessage() const {
    return QStringLiteral("Veuillez sélectionner une date de remise.");
}
QString HomeworkBottomSheetState::dayButtonPrefix() const { return QStringLiteral("Remise le "); }
QString HomeworkBottomSheetState::dayButtonInvitation() const { return QStringLiteral("Date de remise (obligatoire)"); }
QString HomeworkBottomSheetState::procedure() const { return QStringLiteral("create_pedagogic_activity"); }

Json HomeworkBottomSheetState::parameters(const UserSession& session, const QString& classId, const QString& subjectId,
                                          const QString& dayText, const Json& description) const {
    // The chosen day goes out as the due date, and the date given is left null.
    Json p = Json::object();
    p["p_class_id"] = toStd(classId);
    p["p_date_given"] = nullptr;
    p["p_description"] = description;
    p["p_due_date"] = toStd(dayText);
    p["p_role"] = toStd(session.role);
    p["p_school_id"] = toStd(session.schoolId);
    p["p_subject_id"] = toStd(subjectId);
    p["p_type"] = "homework";
    p["p_user_id"] = toStd(session.userId);
    return p;
}

// Test given in class.

QString TestDialogState::title() const { return QStringLiteral("Nouvelle interrogation"); }
QString TestDialogState::classLine() const { return QStringLiteral("Classe: ") + className(); }
QString TestDialogState::subjectLine() const { return QStringLiteral("Matière: ") + subjectName(); }
QString TestDialogState::procedure() const { return QStringLiteral("create_pedagogic_activity"); }

// The day parameter is unnamed because a test given in class sends no date: both date fields are
// null, and "p_type" sets it apart from homework, which uses the same procedure.
Json TestDialogState::parameters(const UserSession& session, const QString& classId, const QString& subjectId,
                                 const QString&, const Json& description) const {
    Json p = Json::object();
    p["p_class_id"] = toStd(classId);
    p["p_date_given"] = nullptr;
    p["p_description"] = description;
    p["p_due_date"] = nullptr;
    p["p_role"] = toStd(session.role);
    p["p_school_id"] = toStd(session.schoolId);
    p["p_subject_id"] = toStd(subjectId);
    p["p_type"] = "test";
    p["p_user_id"] = toStd(session.userId);
    return p;
}

// Announced test.

QString UpcomingInterrogationBottomSheetState::title() const { return QStringLiteral("Interro à venir - ") + className(); }
QString UpcomingInterrogationBottomSheetState::missingDayMessage() const {
    return QStringLiteral("Veuillez sélectionner la date prévue de l'interrogation.");
}
QString UpcomingInterrogationBottomSheetState::dayButtonPrefix() const { return QStringLiteral("Prévue le "); }
QString UpcomingInterrogationBottomSheetState::dayButtonInvitation() const {
    return QStringLiteral("Date prévue (obligatoire)");
}
QString UpcomingInterrogationBottomSheetState::procedure() const { return QStringLiteral("create_upcoming_interrogation"); }

Json UpcomingInterrogationBottomSheetState::parameters(const UserSession& session, const QString& classId,
                                                       const QString& subjectId, const QString& dayText,
                                                       const Json& description) const {
    // This procedure differs from the one of the other two forms: the day goes in
    // "p_scheduled_date", and no type, given date or due date is sent.
    Json p = Json::object();
    p["p_class_id"] = toStd(classId);
    p["p_description"] = description;
    p["p_role"] = toStd(session.role);
    p["p_scheduled_date"] = toStd(dayText);
    p["p_school_id"] = toStd(session.schoolId);
    p["p_subject_id"] = toStd(subjectId);
    p["p_user_id"] = toStd(session.userId);
    return p;
}

}  // namespace tavrin::professeur

/*
 * Loads the week's timetable and keeps the lessons of one Kinshasa weekday as cards, from which
 * the teacher opens recording forms. Starting the screen launches two coroutines: one settles the
 * Sunday and role guards, the other loads the week and brings the school type request along as its
 * prepare step. Their results land in members that notify the view. A card button goes through
 * openForm, which checks those guards and the index, then presentForm, which builds the form's
 * model and routes its success or failure back here as notices.
 */
#include "screens/professeur/professeur_action_screen.h"

#include "components/offline_banner.h"
#include "core/app_exception.h"
#include "core/content_shown.h"
#include "services/action_guard.h"
#include "core/utils/date_formatter.h"
#include "kit/notice_host.h"
#include "kit/offline_load.h"
#include "kit/ui_helpers.h"
#include "core/row_reader.h"
#include "core/clock.h"
#include "screens/professeur/professeur_attendance_sheets.h"
#include "screens/professeur/professeur_pedagogic_forms.h"
#include "screens/professeur/professeur_week_copy.h"
#include "services/api_client.h"
#include "services/offline_loader.h"
#include "services/session_service.h"

#include <QColor>

namespace tavrin::professeur {

namespace {

using Outcome = OfflineLoadResult::Outcome;

const QString kNoClassName = QStringLiteral("Classe");
const QString kNoSubjectName = QStringLiteral("Matière");

QString className(const Json& lesson) { return rows::text(lesson, {"class_name"}, kNoClassName); }

bool isPedagogic(ActionScreenState::Form form) {
    using Form = ActionScreenState::Form;
    return form == Form::Homework || form == Form::Test || form == Form::UpcomingInterrogation;
}

// Rethrowing is how the stored exception is sorted by type: an AppException gives its own message,
// while another exception or a null pointer ends in the general text below.
QString loadNotice(std::exception_ptr error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const AppException& e) {
        return e.message();
    } catch (...) {
    }
    return QStringLiteral("Erreur lors du chargement des cours");
}

}  // namespace

ActionScreenState::ActionScreenState(QObject* parent)
    : ScreenState(parent),
      m_lessonCards(new RowListModel({RowListModel::field("className", {"class_name"}, kNoClassName),
                                      RowListModel::field("subjectName", {"subject_name"}, kNoSubjectName)},
                                     this)) {
    setLoading(true);  // until the week was read
}

ActionScreenState::~ActionScreenState() = default;

void ActionScreenState::onStart() {
    // m_mayPost is false until the role has been read, so the pedagogic forms stay refused during
    // that time.
    checkGuards();
    fetchTodaySchedules();
}

void ActionScreenState::setOffline(bool offline) {
    if (m_offline == offline) return;
    m_offline = offline;
    Q_EMIT offlineChanged();
}

void ActionScreenState::setLastUpdate(std::optional<QDateTime> lastUpdate) {
    if (m_lastUpdate == lastUpdate) return;
    m_lastUpdate = std::move(lastUpdate);
    Q_EMIT lastUpdateChanged();
}

QString ActionScreenState::schedulesKey(const UserSession& session) { return weekCopyKey(session); }

int ActionScreenState::kinshasaWeekday() {
    // The conversion comes before the date is taken, because the day can differ: Sunday 23:30 UTC
    // is Monday 00:30 in Kinshasa, one hour ahead, and gives 1.
    return DateFormatter::toKinshasa(Clock::instance().now()).date().dayOfWeek();
}

std::vector<Json> ActionScreenState::lessonsOfDay(const Json& week, int weekday) {
    std::vector<Json> out;
    if (!week.is_array()) return out;
    for (const Json& row : week) {
        if (!row.is_object()) continue;
        auto it = row.find("day_of_week");
        // The type is tested before the value is read, and the comparison is on doubles: for
        // weekday 3 both 3 and 3.0 match, while 3.5 and the text "3" do not.
        if (it != row.end() && it->is_number() && it->get<double>() == double(weekday)) out.push_back(row);
    }
    return out;
}

QCoro::Task<> ActionScreenState::checkGuards() {
    // Taken before the first wait, as the screen may be destroyed while the role is read; members
    // are touched only after this was checked.
    auto guard = alive();
    // Read before the wait but stored after it, together with the role, so one guardsChanged
    // covers both.
    const bool sunday = ActionGuard::isSunday();
    auto reading = ActionGuard::getCurrentRole();
    const std::optional<QString> role = co_await std::move(reading);
    if (!guard) co_return;
    m_sunday = sunday;
    m_mayPost = role && ActionGuard::canPostPedagogic(*role);
    Q_EMIT guardsChanged();
}

// Static, with the screen behind a QPointer and the session held by value, so the coroutine can
// outlive the screen: after the reply a null self ends it.
QCoro::Task<> ActionScreenState::readSchoolType(QPointer<ActionScreenState> self, UserSession session) {
    try {
        Json params = Json::object();
        params["p_school_id"] = toStd(session.schoolId);
        params["p_user_id"] = toStd(session.userId);
        auto asking = ApiClient::instance().rpc(QStringLiteral("get_school_type"), std::move(params), session);
        const Json reply = co_await std::move(asking);
        if (!self || !reply.is_object()) co_return;  // nothing, or another shape: unchanged
        auto it = reply.find("school_type");
        QString type;
        // A missing or null member is an answer too and sets "secondaire", which hides the
        // attendance buttons. So {} turns a stored "primaire" back into "secondaire", whereas a
        // reply that is not an object changes nothing.
        if (it == reply.end() || it->is_null()) {
            type = QStringLiteral("secondaire");
        } else if (it->is_string()) {
            type = QString::fromStdString(it->get<std::string>());
        } else {
            co_return;  // a member that is not a text: ignored
        }
        if (self->m_schoolType == type) co_return;
        self->m_schoolType = type;
        Q_EMIT self->schoolTypeChanged();
    } catch (...) {
        // Ignored: the type stays as it was, no notice.
    }
}

QCoro::Task<> ActionScreenState::fetchTodaySchedules() {
    OfflineCopyRequest copy = weekCopyRequest();  // the copy shared with the timetable tab
    // This lambda is no coroutine; it passes self and the session into readSchoolType's own frame,
    // so the running task does not lean on the lambda's captures.
    copy.prepare = [self = QPointer<ActionScreenState>(this)](UserSession session) {
        return readSchoolType(self, std::move(session));
    };
    return runOfflineLoad(this, {
        .copy = std::move(copy),
        .show =
            [this, weekday = kinshasaWeekday()](const OfflineLoadResult& result) {
                switch (result.outcome) {
                case Outcome::Fresh:
                    // weekday was fixed when the load began: started on Monday at 23:59 and
                    // answered after midnight, the fresh week is still filtered with 1.
                    m_lessonCards->setRows(lessonsOfDay(result.data, weekday));
                    setOffline(false);
                    setLastUpdate(result.lastUpdate);
                    break;
                case Outcome::Copy:
                    // A copy flagged as fallback is filtered with the weekday at the time of
                    // showing, so the same load ending past midnight gives 2 here; other copies
                    // keep the weekday of the start.
                    m_lessonCards->setRows(lessonsOfDay(result.data, result.fallback ? kinshasaWeekday() : weekday));
                    setOffline(true);
                    setLastUpdate(result.lastUpdate);
                    break;
                // With offline set, emptyMessage asks for a first connection. The last update time
                // is left alone.
                case Outcome::NoCopy:
                    m_lessonCards->clear();
                    setOffline(true);
                    break;
                // The cards, the offline flag and the update time stay as they were.
                case Outcome::Failed:
                    UiHelpers::showError(noticeView(), loadNotice(result.error));
                    break;
                case Outcome::NoSession:
                case Outcome::Unchanged:
                    break;
                }
            },
        .ended =
            [this] {
                ContentShownHook::instance().report(ContentShownHook::teacherDay,
                                                    QStringLiteral("lessons=%1").arg(m_lessonCards->count()));
            },
        .rule = {.newestOnly = false, .quiet = true},
    });
}

QString ActionScreenState::sundayBannerText() const { return ActionGuard::buildSundayBanner(); }

QString ActionScreenState::pedagogicBannerText() const { return ActionGuard::buildPedagogicUnauthorizedBanner(); }

QString ActionScreenState::lastUpdateText() const { return OfflineBanner::formatDate(m_lastUpdate); }

bool ActionScreenState::showAttendanceActions() const {
    return m_schoolType == QLatin1String("maternelle") || m_schoolType == QLatin1String("primaire");
}

QString ActionScreenState::emptyMessage() const {
    return m_offline
        ? QStringLiteral("Aucune donnée disponible - connectez-vous une première fois pour activer le mode hors ligne")
        : QStringLiteral("Vous n'avez pas cours aujourd'hui.");
}

QString ActionScreenState::emptyIcon() const {
    return m_offline ? QStringLiteral("cloud_off") : QStringLiteral("event_busy");
}

bool ActionScreenState::openHomeworkBottomSheet(int index) { return openForm(Form::Homework, index); }
bool ActionScreenState::openTestDialog(int index) { return openForm(Form::Test, index); }
bool ActionScreenState::openUpcomingInterrogationBottomSheet(int index) {
    return openForm(Form::UpcomingInterrogation, index);
}
bool ActionScreenState::openAbsenceBottomSheet(int index) { return openForm(Form::Absence, index); }
bool ActionScreenState::openPickupBottomSheet(int index) { return openForm(Form::Pickup, index); }

// All five open methods end here. The order decides which notice appears: on a Sunday a teacher
// without the right role gets the Sunday text, not the role text.
bool ActionScreenState::openForm(Form form, int index) {
    if (m_sunday) {
        UiHelpers::showError(noticeView(), ActionGuard::buildSundayBanner());
        return false;
    }
    if (isPedagogic(form) && !m_mayPost) {
        UiHelpers::showError(noticeView(), ActionGuard::buildPedagogicUnauthorizedBanner());
        return false;
    }
    // An index outside the current list, such as one kept from before a reload, is refused without
    // a notice.
    if (!m_lessonCards->validIndex(index)) return false;
    presentForm(form, m_lessonCards->row(index));
    return true;
}

void ActionScreenState::presentForm(Form form, const Json& lesson) {
    LessonFormState* model = nullptr;
    switch (form) {
    case Form::Homework: model = new HomeworkBottomSheetState(lesson, this); break;
    case Form::Test: model = new TestDialogState(lesson, this); break;
    case Form::UpcomingInterrogation: model = new UpcomingInterrogationBottomSheetState(lesson, this); break;
    case Form::Absence: model = new AbsenceBottomSheetState(lesson, this); break;
    case Form::Pickup: model = new PickupBottomSheetState(lesson, this); break;
    }
    if (!model) return;
    // After a success the form is closed when it is still open (the user may have closed it meanwhile);
    // only that form, and never the pick-up sheet.
    connect(model, &LessonFormState::succeeded, this, [this, form, model] {
        // The notice comes first and appears even when the form is already closed; for the pick-up
        // sheet formSucceeded answers false, so close is not reached.
        if (formSucceeded(form) && model->isOpen()) model->close();
    });
    connect(model, &LessonFormState::failed, this, &ActionScreenState::formFailed);
    m_openedForm = model;
    // Both signals are connected before this, since starting a sheet begins its loading and a
    // failure reported at once would otherwise go unseen.
    model->start();
    Q_EMIT formOpened(model, form);
}

QObject* ActionScreenState::openedForm() const {
    // Casting a null pointer gives null, so no form yet, a deleted one and a closed one all end as
    // nullptr.
    auto* form = qobject_cast<LessonFormState*>(m_openedForm.data());
    return form && form->isOpen() ? form : nullptr;
}

QString ActionScreenState::formTitle(Form form, const Json& lesson) {
    switch (form) {
    case Form::Homework: return QStringLiteral("Nouveau devoir - ") + className(lesson);
    case Form::Test: return QStringLiteral("Nouvelle interrogation");
    case Form::UpcomingInterrogation: return QStringLiteral("Interro à venir - ") + className(lesson);
    case Form::Absence: return QStringLiteral("Absences — ") + className(lesson);
    case Form::Pickup: return QStringLiteral("Retraits — ") + className(lesson);
    }
    return {};
}

QString ActionScreenState::successNotice(Form form) {
    switch (form) {
    case Form::Homework: return QStringLiteral("Devoir enregistré avec succès");
    case Form::Test: return QStringLiteral("Interrogation enregistrée avec succès");
    case Form::UpcomingInterrogation: return QStringLiteral("Interrogation à venir enregistrée avec succès");
    case Form::Absence: return QStringLiteral("Absences enregistrées");
    case Form::Pickup: return QStringLiteral("Retrait enregistré");
    }
    return {};
}

bool ActionScreenState::formSucceeded(Form form) {
    UiHelpers::showSuccess(noticeView(), successNotice(form));
    // The pick-up sheet records one child at a time, so it stays open for the next one.
    return form != Form::Pickup;
}

void ActionScreenState::formFailed(const QString& message) { UiHelpers::showError(noticeView(), message); }

}  // namespace tavrin::professeur

/*
 * Runs a two-step flow: the class list, then the students of the chosen class, then a question
 * whose yes records a discipline log entry. Opening starts the guard reading and the class load
 * side by side, and either may end first; m_mayPost starts false, so a tap on a student is refused
 * until the role is known. The step and the title share stepChanged, so a new class name has to be
 * announced through it. The coroutines take alive() before their first wait and leave when it no
 * longer holds, because the screen may have gone meanwhile.
 */
#include "screens/secretaire/secretaire_convoquer_parent_screen.h"

#include "core/app_exception.h"
#include "platform/error_text.h"
#include "services/action_guard.h"
#include "kit/ui_helpers.h"
#include "core/row_reader.h"
#include "kit/screen_load.h"
#include "services/api_client.h"
#include "services/class_lists.h"
#include "services/session_service.h"

namespace tavrin::secretaire {

// These roles serve the view and chooseClass. submitConvocation reads the raw row's "class_id" and
// "id" instead, so renaming a role does not change what is sent.
ConvoquerParentScreenState::ConvoquerParentScreenState(QObject* parent)
    : ScreenState(parent),
      m_classes({RowListModel::field("classId", {"id"}), RowListModel::field("name", {"nom"}, QStringLiteral("Inconnue"))},
                this),
      m_students({RowListModel::field("studentId", {"id"}), RowListModel::field("classId", {"class_id"}),
                  RowListModel::field("name", {"name"})},
                 this) {}

// An exception_ptr can be examined only by rethrowing it, hence the throw caught on the spot. An
// AppException with another code and an exception of another type both fall through to the text
// test.
bool ConvoquerParentScreenState::isDuplicate(std::exception_ptr error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const AppException& e) {
        if (e.code() == QLatin1String("DUPLICATE")) return true;
    } catch (...) {
    }
    const QString text = errorText(error).toLower();
    return text.contains(QLatin1String("duplicate")) || text.contains(QLatin1String("23505")) ||
           text.contains(QStringLiteral("déjà"));
}

QString ConvoquerParentScreenState::title() const {
    return m_step == 2 ? QStringLiteral("Élèves - ") + m_className : QStringLiteral("Classes");
}

QString ConvoquerParentScreenState::sundayBannerText() const { return ActionGuard::buildSundayBanner(); }
QString ConvoquerParentScreenState::refusalBannerText() const { return ActionGuard::buildDisciplineUnauthorizedBanner(); }

// An unchanged step emits nothing; fetchStudents relies on this and announces a new title itself
// when step 2 is already shown.
void ConvoquerParentScreenState::setStep(int step) {
    if (step == m_step) return;
    m_step = step;
    Q_EMIT stepChanged();
}

// Neither task is awaited: a QCoro task starts at the call and goes on after the returned object
// is dropped.
void ConvoquerParentScreenState::onStart() {
    checkGuards();
    fetchClasses();
}

QCoro::Task<> ConvoquerParentScreenState::checkGuards() {
    auto guard = alive();
    const bool sunday = ActionGuard::isSunday();
    std::optional<QString> role;
    // A role that cannot be read counts as no role, so posting stays refused.
    try {
        auto reading = ActionGuard::getCurrentRole();
        role = co_await std::move(reading);
    } catch (...) {
        role.reset();
    }
    if (!guard) co_return;
    // Both guards are set before the one signal, because showRefusalBanner is computed from the
    // two together.
    m_sunday = sunday;
    m_mayPost = role && ActionGuard::canPostDiscipline(*role);
    Q_EMIT guardsChanged();
}

QCoro::Task<> ConvoquerParentScreenState::fetchClasses() {
    return runLoad<ClassList>(this, {
        .ask = [](const UserSession& session) { return class_lists::schoolClasses(session); },
        .show =
            [this](ClassList classes) {
                m_classes.setRows(std::move(classes.rows));
                setStep(1);
            },
        .notice = QStringLiteral("Erreur lors du chargement des classes"),
        .rule = {.newestOnly = false},
    });
}

void ConvoquerParentScreenState::chooseClass(int index) {
    // The loading test also covers a convocation being sent, since submitConvocation turns the
    // same flag on.
    if (loading() || m_step != 1 || !m_classes.validIndex(index)) return;
    fetchStudents(m_classes.value(index, "classId").toString(), m_classes.value(index, "name").toString());
}

QCoro::Task<> ConvoquerParentScreenState::fetchStudents(QString classId, QString className) {
    m_className = className;
    // classId is captured by value: this function is no coroutine, so its parameters end at the
    // return while the request may still be running.
    return runLoad<std::vector<Json>>(this, {
        .ask = [classId](const UserSession& session) { return class_lists::classStudents(session, classId); },
        .show =
            [this](std::vector<Json> students) {
                m_students.setRows(std::move(students));
                // The title names the chosen class.
                if (m_step == 2) Q_EMIT stepChanged();
                setStep(2);
            },
        .notice = QStringLiteral("Erreur lors du chargement des élèves"),
        .rule = {.newestOnly = false},
    });
}

void ConvoquerParentScreenState::backToClasses() { setStep(1); }

void ConvoquerParentScreenState::chooseStudent(int index) {
    if (loading() || m_step != 2 || !m_students.validIndex(index)) return;
    // The whole row is handed over, not its index, so the student asked about stays the student
    // sent even if the list changes while the question is open.
    handleStudentClick(m_students.row(index));
}

QCoro::Task<> ConvoquerParentScreenState::handleStudentClick(Json student) {
    // Sunday is tested first, so someone without the right sees the Sunday message on that day.
    if (m_sunday) {
        UiHelpers::showError(noticeView(), QStringLiteral("Les actions ne sont pas disponibles le dimanche."));
        co_return;
    }
    if (!m_mayPost) {
        UiHelpers::showError(noticeView(), QStringLiteral("Vous n'avez pas les droits pour effectuer cette action."));
        co_return;
    }
    auto guard = alive();
    const QString name = rows::text(student, {"name"}, QStringLiteral("cet élève"));
    auto asking = m_confirm.confirm({{QStringLiteral("title"), QStringLiteral("Confirmer la convocation")},
                                     {QStringLiteral("text"), QStringLiteral("Envoyer une convocation au parent de ") +
                                                                  name + QStringLiteral(" ?")},
                                     {QStringLiteral("cancelText"), QStringLiteral("Annuler")},
                                     {QStringLiteral("confirmText"), QStringLiteral("Confirmer")}});
    const bool yes = co_await std::move(asking);
    if (!guard || !yes) co_return;
    auto sending = submitConvocation(std::move(student));
    co_await std::move(sending);
}

QCoro::Task<> ConvoquerParentScreenState::submitConvocation(Json student) {
    auto guard = alive();
    // From here until the end taps on classes and students are ignored, so one student cannot be
    // sent twice at once. The success path does not turn the flag off itself but leaves it to the
    // class reload.
    setLoading(true);
    std::exception_ptr failure;
    try {
        auto reading = SessionService::instance().get();
        const std::optional<UserSession> session = co_await std::move(reading);
        if (!guard) co_return;
        if (!session) {
            setLoading(false);
            co_return;
        }
        auto inserting = ApiClient::instance().insertDisciplineLog(*session, rows::text(student, {"class_id"}),
                                                                   rows::text(student, {"id"}));
        co_await std::move(inserting);
    } catch (...) {
        // The exception is kept for later because C++ forbids co_await inside a catch handler, and
        // the duplicate dialog below has to be awaited.
        failure = std::current_exception();
    }
    if (!guard) co_return;
    if (!failure) {
        UiHelpers::showSuccess(noticeView(), QStringLiteral("Convocation envoyée"));
        auto reloading = fetchClasses();
        co_await std::move(reloading);
        co_return;
    }
    if (isDuplicate(failure)) {
        // The progress stays until the dialog is answered.
        auto telling = m_duplicate.ask({{QStringLiteral("kind"), QStringLiteral("alreadyConvoked")},
                                        {QStringLiteral("title"), QStringLiteral("Déjà convoqué")},
                                        {QStringLiteral("text"), QStringLiteral("Cet élève a déjà été convoqué aujourd'hui.")},
                                        {QStringLiteral("buttonText"), QStringLiteral("Compris")},
                                        {QStringLiteral("closeOnOutside"), false}});
        co_await std::move(telling);
        if (!guard) co_return;
        setLoading(false);
        co_return;
    }
    setLoading(false);
    UiHelpers::showError(noticeView(), QStringLiteral("Erreur lors de l'envoi"));
}

}  // namespace tavrin::secretaire

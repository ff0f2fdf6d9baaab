/*
 * Lists the students of one class with their status and lets a row's button switch it between
 * "active" and "inactive". A press goes from pressRow, which reads the id and status from the row,
 * to toggleStatus, which asks for confirmation, reads the session, sends the change and starts a
 * new load. The rows are filled by fetchStudents alone, so they show what the server last
 * returned. m_isToggling covers the time from the confirmed answer to the end of the request.
 */
#include "screens/shared/students_block_list_screen.h"

#include "core/app_exception.h"
#include "platform/error_text.h"
#include "kit/ui_helpers.h"
#include "core/row_reader.h"
#include "kit/screen_load.h"
#include "screens/shared/shared_rows.h"
#include "services/api_client.h"
#include "services/session_service.h"

#include <QColor>

namespace tavrin {

namespace {
constexpr QRgb kBlockColour = 0xFF991B1B;   // dark red
constexpr QRgb kRehabColour = 0xFF065F46;   // dark green

// The default makes a row without a status count as active, so its button offers to block.
QString statusOf(const Json& row) { return rows::text(row, {"status"}, QStringLiteral("active")); }
QString studentIdOf(const Json& row) { return rows::text(row, {"student_id", "id"}); }
}  // namespace

StudentsBlockListScreenState::StudentsBlockListScreenState(QObject* parent)
    : ScreenState(parent),
      m_students({RowListModel::computedAt("number", [](const Json&, int index) { return QVariant(index + 1); }),
                  RowListModel::computed("studentId", [](const Json& row) { return QVariant(studentIdOf(row)); }),
                  RowListModel::field("name", {"student_name", "name"}, QStringLiteral("Inconnu")),
                  RowListModel::computed("matriculeLine",
                                         [](const Json& row) {
                                             return QVariant(QStringLiteral("Matricule: ") +
                                                             rows::text(row, {"matricule"}, QStringLiteral("-")));
                                         }),
                  RowListModel::computed("status", [](const Json& row) { return QVariant(statusOf(row)); }),
                  RowListModel::computed("blocked", [](const Json& row) { return QVariant(!isActive(row)); }),
                  RowListModel::computed("buttonText",
                                         [](const Json& row) {
                                             return QVariant(isActive(row) ? QStringLiteral("Bloquer")
                                                                           : QStringLiteral("Réhabiliter"));
                                         })},
                 this) {
    // Loading is on before the first fetch, so the view doesn't take the still empty list for a
    // loaded one.
    setLoading(true);
}

// A new class id only notifies and loads nothing: set it before the screen starts, or call
// reload() afterwards.
void StudentsBlockListScreenState::setClassId(const QString& id) {
    if (m_classId == id) return;
    m_classId = id;
    Q_EMIT classChanged();
}

void StudentsBlockListScreenState::setClassName(const QString& name) {
    if (m_className == name) return;
    m_className = name;
    // The title is built from the class name, so this one signal refreshes both properties.
    Q_EMIT classChanged();
}

// The comparison is exact: "Active" or "suspended" counts as blocked, and its button offers to
// rehabilitate.
bool StudentsBlockListScreenState::isActive(const Json& row) { return statusOf(row) == QLatin1String("active"); }

void StudentsBlockListScreenState::onStart() { fetchStudents(); }

void StudentsBlockListScreenState::reload() { fetchStudents(); }

void StudentsBlockListScreenState::setToggling(bool toggling) {
    if (m_isToggling == toggling) return;
    m_isToggling = toggling;
    Q_EMIT isTogglingChanged();
}

void StudentsBlockListScreenState::pressRow(int index) {
    if (!m_students.validIndex(index)) return;
    const Json& row = m_students.row(index);
    const QString id = studentIdOf(row);
    // Without an id there is no student to name in the request, so this stops before a
    // confirmation is asked.
    if (id.isEmpty()) {
        UiHelpers::showError(noticeView(), QStringLiteral("Erreur: ID de l'élève manquant"));
        return;
    }
    // The id and status are passed by value, so the coroutine doesn't depend on the row, which a
    // reload may replace while the question is open.
    toggleStatus(id, statusOf(row));
}

QCoro::Task<> StudentsBlockListScreenState::fetchStudents() {
    // The class id is copied into the request closure at the call, so a later setClassId doesn't
    // alter a load already begun.
    return runLoad<Json>(this, {
        .ask =
            [classId = m_classId](const UserSession& session) {
                Json params = Json::object();
                params["p_class_id"] = toStd(classId);
                shared::addUser(params, session);
                shared::addRole(params, session);
                shared::addSchool(params, session);
                return ApiClient::instance().rpc(QStringLiteral("admin_get_students_status_list"), std::move(params), session);
            },
        .show = [this](Json reply) { m_students.setRows(shared::rowsOfReply(reply)); },
        .notice = QStringLiteral("Erreur de chargement des élèves"),
    });
}

QCoro::Task<> StudentsBlockListScreenState::toggleStatus(QString studentId, QString status) {
    // This turns away a press during a running request; the flag isn't raised yet while the
    // question is open, hence the second test after the answer.
    if (m_isToggling) co_return;
    auto guard = alive();
    // The direction is fixed from the status at the press: "active" asks for "inactive", and any
    // other value asks for "active".
    const bool blocking = status == QLatin1String("active");
    const QString newStatus = blocking ? QStringLiteral("inactive") : QStringLiteral("active");

    QVariantMap ask;
    ask[QStringLiteral("title")] = blocking ? QStringLiteral("Bloquer l'élève") : QStringLiteral("Réhabiliter l'élève");
    ask[QStringLiteral("text")] =
        blocking ? QStringLiteral("Cet élève ne pourra plus recevoir de notifications ni de bulletins, et disparaîtra "
                                  "des vues des professeurs. Confirmer le blocage ?")
                 : QStringLiteral("Cet élève sera réhabilité et réapparaîtra normalement dans le système. Confirmer ?");
    ask[QStringLiteral("cancelText")] = QStringLiteral("Annuler");
    ask[QStringLiteral("confirmText")] = blocking ? QStringLiteral("Bloquer") : QStringLiteral("Réhabiliter");
    ask[QStringLiteral("confirmColor")] = QColor::fromRgba(blocking ? kBlockColour : kRehabColour);
    auto asking = m_confirm.confirm(ask);
    const bool yes = co_await std::move(asking);
    // Leaving here needs no cleanup, since m_isToggling has not been raised.
    if (!guard || !yes) co_return;
    if (m_isToggling) co_return;  // another toggle started while this one was asked

    setToggling(true);
    // The exception is kept so that success and failure meet below the block, where one guard test
    // precedes any use of the screen and the flag is lowered in both cases.
    std::exception_ptr failure;
    try {
        auto reading = SessionService::instance().get();
        const std::optional<UserSession> session = co_await std::move(reading);
        // Thrown inside the block so that a missing session ends like a failed request: flag
        // lowered, error shown.
        if (!session) throw ScreenException(QStringLiteral("Non authentifié"));
        Json params = Json::object();
        params["p_student_id"] = toStd(studentId);
        params["p_new_status"] = toStd(newStatus);
        shared::addUser(params, *session);
        shared::addRole(params, *session);
        shared::addSchool(params, *session);
        auto sending =
            ApiClient::instance().rpc(QStringLiteral("admin_toggle_student_status"), std::move(params), *session);
        co_await std::move(sending);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!guard) co_return;
    setToggling(false);
    if (failure) {
        UiHelpers::showError(noticeView(), QStringLiteral("Erreur: ") + errorText(failure));
        co_return;
    }
    UiHelpers::showSuccess(noticeView(), blocking ? QStringLiteral("Élève bloqué avec succès")
                                                  : QStringLiteral("Élève réhabilité avec succès"));
    // The row keeps its old status until this load brings new rows. The load isn't awaited, and
    // its failure shows its own notice after the success message.
    fetchStudents();
}

}  // namespace tavrin

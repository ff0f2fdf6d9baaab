#pragma once
// The one gateway from the screens to the backend's remote procedures. Before each procedure it declares the
// caller's identity with "set_app_context"; every failure comes out as an AppException (a reply past the size
// limit as AppException::tooLarge(), every other transport failure as AppException::network()).
//
// Results: "rows" operations give a JSON array whose every element is an object (a row); "first row"
// operations give the first row or nothing; a result of another shape fails with NETWORK.
// Parameters sent: "p_role", "p_school_id", "p_user_id" from the session, then the operation's own ones.
#include "core/app_exception.h"
#include "core/json.h"
#include "models/user_session.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>
#include <qcoro/qcorotask.h>

namespace tavrin {

class BackendClient;

class ApiClient {
public:
    static ApiClient& instance();

    // Raises SESSION_INVALID when the user id is empty, without any request; else sends "set_app_context"
    // ("p_user_id", "p_role", "p_school_id"). Maps nothing: a failure is the backend client's own error.
    QCoro::Task<> setContext(UserSession session);

    // The context step, then `procedure` with `params` unchanged; the decoded result as the backend gives it.
    QCoro::Task<Json> rpc(QString procedure, Json params, UserSession session);

    // "save_fcm_token" with "p_fcm_token" and the session's three; no context step; result not read.
    QCoro::Task<> saveFcmToken(UserSession session, QString token);

    // --- Typed operations (one procedure each) ---
    QCoro::Task<Json> fetchClasses(UserSession session);                                   // query_classes
    // query_students_by_class; 10 s from the moment it is sent, then NETWORK.
    QCoro::Task<Json> fetchStudentsByClass(UserSession session, QString classId);
    QCoro::Task<Json> fetchSupervisorClasses(UserSession session, QString supervisorId);
    QCoro::Task<> assignSupervisorClass(UserSession session, QString supervisorId, QString classId);
    QCoro::Task<> unassignSupervisorClass(UserSession session, QString supervisorId, QString classId);
    QCoro::Task<Json> fetchProfilesByRole(UserSession session, QString targetRole);
    QCoro::Task<std::optional<Json>> fetchActiveSchoolYear(UserSession session);
    QCoro::Task<std::optional<Json>> fetchParentStudent(UserSession session);
    // INVALID_PARAMS without any request when the class id or the student id is empty.
    QCoro::Task<Json> fetchParentActivities(UserSession session, QString classId, QString date, QString studentId);
    QCoro::Task<Json> fetchSchoolSuspensions(UserSession session);
    QCoro::Task<> addSchoolSuspension(UserSession session, QString schoolYearId, QString label, QString startDate,
                                      QString endDate);
    QCoro::Task<> removeSchoolSuspension(UserSession session, QString suspensionId);
    // "p_date_debut"/"p_date_fin" only when given: the time in UTC, ISO-8601 with milliseconds and "Z".
    QCoro::Task<Json> fetchNotifications(UserSession session, std::optional<QDateTime> dateDebut = std::nullopt,
                                         std::optional<QDateTime> dateFin = std::nullopt);
    // From `data`: "title", "body", "notification_type" (missing or null: "general"), "target_type",
    // "target_classes", "target_parent_id" (a missing key sends null).
    QCoro::Task<> insertNotification(UserSession session, Json data);
    QCoro::Task<Json> fetchDisciplineLogs(UserSession session);
    QCoro::Task<Json> bulkInsertDisciplineActions(UserSession session, QString classId, std::optional<QString> motif,
                                                  QStringList studentIds, QString typeAction);
    // "p_motif" null and "p_type_action" "Convocation".
    QCoro::Task<> insertDisciplineLog(UserSession session, QString classId, QString studentId);
    QCoro::Task<Json> getSchedules(UserSession session);
    QCoro::Task<QString> upsertSchedule(UserSession session, QString classId, int dayOfWeek, QString subjectId,
                                        QString teacherId);
    QCoro::Task<> deleteSchedule(UserSession session, QString scheduleId);
    QCoro::Task<Json> getTeachersWithSubjects(UserSession session);
    QCoro::Task<Json> fetchTeacherSubjects(UserSession session, QString teacherId);
    QCoro::Task<Json> fetchSubjects(UserSession session);
    QCoro::Task<> manageTeacherSubjects(UserSession session, QString teacherId, QStringList subjectIds);
    QCoro::Task<> manageClassHomeroom(UserSession session, QString teacherId, QStringList classIds);
    // The signed-in teacher's homeroom classes; with `teacherId`, that teacher's (sent as "p_teacher_id").
    QCoro::Task<Json> fetchTeacherHomeroomClasses(UserSession session, std::optional<QString> teacherId = std::nullopt);
    QCoro::Task<Json> fetchProfessorsWithHomeroom(UserSession session);
    // "get_my_school_code" through rpc with an empty map; a text or nothing.
    QCoro::Task<std::optional<QString>> getMySchoolCode(UserSession session);

    // The mapping of a failure caught inside an operation (exposed for the callers that reuse it).
    static AppException mapFailure(std::exception_ptr error);

private:
    ApiClient() = default;
    QCoro::Task<Json> call(UserSession session, QString procedure, Json params,
                           std::optional<std::chrono::milliseconds> timeout = std::nullopt);
    QCoro::Task<Json> callRows(UserSession session, QString procedure, Json params = Json::object());
    QCoro::Task<std::optional<Json>> callFirstRow(UserSession session, QString procedure);
    static QCoro::Task<Json> sendContext(const UserSession& session);
    static Json sessionParams(const UserSession& session);
    static void requireChecked(const UserSession& session);
    static Json checkRows(Json result);
};

}  // namespace tavrin

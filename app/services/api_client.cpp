/*
 * Turns typed operations into remote procedure calls made on behalf of a session. Most operations
 * build their parameters and go through call, which sends the identity context, then the
 * procedure, and maps failures. Those expecting rows use callRows, which adds the session's
 * parameters and checks the result's shape, and callFirstRow narrows that to one row. The object
 * holds no state of its own: the session comes in with each operation.
 */
#include "services/api_client.h"

#include "platform/backend_client.h"

#include <QTimeZone>

namespace tavrin {

namespace {

// Passed by fetchStudentsByClass only; the other operations leave the timeout empty and get
// BackendClient::kDefaultTimeout for their procedure.
constexpr std::chrono::milliseconds kStudentsTimeout{10000};

Json text(const QString& s) { return toStd(s); }

// An empty list is sent as [] and not as null, because the result starts out as an array.
Json textList(const QStringList& list) {
    Json out = Json::array();
    for (const QString& s : list) out.push_back(toStd(s));
    return out;
}

// ISO-8601 in UTC with milliseconds and "Z".
Json utcIso(const QDateTime& t) { return toStd(t.toUTC().toString(Qt::ISODateWithMs)); }

}  // namespace

ApiClient& ApiClient::instance() {
    // Allocated once and never deleted, so no destructor runs at exit while a request might still
    // be using it.
    static ApiClient* client = new ApiClient();
    return *client;
}

// Rethrows the captured exception so that the catch clauses can sort it by type. The pointer must
// not be null; both callers in this class test it first. For example, a BackendError with code
// 23505, PostgreSQL's unique violation, becomes duplicate(), while an unlisted code becomes
// unknown() with the backend's message.
AppException ApiClient::mapFailure(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const AppException& e) {
        // An error that is already an AppException, such as the SESSION_INVALID thrown by
        // sendContext, passes through unchanged.
        return e;
    } catch (const BackendError& e) {
        if (e.code() == QLatin1String("42501")) return AppException::forbidden();
        if (e.code() == QLatin1String("PGRST116")) return AppException::notFound();
        if (e.code() == QLatin1String("23505")) return AppException::duplicate();
        return AppException::unknown(e.message());
    } catch (const TransportError& e) {
        if (e.reason() == TransportError::Reason::TooLarge) return AppException::tooLarge();
        return AppException::network();
    } catch (...) {
        // Anything of another type is reported as a network failure, so callers of call only have
        // to handle AppException.
        return AppException::network();
    }
}

// Gives the three identity parameters that procedures receive. call does not add them, so an
// operation that uses call directly must start from this object, while callRows merges it in by
// itself.
Json ApiClient::sessionParams(const UserSession& session) {
    Json p = Json::object();
    p["p_role"] = text(session.role);
    p["p_school_id"] = text(session.schoolId);
    p["p_user_id"] = text(session.userId);
    return p;
}

// Stricter than the test in sendContext, which looks at the user id alone: an empty school id or
// role is refused here too. Operations run it first, so an incomplete session fails before any
// request is sent.
void ApiClient::requireChecked(const UserSession& session) {
    if (session.userId.isEmpty() || session.schoolId.isEmpty() || session.role.isEmpty()) {
        throw AppException::sessionInvalid();
    }
}

// An empty array passes, as it means no rows. Null, a single object or an array with one
// non-object element fails as a whole, so callers can treat each element as an object.
Json ApiClient::checkRows(Json result) {
    if (!result.is_array()) throw AppException::network();
    for (const Json& row : result) {
        if (!row.is_object()) throw AppException::network();
    }
    return result;
}

// "set_app_context" for the session (SESSION_INVALID without any request when its user id is empty).
QCoro::Task<Json> ApiClient::sendContext(const UserSession& session) {
    // This function is not a coroutine, so the exception leaves the call itself and not the
    // returned task. The session reference is also only needed during the call, because its values
    // are copied into the parameters before the request is made.
    if (session.userId.isEmpty()) throw AppException::sessionInvalid();
    Json params = Json::object();
    params["p_user_id"] = text(session.userId);
    params["p_role"] = text(session.role);
    params["p_school_id"] = text(session.schoolId);
    return BackendClient::instance().rpc(QStringLiteral("set_app_context"), std::move(params));
}

QCoro::Task<> ApiClient::setContext(UserSession session) {
    auto task = sendContext(session);
    co_await std::move(task);
}

// The failure guard around the context step and one procedure.
QCoro::Task<Json> ApiClient::call(UserSession session, QString procedure, Json params,
                                  std::optional<std::chrono::milliseconds> timeout) {
    // Failures of both steps are kept here and mapped in one place after the try block.
    std::exception_ptr failure;
    Json result;
    try {
        // The call stays inside the try block because sendContext can throw before it returns a
        // task. The context must be awaited to its end before the procedure is sent; if it fails,
        // the procedure is not sent at all.
        auto context = sendContext(session);
        co_await std::move(context);
        // The timeout covers this request only; time spent on the context step is not counted
        // against it.
        auto request = BackendClient::instance().rpc(procedure, std::move(params),
                                                     timeout.value_or(BackendClient::kDefaultTimeout));
        result = co_await std::move(request);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) throw mapFailure(failure);
    co_return result;
}

// The checked path for list results. It takes only the operation's own parameters and adds the
// session's three, so {"p_class_id": x} goes out with four keys.
QCoro::Task<Json> ApiClient::callRows(UserSession session, QString procedure, Json params) {
    Json all = sessionParams(session);
    // The operation's parameters are copied last, so one with the same name as a session parameter
    // would replace it.
    for (auto& [key, value] : params.items()) all[key] = value;
    auto task = call(session, procedure, std::move(all));
    Json result = co_await std::move(task);
    // The check runs after call has returned, outside its mapping, which works because checkRows
    // throws AppException itself.
    co_return checkRows(std::move(result));
}

QCoro::Task<std::optional<Json>> ApiClient::callFirstRow(UserSession session, QString procedure) {
    auto task = callRows(session, procedure);
    const Json rows = co_await std::move(task);
    // No rows is a normal answer, given as nothing and not as an error. Rows after the first are
    // ignored.
    if (rows.empty()) co_return std::nullopt;
    co_return rows.front();
}

// Adds no session parameters and checks no shape: a caller that needs either must do it itself.
// The arguments are moved into call, whose coroutine then owns them while the request runs.
QCoro::Task<Json> ApiClient::rpc(QString procedure, Json params, UserSession session) {
    return call(std::move(session), std::move(procedure), std::move(params));
}

// Goes straight to the backend client instead of through call, so it needs its own capture and
// mapping of failures to keep the AppException rule.
QCoro::Task<> ApiClient::saveFcmToken(UserSession session, QString token) {
    Json params = Json::object();
    params["p_fcm_token"] = text(token);
    const Json three = sessionParams(session);
    for (const auto& [key, value] : three.items()) params[key] = value;
    std::exception_ptr failure;
    try {
        auto task = BackendClient::instance().rpc(QStringLiteral("save_fcm_token"), std::move(params));
        co_await std::move(task);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) throw mapFailure(failure);
}

// ---- typed operations ----

QCoro::Task<Json> ApiClient::fetchClasses(UserSession session) {
    // The throw happens inside the coroutine, so the caller sees it when it awaits the task.
    requireChecked(session);
    auto task = callRows(session, QStringLiteral("query_classes"));
    co_return co_await std::move(task);
}

// Uses call directly because callRows has no timeout parameter. It therefore adds the session's
// parameters and runs checkRows itself, two steps that callRows would otherwise do.
QCoro::Task<Json> ApiClient::fetchStudentsByClass(UserSession session, QString classId) {
    Json params = sessionParams(session);
    params["p_class_id"] = text(classId);
    auto task = call(session, QStringLiteral("query_students_by_class"), std::move(params), kStudentsTimeout);
    Json result = co_await std::move(task);
    co_return checkRows(std::move(result));
}

QCoro::Task<Json> ApiClient::fetchSupervisorClasses(UserSession session, QString supervisorId) {
    // The braces build an object with a single key, which callRows merges with the session's
    // parameters.
    auto task = callRows(session, QStringLiteral("query_supervisor_classes"), {{"p_supervisor_id", text(supervisorId)}});
    co_return co_await std::move(task);
}

// Like the other operations that return no value, it awaits call to surface failures and ignores
// the result, so an unexpected result shape raises no error here.
QCoro::Task<> ApiClient::assignSupervisorClass(UserSession session, QString supervisorId, QString classId) {
    Json params = sessionParams(session);
    params["p_supervisor_id"] = text(supervisorId);
    params["p_class_id"] = text(classId);
    auto task = call(session, QStringLiteral("insert_supervisor_class"), std::move(params));
    co_await std::move(task);
}

QCoro::Task<> ApiClient::unassignSupervisorClass(UserSession session, QString supervisorId, QString classId) {
    Json params = sessionParams(session);
    params["p_supervisor_id"] = text(supervisorId);
    params["p_class_id"] = text(classId);
    auto task = call(session, QStringLiteral("delete_supervisor_class"), std::move(params));
    co_await std::move(task);
}

QCoro::Task<Json> ApiClient::fetchProfilesByRole(UserSession session, QString targetRole) {
    auto task = callRows(session, QStringLiteral("query_profiles_by_role"), {{"p_target_role", text(targetRole)}});
    co_return co_await std::move(task);
}

// Nothing means the procedure answered with no rows; a failed request throws instead, so the two
// cases can be told apart.
QCoro::Task<std::optional<Json>> ApiClient::fetchActiveSchoolYear(UserSession session) {
    auto task = callFirstRow(session, QStringLiteral("query_active_school_year"));
    co_return co_await std::move(task);
}

QCoro::Task<std::optional<Json>> ApiClient::fetchParentStudent(UserSession session) {
    requireChecked(session);
    auto task = callFirstRow(session, QStringLiteral("query_parent_data"));
    co_return co_await std::move(task);
}

QCoro::Task<Json> ApiClient::fetchParentActivities(UserSession session, QString classId, QString date,
                                                   QString studentId) {
    // The session is tested before the ids, so an incomplete session with an empty class id gives
    // SESSION_INVALID and not INVALID_PARAMS. The date is not tested.
    requireChecked(session);
    if (studentId.isEmpty() || classId.isEmpty()) throw AppException::invalidParams();
    Json params = Json::object();
    params["p_class_id"] = text(classId);
    params["p_date"] = text(date);
    params["p_student_id"] = text(studentId);
    auto task = callRows(session, QStringLiteral("query_parent_activities"), std::move(params));
    co_return co_await std::move(task);
}

QCoro::Task<Json> ApiClient::fetchSchoolSuspensions(UserSession session) {
    requireChecked(session);
    auto task = callRows(session, QStringLiteral("query_school_suspensions"));
    co_return co_await std::move(task);
}

// The dates go out as the texts received; nothing here parses them or compares start with end.
QCoro::Task<> ApiClient::addSchoolSuspension(UserSession session, QString schoolYearId, QString label,
                                             QString startDate, QString endDate) {
    Json params = sessionParams(session);
    params["p_school_year_id"] = text(schoolYearId);
    params["p_label"] = text(label);
    params["p_start_date"] = text(startDate);
    params["p_end_date"] = text(endDate);
    auto task = call(session, QStringLiteral("insert_school_suspension"), std::move(params));
    co_await std::move(task);
}

QCoro::Task<> ApiClient::removeSchoolSuspension(UserSession session, QString suspensionId) {
    Json params = sessionParams(session);
    params["p_suspension_id"] = text(suspensionId);
    auto task = call(session, QStringLiteral("delete_school_suspension"), std::move(params));
    co_await std::move(task);
}

QCoro::Task<Json> ApiClient::fetchNotifications(UserSession session, std::optional<QDateTime> dateDebut,
                                                std::optional<QDateTime> dateFin) {
    requireChecked(session);
    Json params = Json::object();
    // A missing bound leaves its key out altogether instead of sending null. A given time is
    // converted first: 14:30 at UTC+1 is sent as 13:30:00.000Z.
    if (dateDebut) params["p_date_debut"] = utcIso(*dateDebut);
    if (dateFin) params["p_date_fin"] = utcIso(*dateFin);
    auto task = callRows(session, QStringLiteral("query_notifications"), std::move(params));
    co_return co_await std::move(task);
}

QCoro::Task<> ApiClient::insertNotification(UserSession session, Json data) {
    // Reads one field without failing: a missing key gives null, and so does every key when data
    // is not an object. Values are passed on with the JSON type they have.
    auto member = [&data](const char* key) -> Json {
        if (!data.is_object()) return nullptr;
        const auto it = data.find(key);
        return it != data.end() ? *it : Json(nullptr);
    };
    Json type = member("notification_type");
    // Tested after the lookup, so a missing key and an explicit null both get the default. An
    // empty text is not null and is sent as it is.
    if (type.is_null()) type = "general";
    Json params = sessionParams(session);
    params["p_title"] = member("title");
    params["p_body"] = member("body");
    params["p_notification_type"] = type;
    params["p_target_type"] = member("target_type");
    params["p_target_classes"] = member("target_classes");
    params["p_target_parent_id"] = member("target_parent_id");
    auto task = call(session, QStringLiteral("insert_notification"), std::move(params));
    co_await std::move(task);
}

// Only the row shape is checked, as in the other plain row operations; which fields a row holds is
// left to the caller.
QCoro::Task<Json> ApiClient::fetchDisciplineLogs(UserSession session) {
    auto task = callRows(session, QStringLiteral("query_discipline_logs"));
    co_return co_await std::move(task);
}

QCoro::Task<Json> ApiClient::bulkInsertDisciplineActions(UserSession session, QString classId,
                                                         std::optional<QString> motif, QStringList studentIds,
                                                         QString typeAction) {
    Json params = Json::object();
    // The author is always the session's user, so this value equals the p_user_id that callRows
    // adds.
    params["p_author_id"] = text(session.userId);
    params["p_class_id"] = text(classId);
    // A missing motif is sent as an explicit null, so the key is present in each request, unlike
    // the optional dates of fetchNotifications.
    params["p_motif"] = motif ? text(*motif) : Json(nullptr);
    params["p_student_ids"] = textList(studentIds);
    params["p_type_action"] = text(typeAction);
    auto task = callRows(session, QStringLiteral("bulk_insert_discipline_actions"), std::move(params));
    co_return co_await std::move(task);
}

// Logs one student, with the motif and action type fixed here; bulkInsertDisciplineActions is the
// one that lets the caller choose both.
QCoro::Task<> ApiClient::insertDisciplineLog(UserSession session, QString classId, QString studentId) {
    Json params = sessionParams(session);
    params["p_author_id"] = text(session.userId);
    params["p_class_id"] = text(classId);
    params["p_student_id"] = text(studentId);
    params["p_motif"] = nullptr;
    params["p_type_action"] = "Convocation";
    auto task = call(session, QStringLiteral("insert_discipline_log"), std::move(params));
    co_await std::move(task);
}

QCoro::Task<Json> ApiClient::getSchedules(UserSession session) {
    auto task = callRows(session, QStringLiteral("get_schedules_by_school"));
    co_return co_await std::move(task);
}

QCoro::Task<QString> ApiClient::upsertSchedule(UserSession session, QString classId, int dayOfWeek,
                                               QString subjectId, QString teacherId) {
    Json params = sessionParams(session);
    params["p_class_id"] = text(classId);
    // Sent as a JSON number, without a range check here.
    params["p_day_of_week"] = dayOfWeek;
    params["p_subject_id"] = text(subjectId);
    params["p_teacher_id"] = text(teacherId);
    auto task = call(session, QStringLiteral("upsert_schedule"), std::move(params));
    const Json result = co_await std::move(task);
    // The result must be a text, so null fails as well. The reply has already arrived at this
    // point, so this error does not show that the backend left the schedule unchanged.
    if (!result.is_string()) throw AppException::network();
    co_return toQString(result.get<std::string>());
}

QCoro::Task<> ApiClient::deleteSchedule(UserSession session, QString scheduleId) {
    Json params = sessionParams(session);
    params["p_schedule_id"] = text(scheduleId);
    auto task = call(session, QStringLiteral("delete_schedule"), std::move(params));
    co_await std::move(task);
}

QCoro::Task<Json> ApiClient::getTeachersWithSubjects(UserSession session) {
    auto task = callRows(session, QStringLiteral("get_teachers_with_subjects"));
    co_return co_await std::move(task);
}

QCoro::Task<Json> ApiClient::fetchTeacherSubjects(UserSession session, QString teacherId) {
    auto task = callRows(session, QStringLiteral("query_teacher_subjects"), {{"p_teacher_id", text(teacherId)}});
    co_return co_await std::move(task);
}

QCoro::Task<Json> ApiClient::fetchSubjects(UserSession session) {
    auto task = callRows(session, QStringLiteral("query_subjects"));
    co_return co_await std::move(task);
}

// The list goes out in one request, and an empty one is still sent, as [].
QCoro::Task<> ApiClient::manageTeacherSubjects(UserSession session, QString teacherId, QStringList subjectIds) {
    Json params = sessionParams(session);
    params["p_teacher_id"] = text(teacherId);
    params["p_subject_ids"] = textList(subjectIds);
    auto task = call(session, QStringLiteral("manage_teacher_subjects"), std::move(params));
    co_await std::move(task);
}

QCoro::Task<> ApiClient::manageClassHomeroom(UserSession session, QString teacherId, QStringList classIds) {
    Json params = sessionParams(session);
    params["p_teacher_id"] = text(teacherId);
    params["p_class_ids"] = textList(classIds);
    auto task = call(session, QStringLiteral("manage_class_homeroom"), std::move(params));
    co_await std::move(task);
}

QCoro::Task<Json> ApiClient::fetchTeacherHomeroomClasses(UserSession session, std::optional<QString> teacherId) {
    Json params = Json::object();
    // Only an absent id leaves the key out; an empty text counts as given and is sent.
    if (teacherId) params["p_teacher_id"] = text(*teacherId);
    auto task = callRows(session, QStringLiteral("query_teacher_homeroom_classes"), std::move(params));
    co_return co_await std::move(task);
}

QCoro::Task<Json> ApiClient::fetchProfessorsWithHomeroom(UserSession session) {
    auto task = callRows(session, QStringLiteral("query_professors_with_homeroom"));
    co_return co_await std::move(task);
}

// Has three outcomes: null gives nothing, a text is returned even when empty, and another type
// fails as NETWORK. The parameters are empty, so the identity reaches the backend through the
// context step alone.
QCoro::Task<std::optional<QString>> ApiClient::getMySchoolCode(UserSession session) {
    requireChecked(session);
    auto task = rpc(QStringLiteral("get_my_school_code"), Json::object(), session);
    const Json result = co_await std::move(task);
    if (result.is_null()) co_return std::nullopt;
    if (!result.is_string()) throw AppException::network();
    co_return toQString(result.get<std::string>());
}

}  // namespace tavrin

/*
 * Describes how a user's timetable is fetched, checked and named as an offline copy, and reads a
 * row's weekday strictly. The request runs nothing itself; it hands over three functions to be
 * called later.
 */
#include "screens/professeur/professeur_week_copy.h"

#include "services/api_client.h"

namespace tavrin::professeur {

QString weekCopyKey(const UserSession& session) {
    return session.schoolId + QLatin1Char('_') + session.userId + QStringLiteral("_schedules");
}

OfflineCopyRequest weekCopyRequest() {
    OfflineCopyRequest request;
    request.key = &weekCopyKey;
    request.fetch = [](UserSession session) {
        Json params = Json::object();
        params["p_role"] = toStd(session.role);
        params["p_school_id"] = toStd(session.schoolId);
        params["p_user_id"] = toStd(session.userId);
        return ApiClient::instance().rpc(QStringLiteral("query_my_schedules"), std::move(params), session);
    };
    request.check = &isListOfObjects;
    return request;
}

std::optional<int> timetableWeekday(const Json& row) {
    if (!row.is_object()) return std::nullopt;
    auto it = row.find("day_of_week");
    if (it == row.end()) return std::nullopt;
    long long day = 0;
    if (it->is_number_unsigned()) {
        const auto value = it->get<unsigned long long>();
        // Compared while still unsigned, because a huge value converted first could turn negative.
        if (value > 6) return std::nullopt;
        day = static_cast<long long>(value);
    } else if (it->is_number_integer()) {
        day = it->get<long long>();
    } else {
        return std::nullopt;  // a real (3.0), a text, null, a flag...
    }
    // Refuses 0, which passes the unsigned test, and negative numbers: 1 to 6 are returned, while
    // 0, 7 and -1 give no day.
    if (day < 1 || day > 6) return std::nullopt;
    return static_cast<int>(day);
}

}  // namespace tavrin::professeur

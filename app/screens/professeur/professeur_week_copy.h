#pragma once
// The teacher's week: the reply of "query_my_schedules" for every weekday, kept as one offline copy that the
// day view ("Action") and the timetable ("Classe") both read and write. Whichever of the two fetched last
// wrote it. Both load it through this one request, so they agree on the key, the procedure and the check.
#include "core/json.h"
#include "models/user_session.h"
#include "services/offline_loader.h"

#include <QString>
#include <array>
#include <optional>
#include <vector>

namespace tavrin::professeur {

// The copy's key of a session: school id + "_" + user id + "_schedules".
QString weekCopyKey(const UserSession& session);

// The loading request of the week: that key, "query_my_schedules" with the session's role, school and user,
// and the check that the reply is a list of rows (a reply of another shape never replaces the copy).
OfflineCopyRequest weekCopyRequest();

// The weekday of a lesson row for the timetable: its "day_of_week" when that is a JSON integer from 1
// (Monday) to 6 (Saturday); anything else (7, 0, 3.0, a text, null, missing) is none.
std::optional<int> timetableWeekday(const Json& row);

}  // namespace tavrin::professeur

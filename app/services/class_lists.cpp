/*
 * Fetches class and student lists through ApiClient and hands them on as vectors of rows, with an
 * id-to-name map built from the same class reply.
 */
#include "services/class_lists.h"

#include "core/row_reader.h"
#include "services/api_client.h"

namespace tavrin::class_lists {

QHash<QString, QString> classNameMap(const Json& classes) {
    QHash<QString, QString> map;
    if (!classes.is_array()) return map;
    for (const Json& row : classes) {
        auto id = rows::optText(row, {"id"});
        auto name = rows::optText(row, {"nom", "name", "label"});
        // A row without an id or a name is left out of the map but stays in ClassList::rows. With
        // a repeated id, the last name wins.
        if (id && name) map.insert(*id, *name);
    }
    return map;
}

QCoro::Task<ClassList> schoolClasses(UserSession session) {
    auto fetching = ApiClient::instance().fetchClasses(std::move(session));
    const Json classes = co_await std::move(fetching);
    co_return ClassList{std::vector<Json>(classes.begin(), classes.end()), classNameMap(classes)};
}

QCoro::Task<std::vector<Json>> classStudents(UserSession session, QString classId) {
    auto fetching = ApiClient::instance().fetchStudentsByClass(std::move(session), std::move(classId));
    const Json students = co_await std::move(fetching);
    co_return std::vector<Json>(students.begin(), students.end());
}

}  // namespace tavrin::class_lists

#pragma once
// The reads of the school's classes that several screens make the same way: the class list with its
// id-to-name map, and the students of one class.
#include "core/json.h"
#include "models/user_session.h"

#include <QHash>
#include <QString>
#include <vector>
#include <qcoro/qcorotask.h>

namespace tavrin {

struct ClassList {
    std::vector<Json> rows;         // each class's row (an object), in the backend's order
    QHash<QString, QString> names;  // see classNameMap
};

namespace class_lists {

// The id-to-name map of a class list: every row with an "id" and a name ("nom", else "name", else "label").
QHash<QString, QString> classNameMap(const Json& classes);
// The school's classes ("query_classes"); a reply that is not a list of objects fails as the network does.
QCoro::Task<ClassList> schoolClasses(UserSession session);
// The students of one class ("query_students_by_class", within the students' time limit), each an object.
QCoro::Task<std::vector<Json>> classStudents(UserSession session, QString classId);

}  // namespace class_lists

}  // namespace tavrin

/*
 * Turns a session into JSON text and back. Writing goes through toMap and reading through fromMap,
 * so a key renamed or added in one must change in the other, or saved text no longer reads back.
 */
#include "models/user_session.h"

namespace tavrin {

namespace {
// An empty text passes; a missing key, null or another type throws, naming the key.
QString requiredText(const Json& map, const char* key) {
    auto it = map.find(key);
    if (it == map.end() || !it->is_string())
        throw std::invalid_argument(std::string("UserSession: \"") + key + "\" must be a text");
    return QString::fromStdString(it->get<std::string>());
}
}  // namespace

UserSession UserSession::fromMap(const Json& map) {
    // Without this test find() would return end() on a non-object, and the error would blame
    // "userId" instead.
    if (!map.is_object()) throw std::invalid_argument("UserSession: not a map");
    UserSession s;
    s.userId = requiredText(map, "userId");
    s.role = requiredText(map, "role");
    s.schoolId = requiredText(map, "schoolId");
    s.fullName = requiredText(map, "fullName");
    s.schoolName = requiredText(map, "schoolName");
    // Missing and null both leave matricule unset, while an empty text is kept as a value, so
    // those two sessions compare unequal.
    auto it = map.find("matricule");
    if (it != map.end() && !it->is_null()) {
        if (!it->is_string()) throw std::invalid_argument("UserSession: \"matricule\" must be a text or null");
        s.matricule = QString::fromStdString(it->get<std::string>());
    }
    return s;
}

Json UserSession::toMap() const {
    Json m = Json::object();
    m["userId"] = userId.toStdString();
    m["role"] = role.toStdString();
    m["schoolId"] = schoolId.toStdString();
    m["fullName"] = fullName.toStdString();
    m["schoolName"] = schoolName.toStdString();
    m["matricule"] = matricule ? Json(matricule->toStdString()) : Json(nullptr);
    return m;
}

QString UserSession::toJson() const { return dumpCompact(toMap()); }

UserSession UserSession::fromJson(const QString& text) {
    Json j = Json::parse(text.toStdString());  // throws Json::parse_error
    if (!j.is_object()) throw std::invalid_argument("UserSession: JSON is not an object");
    return fromMap(j);
}

}  // namespace tavrin

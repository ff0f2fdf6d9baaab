/*
 * Loads the students of one class into numbered rows and makes a card for the row that is tapped.
 * fetchStudents sends the class id with the session's parameters and replaces the rows from the
 * reply. The screen holds one card at a time, as its QObject child, and each tap replaces it.
 */
#include "screens/shared/students_list_screen.h"

#include "components/initials.h"
#include "kit/ui_helpers.h"
#include "core/row_reader.h"
#include "kit/screen_load.h"
#include "screens/shared/shared_rows.h"
#include "services/api_client.h"
#include "services/session_service.h"

namespace tavrin {

StudentsListScreenState::StudentsListScreenState(QObject* parent)
    : ScreenState(parent),
      m_students({RowListModel::computedAt("number",
                                           [](const Json&, int index) { return QVariant(QString::number(index + 1) + u'.'); }),
                  RowListModel::computed("initials",
                                         [](const Json& row) { return QVariant(getInitials(rows::text(row, {"name"}))); }),
                  RowListModel::field("name", {"name"}), RowListModel::field("matricule", {"matricule"})},
                 this) {
    setLoading(true);
}

// This doesn't load the new class; the id is read when fetchStudents is called, at start or on
// reload.
void StudentsListScreenState::setClassId(const QString& id) {
    if (m_classId == id) return;
    m_classId = id;
    Q_EMIT classChanged();
}

void StudentsListScreenState::setClassName(const QString& name) {
    if (m_className == name) return;
    m_className = name;
    Q_EMIT classChanged();
}

QString StudentsListScreenState::getInitials(const QString& name) { return initialsOf(name, QStringLiteral("?")); }

void StudentsListScreenState::onStart() { fetchStudents(); }

void StudentsListScreenState::reload() { fetchStudents(); }

void StudentsListScreenState::openCard(int index) {
    if (!m_students.validIndex(index)) return;
    // deleteLater keeps the old card alive until control is back in the event loop, as the view
    // may still be bound to it before cardChanged.
    if (m_card) m_card->deleteLater();
    m_card = new StudentCardDialogState(m_students.row(index), noticeView(), this);
    // cardChanged goes first, so a view that reacts to cardOpened already reads the new card.
    Q_EMIT cardChanged();
    Q_EMIT cardOpened();
}

QCoro::Task<> StudentsListScreenState::fetchStudents() {
    return runLoad<Json>(this, {
        .ask =
            [classId = m_classId](const UserSession& session) {
                Json params = Json::object();
                params["p_class_id"] = toStd(classId);
                shared::addRole(params, session);
                shared::addSchool(params, session);
                shared::addUser(params, session);
                return ApiClient::instance().rpc(QStringLiteral("query_students_by_class"), std::move(params), session);
            },
        .show = [this](Json reply) { m_students.setRows(shared::rowsOfReply(reply)); },
        .notice = QStringLiteral("Erreur de chargement des élèves"),
    });
}

}  // namespace tavrin

/*
 * Loads one class's students, filters out the inactive ones and opens a payment sheet for the
 * student tapped. A load gathers the rows and the school year in one StudentsAndYear, and the
 * page's members change when that reply is shown, so a failure while asking leaves them as they
 * were. The year kept here is handed to each sheet.
 */
#include "screens/caissier/paiements/caissier_classe_eleves_page.h"

#include "core/app_exception.h"
#include "core/row_reader.h"
#include "kit/screen_load.h"
#include "screens/caissier/paiements/caissier_enregistrer_paiement_sheet.h"
#include "services/api_client.h"

namespace tavrin::caissier {

ClasseElevesPageState::ClasseElevesPageState(QObject* parent) : ScreenState(parent) {
    m_students = new RowListModel({RowListModel::field("studentId", {"id"}),
                                   RowListModel::field("name", {"full_name", "name", "nom"}, QStringLiteral("—")),
                                   RowListModel::computedAt("number", [](const Json&, int index) { return QVariant(index + 1); })},
                                  this);
    // The page begins in the loading state, before onStart sends the first request.
    setLoading(true);
}

void ClasseElevesPageState::setClassId(const QString& id) {
    if (id == m_classId) return;
    m_classId = id;
    Q_EMIT subjectChanged();
}

void ClasseElevesPageState::setClassName(const QString& name) {
    if (name == m_className) return;
    m_className = name;
    Q_EMIT subjectChanged();
}

bool ClasseElevesPageState::isActiveStudent(const Json& row) {
    const Json* flag = rows::firstPresent(row, {"is_active", "active", "status"});
    // A row without a flag is listed. With one, "Actif" passes through its lower-case form, while
    // a text such as "inactif" matches none of the four words and hides the student.
    if (!flag) return true;
    if (flag->is_boolean()) return flag->get<bool>();
    const QString text = rows::asText(*flag).toLower();
    return text == QLatin1String("active") || text == QLatin1String("actif") || text == QLatin1String("true") ||
           text == QLatin1String("1");
}

void ClasseElevesPageState::fetchStudents() { load(); }

namespace {
struct StudentsAndYear {
    std::vector<Json> students;
    std::optional<Json> year;
};
}  // namespace

QCoro::Task<> ClasseElevesPageState::load() {
    return runLoad<StudentsAndYear>(this, {
        .ask = [this, guard = alive(), classId = m_classId](const UserSession& session) -> QCoro::Task<StudentsAndYear> {
            Json params = Json::object();
            params["p_class_id"] = toStd(classId);
            params["p_role"] = toStd(session.role);
            params["p_school_id"] = toStd(session.schoolId);
            params["p_user_id"] = toStd(session.userId);
            auto asking = ApiClient::instance().rpc(QStringLiteral("query_students_by_class"), std::move(params), session);
            const Json students = co_await std::move(asking);
            // Must come before m_schoolYear and m_yearRead are read below, since the page may have
            // gone during the wait.
            stopUnless(guard);
            // A null reply counts as an empty class; any other value that is not an array is an
            // error.
            if (!students.is_null() && !students.is_array()) throw ScreenException::unexpectedReply();
            StudentsAndYear reply;
            if (students.is_array())
                for (const Json& row : students)
                    if (isActiveStudent(row)) reply.students.push_back(row);
            reply.year = m_schoolYear;
            if (!m_yearRead) {
                auto askingYear = ApiClient::instance().fetchActiveSchoolYear(session);
                reply.year = co_await std::move(askingYear);
            }
            co_return reply;
        },
        .show =
            [this](StudentsAndYear reply) {
                m_students->setRows(std::move(reply.students));
                m_schoolYear = std::move(reply.year);
                // Set here and not in the ask step, so a load that fails before this point asks
                // for the year again. A year that came back empty also counts as read.
                m_yearRead = true;
            },
        .notice = QStringLiteral("Erreur de chargement des élèves"),
        .rule = LoadRule::hiddenStays(),
    });
}

void ClasseElevesPageState::openPaymentSheet(int index) {
    if (!m_students->validIndex(index)) return;
    const Json& row = m_students->row(index);
    // The sheet gets its own copy of the year and is a child of the page, which deletes it at the
    // latest when the page itself goes.
    auto* sheet = new PaymentSheetState(rows::text(row, {"id"}), rows::text(row, {"full_name", "name", "nom"}),
                                        m_schoolYear, this);
    sheet->setOpenerView(noticeView());
    Q_EMIT sheetOpened(sheet);
}

}  // namespace tavrin::caissier

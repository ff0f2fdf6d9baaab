#include "screens/caissier/paiements/caissier_classe_eleves_page.h"

#include "core/app_exception.h"
#include "kit/ui_helpers.h"
#include "core/row_reader.h"
#include "screens/caissier/paiements/caissier_enregistrer_paiement_sheet.h"
#include "services/api_client.h"
#include "services/session_service.h"

namespace tavrin::caissier {

ClasseElevesPageState::ClasseElevesPageState(QObject* parent) : ScreenState(parent) {
    m_students = new RowListModel({RowListModel::field("studentId", {"id"}),
                                   RowListModel::field("name", {"full_name", "name", "nom"}, QStringLiteral("—")),
                                   RowListModel::computedAt("number", [](const Json&, int index) { return QVariant(index + 1); })},
                                  this);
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
    if (!flag) return true;
    if (flag->is_boolean()) return flag->get<bool>();
    const QString text = rows::asText(*flag).toLower();
    return text == QLatin1String("active") || text == QLatin1String("actif") || text == QLatin1String("true") ||
           text == QLatin1String("1");
}

void ClasseElevesPageState::fetchStudents() { load(); }

QCoro::Task<> ClasseElevesPageState::load() {
    auto guard = alive();
    const quint64 request = newRequest();
    const QString classId = m_classId;
    setLoading(true);
    try {
        auto reading = SessionService::instance().get();
        const std::optional<UserSession> session = co_await std::move(reading);
        if (!guard) co_return;
        if (!session) {
            if (isLatest(request) && isShown()) setLoading(false);
            co_return;
        }
        Json params = Json::object();
        params["p_class_id"] = toStd(classId);
        params["p_role"] = toStd(session->role);
        params["p_school_id"] = toStd(session->schoolId);
        params["p_user_id"] = toStd(session->userId);
        auto asking = ApiClient::instance().rpc(QStringLiteral("query_students_by_class"), std::move(params), *session);
        const Json students = co_await std::move(asking);
        if (!guard) co_return;
        if (!students.is_null() && !students.is_array()) throw ScreenException::unexpectedReply();
        std::vector<Json> kept;
        if (students.is_array())
            for (const Json& row : students)
                if (isActiveStudent(row)) kept.push_back(row);
        std::optional<Json> year = m_schoolYear;
        if (!m_yearRead) {
            auto askingYear = ApiClient::instance().fetchActiveSchoolYear(*session);
            year = co_await std::move(askingYear);
            if (!guard) co_return;
        }
        if (!isLatest(request) || !isShown()) co_return;
        m_students->setRows(std::move(kept));
        m_schoolYear = std::move(year);
        m_yearRead = true;
        setLoading(false);
    } catch (...) {
        if (!guard || !isLatest(request) || !isShown()) co_return;
        setLoading(false);
        UiHelpers::showError(noticeView(), QStringLiteral("Erreur de chargement des élèves"));
    }
}

void ClasseElevesPageState::openPaymentSheet(int index) {
    if (!m_students->validIndex(index)) return;
    const Json& row = m_students->row(index);
    auto* sheet = new PaymentSheetState(rows::text(row, {"id"}), rows::text(row, {"full_name", "name", "nom"}),
                                        m_schoolYear, this);
    sheet->setOpenerView(noticeView());
    Q_EMIT sheetOpened(sheet);
}

}  // namespace tavrin::caissier

/*
 * Loads the payment overview of one class, groups its rows by student and has a PDF report built
 * from those groups. The grouped students are held twice: as model rows for the cards and as
 * m_studentGroups for the report and the download button. The class and the year must be set
 * before the load, which sends them as they stand. The generating flag admits one report at a
 * time.
 */
#include "screens/caissier/suivi/caissier_suivi_classe_detail_page.h"

#include "platform/error_text.h"
#include "kit/notice_host.h"
#include "kit/ui_helpers.h"
#include "core/row_reader.h"
#include "kit/screen_load.h"
#include "services/api_client.h"
#include "services/rapport_paiement_classe_service.h"

#include <QColor>
#include <qcoro/qcorotimer.h>
#include <QPointer>
#include <exception>

namespace tavrin::caissier {

namespace {

// One text per tranche, in the list's order; linePaid walks the same list, so entry i of both
// speaks of the same tranche. Without a "tranches" list both are empty.
QVariant lineTexts(const Json& group) {
    QStringList out;
    if (auto it = group.find("tranches"); it != group.end() && it->is_array())
        for (const Json& t : *it) out << suivi::classTrancheLine(t);
    return out;
}

QVariant linePaid(const Json& group) {
    QVariantList out;
    if (auto it = group.find("tranches"); it != group.end() && it->is_array())
        for (const Json& t : *it) out << QVariant(suivi::fullyPaid(t));
    return out;
}

}  // namespace

SuiviClasseDetailPageState::SuiviClasseDetailPageState(QObject* parent) : ScreenState(parent) {
    m_groups = new RowListModel({RowListModel::field("number", {"number"}, 0), RowListModel::field("name", {"name"}),
                                 RowListModel::field("matricule", {"matricule"}),
                                 RowListModel::computed("lineTexts", lineTexts),
                                 RowListModel::computed("linePaid", linePaid)},
                                this);
    setLoading(true);
}

void SuiviClasseDetailPageState::setClassId(const QString& id) {
    // An unchanged value emits nothing, so bindings on the three subject properties are not
    // evaluated again for nothing. A changed one does not reload by itself.
    if (id == m_classId) return;
    m_classId = id;
    Q_EMIT subjectChanged();
}
void SuiviClasseDetailPageState::setClassName(const QString& name) {
    if (name == m_className) return;
    m_className = name;
    Q_EMIT subjectChanged();
}
void SuiviClasseDetailPageState::setAcademicYear(const QString& year) {
    if (year == m_academicYear) return;
    m_academicYear = year;
    Q_EMIT subjectChanged();
}

// Keeps the screen's busy state in step with the flag; the one signal also announces canDownload,
// which is derived from it.
void SuiviClasseDetailPageState::setGenerating(bool generating) {
    if (generating == m_generating) return;
    m_generating = generating;
    setBusy(generating);
    Q_EMIT generatingChanged();
}

void SuiviClasseDetailPageState::fetchOverview() { load(); }

QCoro::Task<> SuiviClasseDetailPageState::load() {
    return runLoad<Json>(this, {
        .ask =
            [this](const UserSession& session) {
                Json params = Json::object();
                params["p_academic_year"] = m_academicYear.toStdString();
                params["p_class_id"] = m_classId.toStdString();
                params["p_role"] = session.role.toStdString();
                params["p_school_id"] = session.schoolId.toStdString();
                params["p_user_id"] = session.userId.toStdString();
                return ApiClient::instance().rpc(QStringLiteral("get_class_payment_overview"), std::move(params), session);
            },
        .show =
            [this](Json reply) {
                // Kept beside the model because the report is built from the groups, and
                // canDownload looks at whether there are some.
                m_studentGroups = suivi::groupByStudent(suivi::extractOverviewRows(reply));
                std::vector<Json> shown;
                int number = 0;
                for (const suivi::StudentGroup& g : m_studentGroups) {
                    // The card's row is the report's student map plus "number", which counts the
                    // sorted groups: the first student in name order gets 1.
                    Json row = suivi::studentMap(g);
                    row["number"] = ++number;
                    shown.push_back(std::move(row));
                }
                m_groups->setRows(std::move(shown));
                Q_EMIT generatingChanged();  // the report button follows the groups
            },
        .notice = QStringLiteral("Erreur de chargement du suivi"),
        .rule = LoadRule::hiddenAnswersStay(),
    });
}

void SuiviClasseDetailPageState::telechargerPdf() {
    if (!canDownload()) return;
    generate();
}

QCoro::Task<> SuiviClasseDetailPageState::generate() {
    // Tested here as well as in telechargerPdf, since this method is public and can be called
    // directly.
    if (m_generating) co_return;
    // Raised before the first wait: a second tap during the report then finds it set and returns.
    setGenerating(true);
    // Everything the report needs is copied before the wait: it goes to its end when the page closes.
    const QPointer<QObject> view = noticeView();
    // Taken while the object surely exists; after the waits it is the only thing that may be asked
    // before a member is touched.
    auto guard = alive();
    QString academicYear = m_academicYear;
    QString className = m_className;
    std::vector<Json> students;
    for (const suivi::StudentGroup& g : m_studentGroups) students.push_back(suivi::studentMap(g));
    std::exception_ptr failure;
    try {
        // The document is built in one piece on this thread: let the view show its progress first.
        auto yielding = QCoro::sleepFor(std::chrono::milliseconds(0));
        co_await std::move(yielding);
        // Lives in the coroutine's frame, so it outlasts the wait for its own task below.
        const RapportPaiementClasseService service;
        auto producing = service.genererEtTelecharger(std::move(academicYear), std::move(className), std::move(students));
        co_await std::move(producing);
    } catch (...) {
        // Carried out of the handler so that success and failure both pass the same checks below
        // before anything is shown.
        failure = std::current_exception();
    }
    if (!guard) co_return;
    // A page that is alive but hidden gets no notice, yet its flag is still lowered below;
    // otherwise the button would stay disabled when it is shown again.
    if (isShown()) {
        if (failure) UiHelpers::showError(view, QStringLiteral("Erreur PDF : ") + tavrin::errorText(failure));
        else UiHelpers::showSuccess(view, QStringLiteral("PDF téléchargé avec succès"));
    }
    setGenerating(false);
}

}  // namespace tavrin::caissier

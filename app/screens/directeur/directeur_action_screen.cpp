#include "screens/directeur/directeur_action_screen.h"

#include "platform/error_text.h"
#include "kit/notice_host.h"
#include "kit/ui_helpers.h"
#include "routing/page_stack.h"
#include "screens/shared/discipline_sheet_state.h"
#include "services/api_client.h"
#include "services/session_service.h"

#include <QColor>

namespace tavrin::directeur {

ActionScreenState::ActionScreenState(QObject* parent)
    : ScreenState(parent),
      m_classes({RowListModel::field("classId", {"id"}), RowListModel::field("name", {"nom"})}, this) {
    setLoading(true);
}

void ActionScreenState::onStart() { fetchClasses(); }

QCoro::Task<> ActionScreenState::fetchClasses() {
    auto guard = alive();
    setLoading(true);
    try {
        auto reading = SessionService::instance().get();
        const std::optional<UserSession> session = co_await std::move(reading);
        if (!guard) co_return;
        if (!session) {
            setLoading(false);
            co_return;
        }
        auto asking = ApiClient::instance().fetchClasses(*session);
        const Json reply = co_await std::move(asking);
        if (!guard) co_return;
        m_classes.setRows(std::vector<Json>(reply.begin(), reply.end()));
        setLoading(false);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        if (!guard) co_return;
        UiHelpers::showError(noticeView(), QStringLiteral("Erreur classes: ") + errorText(error));
        setLoading(false);
    }
}

bool ActionScreenState::openActionSheet(const QString& actionType) {
    Q_EMIT actionSheetRequested(actionType);
    return true;
}

void ActionScreenState::sheetSucceeded() { UiHelpers::showSuccess(noticeView(), DisciplineSheetState::allRecordedText()); }

void ActionScreenState::sheetFailed(const QString& message) { UiHelpers::showError(noticeView(), message); }

QString ActionScreenState::historyPage() { return QStringLiteral("screens/shared/DisciplineHistoryScreen.qml"); }
QString ActionScreenState::reportPage() {
    return QStringLiteral("screens/directeur_discipline/DirecteurRapportMensuelScreen.qml");
}
QString ActionScreenState::assignmentPage() {
    return QStringLiteral("screens/directeur/DirecteurAssignSupervisorsScreen.qml");
}

bool ActionScreenState::openDisciplineHistory() { return PageStack::instance().push(PageStack::modulePage(historyPage())); }

bool ActionScreenState::openMonthlyReport() { return PageStack::instance().push(PageStack::modulePage(reportPage())); }

bool ActionScreenState::openSupervisorAssignment() {
    return PageStack::instance().push(PageStack::modulePage(assignmentPage()));
}

}  // namespace tavrin::directeur

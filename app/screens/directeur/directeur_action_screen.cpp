/*
 * Feeds the discipline tiles with the school's classes and passes requests between the view, the
 * discipline sheet and the page stack. onStart fills m_classes; a tapped tile then goes out as a
 * signal, and the sheet's outcome comes back through sheetSucceeded or sheetFailed as a notice.
 * The buttons push pages and keep no state here.
 */
#include "screens/directeur/directeur_action_screen.h"

#include "platform/error_text.h"
#include "kit/notice_host.h"
#include "kit/ui_helpers.h"
#include "kit/screen_load.h"
#include "routing/page_stack.h"
#include "screens/shared/discipline_sheet_state.h"
#include "services/class_lists.h"

#include <QColor>

namespace tavrin::directeur {

ActionScreenState::ActionScreenState(QObject* parent)
    : ScreenState(parent),
      m_classes({RowListModel::field("classId", {"id"}), RowListModel::field("name", {"nom"})}, this) {
    setLoading(true);
}

void ActionScreenState::onStart() { fetchClasses(); }

// Only the rows of the ClassList are kept, since the sheet reads the ids and names from them; its
// separate map of names is dropped.
QCoro::Task<> ActionScreenState::fetchClasses() {
    return runLoad<ClassList>(this, {
        .ask = [](const UserSession& session) { return class_lists::schoolClasses(session); },
        .show = [this](ClassList classes) { m_classes.setRows(std::move(classes.rows)); },
        .notice = QStringLiteral("Erreur classes: "),
        .noticeNamesError = true,
        .rule = {.newestOnly = false},
    });
}

// True means only that the signal was emitted; whether the view opened a sheet is not known here.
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

/*
 * Decides whether the discipline tiles can be used and loads the classes they act on. checkGuards
 * sets the Sunday and permission flags, fetchAssignedClasses fills m_classes, and each result has
 * its own signal for the view. openActionSheet depends on the guards alone, and the sheet's
 * outcome comes back as a notice.
 */
#include "screens/surveillant/surveillant_action_screen.h"

#include "services/action_guard.h"
#include "kit/ui_helpers.h"
#include "kit/screen_load.h"
#include "screens/shared/discipline_sheet_state.h"
#include "services/api_client.h"

namespace tavrin::surveillant {

ActionScreenState::ActionScreenState(QObject* parent)
    : ScreenState(parent),
      m_classes({RowListModel::field("classId", {"class_id"}), RowListModel::field("name", {"class_name"})}, this) {
    setLoading(true);
    // showEmptyState and showTiles depend on both loading and the row count, so either change must
    // refresh them.
    connect(this, &ScreenState::loadingChanged, this, &ActionScreenState::contentChanged);
    connect(&m_classes, &RowListModel::countChanged, this, &ActionScreenState::contentChanged);
}

void ActionScreenState::onStart() {
    // Neither call is awaited, so a slow role read doesn't hold up the classes.
    checkGuards();
    fetchAssignedClasses();
}

QString ActionScreenState::sundayBannerText() const { return ActionGuard::buildSundayBanner(); }
QString ActionScreenState::refusalBannerText() const { return ActionGuard::buildDisciplineUnauthorizedBanner(); }

QCoro::Task<> ActionScreenState::checkGuards() {
    auto guard = alive();
    const bool sunday = ActionGuard::isSunday();
    auto reading = ActionGuard::getCurrentRole();
    const std::optional<QString> role = co_await std::move(reading);
    if (!guard) co_return;
    // Both flags are set after the wait and before one signal, so no listener sees a new Sunday
    // flag beside an old permission.
    m_sunday = sunday;
    // With no stored role the result is false, and the tiles stay disabled.
    m_canPostDiscipline = role && ActionGuard::canPostDiscipline(*role);
    Q_EMIT guardsChanged();
}

QCoro::Task<> ActionScreenState::fetchAssignedClasses() {
    return runLoad<Json>(this, {
        .ask = [](const UserSession& session) { return ApiClient::instance().fetchSupervisorClasses(session, session.userId); },
        .show = [this](Json reply) { m_classes.setRows(std::vector<Json>(reply.begin(), reply.end())); },
        .notice = QStringLiteral("Erreur de chargement des classes"),
        .rule = {.newestOnly = false},
    });
}

bool ActionScreenState::openActionSheet(const QString& actionType) {
    if (!tilesEnabled()) return false;
    Q_EMIT actionSheetRequested(actionType);
    return true;
}

// The success text is asked of the sheet's state, while a failure brings its own message.
void ActionScreenState::sheetSucceeded() { UiHelpers::showSuccess(noticeView(), DisciplineSheetState::allRecordedText()); }

void ActionScreenState::sheetFailed(const QString& message) { UiHelpers::showError(noticeView(), message); }

}  // namespace tavrin::surveillant

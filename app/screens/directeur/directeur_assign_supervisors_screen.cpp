/*
 * Keeps one chosen supervisor and the set of class ids assigned to them, and draws both lists from
 * that state. fetchData fills the lists; chooseSupervisor empties the set and has loadAssignments
 * refill it, while toggleAssignment changes a single id through changeAssignment. The `selected`
 * and `assigned` roles come from m_selected and m_assigned and not from the rows, so a change of
 * either must be followed by a refresh of the model. Answers carry the number of the choice they
 * belong to and leave the set alone once a newer choice exists.
 */
#include "screens/directeur/directeur_assign_supervisors_screen.h"

#include "platform/error_text.h"
#include "kit/ui_helpers.h"
#include "core/row_reader.h"
#include "kit/screen_load.h"
#include "services/api_client.h"
#include "services/class_lists.h"
#include "services/session_service.h"

namespace tavrin::directeur {

AssignSupervisorsScreenState::AssignSupervisorsScreenState(QObject* parent)
    : ScreenState(parent),
      m_supervisors({RowListModel::field("supervisorId", {"id"}),
                     RowListModel::field("name", {"full_name"}, missingName()),
                     RowListModel::computed("selectable", [](const Json& row) { return QVariant(idOf(row, "id").has_value()); }),
                     RowListModel::computed("selected",
                                            [this](const Json& row) {
                                                // Both sides must hold an id: two empty optionals
                                                // compare equal, so a bare comparison would mark
                                                // rows without an id as selected before anything is
                                                // chosen.
                                                const auto id = idOf(row, "id");
                                                return QVariant(id && m_selected && *id == *m_selected);
                                            })},
                    this),
      m_classes({RowListModel::field("classId", {"id"}), RowListModel::field("name", {"nom"}, missingName()),
                 RowListModel::field("code", {"code"}),
                 RowListModel::computed("assigned",
                                        [this](const Json& row) {
                                            const auto id = idOf(row, "id");
                                            return QVariant(id && m_assigned.contains(*id));
                                        })},
                this) {
    setLoading(true);
    // The four show flags are derived from loading, the selection and whether the supervisor list
    // is empty, so a change of any of these announces all four. After a failed first load, loading
    // is false and the list empty: showInitialProgress turns false and showPrompt true.
    connect(this, &ScreenState::loadingChanged, this, &AssignSupervisorsScreenState::viewStateChanged);
    connect(this, &AssignSupervisorsScreenState::selectionChanged, this, &AssignSupervisorsScreenState::viewStateChanged);
    connect(&m_supervisors, &RowListModel::countChanged, this, &AssignSupervisorsScreenState::viewStateChanged);
}

void AssignSupervisorsScreenState::onStart() { fetchData(); }

std::optional<QString> AssignSupervisorsScreenState::idOf(const Json& row, const char* key) {
    auto id = rows::optText(row, {key});
    if (id && id->isEmpty()) return std::nullopt;
    return id;
}

namespace {
struct SupervisorsAndClasses {
    Json supervisors;
    ClassList classes;
};
}  // namespace

QCoro::Task<> AssignSupervisorsScreenState::fetchData() {
    return runLoad<SupervisorsAndClasses>(this, {
        .ask = [guard = alive()](const UserSession& session) -> QCoro::Task<SupervisorsAndClasses> {
            auto askingSupervisors = ApiClient::instance().fetchProfilesByRole(session, supervisorRole);
            Json supervisors = co_await std::move(askingSupervisors);
            stopUnless(guard);
            auto askingClasses = class_lists::schoolClasses(session);
            ClassList classes = co_await std::move(askingClasses);
            co_return SupervisorsAndClasses{std::move(supervisors), std::move(classes)};
        },
        .show =
            [this](SupervisorsAndClasses reply) {
                m_supervisors.setRows(std::vector<Json>(reply.supervisors.begin(), reply.supervisors.end()));
                m_classes.setRows(std::move(reply.classes.rows));
            },
        .notice = QStringLiteral("Erreur: "),
        .noticeNamesError = true,
        .rule = {.newestOnly = false},
    });
}

bool AssignSupervisorsScreenState::chooseSupervisor(int index) {
    if (!m_supervisors.validIndex(index)) return false;
    const auto id = idOf(m_supervisors.row(index), "id");
    if (!id || (m_selected && *m_selected == *id)) return false;
    // In one update: the new choice, its loading, and no switch on.
    m_selected = *id;
    m_currentSelection = m_selection.next();
    m_assigned.clear();
    setLoading(true);
    // The rows themselves have not changed, so the models must be told to read their roles again;
    // otherwise the old chip would stay lit and the old switches on.
    m_supervisors.refreshAll();
    m_classes.refreshAll();
    Q_EMIT selectionChanged();
    loadAssignments(*id, m_currentSelection);
    return true;
}

// The choice's number and its loading were taken with the choice: another supervisor chosen meanwhile
// leaves the screen to their own load.
QCoro::Task<> AssignSupervisorsScreenState::loadAssignments(QString supervisorId, quint64 request) {
    // supervisorId is taken and captured by value because the request outlives the call from
    // chooseSupervisor, whose own id is gone by then.
    return runLoad<Json>(this, {
        .ask =
            [supervisorId](const UserSession& session) {
                return ApiClient::instance().fetchSupervisorClasses(session, supervisorId);
            },
        .show =
            [this](Json reply) {
                // chooseSupervisor has emptied the set, so this fills it afresh. These rows name
                // the class in `class_id`, where the class list uses `id`; a row without one is
                // skipped and a repeated one counts once.
                for (const Json& row : reply)
                    if (const auto classId = idOf(row, "class_id")) m_assigned.insert(*classId);
                m_classes.refreshAll();
            },
        .notice = QStringLiteral("Erreur attributions: "),
        .noticeNamesError = true,
        .requests = &m_selection,
        .request = request,
        .rule = {.quiet = true},
    });
}

bool AssignSupervisorsScreenState::toggleAssignment(int index, bool on) {
    if (!m_selected || busy() || !m_classes.validIndex(index)) return false;
    const auto classId = idOf(m_classes.row(index), "id");
    if (!classId) return false;
    // Set before the coroutine starts, so a second switch is refused until this change has ended.
    setBusy(true);
    // The number of the current choice goes along. If another chip is chosen during the wait, it
    // no longer matches, and m_assigned, by then the new supervisor's set, is left alone.
    changeAssignment(*m_selected, *classId, on, m_currentSelection);
    return true;
}

QCoro::Task<> AssignSupervisorsScreenState::changeAssignment(QString supervisorId, QString classId, bool on,
                                                             quint64 selection) {
    auto guard = alive();
    try {
        auto reading = SessionService::instance().get();
        const std::optional<UserSession> session = co_await std::move(reading);
        if (!guard) co_return;
        // Without a session nothing is sent and no notice is shown; the switch stays where it was.
        if (session) {
            if (on) {
                auto assigning = ApiClient::instance().assignSupervisorClass(*session, supervisorId, classId);
                co_await std::move(assigning);
            } else {
                auto unassigning = ApiClient::instance().unassignSupervisorClass(*session, supervisorId, classId);
                co_await std::move(unassigning);
            }
            if (!guard) co_return;
            // Accepted: the switch moves, unless another supervisor was chosen meanwhile (their switches
            // are not this answer's).
            if (m_selection.isLatest(selection)) {
                if (on)
                    m_assigned.insert(classId);
                else
                    m_assigned.remove(classId);
                refreshClass(classId);
            }
        }
    } catch (...) {
        if (!guard) co_return;
        UiHelpers::showError(noticeView(), QStringLiteral("Erreur lors de la mise à jour"));
    }
    // Reached after a success, a refusal, an outdated answer and a missing session alike; without
    // it the switches would stay disabled.
    setBusy(false);
}

void AssignSupervisorsScreenState::refreshClass(const QString& classId) {
    // The loop goes on after a match, so each row with this id is refreshed; a row without an id
    // never equals classId.
    for (int i = 0; i < m_classes.count(); ++i)
        if (idOf(m_classes.row(i), "id") == classId) m_classes.refreshRow(i);
}

}  // namespace tavrin::directeur

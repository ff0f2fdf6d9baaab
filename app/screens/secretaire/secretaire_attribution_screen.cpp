/*
 * Lets the secretary assign subjects and homeroom classes to teachers, through tabs that list
 * teachers and a sheet that opens for one of them. The screen picks the tab to show and loads it;
 * a tapped row makes a sheet, which loads the possible choices and then the teacher's current
 * ones. Ticks change only the sheet's own list of ids until a save sends that list whole. Closing
 * the sheet, saved or not, makes its tab reload quietly. The base classes hold this flow, and the
 * subject and homeroom variants supply the calls, texts and id fields.
 */
#include "screens/secretaire/secretaire_attribution_screen.h"

#include "platform/error_text.h"
#include "kit/notice_host.h"
#include "kit/ui_helpers.h"
#include "core/row_reader.h"
#include "kit/screen_load.h"
#include "services/api_client.h"
#include "services/session_service.h"

#include <QColor>

namespace tavrin::secretaire {

namespace {

using namespace Qt::StringLiterals;

constexpr int kNoticeMs = UiHelpers::noticeDurationMs;

void notify(QObject* view, const QString& text, QRgb colour) {
    NoticeHost::instance().show(view, text, QColor::fromRgba(colour), kNoticeMs);
}

QString fullNameOf(const Json& row) { return rows::text(row, {"full_name"}, u"Inconnu"_s); }

// A reply that is not a list counts as an empty one, so callers need no check of its shape.
std::vector<Json> rowsOf(const Json& list) {
    std::vector<Json> out;
    if (list.is_array())
        for (const Json& row : list) out.push_back(row);
    return out;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Sheets

AssignmentSheetState::AssignmentSheetState(Json teacher, QObject* noticeView, QObject* parent)
    : ScreenState(parent),
      m_teacher(std::move(teacher)),
      m_noticeView(noticeView),
      m_choices({RowListModel::field("choiceId", {"id"}),
                 RowListModel::computed("name",
                                        [](const Json& row) {
                                            // The label is taken from "name", then "nom", and as a
                                            // last resort the id, so that a choice without a name
                                            // can still be told apart.
                                            return QVariant(rows::text(row, {"name", "nom"}, rows::text(row, {"id"})));
                                        }),
                 RowListModel::computed("chosen", [this](const Json& row) {
                     // A choice without an id is never shown as chosen, and setChecked refuses to
                     // tick it.
                     const std::optional<QString> id = rows::optText(row, {"id"});
                     return QVariant(id && isChosen(*id));
                 })}) {
    setLoading(true);
    // canSave depends on both states, so it is worked out again whenever either changes.
    connect(this, &ScreenState::loadingChanged, this, &AssignmentSheetState::updateCanSave);
    connect(this, &ScreenState::busyChanged, this, &AssignmentSheetState::updateCanSave);
}

AssignmentSheetState::~AssignmentSheetState() = default;

QString AssignmentSheetState::teacherId() const { return rows::text(m_teacher, {"id"}); }

bool AssignmentSheetState::canSave() const { return m_canSave; }

void AssignmentSheetState::updateCanSave() {
    // m_loaded becomes true only after a successful load. If the load fails, saving stays blocked;
    // otherwise the empty list of ticks could be sent in place of the teacher's real assignments.
    // Setting m_loaded emits nothing itself: it takes effect here at the next change of loading or
    // busy.
    const bool can = m_loaded && !loading() && !busy();
    if (can == m_canSave) return;
    m_canSave = can;
    Q_EMIT canSaveChanged();
}

void AssignmentSheetState::onStart() { fetchData(); }

namespace {
// Carries both replies through runLoad as one result, so the sheet shows choices and ticks
// together or not at all.
struct ChoicesAndCurrent {
    Json choices;
    Json current;
};
}  // namespace

QCoro::Task<> AssignmentSheetState::fetchData() {
    return runLoad<ChoicesAndCurrent>(this, {
        .ask = [this](const UserSession& session) -> QCoro::Task<ChoicesAndCurrent> {
            auto guard = alive();
            auto choosing = fetchChoices(session);
            Json choices = co_await std::move(choosing);
            // The sheet may have been deleted during the first request; the check comes before
            // teacherId() and fetchCurrent, which use its members.
            stopUnless(guard);
            auto asking = fetchCurrent(session, teacherId());
            Json current = co_await std::move(asking);
            co_return ChoicesAndCurrent{std::move(choices), std::move(current)};
        },
        .show =
            [this](ChoicesAndCurrent reply) {
                // Ids are kept once, in reply order, without empty ones: rows with 7, 7, "" and 9
                // give 7 and 9. An id that matches no choice has no row to untick, but it stays in
                // the list and is sent with a save.
                QStringList chosen;
                for (const Json& row : rowsOf(reply.current)) {
                    const std::optional<QString> id = currentId(row);
                    if (id && !id->isEmpty() && !chosen.contains(*id)) chosen << *id;
                }
                // The ticks are stored before the rows are set, because the "chosen" role asks
                // isChosen when a row is read.
                m_chosen = chosen;
                m_choices.setRows(rowsOf(reply.choices));
                m_loaded = true;
            },
        // The notice belongs to the page that opened the sheet, whether the sheet is still shown or not.
        .failed =
            [this](std::exception_ptr failure) {
                // The page may have been destroyed before the failure arrives; the pointer is then
                // null instead of dangling.
                notify(m_noticeView.data(), u"Erreur chargement: "_s + errorText(failure), AttributionColors::loadFailure);
            },
        .rule = {.newestOnly = false},
    });
}

// Ticking an id already in the list adds no second copy. The row is refreshed even when nothing
// changed, so the view goes back to the stored state.
void AssignmentSheetState::setChecked(int index, bool checked) {
    if (!m_choices.validIndex(index)) return;
    const std::optional<QString> id = rows::optText(m_choices.row(index), {"id"});
    if (!id || id->isEmpty()) return;
    if (checked && !m_chosen.contains(*id)) {
        m_chosen << *id;
    } else if (!checked) {
        m_chosen.removeAll(*id);
    }
    m_choices.refreshRow(index);
}

void AssignmentSheetState::save() {
    if (!canSave()) return;
    saveTask();
}

// The task runs at once up to its first wait, so busy is set before save() returns. That turns
// canSave off, and a quick second tap sends nothing.
QCoro::Task<> AssignmentSheetState::saveTask() {
    if (!canSave()) co_return;
    auto guard = alive();
    setBusy(true);
    auto reading = SessionService::instance().get();
    const std::optional<UserSession> session = co_await std::move(reading);
    if (!guard) co_return;
    // With no session nothing is sent and no notice appears; the sheet just becomes usable again.
    if (!session) {
        setBusy(false);
        co_return;
    }
    // Ids and texts are copied before the request, so ticks changed during the wait do not alter
    // what is sent, and the notices do not depend on members afterwards.
    const QStringList ids = m_chosen;
    QPointer<QObject> noticeView = m_noticeView;
    const QString saved = savedNotice();
    const QString failed = saveFailedNotice();
    bool ok = false;
    try {
        auto sending = send(*session, teacherId(), ids);
        co_await std::move(sending);
        ok = true;
    } catch (...) {
    }
    // The sheet may be gone after the wait, so no member may be touched before this check.
    if (!guard) co_return;
    if (ok) {
        // A sheet already dismissed or hidden needs neither the success notice nor another request
        // to close.
        if (m_dismissed || !isShown()) co_return;
        notify(noticeView.data(), saved, AttributionColors::saved);
        // Busy is left set on success, so canSave stays false while the sheet closes.
        Q_EMIT closeRequested();
        co_return;
    }
    // After a failure the sheet stays open with its ticks, and clearing busy allows another try.
    setBusy(false);
    notify(noticeView.data(), failed, AttributionColors::saveFailure);
}

// Only the first call counts, so closed is emitted once and the tab reloads once. The signal goes
// out before any deletion, while the sheet is still whole.
void AssignmentSheetState::dismiss() {
    if (m_dismissed) return;
    m_dismissed = true;
    Q_EMIT closed();
    // The model goes with its view (the view's bindings read it until then), or now when it has none.
    if (QObject* shown = view()) {
        connect(shown, &QObject::destroyed, this, &QObject::deleteLater);
    } else {
        deleteLater();
    }
}

// Subjects

QString AttribuerMatiereSheetState::title() const { return u"Matières : "_s + fullNameOf(teacher()); }

QCoro::Task<Json> AttribuerMatiereSheetState::fetchChoices(UserSession session) {
    auto task = ApiClient::instance().fetchSubjects(std::move(session));
    co_return co_await std::move(task);
}

QCoro::Task<Json> AttribuerMatiereSheetState::fetchCurrent(UserSession session, QString teacherId) {
    auto task = ApiClient::instance().fetchTeacherSubjects(std::move(session), std::move(teacherId));
    co_return co_await std::move(task);
}

// The row links a teacher to a subject, so the subject is read from "subject_id"; a plain "id" is
// not accepted as a substitute.
std::optional<QString> AttribuerMatiereSheetState::currentId(const Json& row) const {
    return rows::optText(row, {"subject_id"});
}

// The ids are all the subjects ticked, not just the changes since loading; an empty list means
// that none is ticked.
QCoro::Task<> AttribuerMatiereSheetState::send(UserSession session, QString teacherId, QStringList ids) {
    auto task = ApiClient::instance().manageTeacherSubjects(std::move(session), std::move(teacherId), std::move(ids));
    co_await std::move(task);
}

QString AttribuerMatiereSheetState::savedNotice() const { return u"Matières enregistrées avec succès"_s; }
QString AttribuerMatiereSheetState::saveFailedNotice() const { return u"Erreur lors de l'enregistrement"_s; }

// Homeroom classes

QString AttribuerTitulaireSheetState::title() const { return u"Titulaire : "_s + fullNameOf(teacher()); }

QCoro::Task<Json> AttribuerTitulaireSheetState::fetchChoices(UserSession session) {
    auto task = ApiClient::instance().fetchClasses(std::move(session));
    co_return co_await std::move(task);
}

QCoro::Task<Json> AttribuerTitulaireSheetState::fetchCurrent(UserSession session, QString teacherId) {
    // The chosen teacher's classes, named by "p_teacher_id" (without it the backend answers for the
    // signed-in user, and saving would replace the teacher's classes with the secretary's own).
    auto task = ApiClient::instance().fetchTeacherHomeroomClasses(std::move(session), std::move(teacherId));
    co_return co_await std::move(task);
}

// "class_id" comes first, and "id" is used when it is absent. For a row with id 3 and class_id 12
// the result is 12, which is compared with the "id" of the choices.
std::optional<QString> AttribuerTitulaireSheetState::currentId(const Json& row) const {
    return rows::optText(row, {"class_id", "id"});
}

// As for subjects, the complete list of ticked classes is sent under the teacher the sheet was
// opened for.
QCoro::Task<> AttribuerTitulaireSheetState::send(UserSession session, QString teacherId, QStringList ids) {
    auto task = ApiClient::instance().manageClassHomeroom(std::move(session), std::move(teacherId), std::move(ids));
    co_await std::move(task);
}

QString AttribuerTitulaireSheetState::savedNotice() const { return u"Titulaire enregistré avec succès"_s; }
QString AttribuerTitulaireSheetState::saveFailedNotice() const { return u"Erreur lors de l'attribution"_s; }

// ---------------------------------------------------------------------------------------------------------
// Tabs

TeacherTabState::TeacherTabState(std::vector<RowListModel::Role> roles, QObject* parent)
    : ScreenState(parent), m_teachers(std::move(roles)) {
    setLoading(true);
}

TeacherTabState::~TeacherTabState() = default;

void TeacherTabState::fetch(bool showProgress) { fetchTask(showProgress); }

QCoro::Task<> TeacherTabState::fetchTask(bool showProgress) {
    // A quiet load is the one that follows a closed sheet: the list stays visible while it is
    // refreshed.
    LoadRule rule;
    rule.quiet = !showProgress;
    return runLoad<Json>(this, {
        .ask = [this](const UserSession& session) { return fetchTeachers(session); },
        .show = [this](Json teachers) { m_teachers.setRows(rowsOf(teachers)); },
        .failed =
            [this](std::exception_ptr error) {
                // Only the notice is shown; the rows from the last successful load stay in the
                // list.
                notify(noticeView(), u"Erreur: "_s + errorText(error), AttributionColors::loadFailure);
            },
        .rule = rule,
    });
}

// The sheet keeps its own copy of the teacher's row, so a reload of the list cannot change it
// while it is open. The tab is its parent, which deletes it with the tab if it was not dismissed
// before.
void TeacherTabState::openSheet(int index) {
    if (!m_teachers.validIndex(index)) return;
    AssignmentSheetState* sheet = makeSheet(m_teachers.row(index));
    // Every closing of the sheet reloads the list, without the progress indicator.
    connect(sheet, &AssignmentSheetState::closed, this, [this] { fetch(false); });
    m_sheet = sheet;
    sheet->start();
    Q_EMIT sheetOpened(sheet);
}

// The homeroom line is always empty here, but the role exists so that both tabs offer the same
// role names to the view.
ProfSubjectsTabState::ProfSubjectsTabState(QObject* parent)
    : TeacherTabState({RowListModel::field("teacherId", {"id"}), RowListModel::field("fullName", {"full_name"}, u"Inconnu"_s),
                       RowListModel::computed("homeroomLine", [](const Json&) { return QVariant(QString()); })},
                      parent) {}

QCoro::Task<Json> ProfSubjectsTabState::fetchTeachers(UserSession session) {
    auto task = ApiClient::instance().fetchProfilesByRole(std::move(session), u"Professeur"_s);
    co_return co_await std::move(task);
}

AssignmentSheetState* ProfSubjectsTabState::makeSheet(const Json& teacher) {
    // The sheet gets the tab's notice view because its notices must still have a place to appear
    // once the sheet itself has closed.
    return new AttribuerMatiereSheetState(teacher, noticeView(), this);
}

HomeroomTabState::HomeroomTabState(QObject* parent)
    : TeacherTabState({RowListModel::field("teacherId", {"id"}), RowListModel::field("fullName", {"full_name"}, u"Inconnu"_s),
                       RowListModel::computed("homeroomLine",
                                              [](const Json& row) {
                                                  return QVariant(u"Titulaire de : "_s + classNamesText(row));
                                              })},
                      parent) {}

// Null names are skipped: ["6e A", null, "5e B"] gives "6e A, 5e B". A missing field, an empty
// list and a list of nulls all give "Aucune classe". A value that is not a list is shown as its
// text.
QString HomeroomTabState::classNamesText(const Json& row) {
    const Json* names = rows::firstPresent(row, {"class_names"});
    if (!names) return u"Aucune classe"_s;
    if (names->is_array()) {
        QStringList parts;
        for (const Json& name : *names)
            if (!name.is_null()) parts << rows::asText(name);
        if (parts.isEmpty()) return u"Aucune classe"_s;
        return parts.join(u", "_s);
    }
    return rows::asText(*names);
}

QCoro::Task<Json> HomeroomTabState::fetchTeachers(UserSession session) {
    auto task = ApiClient::instance().fetchProfessorsWithHomeroom(std::move(session));
    co_return co_await std::move(task);
}

AssignmentSheetState* HomeroomTabState::makeSheet(const Json& teacher) {
    return new AttribuerTitulaireSheetState(teacher, noticeView(), this);
}

// ---------------------------------------------------------------------------------------------------------
// Screen

AttributionScreenState::AttributionScreenState(QObject* parent) : ScreenState(parent) {
    // The tabs' notices and their "still shown" belong to the screen's page.
    connect(this, &ScreenState::viewChanged, this, [this] {
        // Both tabs receive the view, including the one not shown, so a later switch finds it
        // already set.
        m_profSubjects.setView(view());
        m_homeroom.setView(view());
    });
}

AttributionScreenState::~AttributionScreenState() = default;

// The comparison is exact: "Primaire" with a capital does not count, and such a school gets both
// tabs.
bool AttributionScreenState::isHomeroomOnly(const QString& schoolType) {
    return schoolType == u"primaire"_s || schoolType == u"maternelle"_s;
}

// Nothing is loaded here. onStart picks the tab from the layout it finds, so the type should be
// set before the screen starts.
void AttributionScreenState::setSchoolType(const QString& type) {
    if (type == m_schoolType) return;
    m_schoolType = type;
    Q_EMIT layoutChanged();
}

QString AttributionScreenState::title() const { return homeroomOnly() ? u"Titulaires"_s : u"Attributions"_s; }

// An empty list means there are no tabs to choose between, only the homeroom list.
QStringList AttributionScreenState::tabLabels() const {
    if (homeroomOnly()) return {};
    return {u"Prof → Matières"_s, u"Titulaires"_s};
}

// The homeroom-only layout overrides the stored index: with m_currentTab at 0 it still gives the
// homeroom tab.
TeacherTabState* AttributionScreenState::shownTab() {
    if (homeroomOnly() || m_currentTab == 1) return &m_homeroom;
    return &m_profSubjects;
}

// Other indexes, the current one and any change in the homeroom-only layout are ignored. Before
// the start only the index is stored, and onStart then loads that tab; afterwards each switch
// loads the tab anew with the progress indicator.
void AttributionScreenState::setCurrentTab(int tab) {
    if (homeroomOnly() || (tab != 0 && tab != 1) || tab == m_currentTab) return;
    m_currentTab = tab;
    Q_EMIT currentTabChanged();
    if (started()) shownTab()->fetch(true);
}

// Only the visible tab is loaded; the other one waits until it is first selected.
void AttributionScreenState::onStart() { shownTab()->fetch(true); }

}  // namespace tavrin::secretaire

/*
 * Drives a sheet that records either a discipline action or a class's attendance. Step 1 picks a
 * class; fetchStudents loads its students or its attendance and showClassRows opens step 2. An
 * action then passes through a motif (step 3, for two types only) to the confirmation (step 4),
 * where submit sends it, while attendance is recorded by the two handle...Tap methods. Across
 * waits, alive() tells whether the object still exists, m_open whether the user still has the
 * sheet, m_loads which load is the newest, and Work counts what is still running before finished
 * may be emitted.
 */
#include "screens/shared/discipline_sheet_state.h"

#include "core/app_exception.h"
#include "core/days.h"
#include "platform/error_text.h"
#include "kit/screen_load.h"
#include "kit/ui_helpers.h"
#include "core/row_reader.h"
#include "services/api_client.h"
#include "services/class_lists.h"
#include "services/session_service.h"

#include <QJsonDocument>

namespace tavrin {

namespace {

const QString kRetard = QStringLiteral("Retard");
const QString kConvocation = QStringLiteral("Convocation");
const QString kRenvoi = QStringLiteral("Renvoi");
const QString kExclusion = QStringLiteral("Exclusion");

// Decides whether step 3 exists. goToNextStep and goBack both ask here, so the way forward and the
// way back skip the same step.
bool needsMotif(const QString& type) { return type == kRenvoi || type == kExclusion; }

// Passes a QML value through JSON text. An entry that gives no readable JSON becomes an empty
// object rather than being dropped, so the following classes keep their index.
Json fromVariant(const QVariant& value) {
    const QByteArray text = QJsonDocument::fromVariant(value).toJson(QJsonDocument::Compact);
    Json parsed = parseUntrustedJson(text.toStdString());
    return parsed.is_discarded() ? Json::object() : parsed;
}

// The names of skipped result rows, joined with ", ".
QString skippedNames(const std::vector<Json>& skipped) {
    QStringList names;
    for (const Json& row : skipped) names << rows::text(row, {"out_student_name"}, QStringLiteral("Élève inconnu"));
    return names.join(QStringLiteral(", "));
}

// A missing status, or one that is not text, gives "", which submit counts neither as a success
// nor as skipped nor as an error.
QString outStatus(const Json& row) {
    if (!row.is_object()) return QString();
    auto it = row.find("out_status");
    if (it == row.end() || !it->is_string()) return QString();
    return QString::fromStdString(it->get<std::string>());
}

// Shared by the query and by both marking calls, so that they name the class, the day and the user
// in the same way.
Json attendanceParams(const UserSession& session, const QString& classId, const QString& day) {
    Json params = Json::object();
    params["p_class_id"] = toStd(classId);
    params["p_date"] = toStd(day);
    params["p_role"] = toStd(session.role);
    params["p_school_id"] = toStd(session.schoolId);
    params["p_user_id"] = toStd(session.userId);
    return params;
}

// The day the attendance procedures send: the device's local date, taken anew for each request.
QString attendanceDay() { return days::dayText(days::localToday()); }

}  // namespace

// Counts a request or dialog under way; the sheet's view waits for the last one before it goes.
class DisciplineSheetState::Work {
public:
    // Made at the top of a coroutine, it lives in the coroutine's frame, so every way out, an
    // exception included, counts down again.
    explicit Work(DisciplineSheetState* sheet) : m_sheet(sheet) { ++sheet->m_running; }
    ~Work() {
        // The frame can outlive the sheet. The QPointer is null by then, and there is no count
        // left to lower.
        if (m_sheet) m_sheet->endWork();
    }
    // A copy would count down twice for one count up.
    Work(const Work&) = delete;
    Work& operator=(const Work&) = delete;

private:
    QPointer<DisciplineSheetState> m_sheet;
};

// The director's class rows use "id" and "nom". Both switches are on: the "all present" question
// first looks for statuses already recorded, and a load failure goes to the opener through the
// error signal.
DisciplineSheetPolicy DisciplineSheetPolicy::director() { return {"id", "nom", true, true}; }

// The supervisor's rows use other keys and both switches are off: the "all present" question is
// the plain one, and a load failure shows in the sheet itself while it is open.
DisciplineSheetPolicy DisciplineSheetPolicy::supervisor() { return {"class_id", "class_name", false, false}; }

// The columns copy their keys out of m_policy, so m_policy has to be initialised before
// m_classList. The "ticked" columns are worked out from the selection, which is why each change of
// selection refreshes the list concerned.
DisciplineSheetState::DisciplineSheetState(DisciplineSheetPolicy policy, QObject* parent)
    : ScreenState(parent),
      m_policy(std::move(policy)),
      m_classList({
          RowListModel::computed("classId",
                                 [key = m_policy.classIdKey](const Json& row) {
                                     return QVariant(rows::text(row, {key}));
                                 }),
          RowListModel::computed("className",
                                 [id = m_policy.classIdKey, name = m_policy.classNameKey](const Json& row) {
                                     // A class without a name shows its id, the same fallback
                                     // chooseClass uses for the selected name.
                                     return QVariant(rows::optText(row, {name}).value_or(rows::text(row, {id})));
                                 }),
      }),
      m_studentList({
          // An empty name shows "—" in the list.
          RowListModel::field("name", {"name"}),
          RowListModel::computed("ticked",
                                 [this](const Json& row) {
                                     const std::optional<QString> id = studentId(row);
                                     if (!selectableId(id)) return QVariant(false);
                                     // Compared by id, not by row, so a tick does not depend on
                                     // the rest of the row. Rows without a usable id have already
                                     // been answered with false.
                                     return QVariant(std::any_of(
                                         m_selectedStudents.begin(), m_selectedStudents.end(),
                                         [&](const Json& selected) { return studentId(selected) == id; }));
                                 }),
      }),
      m_attendanceList({
          RowListModel::field("studentId", {"student_id"}),
          RowListModel::field("studentName", {"student_name"}, QStringLiteral("Élève")),
          RowListModel::computed("ticked",
                                 [this](const Json& row) {
                                     const QString id = attendanceId(row);
                                     return QVariant(!id.isEmpty() && m_selectedAbsentIds.contains(id));
                                 }),
          RowListModel::computed("selectable",
                                 [](const Json& row) { return QVariant(!attendanceId(row).isEmpty()); }),
      }) {}

DisciplineSheetState::~DisciplineSheetState() = default;

// --- inputs ---

void DisciplineSheetState::setActionType(const QString& type) {
    if (m_actionType == type) return;
    m_actionType = type;
    Q_EMIT inputsChanged();
}

// Accepts either a RowListModel, whose rows are copied as they are, or a plain QML list, converted
// entry by entry. A value that is neither gives an empty list.
void DisciplineSheetState::setClasses(const QVariant& classes) {
    m_classesInput = classes;
    std::vector<Json> rows;
    if (auto* model = qvariant_cast<RowListModel*>(classes)) {
        rows = model->rows();
    } else {
        for (const QVariant& entry : classes.toList()) rows.push_back(fromVariant(entry));
    }
    setClassRows(std::move(rows));
}

// Keeps the rows twice: m_classes for lookups by id, m_classList for the view. selectionChanged is
// emitted too, because selectedClassIndex depends on the rows as well as on the chosen id.
void DisciplineSheetState::setClassRows(std::vector<Json> rows) {
    m_classes = rows;
    m_classList.setRows(std::move(rows));
    Q_EMIT inputsChanged();
    Q_EMIT selectionChanged();
}

void DisciplineSheetState::setParentContext(QObject* context) {
    if (m_parentContext == context) return;
    m_parentContext = context;
    Q_EMIT inputsChanged();
}

// --- what is shown ---

QString DisciplineSheetState::title() const {
    switch (m_currentStep) {
    case 1: return QStringLiteral("Choisir une classe");
    case 2: return QStringLiteral("Choisir un élève");
    case 3: return QStringLiteral("Choisir un motif");
    default: return QStringLiteral("Confirmation");
    }
}

// Looked up from the id each time instead of being stored, so the mark stays on the right class
// when a new list arrives in another order. It gives -1 with no choice, or when the chosen class
// is not in the list.
int DisciplineSheetState::selectedClassIndex() const {
    if (!m_selectedClassId) return -1;
    for (int i = 0; i < static_cast<int>(m_classes.size()); ++i)
        if (rows::text(m_classes[i], {m_policy.classIdKey}) == *m_selectedClassId) return i;
    return -1;
}


// The ids as submit sends them, in the order of selection. The empty fallback is not expected to
// be used, since rows without an id are refused when ticking.
QStringList DisciplineSheetState::selectedStudentIds() const {
    QStringList ids;
    for (const Json& row : m_selectedStudents) ids << studentId(row).value_or(QString());
    return ids;
}

// chooseMotif takes an index into this list, so the order is shared with the view. The chosen text
// itself is sent to the backend, hence rewording an entry changes what gets recorded.
QStringList DisciplineSheetState::motifs() const {
    return {QStringLiteral("Violence physique"), QStringLiteral("Violence verbale"), QStringLiteral("Insolence"),
            QStringLiteral("Indiscipline grave"), QStringLiteral("Abandon de poste"), QStringLiteral("Fraude"),
            QStringLiteral("Autre")};
}

QString DisciplineSheetState::actionLine() const { return QStringLiteral("Action: ") + m_actionType; }

QString DisciplineSheetState::studentsLine() const {
    return QStringLiteral("Élèves: ") + QString::number(m_selectedStudents.size()) + QStringLiteral(" sélectionné(s)");
}

QString DisciplineSheetState::classLine() const {
    return QStringLiteral("Classe: ") + m_selectedClassName.value_or(QString());
}

QString DisciplineSheetState::motifLine() const {
    return m_selectedMotif ? QStringLiteral("Motif: ") + *m_selectedMotif : QString();
}

QStringList DisciplineSheetState::chipNames() const {
    QStringList names;
    // As in the list of step 2, a student without a name shows "—".
    for (const Json& row : m_selectedStudents) names << rows::text(row, {"name"}, QStringLiteral("—"));
    return names;
}

// The one rule for what may be ticked, used by the column, the toggles and the count; they have to
// agree for "select all" to come out right.
bool DisciplineSheetState::selectableId(const std::optional<QString>& id) { return id && !id->isEmpty(); }

std::optional<QString> DisciplineSheetState::studentId(const Json& row) { return rows::optText(row, {"id"}); }

QString DisciplineSheetState::attendanceId(const Json& row) { return rows::text(row, {"student_id"}); }

// Lower-cased so that "Absent" and "absent" count as the same status; a row without a status is
// "pending".
QString DisciplineSheetState::statusOf(const Json& row) {
    return rows::text(row, {"attendance_status"}, QStringLiteral("pending")).toLower();
}

// Counts what can be ticked rather than what is listed. Of three students, one without an id, the
// answer is 2.
int DisciplineSheetState::selectableStudentCount() const {
    int n = 0;
    for (const Json& row : m_students) n += selectableId(studentId(row)) ? 1 : 0;
    return n;
}

int DisciplineSheetState::selectableAttendanceCount() const {
    int n = 0;
    for (const Json& row : m_attendanceList.rows()) n += attendanceId(row).isEmpty() ? 0 : 1;
    return n;
}

// One absent student is enough to make handleMarkClassAllPresentTap do nothing.
bool DisciplineSheetState::hasAnyAbsentStudent() const {
    for (const Json& row : m_attendanceList.rows())
        if (statusOf(row) == QStringLiteral("absent")) return true;
    return false;
}

bool DisciplineSheetState::allAbsentTicked() const {
    const int selectable = selectableAttendanceCount();
    // The test for more than zero matters: in a list with nothing to tick, 0 would equal 0 and the
    // box would show as ticked.
    return selectable > 0 && tickedAbsentCount() == selectable;
}

QString DisciplineSheetState::confirmAbsencesLabel() const {
    return QStringLiteral("Confirmer les absences (") + QString::number(tickedAbsentCount()) + QLatin1Char(')');
}

// --- navigation and selection ---

void DisciplineSheetState::setStep(int step) {
    if (m_currentStep == step) return;
    m_currentStep = step;
    Q_EMIT stepChanged();
}

// Step 4 returns to step 2 when the motif step was skipped: "Retard" goes from 4 to 2, "Renvoi"
// from 4 to 3. On step 1 it does nothing.
void DisciplineSheetState::goBack() {
    if (m_currentStep <= 1) return;
    if (m_currentStep == 4 && !needsMotif(m_actionType)) {
        setStep(2);
    } else {
        setStep(m_currentStep - 1);
    }
}

// A tap during a load or a submission is ignored. The load is started and not waited for; the Work
// inside fetchStudents keeps it counted.
void DisciplineSheetState::chooseClass(int index) {
    if (!m_classList.validIndex(index) || loading()) return;
    const QString id = rows::text(m_classList.row(index), {m_policy.classIdKey});
    // The class is looked up by its id; its name, or its id when it has none.
    for (const Json& row : m_classes) {
        if (rows::text(row, {m_policy.classIdKey}) != id) continue;
        fetchStudents(id, rows::optText(row, {m_policy.classNameKey}).value_or(id));
        return;
    }
}

void DisciplineSheetState::toggleStudentAt(int position) {
    if (position < 0 || position >= static_cast<int>(m_students.size())) return;
    toggleStudentSelection(m_students[static_cast<std::size_t>(position)]);
}

// Stores the whole row, not just the id, because the confirmation chips need the name.
void DisciplineSheetState::toggleStudentSelection(const Json& row) {
    const std::optional<QString> id = studentId(row);
    // A student without an id is listed but cannot be ticked: no empty id is ever sent.
    if (!selectableId(id)) return;
    const auto sameId = [&](const Json& selected) { return studentId(selected) == id; };
    if (std::any_of(m_selectedStudents.begin(), m_selectedStudents.end(), sameId)) {
        std::erase_if(m_selectedStudents, sameId);
        // One student taken out is enough to end "select all".
        m_selectAll = false;
    } else {
        m_selectedStudents.push_back(row);
        // Ticking the last one by hand switches "select all" on. With two selectable students out
        // of three, the second tick makes 2 == 2.
        m_selectAll = static_cast<int>(m_selectedStudents.size()) == selectableStudentCount();
    }
    m_studentList.refreshAll();
    Q_EMIT selectionChanged();
}

void DisciplineSheetState::toggleSelectAll(const QVariant& value) {
    // An undefined or null value from the view is no decision, so it must not clear the selection
    // as false would.
    if (!value.isValid() || value.isNull()) return;
    m_selectAll = value.toBool();
    // Emptied first in both cases, so ticking all after a few single ticks does not list a student
    // twice.
    m_selectedStudents.clear();
    if (m_selectAll)
        for (const Json& row : m_students)
            if (selectableId(studentId(row))) m_selectedStudents.push_back(row);
    m_studentList.refreshAll();
    Q_EMIT selectionChanged();
}

// With nobody selected the step does not change, so the confirmation is not reached with an empty
// list this way.
void DisciplineSheetState::goToNextStep() {
    if (m_selectedStudents.empty()) return;
    setStep(needsMotif(m_actionType) ? 3 : 4);
}

// Choosing a motif also moves on to the confirmation. An index outside the list changes nothing.
void DisciplineSheetState::chooseMotif(int index) {
    const QStringList all = motifs();
    if (index < 0 || index >= all.size()) return;
    m_selectedMotif = all.at(index);
    Q_EMIT selectionChanged();
    setStep(4);
}

void DisciplineSheetState::refreshAttendanceTicks() {
    m_attendanceList.refreshAll();
    Q_EMIT attendanceChanged();
}

// Sets a state instead of flipping it, so a repeated call with the same value has no further
// effect: an id is added once, and removing an absent one does nothing.
void DisciplineSheetState::setAbsent(int index, bool ticked) {
    if (!m_attendanceList.validIndex(index)) return;
    const QString id = attendanceId(m_attendanceList.row(index));
    if (id.isEmpty()) return;  // listed, but cannot be ticked
    if (ticked) {
        if (!m_selectedAbsentIds.contains(id)) m_selectedAbsentIds << id;
    } else {
        m_selectedAbsentIds.removeAll(id);
    }
    refreshAttendanceTicks();
}

// A row without an id comes out as "to be ticked" here, and setAbsent then refuses it.
void DisciplineSheetState::toggleAbsent(int index) {
    if (!m_attendanceList.validIndex(index)) return;
    const QString id = attendanceId(m_attendanceList.row(index));
    setAbsent(index, !m_selectedAbsentIds.contains(id));
}

// Rebuilds the ticks from the rows: those without an id are left out, and an id listed twice is
// taken once.
void DisciplineSheetState::setAllAbsent(bool ticked) {
    m_selectedAbsentIds.clear();
    if (ticked)
        for (const Json& row : m_attendanceList.rows()) {
            const QString id = attendanceId(row);
            if (!id.isEmpty() && !m_selectedAbsentIds.contains(id)) m_selectedAbsentIds << id;
        }
    refreshAttendanceTicks();
}

// A partial selection is completed first: with 3 of 5 ticked a tap ticks all 5, and the next tap
// clears them.
void DisciplineSheetState::tapSelectAllAbsent() { setAllAbsent(!allAbsentTicked()); }

// --- the sheet's life ---

void DisciplineSheetState::closeSheet() {
    // Closing happens once. After closeSheet has run, a later sheetClosed from the view finds
    // m_open false and returns, so the signals are not sent twice.
    if (!m_open) return;
    // Set before any signal, so that code reached through them already sees a closed sheet.
    m_open = false;
    setLoading(false);
    Q_EMIT openChanged();
    Q_EMIT closeRequested();
    if (isDone()) Q_EMIT finished();
}

// The counterpart of closeSheet for a sheet the view has already closed: no closeRequested is
// sent.
void DisciplineSheetState::sheetClosed() {
    if (!m_open) return;
    m_open = false;
    // Questions still open are withdrawn with the sheet. m_result is left out on purpose of the
    // flow: submit shows it after closeSheet, so it has to outlast the sheet.
    m_confirm.dismiss();
    m_info.dismiss();
    Q_EMIT openChanged();
    if (isDone()) Q_EMIT finished();
}

// Either the closing or the end of the last work may come last, so both places check whether the
// sheet is done.
void DisciplineSheetState::endWork() {
    --m_running;
    if (isDone()) Q_EMIT finished();
}

// --- loading a class ---

QCoro::Task<> DisciplineSheetState::fetchStudents(QString classId, QString className) {
    Work work(this);
    // Taken before the first wait, so a class chosen later gets a higher number and an older
    // answer can be told apart.
    const quint64 request = m_loads.next();
    setLoading(true);
    // The class is marked as chosen at once; its rows follow when the load ends.
    m_selectedClassId = classId;
    m_selectedClassName = className;
    Q_EMIT selectionChanged();
    // The sheet's own rules: only the newest load's answer is taken, and only while the sheet is open; a
    // failure, or no session, ends the loading of an open sheet whichever load it was.
    auto loading = runLoad<ClassRows>(this, {
        .ask = [this, classId, request](const UserSession& session) -> QCoro::Task<ClassRows> {
            if (isAttendanceFlow()) return loadAttendance(session, classId);
            return loadStudents(session, classId, request);
        },
        .show = [this](ClassRows loaded) { showClassRows(std::move(loaded)); },
        .failed =
            [this](std::exception_ptr failure) {
                // The pointer is empty when there was no exception to report, as without a
                // session: the loading ends with no message.
                if (failure) reportLoadFailure(failure);
                if (m_open) setLoading(false);
            },
        .rule = {.newestOnly = false, .showsLoading = false, .noSessionFails = true},
    });
    // Waiting here keeps the Work above alive until the load has ended; without it the count would
    // drop at once.
    co_await std::move(loading);
}

// The request number travels with the rows, so showClassRows can judge them when they arrive.
QCoro::Task<DisciplineSheetState::ClassRows> DisciplineSheetState::loadStudents(UserSession session, QString classId,
                                                                                quint64 request) {
    auto asking = class_lists::classStudents(session, classId);
    std::vector<Json> students = co_await std::move(asking);  // not awaited inside the braces (GCC 12)
    co_return ClassRows{false, request, std::move(students)};
}

void DisciplineSheetState::showClassRows(ClassRows loaded) {
    // An outdated answer returns before the loading flag is touched. If load 4 starts while 3 is
    // under way, the rows of 3 are dropped and the placeholder stays for 4.
    if (!m_open || !m_loads.isLatest(loaded.request)) return;
    if (loaded.attendance) {
        // The ticks belonged to the previous class. They are cleared before the new rows go in, so
        // no new row appears ticked through an old id.
        m_selectedAbsentIds.clear();
        m_attendanceList.setRows(std::move(loaded.rows));
        m_selectedStudents.clear();
        m_selectAll = false;
        Q_EMIT attendanceChanged();
    } else {
        // Kept beside the list model, because the toggles and the "select all" count work on
        // m_students.
        m_students = std::move(loaded.rows);
        m_selectedStudents.clear();
        m_selectAll = false;
        m_studentList.setRows(m_students);
        Q_EMIT studentsChanged();
    }
    Q_EMIT selectionChanged();
    // Reached only with accepted rows, so a failed load leaves the sheet on the step where it was.
    setLoading(false);
    setStep(2);
}

void DisciplineSheetState::reportLoadFailure(std::exception_ptr failure) {
    const QString message = QStringLiteral("Erreur: ") + errorText(failure);
    if (m_policy.loadFailureThroughOpener) {
        Q_EMIT error(message);  // the opener shows it, even when the sheet was dismissed meanwhile
    } else if (m_open) {
        UiHelpers::showError(noticeView(), message);
    }
}

// Replies may name the same things differently; this gives each row the three keys the rest of the
// sheet reads. {"id": 12, "name": "A", "status": "Absent"} becomes student_id 12, student_name
// "A", attendance_status "Absent". Without any id the "" makes the row impossible to tick.
Json DisciplineSheetState::attendanceRow(const Json& row) {
    const auto first = [&row](std::initializer_list<std::string_view> keys, Json fallback) {
        const Json* value = rows::firstPresent(row, keys);
        return value ? *value : fallback;
    };
    Json kept = Json::object();
    kept["student_id"] = first({"student_id", "id", "profile_id"}, "");
    kept["student_name"] = first({"student_name", "name", "full_name"}, "Élève");
    kept["attendance_status"] = first({"attendance_status", "status"}, "pending");
    return kept;
}

// A null reply means an empty class. Any other shape, or a single element that is not an object,
// fails the whole load, so a partly read class is not shown as complete.
std::vector<Json> DisciplineSheetState::readAttendance(const Json& reply) {
    std::vector<Json> kept;
    if (reply.is_null()) return kept;
    if (!reply.is_array()) throw ScreenException::unexpectedReply();
    for (const Json& row : reply) {
        if (!row.is_object()) throw ScreenException::unexpectedReply();
        kept.push_back(attendanceRow(row));
    }
    return kept;
}

QCoro::Task<DisciplineSheetState::ClassRows> DisciplineSheetState::loadAttendance(UserSession session, QString classId) {
    auto guard = alive();
    // The attendance takes its number once the session is read.
    const quint64 request = m_loads.next();
    auto context = ApiClient::instance().setContext(session);
    // The context call has to end before the query is sent; a failure in it ends the load through
    // the same path as a failed query.
    co_await std::move(context);
    stopUnless(guard);
    auto asking = ApiClient::instance().rpc(QStringLiteral("query_class_attendance"),
                                            attendanceParams(session, classId, attendanceDay()), session);
    const Json reply = co_await std::move(asking);
    std::vector<Json> kept = readAttendance(reply);
    // The flag tells showClassRows to fill the attendance list instead of the student list.
    co_return ClassRows{true, request, std::move(kept)};
}

// --- recording a discipline action ---

QString DisciplineSheetState::duplicateText(const std::vector<Json>& skipped, const QString& actionType) {
    return QStringLiteral("Les élèves suivants ont déjà reçu une action \"") + actionType +
           QStringLiteral("\" aujourd'hui :\n\n") + skippedNames(skipped) +
           QStringLiteral("\n\nIl n'est pas possible d'appliquer la même action disciplinaire deux fois le même jour.");
}

QString DisciplineSheetState::mixedText(int successCount, const std::vector<Json>& skipped, const QString& actionType) {
    return QString::number(successCount) +
           QStringLiteral(" action(s) enregistrée(s) avec succès.\n\nLes élèves suivants avaient déjà une action \"") +
           actionType + QStringLiteral("\" aujourd'hui et ont été ignorés :\n") + skippedNames(skipped);
}

// Sends the action for the selected students, then sorts the reply rows into successes, skipped
// and errors. That mix decides whether the sheet stays open and whether a signal or a dialog
// reports the result.
QCoro::Task<> DisciplineSheetState::submit() {
    // Together with setLoading below, which comes before the first wait, this makes a second tap
    // during the request do nothing.
    if (loading()) co_return;
    auto guard = alive();
    Work work(this);
    setLoading(true);
    auto reading = SessionService::instance().get();
    const std::optional<UserSession> session = co_await std::move(reading);
    if (!guard) co_return;
    if (!session) {
        // Without a session nothing is sent and nothing is told; the sheet just becomes usable
        // again.
        if (m_open) setLoading(false);
        co_return;
    }
    // Copied before the wait: the request goes out as the sheet stood when "Confirmer" was tapped.
    const QString classId = m_selectedClassId.value_or(QString());
    const QString actionType = m_actionType;
    const std::optional<QString> motif = m_selectedMotif;
    const QStringList ids = selectedStudentIds();
    try {
        auto recording = ApiClient::instance().bulkInsertDisciplineActions(*session, classId, motif, ids, actionType);
        const Json reply = co_await std::move(recording);
        if (!guard) co_return;
        int successes = 0;
        int errors = 0;
        std::vector<Json> skipped;
        for (const Json& row : reply) {
            const QString status = outStatus(row);  // compared exactly, case included
            if (status == QStringLiteral("success")) ++successes;
            else if (status == QStringLiteral("skipped")) skipped.push_back(row);
            else if (status == QStringLiteral("error")) ++errors;
        }
        if (!m_open) co_return;  // dismissed meanwhile: nothing is reported
        // When nothing was recorded or skipped, for example 3 errors out of 3, the sheet stays
        // open with its selection so that the user can try again.
        if (errors > 0 && successes == 0 && skipped.empty()) {
            Q_EMIT error(someFailedText());
            setLoading(false);
            co_return;
        }
        // Kept for later, because the errors are reported after the sheet has closed and, with
        // skipped rows, after the dialog. Two successes and one error close the sheet and emit
        // error, not success.
        const bool partialFailure = errors > 0;
        closeSheet();
        if (skipped.empty()) {
            // Rows in error beside successes are reported, never hidden behind the success notice.
            if (partialFailure) Q_EMIT error(someFailedText());
            else Q_EMIT success();
            co_return;
        }
        QVariantMap request;
        // Nobody was recorded: the dialog explains the duplicates and has to be answered by its
        // button. With at least one success the other dialog gives both results and may be closed
        // by a tap outside.
        if (successes == 0) {
            request = {{QStringLiteral("kind"), QStringLiteral("duplicate")},
                       {QStringLiteral("title"), QStringLiteral("Action déjà appliquée")},
                       {QStringLiteral("text"), duplicateText(skipped, actionType)},
                       {QStringLiteral("buttonText"), QStringLiteral("Compris")},
                       {QStringLiteral("icon"), QStringLiteral("info")},
                       {QStringLiteral("iconColor"), QStringLiteral("#92400E")},
                       {QStringLiteral("closeOnOutside"), false}};
        } else {
            request = {{QStringLiteral("kind"), QStringLiteral("mixed")},
                       {QStringLiteral("title"), QStringLiteral("Résultat")},
                       {QStringLiteral("text"), mixedText(successes, skipped, actionType)},
                       {QStringLiteral("buttonText"), QStringLiteral("OK")},
                       {QStringLiteral("icon"), QStringLiteral("check_circle")},
                       {QStringLiteral("iconColor"), QStringLiteral("#065F46")},
                       {QStringLiteral("closeOnOutside"), true}};
        }
        auto showing = showResultDialog(std::move(request), partialFailure);
        co_await std::move(showing);
    } catch (...) {
        if (!guard) co_return;
        Q_EMIT error(recordingFailedText());  // whether or not the sheet is still shown
        // The exception may also come after closeSheet, which has already ended the loading.
        if (m_open) setLoading(false);
    }
}

QCoro::Task<> DisciplineSheetState::showResultDialog(QVariantMap request, bool partialFailure) {
    auto guard = alive();
    Work work(this);
    if (!m_parentContext) co_return;  // the opener is gone: the dialog has nowhere to show
    auto asking = m_result.ask(std::move(request));
    // The wait keeps both this call and submit counted as work, so the sheet object is still
    // needed while the dialog is up.
    co_await std::move(asking);
    if (!guard) co_return;
    if (partialFailure) Q_EMIT error(someFailedText());
}

// --- recording attendance ---

QCoro::Task<> DisciplineSheetState::handleMarkClassAllPresentTap() {
    if (loading() || hasAnyAbsentStudent()) co_return;
    auto guard = alive();
    Work work(this);
    bool recorded = false;
    if (m_policy.precheckAllPresent) {
        // Any status other than "pending" counts, "present" included, and changes the question to
        // a warning. Without the policy switch the plain question is asked whatever the rows say.
        for (const Json& row : m_attendanceList.rows()) recorded = recorded || statusOf(row) != QStringLiteral("pending");
    }
    const QString text = recorded ? QStringLiteral("Certains élèves ont déjà un statut enregistré.\nConfirmer quand même ?")
                                  : QStringLiteral("Confirmer que tous les élèves de ") +
                                        m_selectedClassName.value_or(QString()) + QStringLiteral(" sont présents ?");
    auto asking = m_confirm.confirm({{QStringLiteral("kind"), QStringLiteral("allPresent")},
                                     {QStringLiteral("title"), QStringLiteral("Confirmer")},
                                     {QStringLiteral("text"), text},
                                     {QStringLiteral("confirmText"), QStringLiteral("Confirmer")},
                                     {QStringLiteral("cancelText"), QStringLiteral("Annuler")}});
    const bool yes = co_await std::move(asking);
    // sheetClosed withdraws the question, so a sheet dismissed meanwhile ends here and nothing is
    // sent.
    if (!guard || !yes || !m_open) co_return;
    auto marking = markClassAllPresent();
    co_await std::move(marking);
}

QCoro::Task<> DisciplineSheetState::markClassAllPresent() {
    if (!m_selectedClassId) co_return;
    auto guard = alive();
    Work work(this);
    // Copied before the waits, so the request concerns the class that was confirmed even if the
    // selection changes.
    const QString classId = *m_selectedClassId;
    setLoading(true);
    try {
        auto reading = SessionService::instance().get();
        const std::optional<UserSession> session = co_await std::move(reading);
        if (!guard) co_return;
        if (session) {
            auto context = ApiClient::instance().setContext(*session);
            co_await std::move(context);
            if (!guard) co_return;
            auto marking = ApiClient::instance().rpc(QStringLiteral("mark_class_all_present"),
                                                     attendanceParams(*session, classId, attendanceDay()), *session);
            co_await std::move(marking);
            // The marking has been accepted by now; dismissing the sheet only drops the report, it
            // does not undo the marking.
            if (!guard || !m_open) co_return;  // dismissed meanwhile: nothing is reported
            setLoading(false);
            closeSheet();
            Q_EMIT success();
            co_return;
        }
    } catch (...) {
        if (!guard) co_return;
        if (m_open) UiHelpers::showError(noticeView(), QStringLiteral("Erreur: ") + errorText(std::current_exception()));
    }
    // Reached after a failure or without a session: the sheet stays open and can be used again.
    if (m_open) setLoading(false);
}

// Splits the ticked students into those already absent and those still to mark, asks about the
// result, and sends only the second group.
QCoro::Task<> DisciplineSheetState::handleConfirmAbsencesTap() {
    if (loading() || m_selectedAbsentIds.isEmpty()) co_return;
    auto guard = alive();
    Work work(this);
    auto reading = SessionService::instance().get();
    const std::optional<UserSession> session = co_await std::move(reading);
    if (!guard || !session) co_return;  // without a session: no dialog, no request, no notice

    std::vector<Json> alreadyAbsent;
    std::vector<Json> toMark;
    for (const QString& id : m_selectedAbsentIds) {
        const auto& all = m_attendanceList.rows();
        auto found = std::find_if(all.begin(), all.end(), [&](const Json& row) { return attendanceId(row) == id; });
        // A ticked id that has no row in the current list is left out of both groups.
        if (found == all.end()) continue;
        (statusOf(*found) == QStringLiteral("absent") ? alreadyAbsent : toMark).push_back(*found);
    }
    const auto names = [](const std::vector<Json>& list) {
        QStringList out;
        for (const Json& row : list) out << rows::text(row, {"student_name"}, QStringLiteral("Élève"));
        return out.join(QLatin1Char('\n'));
    };
    // Nothing would change, so the user is told so and no request is sent.
    if (toMark.empty()) {
        if (!m_open) co_return;
        auto telling = m_info.ask({{QStringLiteral("kind"), QStringLiteral("alreadyRecorded")},
                                   {QStringLiteral("title"), QStringLiteral("Déjà enregistrés")},
                                   {QStringLiteral("text"), QStringLiteral("Les élèves suivants sont déjà marqués absents :\n") +
                                                                names(alreadyAbsent)},
                                   {QStringLiteral("buttonText"), QStringLiteral("OK")},
                                   {QStringLiteral("closeOnOutside"), true}});
        co_await std::move(telling);
        co_return;
    }
    if (!m_open) co_return;
    // With 5 ticked, 2 of them already absent, the text lists the 2 as unchanged and the 3 to be
    // marked, and the request carries those 3 ids. The shorter text is used when nobody was absent
    // before.
    const QString text =
        alreadyAbsent.empty()
            ? QStringLiteral("Vous allez marquer ") + QString::number(toMark.size()) +
                  QStringLiteral(" élève(s) absent(s) :\n") + names(toMark) +
                  QStringLiteral("\n\nCette action est irréversible.")
            : QStringLiteral("Déjà absents (aucune modification) :\n") + names(alreadyAbsent) +
                  QStringLiteral("\n\nSeront marqués absents :\n") + names(toMark);
    auto asking = m_confirm.confirm({{QStringLiteral("kind"), QStringLiteral("absences")},
                                     {QStringLiteral("title"), QStringLiteral("Confirmer les absences")},
                                     {QStringLiteral("text"), text},
                                     {QStringLiteral("confirmText"), QStringLiteral("Confirmer")},
                                     {QStringLiteral("cancelText"), QStringLiteral("Annuler")},
                                     {QStringLiteral("destructive"), true}});
    const bool yes = co_await std::move(asking);
    if (!guard || !yes || !m_open) co_return;

    const QString classId = m_selectedClassId.value_or(QString());
    Json ids = Json::array();
    // The raw JSON value is sent, so a numeric id stays a number. The key is present because
    // attendanceRow gives it to each loaded row.
    for (const Json& row : toMark) ids.push_back(row.at("student_id"));  // as the reply gave them
    setLoading(true);
    try {
        Json params = Json::object();
        params["p_absent_student_ids"] = std::move(ids);
        // Adds the class, day, role, school and user to the ids; none of these keys overlaps with
        // the list. The day is read after the question was answered, not when the list was loaded.
        params.update(attendanceParams(*session, classId, attendanceDay()));
        auto context = ApiClient::instance().setContext(*session);
        co_await std::move(context);
        if (!guard) co_return;
        auto marking = ApiClient::instance().rpc(QStringLiteral("mark_bulk_absent_auto_present"), std::move(params),
                                                 *session);
        co_await std::move(marking);
        // The backend has already marked the students here; a closed sheet just gets no report.
        if (!guard || !m_open) co_return;  // dismissed meanwhile: nothing is reported
        setLoading(false);
        closeSheet();
        Q_EMIT success();
        co_return;
    } catch (...) {
        if (!guard) co_return;
        if (m_open) UiHelpers::showError(noticeView(), QStringLiteral("Erreur: ") + errorText(std::current_exception()));
    }
    // Only a failure leads here, since success returns above. The ticks are kept, so the user can
    // confirm again.
    if (m_open) setLoading(false);
}

}  // namespace tavrin

/*
 * Backs two sheets for a lesson's class: one marks ticked students absent in bulk, the other
 * records pick-ups child by child. On start each reads its rows through ApiClient into a
 * RowListModel, whose computed roles also look into a set kept beside it (m_selected,
 * m_recording); a change of the set therefore needs a row refresh to reach the view. Writing runs
 * from a confirmation question to a new session read, the request, and then succeeded or failed.
 * The coroutines can outlive their sheet, so after a wait they test a QPointer before using
 * members again.
 */
#include "screens/professeur/professeur_attendance_sheets.h"

#include "core/app_exception.h"
#include "core/days.h"
#include "platform/error_text.h"
#include "core/row_reader.h"
#include "core/clock.h"
#include "services/api_client.h"
#include "services/session_service.h"

#include <QPointer>
#include <QVariantMap>

namespace tavrin::professeur {

namespace {

// Gives empty text for a missing member as well as for one that is not a string, so callers can
// treat both as "no id".
QString textOf(const Json& row, const char* key) {
    auto it = row.find(key);
    return it != row.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

// Nothing (an empty list) or a list of objects; anything else is a reply the sheet cannot read.
std::vector<Json> readRows(const Json& reply) {
    if (reply.is_null()) return {};
    if (!reply.is_array()) throw ScreenException::unexpectedReply();
    std::vector<Json> out;
    out.reserve(reply.size());
    for (const Json& row : reply) {
        // One bad row rejects the whole reply; a list silently short of a student would look
        // complete.
        if (!row.is_object()) throw ScreenException::unexpectedReply();
        out.push_back(row);
    }
    return out;
}

QString loadFailure(std::exception_ptr error) { return QStringLiteral("Erreur chargement: ") + errorText(error); }
QString saveFailure(std::exception_ptr error) { return QStringLiteral("Erreur: ") + errorText(error); }

Json sessionPart(Json params, const UserSession& session) {
    params["p_role"] = toStd(session.role);
    params["p_school_id"] = toStd(session.schoolId);
    params["p_user_id"] = toStd(session.userId);
    return params;
}

}  // namespace

// ---- Absences ----

AbsenceBottomSheetState::AbsenceBottomSheetState(Json schedule, QObject* parent)
    : LessonFormState(std::move(schedule), parent), m_confirmation(new Question(this)) {
    setLoading(true);
    m_rows = new RowListModel(
        {
            RowListModel::field("studentId", {"student_id"}),
            RowListModel::field("studentName", {"student_name"}),
            RowListModel::computed("absent", [](const Json& row) { return QVariant(isAbsent(row)); }),
            RowListModel::computed("selectable", [](const Json& row) { return QVariant(!textOf(row, "student_id").isEmpty()); }),
            RowListModel::computed("selected",
                                   [this](const Json& row) {
                                       // Read from m_selected when the view asks, not stored in
                                       // the row, so whoever changes the set must refresh the
                                       // rows.
                                       const QString id = textOf(row, "student_id");
                                       return QVariant(!id.isEmpty() && m_selected.contains(id));
                                   }),
        },
        this);
    // Passes a busy change on as selectionChanged, so bindings that hang on that signal are read
    // again when a submit starts or ends.
    connect(this, &ScreenState::busyChanged, this, &AbsenceBottomSheetState::selectionChanged);
}

// Brings a reply row to the three members the rest of the sheet reads. {"id": "s1", "full_name":
// "A"} becomes student_id "s1", student_name "A" and attendance_status "pending"; a row without
// either id gets an empty one, which keeps it from being ticked.
Json AbsenceBottomSheetState::normalise(const Json& row) {
    Json out = Json::object();
    out["student_id"] = toStd(rows::text(row, {"student_id", "id"}, QString()));
    out["student_name"] = toStd(rows::text(row, {"student_name", "full_name"}, QStringLiteral("Élève")));
    const Json* status = rows::firstPresent(row, {"attendance_status"});
    out["attendance_status"] = status && status->is_string() ? status->get<std::string>() : std::string("pending");
    return out;
}

// Letter case is ignored, so "ABSENT" counts; "pending", which normalise fills in, does not.
bool AbsenceBottomSheetState::isAbsent(const Json& row) {
    return textOf(row, "attendance_status").toLower() == QLatin1String("absent");
}

QString AbsenceBottomSheetState::dayText() { return days::isoDayText(days::localToday()); }

// Rows without an id are left out: with three rows, one lacking an id and the other two ticked,
// the answer is true. A list with nothing to tick gives false.
bool AbsenceBottomSheetState::allSelected() const {
    int selectable = 0;
    for (const Json& row : m_rows->rows()) {
        const QString id = textOf(row, "student_id");
        if (id.isEmpty()) continue;
        ++selectable;
        if (!m_selected.contains(id)) return false;
    }
    return selectable > 0;
}

QString AbsenceBottomSheetState::confirmText() const {
    return QStringLiteral("Confirmer les absences (%1)").arg(m_selected.size());
}

void AbsenceBottomSheetState::changeSelection(QSet<QString> selected) {
    if (selected == m_selected) return;
    m_selected = std::move(selected);
    m_rows->refreshAll();
    Q_EMIT selectionChanged();
}

void AbsenceBottomSheetState::toggleRow(int index) {
    if (!m_rows->validIndex(index)) return;
    const QString id = textOf(m_rows->row(index), "student_id");
    setRowSelected(index, !id.isEmpty() && !m_selected.contains(id));
}

void AbsenceBottomSheetState::setRowSelected(int index, bool selected) {
    if (!m_rows->validIndex(index)) return;
    const QString id = textOf(m_rows->row(index), "student_id");
    if (id.isEmpty()) return;  // a row without an id cannot be ticked
    // Works on a copy so the result can be compared: ticking a ticked row changes nothing and
    // emits nothing.
    QSet<QString> next = m_selected;
    if (selected) next.insert(id); else next.remove(id);
    if (next == m_selected) return;
    m_selected = std::move(next);
    m_rows->refreshRow(index);
    Q_EMIT selectionChanged();
}

// With some but not all selectable rows ticked this ticks the rest; it clears them once all are
// ticked.
void AbsenceBottomSheetState::toggleAll() { setAllSelected(!allSelected()); }

void AbsenceBottomSheetState::setAllSelected(bool selected) {
    QSet<QString> next;
    if (selected) {
        for (const Json& row : m_rows->rows()) {
            const QString id = textOf(row, "student_id");
            if (!id.isEmpty()) next.insert(id);
        }
    }
    changeSelection(std::move(next));
}

void AbsenceBottomSheetState::onStart() { fetchAttendance(); }

QCoro::Task<> AbsenceBottomSheetState::fetchAttendance() {
    QPointer<AbsenceBottomSheetState> self(this);
    setLoading(true);
    beginRequest();
    auto reading = SessionService::instance().get();
    const std::optional<UserSession> session = co_await std::move(reading);
    if (!self) co_return;
    // Without a session the sheet just stops loading: no request is sent and failed is not
    // emitted.
    if (!session) {
        setLoading(false);
        endRequest();
        co_return;
    }
    Json params = Json::object();
    params["p_class_id"] = toStd(strictText("class_id"));
    params["p_date"] = toStd(dayText());
    params = sessionPart(std::move(params), *session);
    std::exception_ptr error;
    std::vector<Json> rows;
    // After the wait this block works on locals, so the check of self can follow the catch. A
    // throw from readRows is reported like a failed request.
    try {
        auto asking = ApiClient::instance().rpc(QStringLiteral("query_class_attendance"), std::move(params), *session);
        const Json reply = co_await std::move(asking);
        for (const Json& row : readRows(reply)) rows.push_back(normalise(row));
    } catch (...) {
        error = std::current_exception();
    }
    if (!self) co_return;
    if (error) {
        Q_EMIT failed(loadFailure(error));
    } else if (isOpen()) {
        // Ticks belong to the old rows and are dropped before the new ones arrive, so no row is
        // drawn with a stale tick. A sheet closed meanwhile keeps its rows.
        m_selected.clear();
        m_rows->setRows(std::move(rows));
        Q_EMIT selectionChanged();
    }
    setLoading(false);
    endRequest();
}

void AbsenceBottomSheetState::submit() { submitTask(); }

QCoro::Task<> AbsenceBottomSheetState::submitTask() {
    // busy is set before the first wait, so a second tap during the question or the request ends
    // here.
    if (m_selected.isEmpty() || busy()) co_return;
    QPointer<AbsenceBottomSheetState> self(this);
    setBusy(true);

    // Ids and names are fixed before the question, so the students sent are those the user was
    // shown, even if ticks change meanwhile. Students already absent are skipped: five ticked with
    // two absent give three names.
    std::vector<QString> ids;
    QStringList names;
    for (const Json& row : m_rows->rows()) {
        const QString id = textOf(row, "student_id");
        if (id.isEmpty() || !m_selected.contains(id) || isAbsent(row)) continue;
        ids.push_back(id);
        names << textOf(row, "student_name");
    }
    // Leaves before beginRequest, so no endRequest is due on this path.
    if (ids.empty()) {
        Q_EMIT failed(QStringLiteral("Ces élèves sont déjà marqués absents."));
        setBusy(false);
        co_return;
    }

    beginRequest();
    QVariantMap request;
    request[QStringLiteral("title")] = QStringLiteral("Confirmer les absences");
    request[QStringLiteral("text")] = QStringLiteral("Marquer absent(s) :\n") + names.join(QLatin1Char('\n'));
    request[QStringLiteral("cancelText")] = QStringLiteral("Annuler");
    request[QStringLiteral("confirmText")] = QStringLiteral("Confirmer");
    request[QStringLiteral("destructive")] = true;
    auto asking = m_confirmation->confirm(std::move(request));
    const bool yes = co_await std::move(asking);
    if (!self) co_return;
    if (!yes) {
        setBusy(false);
        endRequest();
        co_return;
    }

    // The session is read after the answer, as the question can stay open for long and the session
    // may have changed.
    auto reading = SessionService::instance().get();
    const std::optional<UserSession> session = co_await std::move(reading);
    if (!self) co_return;
    if (!session) {
        setBusy(false);
        endRequest();
        co_return;
    }

    Json idList = Json::array();
    for (const QString& id : ids) idList.push_back(toStd(id));
    Json params = Json::object();
    params["p_absent_student_ids"] = std::move(idList);
    params["p_class_id"] = toStd(strictText("class_id"));
    params["p_date"] = toStd(dayText());
    params = sessionPart(std::move(params), *session);
    std::exception_ptr error;
    try {
        auto sending = ApiClient::instance().rpc(QStringLiteral("mark_bulk_absent_auto_present"), std::move(params), *session);
        co_await std::move(sending);
    } catch (...) {
        error = std::current_exception();
    }
    if (!self) co_return;
    if (error) {
        // Lifting busy lets the user send the same selection again.
        setBusy(false);  // the selection stays
        Q_EMIT failed(saveFailure(error));
    } else {
        Q_EMIT succeeded();  // still submitting while the opener closes the sheet
    }
    endRequest();
}

// ---- Pick-ups ----

PickupBottomSheetState::PickupBottomSheetState(Json schedule, QObject* parent)
    : LessonFormState(std::move(schedule), parent), m_confirmation(new Question(this)) {
    setLoading(true);
    m_rows = new RowListModel(
        {
            RowListModel::field("studentId", {"student_id"}),
            RowListModel::field("studentName", {"student_name"}),
            RowListModel::computed("pickedUp", [](const Json& row) { return QVariant(isPickedUp(row)); }),
            RowListModel::computed("recording",
                                   [this](const Json& row) { return QVariant(m_recording.contains(textOf(row, "student_id"))); }),
        },
        this);
    // The total in counterText is the row count, so a change of it must reach the counter too.
    connect(m_rows, &RowListModel::countChanged, this, &PickupBottomSheetState::countsChanged);
}

// Only a real boolean true counts; a missing member, null, 1 or "true" means not picked up.
bool PickupBottomSheetState::isPickedUp(const Json& row) {
    auto it = row.find("is_picked_up");
    return it != row.end() && it->is_boolean() && it->get<bool>();
}

int PickupBottomSheetState::pickedUpCount() const {
    int n = 0;
    for (const Json& row : m_rows->rows()) n += isPickedUp(row) ? 1 : 0;
    return n;
}

QString PickupBottomSheetState::counterText() const {
    // Twelve rows with three picked up read "3/12".
    return QString::number(pickedUpCount()) + QLatin1Char('/') + QString::number(m_rows->count());
}

void PickupBottomSheetState::onStart() { fetchPickupStatus(); }

QCoro::Task<> PickupBottomSheetState::fetchPickupStatus() {
    QPointer<PickupBottomSheetState> self(this);
    setLoading(true);
    beginRequest();
    auto reading = SessionService::instance().get();
    const std::optional<UserSession> session = co_await std::move(reading);
    if (!self) co_return;
    if (!session) {
        setLoading(false);
        endRequest();
        co_return;
    }
    Json params = Json::object();
    params["p_class_id"] = toStd(strictText("class_id"));
    params = sessionPart(std::move(params), *session);
    std::exception_ptr error;
    std::vector<Json> rows;
    try {
        auto asking = ApiClient::instance().rpc(QStringLiteral("query_class_pickup_status"), std::move(params), *session);
        const Json reply = co_await std::move(asking);
        // Rows are kept as they came, unlike in the absence sheet, so a missing id or name rejects
        // the reply instead of being filled in. is_picked_up is not checked: without it the child
        // counts as not picked up.
        rows = readRows(reply);
        for (const Json& row : rows) {
            auto id = row.find("student_id");
            auto name = row.find("student_name");
            if (id == row.end() || !id->is_string() || name == row.end() || !name->is_string())
                throw ScreenException::unexpectedReply();
        }
    } catch (...) {
        error = std::current_exception();
    }
    if (!self) co_return;
    if (error) {
        Q_EMIT failed(loadFailure(error));
    } else if (isOpen()) {
        m_rows->setRows(std::move(rows));
        // Sent by hand because a reload can alter who is picked up while the number of rows stays
        // the same.
        Q_EMIT countsChanged();
    }
    setLoading(false);
    endRequest();
}

void PickupBottomSheetState::setRecording(const QString& id, bool recording) {
    if (recording) m_recording.insert(id); else m_recording.remove(id);
    for (int i = 0; i < m_rows->count(); ++i)
        if (textOf(m_rows->row(i), "student_id") == id) m_rows->refreshRow(i);
}

void PickupBottomSheetState::markPickedUp(int index) { markPickedUpTask(index); }

QCoro::Task<> PickupBottomSheetState::markPickedUpTask(int index) {
    if (!m_rows->validIndex(index)) co_return;
    // Copied before the wait: index may point at another child by the time the user answers, so
    // later steps search by id.
    const QString id = textOf(m_rows->row(index), "student_id");
    const QString name = textOf(m_rows->row(index), "student_name");
    if (m_recording.contains(id)) co_return;  // already under way
    QPointer<PickupBottomSheetState> self(this);
    beginRequest();

    QVariantMap request;
    request[QStringLiteral("title")] = QStringLiteral("Confirmer le retrait");
    request[QStringLiteral("text")] = QStringLiteral("Confirmer que ") + name + QStringLiteral(" a été récupéré ?");
    request[QStringLiteral("cancelText")] = QStringLiteral("Annuler");
    request[QStringLiteral("confirmText")] = QStringLiteral("Confirmer");
    request[QStringLiteral("confirmColor")] = QStringLiteral("#009688");
    auto asking = m_confirmation->confirm(std::move(request));
    const bool yes = co_await std::move(asking);
    if (!self) co_return;
    // The mark is set after the answer, so a second tap can pass the check above while the
    // question is open; its yes stops here if the first is still being recorded.
    if (!yes || m_recording.contains(id)) {
        endRequest();
        co_return;
    }

    // From here the child counts as under way; each later path on a living sheet must take the
    // mark off, or the row would refuse further taps. Marks are kept per id, so other children can
    // be recorded meanwhile.
    setRecording(id, true);
    auto reading = SessionService::instance().get();
    const std::optional<UserSession> session = co_await std::move(reading);
    if (!self) co_return;
    if (!session) {
        setRecording(id, false);
        endRequest();
        co_return;
    }

    Json params = Json::object();
    params["p_class_id"] = toStd(strictText("class_id"));
    params["p_role"] = toStd(session->role);
    params["p_school_id"] = toStd(session->schoolId);
    params["p_student_id"] = toStd(id);
    params["p_user_id"] = toStd(session->userId);
    std::exception_ptr error;
    try {
        auto sending = ApiClient::instance().rpc(QStringLiteral("record_child_pickup"), std::move(params), *session);
        co_await std::move(sending);
    } catch (...) {
        error = std::current_exception();
    }
    if (!self) co_return;
    if (!error) {
        // Updates the shown row without reading the list again. If the id is no longer in the
        // list, nothing is changed.
        for (int i = 0; i < m_rows->count(); ++i) {
            if (textOf(m_rows->row(i), "student_id") != id) continue;
            Json row = m_rows->row(i);
            row["is_picked_up"] = true;
            // Local time with milliseconds and no zone suffix, ending for example in
            // T14:03:07.250.
            row["picked_up_at"] = toStd(Clock::instance().now().toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
            m_rows->setRow(i, std::move(row));
            break;
        }
    }
    // The mark goes before the outcome is signalled, so after a failure the row can be tapped
    // again.
    setRecording(id, false);
    Q_EMIT countsChanged();
    if (error) Q_EMIT failed(saveFailure(error)); else Q_EMIT succeeded();
    endRequest();
}

}  // namespace tavrin::professeur

/*
 * Shows the weekly timetable, one row list per day from Monday to Saturday, and lets assignments
 * be added or deleted. loadData fetches teachers, schedules and classes together, then rebuildDays
 * groups the schedules into cards by class and flattens the cards into marked lines. A successful
 * save or deletion ends in a fresh load, not in a local edit of the lists. The add sheet works on
 * copies of the teachers and classes and hands its choices to the screen's saveSchedule, which
 * closes it on success. The sheet deletes itself once it is closed, idle and no longer shown.
 */
#include "screens/secretaire/secretaire_class_schedule_screen.h"

#include "platform/error_text.h"
#include "kit/notice_host.h"
#include "kit/ui_helpers.h"
#include "core/row_reader.h"
#include "kit/screen_load.h"
#include "services/api_client.h"
#include "services/session_service.h"

#include <QColor>
#include <algorithm>
#include <memory>

namespace tavrin::secretaire {

namespace {

constexpr QRgb kIncompleteColour = 0xFF92400E;  // amber
constexpr double kNoSortOrder = 99;

// One of the three loads, settled: its rows, or nothing after a failure (the first failure in time is kept).
QCoro::Task<std::optional<Json>> settle(QCoro::Task<Json> load, std::shared_ptr<std::exception_ptr> firstFailure) {
    // Nothing is thrown to the caller, so one failed load cannot cut short the wait for the other
    // two. An empty result goes with a filled firstFailure, which loadData relies on.
    try {
        Json rows = co_await std::move(load);
        co_return std::optional<Json>(std::move(rows));
    } catch (...) {
        if (!*firstFailure) *firstFailure = std::current_exception();
    }
    co_return std::nullopt;
}

std::vector<Json> rowsOf(const Json& list) { return std::vector<Json>(list.begin(), list.end()); }

const Json& lineSchedule(const Json& line) {
    // Static because a reference is returned: a local object would be gone before the caller read
    // it.
    static const Json none = Json::object();
    auto it = line.find("schedule");
    return it == line.end() ? none : *it;
}

}  // namespace

// ---- the timetable ----

ClassScheduleScreenState::ClassScheduleScreenState(QObject* parent) : ScreenState(parent) {
    // The roles read the lines built in rebuildDays, so the keys "title", "first", "last" and
    // "schedule" must match there. Each model is a child of the screen and lives as long as it
    // does; later loads replace its rows, not the model.
    for (auto& day : m_days) {
        day = new RowListModel(
            {RowListModel::computed("scheduleId",
                                    [](const Json& line) { return QVariant(rows::text(lineSchedule(line), {"id"})); }),
             RowListModel::computed("classTitle",
                                    [](const Json& line) { return QVariant(rows::asText(line.value("title", Json()))); }),
             RowListModel::computed("teacherName",
                                    [](const Json& line) {
                                        return QVariant(rows::text(lineSchedule(line), {"teacher_name"},
                                                                   QStringLiteral("Professeur")));
                                    }),
             RowListModel::computed("subjectName",
                                    [](const Json& line) {
                                        return QVariant(rows::text(lineSchedule(line), {"subject_name"},
                                                                   QStringLiteral("Matière")));
                                    }),
             RowListModel::computed("firstOfCard", [](const Json& line) { return QVariant(line.value("first", false)); }),
             RowListModel::computed("lastOfCard", [](const Json& line) { return QVariant(line.value("last", false)); })},
            this);
    }
    // Loading is on from construction, so showAddScheduleSheet refuses to open a sheet on the
    // still empty lists before the first load.
    setLoading(true);
}

ClassScheduleScreenState::~ClassScheduleScreenState() = default;

void ClassScheduleScreenState::onStart() { loadData(); }

QString ClassScheduleScreenState::dayName(int day) {
    // The blank entry at 0 lets the day number index the array directly: 1 is "Lundi", 6 is
    // "Samedi". Any other day gives an empty text.
    static const QString names[] = {QString(),
                                    QStringLiteral("Lundi"),
                                    QStringLiteral("Mardi"),
                                    QStringLiteral("Mercredi"),
                                    QStringLiteral("Jeudi"),
                                    QStringLiteral("Vendredi"),
                                    QStringLiteral("Samedi")};
    return day >= 1 && day <= 6 ? names[day] : QString();
}

QStringList ClassScheduleScreenState::dayNames() const {
    QStringList names;
    for (int day = 1; day <= 6; ++day) names << dayName(day);
    return names;
}

void ClassScheduleScreenState::setCurrentTab(int tab) {
    // Tabs count from 0 and days from 1, so the valid tabs 0 to 5 stand for days 1 to 6.
    if (tab < 0 || tab > 5 || tab == m_currentTab) return;
    m_currentTab = tab;
    Q_EMIT currentTabChanged();
}

std::optional<long long> ClassScheduleScreenState::weekdayOf(const Json& schedule) {
    if (!schedule.is_object()) return std::nullopt;
    auto it = schedule.find("day_of_week");
    if (it == schedule.end()) return std::nullopt;
    // The unsigned case comes first because is_number_integer is also true for unsigned values.
    // Testing the range before the cast keeps a huge value from turning into a small or negative
    // day.
    if (it->is_number_unsigned()) {
        const auto value = it->get<unsigned long long>();
        return value <= 6 ? std::optional<long long>(static_cast<long long>(value)) : std::nullopt;
    }
    // Zero and negative values pass through here or above, but match no day from 1 to 6. A day
    // sent as text or as a fraction, even 1.0, counts as no weekday.
    if (it->is_number_integer()) return it->get<long long>();
    return std::nullopt;
}

// A missing or non-numeric order counts as 99. Orders 3, missing and 1 thus sort as 1, 3, missing,
// while a row with order 120 would come after the missing one.
double ClassScheduleScreenState::sortOrder(const Json& row, const char* key) {
    if (!row.is_object()) return kNoSortOrder;
    auto it = row.find(key);
    return it != row.end() && it->is_number() ? it->get<double>() : kNoSortOrder;
}

std::vector<Json> ClassScheduleScreenState::schedulesForDay(const std::vector<Json>& schedules, int day) {
    std::vector<Json> out;
    for (const Json& schedule : schedules)
        if (weekdayOf(schedule) == std::optional<long long>(day)) out.push_back(schedule);
    // The sort is stable, so schedules with the same class order keep the order of the reply.
    std::stable_sort(out.begin(), out.end(), [](const Json& a, const Json& b) {
        return sortOrder(a, "class_sort_order") < sortOrder(b, "class_sort_order");
    });
    return out;
}

// Groups the day's schedules by class id, then orders the cards by the classes' own sort_order.
// With schedules for A, B, A and orders A=2, B=1, the cards start as A (two schedules), B (one)
// and end as B, A. A class not found in the list gets 99.
std::vector<ClassScheduleScreenState::Card> ClassScheduleScreenState::dayCards(const std::vector<Json>& schedules,
                                                                               const std::vector<Json>& classes,
                                                                               int day) {
    std::vector<Card> cards;
    for (const Json& schedule : schedulesForDay(schedules, day)) {
        const QString classId = rows::text(schedule, {"class_id"});
        auto it = std::find_if(cards.begin(), cards.end(), [&](const Card& c) { return c.classId == classId; });
        if (it == cards.end()) {
            cards.push_back(Card{classId, {}});
            // The push may have moved the vector's storage, so the iterator is taken again before
            // use.
            it = cards.end() - 1;
        }
        it->schedules.push_back(schedule);
    }
    auto classOrder = [&classes](const QString& classId) {
        for (const Json& row : classes)
            if (row.is_object() && rows::optText(row, {"id"}) == std::optional<QString>(classId)) return sortOrder(row, "sort_order");
        return kNoSortOrder;
    };
    std::vector<std::pair<double, Card>> ordered;
    // classOrder returns its number before the pair's constructor moves the card, so the class id
    // is still there to be read.
    for (Card& card : cards) ordered.emplace_back(classOrder(card.classId), std::move(card));
    std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Card> out;
    for (auto& [order, card] : ordered) out.push_back(std::move(card));
    return out;
}

RowListModel* ClassScheduleScreenState::dayView(int day) const {
    // The array counts from 0: day 1 is entry 0. Days outside 1 to 6 give null, which callers must
    // expect.
    return day >= 1 && day <= 6 ? m_days[std::size_t(day - 1)] : nullptr;
}

void ClassScheduleScreenState::rebuildDays() {
    // All six days are set, including those without schedules, so a day emptied by a deletion
    // loses its old rows.
    for (int day = 1; day <= 6; ++day) {
        std::vector<Json> lines;
        for (const Card& card : dayCards(m_schedules, m_classes, day)) {
            // A card is created together with its first schedule, so front() exists. That first
            // schedule names the class for the whole card.
            const Json title = toStd(rows::text(card.schedules.front(), {"class_name"}, QStringLiteral("Classe")));
            // The flags mark the card's edges in the flat list: three schedules give first as
            // true, false, false and last as false, false, true. A lone schedule has both true.
            for (std::size_t i = 0; i < card.schedules.size(); ++i)
                lines.push_back(Json{{"title", title},
                                     {"first", i == 0},
                                     {"last", i + 1 == card.schedules.size()},
                                     {"schedule", card.schedules[i]}});
        }
        m_days[std::size_t(day - 1)]->setRows(std::move(lines));
    }
}

namespace {
struct ScheduleLists {
    Json teachers;
    Json schedules;
    Json classes;
};
}  // namespace

QCoro::Task<> ClassScheduleScreenState::loadData() {
    // Without a session the lists stay as they were, no notice.
    return runLoad<ScheduleLists>(this, {
        .ask = [](const UserSession& session) -> QCoro::Task<ScheduleLists> {
            // The three side by side; all three answer before anything is used, and the first failure in time
            // is the one told.
            auto firstFailure = std::make_shared<std::exception_ptr>();
            // A QCoro task starts running when it is called, so the three requests are under way
            // before the first co_await. Awaiting each call in turn would run them one after the
            // other.
            auto teachersLoad = settle(ApiClient::instance().getTeachersWithSubjects(session), firstFailure);
            auto schedulesLoad = settle(ApiClient::instance().getSchedules(session), firstFailure);
            auto classesLoad = settle(ApiClient::instance().fetchClasses(session), firstFailure);
            std::optional<Json> teachers = co_await std::move(teachersLoad);
            std::optional<Json> schedules = co_await std::move(schedulesLoad);
            std::optional<Json> classes = co_await std::move(classesLoad);
            // This must come before the optionals are read: without a stored failure each of them
            // holds a value. Throwing here also means no partial set reaches show, and the
            // previous lists stay.
            if (*firstFailure) std::rethrow_exception(*firstFailure);
            co_return ScheduleLists{std::move(*teachers), std::move(*schedules), std::move(*classes)};
        },
        .show =
            [this](ScheduleLists lists) {
                m_teachers = rowsOf(lists.teachers);
                m_schedules = rowsOf(lists.schedules);
                m_classes = rowsOf(lists.classes);
                rebuildDays();
            },
        .notice = QStringLiteral("Erreur de chargement: "),
        .noticeNamesError = true,
    });
}

void ClassScheduleScreenState::confirmDelete(const QString& scheduleId) { askAndDelete(scheduleId); }

// The id is taken by value because the coroutine outlives confirmDelete, whose reference may be
// gone by the time the question is answered.
QCoro::Task<> ClassScheduleScreenState::askAndDelete(QString scheduleId) {
    auto guard = alive();
    QVariantMap ask;
    ask[QStringLiteral("title")] = QStringLiteral("Confirmer la suppression");
    ask[QStringLiteral("text")] = QStringLiteral("Voulez-vous vraiment supprimer cette assignation ?");
    ask[QStringLiteral("cancelText")] = QStringLiteral("Annuler");
    ask[QStringLiteral("confirmText")] = QStringLiteral("Supprimer");
    ask[QStringLiteral("destructive")] = true;
    auto asking = m_deleteQuestion.confirm(ask);
    const bool yes = co_await std::move(asking);
    // The guard is tested first: the screen may have gone while the question was open, and
    // deleteSchedule would then run on a dead object.
    if (!guard || !yes) co_return;
    auto deleting = deleteSchedule(std::move(scheduleId));
    co_await std::move(deleting);
}

QCoro::Task<> ClassScheduleScreenState::deleteSchedule(QString scheduleId) {
    auto guard = alive();
    std::exception_ptr failure;
    try {
        auto reading = SessionService::instance().get();
        const std::optional<UserSession> session = co_await std::move(reading);
        if (!session) co_return;  // stops without a notice
        auto deleting = ApiClient::instance().deleteSchedule(*session, scheduleId);
        co_await std::move(deleting);
    } catch (...) {
        failure = std::current_exception();
    }
    // Tested on both paths, since the notices and the reload below all use the screen after a
    // suspension.
    if (!guard) co_return;
    if (failure) {
        UiHelpers::showError(noticeView(), QStringLiteral("Erreur lors de la suppression: ") + errorText(failure));
        co_return;
    }
    UiHelpers::showSuccess(noticeView(), QStringLiteral("Assignation supprimée"));
    loadData();
}

void ClassScheduleScreenState::showAddScheduleSheet() {
    if (loading()) return;  // the button is hidden meanwhile
    // Tab 0 opens the sheet for day 1. The sheet gets copies of the lists, so a later reload does
    // not change the choices of a sheet already open.
    auto* sheet = new AddScheduleBottomSheetState(this, m_currentTab + 1, m_teachers, m_classes);
    Q_EMIT addSheetOpened(sheet);
}

// Called from the sheet's runSave, which stays busy until this ends. The sheet comes as a QPointer
// because it may be destroyed during the request; the save still goes on then.
QCoro::Task<> ClassScheduleScreenState::saveSchedule(QPointer<AddScheduleBottomSheetState> sheet, QString teacherId,
                                                     QString classId, QString subjectId, int dayOfWeek) {
    auto guard = alive();
    std::exception_ptr failure;
    try {
        auto reading = SessionService::instance().get();
        const std::optional<UserSession> session = co_await std::move(reading);
        if (!session) co_return;  // stops: the sheet stays open, no notice
        // The day goes as a JSON number; the reply must be a text (the gateway checks it), not used.
        auto sending = ApiClient::instance().upsertSchedule(*session, classId, dayOfWeek, subjectId, teacherId);
        co_await std::move(sending);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!guard) co_return;
    // A failure leaves the sheet open with its choices, so the user can try again.
    if (failure) {
        UiHelpers::showError(noticeView(), QStringLiteral("Erreur lors de l'enregistrement: ") + errorText(failure));
        co_return;
    }
    // Only a sheet still open is closed: one closed by hand meanwhile leaves the screen as it is.
    if (sheet && sheet->isOpen()) sheet->close();
    UiHelpers::showSuccess(noticeView(), QStringLiteral("Assignation enregistrée"));
    loadData();
}

// ---- the add sheet ----

AddScheduleBottomSheetState::AddScheduleBottomSheetState(ClassScheduleScreenState* screen, int dayOfWeek,
                                                         std::vector<Json> teachers, std::vector<Json> classes)
    : ScreenState(screen),
      m_screen(screen),
      m_dayOfWeek(dayOfWeek),
      m_teacherRows(std::move(teachers)),
      m_teachers(new RowListModel({RowListModel::field("teacherName", {"teacher_name"}, QStringLiteral("Inconnu"))}, this)),
      m_subjects(new RowListModel({RowListModel::field("subjectName", {"subject_name"}, QStringLiteral("Inconnu"))}, this)),
      m_classes(new RowListModel({RowListModel::field("name", {"nom"}, QStringLiteral("Inconnue"))}, this)) {
    // The rows are also kept in m_teacherRows, where availableSubjects later looks up the chosen
    // teacher's subjects.
    m_teachers->setRows(m_teacherRows);
    m_classes->setRows(sortedClasses(std::move(classes)));
    // A view that goes away may be the last thing the model waits for.
    connect(this, &ScreenState::viewChanged, this, [this] {
        // The new view may be null, hence the test. The queued connection runs dismiss in a later
        // turn of the event loop, not in the middle of the view's destruction.
        if (QObject* shown = view())
            connect(shown, &QObject::destroyed, this, [this] { dismiss(); }, Qt::QueuedConnection);
    });
}

AddScheduleBottomSheetState::~AddScheduleBottomSheetState() = default;

QString AddScheduleBottomSheetState::title() const {
    return QStringLiteral("Nouvelle assignation - ") + ClassScheduleScreenState::dayName(m_dayOfWeek);
}

QString AddScheduleBottomSheetState::dayText() const {
    return QStringLiteral("Jour: ") + ClassScheduleScreenState::dayName(m_dayOfWeek);
}

std::vector<Json> AddScheduleBottomSheetState::availableSubjects(const std::vector<Json>& teachers,
                                                                 const std::optional<QString>& teacherId) {
    if (!teacherId) return {};
    for (const Json& teacher : teachers) {
        // The first teacher with this id decides: if its "subjects" is missing or not an array,
        // the result is empty and no later row is tried.
        if (rows::optText(teacher, {"teacher_id"}) != teacherId) continue;
        auto it = teacher.find("subjects");
        if (it == teacher.end() || !it->is_array()) return {};
        std::vector<Json> subjects;
        for (const Json& subject : *it)
            if (subject.is_object()) subjects.push_back(subject);
        return subjects;
    }
    return {};
}

std::vector<Json> AddScheduleBottomSheetState::sortedClasses(std::vector<Json> classes) {
    std::stable_sort(classes.begin(), classes.end(), [](const Json& a, const Json& b) {
        return ClassScheduleScreenState::sortOrder(a, "sort_order") < ClassScheduleScreenState::sortOrder(b, "sort_order");
    });
    return classes;
}

void AddScheduleBottomSheetState::chooseTeacher(int index) {
    // Choices are frozen while a save runs, so the sheet keeps showing what was sent.
    if (!m_teachers->validIndex(index) || busy()) return;
    m_teacherIndex = index;
    m_teacherId = rows::optText(m_teachers->row(index), {"teacher_id"});
    // The old subject index belongs to the previous teacher's list, so the subject is cleared,
    // even when the same teacher is chosen again.
    m_subjectIndex = -1;
    m_subjectId.reset();
    m_subjects->setRows(availableSubjects(m_teacherRows, m_teacherId));
    Q_EMIT choiceChanged();
}

void AddScheduleBottomSheetState::chooseSubject(int index) {
    if (!subjectsEnabled() || !m_subjects->validIndex(index) || busy()) return;
    m_subjectIndex = index;
    m_subjectId = rows::optText(m_subjects->row(index), {"subject_id"});
    Q_EMIT choiceChanged();
}

void AddScheduleBottomSheetState::chooseClass(int index) {
    if (!m_classes->validIndex(index) || busy()) return;
    m_classIndex = index;
    // The index refers to the sorted list, so the id is read from the model's row and not from the
    // order the screen holds.
    m_classId = rows::optText(m_classes->row(index), {"id"});
    Q_EMIT choiceChanged();
}

void AddScheduleBottomSheetState::save() {
    if (busy() || !m_open) return;  // one request at a time
    // The ids are tested, not the indexes: a chosen row that carries no id still counts as not
    // filled in.
    if (!m_teacherId || !m_subjectId || !m_classId) {
        NoticeHost::instance().show(noticeView(), QStringLiteral("Veuillez remplir tous les champs"),
                                    QColor::fromRgba(kIncompleteColour), 4000);
        return;
    }
    runSave(*m_teacherId, *m_classId, *m_subjectId);
}

QCoro::Task<> AddScheduleBottomSheetState::runSave(QString teacherId, QString classId, QString subjectId) {
    // The coroutine may resume after the sheet is gone, so self is checked before any member is
    // touched again.
    QPointer<AddScheduleBottomSheetState> self(this);
    QPointer<ClassScheduleScreenState> screen = m_screen;
    // Leaves before busy is set, otherwise the sheet would stay busy and could never be released.
    if (!screen) co_return;
    setBusy(true);
    // The three ids are all QString, so a swapped order would compile unnoticed: teacher, class,
    // subject, then the day.
    auto saving = screen->saveSchedule(self, std::move(teacherId), std::move(classId), std::move(subjectId), m_dayOfWeek);
    co_await std::move(saving);
    if (!self) co_return;
    setBusy(false);
    releaseWhenDone();
}

// Closing from the model's side: closeRequested tells the view to go. After a successful save the
// sheet is still busy here, so the release waits for runSave to call it again.
void AddScheduleBottomSheetState::close() {
    if (!m_open) return;
    m_open = false;
    Q_EMIT openChanged();
    Q_EMIT closeRequested();
    releaseWhenDone();
}

// Closing from the view's side, so closeRequested is not sent. The release is tried even when the
// sheet was already closed, because the view's destruction after close() arrives here.
void AddScheduleBottomSheetState::dismiss() {
    if (m_open) {
        m_open = false;
        Q_EMIT openChanged();
    }
    releaseWhenDone();
}

// Called after each event that may have been the last one awaited. After a save, close() stops at
// busy, runSave stops at the view still shown, and the dismiss that follows the view's destruction
// deletes the sheet. If the user closes it during a save, runSave's call does it.
void AddScheduleBottomSheetState::releaseWhenDone() {
    if (m_open || busy()) return;
    if (hasView() && view()) return;  // the view still shows it (closing): it goes when the view goes
    // Deferred, because callers up the stack, such as runSave or close, may still be running in
    // this object.
    deleteLater();
}

}  // namespace tavrin::secretaire

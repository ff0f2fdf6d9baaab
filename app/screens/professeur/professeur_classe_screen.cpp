/*
 * Turns the teacher's timetable rows into one flat list of lesson cards and feeds the students
 * sheet opened from a card. The loaded reply passes through groupWeek, which sorts it by weekday,
 * and setDays, which flattens the result into the list model; the load's outcome decides whether
 * the days, the offline flag and the update time change. openClass hands a card's class to the
 * view by signal and does not create the sheet itself. The sheet needs its class id before it
 * starts, because its single load takes the id at that moment.
 */
#include "screens/professeur/professeur_classe_screen.h"

#include "components/offline_banner.h"
#include "core/app_exception.h"
#include "platform/error_text.h"
#include "kit/ui_helpers.h"
#include "core/row_reader.h"
#include "kit/offline_load.h"
#include "kit/screen_load.h"
#include "screens/professeur/professeur_week_copy.h"
#include "services/class_lists.h"
#include "services/offline_loader.h"

namespace tavrin::professeur {

namespace {

using Outcome = OfflineLoadResult::Outcome;

// Used for the card and for the sheet's class name alike, so both show the same text when a lesson
// has no class name.
const QString kNoClassName = QStringLiteral("Classe inconnue");

// The five keys of a lesson entry, in this order.
constexpr const char* kEntryKeys[] = {"schedule_id", "class_id", "class_name", "subject_id", "subject_name"};

// The result refers either into the row itself or to the static empty object, so it stays valid
// only as long as the row does. The static object lets callers read keys of a row without "entry"
// as if they were merely missing.
const Json& entryOf(const Json& row) {
    static const Json none = Json::object();
    auto it = row.find("entry");
    return it == row.end() ? none : *it;
}

QString classNameOf(const Json& entry) { return rows::text(entry, {"class_name"}, kNoClassName); }

// Returns an optional rather than a default text, because callers word a lesson without a subject
// differently instead of printing a placeholder after "Cours: ".
std::optional<QString> subjectNameOf(const Json& entry) { return rows::optText(entry, {"subject_name"}); }

}  // namespace

// ---- the week ----

ClasseScreenState::ClasseScreenState(QObject* parent)
    : ScreenState(parent),
      m_lessons(new RowListModel(
          {RowListModel::computed("dayName",
                                  [](const Json& row) { return QVariant(dayName(row.value("day", 0))); }),
           RowListModel::computed("className", [](const Json& row) { return QVariant(classNameOf(entryOf(row))); }),
           RowListModel::computed("subjectText",
                                  [](const Json& row) {
                                      const auto subject = subjectNameOf(entryOf(row));
                                      return QVariant(subject ? QStringLiteral("Cours: ") + *subject
                                                              : QStringLiteral("Aucun cours assigné"));
                                  })},
          this)) {
    setLoading(true);  // until the week was read
}

ClasseScreenState::~ClasseScreenState() = default;

QString ClasseScreenState::dayName(int weekday) {
    // The empty text at place 0 lets the weekday number index the table directly: 1 gives "Lundi",
    // 6 gives "Samedi", while 0 and 7 fail the range check and give the empty text.
    static const QString names[] = {QString(),
                                    QStringLiteral("Lundi"),
                                    QStringLiteral("Mardi"),
                                    QStringLiteral("Mercredi"),
                                    QStringLiteral("Jeudi"),
                                    QStringLiteral("Vendredi"),
                                    QStringLiteral("Samedi")};
    return weekday >= 1 && weekday <= 6 ? names[weekday] : QString();
}

Json ClasseScreenState::lessonEntry(const Json& row) {
    // The weekday is not among the copied keys; from here on only the entry's place in the week
    // tells its day, and setDays adds it again for the cards.
    Json entry = Json::object();
    for (const char* key : kEntryKeys) {
        auto it = row.find(key);
        entry[key] = it == row.end() ? Json() : *it;
    }
    return entry;
}

Week ClasseScreenState::groupWeek(const Json& rows) {
    Week week;
    // A reply that is not a list counts as a week without lessons.
    if (!rows.is_array()) return week;
    for (const Json& row : rows) {
        // Weekdays count from 1 and places from 0, so a row of day 3 goes to place 2. The index is
        // not checked here: the array has six places, and the code relies on timetableWeekday
        // giving nothing for a day outside 1 to 6.
        if (const std::optional<int> day = timetableWeekday(row)) week[std::size_t(*day - 1)].push_back(lessonEntry(row));
    }
    return week;
}

void ClasseScreenState::onStart() { fetchData(); }

void ClasseScreenState::setDays(Week days) {
    m_days = std::move(days);
    std::vector<Json> cards;
    // Going through the places in order keeps the cards sorted by day, and within a day in the
    // order of the reply. An entry at place 2 becomes a card with "day" 3, from which the model
    // computes the heading "Mercredi".
    for (std::size_t i = 0; i < m_days.size(); ++i)
        for (const Json& entry : m_days[i]) cards.push_back(Json{{"day", int(i) + 1}, {"entry", entry}});
    m_lessons->setRows(std::move(cards));
    // Sent after the rows are set, since hasAnyClasses reads the list model and a view asking
    // earlier would get the old answer.
    Q_EMIT weekChanged();
}

void ClasseScreenState::setOffline(bool offline) {
    if (m_offline == offline) return;
    m_offline = offline;
    Q_EMIT offlineChanged();
}

void ClasseScreenState::setLastUpdate(std::optional<QDateTime> lastUpdate) {
    if (m_lastUpdate == lastUpdate) return;
    m_lastUpdate = std::move(lastUpdate);
    Q_EMIT lastUpdateChanged();
}

QCoro::Task<> ClasseScreenState::fetchData() {
    return runOfflineLoad(this, {
        .copy = weekCopyRequest(),
        .show =
            [this](const OfflineLoadResult& result) {
                // Each outcome touches only what it knows something about, so the order and choice
                // of setters below matter to what the teacher keeps seeing.
                switch (result.outcome) {
                case Outcome::Fresh:
                    setDays(groupWeek(result.data));
                    setOffline(false);
                    setLastUpdate(result.lastUpdate);
                    break;
                case Outcome::Copy:  // offline, or standing in for a failure (no notice)
                    setDays(groupWeek(result.data));
                    setOffline(true);
                    setLastUpdate(result.lastUpdate);
                    break;
                case Outcome::NoCopy:
                    // Without a copy the list is emptied and the offline flag picks the matching
                    // empty view; the update time keeps its former value.
                    setDays({});
                    setOffline(true);
                    break;
                case Outcome::Failed:  // the days and the offline flag keep their values
                    UiHelpers::showError(noticeView(), QStringLiteral("Erreur de chargement: ") + errorText(result.error));
                    break;
                // With no session or nothing new, the shown week, the offline flag and the update
                // time all stay as they are.
                case Outcome::NoSession:
                case Outcome::Unchanged:
                    break;
                }
            },
        .rule = {.newestOnly = false, .quiet = true},
    });
}

void ClasseScreenState::openClass(int index) {
    // The index comes from the view, so one that no longer matches a row is ignored.
    if (!m_lessons->validIndex(index)) return;
    const Json& entry = entryOf(m_lessons->row(index));
    const std::optional<QString> subject = subjectNameOf(entry);
    // A missing subject travels as a null variant, not as an empty text, so the sheet can leave
    // out its subject line.
    Q_EMIT classSheetRequested(rows::text(entry, {"class_id"}), classNameOf(entry),
                               subject ? QVariant(*subject) : QVariant());
}

QString ClasseScreenState::lastUpdateText() const { return OfflineBanner::formatDate(m_lastUpdate); }

QString ClasseScreenState::emptyIcon() const {
    // The icon, message and subtitle of the empty view depend on the offline flag alone, which is
    // why offlineChanged is enough to refresh them.
    return m_offline ? QStringLiteral("cloud_off") : QStringLiteral("school");
}

QString ClasseScreenState::emptyMessage() const {
    return m_offline
        ? QStringLiteral("Aucune donnée disponible - connectez-vous une première fois pour activer le mode hors ligne")
        : QStringLiteral("Contactez le secrétariat pour vous assigner des classes");
}

QString ClasseScreenState::emptySubtitle() const {
    return m_offline ? QString() : QStringLiteral("Aucune classe assignée");
}

// ---- the students sheet ----

ClassStudentsBottomSheetState::ClassStudentsBottomSheetState(QObject* parent)
    : ScreenState(parent), m_students(new RowListModel({RowListModel::field("name", {"name"})}, this)) {
    setLoading(true);
    // showEmpty also depends on loading(), so a change of loading must be announced as
    // studentsChanged; otherwise the view could miss the moment when an empty class may be shown
    // as empty.
    connect(this, &ScreenState::loadingChanged, this, &ClassStudentsBottomSheetState::studentsChanged);
}

ClassStudentsBottomSheetState::~ClassStudentsBottomSheetState() = default;

void ClassStudentsBottomSheetState::setClassId(const QString& classId) {
    if (m_classId == classId) return;
    m_classId = classId;
    Q_EMIT classChanged();
}

void ClassStudentsBottomSheetState::setClassName(const QString& className) {
    if (m_className == className) return;
    m_className = className;
    Q_EMIT classChanged();
}

void ClassStudentsBottomSheetState::setSubjectName(const QVariant& subjectName) {
    // Null stays null and anything else is kept as text, so subjectLine only has to test for null.
    // For instance "Maths" gives "Cours: Maths", and null gives no line.
    m_subjectName = subjectName.isNull() ? QVariant() : QVariant(subjectName.toString());
    Q_EMIT classChanged();
}

QString ClassStudentsBottomSheetState::subjectLine() const {
    return m_subjectName.isNull() ? QString() : QStringLiteral("Cours: ") + m_subjectName.toString();
}

QString ClassStudentsBottomSheetState::countText() const {
    return QString::number(m_students->count()) + QStringLiteral(" élève(s)");
}

// The one load of the sheet; setting another class id afterwards changes the property but fetches
// nothing.
void ClassStudentsBottomSheetState::onStart() { fetchStudents(); }

QCoro::Task<> ClassStudentsBottomSheetState::fetchStudents() {
    // Its own 10-second limit: then NETWORK ("Vérifiez votre connexion internet."); a late answer is dropped.
    return runLoad<std::vector<Json>>(this, {
        .ask = [classId = m_classId](const UserSession& session) { return class_lists::classStudents(session, classId); },
        .show =
            [this](std::vector<Json> students) {
                // The rows go in before the signal, because countText and showEmpty are both read
                // from the model.
                m_students->setRows(std::move(students));
                Q_EMIT studentsChanged();
            },
        // No notice: the failure's message stands in the sheet where an empty class says so.
        .failed =
            [this](std::exception_ptr failure) {
                // Rethrowing is the way to learn the type behind an exception_ptr: an AppException
                // already carries a message fit to show, while other failures are worded by
                // errorText. A non-empty text here also keeps showEmpty false, so a failed load is
                // not taken for an empty class.
                try {
                    std::rethrow_exception(failure);
                } catch (const AppException& e) {
                    m_failureText = e.message();
                } catch (...) {
                    m_failureText = errorText(failure);
                }
                Q_EMIT studentsChanged();
            },
        .rule = {.newestOnly = false},
    });
}

}  // namespace tavrin::professeur

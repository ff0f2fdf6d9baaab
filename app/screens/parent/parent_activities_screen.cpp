/*
 * Drives a parent's view of one child's school day: a calendar choice goes in, a flat list of
 * headings and cards comes out. The first load finds the child's ids; after it come the day's
 * record, the school's suspensions and the class's upcoming interrogations, which overlap and may
 * finish in any order. Each of them stores its rows in members and then calls rebuildEntries,
 * which derives the whole list again from those members and the selected day. The day's record
 * passes through an offline load and so can come from a stored copy; the rules for dates, labels
 * and record shape are pure functions that touch no screen state.
 */
#include "screens/parent/parent_activities_screen.h"

#include "components/offline_banner.h"
#include "core/app_exception.h"
#include "core/days.h"
#include "core/iso_time.h"
#include "core/utils/date_formatter.h"
#include "kit/notice_host.h"
#include "core/row_reader.h"
#include "kit/offline_load.h"
#include "kit/screen_load.h"
#include "core/clock.h"
#include "services/api_client.h"
#include "services/cache_service.h"
#include "services/connectivity_service.h"
#include "services/offline_loader.h"
#include "services/session_service.h"

#include <QColor>

namespace tavrin::parent {

namespace {

using Outcome = OfflineLoadResult::Outcome;
using namespace Qt::StringLiterals;

// Opaque ARGB values: the top byte is the alpha, and colourText keeps it when the colour is
// written into a row.
constexpr QRgb kDarkRed = 0xFF991B1B;
constexpr QRgb kDarkBlue = 0xFF1E3A8A;
constexpr QRgb kDarkGreen = 0xFF065F46;
constexpr QRgb kBrown = 0xFF92400E;
constexpr QRgb kBlue = 0xFF2563EB;
constexpr QRgb kGrey = 0xFF6B7280;
constexpr QRgb kDarkestRed = 0xFF7F1D1D;
constexpr QRgb kRenvoiRed = 0xFFB91C1C;
constexpr QRgb kBlueGrey = 0xFF475569;
constexpr QRgb kViolet = 0xFF6D28D9;
constexpr QRgb kDarkOrange = 0xFFC2410C;

// The condition for the child and suspensions loads: a session whose user, school and role are all
// non-empty. The upcoming interrogations use a different one, a known class id.
bool usable(const std::optional<UserSession>& s) {
    return s && !s->userId.isEmpty() && !s->schoolId.isEmpty() && !s->role.isEmpty();
}

// The form is #aarrggbb, so kDarkRed becomes "#ff991b1b".
QString colourText(QRgb colour) { return QColor::fromRgba(colour).name(QColor::HexArgb); }

// A value compared with a text: only a JSON text equal to it matches.
bool textIs(const Json& row, const char* key, const char* expected) {
    // The type is tested before the value is read, so a number or null under the key gives false
    // instead of an exception.
    auto it = row.find(key);
    return it != row.end() && it->is_string() && it->get<std::string>() == expected;
}

// "subject_name" of a card, or "Matière inconnue" when it is missing or null.
QString subjectOf(const Json& row) { return rows::text(row, {"subject_name"}, u"Matière inconnue"_s); }

// The text form of a member: a text as itself, a number as its text, null or missing as the empty text.
QString textForm(const Json& row, const char* key) {
    auto it = row.find(key);
    return it == row.end() ? QString() : rows::asText(*it);
}

// The calendar day of a date text: a bare day is itself; a time is read (no zone: device-local) and its
// Kinshasa date kept. Throws FormatError on a text that is neither.
QDate kinshasaDay(const QString& text) {
    // The bare day must be tried first: it has no zone and must not be shifted. A time is
    // converted before its date is taken, so "2024-03-05T23:30:00Z" gives 6 March, Kinshasa being
    // one hour ahead of UTC.
    if (const auto bare = days::readBareDay(text)) return *bare;
    return DateFormatter::toKinshasa(parseIso8601OrThrow(text)).date();
}

// Builds one row of the view's list. All six members are written even when empty, so the model
// finds the same fields in headings and cards; a non-empty notice is what makes a row tappable.
Json entry(const char* kind, const QString& title, const QString& subtitle = {}, QRgb colour = kDarkBlue,
           const char* icon = "", const QString& notice = {}) {
    Json row = Json::object();
    row["kind"] = kind;
    row["title"] = toStd(title);
    row["subtitle"] = toStd(subtitle);
    row["color"] = toStd(colourText(colour));
    row["icon"] = icon;
    row["notice"] = toStd(notice);
    return row;
}

Json headingEntry(const QString& title) { return entry("heading", title); }

// The fetch of one day: the reply split into its record.
QCoro::Task<Json> fetchDayRecord(UserSession session, QString classId, QString day, QString childId) {
    // The reply is split inside the fetch, so the offline load receives the same record shape that
    // isDayRecord checks, not the raw rows. A reply of the wrong shape leaves this task as
    // dayRecord's exception.
    auto asking = ApiClient::instance().fetchParentActivities(std::move(session), classId, day, childId);
    const Json rows = co_await std::move(asking);
    Json record = ActivitiesScreenState::dayRecord(rows);
    co_return record;
}

}  // namespace

// Sets up the list's fields and puts the screen and its calendar on today. "tappable" is computed
// from the notice, whose text is not itself a field of the model; tapEntry reads it from the row.
ActivitiesScreenState::ActivitiesScreenState(QObject* parent)
    : ScreenState(parent),
      m_entries({RowListModel::field("kind", {"kind"}), RowListModel::field("title", {"title"}),
                 RowListModel::field("subtitle", {"subtitle"}), RowListModel::field("color", {"color"}),
                 RowListModel::field("icon", {"icon"}),
                 RowListModel::computed("tappable", [](const Json& row) {
                     return QVariant(!rows::text(row, {"notice"}).isEmpty());
                 })}) {
    // Loading is on from construction, before onStart has asked for anything.
    setLoading(true);
    m_selectedDay = days::localToday();
    m_focusedDay = m_selectedDay;
    m_calendar.setFocusedDay(m_focusedDay);
    m_calendar.setSelectedDay(m_selectedDay);
    // Connected only after the calendar has its first days, so those setters cannot come back
    // through onDaySelected and start a load before the child is known.
    connect(&m_calendar, &TavTableCalendarModel::daySelected, this, &ActivitiesScreenState::onDaySelected);
    connect(&m_calendar, &TavTableCalendarModel::pageChanged, this, &ActivitiesScreenState::onPageChanged);
}

ActivitiesScreenState::~ActivitiesScreenState() = default;

// ---------------------------------------------------------------------------------------------------------
// Helpers of the record

QString ActivitiesScreenState::dayText(QDate day) { return days::dayText(day); }

// Child and day are both in the key, so brothers and sisters in one class, or two days of one
// child, have separate stored copies.
QString ActivitiesScreenState::activitiesKey(const QString& classId, const QString& childId, QDate day) {
    return classId + QLatin1Char('_') + childId + u"_activities_"_s + dayText(day);
}

// Sorts the flat reply into one list per kind, keeping the reply's order within each. A row with
// source "homework" and type_data "test" goes to Tests; the conditions exclude one another, so no
// row lands in two lists, and a row that meets none is dropped.
Json ActivitiesScreenState::dayRecord(const Json& rows) {
    if (!isListOfObjects(rows)) throw ScreenException::unexpectedReply();
    auto belongs = [](const Json& row, List list) {
        switch (list) {
        case Attendance: return textIs(row, "source", "attendance");
        case Homework: return textIs(row, "source", "homework") && textIs(row, "type_data", "homework");
        case Tests: return textIs(row, "source", "homework") && textIs(row, "type_data", "test");
        case InterrogationsToday: return textIs(row, "source", "homework") && textIs(row, "type_data", "interrogation");
        case InterrogationsAnnounced:
            return textIs(row, "source", "homework") && textIs(row, "type_data", "interrogation_announced");
        case Discipline: return textIs(row, "source", "discipline");
        case Suspensions: return textIs(row, "source", "suspension");
        }
        return false;
    };
    Json record = Json::object();
    // The index serves both as the List value and as the position in recordMembers, so the enum
    // and the array must keep the same order; recordList relies on the same pairing. A member is
    // written even when its list is empty.
    for (std::size_t i = 0; i < recordMembers.size(); ++i) {
        Json list = Json::array();
        for (const Json& row : rows)
            if (belongs(row, List(i))) list.push_back(row);
        record[recordMembers[i]] = std::move(list);
    }
    return record;
}

// Accepts a record with missing or null members, which recordList then reads as empty lists. A
// member that is present with any other shape than a list of objects rejects the whole record.
bool ActivitiesScreenState::isDayRecord(const Json& record) {
    if (!record.is_object()) return false;
    for (const char* member : recordMembers) {
        auto it = record.find(member);
        if (it == record.end() || it->is_null()) continue;
        if (!isListOfObjects(*it)) return false;
    }
    return true;
}

// Returns copies of the rows, so the result does not depend on the record's lifetime. Anything
// that is not a list under the member gives an empty result.
std::vector<Json> ActivitiesScreenState::recordList(const Json& record, List list) {
    std::vector<Json> out;
    if (!record.is_object()) return out;
    auto it = record.find(recordMembers[std::size_t(list)]);
    if (it == record.end() || !it->is_array()) return out;
    for (const Json& row : *it) out.push_back(row);
    return out;
}

// ---------------------------------------------------------------------------------------------------------
// Pure rules

std::optional<QString> ActivitiesScreenState::getSuspensionLabel(const QString& dateText,
                                                                 const std::vector<Json>& suspensions) {
    // Finds the first period containing the date and returns its label. Periods are tried in the
    // order given, so where two overlap the earlier row decides.
    if (dateText.isEmpty()) return std::nullopt;
    try {
        const QDate day = kinshasaDay(dateText);
        for (const Json& row : suspensions) {
            auto start = row.find("start_date");
            auto end = row.find("end_date");
            if (start == row.end() || end == row.end() || !start->is_string() || !end->is_string())
                return std::nullopt;  // a visited row without its bounds ends the search
            const QDate first = kinshasaDay(toQString(start->get<std::string>()));
            const QDate last = kinshasaDay(toQString(end->get<std::string>()));
            // Both bounds count: for a period from 2024-04-01 to 2024-04-05, a date on the 1st or
            // the 5th is inside and the 6th is not.
            if (first <= day && day <= last) {
                auto label = row.find("label");
                if (label != row.end() && label->is_string()) return toQString(label->get<std::string>());
                // A matching period without a text label ends the search too; later periods that
                // also contain the day are not tried.
                return std::nullopt;
            }
        }
    } catch (...) {
        // An unreadable date, in the argument or in a visited row, means no label. Letting the
        // exception out would abort rebuildEntries and with it the whole list.
        return std::nullopt;
    }
    return std::nullopt;
}

QString ActivitiesScreenState::formatDateString(const QString& text) {
    if (text.isEmpty()) return {};
    // A bare day is rearranged without any zone conversion: "2024-03-05" gives "05/03/2024", with
    // day and month padded to two digits.
    if (const auto bare = days::readBareDay(text)) {
        return QStringLiteral("%1/%2/%3")
            .arg(bare->day(), 2, 10, QLatin1Char('0'))
            .arg(bare->month(), 2, 10, QLatin1Char('0'))
            .arg(bare->year());
    }
    const std::optional<QDateTime> time = parseIso8601(text);
    // A text that is neither a day nor a time is shown as received, so the card still carries what
    // the server sent.
    if (!time) return text;
    return DateFormatter::formatDate(time->toUTC());
}

const QStringList& ActivitiesScreenState::monthNames() {
    // Built once on first use. Position 0 is January, hence the month number minus one in
    // headingText.
    static const QStringList names{u"Janvier"_s, u"Février"_s, u"Mars"_s,     u"Avril"_s,   u"Mai"_s,      u"Juin"_s,
                                   u"Juillet"_s, u"Août"_s,    u"Septembre"_s, u"Octobre"_s, u"Novembre"_s, u"Décembre"_s};
    return names;
}

QString ActivitiesScreenState::headingText(QDate day) {
    // An invalid date has month 0, which would index the names at -1. A valid one gives, for
    // example, "Activités du 5 Mars 2024".
    if (!day.isValid()) return {};
    return u"Activités du "_s + QString::number(day.day()) + QLatin1Char(' ') + monthNames().at(day.month() - 1) +
           QLatin1Char(' ') + QString::number(day.year());
}

// ---------------------------------------------------------------------------------------------------------
// Loads

void ActivitiesScreenState::onStart() { fetchStudentAndActivities(); }

// The child first: its ids, or none; a failure clears them, with its notice. Then the day's lists and the
// side lists. A screen hidden meanwhile takes the answer in and goes no further (its loading stays on).
QCoro::Task<> ActivitiesScreenState::fetchStudentAndActivities() {
    return runLoad<std::optional<Json>>(this, {
        .ask = [](const UserSession& session) { return ApiClient::instance().fetchParentStudent(session); },
        .show =
            [this](const std::optional<Json>& row) {
                // No row is a valid answer, not a failure: the flag is set without a notice, and
                // the ids stay empty, which stops the chain in the ended step.
                if (!row) {
                    m_noChild = true;
                    return;
                }
                // Both members are checked before either id is stored, so a malformed row cannot
                // leave a new child id beside an old class id.
                auto student = row->find("student_id");
                auto klass = row->find("class_id");
                if (student == row->end() || klass == row->end() || !student->is_string() || !klass->is_string())
                    throw ScreenException::unexpectedReply();
                m_childId = toQString(student->get<std::string>());
                m_classId = toQString(klass->get<std::string>());
            },
        .failed =
            [this](std::exception_ptr) {
                // Empty ids are also the signal to the ended step that there is nothing further to
                // load.
                m_childId.clear();
                m_classId.clear();
                NoticeHost::instance().show(noticeView(), u"Erreur de chargement"_s, QColor::fromRgba(kDarkRed), 4000);
            },
        .ended =
            [this] {
                // Emitted before the early return, so the view also learns of a missing child or a
                // failure.
                Q_EMIT changed();
                if (m_childId.isEmpty() || m_classId.isEmpty()) return;
                // The three loads are started without being awaited and therefore overlap. They
                // must come after the ids are stored, because the key and the requests are built
                // from them.
                fetchActivitiesForDate(m_selectedDay);
                fetchSuspensions();
                fetchUpcomingInterrogations();
            },
        .ready = [](const UserSession& session) { return usable(session); },
        .rule = {.newestOnly = false,
                 .answer = WhenHidden::TakesIn,
                 .failure = WhenHidden::TakesIn,
                 .noSession = WhenHidden::Stays,
                 .quiet = true},
    });
}

// The day's lists: their own token (the newest day chosen decides) and loading flag. A screen hidden meanwhile
// is left as it is, unless the session is missing.
QCoro::Task<> ActivitiesScreenState::fetchActivitiesForDate(QDate day) {
    if (m_childId.isEmpty() || m_classId.isEmpty()) co_return;
    // Local copies, captured by value below: the stored copy's key and the request keep naming the
    // same child and day even if the members change while the load waits.
    const QString classId = m_classId;
    const QString childId = m_childId;
    const QString text = dayText(day);
    auto loading = runOfflineLoad(this, {
        .copy = {.key = [classId, childId, day](const UserSession&) { return activitiesKey(classId, childId, day); },
                 .fetch = [classId, childId, text](UserSession session) {
                     return fetchDayRecord(std::move(session), classId, text, childId);
                 },
                 .check = &ActivitiesScreenState::isDayRecord},
        .show =
            [this](const OfflineLoadResult& result) {
                switch (result.outcome) {
                case Outcome::Fresh:
                    // A fresh record clears the offline mark; the stored copy below fills the
                    // lists in the same way but sets it, so the view can tell the two apart.
                    setLists(result.data);
                    m_offline = false;
                    m_lastUpdate = result.lastUpdate;
                    break;
                case Outcome::Copy:
                    setLists(result.data);
                    m_offline = true;
                    m_lastUpdate = result.lastUpdate;
                    break;
                case Outcome::NoCopy:
                    // Neither server nor stored copy: the lists are emptied so that another day's
                    // rows do not stay under this one, and the offline mark makes emptyMessage
                    // speak of connecting first.
                    clearLists();
                    m_offline = true;
                    break;
                case Outcome::Failed:
                case Outcome::Unchanged:  // a stored record of the wrong shape counts as no record
                    // The lists are emptied here as well, but the offline mark and the last update
                    // keep their earlier values.
                    clearLists();
                    break;
                case Outcome::NoSession:
                    // Without a session the lists stay as they are.
                    break;
                }
            },
        .ended =
            [this] {
                // Done once here for all the outcomes above, since the cards are derived from the
                // lists and do not follow them by themselves.
                rebuildEntries();
                Q_EMIT changed();
            },
        .requests = &m_dayRequests,
        .loadingFlag = [this](bool on) { setDayLoading(on); },
        .rule = LoadRule::hiddenAnswersStay(),
    });
    co_await std::move(loading);
}

// The two side lists: loaded without the loading flag, left as they were on a failure (no notice) and on a
// screen hidden meanwhile.
constexpr LoadRule kSideList{.newestOnly = false, .showsLoading = false, .answer = WhenHidden::Stays};

// Loads the suspension periods of the whole school, used only to label homework due dates. They
// are distinct from the day's own Suspensions list, which gives the holiday entries.
QCoro::Task<> ActivitiesScreenState::fetchSuspensions() {
    return runLoad<Json>(this, {
        .ask = [](const UserSession& session) { return ApiClient::instance().fetchSchoolSuspensions(session); },
        .show =
            [this](Json rows) {
                // The day's homework may already be on screen without its suffixes, as the two
                // loads overlap; the rebuild adds them.
                m_schoolSuspensions.assign(rows.begin(), rows.end());
                rebuildEntries();
                Q_EMIT changed();
            },
        .ready = [](const UserSession& session) { return usable(session); },
        .rule = kSideList,
    });
}

// Online, the server's rows are taken and stored; offline, the stored copy is read. An empty
// optional from either path means nothing usable, and show then leaves the present list alone.
QCoro::Task<> ActivitiesScreenState::fetchUpcomingInterrogations() {
    return runLoad<std::optional<Json>>(this, {
        .ask = [this](const UserSession& session) -> QCoro::Task<std::optional<Json>> {
            // The guard is taken before the first wait and tested right after it, because the
            // screen may be gone by the time the connectivity answer arrives.
            auto guard = alive();
            // Copied before the wait, so the key and the request are about the same class. The key
            // holds no child id: children of one class share this copy.
            const QString classId = m_classId;
            const QString key = classId + u"_upcoming_interrogations"_s;
            auto asking = ConnectivityService::instance().isOnline();
            const bool online = co_await std::move(asking);
            stopUnless(guard);
            if (online) {
                Json params = Json::object();
                params["p_class_id"] = toStd(classId);
                params["p_role"] = toStd(session.role);
                params["p_school_id"] = toStd(session.schoolId);
                params["p_user_id"] = toStd(session.userId);
                auto calling = ApiClient::instance().rpc(u"query_upcoming_interrogations"_s, std::move(params), session);
                Json rows = co_await std::move(calling);
                if (!isListOfObjects(rows)) co_return std::nullopt;  // another shape: ignored, the copy stays
                // Stored only after the shape check, so a reply of another shape cannot overwrite
                // a good copy.
                CacheService().saveJson(key, rows);
                co_return rows;
            }
            CacheService cache;
            auto copying = cache.loadFromCache(key);
            const std::optional<Json> copy = co_await std::move(copying);
            // The stored copy gets the same shape check as a live reply, because show and
            // rebuildEntries expect a list of objects.
            if (!copy || !isListOfObjects(*copy)) co_return std::nullopt;
            co_return copy;
        },
        .show =
            [this](std::optional<Json> rows) {
                // Nothing usable: the previous interrogations stay, and no rebuild is needed.
                if (!rows) return;
                m_upcoming.assign(rows->begin(), rows->end());
                rebuildEntries();
                Q_EMIT changed();
            },
        .ready = [this](const UserSession&) { return !m_classId.isEmpty(); },
        .rule = kSideList,
    });
}

// Replaces every list, so a kind absent from the new record becomes empty instead of keeping the
// previous day's rows.
void ActivitiesScreenState::setLists(const Json& record) {
    for (std::size_t i = 0; i < m_lists.size(); ++i) m_lists[i] = recordList(record, List(i));
}

void ActivitiesScreenState::clearLists() {
    for (auto& list : m_lists) list.clear();
}

void ActivitiesScreenState::setDayLoading(bool on) {
    // An unchanged flag emits nothing, which spares the view a needless refresh.
    if (m_dayLoading == on) return;
    m_dayLoading = on;
    Q_EMIT changed();
}

// ---------------------------------------------------------------------------------------------------------
// Calendar

void ActivitiesScreenState::onDaySelected(QDate selectedDay, QDate focusedDay) {
    // Day 7 is Sunday in Qt. It is refused before anything changes, so the earlier selection and
    // its lists stay.
    if (!selectedDay.isValid() || selectedDay.dayOfWeek() == 7) return;
    m_selectedDay = selectedDay;
    // An invalid focused day falls back to the selected one, so the calendar is not handed an
    // invalid date.
    m_focusedDay = focusedDay.isValid() ? focusedDay : selectedDay;
    m_calendar.setSelectedDay(m_selectedDay);
    m_calendar.setFocusedDay(m_focusedDay);
    // m_lists still holds the previous load's rows here. The rebuild applies the new day to the
    // tests that depend on it, homework due that day and the upcoming filter, until the load
    // started below brings its own lists.
    rebuildEntries();
    Q_EMIT changed();
    fetchActivitiesForDate(m_selectedDay);
}

// Turning the calendar's page moves the focus only: the selected day and its lists stay, and
// nothing is loaded.
void ActivitiesScreenState::onPageChanged(QDate focusedDay) {
    if (!focusedDay.isValid()) return;
    m_focusedDay = focusedDay;
    m_calendar.setFocusedDay(focusedDay);
    Q_EMIT changed();
}

void ActivitiesScreenState::tapEntry(int index) {
    // The index comes from the view, and the rows may have been replaced by a shorter list, so it
    // is checked before use.
    if (!m_entries.validIndex(index)) return;
    const QString notice = rows::text(m_entries.row(index), {"notice"});
    // Headings and ordinary cards have an empty notice and ignore the tap; only homework due on
    // the selected day carries one.
    if (notice.isEmpty()) return;
    NoticeHost::instance().show(noticeView(), notice, QColor::fromRgba(kDarkBlue), 3000);
}

// ---------------------------------------------------------------------------------------------------------
// What the view shows

QString ActivitiesScreenState::lastUpdateText() const { return OfflineBanner::formatDate(m_lastUpdate); }

// Judged on the loaded rows, not on the entries built from them. The school-wide suspensions do
// not count, since they only add a suffix to homework cards.
bool ActivitiesScreenState::showEmpty() const {
    for (const auto& list : m_lists)
        if (!list.empty()) return false;
    return m_upcoming.empty();
}

// The offline mark set by the latest day load chooses between "no data without a connection" and
// "nothing recorded that day"; emptyIcon follows the same mark.
QString ActivitiesScreenState::emptyMessage() const {
    return m_offline ? u"Aucune donnée disponible - connectez-vous une première fois pour activer le mode hors ligne"_s
                     : u"Aucune activité enregistrée ce jour"_s;
}

QString ActivitiesScreenState::emptyIcon() const { return m_offline ? u"cloud_off"_s : u"calendar_today"_s; }

// Builds the entire list afresh from the members, without asking or waiting for anything, so it
// may be called after any change to its inputs. The order of the blocks is the order on screen,
// and a block whose list is empty adds no heading.
void ActivitiesScreenState::rebuildEntries() {
    std::vector<Json> out;
    // This is the selected day, not the current date: the "aujourd'hui" texts of homework cards
    // follow the calendar's selection.
    const QString today = dayText(m_selectedDay);

    for (const Json& row : list(Suspensions))
        out.push_back(entry("holiday", rows::text(row, {"type_data"}, u"Férié / Vacances"_s), {}, kDarkOrange,
                            "event_busy"));

    if (!list(Attendance).empty()) {
        // Only the first attendance row is read, so the day has at most one presence card. A
        // missing or unknown status keeps the grey "Non renseigné".
        const QString status = rows::text(list(Attendance).front(), {"status"});
        QString subtitle = u"Non renseigné"_s;
        QRgb colour = kGrey;
        if (status == u"present") subtitle = u"Présent"_s, colour = kDarkGreen;
        else if (status == u"absent") subtitle = u"Absent"_s, colour = kDarkRed;
        else if (status == u"late") subtitle = u"Retard"_s, colour = kBrown;
        else if (status == u"excused") subtitle = u"Excusé"_s, colour = kBlue;
        out.push_back(entry("card", u"Présence"_s, subtitle, colour, "how_to_reg"));
    }

    if (!list(Discipline).empty()) {
        out.push_back(headingEntry(u"Discipline"_s));
        for (const Json& row : list(Discipline)) {
            const QString type = textForm(row, "type_data");
            // The type's own text is the title, dark red by default, so an unlisted type still
            // gets a card. "Retard" alone is retitled, which keeps it apart from the late status
            // on the presence card.
            QString title = type;
            QRgb colour = kDarkRed;
            if (type == u"Exclusion") colour = kDarkestRed;
            else if (type == u"Renvoi") colour = kRenvoiRed;
            else if (type == u"Convocation") colour = kBlueGrey;
            else if (type == u"Retard") title = u"Retard disciplinaire"_s, colour = kBrown;
            // For discipline rows the subtitle, shown as the reason, is taken from "subject_name",
            // the member that names the subject in the other cards.
            out.push_back(entry("card", title, rows::text(row, {"subject_name"}, u"Aucun motif renseigné"_s), colour,
                                "gavel"));
        }
    }

    if (!list(Homework).empty()) {
        out.push_back(headingEntry(u"Devoirs"_s));
        for (const Json& row : list(Homework)) {
            const QString subject = subjectOf(row);
            const QString due = textForm(row, "due_date");
            // A due date inside a school suspension gets the period's label in brackets: a label
            // "Vacances" adds " (Vacances)" after the date.
            const std::optional<QString> label = getSuspensionLabel(due, m_schoolSuspensions);
            const QString suffix = label ? u" ("_s + *label + u")"_s : QString();
            // Compared as text, so only a due date written exactly as dayText writes the day takes
            // this branch; anything else gets the card with both dates.
            if (due == today) {
                out.push_back(entry("card", subject, u"Devoir à rendre aujourd'hui"_s + suffix, kDarkRed,
                                    "report_problem", u"Aujourd'hui est le jour de remise pour : "_s + subject));
            } else {
                out.push_back(entry("card", subject,
                                    u"Donné le : "_s + formatDateString(textForm(row, "date_given")) +
                                        u"\nÀ rendre le : "_s + formatDateString(due) + suffix,
                                    kDarkBlue, "menu_book"));
            }
        }
    }

    if (!list(InterrogationsAnnounced).empty()) {
        out.push_back(headingEntry(u"Avis d'interrogation"_s));
        for (const Json& row : list(InterrogationsAnnounced))
            out.push_back(entry("card", subjectOf(row),
                                u"Le professeur a signalé une interrogation prévue le "_s +
                                    formatDateString(textForm(row, "due_date")),
                                kViolet, "campaign"));
    }

    if (!list(Tests).empty()) {
        // Tests and InterrogationsToday are separate lists, each with its own heading of the same
        // wording; the cards tell one already given from one still planned.
        out.push_back(headingEntry(u"Interrogations"_s));
        for (const Json& row : list(Tests))
            out.push_back(entry("card", subjectOf(row), u"Interrogation donnée aujourd'hui"_s, kBrown, "quiz"));
    }

    if (!list(InterrogationsToday).empty()) {
        out.push_back(headingEntry(u"Interrogations"_s));
        for (const Json& row : list(InterrogationsToday))
            out.push_back(entry("card", subjectOf(row), u"Interrogation prévue aujourd'hui !"_s, kViolet, "assignment"));
    }

    if (!m_upcoming.empty()) {
        out.push_back(headingEntry(u"Interrogations à venir"_s));
        for (const Json& row : m_upcoming) {
            const QString planned = textForm(row, "scheduled_date");
            // An interrogation planned for the selected day is left out of the upcoming cards.
            // Choosing another day brings it back, as onDaySelected rebuilds the list.
            if (planned == today) continue;
            QString subtitle = u"Prévue le "_s + formatDateString(planned);
            const QString teacher = textForm(row, "teacher_name");
            // Teacher and description each add a line only when present, so a row without them
            // shows the date alone and no empty lines.
            if (!teacher.isEmpty()) subtitle += u"\nProf : "_s + teacher;
            const QString description = textForm(row, "description");
            if (!description.isEmpty()) subtitle += QLatin1Char('\n') + description;
            out.push_back(entry("card", subjectOf(row), subtitle, kViolet, "event"));
        }
    }
    // The rows are swapped in together once complete, so the view does not see a partly built
    // list.
    m_entries.replaceRows(std::move(out));
}

}  // namespace tavrin::parent

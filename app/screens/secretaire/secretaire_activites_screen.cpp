/*
 * Loads one day's classes and activities, joins them by class name and flattens the result into a
 * single list of header, entry and empty rows. Choosing a day or tapping a filter updates the
 * state first, then starts a load that works on its own copy of day and filter. Turning the
 * calendar's month only moves the focused day. The filter is applied to the replies here and is
 * not sent to the backend. The calendar model and the two day members must be kept equal, so each
 * handler writes both.
 */
#include "screens/secretaire/secretaire_activites_screen.h"

#include "core/days.h"
#include "core/row_reader.h"
#include "kit/screen_load.h"
#include "screens/parent/parent_activities_screen.h"
#include "services/api_client.h"
#include "services/session_service.h"

#include <QColor>
#include <map>

namespace tavrin::secretaire {

namespace {

using namespace Qt::StringLiterals;

// These labels are both the chip texts and the filter values: selectFilter accepts only them and
// keeps compares with them, so changing one changes both.
const QString kAll = u"Tous"_s;
const QString kHomework = u"Devoir"_s;
const QString kTest = u"Interrogation"_s;
const QString kHomeworkType = u"homework"_s;

// Gives the colour with its alpha first, in small letters: 0xFF1E3A8A becomes "#ff1e3a8a".
QString colourText(QRgb colour) { return QColor::fromRgba(colour).name(QColor::HexArgb); }

// The fallback is the same text that buildRows gives a class without "nom", so activities with no
// class name are listed under such a class if there is one.
QString classNameOf(const Json& activity) { return rows::text(activity, {"class_name"}, u"Sans classe"_s); }

Json headerRow(const QString& name) {
    Json row = Json::object();
    row["kind"] = "header";
    row["className"] = toStd(name);
    return row;
}

Json emptyRow(const QString& name) {
    Json row = Json::object();
    row["kind"] = "empty";
    row["className"] = toStd(name);
    row["emptyText"] = toStd(u"Aucune action pédagogique aujourd'hui"_s);
    return row;
}

// The badge ignores letter case while the due line does not. A type "Homework" gets the "Devoir"
// badge and the homework colour, but its dueLine stays empty even when "due_date" is set.
Json entryRow(const Json& activity) {
    const QString type = ActivitesScreenState::typeOf(activity);
    const bool homeworkBadge = type.toLower() == kHomeworkType;
    Json row = Json::object();
    row["kind"] = "entry";
    row["className"] = toStd(classNameOf(activity));
    row["subjectName"] = toStd(rows::text(activity, {"subject_name"}, u"Matière"_s));
    row["teacherLine"] = toStd(u"Prof : "_s + rows::text(activity, {"teacher_name"}, u"Professeur"_s));
    row["badgeText"] = toStd(homeworkBadge ? u"Devoir"_s : u"Interro"_s);
    row["badgeColor"] = toStd(colourText(homeworkBadge ? ActivitesScreenState::homeworkColour : ActivitesScreenState::testColour));
    QString due;
    if (type == kHomeworkType) {
        if (const std::optional<QString> text = rows::optText(activity, {"due_date"}))
            due = u"À rendre le : "_s + parent::ActivitiesScreenState::formatDateString(*text);
    }
    row["dueLine"] = toStd(due);
    return row;
}

Json sessionParams(const UserSession& session) {
    Json p = Json::object();
    p["p_role"] = toStd(session.role);
    p["p_school_id"] = toStd(session.schoolId);
    p["p_user_id"] = toStd(session.userId);
    return p;
}

}  // namespace

ActivitesScreenState::ActivitesScreenState(QObject* parent)
    : ScreenState(parent),
      m_filter(kAll),
      m_rows({RowListModel::field("kind", {"kind"}), RowListModel::field("className", {"className"}),
              RowListModel::field("subjectName", {"subjectName"}), RowListModel::field("teacherLine", {"teacherLine"}),
              RowListModel::field("badgeText", {"badgeText"}), RowListModel::field("badgeColor", {"badgeColor"}, u"#00000000"_s),
              RowListModel::field("dueLine", {"dueLine"}), RowListModel::field("emptyText", {"emptyText"})}) {
    // The calendar receives its first days before its signals are connected, so setting them
    // cannot reach the handlers below and start a load ahead of onStart.
    setLoading(true);
    m_selectedDay = days::localToday();
    m_focusedDay = m_selectedDay;
    m_calendar.setFocusedDay(m_focusedDay);
    m_calendar.setSelectedDay(m_selectedDay);
    connect(&m_calendar, &TavTableCalendarModel::daySelected, this, &ActivitesScreenState::onDaySelected);
    connect(&m_calendar, &TavTableCalendarModel::pageChanged, this, &ActivitesScreenState::onPageChanged);
}

ActivitesScreenState::~ActivitesScreenState() = default;

QString ActivitesScreenState::typeOf(const Json& activity) {
    return rows::optText(activity, {"activity_type"}).value_or(kHomeworkType);
}

// A filter that is neither of the two named ones keeps everything; this is how "Tous" works.
bool ActivitesScreenState::keeps(const QString& filter, const Json& activity) {
    if (filter == kHomework) return typeOf(activity) == kHomeworkType;
    if (filter == kTest) return typeOf(activity) != kHomeworkType;
    return true;
}

// The groups hold pointers into the activities, which must stay unchanged until the rows are
// built; the rows returned are copies. For classes A and B and activities of A, A and C, the
// result is header A, two entries, header B, one empty row; C is dropped. Two classes of the same
// name would each list the same group.
std::vector<Json> ActivitesScreenState::buildRows(const Json& classes, const Json& activities, const QString& filter) {
    std::map<QString, std::vector<const Json*>> groups;
    if (activities.is_array()) {
        for (const Json& activity : activities)
            if (keeps(filter, activity)) groups[classNameOf(activity)].push_back(&activity);
    }
    std::vector<Json> out;
    // Without a list of classes there are no rows at all, even when activities came back.
    if (!classes.is_array()) return out;
    for (const Json& klass : classes) {
        const QString name = rows::text(klass, {"nom"}, u"Sans classe"_s);
        out.push_back(headerRow(name));
        const auto group = groups.find(name);
        if (group == groups.end() || group->second.empty()) {
            out.push_back(emptyRow(name));
            continue;
        }
        for (const Json* activity : group->second) out.push_back(entryRow(*activity));
    }
    return out;
}

QString ActivitesScreenState::headingText(QDate day) { return parent::ActivitiesScreenState::headingText(day); }

QStringList ActivitesScreenState::filters() const { return {kAll, kHomework, kTest}; }

void ActivitesScreenState::onStart() { fetchData(); }

// The days are stored before dayChanged, because the heading is computed from the selected day,
// and before fetchData, which copies it. An invalid focused day falls back to the selected one.
void ActivitesScreenState::onDaySelected(QDate selectedDay, QDate focusedDay) {
    if (!selectedDay.isValid()) return;
    m_selectedDay = selectedDay;
    m_focusedDay = focusedDay.isValid() ? focusedDay : selectedDay;
    m_calendar.setSelectedDay(m_selectedDay);
    m_calendar.setFocusedDay(m_focusedDay);
    Q_EMIT dayChanged();
    fetchData();
}

// No signal and no load: the heading and the rows depend on the selected day only.
void ActivitesScreenState::onPageChanged(QDate focusedDay) {
    if (!focusedDay.isValid()) return;
    m_focusedDay = focusedDay;
    m_calendar.setFocusedDay(focusedDay);
}

// An unknown label is ignored. Tapping the current chip emits nothing but still reloads, which
// serves as a refresh.
void ActivitesScreenState::selectFilter(const QString& label) {
    if (!filters().contains(label)) return;
    if (label != m_filter) {
        m_filter = label;
        Q_EMIT filterChanged();
    }
    fetchData();
}

namespace {

// The school's classes, then the day's activities; nothing more is asked once the screen went away.
QCoro::Task<std::pair<Json, Json>> askDay(ScreenGuard guard, UserSession session, QDate day) {
    Json classParams = Json::object();
    classParams["p_school_id"] = toStd(session.schoolId);
    classParams["p_role"] = toStd(session.role);
    classParams["p_user_id"] = toStd(session.userId);
    auto classesCall = ApiClient::instance().rpc(u"get_classes_by_school"_s, std::move(classParams), session);
    Json classes = co_await std::move(classesCall);
    // The screen may have gone during the wait, so the guard is checked before the second request
    // is made.
    stopUnless(guard);
    Json activityParams = Json::object();
    activityParams["p_date"] = toStd(days::dayText(day));
    // The parameters need a named variable: items() refers to the object it is called on, and a
    // temporary would be destroyed before the loop runs.
    const Json three = sessionParams(session);
    for (const auto& [key, value] : three.items()) activityParams[key] = value;
    auto activitiesCall =
        ApiClient::instance().rpc(u"query_pedagogic_activities_by_class"_s, std::move(activityParams), session);
    Json activities = co_await std::move(activitiesCall);
    co_return std::pair<Json, Json>{std::move(classes), std::move(activities)};
}

}  // namespace

// A failure ends the loading with no notice; an answer or a failure met once the screen is hidden is left aside.
QCoro::Task<> ActivitesScreenState::fetchData() {
    // Day and filter are copied now, so a reply is filtered by the choice that started this load
    // even if the user taps another chip meanwhile.
    const QDate day = m_selectedDay;
    const QString filter = m_filter;
    return runLoad<std::pair<Json, Json>>(this, {
        .ask = [this, day](const UserSession& session) { return askDay(alive(), session, day); },
        .show = [this, filter](std::pair<Json, Json> reply) { m_rows.setRows(buildRows(reply.first, reply.second, filter)); },
        .rule = LoadRule::hiddenAnswersStay(),
    });
}

}  // namespace tavrin::secretaire

/*
 * Loads one month of notifications, groups them by day and flattens the groups into heading and
 * card rows. The start, a month step and a foreground push message all go through
 * chargerNotifications to load, which stores the raw rows with the month they belong to and then
 * has rebuildEntries derive the view's rows. Two clocks are in play: month limits and day headings
 * follow the device's local time, while the hour on a card and its "today" flag follow Kinshasa.
 */
#include "screens/parent/parent_notifications_screen.h"

#include "core/days.h"
#include "core/iso_time.h"
#include "core/utils/date_formatter.h"
#include "core/row_reader.h"
#include "models/notification_model.h"
#include "core/clock.h"
#include "kit/screen_load.h"
#include "platform/push_messaging.h"
#include "services/api_client.h"
#include "services/session_service.h"

namespace tavrin::parent {

namespace {

using namespace Qt::StringLiterals;

Json headingRow(const QString& label) {
    Json row = Json::object();
    row["kind"] = "heading";
    row["title"] = toStd(label);
    return row;
}

}  // namespace

NotificationsScreenState::NotificationsScreenState(QObject* parent)
    : ScreenState(parent),
      m_entries({RowListModel::field("kind", {"kind"}), RowListModel::field("title", {"title"}),
                 RowListModel::field("body", {"body"}), RowListModel::field("time", {"time"}),
                 RowListModel::computed("today", [](const Json& row) { return QVariant(rows::flag(row, {"today"})); })}) {
    // One reading of the clock gives both fields, so month and year cannot come from either side
    // of a New Year's midnight.
    const QDate today = days::localToday();
    m_month = today.month();
    m_year = today.year();
}

NotificationsScreenState::~NotificationsScreenState() = default;

// Passing this as the connection's context makes Qt drop it when the object is destroyed, so the
// lambda cannot run on a dead screen.
void NotificationsScreenState::onStart() {
    // Every foreground message reloads the month shown while the model exists; its content is not read.
    connect(&PushMessaging::instance(), &PushMessaging::foregroundMessage, this,
            [this](const QVariantMap&) { chargerNotifications(); });
    chargerNotifications();
}

// ---------------------------------------------------------------------------------------------------------
// Pure rules

const QStringList& NotificationsScreenState::monthNames() {
    static const QStringList names{u"Janvier"_s, u"Février"_s, u"Mars"_s,     u"Avril"_s,   u"Mai"_s,      u"Juin"_s,
                                   u"Juillet"_s, u"Août"_s,    u"Septembre"_s, u"Octobre"_s, u"Novembre"_s, u"Décembre"_s};
    return names;
}

// Monday comes first to match QDate::dayOfWeek, which counts from 1 for Monday; getDateLabel
// subtracts one to index this list.
const QStringList& NotificationsScreenState::weekdayNames() {
    static const QStringList names{u"Lundi"_s,    u"Mardi"_s,  u"Mercredi"_s, u"Jeudi"_s,
                                   u"Vendredi"_s, u"Samedi"_s, u"Dimanche"_s};
    return names;
}

const QStringList& NotificationsScreenState::monthShortNames() {
    static const QStringList names{u"jan"_s,  u"fév"_s,  u"mar"_s, u"avr"_s, u"mai"_s, u"juin"_s,
                                   u"juil"_s, u"août"_s, u"sep"_s, u"oct"_s, u"nov"_s, u"déc"_s};
    return names;
}

QString NotificationsScreenState::monthLabel(int month, int year) {
    // QStringList::at needs a valid index, so a month outside 1 to 12 gives an empty label
    // instead.
    if (month < 1 || month > 12) return {};
    return monthNames().at(month - 1) + QLatin1Char(' ') + QString::number(year);
}

// Counting back from the next month's start avoids any month-length table: for December 2025 it
// goes to 1 January 2026, then to 31 December 2025 at 23:59:59.
std::pair<QDateTime, QDateTime> NotificationsScreenState::monthBounds(int month, int year) {
    const QDate first(year, month, 1);
    const QDateTime start = first.startOfDay(Qt::LocalTime);
    const QDateTime end = first.addMonths(1).startOfDay(Qt::LocalTime).addSecs(-1);
    return {start, end};
}

// The day must be valid, as an invalid one has weekday 0 and would index -1. The year is part of
// the label, so two different days never share one, which grouperParDate relies on.
QString NotificationsScreenState::getDateLabel(QDate day, QDate today) {
    if (day == today) return u"Aujourd'hui"_s;
    if (day == today.addDays(-1)) return u"Hier"_s;
    return weekdayNames().at(day.dayOfWeek() - 1) + QLatin1Char(' ') + QString::number(day.day()) +
           QLatin1Char(' ') + monthShortNames().at(day.month() - 1) + QLatin1Char(' ') + QString::number(day.year());
}

// The day can differ from the one written: "2025-03-05T23:30:00Z" on a device at UTC+1 is 6 March.
std::optional<QDate> NotificationsScreenState::localDayOf(const QString& createdAt) {
    const std::optional<QDateTime> time = parseIso8601(createdAt);
    if (!time) return std::nullopt;
    return time->toLocalTime().date();
}

std::vector<NotificationsScreenState::Group> NotificationsScreenState::grouperParDate(const std::vector<Json>& rows,
                                                                                      QDate today) {
    std::vector<Group> groups;
    for (const Json& row : rows) {
        auto it = row.is_object() ? row.find("created_at") : row.end();
        // A missing "created_at" becomes an empty text and the row drops out below. The parameter
        // rows does not hide the namespace here, since a name before "::" is looked up only among
        // scopes.
        const QString created = row.is_object() && it != row.end() ? rows::asText(*it) : QString();
        const std::optional<QDate> day = localDayOf(created);
        if (!day) continue;
        const QString label = getDateLabel(*day, today);
        // All groups are searched, not just the last, so rows of one day join even when the reply
        // does not keep them together.
        auto group = std::find_if(groups.begin(), groups.end(), [&](const Group& g) { return g.label == label; });
        if (group == groups.end()) {
            groups.push_back({label, {}});
            // push_back may move the groups and invalidate the iterator, so it is taken again.
            group = groups.end() - 1;
        }
        group->rows.push_back(row);
    }
    return groups;
}

// Both times are moved before their dates are compared: Kinshasa is at UTC+1, so 23:30 UTC on 4
// March already counts as 5 March.
bool NotificationsScreenState::isToday(const QDateTime& createdAt, const QDateTime& now) {
    return DateFormatter::toKinshasa(createdAt).date() == DateFormatter::toKinshasa(now).date();
}

QString NotificationsScreenState::bubbleTime(const QDateTime& createdAt) {
    const QDateTime k = DateFormatter::toKinshasa(createdAt);
    // Without this an invalid time would print -1 as its hour.
    if (!k.isValid()) return {};
    return QString::number(k.time().hour()) + QLatin1Char('h') +
           QStringLiteral("%1").arg(k.time().minute(), 2, 10, QLatin1Char('0'));
}

// ---------------------------------------------------------------------------------------------------------
// Months

bool NotificationsScreenState::estMoisActuel() const {
    // The clock is read at each call, so the limit of allerMoisSuivant moves on when a new month
    // begins with the app open.
    const QDate today = days::localToday();
    return m_month == today.month() && m_year == today.year();
}

void NotificationsScreenState::allerMoisPrecedent() {
    if (m_month == 1) {
        m_month = 12;
        --m_year;
    } else {
        --m_month;
    }
    // Sent before the load so that the month label follows the tap at once; the fields must
    // already be set, as load copies them.
    Q_EMIT changed();
    chargerNotifications();
}

void NotificationsScreenState::allerMoisSuivant() {
    if (estMoisActuel()) return;
    if (m_month == 12) {
        m_month = 1;
        ++m_year;
    } else {
        ++m_month;
    }
    Q_EMIT changed();
    chargerNotifications();
}

QString NotificationsScreenState::emptySubtitle() const { return u"pour "_s + getLabelMois(); }

void NotificationsScreenState::chargerNotifications() { load(); }

// An answer or a failure met once the screen is hidden is left aside; without a session the month ends as
// after a failure.
QCoro::Task<> NotificationsScreenState::load() {
    // Copied before any wait, because the parent can change month while the request is under way;
    // the answer is then filed under the month it was asked for.
    const int month = m_month;
    const int year = m_year;
    LoadRule rule = LoadRule::hiddenAnswersStay();
    rule.noSessionFails = true;
    return runLoad<Json>(this, {
        .ask =
            [month, year](const UserSession& session) {
                const auto [start, end] = monthBounds(month, year);
                return ApiClient::instance().fetchNotifications(session, start, end);
            },
        .show =
            [this, month, year](Json rows) {
                m_rows.assign(rows.begin(), rows.end());
                // The month moves with the rows; the failure branch relies on this to know whose
                // rows it holds.
                m_rowsMonth = month;
                m_rowsYear = year;
                rebuildEntries();
                Q_EMIT changed();
            },
        .failed =
            [this, month, year](std::exception_ptr) {
                // A failed reload of March keeps March's rows, while a failed step to February
                // clears them. The initial 0 and 0 match no real month, so a first failure also
                // lands here.
                if (m_rowsMonth != month || m_rowsYear != year) {
                    // Rows of another month never stay under this month's band.
                    m_rows.clear();
                    m_rowsMonth = month;
                    m_rowsYear = year;
                }
                rebuildEntries();
                Q_EMIT changed();
            },
        .rule = rule,
    });
}

// Does not emit changed; load does so after each call, once rows and month agree.
void NotificationsScreenState::rebuildEntries() {
    // Read once, so midnight passing during the loop cannot split the headings and flags between
    // two days.
    const QDateTime now = Clock::instance().now();
    std::vector<Json> out;
    for (const Group& group : grouperParDate(m_rows, now.toLocalTime().date())) {
        out.push_back(headingRow(group.label));
        for (const Json& row : group.rows) {
            Json card = Json::object();
            // The try is inside the loop, so one unreadable notification costs only its own card
            // and not the month.
            try {
                const NotificationModel n = NotificationModel::fromJson(row);
                card["kind"] = "card";
                card["title"] = toStd(n.title);
                card["body"] = toStd(n.body);
                card["time"] = toStd(bubbleTime(n.createdAt));
                // Can be true under "Hier": on a device at UTC, at 00:15 on 5 March, a
                // notification of 23:30 the evening before is 00:30 on 5 March in Kinshasa.
                card["today"] = isToday(n.createdAt, now);
            } catch (...) {
                card["kind"] = "blank";  // refused: an empty space under its heading
            }
            out.push_back(std::move(card));
        }
    }
    m_entries.setRows(std::move(out));
}

}  // namespace tavrin::parent

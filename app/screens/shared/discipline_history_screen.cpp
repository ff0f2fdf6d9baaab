/*
 * Shows one day of a school's discipline log and lets two roles delete actions from it. On start,
 * fetchUserRole finds the role that decides on the delete control while fetchLogs brings the whole
 * log, from the network or the offline copy. indexRows turns it into m_all, which holds every day,
 * and applyFilters derives the visible m_shown from m_all, m_shownDay and m_selectedType. A
 * deletion runs through deleteLog and deleteRow, which edits both lists itself and then the stored
 * copies. After a wait, the coroutines check the alive() guard before they touch the screen.
 */
#include "screens/shared/discipline_history_screen.h"

#include "components/offline_banner.h"
#include "core/days.h"
#include "platform/error_text.h"
#include "core/iso_time.h"
#include "core/utils/date_formatter.h"
#include "kit/offline_load.h"
#include "kit/ui_helpers.h"
#include "core/row_reader.h"
#include "core/clock.h"
#include "screens/parent/parent_activities_screen.h"
#include "services/api_client.h"
#include "services/cache_service.h"
#include "services/offline_loader.h"
#include "services/session_service.h"

#include <QColor>
#include <QLoggingCategory>
#include <algorithm>

namespace tavrin {

namespace {

Q_LOGGING_CATEGORY(lcHistory, "tavrin.discipline_history")

using Outcome = OfflineLoadResult::Outcome;

// The chip that switches the type filter off. filterRows compares the selected type with this very
// text, so types(), the starting selection and the filter must share the constant.
const QString kAll = QStringLiteral("Tous");

// The row's "id" as it came; null when it has none.
Json idOf(const Json& row) {
    // The value keeps its JSON kind, so ids are compared strictly: the number 7 and the text "7"
    // are two different ids.
    if (!row.is_object()) return nullptr;
    const auto it = row.find("id");
    return it != row.end() ? *it : Json(nullptr);
}

bool hasId(const Json& row) { return !idOf(row).is_null(); }

// "created_at" when it is a text; nothing otherwise (a value of another kind cannot be read as a time).
std::optional<QString> createdAtText(const Json& row) {
    if (!row.is_object()) return std::nullopt;
    const auto it = row.find("created_at");
    if (it == row.end() || !it->is_string()) return std::nullopt;
    return toQString(it->get<std::string>());
}

// Keeps the alpha in front: 0xFF92400E becomes "#ff92400e".
QString colourText(QRgb colour) { return QColor::fromRgba(colour).name(QColor::HexArgb); }

// A colour at 12 % opacity laid over white, as the opaque colour it shows.
QColor badgeTint(QRgb colour) {
    // Each channel is mixed on its own, with white as 255. For 0xFF92400E, red 146 gives 17.52 +
    // 224.4 = 241.92, so 242; green 64 gives 232 and blue 14 gives 226.
    const auto over = [](int channel) { return qRound(channel * 0.12 + 255 * 0.88); };
    return QColor(over(qRed(colour)), over(qGreen(colour)), over(qBlue(colour)));
}

}  // namespace

// The roles are computed from the raw rows. "deletable" also reads m_role, which is unset until
// fetchUserRole ends; that is why the role's arrival has to refresh the whole list.
DisciplineHistoryScreenState::DisciplineHistoryScreenState(QObject* parent)
    : ScreenState(parent),
      m_shown({RowListModel::computed("headline",
                                      [](const Json& row) {
                                          return QVariant(rows::text(row, {"student_name"}, QStringLiteral("Inconnu")) +
                                                          QStringLiteral(" (") +
                                                          rows::text(row, {"class_name"}, QStringLiteral("—")) +
                                                          QLatin1Char(')'));
                                      }),
               RowListModel::field("typeText", {"type_action"}),
               RowListModel::computed("typeColor",
                                      [](const Json& row) {
                                          return QVariant(colourText(typeColour(rows::text(row, {"type_action"}))));
                                      }),
               // The badge's background: the type's colour at 12 % over the card's white, as one opaque colour
               // (worked out here, not per card in QML; the badge's text is then drawn on no blended layer).
               RowListModel::computed("typeTint",
                                      [](const Json& row) { return QVariant(badgeTint(typeColour(rows::text(row, {"type_action"})))); }),
               RowListModel::field("motif", {"motif"}),
               RowListModel::computed("author",
                                      [](const Json& row) {
                                          return QVariant(QStringLiteral("Par : ") +
                                                          rows::text(row, {"author_name"}, QStringLiteral("Automatique")));
                                      }),
               RowListModel::computed("timeText",
                                      [](const Json& row) {
                                          return QVariant(formatTime(createdAtText(row).value_or(QString())));
                                      }),
               RowListModel::computed("deletable",
                                      [this](const Json& row) { return QVariant(mayDelete(m_role) && hasId(row)); })},
              this),
      m_selectedType(kAll) {
    // Loading is on from construction, before onStart has asked for anything, so an empty list is
    // not taken for a day without actions.
    setLoading(true);
    // The calendar starts on the device's date; the first list is the clock's Kinshasa day.
    m_selectedDay = days::localToday();
    m_focusedDay = m_selectedDay;
    // This can differ from the selected day. With a device set to UTC at 23:30 on 4 March, the
    // calendar selects 4 March, while the list shows 5 March, since Kinshasa is one hour ahead.
    m_shownDay = DateFormatter::toKinshasa(Clock::instance().now()).date();
    m_calendar.setFocusedDay(m_focusedDay);
    m_calendar.setSelectedDay(m_selectedDay);
    // A tapped day changes the list; a turned page only moves the calendar's month.
    connect(&m_calendar, &TavTableCalendarModel::daySelected, this, &DisciplineHistoryScreenState::selectDay);
    connect(&m_calendar, &TavTableCalendarModel::pageChanged, this, &DisciplineHistoryScreenState::changePage);
}

const QStringList& DisciplineHistoryScreenState::types() {
    // Built once and returned by reference. changeTypeFilter accepts nothing outside this list, so
    // a new type has to be added here before its chip can work.
    static const QStringList list{kAll, QStringLiteral("Retard"), QStringLiteral("Convocation"),
                                  QStringLiteral("Renvoi"), QStringLiteral("Exclusion")};
    return list;
}

// Both the load and the deletion build the key here, so that a deletion rewrites the very copy the
// next offline load reads. School "s1" and user "u7" give "s1_u7_discipline_logs".
QString DisciplineHistoryScreenState::cacheKey(const UserSession& session) {
    return session.schoolId + QLatin1Char('_') + session.userId + QStringLiteral("_discipline_logs");
}

std::optional<QDate> DisciplineHistoryScreenState::kinshasaDay(const QString& createdAt) {
    // Held in a named variable because the view passed on below points into its bytes.
    const QByteArray utf8 = createdAt.toUtf8();
    return dayAtUtcOffset(std::string_view(utf8.constData(), std::size_t(utf8.size())), DateFormatter::kinshasaOffset);
}

// Takes the rows by value so that each one can be moved into its entry instead of copied. A reply
// that is not a list gives an empty log.
std::vector<DisciplineHistoryScreenState::LogRow> DisciplineHistoryScreenState::indexRows(Json rows) {
    std::vector<LogRow> out;
    if (!rows.is_array()) return out;
    out.reserve(rows.size());
    for (Json& row : rows) {
        if (!row.is_object()) continue;
        LogRow entry;
        // Read from the row's own UTF-8 text, with no copy and no QDateTime for a time with a zone.
        if (const auto it = row.find("created_at"); it != row.end() && it->is_string())
            entry.day = dayAtUtcOffset(it->get_ref<const std::string&>(), DateFormatter::kinshasaOffset);
        // The type kept as the row's own UTF-8 (the four types fit in a string's own storage: no allocation).
        if (const auto it = row.find("type_action"); it != row.end() && !it->is_null())
            entry.type = it->is_string() ? it->get_ref<const std::string&>() : rows::asText(*it).toStdString();
        // Moved last: the day and the type above are read from the row, which is emptied here.
        entry.row = std::move(row);
        out.push_back(std::move(entry));
    }
    return out;
}

// A row without a readable day matches no day and is thus not shown under any filter, yet it stays
// in m_all and in the saved copy. The type is compared exactly, case included.
std::vector<Json> DisciplineHistoryScreenState::filterRows(const std::vector<LogRow>& rows, QDate day,
                                                           const QString& type) {
    const bool everyType = type == kAll;
    const std::string wanted = type.toStdString();
    std::vector<Json> out;
    for (const LogRow& entry : rows)
        if (entry.day && *entry.day == day && (everyType || entry.type == wanted)) out.push_back(entry.row);
    return out;
}

// The time is brought to UTC first, whatever zone the text carried, and formatHeure turns it into
// the Kinshasa hour.
QString DisciplineHistoryScreenState::formatTime(const QString& createdAt) {
    const std::optional<QDateTime> time = parseIso8601(createdAt);
    return time ? DateFormatter::formatHeure(time->toUTC()) : QString();
}

QRgb DisciplineHistoryScreenState::typeColour(const QString& type) {
    if (type == QLatin1String("Retard")) return 0xFF92400E;
    if (type == QLatin1String("Convocation")) return 0xFF1E3A8A;
    if (type == QLatin1String("Renvoi") || type == QLatin1String("Exclusion")) return 0xFF991B1B;
    return 0xFF9CA3AF;
}

// Works on a copy and leaves the caller's record alone. Entries without an id are kept, because
// deleteRow passes a non-null id. With id 9, the list [{"id":4},{"id":9}] becomes [{"id":4}].
std::optional<Json> DisciplineHistoryScreenState::withoutAction(const Json& record, const Json& id) {
    if (!record.is_object()) return std::nullopt;
    Json copy = record;  // keeps every member where it was
    const auto it = copy.find("discipline");
    Json list = Json::array();
    if (it != copy.end() && !it->is_null()) {
        if (!it->is_array()) return std::nullopt;  // not a record this screen can rewrite: left alone
        for (const Json& entry : *it)
            if (idOf(entry) != id) list.push_back(entry);
    }
    copy["discipline"] = std::move(list);
    return copy;
}

// An unset role, as before fetchUserRole has ended or without a session, may not delete. The
// column "deletable" and deleteLog both ask here, so the control and the action follow one rule.
bool DisciplineHistoryScreenState::mayDelete(const std::optional<QString>& role) {
    return role && (*role == QLatin1String("Secretaire_Prefet") || *role == QLatin1String("Directeur_Discipline"));
}

QString DisciplineHistoryScreenState::lastUpdateText() const { return OfflineBanner::formatDate(m_lastUpdate); }

QString DisciplineHistoryScreenState::emptyText() const {
    return m_offline
        ? QStringLiteral("Aucune donnée disponible - connectez-vous une première fois pour activer le mode hors ligne")
        : QStringLiteral("Aucune action disciplinaire ce jour.");
}

QString DisciplineHistoryScreenState::emptyIcon() const {
    return m_offline ? QStringLiteral("cloud_off") : QStringLiteral("event_note");
}

// Neither task waits for the other and they may end in either order. If the rows come first,
// fetchUserRole refreshes them; if the role comes first, the rows find it in place.
void DisciplineHistoryScreenState::onStart() {
    fetchUserRole();
    fetchLogs();
}

QCoro::Task<> DisciplineHistoryScreenState::fetchUserRole() {
    auto guard = alive();
    auto reading = SessionService::instance().get();
    const std::optional<UserSession> session = co_await std::move(reading);
    // Without a session m_role stays unset, so no card offers a deletion.
    if (!guard || !session) co_return;
    m_role = session->role;
    m_shown.refreshAll();
    Q_EMIT changed();
}

// Filters by m_shownDay, not by the calendar's m_selectedDay; the two may differ until a day is
// tapped.
void DisciplineHistoryScreenState::applyFilters() { m_shown.replaceRows(filterRows(m_all, m_shownDay, m_selectedType)); }

QCoro::Task<> DisciplineHistoryScreenState::fetchLogs() {
    // The loader picks the source and hands back one outcome, and the switch turns that into
    // screen state. In each case that changes m_all the filter runs again, so the cards do not lag
    // behind the log.
    return runOfflineLoad(this, {
        .copy = {.key = &DisciplineHistoryScreenState::cacheKey,
                 .fetch = [](UserSession session) { return ApiClient::instance().fetchDisciplineLogs(std::move(session)); },
                 .check = &isListOfObjects,
                 .anySession = true},  // only a missing session stops; an incomplete one fails and falls back
        .show =
            [this](OfflineLoadResult result) {
                switch (result.outcome) {
                case Outcome::Fresh:
                    m_all = indexRows(std::move(result.data));
                    applyFilters();
                    m_offline = false;
                    m_lastUpdate = Clock::instance().now();
                    break;
                case Outcome::Copy:  // offline, or silently in place of a failed fetch
                    m_all = indexRows(std::move(result.data));
                    applyFilters();
                    m_offline = true;
                    m_lastUpdate = result.lastUpdate;
                    break;
                // With neither network nor copy the log is emptied, and the offline flag makes
                // emptyText and emptyIcon explain why.
                case Outcome::NoCopy:
                    m_all.clear();
                    applyFilters();
                    m_offline = true;
                    break;
                // The rows, the offline flag and the last update stay as they were: an error
                // notice is shown over the list the user already had.
                case Outcome::Failed:
                case Outcome::Unchanged:
                    UiHelpers::showError(noticeView(), QStringLiteral("Erreur de chargement de l'historique"));
                    break;
                case Outcome::NoSession:
                    break;
                }
            },
        .ended = [this] { Q_EMIT changed(); },
        .rule = {.newestOnly = false, .quiet = true},
    });
}

// Moves the selected, shown and focused days together, then filters the log already in memory;
// nothing is fetched. An invalid focused day falls back to the chosen one, so the calendar still
// has a month to show.
void DisciplineHistoryScreenState::selectDay(const QDate& selected, const QDate& focused) {
    if (!selected.isValid()) return;
    m_selectedDay = selected;
    m_shownDay = selected;  // a chosen calendar day is that day
    m_focusedDay = focused.isValid() ? focused : selected;
    m_calendar.setSelectedDay(m_selectedDay);
    m_calendar.setFocusedDay(m_focusedDay);
    applyFilters();
    Q_EMIT changed();
}

// Turning the page leaves the selected day and the shown rows alone, so no filter runs here.
void DisciplineHistoryScreenState::changePage(const QDate& focused) {
    if (!focused.isValid()) return;
    m_focusedDay = focused;
    m_calendar.setFocusedDay(focused);
    Q_EMIT changed();
}

void DisciplineHistoryScreenState::changeTypeFilter(const QString& type) {
    if (!types().contains(type)) return;
    m_selectedType = type;
    applyFilters();
    Q_EMIT changed();
}

// The index counts the shown cards, not m_all. The role and the id are checked again here, since
// the view can call this for any index.
void DisciplineHistoryScreenState::deleteLog(int index) {
    if (!m_shown.validIndex(index)) return;
    if (!mayDelete(m_role) || !hasId(m_shown.row(index))) return;  // no delete control on this card
    deleteRow(m_shown.row(index));
}

// The row is taken by value: the list may be reloaded or filtered while the question is open, and
// the card's index would then mean another row. The id is what ties the later steps together.
QCoro::Task<> DisciplineHistoryScreenState::deleteRow(Json row) {
    auto guard = alive();
    const Json id = idOf(row);
    if (id.is_null()) co_return;  // nothing to name the action by: deleting it would send null

    QVariantMap ask;
    ask[QStringLiteral("title")] = QStringLiteral("Supprimer cette action disciplinaire ?");
    ask[QStringLiteral("text")] = QStringLiteral("Action pour ") +
                                  rows::text(row, {"student_name"}, QStringLiteral("Inconnu")) +
                                  QStringLiteral(" sera supprimée. Cette action est irréversible.");
    ask[QStringLiteral("cancelText")] = QStringLiteral("Annuler");
    ask[QStringLiteral("confirmText")] = QStringLiteral("Supprimer");
    ask[QStringLiteral("destructive")] = true;
    auto asking = m_deleteQuestion.confirm(ask);
    const bool yes = co_await std::move(asking);
    // A screen closed while the question is open counts as a refusal: nothing has been sent yet.
    if (!guard || !yes) co_return;

    std::optional<UserSession> session;
    std::exception_ptr failure;
    // Once the user has agreed, the request goes out even if the screen closes. Up to the answer
    // this block uses only local values and services, nothing of the screen.
    try {
        auto reading = SessionService::instance().get();
        session = co_await std::move(reading);
        if (!session) co_return;  // no session: ends without a notice
        Json params = Json::object();
        params["p_user_id"] = toStd(session->userId);
        params["p_discipline_id"] = id;
        params["p_role"] = toStd(session->role);
        params["p_school_id"] = toStd(session->schoolId);
        auto sending = ApiClient::instance().rpc(QStringLiteral("delete_discipline_action"), std::move(params), *session);
        co_await std::move(sending);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (guard) UiHelpers::showError(noticeView(), QStringLiteral("Erreur : ") + errorText(failure));
        co_return;
    }

    // The backend accepted it: from here on the action is gone, whatever happens to the copies.
    const bool shown = bool(guard);
    Json allRows = Json::array();
    if (shown) {
        // m_all is cut as well as the shown list; otherwise the next change of day or type would
        // bring the deleted action back.
        std::erase_if(m_all, [&id](const LogRow& entry) { return idOf(entry.row) == id; });
        // The shown rows lose the same rows one by one (the list's other cards stay as they are).
        for (int i = m_shown.count() - 1; i >= 0; --i)
            if (idOf(m_shown.row(i)) == id) m_shown.removeRowAt(i);
        Q_EMIT changed();
        // Copied out before the next wait, so the save no longer depends on the screen.
        for (const LogRow& entry : m_all) allRows.push_back(entry.row);
    }

    // The store's reads and writes complete without giving way to the event loop, so each read-then-write
    // below is whole even when two deletions end together.
    CacheService cache;
    const QString staffKey = cacheKey(*session);
    try {
        if (shown) {
            // Every day of the log, not only the one shown.
            auto saving = cache.saveToCache(staffKey, std::move(allRows));
            co_await std::move(saving);
        } else {
            // The screen's rows are gone, so the stored list is read, filtered by id and written
            // back.
            auto reading = cache.loadFromCache(staffKey);
            const std::optional<Json> stored = co_await std::move(reading);
            if (stored && stored->is_array()) {
                Json kept = Json::array();
                for (const Json& r : *stored)
                    if (idOf(r) != id) kept.push_back(r);
                // Equal sizes mean the copy did not hold the action, and it is left untouched.
                if (kept.size() != stored->size()) {
                    auto saving = cache.saveToCache(staffKey, std::move(kept));
                    co_await std::move(saving);
                }
            }
        }
    } catch (...) {
        qCWarning(lcHistory) << "the discipline history's offline copy could not be rewritten after a deletion:"
                             << errorText(std::current_exception());
    }

    // All three parts are needed to name the parent's record. The day is the Kinshasa day of the
    // action, not the day shown, and without any one of them this step is skipped.
    const std::optional<QString> createdAt = rows::optText(row, {"created_at"});
    const std::optional<QString> studentId = rows::optText(row, {"student_id"});
    const std::optional<QString> classId = rows::optText(row, {"class_id"});
    const std::optional<QDate> day = createdAt ? kinshasaDay(*createdAt) : std::nullopt;
    if (studentId && classId && day) {
        const QString recordKey = parent::ActivitiesScreenState::activitiesKey(*classId, *studentId, *day);
        try {
            auto reading = cache.loadFromCache(recordKey);
            const std::optional<Json> record = co_await std::move(reading);
            if (record) {
                // Nothing comes back for a record of an unexpected shape, which then stays as
                // stored.
                if (std::optional<Json> rewritten = withoutAction(*record, id)) {
                    auto saving = cache.saveToCache(recordKey, std::move(*rewritten));
                    co_await std::move(saving);
                }
            }
        } catch (...) {
            qCWarning(lcHistory) << "a parent's day record could not be rewritten after a deletion:"
                                 << errorText(std::current_exception());
        }
    }

    // Reached even when a copy could not be rewritten, since the backend has already deleted the
    // action.
    if (guard) UiHelpers::showSuccess(noticeView(), QStringLiteral("Action supprimée"));
}

}  // namespace tavrin

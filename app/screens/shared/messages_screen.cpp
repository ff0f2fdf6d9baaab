#include "screens/shared/messages_screen.h"

#include "components/offline_banner.h"
#include "core/days.h"
#include "core/error_text.h"
#include "core/iso_time.h"
#include "core/utils/date_formatter.h"
#include "core/utils/notice_host.h"
#include "core/utils/ui_helpers.h"
#include "kit/row_reader.h"
#include "platform/clock.h"
#include "services/api_client.h"
#include "services/offline_loader.h"
#include "services/session_service.h"

#include <QColor>
#include <algorithm>

namespace tavrin {

namespace {

using Outcome = OfflineLoadResult::Outcome;

constexpr QRgb kSentColour = 0xFF065F46;  // dark green

std::optional<QDateTime> createdAt(const Json& row) {
    const std::optional<QString> text = rows::optText(row, {"created_at"});
    if (!text) return std::nullopt;
    return parseIso8601(*text);
}

QString titleOf(const Json& row) { return rows::text(row, {"title"}, QStringLiteral("Sans titre")); }

Json idOf(const Json& row) {
    if (!row.is_object()) return nullptr;
    const auto it = row.find("id");
    return it != row.end() ? *it : Json(nullptr);
}

}  // namespace

MessagesScreenState::MessagesScreenState(QObject* parent)
    : ScreenState(parent),
      m_shown({RowListModel::computed("title", [](const Json& row) { return QVariant(titleOf(row)); }),
               RowListModel::field("body", {"body"}),
               RowListModel::computed("targetLabel",
                                      [](const Json& row) {
                                          const auto it = row.find("target_type");
                                          return QVariant(targetLabel(it != row.end() ? *it : Json(nullptr)));
                                      }),
               RowListModel::computed("dateText",
                                      [](const Json& row) {
                                          return QVariant(formatDate(rows::text(row, {"created_at"})));
                                      })},
              this) {
    setLoading(true);
    // The device's current local date, for the day shown and the month the calendar shows.
    m_selectedDay = days::localToday();
    m_focusedDay = m_selectedDay;
    m_calendar.setFocusedDay(m_focusedDay);
    m_calendar.setSelectedDay(m_selectedDay);
    connect(&m_calendar, &TavTableCalendarModel::daySelected, this, &MessagesScreenState::selectDay);
    connect(&m_calendar, &TavTableCalendarModel::pageChanged, this, &MessagesScreenState::changePage);
}

QString MessagesScreenState::cacheKey(const UserSession& session) {
    return session.schoolId + QLatin1Char('_') + session.userId + QStringLiteral("_sent_messages");
}

Json MessagesScreenState::sortedNewestFirst(Json rows) {
    if (!rows.is_array()) return rows;
    const qint64 fallback = QDateTime(QDate(2000, 1, 1), QTime(0, 0), Qt::LocalTime).toMSecsSinceEpoch();
    std::vector<std::pair<qint64, Json>> keyed;
    keyed.reserve(rows.size());
    for (Json& row : rows) {
        const std::optional<QDateTime> t = createdAt(row);
        keyed.emplace_back(t ? t->toMSecsSinceEpoch() : fallback, std::move(row));
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    Json sorted = Json::array();
    for (auto& [key, row] : keyed) sorted.push_back(std::move(row));
    return sorted;
}

QString MessagesScreenState::formatDate(const QString& text) {
    const std::optional<QDateTime> t = parseIso8601(text);
    return t ? DateFormatter::formatDate(t->toUTC()) : QString();
}

QString MessagesScreenState::targetLabel(const Json& targetType) {
    if (targetType.is_null()) return QStringLiteral("general");
    const QString type = rows::asText(targetType);
    if (type == QLatin1String("all")) return QStringLiteral("Toute l'école");
    if (type == QLatin1String("classes")) return QStringLiteral("Classes");
    if (type == QLatin1String("single_parent")) return QStringLiteral("Parent");
    return type;
}

QString MessagesScreenState::lastUpdateText() const { return OfflineBanner::formatDate(m_lastUpdate); }

QString MessagesScreenState::heading() const {
    return QStringLiteral("Messages du %1/%2/%3")
        .arg(m_selectedDay.day(), 2, 10, QLatin1Char('0'))
        .arg(m_selectedDay.month(), 2, 10, QLatin1Char('0'))
        .arg(m_selectedDay.year());
}

QString MessagesScreenState::emptyText() const {
    return m_offline
        ? QStringLiteral("Aucune donnée disponible - connectez-vous une première fois pour activer le mode hors ligne")
        : QStringLiteral("Aucun message pour cette date.");
}

bool MessagesScreenState::canDelete() const {
    return m_role && (*m_role == QLatin1String("Secretaire_Prefet") || *m_role == QLatin1String("Directeur_Discipline"));
}

void MessagesScreenState::onStart() {
    fetchUserRole();
    fetchNotifications();
}

QCoro::Task<> MessagesScreenState::fetchUserRole() {
    auto guard = alive();
    auto reading = SessionService::instance().get();
    const std::optional<UserSession> session = co_await std::move(reading);
    if (!guard || !session) co_return;
    m_role = session->role;
    m_shown.refreshAll();
    Q_EMIT changed();
}

void MessagesScreenState::filterNotificationsByDate() {
    const QString day = days::dayText(m_selectedDay);
    std::vector<Json> shown;
    for (const Json& row : m_all) {
        const std::optional<QDateTime> t = createdAt(row);
        if (t && days::dayText(DateFormatter::toKinshasa(*t).date()) == day) shown.push_back(row);
    }
    m_shown.setRows(std::move(shown));
}

void MessagesScreenState::showAll(Json rows) {
    m_all.clear();
    for (Json& row : rows) m_all.push_back(std::move(row));
    filterNotificationsByDate();
}

QCoro::Task<> MessagesScreenState::fetchNotifications() {
    auto guard = alive();
    const quint64 request = newRequest();

    OfflineCopyRequest load;
    load.key = &MessagesScreenState::cacheKey;
    // Sorted here, so the copy is stored newest first.
    load.fetch = [](UserSession session) -> QCoro::Task<Json> {
        auto fetching = ApiClient::instance().fetchNotifications(std::move(session));
        Json rows = co_await std::move(fetching);
        co_return sortedNewestFirst(std::move(rows));
    };
    load.check = &isListOfObjects;
    load.anySession = true;  // only a missing session stops; an incomplete one fails and falls back

    auto loading = loadWithOfflineCopy(std::move(load));
    OfflineLoadResult result = co_await std::move(loading);
    if (!guard || !isLatest(request)) co_return;

    if (result.error) UiHelpers::showError(noticeView(), QStringLiteral("Erreur: ") + errorText(result.error));
    switch (result.outcome) {
    case Outcome::Fresh:
        showAll(std::move(result.data));
        m_offline = false;
        m_lastUpdate = Clock::instance().now();
        break;
    case Outcome::Copy:
        showAll(sortedNewestFirst(std::move(result.data)));
        m_offline = true;
        m_lastUpdate = result.lastUpdate;
        break;
    case Outcome::NoCopy:
        m_all.clear();
        m_shown.clear();
        m_offline = true;
        break;
    case Outcome::NoSession:
    case Outcome::Failed:
    case Outcome::Unchanged:
        break;
    }
    setLoading(false);
    Q_EMIT changed();
}

void MessagesScreenState::selectDay(const QDate& selected, const QDate& focused) {
    if (!selected.isValid()) return;
    m_selectedDay = selected;
    m_focusedDay = focused.isValid() ? focused : selected;
    m_calendar.setSelectedDay(m_selectedDay);
    m_calendar.setFocusedDay(m_focusedDay);
    filterNotificationsByDate();
    Q_EMIT changed();
}

void MessagesScreenState::changePage(const QDate& focused) {
    if (!focused.isValid()) return;
    m_focusedDay = focused;
    m_calendar.setFocusedDay(focused);
    Q_EMIT changed();
}

void MessagesScreenState::deleteMessage(int index) {
    if (!m_shown.validIndex(index)) return;
    deleteRow(m_shown.row(index));
}

QCoro::Task<> MessagesScreenState::deleteRow(Json row) {
    auto guard = alive();
    QVariantMap ask;
    ask[QStringLiteral("title")] = QStringLiteral("Supprimer ce message ?");
    ask[QStringLiteral("text")] =
        QStringLiteral("Le message \"") + titleOf(row) + QStringLiteral("\" sera supprimé pour tous les destinataires.");
    ask[QStringLiteral("cancelText")] = QStringLiteral("Annuler");
    ask[QStringLiteral("confirmText")] = QStringLiteral("Supprimer");
    ask[QStringLiteral("destructive")] = true;
    auto asking = m_deleteQuestion.confirm(ask);
    const bool yes = co_await std::move(asking);
    if (!guard || !yes) co_return;

    const Json id = idOf(row);
    std::exception_ptr failure;
    try {
        auto reading = SessionService::instance().get();
        const std::optional<UserSession> session = co_await std::move(reading);
        if (!session) co_return;  // no session: ends without a notice
        Json params = Json::object();
        params["p_user_id"] = toStd(session->userId);
        params["p_message_id"] = id;
        params["p_role"] = toStd(session->role);
        params["p_school_id"] = toStd(session->schoolId);
        auto sending = ApiClient::instance().rpc(QStringLiteral("delete_message"), std::move(params), *session);
        co_await std::move(sending);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!guard) co_return;
    if (failure) {
        UiHelpers::showError(noticeView(), QStringLiteral("Erreur : ") + errorText(failure));
        co_return;
    }
    // Only the rows in memory: the offline copy keeps the message until the next fetch.
    std::erase_if(m_all, [&id](const Json& r) { return idOf(r) == id; });
    for (int i = m_shown.count() - 1; i >= 0; --i)
        if (idOf(m_shown.row(i)) == id) m_shown.removeRowAt(i);
    UiHelpers::showSuccess(noticeView(), QStringLiteral("Message supprimé"));
    Q_EMIT changed();
}

void MessagesScreenState::openComposeSheet() {
    NoticeHost::instance().show(noticeView(), QStringLiteral("Nouveau Message"), QColor::fromRgba(NoticeColors::plain),
                                UiHelpers::noticeDurationMs);
}

void MessagesScreenState::messageSent() {
    fetchNotifications();  // the loading flag stays as it is: the old rows stay on screen
    NoticeHost::instance().show(noticeView(), QStringLiteral("Message envoyé"), QColor::fromRgba(kSentColour), 4000);
}

}  // namespace tavrin

/*
 * Shows sent messages for one chosen day and runs the sheet that writes a new one. A load puts the
 * full sorted list in m_all, and m_shown is filtered from it again after a load or a change of
 * day, so a day change needs no request. The sheet is a small state machine: its steps lead
 * through list loads to a send, and sent() comes back to the screen, which closes the sheet and
 * loads again. Work that waits on a request checks afterwards what still exists, and the sheet
 * counts its requests to know when it may be deleted.
 */
#include "screens/shared/messages_screen.h"

#include "components/offline_banner.h"
#include "core/days.h"
#include "platform/error_text.h"
#include "core/iso_time.h"
#include "core/utils/date_formatter.h"
#include "kit/notice_host.h"
#include "kit/offline_load.h"
#include "kit/screen_load.h"
#include "kit/ui_helpers.h"
#include "core/row_reader.h"
#include "core/clock.h"
#include "services/api_client.h"
#include "services/class_lists.h"
#include "services/offline_loader.h"
#include "services/session_service.h"

#include <QColor>
#include <QPointer>
#include <QTextBoundaryFinder>
#include <algorithm>

namespace tavrin {

namespace {

using Outcome = OfflineLoadResult::Outcome;

constexpr QRgb kSentColour = 0xFF065F46;  // dark green

// A missing time and an unreadable one both give nullopt. The sort then uses a fallback date,
// while the day filter leaves the row out.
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
                                          // A row without the key and a row with a null value take
                                          // the same path and get the same label.
                                          const auto it = row.find("target_type");
                                          return QVariant(targetLabel(it != row.end() ? *it : Json(nullptr)));
                                      }),
               RowListModel::computed("dateText",
                                      [](const Json& row) {
                                          return QVariant(formatDate(rows::text(row, {"created_at"})));
                                      })},
              this) {
    // Raised here because the fetch runs with the quiet rule: a reload after a send then leaves
    // the old rows on screen.
    setLoading(true);
    // The device's current local date, for the day shown and the month the calendar shows.
    m_selectedDay = days::localToday();
    m_focusedDay = m_selectedDay;
    m_calendar.setFocusedDay(m_focusedDay);
    m_calendar.setSelectedDay(m_selectedDay);
    // Both handlers write the dates back into the calendar, so the two date fields of this model
    // stay the ones that count.
    connect(&m_calendar, &TavTableCalendarModel::daySelected, this, &MessagesScreenState::selectDay);
    connect(&m_calendar, &TavTableCalendarModel::pageChanged, this, &MessagesScreenState::changePage);
}

QString MessagesScreenState::cacheKey(const UserSession& session) {
    // With the school and the user both in the key, two accounts on one device keep separate
    // copies.
    return session.schoolId + QLatin1Char('_') + session.userId + QStringLiteral("_sent_messages");
}

Json MessagesScreenState::sortedNewestFirst(Json rows) {
    // Anything but an array goes back as it came.
    if (!rows.is_array()) return rows;
    const qint64 fallback = QDateTime(QDate(2000, 1, 1), QTime(0, 0), Qt::LocalTime).toMSecsSinceEpoch();
    std::vector<std::pair<qint64, Json>> keyed;
    keyed.reserve(rows.size());
    for (Json& row : rows) {
        const std::optional<QDateTime> t = createdAt(row);
        // The time was read before the row is moved away, so each key is parsed once and not again
        // at every comparison. Rows of 10:00, no time and 12:00 come out as 12:00, 10:00, no time.
        keyed.emplace_back(t ? t->toMSecsSinceEpoch() : fallback, std::move(row));
    }
    // Rows with the same time keep the order they arrived in, so the list does not shuffle between
    // loads that return the same order.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    Json sorted = Json::array();
    for (auto& [key, row] : keyed) sorted.push_back(std::move(row));
    return sorted;
}

QString MessagesScreenState::formatDate(const QString& text) {
    const std::optional<QDateTime> t = parseIso8601(text);
    return t ? DateFormatter::formatDate(t->toUTC()) : QString();
}

// A type not named here is shown as its raw text, so it still gets a badge.
QString MessagesScreenState::targetLabel(const Json& targetType) {
    if (targetType.is_null()) return QStringLiteral("general");
    const QString type = rows::asText(targetType);
    if (type == QLatin1String("all")) return QStringLiteral("Toute l'école");
    if (type == QLatin1String("classes")) return QStringLiteral("Classes");
    if (type == QLatin1String("single_parent")) return QStringLiteral("Parent");
    return type;
}

QString MessagesScreenState::lastUpdateText() const { return OfflineBanner::formatDate(m_lastUpdate); }

// Day and month are padded to two digits: 5 March 2024 gives "Messages du 05/03/2024".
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

// False until fetchUserRole has read the session, so the delete control cannot appear before the
// role is known.
bool MessagesScreenState::canDelete() const {
    return m_role && (*m_role == QLatin1String("Secretaire_Prefet") || *m_role == QLatin1String("Directeur_Discipline"));
}

// The two run side by side and neither needs the other: the list can show before the role is
// known.
void MessagesScreenState::onStart() {
    fetchUserRole();
    fetchNotifications();
}

QCoro::Task<> MessagesScreenState::fetchUserRole() {
    auto guard = alive();
    auto reading = SessionService::instance().get();
    const std::optional<UserSession> session = co_await std::move(reading);
    // The guard was taken before the wait and is asked before a member is touched, because the
    // screen may have gone in the meantime.
    if (!guard || !session) co_return;
    m_role = session->role;
    m_shown.refreshAll();
    Q_EMIT changed();
}

void MessagesScreenState::filterNotificationsByDate() {
    const QString day = days::dayText(m_selectedDay);
    std::vector<Json> shown;
    for (const Json& row : m_all) {
        // Days are compared in Kinshasa time, one hour ahead of UTC, as the date on each row is. A
        // message of 23:30 UTC on 1 March is 00:30 on 2 March there, so it belongs to 2 March. A
        // row without a readable time appears under no day.
        const std::optional<QDateTime> t = createdAt(row);
        if (t && days::dayText(DateFormatter::toKinshasa(*t).date()) == day) shown.push_back(row);
    }
    m_shown.replaceRows(std::move(shown));
}

// Replaces the whole list and filters it for the day already chosen. The rows are not sorted here,
// so callers must pass them newest first.
void MessagesScreenState::showAll(Json rows) {
    m_all.clear();
    for (Json& row : rows) m_all.push_back(std::move(row));
    filterNotificationsByDate();
}

// The shared loader gives back either the backend's rows or the stored copy, with an outcome that
// says which. The show step sets the fields, and one changed() at the end makes the view read them
// together.
QCoro::Task<> MessagesScreenState::fetchNotifications() {
    return runOfflineLoad(this, {
        .copy = {.key = &MessagesScreenState::cacheKey,
                 // Sorted here, so the copy is stored newest first.
                 .fetch = [](UserSession session) -> QCoro::Task<Json> {
                     auto fetching = ApiClient::instance().fetchNotifications(std::move(session));
                     Json rows = co_await std::move(fetching);
                     co_return sortedNewestFirst(std::move(rows));
                 },
                 .check = &isListOfObjects,
                 .anySession = true},  // only a missing session stops; an incomplete one fails and falls back
        .show =
            [this](OfflineLoadResult result) {
                // Stands before the switch because an error can come along with usable data, such
                // as a copy shown after a failed fetch.
                if (result.error) UiHelpers::showError(noticeView(), QStringLiteral("Erreur: ") + errorText(result.error));
                switch (result.outcome) {
                case Outcome::Fresh:
                    showAll(std::move(result.data));
                    m_offline = false;
                    m_lastUpdate = Clock::instance().now();
                    break;
                case Outcome::Copy:
                    // The screen does not rely on the order in the copy. Sorting a list that is
                    // already in order changes nothing.
                    showAll(sortedNewestFirst(std::move(result.data)));
                    m_offline = true;
                    m_lastUpdate = result.lastUpdate;
                    break;
                case Outcome::NoCopy:
                    // Both lists are emptied, or a later day change would bring back rows from
                    // m_all.
                    m_all.clear();
                    m_shown.clear();
                    m_offline = true;
                    break;
                // These outcomes leave the rows, the offline flag and the last update time as they
                // were.
                case Outcome::NoSession:
                case Outcome::Failed:
                case Outcome::Unchanged:
                    break;
                }
            },
        .ended = [this] { Q_EMIT changed(); },
        .rule = {.quiet = true},
    });
}

void MessagesScreenState::selectDay(const QDate& selected, const QDate& focused) {
    if (!selected.isValid()) return;
    m_selectedDay = selected;
    // Without a valid month to show, the calendar turns to the month of the chosen day.
    m_focusedDay = focused.isValid() ? focused : selected;
    m_calendar.setSelectedDay(m_selectedDay);
    m_calendar.setFocusedDay(m_focusedDay);
    filterNotificationsByDate();
    Q_EMIT changed();
}

// Turning the page moves only the month shown. The chosen day and its messages stay, so nothing is
// filtered again.
void MessagesScreenState::changePage(const QDate& focused) {
    if (!focused.isValid()) return;
    m_focusedDay = focused;
    m_calendar.setFocusedDay(focused);
    Q_EMIT changed();
}

void MessagesScreenState::deleteMessage(int index) {
    if (!m_shown.validIndex(index)) return;
    // The row itself is passed on, not its index: while the question is open a load or a day
    // change can put another message at that index.
    deleteRow(m_shown.row(index));
}

// Asks first, then calls the backend, and takes the message off the screen only after the call
// succeeded. A refusal or an error leaves both lists untouched.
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
        // Read after the answer, so the request carries the user, role and school of that moment.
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
        // Only recorded here. Whether it can be shown is decided below, once the guard has told if
        // the screen is still there.
        failure = std::current_exception();
    }
    if (!guard) co_return;
    if (failure) {
        UiHelpers::showError(noticeView(), QStringLiteral("Erreur : ") + errorText(failure));
        co_return;
    }
    // Only the rows in memory: the offline copy keeps the message until the next fetch.
    std::erase_if(m_all, [&id](const Json& r) { return idOf(r) == id; });
    // Goes from the last row to the first, because a removal shifts the rows behind it: after row
    // 1 of 3 is removed, the old row 2 becomes row 1 and has already been checked. The message
    // must leave both lists, or the next day change would show it again.
    for (int i = m_shown.count() - 1; i >= 0; --i)
        if (idOf(m_shown.row(i)) == id) m_shown.removeRowAt(i);
    UiHelpers::showSuccess(noticeView(), QStringLiteral("Message supprimé"));
    Q_EMIT changed();
}

void MessagesScreenState::openComposeSheet() {
    auto* sheet = new ComposeBottomSheetState(this);
    // Becomes null if the sheet is deleted, and composerSent then skips the close. The signal is
    // connected before the sheet starts or reaches the view, so no send can be missed.
    QPointer<ComposeBottomSheetState> sender(sheet);
    connect(sheet, &ComposeBottomSheetState::sent, this, [this, sender] { composerSent(sender.data()); });
    sheet->start();
    Q_EMIT composeOpened(sheet);
}

void MessagesScreenState::composerSent(ComposeBottomSheetState* sheet) {
    // Only the sheet that sent, and only while it is open: closing "the top page" would close the page
    // under it when the user dismissed the sheet during the send.
    if (sheet && sheet->isOpen()) sheet->close();
    if (isShown()) messageSent();
}

void MessagesScreenState::messageSent() {
    fetchNotifications();  // the loading flag stays as it is: the old rows stay on screen
    NoticeHost::instance().show(noticeView(), QStringLiteral("Message envoyé"), QColor::fromRgba(kSentColour), 4000);
}

}  // namespace tavrin

// ---------------------------------------------------------------------------------------------------------
// The message composer

namespace tavrin {

namespace {

// Null and missing give nullopt, but an empty text counts as a value. The list loads use this to
// drop rows without an id or a parent.
std::optional<QString> textOf(const Json& row, const char* key) {
    if (!row.is_object()) return std::nullopt;
    const auto it = row.find(key);
    if (it == row.end() || it->is_null()) return std::nullopt;
    return rows::asText(*it);
}

// The grapheme boundaries of a text, from 0 to its length.
std::vector<int> characterBounds(const QString& text) {
    // Offsets count QString units, not characters. An "e" followed by a combining accent and then
    // an "a" is 3 units long and gives 0, 2, 3: two characters.
    std::vector<int> bounds{0};
    if (text.isEmpty()) return bounds;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    while (finder.toNextBoundary() > 0) bounds.push_back(int(finder.position()));
    // The length must be the last entry, because the count and the cut in limitEdit both rely on
    // it.
    if (bounds.back() != text.size()) bounds.push_back(int(text.size()));
    return bounds;
}

}  // namespace

ComposeBottomSheetState::ComposeBottomSheetState(QObject* parent)
    : ScreenState(parent),
      m_classes({RowListModel::field("classId", {"id"}),
                 RowListModel::computed("label",
                                        [](const Json& row) {
                                            return QVariant(textOf(row, "nom").value_or(rows::text(row, {"id"})));
                                        }),
                 RowListModel::field("name", {"nom"}),
                 RowListModel::computed("ticked",
                                        [this](const Json& row) {
                                            // The row does not hold its tick, it is looked up in
                                            // m_chosenClasses. Each change of that list must be
                                            // followed by a refresh of the rows, or the boxes show
                                            // the old state.
                                            return QVariant(m_chosenClasses.contains(rows::text(row, {"id"})));
                                        })},
                this),
      m_students({RowListModel::field("name", {"name"}), RowListModel::field("parentId", {"parent_id"})}, this) {
    // canGoBack and canSend depend on the loading flag, so its changes must also reach the
    // properties that notify through changed().
    connect(this, &ScreenState::loadingChanged, this, &ComposeBottomSheetState::changed);
    // A view that goes away (the sheet destroyed after it closed) may be the last thing the model waits for.
    connect(this, &ScreenState::viewChanged, this, [this] {
        // Queued, so that the check runs after the view's destruction has finished and not in the
        // middle of it.
        if (QObject* shown = view())
            connect(shown, &QObject::destroyed, this, [this] { releaseWhenDone(); }, Qt::QueuedConnection);
    });
}

ComposeBottomSheetState::~ComposeBottomSheetState() = default;

QString ComposeBottomSheetState::heading() const {
    switch (m_step) {
    case 1: return QStringLiteral("Nouveau Message");
    case 2: return QStringLiteral("Destinataires");
    case 3: return QStringLiteral("Choisir les classes");
    case 4: return QStringLiteral("Choisir la classe du parent");
    default: return QStringLiteral("Choisir le parent");
    }
}

QString ComposeBottomSheetState::titleCounter() const {
    return QString::number(characterCount(m_title)) + QLatin1Char('/') + QString::number(titleLimit);
}

QString ComposeBottomSheetState::bodyCounter() const {
    return QString::number(characterCount(m_body)) + QLatin1Char('/') + QString::number(bodyLimit);
}

// A text of n characters has n + 1 boundaries, and an empty one has only the boundary 0, which
// gives 0.
int ComposeBottomSheetState::characterCount(const QString& text) { return int(characterBounds(text).size()) - 1; }

// Finds what was inserted by comparing both texts from each end, then shortens that part alone.
// With a limit of 5, "abcd" edited to "abXYZcd" has head 2, tail 2 and "XYZ" inserted. The kept
// parts hold 4 characters, so there is room for 1: the result is "abXcd" with the cursor at 3.
ComposeBottomSheetState::Edit ComposeBottomSheetState::limitEdit(const QString& current, const QString& typed,
                                                                 int limit) {
    if (characterCount(typed) <= limit) return {typed, -1};
    // The part that changed: what lies between the common start and the common end of the two texts.
    const int shorter = int(std::min(current.size(), typed.size()));
    int head = 0;
    while (head < shorter && current[head] == typed[head]) ++head;
    // The tail may not reach into the head. For "aa" edited to "aaa" the head is 2 and the tail
    // stays 0. Without the bound the tail would also be 2, and the inserted length 3 - 2 - 2 would
    // be negative.
    int tail = 0;
    while (tail < shorter - head && current[current.size() - 1 - tail] == typed[typed.size() - 1 - tail]) ++tail;
    // Never cut a character in two.
    const std::vector<int> typedBounds = characterBounds(typed);
    while (head > 0 && !std::binary_search(typedBounds.begin(), typedBounds.end(), head)) --head;
    while (tail > 0 && !std::binary_search(typedBounds.begin(), typedBounds.end(), int(typed.size()) - tail)) --tail;

    const QString before = typed.left(head);
    const QString after = typed.right(tail);
    const QString inserted = typed.mid(head, typed.size() - head - tail);
    const int room = std::max(0, limit - characterCount(before + after));
    const std::vector<int> insertedBounds = characterBounds(inserted);
    // Entry n is the offset after n characters, so the cut falls between characters. The smaller
    // index keeps the lookup in range when the insertion is shorter than the room, and a room of 0
    // keeps nothing.
    const int keep = insertedBounds[std::size_t(std::min<int>(room, int(insertedBounds.size()) - 1))];
    QString kept = inserted.left(keep);
    return {before + kept + after, head + int(kept.size())};
}

int ComposeBottomSheetState::editTitle(const QString& typed) {
    const Edit edit = limitEdit(m_title, typed, titleLimit);
    // When nothing of the insertion fits, the text is unchanged and no signal goes out. The
    // returned cursor is then what tells the view to put the old text back.
    if (edit.text != m_title) {
        m_title = edit.text;
        Q_EMIT changed();
    }
    return edit.cursor;
}

int ComposeBottomSheetState::editBody(const QString& typed) {
    const Edit edit = limitEdit(m_body, typed, bodyLimit);
    if (edit.text != m_body) {
        m_body = edit.text;
        Q_EMIT changed();
    }
    return edit.cursor;
}

void ComposeBottomSheetState::setStep(int step) {
    m_step = step;
    Q_EMIT changed();
}

void ComposeBottomSheetState::next() {
    if (m_step != 1) return;
    // Raw lengths: a text of blanks counts.
    if (m_title.isEmpty() || m_body.isEmpty()) return;
    setStep(2);
}

void ComposeBottomSheetState::back() {
    if (!canGoBack()) return;  // a load or the send is running: its step must stay the one it moves from
    if (m_step == 3 || m_step == 4) {
        // Emptied before the refresh, since the refresh reads the ticks from this list.
        m_chosenClasses.clear();
        m_classes.refreshAll();
        setStep(2);
    } else if (m_step == 5) {
        m_students.clear();
        setStep(4);
    } else if (m_step == 2) {
        setStep(1);
    }
}

void ComposeBottomSheetState::chooseWholeSchool() {
    // A tap that arrives after the step has changed, or while a request runs, is ignored. The
    // other choices below check their own step in the same way.
    if (m_step != 2 || loading()) return;
    // Set before the send, which stops at once when no target type is chosen.
    m_targetType = QStringLiteral("all");
    send();
}

void ComposeBottomSheetState::chooseClasses() {
    if (m_step != 2 || loading()) return;
    m_targetType = QStringLiteral("classes");
    // Classes and parent share this load, and the number says which step opens when it ends. Until
    // then the sheet stays on step 2.
    fetchClasses(3);
}

void ComposeBottomSheetState::chooseParent() {
    if (m_step != 2 || loading()) return;
    m_targetType = QStringLiteral("single_parent");
    fetchClasses(4);
}

void ComposeBottomSheetState::toggleClass(int index) {
    if (m_step != 3 || loading() || !m_classes.validIndex(index)) return;
    const QString id = rows::text(m_classes.row(index), {"id"});
    // Ids are stored, not row indexes, so a choice does not depend on the order of the list.
    if (m_chosenClasses.contains(id)) m_chosenClasses.removeAll(id);
    else m_chosenClasses.append(id);
    m_classes.refreshRow(index);
    Q_EMIT changed();
}

void ComposeBottomSheetState::openClass(int index) {
    if (m_step != 4 || loading() || !m_classes.validIndex(index)) return;
    fetchStudents(rows::text(m_classes.row(index), {"id"}));
}

void ComposeBottomSheetState::chooseStudent(int index) {
    if (m_step != 5 || loading() || !m_students.validIndex(index)) return;
    // Rows without a parent_id were dropped by fetchStudents, so a listed student has one here.
    m_targetParentId = textOf(m_students.row(index), "parent_id");
    send();
}

void ComposeBottomSheetState::send() {
    if (loading()) return;
    sendMessage();
}

// The view has already closed by itself, so no closeRequested goes out. A repeated call emits
// nothing and only tries the release again.
void ComposeBottomSheetState::dismiss() {
    if (m_open) {
        m_open = false;
        Q_EMIT changed();
    }
    releaseWhenDone();
}

// Clears m_open before the view is asked to close, so a dismiss() that the closing view sends back
// finds it already false.
void ComposeBottomSheetState::close() {
    if (!m_open) return;
    m_open = false;
    Q_EMIT changed();
    Q_EMIT closeRequested();
    releaseWhenDone();
}

// Every begin() needs exactly one end(). A missing one keeps the sheet alive after it closes, and
// one too many lets it go while a request still uses it.
void ComposeBottomSheetState::begin() { ++m_underWay; }

void ComposeBottomSheetState::end() {
    if (m_underWay > 0) --m_underWay;
    releaseWhenDone();
}

// Called whenever one of its conditions may have changed: on close, at the end of a request and
// when a view is destroyed. The last of these to happen starts the deletion, and m_releasing makes
// that happen once.
void ComposeBottomSheetState::releaseWhenDone() {
    if (m_open || m_underWay > 0 || m_releasing) return;
    if (hasView() && view()) return;  // the view still shows it (closing): it goes when the view goes
    m_releasing = true;
    // The call often comes from the sheet's own signals or coroutines, so the object must last
    // until control is back in the event loop.
    deleteLater();
}

// The sheet's lists are the sheet's own loads: they go on once its view is gone (the sheet is released when
// they end). A failure is silent (the 10 s limit included): the list keeps what it held. Whatever the
// outcome, the step they lead to then opens, while the sheet is open and shown.
constexpr LoadRule kSheetList{.newestOnly = false, .outlivesView = true};

std::function<void()> ComposeBottomSheetState::stepAfterLoad(int step) {
    return [this, guard = alive(), step] {
        // The step is set before end(), because end() may start the release of the sheet.
        if (guard && m_open) setStep(step);
        end();
    };
}

QCoro::Task<> ComposeBottomSheetState::fetchClasses(int nextStep) {
    // Counted before the load starts. The matching end() is in the callback that stepAfterLoad
    // returns.
    begin();
    return runLoad<ClassList>(this, {
        .ask = [](const UserSession& session) { return class_lists::schoolClasses(session); },
        .show =
            [this](const ClassList& classes) {
                std::vector<Json> kept;
                for (const Json& row : classes.rows)
                    if (textOf(row, "id")) kept.push_back(row);  // a class without an id cannot be chosen
                m_classes.setRows(std::move(kept));
            },
        .ended = stepAfterLoad(nextStep),
        .rule = kSheetList,
    });
}

QCoro::Task<> ComposeBottomSheetState::fetchStudents(QString classId) {
    begin();
    return runLoad<std::vector<Json>>(this, {
        .ask = [classId](const UserSession& session) { return class_lists::classStudents(session, classId); },
        .show =
            [this](const std::vector<Json>& students) {
                // A student without a parent could not receive the message, so the list leaves
                // those rows out.
                std::vector<Json> withParent;
                for (const Json& row : students)
                    if (textOf(row, "parent_id")) withParent.push_back(row);
                m_students.setRows(std::move(withParent));
            },
        .ended = stepAfterLoad(5),
        .rule = kSheetList,
    });
}

// Checks the choices, copies them into one message, then waits for the session and the backend. An
// accepted send ends in sent(), and other endings lower the loading flag so that the user can try
// again.
QCoro::Task<> ComposeBottomSheetState::sendMessage() {
    if (m_title.isEmpty() || m_body.isEmpty() || !m_targetType) co_return;
    // The two checks differ: self tells whether this object still exists, which the bookkeeping
    // after the wait needs, while guard is asked only before a notice is shown.
    QPointer<ComposeBottomSheetState> self(this);
    auto guard = alive();
    begin();
    // Raised before the first wait, so a second tap finds loading() true in send() and cannot send
    // the message twice.
    setLoading(true);

    // Built now: what the user sees when the send starts is what is sent.
    Json message = Json::object();
    message["title"] = toStd(m_title);  // as typed, not trimmed
    message["body"] = toStd(m_body);
    message["target_type"] = toStd(*m_targetType);
    if (*m_targetType == QLatin1String("classes")) {
        Json ids = Json::array();
        // The ids go out in the order in which the classes were ticked.
        for (const QString& id : m_chosenClasses) ids.push_back(toStd(id));
        message["target_classes"] = std::move(ids);
    } else {
        message["target_classes"] = nullptr;
    }
    // A parent chosen in an earlier attempt stays in m_targetParentId, so the type is checked too
    // and the old id is not sent with another kind of target.
    message["target_parent_id"] = *m_targetType == QLatin1String("single_parent") && m_targetParentId
                                      ? Json(toStd(*m_targetParentId))
                                      : Json(nullptr);
    message["notification_type"] = "general";

    bool accepted = false;
    bool noSession = false;
    try {
        auto reading = SessionService::instance().get();
        const std::optional<UserSession> session = co_await std::move(reading);
        if (!session) {
            noSession = true;
        } else {
            auto sending = ApiClient::instance().insertNotification(*session, std::move(message));
            co_await std::move(sending);
            // Reached only when the backend call did not throw. An exception leaves the flag false
            // and takes the same path as a refused send.
            accepted = true;
        }
    } catch (...) {
    }
    if (!self) co_return;
    if (accepted) {
        // The screen's handler can close the sheet during this signal. The request is still
        // counted then, so the release waits for the end() below, and self is checked again
        // because a handler might have deleted the sheet.
        Q_EMIT sent();  // the loading stays: the sheet is on its way out
        if (self) end();
        co_return;
    }
    // Must be lowered here, since send() and back() both refuse to act while loading. The texts,
    // the step and the choices were not touched.
    setLoading(false);
    // A missing session ends without a notice, and so does a failure after the user closed the
    // sheet.
    if (!noSession && guard && m_open) UiHelpers::showError(noticeView(), QStringLiteral("Erreur lors de l'envoi"));
    end();
}

}  // namespace tavrin

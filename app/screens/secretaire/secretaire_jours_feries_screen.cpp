/*
 * Keeps the school's holiday periods and the lessons given during them: it loads both lists and
 * the class names, checks the two forms and sends additions and deletions. A successful write
 * reloads the list it changed. Lesson rows go from the reply into m_sessions, and rebuildSessions
 * leaves out the ids in m_deleting, groups the rest by class and fills the model shown, so a
 * change to either member must be followed by that call. The coroutines take alive() before their
 * first wait and test it before touching members again. The two saving flags admit one save of
 * each kind at a time and must be turned off on every way out.
 */
#include "screens/secretaire/secretaire_jours_feries_screen.h"

#include "core/days.h"
#include "platform/error_text.h"
#include "core/iso_time.h"
#include "core/utils/date_formatter.h"
#include "kit/notice_host.h"
#include "kit/ui_helpers.h"
#include "core/row_reader.h"
#include "kit/screen_load.h"
#include "screens/shared/shared_rows.h"
#include "services/api_client.h"
#include "services/class_lists.h"
#include "services/session_service.h"

#include <QColor>
#include <algorithm>
#include <map>

namespace tavrin::secretaire {

namespace {

const QString kNoLabel = QStringLiteral("Sans libellé");
const QString kUnknownClass = QStringLiteral("Classe inconnue");

// A whole number as a person types it: blanks around it, an optional leading sign, ASCII digits.
std::optional<qint64> wholeNumber(const QString& text) {
    // For example " +07 " gives 7 and "-3" gives -3, while "1.5", a blank text and a lone "+" give
    // nothing.
    const QString t = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-'))) {
        negative = t[i] == QLatin1Char('-');
        ++i;
    }
    if (i >= t.size()) return std::nullopt;
    qint64 value = 0;
    for (; i < t.size(); ++i) {
        const char16_t c = t[i].unicode();
        // The comparison is by character code because a general digit test would also admit digits
        // of other scripts, for which c - '0' is not the value.
        if (c < u'0' || c > u'9') return std::nullopt;
        value = value * 10 + (c - u'0');
        // Tested after each digit, so the value stays far below the qint64 limit however long the
        // text is, and the later casts to int fit.
        if (value > 100'000'000) return std::nullopt;  // far beyond any calendar a form can mean
    }
    return negative ? -value : value;
}

// Division rounded down, where C++ rounds toward zero. With a = -1 and b = 12, a / b is 0 and the
// remainder is -1; the signs differ, so 1 is taken off and the result is -1. With a = -12 the
// remainder is 0 and the result stays -1.
qint64 floorDiv(qint64 a, qint64 b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0); }

// Only a JSON true counts as success: a text "true", a 1 or a reply that is no object is a
// refusal. The type is tested before get, which would throw on another type.
bool succeeded(const Json& reply) {
    return reply.is_object() && reply.contains("success") && reply["success"].is_boolean() &&
           reply["success"].get<bool>();
}

// A reply's text member, or nothing when missing, null or empty.
std::optional<QString> replyText(const Json& reply, const char* key) {
    if (!reply.is_object()) return std::nullopt;
    auto text = rows::optText(reply, {key});
    if (!text || text->isEmpty()) return std::nullopt;
    return text;
}

}  // namespace

// The keys "group_count" and "first_of_group" are written by groupByClass and "date_text" by
// rebuildSessions, so m_sessionsShown has to be filled through rebuildSessions. The date picker is
// a child of this object and is deleted with it.
JoursFeriesVacancesScreenState::JoursFeriesVacancesScreenState(QObject* parent)
    : ScreenState(parent),
      m_periods({RowListModel::field("periodId", {"id"}), RowListModel::field("label", {"label"}, kNoLabel),
                 RowListModel::computed("dateLine", [](const Json& row) { return QVariant(periodDateLine(row)); })},
                this),
      m_sessionsShown({RowListModel::field("sessionId", {"id"}), RowListModel::field("className", {"class_name"}),
                       RowListModel::computed("groupCount", [](const Json& row) { return QVariant(row.value("group_count", 0)); }),
                       RowListModel::field("dateText", {"date_text"}), RowListModel::field("label", {"label"}, kNoLabel),
                       RowListModel::field("holidayLabel", {"holiday_label"}),
                       RowListModel::computed("firstOfGroup", [](const Json& row) { return QVariant(row.value("first_of_group", false)); })},
                      this),
      m_classes({RowListModel::field("classId", {"id"}), RowListModel::field("name", {"nom"}, QStringLiteral("Sans nom"))},
                this),
      m_datePicker(new DateQuestion(this)) {
    // The screen starts with loading on, before onStart has asked for anything; setPeriodsLoading
    // turns it off later.
    setLoading(true);
}

// --- Pure rules ---------------------------------------------------------------------------------------------

std::optional<QDate> JoursFeriesVacancesScreenState::parseDate(const QString& day, const QString& month,
                                                                const QString& year) {
    // Each field must be a whole number, but it may lie outside the calendar's range, in which
    // case it carries over: 31/2/2025 is 1 February plus 30 days, so 3 March 2025, and day 0 is
    // the last day of the month before.
    const auto d = wholeNumber(day);
    const auto m = wholeNumber(month);
    const auto y = wholeNumber(year);
    if (!d || !m || !y) return std::nullopt;
    // Months carry over into years, then days into months.
    const qint64 months = *y * 12 + (*m - 1);
    // Rounding down keeps the month between 1 and 12 even for negative totals. Month 13 of 2025
    // gives 24312 months, so year 2026 with remainder 0, January; month 0 gives 24299, so year
    // 2024 with remainder 11, December.
    const qint64 astronomicalYear = floorDiv(months, 12);
    const int monthOfYear = static_cast<int>(months - astronomicalYear * 12) + 1;
    // The calendar has no year 0: the astronomical year 0 is the year -1 (1 BC).
    const qint64 calendarYear = astronomicalYear >= 1 ? astronomicalYear : astronomicalYear - 1;
    const QDate first(static_cast<int>(calendarYear), monthOfYear, 1);
    if (!first.isValid()) return std::nullopt;
    const QDate date = first.addDays(*d - 1);
    // The lower limit applies to the finished date and not to the month above, since days can
    // carry a month before year 1 into it: day 32, month 12, year 0 is 1 January of year 1 and is
    // accepted.
    if (!date.isValid() || date < QDate(1, 1, 1)) return std::nullopt;
    return date;
}

QString JoursFeriesVacancesScreenState::formatDate(const std::optional<QString>& text) {
    if (!text) return QString();
    // The bare day is tried first so that no time zone can move it. A full timestamp is taken in
    // UTC: 2025-07-01T00:30+01:00 becomes 23:30 on 30 June before it is formatted. A text that is
    // neither is shown as it came.
    if (const auto day = days::readBareDay(*text)) return days::shownDayText(*day);
    if (const auto time = parseIso8601(*text)) return DateFormatter::formatDate(time->toUTC());
    return *text;
}

QString JoursFeriesVacancesScreenState::periodDateLine(const Json& period) {
    const auto start = rows::optText(period, {"start_date"});
    const auto end = rows::optText(period, {"end_date"});
    if (!start || !end) return QString();
    // The raw texts are compared, so a one-day period is shown as a single date when both ends are
    // written alike. With either end missing the line is empty.
    if (*start == *end) return formatDate(start);
    return QStringLiteral("Du ") + formatDate(start) + QStringLiteral(" au ") + formatDate(end);
}

// Returns copies of the rows, sorted by class name and marked for the view. Rows for classes 5B,
// 5A, 5B come out as 5A (count 1, first), 5B (count 2, first), 5B (count 2, not first).
std::vector<Json> JoursFeriesVacancesScreenState::groupByClass(const std::vector<Json>& rows) {
    std::vector<Json> out;
    out.reserve(rows.size());
    for (const Json& row : rows) {
        // A row that is no object becomes an empty one. Together with the name written next, this
        // lets the sort and the count below read "class_name" without checks.
        Json r = row.is_object() ? row : Json::object();
        r["class_name"] = rows::text(row, {"class_name"}, kUnknownClass).toStdString();
        out.push_back(std::move(r));
    }
    // Plain character-code order of the names (UTF-16 code units), rows in reply order inside a group.
    std::stable_sort(out.begin(), out.end(), [](const Json& a, const Json& b) {
        return QString::fromStdString(a["class_name"].get<std::string>()) <
               QString::fromStdString(b["class_name"].get<std::string>());
    });
    // Groups are counted by name and not by class id, so two classes of the same name form one
    // group. Each row carries the count of its whole group.
    std::map<std::string, int> counts;
    for (const Json& r : out) ++counts[r["class_name"].get<std::string>()];
    std::string previous;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const std::string name = out[i]["class_name"].get<std::string>();
        out[i]["group_count"] = counts[name];
        // The test for the first row is needed because an empty class name would equal the initial
        // value of previous.
        out[i]["first_of_group"] = i == 0 || name != previous;
        previous = name;
    }
    return out;
}

// --- Form state ---------------------------------------------------------------------------------------------

void JoursFeriesVacancesScreenState::setField(QString& field, const QString& value) {
    if (field == value) return;
    field = value;
    Q_EMIT periodFormChanged();
}

void JoursFeriesVacancesScreenState::setChosenClassIndex(int index) {
    // An index outside the list becomes -1 before the comparison, so a bad index while no class is
    // chosen emits nothing.
    if (!m_classes.validIndex(index)) index = -1;
    if (index == m_chosenClassIndex) return;
    m_chosenClassIndex = index;
    Q_EMIT vacationFormChanged();
}

void JoursFeriesVacancesScreenState::setVacationLabel(const QString& v) {
    if (v == m_vacationLabel) return;
    m_vacationLabel = v;
    Q_EMIT vacationFormChanged();
}

QString JoursFeriesVacancesScreenState::chosenDayText() const {
    return m_chosenDay ? days::shownDayText(*m_chosenDay) : QStringLiteral("Choisir une date");
}

void JoursFeriesVacancesScreenState::setSheetOpen(bool open) {
    if (open == m_sheetOpen) return;
    m_sheetOpen = open;
    Q_EMIT sheetOpenChanged();
}

void JoursFeriesVacancesScreenState::setSavingPeriod(bool v) {
    if (v == m_savingPeriod) return;
    m_savingPeriod = v;
    Q_EMIT savingPeriodChanged();
}

void JoursFeriesVacancesScreenState::setSavingVacation(bool v) {
    if (v == m_savingVacation) return;
    m_savingVacation = v;
    Q_EMIT savingVacationChanged();
}

// The screen's own loading follows the periods list alone; the vacation list has a separate flag
// and does not hold the screen back.
void JoursFeriesVacancesScreenState::setPeriodsLoading(bool v) {
    if (v == m_periodsLoading) return;
    m_periodsLoading = v;
    Q_EMIT periodsLoadingChanged();
    setLoading(m_periodsLoading);
}

void JoursFeriesVacancesScreenState::setVacationsLoading(bool v) {
    if (v == m_vacationsLoading) return;
    m_vacationsLoading = v;
    Q_EMIT vacationsLoadingChanged();
}

void JoursFeriesVacancesScreenState::showMessage(const QString& text) {
    NoticeHost::instance().show(noticeView(), text, QColor::fromRgba(NoticeColors::plain), UiHelpers::noticeDurationMs);
}

void JoursFeriesVacancesScreenState::initializeDefaultYear() {
    const QString year = QString::number(days::localToday().year());
    m_startYear = year;
    m_endYear = year;
    Q_EMIT periodFormChanged();
}

void JoursFeriesVacancesScreenState::clearForm() {
    m_periodLabel.clear();
    m_startDay.clear();
    m_startMonth.clear();
    m_endDay.clear();
    m_endMonth.clear();
    // This fills both years again and emits the form's signal, so the fields cleared above need no
    // signal of their own.
    initializeDefaultYear();
}

void JoursFeriesVacancesScreenState::resetVacationForm() {
    m_vacationLabel.clear();
    m_chosenClassIndex = -1;
    m_chosenDay.reset();
    Q_EMIT vacationFormChanged();
}

void JoursFeriesVacancesScreenState::rebuildSessions() {
    // Leaving the ids out at this point, and not in m_sessions, keeps a card hidden even when a
    // reload brings its row back while the deletion is still running.
    std::vector<Json> kept;
    for (const Json& row : m_sessions)
        if (!m_deleting.contains(rows::text(row, {"id"}))) kept.push_back(row);
    std::vector<Json> shown = groupByClass(kept);
    for (Json& r : shown) r["date_text"] = formatDate(rows::optText(r, {"session_date"})).toStdString();
    m_sessionsShown.setRows(std::move(shown));
}

// --- Start and loads ----------------------------------------------------------------------------------------

void JoursFeriesVacancesScreenState::onStart() {
    // The three loads run side by side and unawaited, so the failure of one does not stop the
    // others.
    initializeDefaultYear();
    fetchPeriods();
    fetchVacationSessions();
    fetchClasses();
}

// The two lists load on their own, each with its own token and loading flag (on until the first load ends;
// a reload leaves it off); a failure leaves the list as it was, with no notice.
constexpr LoadRule kOwnList{.quiet = true};

QCoro::Task<> JoursFeriesVacancesScreenState::fetchPeriods() {
    return runLoad<Json>(this, {
        .ask = [](const UserSession& session) { return ApiClient::instance().fetchSchoolSuspensions(session); },
        .show = [this](Json rows) { m_periods.setRows(rows.get<std::vector<Json>>()); },
        .requests = &m_periodRequests,
        .loadingFlag = [this](bool on) { setPeriodsLoading(on); },
        .rule = kOwnList,
    });
}

QCoro::Task<> JoursFeriesVacancesScreenState::fetchVacationSessions() {
    return runLoad<Json>(this, {
        .ask =
            [](const UserSession& session) {
                Json params = Json::object();
                shared::addSchool(params, session);
                shared::addUser(params, session);
                return ApiClient::instance().rpc(QStringLiteral("get_all_vacation_sessions"), std::move(params), session);
            },
        .show =
            [this](Json reply) {
                // The rows are kept whole and in reply order; only the copies made by
                // rebuildSessions are filtered and sorted, so a hidden card can come back without
                // a new request.
                m_sessions = shared::rowsOfReply(reply);
                rebuildSessions();
            },
        .requests = &m_sessionRequests,
        .loadingFlag = [this](bool on) { setVacationsLoading(on); },
        .rule = kOwnList,
    });
}

QCoro::Task<> JoursFeriesVacancesScreenState::fetchClasses() {
    // The classes of the vacation form: read in the background, left as they were on a failure.
    return runLoad<ClassList>(this, {
        .ask = [](const UserSession& session) { return class_lists::schoolClasses(session); },
        .show = [this](ClassList classes) { m_classes.setRows(std::move(classes.rows)); },
        .rule = {.newestOnly = false, .showsLoading = false},
    });
}

// --- Periods ------------------------------------------------------------------------------------------------

void JoursFeriesVacancesScreenState::setSingleDay() {
    // Copies the texts as typed, valid or not. It is done once: a later edit of the start does not
    // move the end.
    m_endDay = m_startDay;
    m_endMonth = m_startMonth;
    m_endYear = m_startYear;
    Q_EMIT periodFormChanged();
}

void JoursFeriesVacancesScreenState::savePeriod() {
    // One check is enough against a double tap: the coroutine runs at once up to its first wait,
    // and the flag is turned on before that.
    if (m_savingPeriod) return;
    runSavePeriod();
}

QCoro::Task<> JoursFeriesVacancesScreenState::runSavePeriod() {
    // The checks come before the saving flag is turned on, so their early returns have nothing to
    // undo.
    const auto start = parseDate(m_startDay, m_startMonth, m_startYear);
    const auto end = parseDate(m_endDay, m_endMonth, m_endYear);
    if (!start || !end) {
        showMessage(QStringLiteral("Veuillez remplir correctement toutes les dates (JJ/MM/AAAA)"));
        co_return;
    }
    const QString label = m_periodLabel.trimmed();
    if (label.isEmpty()) {
        showMessage(QStringLiteral("Veuillez entrer un libellé"));
        co_return;
    }
    // Equal dates pass, which is how a single day is saved. The comparison uses the dates after
    // carrying over, and those same dates are sent, not the texts typed.
    if (*end < *start) {
        showMessage(QStringLiteral("La date de fin doit être après la date de début"));
        co_return;
    }
    auto guard = alive();
    setSavingPeriod(true);
    std::optional<UserSession> session;
    try {
        auto reading = SessionService::instance().get();
        session = co_await std::move(reading);
    } catch (...) {
        session.reset();
    }
    if (!guard) co_return;
    // A missing session and one that could not be read end alike: the flag goes off, without a
    // notice, and the form keeps its texts.
    if (!session) {
        setSavingPeriod(false);
        co_return;
    }
    try {
        auto yearAsking = ApiClient::instance().fetchActiveSchoolYear(*session);
        const std::optional<Json> year = co_await std::move(yearAsking);
        if (!guard) co_return;
        const auto yearId = year ? rows::optText(*year, {"id"}) : std::nullopt;
        // The period is filed under the active school year, asked for anew at each save. A missing
        // year and a year row without an id both stop here.
        if (!yearId) {
            setSavingPeriod(false);
            showMessage(QStringLiteral("Aucune année scolaire active trouvée"));
            co_return;
        }
        auto adding = ApiClient::instance().addSchoolSuspension(*session, *yearId, label, days::isoDayText(*start),
                                                                days::isoDayText(*end));
        co_await std::move(adding);
        if (!guard) co_return;
        // The form is cleared only after the backend has accepted the period; every failure leaves
        // the typed values for another try.
        setSavingPeriod(false);
        showMessage(QStringLiteral("Période enregistrée avec succès !"));
        clearForm();
        fetchPeriods();
    } catch (...) {
        const QString text = errorText(std::current_exception());
        if (!guard) co_return;
        setSavingPeriod(false);
        showMessage(QStringLiteral("Erreur lors de l'enregistrement : ") + text);
    }
}

void JoursFeriesVacancesScreenState::deletePeriod(int index) {
    if (!m_periods.validIndex(index)) return;
    // The id is read before the question opens: the list may be reloaded while it waits, and the
    // same index could then mean another period.
    runDeletePeriod(m_periods.value(index, "periodId").toString());
}

QCoro::Task<> JoursFeriesVacancesScreenState::runDeletePeriod(QString id) {
    auto guard = alive();
    auto asking = m_confirm.confirm({{QStringLiteral("title"), QStringLiteral("Confirmer la suppression")},
                                     {QStringLiteral("text"), QStringLiteral("Voulez-vous vraiment supprimer cette période ?")},
                                     {QStringLiteral("cancelText"), QStringLiteral("Annuler")},
                                     {QStringLiteral("confirmText"), QStringLiteral("Supprimer")},
                                     {QStringLiteral("destructive"), true}});
    const bool yes = co_await std::move(asking);
    if (!guard || !yes) co_return;
    try {
        auto reading = SessionService::instance().get();
        const std::optional<UserSession> session = co_await std::move(reading);
        if (!guard || !session) co_return;
        auto removing = ApiClient::instance().removeSchoolSuspension(*session, id);
        co_await std::move(removing);
        if (!guard) co_return;
        showMessage(QStringLiteral("Période supprimée"));
        // The period stays visible until this reload, unlike a vacation lesson, which is hidden as
        // soon as its deletion is confirmed.
        fetchPeriods();
    } catch (...) {
        const QString text = errorText(std::current_exception());
        if (!guard) co_return;
        showMessage(QStringLiteral("Erreur lors de la suppression : ") + text);
    }
}

// --- Vacation classes ---------------------------------------------------------------------------------------

void JoursFeriesVacancesScreenState::showAddVacationSessionDialog() {
    // The reset comes before the opening, so the sheet never appears with the choices of an
    // earlier attempt.
    resetVacationForm();
    setSheetOpen(true);
}

// Also harmless after the screen has closed the sheet itself, since setSheetOpen ignores an
// unchanged value.
void JoursFeriesVacancesScreenState::sheetClosed() { setSheetOpen(false); }

void JoursFeriesVacancesScreenState::pickDay() { runPickDay(); }

QCoro::Task<> JoursFeriesVacancesScreenState::runPickDay() {
    auto guard = alive();
    auto asking = m_datePicker->ask(days::localToday(), QDate(2020, 1, 1), QDate(2030, 1, 1));
    const std::optional<QDate> day = co_await std::move(asking);
    // Leaving the picker without a day keeps the day chosen before.
    if (!guard || !day) co_return;
    m_chosenDay = *day;
    Q_EMIT vacationFormChanged();
}

void JoursFeriesVacancesScreenState::addVacationSession() {
    if (m_savingVacation) return;
    runAddVacationSession();
}

QCoro::Task<> JoursFeriesVacancesScreenState::runAddVacationSession() {
    if (!m_classes.validIndex(m_chosenClassIndex)) {
        showMessage(QStringLiteral("Veuillez sélectionner une classe"));
        co_return;
    }
    if (!m_chosenDay) {
        showMessage(QStringLiteral("Veuillez sélectionner une date"));
        co_return;
    }
    const QString label = m_vacationLabel.trimmed();
    if (label.isEmpty()) {
        showMessage(QStringLiteral("Veuillez entrer un libellé"));
        co_return;
    }
    // Class, day and label are copied before the first wait, because the form can be edited or
    // reset while the request runs. The "Date invalide" dialog therefore names the day that was
    // sent.
    const QString classId = m_classes.value(m_chosenClassIndex, "classId").toString();
    const QDate day = *m_chosenDay;
    auto guard = alive();
    setSavingVacation(true);
    std::optional<UserSession> session;
    try {
        auto reading = SessionService::instance().get();
        session = co_await std::move(reading);
    } catch (...) {
        session.reset();
    }
    if (!guard) co_return;
    if (!session) {
        setSavingVacation(false);
        co_return;
    }
    Json params = Json::object();
    params["p_class_id"] = classId.toStdString();
    params["p_created_by"] = session->userId.toStdString();
    params["p_label"] = label.toStdString();
    params["p_role"] = session->role.toStdString();
    params["p_school_id"] = session->schoolId.toStdString();
    params["p_session_date"] = days::isoDayText(day).toStdString();
    Json reply;
    // Tells an exception, answered with the network notice, from a reply that refuses, which may
    // carry its own message.
    bool failed = false;
    try {
        auto asking = ApiClient::instance().rpc(QStringLiteral("create_vacation_session"), std::move(params), *session);
        reply = co_await std::move(asking);
    } catch (...) {
        failed = true;
    }
    if (!guard) co_return;
    // Once the request has ended the sheet closes whatever the outcome, before any notice or
    // dialog is shown. Only the missing session above leaves it open.
    setSavingVacation(false);
    setSheetOpen(false);
    if (failed) {
        UiHelpers::showError(noticeView(), QStringLiteral("Erreur réseau lors de l'enregistrement"));
        co_return;
    }
    if (succeeded(reply)) {
        UiHelpers::showSuccess(noticeView(), QStringLiteral("Cours enregistré dans la période : ") +
                                                 replyText(reply, "holiday_label").value_or(QStringLiteral("période de vacances")));
        resetVacationForm();
        fetchVacationSessions();
        co_return;
    }
    // A reply without "error_code" gives an empty optional, which equals no text, so it goes on to
    // the general refusal at the end.
    if (reply.is_object() && rows::optText(reply, {"error_code"}) == QStringLiteral("DATE_NOT_IN_HOLIDAY")) {
        auto telling = m_dateInvalid.ask(
            {{QStringLiteral("kind"), QStringLiteral("dateInvalid")},
             {QStringLiteral("title"), QStringLiteral("Date invalide")},
             {QStringLiteral("icon"), QStringLiteral("event")},
             {QStringLiteral("iconColor"), QColor::fromRgba(NoticeColors::error).name()},
             {QStringLiteral("text"), QStringLiteral("La date sélectionnée (") + days::shownDayText(day) +
                                          QStringLiteral(") ne correspond à aucune période de vacances enregistrée "
                                                         "pour votre école.\n\nVeuillez choisir une date comprise "
                                                         "dans une période de vacances.")},
             {QStringLiteral("buttonText"), QStringLiteral("Compris")}});
        co_await std::move(telling);
        co_return;
    }
    UiHelpers::showError(noticeView(),
                         replyText(reply, "message").value_or(QStringLiteral("Erreur lors de l'enregistrement")));
}

void JoursFeriesVacancesScreenState::deleteVacationSession(int index) {
    if (!m_sessionsShown.validIndex(index)) {
        // The signal is sent here as well because the coroutine that otherwise sends it is not
        // started.
        Q_EMIT swipeSettled();
        return;
    }
    runDeleteVacationSession(m_sessionsShown.value(index, "sessionId").toString());
}

QCoro::Task<> JoursFeriesVacancesScreenState::runDeleteVacationSession(QString id) {
    auto guard = alive();
    auto asking = m_confirm.confirm(
        {{QStringLiteral("title"), QStringLiteral("Confirmer la suppression")},
         {QStringLiteral("text"), QStringLiteral("Voulez-vous vraiment supprimer ce cours de vacances ?")},
         {QStringLiteral("cancelText"), QStringLiteral("Annuler")},
         {QStringLiteral("confirmText"), QStringLiteral("Supprimer")},
         {QStringLiteral("destructive"), true}});
    const bool yes = co_await std::move(asking);
    if (!guard) co_return;
    // Sent for yes and no alike, and before the list is rebuilt, so the view hears that the swipe
    // is over while the card is still there.
    Q_EMIT swipeSettled();
    if (!yes) co_return;
    // The card leaves the list while the deletion runs; unless it succeeds, it comes back at once.
    m_deleting.insert(id);
    rebuildSessions();
    // Takes the id out of the hidden set and shows the card again. It uses members, so it may be
    // called only after the guard has been tested, as each call below does.
    const auto restore = [this, id] {
        m_deleting.remove(id);
        rebuildSessions();
    };
    std::optional<UserSession> session;
    try {
        auto reading = SessionService::instance().get();
        session = co_await std::move(reading);
    } catch (...) {
        session.reset();
    }
    if (!guard) co_return;
    if (!session) {
        restore();
        co_return;
    }
    Json params = Json::object();
    shared::addSchool(params, *session);
    params["p_session_id"] = id.toStdString();
    shared::addUser(params, *session);
    Json reply;
    bool failed = false;
    try {
        auto deleting = ApiClient::instance().rpc(QStringLiteral("delete_vacation_session"), std::move(params), *session);
        reply = co_await std::move(deleting);
    } catch (...) {
        failed = true;
    }
    if (!guard) co_return;
    if (failed) {
        restore();
        UiHelpers::showError(noticeView(), QStringLiteral("Erreur réseau lors de la suppression"));
        co_return;
    }
    if (succeeded(reply)) {
        // The row is erased from m_sessions in the same step as its id leaves m_deleting; with the
        // id alone removed, the rebuild would show the deleted card again until the reload has
        // answered.
        m_deleting.remove(id);
        std::erase_if(m_sessions, [&id](const Json& row) { return rows::text(row, {"id"}) == id; });
        rebuildSessions();
        UiHelpers::showSuccess(noticeView(), replyText(reply, "message").value_or(QStringLiteral("Cours supprimé")));
        fetchVacationSessions();
        co_return;
    }
    // The backend answered but refused: the card returns first, then its message is shown, or the
    // general text when it gave none.
    restore();
    UiHelpers::showError(noticeView(), replyText(reply, "message").value_or(QStringLiteral("Erreur lors de la suppression")));
}

}  // namespace tavrin::secretaire

/*
 * Shows the payments of one chosen day and lets the cashier delete those of one student for that
 * day. The calendar model reports taps and page turns; a tap moves the selected day and starts a
 * load, whose rows become one entry per student. Each load also takes the role from the session,
 * and the role decides whether a deletion is offered or refused. A confirmed deletion that
 * succeeds ends in a reload of the selected day.
 */
#include "screens/caissier/suivi/caissier_suivi_screen.h"

#include "core/days.h"
#include "platform/error_text.h"
#include "core/roles.h"
#include "kit/ui_helpers.h"
#include "core/row_reader.h"
#include "kit/screen_load.h"
#include "screens/caissier/suivi/caissier_suivi_rows.h"
#include "services/api_client.h"
#include "services/session_service.h"

#include <exception>

namespace tavrin::caissier {

namespace {

// Walks the tranches in the same order as linePaid, so that the view can pair text i with flag i.
QVariant lineTexts(const Json& entry) {
    QStringList out;
    if (auto it = entry.find("tranches"); it != entry.end() && it->is_array())
        for (const Json& t : *it) out << suivi::dayTrancheLine(t);
    return out;
}

QVariant linePaid(const Json& entry) {
    QVariantList out;
    if (auto it = entry.find("tranches"); it != entry.end() && it->is_array())
        for (const Json& t : *it) out << QVariant(suivi::fullyPaid(t));
    return out;
}

}  // namespace

SuiviScreenState::SuiviScreenState(QObject* parent) : ScreenState(parent) {
    m_payments = new RowListModel({RowListModel::field("studentId", {"student_id"}),
                                   RowListModel::field("studentName", {"student_name"}, QStringLiteral("—")),
                                   RowListModel::field("className", {"classe_nom"}),
                                   RowListModel::computed("lineTexts", lineTexts),
                                   RowListModel::computed("linePaid", linePaid)},
                                  this);
    // Separate dialogs, as the refusal has one button and returns nothing of use, while the
    // confirmation's answer decides whether to go on.
    m_confirm = new Question(this);
    m_refusal = new Question(this);
    setLoading(true);
    m_selectedDay = days::localToday();
    m_focusedDay = m_selectedDay;
    m_calendar.setFocusedDay(m_focusedDay);
    m_calendar.setSelectedDay(m_selectedDay);
    // Connected once the calendar has its first days, so nothing it emits while being set up can
    // start a load.
    connect(&m_calendar, &TavTableCalendarModel::daySelected, this, &SuiviScreenState::selectDay);
    connect(&m_calendar, &TavTableCalendarModel::pageChanged, this, &SuiviScreenState::changePage);
}

// Follows the role last seen by a load; it only governs what is offered here, while the deletion
// sends the role of a freshly read session.
bool SuiviScreenState::canDelete() const { return m_role == roles::caissier; }

void SuiviScreenState::reload() { loadPaymentsForDate(m_selectedDay); }

void SuiviScreenState::selectDay(const QDate& selected, const QDate& focused) {
    // An invalid day leaves selection, list and calendar as they are.
    if (!selected.isValid()) return;
    m_selectedDay = selected;
    // The calendar may report no page of its own; the selected day then serves, so that its month
    // is the one in view.
    m_focusedDay = focused.isValid() ? focused : selected;
    m_calendar.setSelectedDay(m_selectedDay);
    m_calendar.setFocusedDay(m_focusedDay);
    Q_EMIT changed();
    loadPaymentsForDate(m_selectedDay);
}

// Turning the page moves only the focus: the selected day and its payments stay, and nothing is
// loaded.
void SuiviScreenState::changePage(const QDate& focused) {
    if (!focused.isValid()) return;
    m_focusedDay = focused;
    m_calendar.setFocusedDay(focused);
    Q_EMIT changed();
}

QCoro::Task<> SuiviScreenState::loadPaymentsForDate(QDate day) {
    // An earlier failure's text goes away as the new attempt starts, not when its answer comes.
    if (!m_error.isEmpty()) {
        m_error.clear();
        Q_EMIT changed();
    }
    return runLoad<Json>(this, {
        .ask =
            [day](const UserSession& session) {
                Json params = Json::object();
                params["p_payment_date"] = days::isoDayText(day).toStdString();
                params["p_role"] = session.role.toStdString();
                params["p_school_id"] = session.schoolId.toStdString();
                params["p_user_id"] = session.userId.toStdString();
                return ApiClient::instance().rpc(QStringLiteral("get_payments_by_date"), std::move(params), session);
            },
        .show =
            [this](Json reply) {
                std::vector<Json> entries;
                // Converted before they reach the model, so the line texts find integer cents and
                // the default names already in place.
                for (const Json& row : suivi::extractDayRows(reply)) entries.push_back(suivi::dayEntry(row));
                m_payments->setRows(std::move(entries));
            },
        // The failure is the list's own text, not a notice.
        .failed =
            [this](std::exception_ptr failure) {
                m_error = tavrin::errorText(failure);
                Q_EMIT changed();
            },
        // The role (who may delete) follows the session, while the screen is shown.
        .ready =
            [this](const UserSession& session) {
                // Compared first, so that repeated loads under the same role do not make the view
                // evaluate its bindings again.
                if (isShown() && m_role != session.role) {
                    m_role = session.role;
                    Q_EMIT changed();
                }
                return true;
            },
        .rule = {.failure = WhenHidden::Stays},
    });
}

void SuiviScreenState::deletePayments(int index) { deleteFor(index); }

QCoro::Task<> SuiviScreenState::deleteFor(int index) {
    if (!m_payments->validIndex(index)) co_return;
    // Taken before the first wait; every later step asks it before touching a member, as the
    // screen may close while a dialog or a request is open.
    auto guard = alive();
    if (!canDelete()) {
        auto asking = m_refusal->ask(
            {{QStringLiteral("title"), QStringLiteral("Action non autorisée")},
             {QStringLiteral("text"), QStringLiteral("Seul le Caissier de l'établissement peut supprimer un paiement.")},
             {QStringLiteral("buttonText"), QStringLiteral("Compris")}});
        co_await std::move(asking);
        co_return;
    }
    // The card and the day it shows, taken at the tap.
    const QString studentId = rows::text(m_payments->row(index), {"student_id"});
    const QString name = rows::text(m_payments->row(index), {"student_name"}, QStringLiteral("—"));
    // Copied because the selected day may change while the question is open; the deletion must hit
    // the day the cashier was asked about.
    const QDate day = m_selectedDay;
    auto asking = m_confirm->confirm(
        {{QStringLiteral("title"), QStringLiteral("Supprimer les paiements du jour ?")},
         {QStringLiteral("text"), QStringLiteral("Tous les paiements de ") + name +
                                      QStringLiteral(" pour cette date seront supprimés. Action irréversible.")},
         {QStringLiteral("cancelText"), QStringLiteral("Annuler")},
         {QStringLiteral("confirmText"), QStringLiteral("Supprimer")},
         {QStringLiteral("destructive"), true}});
    const bool yes = co_await std::move(asking);
    // Closing the screen and declining both end here, before anything is sent.
    if (!guard || !yes) co_return;
    // Read only after the answer, so the request carries the session as it is then and not as it
    // was at the last load.
    auto reading = SessionService::instance().get();
    const std::optional<UserSession> session = co_await std::move(reading);
    if (!guard || !session) co_return;
    std::exception_ptr failure;
    try {
        Json params = Json::object();
        // Ten characters hold an ISO day, as in "2024-03-05"; whatever might follow is cut off.
        params["p_payment_date"] = days::isoDayText(day).left(10).toStdString();
        params["p_role"] = session->role.toStdString();
        params["p_school_id"] = session->schoolId.toStdString();
        params["p_student_id"] = studentId.toStdString();
        params["p_user_id"] = session->userId.toStdString();
        auto deleting = ApiClient::instance().rpc(QStringLiteral("delete_payment"), std::move(params), *session);
        const Json reply = co_await std::move(deleting);
        // The deletion itself is not undone when the screen has gone or is hidden; just the notice
        // and the reload are dropped.
        if (!guard || !isShown()) co_return;
        const auto deleted = reply.is_object() ? reply.find("deleted") : reply.end();
        // Only an object whose "deleted" is the boolean true counts as success. The object test
        // comes first, so the iterator is not read for a reply of another shape; {"deleted": 1}
        // ends here too, without notice or reload.
        if (!reply.is_object() || deleted == reply.end() || !deleted->is_boolean() || !deleted->get<bool>()) co_return;
        UiHelpers::showSuccess(noticeView(), QStringLiteral("Paiement supprimé avec succès"));
        // Reloads the day selected now, which need not be the day of the deletion, so the list
        // keeps matching the calendar.
        auto reloading = loadPaymentsForDate(m_selectedDay);
        co_await std::move(reloading);
        co_return;
    } catch (...) {
        // Only stored here, so that the screen's presence is checked before the error is shown.
        failure = std::current_exception();
    }
    if (!guard || !isShown()) co_return;
    UiHelpers::showError(noticeView(), QStringLiteral("Erreur : ") + tavrin::errorText(failure));
}

}  // namespace tavrin::caissier

/*
 * Runs the form that creates a tranche or edits an existing one, from the typed text to the
 * backend calls. Starting the screen loads the school's classes, whose rows feed both the picker
 * and the names of the chosen classes; the selection itself is kept apart as an ordered list of
 * ids. Saving validates the fields, marks the model busy, copies what the request needs, then
 * awaits the session and the calls. The page may close during those waits, so the busy flag
 * decides who deletes the model: the page's destruction when idle, the end of the save otherwise.
 */
#include "screens/caissier/tranches/caissier_tranche_form.h"

#include "core/days.h"
#include "kit/ui_helpers.h"
#include "core/row_reader.h"
#include "kit/screen_load.h"
#include "screens/caissier/tranches/caissier_tranche_rows.h"
#include "screens/caissier/tranches/caissier_tranches_screen.h"
#include "services/api_client.h"
#include "services/class_lists.h"
#include "services/session_service.h"

namespace tavrin::caissier {

namespace {

// An unset or invalid bound becomes JSON null, so the parameter is still sent and carries "no
// date" explicitly.
Json dayOrNull(const std::optional<QDate>& day) {
    if (!day || !day->isValid()) return nullptr;
    return toStd(days::dayText(*day));
}

Json idList(const QStringList& ids) {
    Json list = Json::array();
    for (const QString& id : ids) list.push_back(toStd(id));
    return list;
}

}  // namespace

// The roles are computed from the members each time they are read. That is why the edit
// constructor can switch m_creating and fill m_selected after this one has built the model, and
// why a tick needs no copy in the rows.
TrancheFormState::TrancheFormState(QObject* parent) : ScreenState(parent) {
    m_classes = new RowListModel(
        {RowListModel::computed("classId", [](const Json& row) { return QVariant(classId(row)); }),
         RowListModel::computed("label",
                                [this](const Json& row) {
                                    // A class with no usable name shows its id, so its row can
                                    // still be told apart and ticked.
                                    return QVariant(className(row, m_creating ? ClassNameKeys::CreatePicker
                                                                              : ClassNameKeys::EditPicker)
                                                        .value_or(classId(row)));
                                }),
         RowListModel::computed("ticked", [this](const Json& row) { return QVariant(m_selected.contains(classId(row))); })},
        this);
    m_periodQuestion = new DateRangeQuestion(this);
    // The model lives on after its page closed only while it saves.
    connect(this, &ScreenState::viewChanged, this, [this] {
        if (QObject* page = view())
            connect(page, &QObject::destroyed, this, [this] {
                // While a save runs, its coroutine still uses this object, so deletion is left to
                // the end of save() or to finished().
                if (!busy()) deleteLater();
            });
    });
}

// Delegates to the creation constructor for the model and connections, then fills in the tranche's
// values. A tranche without an amount leaves the field empty.
TrancheFormState::TrancheFormState(Tranche tranche, QObject* parent) : TrancheFormState(parent) {
    m_creating = false;
    m_feeId = tranche.feeId;
    m_listNames = std::move(tranche.classNames);
    if (tranche.amount) m_amountText = money::plainText(*tranche.amount);
    m_start = tranche.start;
    m_end = tranche.end;
    // Keeps the first occurrence of each id: ids a, b, a give a, b. Duplicates would show twice
    // among the names and be sent twice.
    for (const QString& id : tranche.classIds)
        if (!m_selected.contains(id)) m_selected << id;
}

TrancheFormState::~TrancheFormState() = default;

QString TrancheFormState::title() const {
    return m_creating ? QStringLiteral("Créer une tranche") : QStringLiteral("Modifier la tranche");
}

QString TrancheFormState::submitText() const {
    return m_creating ? QStringLiteral("Créer la tranche") : QStringLiteral("Enregistrer les modifications");
}

void TrancheFormState::setAmountText(const QString& text) {
    // An unchanged text emits nothing, so a field that writes back the value it has just received
    // starts no new round of signals.
    if (text == m_amountText) return;
    m_amountText = text;
    Q_EMIT amountTextChanged();
}

void TrancheFormState::setAnnualTotalText(const QString& text) {
    if (text == m_annualTotalText) return;
    m_annualTotalText = text;
    Q_EMIT annualTotalTextChanged();
}

QString TrancheFormState::periodText() const {
    if (m_start && m_end) return days::isoDayText(*m_start) + QStringLiteral(" → ") + days::isoDayText(*m_end);
    if (m_start) return QStringLiteral("Début: ") + days::isoDayText(*m_start);
    if (m_end) return QStringLiteral("Fin: ") + days::isoDayText(*m_end);
    return QStringLiteral("Sélectionner une période");
}

// Looks for a name in the loaded rows first, then, when editing, in the names handed over by the
// list, and finally falls back to the id. The names are therefore readable before the classes have
// loaded, or when loading failed.
QString TrancheFormState::chipName(const QString& id) const {
    for (const Json& row : m_classes->rows()) {
        if (classId(row) != id) continue;
        if (auto name = className(row, ClassNameKeys::Chip)) return *name;
        break;
    }
    if (!m_creating) {
        auto it = m_listNames.constFind(id);
        if (it != m_listNames.constEnd()) return *it;
    }
    return id;
}

QStringList TrancheFormState::selectedNames() const {
    QStringList names;
    for (const QString& id : m_selected) names << chipName(id);
    return names;
}

void TrancheFormState::toggleClass(int index) {
    if (!m_classes->validIndex(index)) return;
    toggleClassId(classId(m_classes->row(index)));
}

void TrancheFormState::toggleClassId(const QString& id) {
    // An id ticked again after removal goes to the end, and this order is the one sent to the
    // backend.
    if (m_selected.contains(id)) m_selected.removeAll(id);
    else m_selected << id;
    // The ticked role is derived from m_selected, which the row model does not watch, so it must
    // be told to read its rows again.
    m_classes->refreshAll();
    Q_EMIT selectionChanged();
}

// On any day of 2025 this gives 2020-01-01 to 2030-01-01; the last year is thus reachable only on
// its first day.
DayRange TrancheFormState::pickerBounds() {
    const int year = days::localToday().year();
    return DayRange{QDate(year - 5, 1, 1), QDate(year + 5, 1, 1)};
}

void TrancheFormState::pickPeriod() { askPeriod(); }

QCoro::Task<> TrancheFormState::askPeriod() {
    auto guard = alive();
    std::optional<DayRange> current;
    // The picker takes a single range, so a lone bound, be it the start or the end, is passed as
    // the range's start with an invalid date as its end.
    if (m_start && m_end) current = DayRange{*m_start, *m_end};
    else if (m_start) current = DayRange{*m_start, QDate()};
    else if (m_end) current = DayRange{*m_end, QDate()};
    const DayRange bounds = pickerBounds();
    auto asking = m_periodQuestion->ask(current, bounds.start, bounds.end);
    const std::optional<DayRange> chosen = co_await std::move(asking);
    // A cancelled question leaves the period as it was, and nothing is touched once the guard no
    // longer holds.
    if (!guard || !chosen) co_return;
    m_start = chosen->start;
    m_end = chosen->end;
    Q_EMIT periodChanged();
}

void TrancheFormState::clearPeriod() {
    if (!hasPeriod()) return;
    m_start.reset();
    m_end.reset();
    Q_EMIT periodChanged();
}

void TrancheFormState::onStart() { loadClasses(); }

QCoro::Task<> TrancheFormState::loadClasses() {
    return runLoad<ClassList>(this, {
        .ask = [](const UserSession& session) { return class_lists::schoolClasses(session); },
        .show =
            [this](ClassList classes) {
                // The rows must be in place before the signals, because pickerWaits and
                // selectedNames read them when asked again.
                m_classes->setRows(std::move(classes.rows));
                Q_EMIT classesChanged();
                Q_EMIT selectionChanged();  // chip names may now come from the loaded rows
            },
        .notice = QStringLiteral("Erreur de chargement des classes"),
        // The picker shows its own progress (no class yet); every answer counts.
        .rule = {.newestOnly = false, .showsLoading = false},
    });
}

void TrancheFormState::submit() {
    if (busy()) return;
    save();
}

// Validation runs without suspending, so no second save can slip in between the busy check and
// setBusy(true). From there, each path on which the object still exists has to clear the flag, and
// delete the model if its page is gone.
QCoro::Task<> TrancheFormState::save() {
    if (busy()) co_return;
    const QString typed = m_amountText.trimmed();
    if (typed.isEmpty()) {
        UiHelpers::showError(noticeView(), QStringLiteral("Veuillez indiquer le montant"));
        co_return;
    }
    const std::optional<money::Cents> amount = money::readTyped(typed);
    if (!amount) {
        UiHelpers::showError(noticeView(), QStringLiteral("Montant invalide"));
        co_return;
    }
    std::optional<money::Cents> annualTotal;
    // A blank yearly total means that none is wanted and is no error. When editing, the field is
    // ignored altogether.
    if (m_creating && !m_annualTotalText.trimmed().isEmpty()) {
        annualTotal = money::readTyped(m_annualTotalText);
        if (!annualTotal) {
            UiHelpers::showError(noticeView(), QStringLiteral("Montant invalide"));
            co_return;
        }
    }
    if (m_selected.isEmpty()) {
        UiHelpers::showError(noticeView(), QStringLiteral("Veuillez sélectionner au moins une classe"));
        co_return;
    }

    setBusy(true);
    auto guard = alive();
    // After each wait, self tells whether the object still exists and is tested before any member
    // is used, in the catch blocks too. The guard and isShown() only decide whether a notice may
    // appear.
    QPointer<TrancheFormState> self(this);
    // Everything the request needs, copied before the first wait.
    const QStringList classIds = m_selected;
    const Json start = dayOrNull(m_start);
    const Json end = dayOrNull(m_end);
    const bool creating = m_creating;
    const QString feeId = m_feeId;

    auto reading = SessionService::instance().get();
    const std::optional<UserSession> session = co_await std::move(reading);
    if (!self) co_return;
    // Without a session nothing is sent and no notice is shown; the form just becomes usable
    // again, or is deleted if its page has closed.
    if (!session) {
        setBusy(false);
        if (!isShown()) deleteLater();
        co_return;
    }

    QString notice;
    QString failure;
    bool saved = false;
    if (!creating) {
        try {
            Json params = Json::object();
            params["p_fee_id"] = toStd(feeId);
            params["p_amount"] = money::toJson(*amount);
            params["p_class_ids"] = idList(classIds);
            params["p_start_date"] = start;
            params["p_end_date"] = end;
            auto updating = ApiClient::instance().rpc(QStringLiteral("update_fee_structure"), std::move(params), *session);
            co_await std::move(updating);
            if (!self) co_return;
            saved = true;
            notice = QStringLiteral("Tranche mise à jour avec succès");
        } catch (...) {
            if (!self) co_return;
            if (guard && isShown()) UiHelpers::showError(noticeView(), QStringLiteral("Erreur lors de la modification"));
        }
    } else {
        // Declared outside the try block because the yearly totals below reuse the year. It stays
        // null when there is no active year or its row has no label, and the creation is then sent
        // with null. If the lookup throws, the creation is not sent.
        Json year = nullptr;
        QString label;
        try {
            auto asking = ApiClient::instance().fetchActiveSchoolYear(*session);
            const std::optional<Json> yearRow = co_await std::move(asking);
            if (!self) co_return;
            if (yearRow && yearRow->is_object()) {
                auto it = yearRow->find("label");
                if (it != yearRow->end()) year = *it;
            }
            Json params = Json::object();
            params["p_user_id"] = toStd(session->userId);
            params["p_academic_year"] = year;
            params["p_amount"] = money::toJson(*amount);
            params["p_class_ids"] = idList(classIds);
            params["p_start_date"] = start;
            params["p_end_date"] = end;
            auto creatingCall = ApiClient::instance().rpc(QStringLiteral("create_fee_structure"), std::move(params), *session);
            const Json result = co_await std::move(creatingCall);
            if (!self) co_return;
            // The reply may be the label itself or an object holding it under "name" or "label".
            // Any other shape leaves the label empty, which selects the general success notice.
            if (result.is_string()) label = rows::asText(result);
            else if (result.is_object() && result.contains("name")) label = rows::asText(result["name"]);
            else if (result.is_object() && result.contains("label")) label = rows::asText(result["label"]);
            saved = true;
        } catch (...) {
            if (!self) co_return;
            if (guard && isShown()) UiHelpers::showError(noticeView(), QStringLiteral("Erreur lors de la création"));
        }
        // The totals come after the try block, so a refused total cannot turn the successful
        // creation into a creation error.
        if (saved) {
            notice = label.isEmpty() ? QStringLiteral("Tranche créée avec succès") : QStringLiteral("Tranche créée : ") + label;
            // The yearly totals, one call per class in the order ticked; each on its own. They are sent even
            // when the page closed meanwhile: the tranche exists, its totals belong with it.
            if (annualTotal) {
                QStringList refused;
                for (const QString& classId : classIds) {
                    // Each class has its own try block, so one refusal does not stop the rest.
                    // With classes A, B and C and a refusal for B, C is still sent and the failure
                    // text names B alone.
                    try {
                        Json params = Json::object();
                        params["p_user_id"] = toStd(session->userId);
                        params["p_academic_year"] = year;
                        params["p_class_id"] = toStd(classId);
                        params["p_total_amount"] = money::toJson(*annualTotal);
                        auto setting = ApiClient::instance().rpc(QStringLiteral("set_class_annual_fee"), std::move(params), *session);
                        co_await std::move(setting);
                        if (!self) co_return;
                    } catch (...) {
                        if (!self) co_return;
                        refused << chipName(classId);
                    }
                }
                if (!refused.isEmpty())
                    failure = QStringLiteral("Total annuel non enregistré pour : ") + refused.join(QStringLiteral(", "));
            }
        }
    }

    // Cleared before the model is handed on or deleted. After a failed save with the page still
    // open, the entries remain and the user can submit again.
    setBusy(false);
    if (saved) finished(notice, failure);
    else if (!isShown()) deleteLater();
}

void TrancheFormState::finished(const QString& notice, const QString& failure) {
    if (!isShown()) {  // the page was left during the request: nothing is shown, the list stays as it was
        deleteLater();
        return;
    }
    // The opener is a QPointer and reads as null once the list is destroyed; the form then shows
    // the notices itself.
    if (m_opener) {
        m_opener->formSaved(notice, failure);
    } else {
        UiHelpers::showSuccess(noticeView(), notice);
        if (!failure.isEmpty()) UiHelpers::showError(noticeView(), failure);
    }
}

}  // namespace tavrin::caissier

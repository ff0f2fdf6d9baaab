/*
 * Shows what one student owes and records a payment for that student. Starting the sheet loads the
 * summary, whose rows become text lines; recordPayment sends the typed amount, and the reply leads
 * to a success notice and a request to close, or to a refusal dialog or an error notice. Notices
 * go to the page that opened the sheet. A registry of student ids shared by the sheets refuses a
 * second payment while one is under way, and tells a newly opened sheet when the earlier payment
 * has ended.
 */
#include "screens/caissier/paiements/caissier_enregistrer_paiement_sheet.h"

#include "core/app_exception.h"
#include "platform/error_text.h"
#include "kit/notice_host.h"
#include "kit/ui_helpers.h"
#include "core/row_reader.h"
#include "kit/screen_load.h"
#include "services/api_client.h"
#include "services/session_service.h"

#include <QSet>

namespace tavrin::caissier {

namespace {

const QString kNoYear = QStringLiteral("Année scolaire introuvable. Contactez l'administrateur.");

// The payments under way, by student: outlives every sheet.
class PaymentsInFlight : public QObject {
    Q_OBJECT
public:
    static PaymentsInFlight& instance() {
        // Created on first use and not deleted, so a coroutine that finishes late, even during
        // shutdown, still finds it.
        static auto* registry = new PaymentsInFlight();
        return *registry;
    }
    bool pending(const QString& studentId) const { return m_pending.contains(studentId); }
    void begin(const QString& studentId) { m_pending.insert(studentId); }
    void end(const QString& studentId) {
        // The id is removed before the signal, so a slot that asks pending() already gets false.
        // An id that was not in the set emits nothing.
        if (m_pending.remove(studentId)) Q_EMIT ended(studentId);
    }
Q_SIGNALS:
    void ended(const QString& studentId);

private:
    QSet<QString> m_pending;
};

// Ends the student's payment on every way out of the coroutine.
struct InFlight {
    QString studentId;
    // Keeps its own copy of the id, because the sheet and its m_studentId may be gone when the
    // destructor runs.
    explicit InFlight(QString id) : studentId(std::move(id)) { PaymentsInFlight::instance().begin(studentId); }
    ~InFlight() { PaymentsInFlight::instance().end(studentId); }
    InFlight(const InFlight&) = delete;
    InFlight& operator=(const InFlight&) = delete;
};

std::optional<money::Cents> amountAt(const Json& row, std::initializer_list<std::string_view> keys) {
    // Reads one value, the one firstPresent picks, and does not go on to another key if that value
    // gives no amount.
    const Json* v = rows::firstPresent(row, keys);
    return v ? money::readLenient(*v) : std::nullopt;
}

}  // namespace

PaymentSheetState::PaymentSheetState(QString studentId, QString studentName, std::optional<Json> schoolYear,
                                     QObject* parent)
    : ScreenState(parent),
      m_studentId(std::move(studentId)),
      m_studentName(std::move(studentName)),
      m_schoolYear(std::move(schoolYear)) {
    m_summary = new RowListModel(
        {RowListModel::computedAt("line", [](const Json& row, int index) { return QVariant(formatLine(row, index)); })}, this);
    m_refusalDialog = new Question(this);
    setLoading(true);
    connect(this, &ScreenState::viewChanged, this, [this] {
        // The opening page is the parent and may live much longer than the sheet's view, so the
        // model is tied to the view: when the view is destroyed, the model goes too. deleteLater
        // waits for the event loop instead of deleting inside the signal.
        if (QObject* sheet = view()) connect(sheet, &QObject::destroyed, this, [this] { deleteLater(); });
    });
}

PaymentSheetState::~PaymentSheetState() = default;

bool PaymentSheetState::paymentPending(const QString& studentId) { return PaymentsInFlight::instance().pending(studentId); }

QString PaymentSheetState::yearLine() const {
    if (!m_schoolYear) return QString();
    // The heading falls back from "label" to "name", and stays empty when both are missing.
    const QString heading = rows::text(*m_schoolYear, {"label"}, rows::text(*m_schoolYear, {"name"}));
    return heading.isEmpty() ? QString() : QStringLiteral("Année scolaire: ") + heading;
}

std::optional<QString> PaymentSheetState::yearLabel() const {
    if (!m_schoolYear) return std::nullopt;
    // Stricter than yearLine: this text is sent to the backend as the academic year, so "name"
    // does not stand in for it. A year without a label counts as no year for the summary and for
    // payments.
    auto label = rows::optText(*m_schoolYear, {"label"});
    if (!label || label->isEmpty()) return std::nullopt;
    return label;
}

void PaymentSheetState::setAmountText(const QString& text) {
    if (text == m_amountText) return;
    m_amountText = text;
    Q_EMIT amountTextChanged();
}

std::optional<std::vector<Json>> PaymentSheetState::summaryRows(const Json& reply) {
    std::vector<Json> out;
    // An empty list and nullopt differ: null means no rows, while a bare number or text gives
    // nullopt, which fetchSummary turns into an error.
    if (reply.is_null()) return out;
    if (reply.is_array()) return std::vector<Json>(reply.begin(), reply.end());
    if (!reply.is_object()) return std::nullopt;
    for (const char* key : {"summary", "rows", "items"}) {
        auto it = reply.find(key);
        // A null value lets the next key be tried: {"summary": null, "items": [a, b]} gives the
        // rows a and b.
        if (it == reply.end() || it->is_null()) continue;
        if (it->is_array()) return std::vector<Json>(it->begin(), it->end());
        return out;  // the key is there but holds no list: no rows
    }
    // An object with none of the three keys set is itself the single row.
    out.push_back(reply);
    return out;
}

QString PaymentSheetState::labelOf(const Json& row, int index) {
    if (auto label = rows::optText(row, {"label", "name", "tranche_label", "tranche_name"})) return *label;
    // The index counts from 0, so an unnamed first row reads "Tranche 1".
    return QStringLiteral("Tranche ") + QString::number(index + 1);
}

QString PaymentSheetState::formatLine(const Json& row, int index) {
    const auto due = amountAt(row, {"amount_due", "due", "amount", "montant", "total"});
    const auto paid = amountAt(row, {"amount_paid", "paid", "paid_amount", "recu"});
    auto balance = amountAt(row, {"remaining", "balance", "solde"});
    // A balance sent by the backend wins over the computed one. Otherwise 15000 due and 5000 paid
    // give 10000 cents, and a missing side counts as 0 here although its own part of the line
    // shows the dash.
    if (!balance) balance = due.value_or(0) - paid.value_or(0);  // in cents: exact
    const QString none = QStringLiteral("—");
    return labelOf(row, index) + QStringLiteral(" — dû: ") + (due ? money::dollars(*due) : none) +
           QStringLiteral(" • payé: ") + (paid ? money::dollars(*paid) : none) + QStringLiteral(" • solde: ") +
           money::dollars(*balance);
}

QString PaymentSheetState::spreadText(const Json& result) {
    if (result.is_object()) {
        auto it = result.find("repartition");
        // An empty or missing list gives the plain success sentence at the end, so the notice has
        // a text in either case.
        if (it != result.end() && it->is_array() && !it->empty()) {
            QStringList lines;
            for (const Json& entry : *it) {
                QString amount;
                if (entry.is_object()) {
                    auto a = entry.find("amount_applied");
                    if (a != entry.end()) amount = money::numberText(*a);
                }
                bool settled = false;
                if (entry.is_object()) {
                    auto s = entry.find("tranche_soldee");
                    // The type is tested before get<bool>(), which would throw on another type; a
                    // missing or non-boolean value reads as "partiel".
                    settled = s != entry.end() && s->is_boolean() && s->get<bool>();
                }
                lines << rows::text(entry, {"tranche_name"}) + QStringLiteral(" : $") + amount + QStringLiteral(" (") +
                             (settled ? QStringLiteral("soldée") : QStringLiteral("partiel")) + QStringLiteral(")");
            }
            return lines.join(QLatin1Char('\n'));
        }
    }
    return QStringLiteral("Paiement enregistré avec succès");
}

PaymentSheetState::Refusal PaymentSheetState::refusalOf(const QString& errorText) {
    const QString text = errorText.toLower();  // Unicode-aware: "DÉJÀ" reads as "déjà"
    // The excess words are tried first because a message can hold words of both lists: "Le montant
    // excède le solde" contains "excède" and "solde", and has to count as Excess. Swapping the
    // loops would report it as settled.
    for (const char* word : {"trop", "excède", "exceeded", "overpaid"})
        if (text.contains(QString::fromUtf8(word))) return Refusal::Excess;
    // "soldée" and "solde" are both needed: the accented é keeps the first from containing the
    // second.
    for (const char* word : {"déjà", "soldée", "solde", "fully paid"})
        if (text.contains(QString::fromUtf8(word))) return Refusal::Settled;
    return Refusal::Other;
}

void PaymentSheetState::onStart() {
    if (PaymentsInFlight::instance().pending(m_studentId)) {
        // A payment of this student from a sheet closed before is still under way: wait for its answer.
        setBusy(true);
        m_waitingForPayment = connect(&PaymentsInFlight::instance(), &PaymentsInFlight::ended, this,
                                      [this](const QString& studentId) {
                                          if (studentId != m_studentId) return;
                                          // Disconnected at the first matching signal, so a later
                                          // payment of the same student does not run this again.
                                          disconnect(m_waitingForPayment);
                                          setBusy(false);
                                          // The load started by onStart may have been answered
                                          // before the payment was recorded, so the balance is
                                          // asked for again.
                                          loadSummary();
                                      });
    }
    loadSummary();
}

void PaymentSheetState::loadSummary() { fetchSummary(); }

QCoro::Task<> PaymentSheetState::fetchSummary() {
    return runLoad<Json>(this, {
        .ask =
            [this](const UserSession& session) {
                Json params = Json::object();
                params["p_academic_year"] = toStd(yearLabel().value_or(QString()));
                params["p_role"] = toStd(session.role);
                params["p_school_id"] = toStd(session.schoolId);
                params["p_student_id"] = toStd(m_studentId);
                params["p_user_id"] = toStd(session.userId);
                return ApiClient::instance().rpc(QStringLiteral("get_student_payment_summary_with_context"),
                                                 std::move(params), session);
            },
        .show =
            [this](Json reply) {
                std::optional<std::vector<Json>> list = summaryRows(reply);
                // Thrown from the show step before setRows, so a malformed reply does not replace
                // the rows already listed.
                if (!list) throw ScreenException::unexpectedReply();
                m_summary->setRows(std::move(*list));
            },
        // The summary's notices go to the page that opened the sheet.
        .failed = [this](std::exception_ptr) { UiHelpers::showError(m_openerView, QStringLiteral("Erreur lors du chargement du résumé")); },
        // Without a school year nothing is asked.
        .ready =
            [this](const UserSession&) {
                // The same yearLabel() test as in pay, so neither the summary nor a payment is
                // sent without a year.
                if (yearLabel()) return true;
                UiHelpers::showError(m_openerView, kNoYear);
                return false;
            },
        .rule = LoadRule::hiddenAnswersStay(),
    });
}

void PaymentSheetState::recordPayment() {
    // busy() covers this sheet, while the registry also covers a payment started by another sheet
    // of the same student.
    if (busy() || PaymentsInFlight::instance().pending(m_studentId)) return;
    pay();
}

QCoro::Task<> PaymentSheetState::pay() {
    const std::optional<money::Cents> amount = money::readTyped(m_amountText);
    // An unreadable amount, zero and a negative one are refused here, before the sheet turns busy
    // or the student is registered.
    if (!amount || *amount <= 0) {
        UiHelpers::showError(m_openerView, QStringLiteral("Montant invalide"));
        co_return;
    }
    setBusy(true);
    auto guard = alive();
    QPointer<PaymentSheetState> self(this);
    // These copies serve after the waits, when the sheet and its members may no longer exist.
    const QString studentId = m_studentId;
    const QPointer<QObject> openerView = m_openerView;
    // No wait lies between recordPayment's test and this line, so two taps cannot both get
    // through. Being a local of the coroutine, it is released on each co_return and on an
    // exception alike.
    InFlight inFlight(studentId);  // from here until the answer, no other payment of this student

    auto reading = SessionService::instance().get();
    const std::optional<UserSession> session = co_await std::move(reading);
    // Without this test the lines below would reach members of a deleted sheet.
    if (!self) co_return;
    if (!session) {
        setBusy(false);
        co_return;
    }
    const std::optional<QString> year = yearLabel();
    if (!year) {
        if (guard && isShown()) UiHelpers::showError(openerView, kNoYear);
        setBusy(false);
        co_return;
    }
    try {
        Json params = Json::object();
        params["p_academic_year"] = toStd(*year);
        // The parsed cents go through money::toJson, not the typed text, so the amount sent is the
        // one checked above.
        params["p_amount_paid"] = money::toJson(*amount);
        params["p_role"] = toStd(session->role);
        params["p_school_id"] = toStd(session->schoolId);
        params["p_student_id"] = toStd(studentId);
        params["p_user_id"] = toStd(session->userId);
        auto recording = ApiClient::instance().rpc(QStringLiteral("record_payment_with_context"), std::move(params), *session);
        const Json result = co_await std::move(recording);
        if (!self || !guard || !isShown()) co_return;  // the sheet closed: the payment completed silently
        const QString text = spreadText(result);
        // Busy ends before closeRequested, and the text for the notice is already built, so
        // nothing here depends on the sheet after the signal.
        setBusy(false);
        UiHelpers::showSuccess(openerView, text);
        setAmountText(QString());
        Q_EMIT closeRequested();
    } catch (...) {
        // Held in a variable because it is needed twice: for its text and for the rethrow that
        // reads its code.
        const std::exception_ptr error = std::current_exception();
        if (!self || !guard || !isShown()) co_return;
        setBusy(false);
        const QString textForm = errorText(error);
        bool network = false;
        try {
            std::rethrow_exception(error);
        } catch (const AppException& e) {
            network = e.code() == QLatin1String("NETWORK");
        } catch (...) {
        }
        const Refusal refusal = refusalOf(textForm);
        // The refusal words are looked for in the text whatever the exception's type; a text that
        // matches none of them is shown as it is, after "Erreur : ".
        if (refusal == Refusal::Other) UiHelpers::showError(openerView, QStringLiteral("Erreur : ") + textForm);
        else tellRefusal(refusal);
        // The backend may have recorded the payment before the link failed: show the balance again.
        if (network) loadSummary();
    }
}

QCoro::Task<> PaymentSheetState::tellRefusal(Refusal refusal) {
    QVariantMap request;
    // Called for Excess and Settled; Other is handled by the notice in pay, so the else branch
    // stands for Settled.
    if (refusal == Refusal::Excess) {
        request = {{QStringLiteral("title"), QStringLiteral("Montant excédé")},
                   {QStringLiteral("text"),
                    QStringLiteral("Le montant saisi dépasse le solde total restant à payer pour cet élève. Veuillez "
                                   "vérifier et réduire le montant.")}};
    } else {
        request = {{QStringLiteral("title"), QStringLiteral("Toutes les tranches sont soldées")},
                   {QStringLiteral("text"), QStringLiteral("Cet élève a déjà payé toutes ses tranches. Aucun paiement "
                                                           "supplémentaire n'est possible.")}};
    }
    request.insert(QStringLiteral("buttonText"), QStringLiteral("Compris"));
    auto asking = m_refusalDialog->ask(request);
    // Nothing follows the wait, so the coroutine touches no member of the sheet once the dialog is
    // answered.
    co_await std::move(asking);
}

}  // namespace tavrin::caissier

#include "caissier_enregistrer_paiement_sheet.moc"

#pragma once
// The payment sheet of one student: the balance per tranche ("get_student_payment_summary_with_context")
// and one payment of a typed amount ("record_payment_with_context"). The backend spreads the payment over
// the student's tranches; the spread is the success notice, shown on behalf of the student list (it stays
// visible after the sheet closed).
//
// A payment is never sent twice: every way of submitting goes through recordPayment, which does nothing
// while a payment of this student is under way, from this sheet or from one closed before (the sheet opened
// again keeps "Enregistrer" disabled until that answer has come, then reloads the summary). A payment is
// never retried nor aborted: closing the sheet lets it complete silently. After a transport failure the
// backend may have recorded it all the same, so the summary is reloaded before the cashier tries again.
#include "components/question.h"
#include "core/json.h"
#include "core/money.h"
#include "kit/row_list_model.h"
#include "kit/screen_state.h"

#include <QPointer>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

namespace tavrin::caissier {

class PaymentSheetState : public ScreenState {
    Q_OBJECT
    QML_NAMED_ELEMENT(CaissierPaymentSheetState)
    QML_UNCREATABLE("the student list opens the payment sheet")
    Q_PROPERTY(QString studentName READ studentName CONSTANT)
    // "Année scolaire: " + the year's "label", else "name"; empty without either.
    Q_PROPERTY(QString yearLine READ yearLine CONSTANT)
    // Roles: line (formatLine).
    Q_PROPERTY(tavrin::RowListModel* summary READ summary CONSTANT)
    Q_PROPERTY(QString amountText READ amountText WRITE setAmountText NOTIFY amountTextChanged)
    // The refusal dialogs "Montant excédé" and "Toutes les tranches sont soldées" (title, text, buttonText).
    Q_PROPERTY(tavrin::Question* refusalDialog READ refusalDialog CONSTANT)

public:
    // How a failed payment is told.
    enum class Refusal { Excess, Settled, Other };

    PaymentSheetState(QString studentId, QString studentName, std::optional<Json> schoolYear, QObject* parent = nullptr);
    ~PaymentSheetState() override;

    // The view the notices are shown for (the student list, which stays when the sheet closes).
    void setOpenerView(QObject* view) { m_openerView = view; }

    QString studentId() const { return m_studentId; }
    QString studentName() const { return m_studentName; }
    QString yearLine() const;
    RowListModel* summary() const { return m_summary; }
    QString amountText() const { return m_amountText; }
    void setAmountText(const QString& text);
    Question* refusalDialog() const { return m_refusalDialog; }

    // The summary's rows from each accepted shape of the reply; nothing for any other shape.
    static std::optional<std::vector<Json>> summaryRows(const Json& reply);
    static QString labelOf(const Json& row, int index);
    static QString formatLine(const Json& row, int index);
    // The success text: one line per entry of "repartition", else "Paiement enregistré avec succès".
    static QString spreadText(const Json& result);
    // Words of excess first, then of a settled balance, in the lower-cased text form of the failure.
    static Refusal refusalOf(const QString& errorText);
    // Whether a payment of this student is under way (from any sheet).
    static bool paymentPending(const QString& studentId);

    Q_INVOKABLE void loadSummary();
    Q_INVOKABLE void recordPayment();

Q_SIGNALS:
    void amountTextChanged();
    // The sheet closes (with true: a payment was recorded).
    void closeRequested();

protected:
    void onStart() override;

private:
    QCoro::Task<> fetchSummary();
    QCoro::Task<> pay();
    QCoro::Task<> tellRefusal(Refusal refusal);
    std::optional<QString> yearLabel() const;
    void release();

    QString m_studentId;
    QString m_studentName;
    std::optional<Json> m_schoolYear;
    RowListModel* m_summary = nullptr;
    QString m_amountText;
    Question* m_refusalDialog = nullptr;
    QPointer<QObject> m_openerView;
    QMetaObject::Connection m_waitingForPayment;
};

}  // namespace tavrin::caissier

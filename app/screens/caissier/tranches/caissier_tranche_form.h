#pragma once
// The form of a fee instalment, for both of its pages: "Modifier la tranche" (an existing tranche, given by
// the list) and "Créer une tranche" (a new one, with an optional yearly total per class). The list owns the
// form model and pushes its page; the model outlives the page until its request has ended, and reports to
// the list: the success notice is shown on the list's behalf (it stays visible after the page closed), and
// the list reloads.
//
// Saving checks, in order, stopping at the first failure: the amount (empty: "Veuillez indiquer le montant";
// unreadable or a fraction of a cent: "Montant invalide"), the yearly total of the creation (not empty and
// unreadable: "Montant invalide"), at least one class. A period bound read from the tranche is sent back as
// it was unless the user picks another period or clears it.
#include "components/date_range_question.h"
#include "core/json.h"
#include "core/money.h"
#include "kit/row_list_model.h"
#include "kit/screen_state.h"

#include <QDate>
#include <QHash>
#include <QPointer>
#include <QStringList>
#include <optional>
#include <qcoro/qcorotask.h>

namespace tavrin::caissier {

class TranchesScreenState;

class TrancheFormState : public ScreenState {
    Q_OBJECT
    QML_NAMED_ELEMENT(CaissierTrancheFormState)
    QML_UNCREATABLE("the tranche list opens its forms")
    Q_PROPERTY(bool creating READ creating CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString submitText READ submitText CONSTANT)
    Q_PROPERTY(QString amountText READ amountText WRITE setAmountText NOTIFY amountTextChanged)
    Q_PROPERTY(QString annualTotalText READ annualTotalText WRITE setAnnualTotalText NOTIFY annualTotalTextChanged)
    Q_PROPERTY(QString periodText READ periodText NOTIFY periodChanged)
    Q_PROPERTY(bool hasPeriod READ hasPeriod NOTIFY periodChanged)
    // The picker's rows. Roles: classId, label, ticked.
    Q_PROPERTY(tavrin::RowListModel* classes READ classes CONSTANT)
    // The edit page's picker shows a progress indicator while no class is loaded.
    Q_PROPERTY(bool pickerWaits READ pickerWaits NOTIFY classesChanged)
    Q_PROPERTY(QStringList selectedNames READ selectedNames NOTIFY selectionChanged)
    Q_PROPERTY(tavrin::DateRangeQuestion* periodQuestion READ periodQuestion CONSTANT)

public:
    struct Tranche {
        QString feeId;
        std::optional<money::Cents> amount;
        std::optional<QDate> start;
        std::optional<QDate> end;
        QStringList classIds;
        QHash<QString, QString> classNames;
    };
    // The creation form.
    explicit TrancheFormState(QObject* parent = nullptr);
    // The edit form of a tranche read by the list.
    TrancheFormState(Tranche tranche, QObject* parent);
    ~TrancheFormState() override;

    // Who is told of a success (the list: notices on its behalf, then a reload).
    void setOpener(TranchesScreenState* opener) { m_opener = opener; }

    bool creating() const { return m_creating; }
    QString title() const;
    QString submitText() const;
    QString amountText() const { return m_amountText; }
    void setAmountText(const QString& text);
    QString annualTotalText() const { return m_annualTotalText; }
    void setAnnualTotalText(const QString& text);
    QString periodText() const;
    bool hasPeriod() const { return m_start.has_value() || m_end.has_value(); }
    std::optional<QDate> periodStart() const { return m_start; }
    std::optional<QDate> periodEnd() const { return m_end; }
    RowListModel* classes() const { return m_classes; }
    bool pickerWaits() const { return !m_creating && m_classes->isEmpty(); }
    QStringList selectedIds() const { return m_selected; }
    QStringList selectedNames() const;
    DateRangeQuestion* periodQuestion() const { return m_periodQuestion; }

    // A tick row changed: the id leaves the set when it was in it, else joins it at the end.
    Q_INVOKABLE void toggleClass(int index);
    Q_INVOKABLE void toggleClassId(const QString& id);
    // The period button: asks the range picker; a chosen range replaces the period.
    Q_INVOKABLE void pickPeriod();
    Q_INVOKABLE void clearPeriod();
    // Saves (the button and Enter): at most one save at a time.
    Q_INVOKABLE void submit();

    // The picker's range: 1 January five years back to 1 January five years ahead, device-local.
    static DayRange pickerBounds();

Q_SIGNALS:
    void amountTextChanged();
    void annualTotalTextChanged();
    void periodChanged();
    void classesChanged();
    void selectionChanged();

protected:
    void onStart() override;

private:
    QCoro::Task<> loadClasses();
    QCoro::Task<> askPeriod();
    QCoro::Task<> save();
    QString chipName(const QString& id) const;
    void finished(const QString& notice, const QString& failure);

    bool m_creating = true;
    QString m_feeId;
    QHash<QString, QString> m_listNames;
    QString m_amountText;
    QString m_annualTotalText;
    std::optional<QDate> m_start;
    std::optional<QDate> m_end;
    QStringList m_selected;
    RowListModel* m_classes = nullptr;
    DateRangeQuestion* m_periodQuestion = nullptr;
    QPointer<TranchesScreenState> m_opener;
};

}  // namespace tavrin::caissier

#pragma once
// The payment follow-up ("Suivi"): the cashier's third tab, also pushed by the secretary's tile "Finances".
// Its "Par date" tab shows the payments of the chosen day, one card per student with one line per tranche;
// the cashier can delete a student's payments of that day, every other role is refused before anything is
// sent. Its "Par classe" tab is SuiviParClasseTabState.
//
// Day loads are not serialised: only the newest one may change the list, the loading state or the error,
// so the list always ends on the selected day and a deletion always concerns the day shown.
#include "components/question.h"
#include "components/tav_table_calendar.h"
#include "core/json.h"
#include "kit/row_list_model.h"
#include "kit/screen_state.h"

#include <QDate>
#include <qcoro/qcorotask.h>

namespace tavrin::caissier {

class SuiviScreenState : public ScreenState {
    Q_OBJECT
    QML_NAMED_ELEMENT(CaissierSuiviScreenState)
    Q_PROPERTY(tavrin::TavTableCalendarModel* calendar READ calendar CONSTANT)
    // Roles: studentId, studentName, className, lineTexts (texts), linePaid (flags, one per line).
    Q_PROPERTY(tavrin::RowListModel* payments READ payments CONSTANT)
    // "Erreur : " + the last load failure's text form; empty when the last load did not fail.
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    // The signed-in role may delete (exactly "Caissier"): red bins; otherwise grey ones.
    Q_PROPERTY(bool canDelete READ canDelete NOTIFY changed)
    Q_PROPERTY(QDate selectedDay READ selectedDay NOTIFY changed)
    Q_PROPERTY(tavrin::Question* confirmDialog READ confirmDialog CONSTANT)
    Q_PROPERTY(tavrin::Question* refusalDialog READ refusalDialog CONSTANT)

public:
    explicit SuiviScreenState(QObject* parent = nullptr);

    TavTableCalendarModel* calendar() { return &m_calendar; }
    RowListModel* payments() const { return m_payments; }
    QString errorText() const { return m_error.isEmpty() ? QString() : QStringLiteral("Erreur : ") + m_error; }
    QString error() const { return m_error; }
    QString role() const { return m_role; }
    bool canDelete() const;
    QDate selectedDay() const { return m_selectedDay; }
    QDate focusedDay() const { return m_focusedDay; }
    Question* confirmDialog() const { return m_confirm; }
    Question* refusalDialog() const { return m_refusal; }

    // Pull-down: the selected day again.
    Q_INVOKABLE void reload();
    // A card's bin.
    Q_INVOKABLE void deletePayments(int index);

    QCoro::Task<> loadPaymentsForDate(QDate day);
    QCoro::Task<> deleteFor(int index);
    void selectDay(const QDate& selected, const QDate& focused);

Q_SIGNALS:
    void changed();

protected:
    void onStart() override { reload(); }

private:
    void changePage(const QDate& focused);

    TavTableCalendarModel m_calendar;
    RowListModel* m_payments = nullptr;
    Question* m_confirm = nullptr;
    Question* m_refusal = nullptr;
    QDate m_selectedDay;
    QDate m_focusedDay;
    QString m_error;
    QString m_role;
};

}  // namespace tavrin::caissier

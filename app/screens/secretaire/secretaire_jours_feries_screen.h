#pragma once
// "Jours fériés et vacances": the periods when the school is shut (public holidays and vacations) and the
// make-up lessons given during a vacation ("cours de vacances").
//
// Periods: a form of a label and two days, each day typed as three fields (JJ, MM, AAAA) read by calendar
// carry-over (31/02/2025 is 3 March 2025, day 0 the last day of the month before); the checks run in order
// with plain notices; a period is recorded in the active school year. The recorded periods are listed below
// and deleted after a confirmation.
//
// Vacation classes: listed grouped by class name (groups in plain character-code order, rows in reply order
// inside a group), added from a bottom sheet, deleted by a swipe towards the start and a confirmation.
//
// Days stay calendar days from the fields or the picker to the request and on screen: a stored bare day shows
// as the day it names in every time zone; only a text with a time is shown in Kinshasa time. While a save is
// under way a second press of "Valider" or "Enregistrer" sends nothing. A swiped vacation class whose
// deletion does not succeed comes back at once.
//
// View: SecretaireJoursFeriesVacancesScreen.qml, pushed from the management tiles.
#include "components/date_question.h"
#include "components/question.h"
#include "core/json.h"
#include "kit/row_list_model.h"
#include "kit/screen_state.h"

#include <QDate>
#include <QSet>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

namespace tavrin::secretaire {

class JoursFeriesVacancesScreenState : public ScreenState {
    Q_OBJECT
    QML_NAMED_ELEMENT(SecretaireJoursFeriesVacancesScreenState)

    Q_PROPERTY(bool periodsLoading READ periodsLoading NOTIFY periodsLoadingChanged)
    Q_PROPERTY(bool vacationsLoading READ vacationsLoading NOTIFY vacationsLoadingChanged)
    // A period's save ("Valider"), a vacation class's save ("Enregistrer") is under way.
    Q_PROPERTY(bool savingPeriod READ savingPeriod NOTIFY savingPeriodChanged)
    Q_PROPERTY(bool savingVacation READ savingVacation NOTIFY savingVacationChanged)
    // Roles: periodId ("id"), label ("label", else "Sans libellé"), dateLine.
    Q_PROPERTY(tavrin::RowListModel* periods READ periods CONSTANT)
    // The vacation classes shown, grouped and sorted. Roles: sessionId, className, groupCount, dateText, label,
    // holidayLabel (empty: the "Hors vacances" chip),
    // firstOfGroup (the row opens its class's group: the header line shows above it).
    Q_PROPERTY(tavrin::RowListModel* vacationSessions READ vacationSessions CONSTANT)
    // Roles: classId ("id"), name ("nom", else "Sans nom").
    Q_PROPERTY(tavrin::RowListModel* classes READ classes CONSTANT)

    // The period form.
    Q_PROPERTY(QString periodLabel READ periodLabel WRITE setPeriodLabel NOTIFY periodFormChanged)
    Q_PROPERTY(QString startDay READ startDay WRITE setStartDay NOTIFY periodFormChanged)
    Q_PROPERTY(QString startMonth READ startMonth WRITE setStartMonth NOTIFY periodFormChanged)
    Q_PROPERTY(QString startYear READ startYear WRITE setStartYear NOTIFY periodFormChanged)
    Q_PROPERTY(QString endDay READ endDay WRITE setEndDay NOTIFY periodFormChanged)
    Q_PROPERTY(QString endMonth READ endMonth WRITE setEndMonth NOTIFY periodFormChanged)
    Q_PROPERTY(QString endYear READ endYear WRITE setEndYear NOTIFY periodFormChanged)

    // The vacation-class form (the sheet).
    Q_PROPERTY(bool sheetOpen READ sheetOpen NOTIFY sheetOpenChanged)
    Q_PROPERTY(int chosenClassIndex READ chosenClassIndex WRITE setChosenClassIndex NOTIFY vacationFormChanged)
    Q_PROPERTY(bool hasChosenDay READ hasChosenDay NOTIFY vacationFormChanged)
    Q_PROPERTY(QString chosenDayText READ chosenDayText NOTIFY vacationFormChanged)
    Q_PROPERTY(QString vacationLabel READ vacationLabel WRITE setVacationLabel NOTIFY vacationFormChanged)

    Q_PROPERTY(tavrin::Question* confirmQuestion READ confirmQuestion CONSTANT)
    Q_PROPERTY(tavrin::Question* dateInvalidQuestion READ dateInvalidQuestion CONSTANT)
    Q_PROPERTY(tavrin::DateQuestion* datePicker READ datePicker CONSTANT)

public:
    explicit JoursFeriesVacancesScreenState(QObject* parent = nullptr);

    // A day from its three fields: each a whole number (blanks around it and a leading sign allowed), joined
    // by calendar carry-over. Nothing when a field is not a whole number or the day falls before the year 1.
    static std::optional<QDate> parseDate(const QString& day, const QString& month, const QString& year);
    // A stored date as shown: missing gives ""; a bare day gives that day; a text with a time gives its Kinshasa
    // date; any other text is shown unchanged.
    static QString formatDate(const std::optional<QString>& text);
    // The period card's date line.
    static QString periodDateLine(const Json& period);
    // The rows grouped by "class_name" ("Classe inconnue" when missing), groups in QString order, rows in reply
    // order within a group.
    static std::vector<Json> groupByClass(const std::vector<Json>& rows);

    bool periodsLoading() const { return m_periodsLoading; }
    bool vacationsLoading() const { return m_vacationsLoading; }
    RowListModel* periods() { return &m_periods; }
    RowListModel* vacationSessions() { return &m_sessionsShown; }
    RowListModel* classes() { return &m_classes; }

    QString periodLabel() const { return m_periodLabel; }
    void setPeriodLabel(const QString& v) { setField(m_periodLabel, v); }
    QString startDay() const { return m_startDay; }
    void setStartDay(const QString& v) { setField(m_startDay, v); }
    QString startMonth() const { return m_startMonth; }
    void setStartMonth(const QString& v) { setField(m_startMonth, v); }
    QString startYear() const { return m_startYear; }
    void setStartYear(const QString& v) { setField(m_startYear, v); }
    QString endDay() const { return m_endDay; }
    void setEndDay(const QString& v) { setField(m_endDay, v); }
    QString endMonth() const { return m_endMonth; }
    void setEndMonth(const QString& v) { setField(m_endMonth, v); }
    QString endYear() const { return m_endYear; }
    void setEndYear(const QString& v) { setField(m_endYear, v); }

    bool sheetOpen() const { return m_sheetOpen; }
    int chosenClassIndex() const { return m_chosenClassIndex; }
    void setChosenClassIndex(int index);
    bool hasChosenDay() const { return m_chosenDay.has_value(); }
    std::optional<QDate> chosenDay() const { return m_chosenDay; }
    QString chosenDayText() const;
    QString vacationLabel() const { return m_vacationLabel; }
    void setVacationLabel(const QString& v);

    Question* confirmQuestion() { return &m_confirm; }
    Question* dateInvalidQuestion() { return &m_dateInvalid; }
    DateQuestion* datePicker() { return m_datePicker; }

    // "Même jour": the first day's three fields into the last day's.
    Q_INVOKABLE void setSingleDay();
    // "Valider". A press while a save is under way sends nothing.
    Q_INVOKABLE void savePeriod();
    // The red bin of the period card at `index`.
    Q_INVOKABLE void deletePeriod(int index);
    // "Ajouter": empties the vacation-class form and opens the sheet.
    Q_INVOKABLE void showAddVacationSessionDialog();
    // The sheet closed (any way).
    Q_INVOKABLE void sheetClosed();
    // The "Date" field of the sheet: the picker, opening on today.
    Q_INVOKABLE void pickDay();
    // "Enregistrer". A press while a save is under way sends nothing.
    Q_INVOKABLE void addVacationSession();
    // A completed swipe of the vacation class at `index` (of vacationSessions).
    Q_INVOKABLE void deleteVacationSession(int index);

    QCoro::Task<> fetchPeriods();
    QCoro::Task<> fetchVacationSessions();
    QCoro::Task<> fetchClasses();
    QCoro::Task<> runSavePeriod();
    QCoro::Task<> runDeletePeriod(QString id);
    QCoro::Task<> runAddVacationSession();
    QCoro::Task<> runDeleteVacationSession(QString id);
    QCoro::Task<> runPickDay();

    bool savingPeriod() const { return m_savingPeriod; }
    bool savingVacation() const { return m_savingVacation; }

Q_SIGNALS:
    void periodsLoadingChanged();
    void vacationsLoadingChanged();
    void savingPeriodChanged();
    void savingVacationChanged();
    void periodFormChanged();
    void vacationFormChanged();
    void sheetOpenChanged();
    // A swipe's confirmation ended: every swiped card that is still listed goes back into place.
    void swipeSettled();

protected:
    void onStart() override;

private:
    void setField(QString& field, const QString& value);
    void showMessage(const QString& text);
    void initializeDefaultYear();
    void clearForm();
    void resetVacationForm();
    void setSheetOpen(bool open);
    void setPeriodsLoading(bool v);
    void setVacationsLoading(bool v);
    void setSavingPeriod(bool v);
    void setSavingVacation(bool v);
    // Rebuilds what is shown from the loaded rows, leaving out the rows being deleted.
    void rebuildSessions();

    bool m_periodsLoading = true;
    bool m_vacationsLoading = true;
    RowListModel m_periods;
    RowListModel m_sessionsShown;
    RowListModel m_classes;
    std::vector<Json> m_sessions;
    QSet<QString> m_deleting;
    RequestToken m_periodRequests;
    RequestToken m_sessionRequests;

    QString m_periodLabel;
    QString m_startDay, m_startMonth, m_startYear;
    QString m_endDay, m_endMonth, m_endYear;

    bool m_sheetOpen = false;
    int m_chosenClassIndex = -1;
    std::optional<QDate> m_chosenDay;
    QString m_vacationLabel;

    bool m_savingPeriod = false;
    bool m_savingVacation = false;

    Question m_confirm;
    Question m_dateInvalid;
    DateQuestion* m_datePicker;
};

}  // namespace tavrin::secretaire

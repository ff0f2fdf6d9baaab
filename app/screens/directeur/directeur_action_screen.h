#pragma once
// The director of discipline's "Action" tab ("Direction - Discipline"): the five discipline tiles over every
// class of the school, always enabled (no Sunday or rights rule), then the buttons that open the discipline
// history, the monthly report and the supervisors' class assignment over the shell.
//
// The classes ("query_classes") are read once, when the screen starts. A failure shows "Erreur classes: "
// followed by the error's text form; with no classes (or no session) the tiles still show and the sheet's
// first step offers no class.
//
// The view (DirecteurActionScreen.qml) opens the discipline sheet (DirecteurDisciplineSheet) when the model
// asks (actionSheetRequested), with classRows, and hands its results back (sheetSucceeded, sheetFailed).
#include "kit/row_list_model.h"
#include "kit/screen_state.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

namespace tavrin::directeur {

// `loading` (from ScreenState) is true until the classes were read (or failed).
class ActionScreenState : public ScreenState {
    Q_OBJECT
    QML_NAMED_ELEMENT(DirecteurActionScreenState)
    // The classes as "query_classes" gave them ("id", "nom" and the rest); the sheet reads the rows.
    // Roles: classId ("id"), name ("nom").
    Q_PROPERTY(tavrin::RowListModel* classRows READ classRows CONSTANT)

public:
    explicit ActionScreenState(QObject* parent = nullptr);

    RowListModel* classRows() { return &m_classes; }

    // A tile: asks the view to open the discipline sheet for `actionType` with the screen's classes.
    Q_INVOKABLE bool openActionSheet(const QString& actionType);
    // The sheet's results: "Action enregistrée" (success notice) or the message (error notice).
    Q_INVOKABLE void sheetSucceeded();
    Q_INVOKABLE void sheetFailed(const QString& message);

    // The three buttons under the tiles: their screens pushed over the shell. False when nothing was pushed.
    Q_INVOKABLE bool openDisciplineHistory();
    Q_INVOKABLE bool openMonthlyReport();
    Q_INVOKABLE bool openSupervisorAssignment();

    QCoro::Task<> fetchClasses();

    static QString historyPage();
    static QString reportPage();
    static QString assignmentPage();

Q_SIGNALS:
    void actionSheetRequested(const QString& actionType);

protected:
    void onStart() override;

private:
    RowListModel m_classes;
};

}  // namespace tavrin::directeur

#pragma once
// The discipline sheet: the step-by-step form through which the director of discipline and the supervisors
// record "Retard", "Convocation", "Renvoi" or "Exclusion" for several students of one class in one request,
// or take the day's attendance of a class ("Absence").
//
// This is the core that holds every rule; the two role copies (directeur::DisciplineBottomSheetState and
// surveillant::DisciplineBottomSheetState) only give it their DisciplineSheetPolicy. Their views
// (DirecteurDisciplineSheet.qml, SurveillantDisciplineSheet.qml) lay out DisciplineBottomSheet.qml.
//
// Steps: 1 class ("Choisir une classe"), 2 students or the attendance list ("Choisir un élève"), 3 motif
// ("Choisir un motif", "Renvoi" and "Exclusion" only), 4 confirmation ("Confirmation"). The back arrow changes
// only the step.
//
// How an opener (a QML page) uses a copy: it creates a new sheet for each opening, with the page as the
// QObject parent, and opens it. The sheet disposes of itself once it is closed and every request it sent has
// ended; its results still reach the opener after a dismissal where the rules say so.
//
//     Component {
//         id: disciplineSheet
//         DirecteurDisciplineSheet {                       // or SurveillantDisciplineSheet
//             onSuccess: screen.sheetSucceeded()           // the opener shows "Action enregistrée"
//             onError: (message) => screen.sheetFailed(message)   // the opener shows the error notice
//         }
//     }
//     function openDiscipline(action) {
//         disciplineSheet.createObject(page, {
//             actionType: action,              // "Absence", "Retard", "Convocation", "Renvoi", "Exclusion"
//             classes: screen.classRows,       // a list of class rows (QVariantList of maps, or a RowListModel)
//             parentContext: page              // the dialogs "Action déjà appliquée"/"Résultat" open over it
//         }).open()
//     }
//
// The result dialogs are created over `parentContext` (as its QObject children, in its window's overlay)
// after the sheet closed, so they stay when the sheet goes; a partial failure reaches onError once its dialog
// is closed. The confirmations of the attendance flow open over the sheet (a tap outside or Escape answers no
// and closes the dialog, not the sheet).
#include "components/question.h"
#include "core/json.h"
#include "kit/row_list_model.h"
#include "kit/screen_state.h"
#include "models/user_session.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <exception>
#include <optional>
#include <qcoro/qcorotask.h>
#include <string>
#include <vector>

namespace tavrin {

// What the two copies do differently.
struct DisciplineSheetPolicy {
    std::string classIdKey;    // director "id", supervisor "class_id"
    std::string classNameKey;  // director "nom", supervisor "class_name"
    // Director: a failed load goes to onError, even after a dismissal. Supervisor: the sheet shows it while
    // it is open.
    bool loadFailureThroughOpener = false;
    // Director: " Toute la classe est présente" warns first when some status is already recorded.
    bool precheckAllPresent = false;

    static DisciplineSheetPolicy director();
    static DisciplineSheetPolicy supervisor();
};

class DisciplineSheetState : public ScreenState {
    Q_OBJECT
    QML_NAMED_ELEMENT(DisciplineSheetState)
    QML_UNCREATABLE("create DirecteurDisciplineBottomSheetState or SurveillantDisciplineBottomSheetState")

    // The opener's values, fixed while the sheet is open.
    Q_PROPERTY(QString actionType READ actionType WRITE setActionType NOTIFY inputsChanged)
    Q_PROPERTY(QVariant classes READ classes WRITE setClasses NOTIFY inputsChanged)
    Q_PROPERTY(QObject* parentContext READ parentContext WRITE setParentContext NOTIFY inputsChanged)

    Q_PROPERTY(bool attendanceFlow READ isAttendanceFlow NOTIFY inputsChanged)
    Q_PROPERTY(int currentStep READ currentStep NOTIFY stepChanged)
    Q_PROPERTY(QString title READ title NOTIFY stepChanged)
    Q_PROPERTY(bool showBackArrow READ showBackArrow NOTIFY stepChanged)
    Q_PROPERTY(bool open READ isOpen NOTIFY openChanged)

    // Step 1: one entry per class ("classId", "className").
    Q_PROPERTY(tavrin::RowListModel* classList READ classList CONSTANT)
    Q_PROPERTY(QString selectedClassId READ selectedClassId NOTIFY selectionChanged)
    Q_PROPERTY(int selectedClassIndex READ selectedClassIndex NOTIFY selectionChanged)

    // Step 2 of the discipline types: one entry per student ("name", "ticked"), and the ticks.
    Q_PROPERTY(tavrin::RowListModel* studentList READ studentList CONSTANT)
    Q_PROPERTY(bool selectAll READ selectAll NOTIFY selectionChanged)
    Q_PROPERTY(bool canContinue READ canContinue NOTIFY selectionChanged)

    // Step 3.
    Q_PROPERTY(QStringList motifs READ motifs CONSTANT)

    // Step 4.
    Q_PROPERTY(QString actionLine READ actionLine NOTIFY inputsChanged)
    Q_PROPERTY(QString studentsLine READ studentsLine NOTIFY selectionChanged)
    Q_PROPERTY(QString classLine READ classLine NOTIFY selectionChanged)
    Q_PROPERTY(QString motifLine READ motifLine NOTIFY selectionChanged)
    Q_PROPERTY(QStringList chipNames READ chipNames NOTIFY selectionChanged)

    // Attendance flow, step 2: one entry per row ("studentId", "studentName", "ticked", "selectable").
    Q_PROPERTY(tavrin::RowListModel* attendanceList READ attendanceList CONSTANT)
    Q_PROPERTY(bool hasAnyAbsentStudent READ hasAnyAbsentStudent NOTIFY attendanceChanged)
    Q_PROPERTY(bool allAbsentTicked READ allAbsentTicked NOTIFY attendanceChanged)
    Q_PROPERTY(int tickedAbsentCount READ tickedAbsentCount NOTIFY attendanceChanged)
    Q_PROPERTY(QString confirmAbsencesLabel READ confirmAbsencesLabel NOTIFY attendanceChanged)

    // The questions the views answer: yes-or-no confirmations over the sheet (TavConfirmDialog), the one-button
    // "Déjà enregistrés" over the sheet, and the result dialogs over the opener.
    Q_PROPERTY(tavrin::Question* confirmQuestion READ confirmQuestion CONSTANT)
    Q_PROPERTY(tavrin::Question* infoQuestion READ infoQuestion CONSTANT)
    Q_PROPERTY(tavrin::Question* resultQuestion READ resultQuestion CONSTANT)

public:
    static inline const QString absence = QStringLiteral("Absence");
    static QString allRecordedText() { return QStringLiteral("Action enregistrée"); }
    static QString recordingFailedText() { return QStringLiteral("Erreur lors de l'enregistrement."); }
    static QString someFailedText() {
        return QStringLiteral("Erreur lors de l'enregistrement de certaines actions.");
    }

    DisciplineSheetState(DisciplineSheetPolicy policy, QObject* parent);
    ~DisciplineSheetState() override;

    const DisciplineSheetPolicy& policy() const { return m_policy; }

    QString actionType() const { return m_actionType; }
    void setActionType(const QString& type);
    QVariant classes() const { return m_classesInput; }
    // A QVariantList of maps, or a RowListModel (its rows).
    void setClasses(const QVariant& classes);
    void setClassRows(std::vector<Json> rows);
    QObject* parentContext() const { return m_parentContext; }
    void setParentContext(QObject* context);

    bool isAttendanceFlow() const { return m_actionType == absence; }
    int currentStep() const { return m_currentStep; }
    QString title() const;
    bool showBackArrow() const { return m_currentStep >= 2; }
    bool isOpen() const { return m_open; }

    RowListModel* classList() { return &m_classList; }
    QString selectedClassId() const { return m_selectedClassId.value_or(QString()); }
    std::optional<QString> selectedClassName() const { return m_selectedClassName; }
    int selectedClassIndex() const;

    const std::vector<Json>& students() const { return m_students; }
    RowListModel* studentList() { return &m_studentList; }
    QStringList selectedStudentIds() const;
    const std::vector<Json>& selectedStudents() const { return m_selectedStudents; }
    bool selectAll() const { return m_selectAll; }
    bool canContinue() const { return !m_selectedStudents.empty(); }
    QStringList motifs() const;
    std::optional<QString> selectedMotif() const { return m_selectedMotif; }

    QString actionLine() const;
    QString studentsLine() const;
    QString classLine() const;
    QString motifLine() const;  // empty without a motif
    QStringList chipNames() const;

    RowListModel* attendanceList() { return &m_attendanceList; }
    const std::vector<Json>& attendanceRows() const { return m_attendanceList.rows(); }
    QStringList selectedAbsentIds() const { return m_selectedAbsentIds; }
    bool hasAnyAbsentStudent() const;
    bool allAbsentTicked() const;
    int tickedAbsentCount() const { return static_cast<int>(m_selectedAbsentIds.size()); }
    QString confirmAbsencesLabel() const;

    Question* confirmQuestion() { return &m_confirm; }
    Question* infoQuestion() { return &m_info; }
    Question* resultQuestion() { return &m_result; }

    // Steps 1 and 2. fetchStudents runs to its end (the returned task may be dropped).
    QCoro::Task<> fetchStudents(QString classId, QString className);
    Q_INVOKABLE void chooseClass(int index);
    // The student at `position` of the list, ticked or unticked whatever the box shows.
    Q_INVOKABLE void toggleStudentAt(int position);
    void toggleStudentSelection(const Json& row);
    // A missing (undefined) value changes nothing.
    Q_INVOKABLE void toggleSelectAll(const QVariant& value);
    Q_INVOKABLE void goToNextStep();
    Q_INVOKABLE void goBack();
    Q_INVOKABLE void chooseMotif(int index);
    QCoro::Task<> submit();
    Q_INVOKABLE void confirm() { submit(); }

    // Attendance flow, step 2.
    Q_INVOKABLE void toggleAbsent(int index);
    Q_INVOKABLE void setAbsent(int index, bool ticked);
    Q_INVOKABLE void tapSelectAllAbsent();
    Q_INVOKABLE void setAllAbsent(bool ticked);
    QCoro::Task<> handleMarkClassAllPresentTap();
    QCoro::Task<> markClassAllPresent();
    QCoro::Task<> handleConfirmAbsencesTap();
    Q_INVOKABLE void allPresentTapped() { handleMarkClassAllPresentTap(); }
    Q_INVOKABLE void confirmAbsencesTapped() { handleConfirmAbsencesTap(); }

    // The view's sheet closed (dismissed, or closed after a recording). Idempotent.
    Q_INVOKABLE void sheetClosed();
    // Nothing runs any more and the sheet is closed: the view may go.
    bool isDone() const { return !m_open && m_running == 0; }

    // The texts of the two result dialogs ("\n" line breaks, straight double quotes).
    static QString duplicateText(const std::vector<Json>& skipped, const QString& actionType);
    static QString mixedText(int successCount, const std::vector<Json>& skipped, const QString& actionType);
    // An attendance row as the flow keeps it (the three keys with their fallbacks).
    static Json attendanceRow(const Json& row);
    // The kept rows of a "query_class_attendance" reply: null is none; not a list, or a row that is not an
    // object, fails with ScreenException::unexpectedReply().
    static std::vector<Json> readAttendance(const Json& reply);

Q_SIGNALS:
    void inputsChanged();
    void stepChanged();
    void openChanged();
    void selectionChanged();
    void studentsChanged();
    void attendanceChanged();
    // The opener's callbacks.
    void success();
    void error(const QString& message);
    // The view closes the sheet.
    void closeRequested();
    // Closed and nothing runs any more.
    void finished();

private:
    class Work;
    // A class's rows as loaded: its students, or its attendance of the day, under the number of the load.
    struct ClassRows {
        bool attendance = false;
        quint64 request = 0;
        std::vector<Json> rows;
    };
    QCoro::Task<ClassRows> loadStudents(UserSession session, QString classId, quint64 request);
    QCoro::Task<ClassRows> loadAttendance(UserSession session, QString classId);
    void showClassRows(ClassRows loaded);
    QCoro::Task<> showResultDialog(QVariantMap request, bool partialFailure);
    void reportLoadFailure(std::exception_ptr error);
    void setStep(int step);
    void closeSheet();
    void endWork();
    void refreshAttendanceTicks();
    static bool selectableId(const std::optional<QString>& id);
    static std::optional<QString> studentId(const Json& row);
    static QString attendanceId(const Json& row);
    static QString statusOf(const Json& row);
    int selectableStudentCount() const;
    int selectableAttendanceCount() const;

    DisciplineSheetPolicy m_policy;
    QString m_actionType;
    QVariant m_classesInput;
    std::vector<Json> m_classes;
    QPointer<QObject> m_parentContext;

    int m_currentStep = 1;
    std::optional<QString> m_selectedClassId;
    std::optional<QString> m_selectedClassName;
    std::vector<Json> m_selectedStudents;
    std::optional<QString> m_selectedMotif;
    std::vector<Json> m_students;
    bool m_selectAll = false;
    QStringList m_selectedAbsentIds;  // in the order of ticking, no repeats

    bool m_open = true;
    int m_running = 0;
    RequestToken m_loads;

    RowListModel m_classList;
    RowListModel m_studentList;
    RowListModel m_attendanceList;
    Question m_confirm;
    Question m_info;
    Question m_result;
};

}  // namespace tavrin

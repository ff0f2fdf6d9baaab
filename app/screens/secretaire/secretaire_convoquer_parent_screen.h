#pragma once
// "Convoquer un parent": the secretary picks a class, then a student, confirms, and a discipline action of
// type "Convocation" is recorded for that student.
//
// The guards are decided once when the screen opens (Sunday in Kinshasa time, the right to post discipline
// actions) and used as they stood then. The backend refuses a second convocation of a student on one day:
// that refusal opens "Déjà convoqué" and the progress stays until "Compris". After a convocation sent the
// class list loads again and the screen is back on step 1.
//
// View: SecretaireConvoquerParentScreen.qml, pushed from the management tiles.
#include "components/question.h"
#include "core/json.h"
#include "kit/row_list_model.h"
#include "kit/screen_state.h"

#include <QString>
#include <QtQml/qqmlregistration.h>
#include <exception>
#include <qcoro/qcorotask.h>

namespace tavrin::secretaire {

class ConvoquerParentScreenState : public ScreenState {
    Q_OBJECT
    QML_NAMED_ELEMENT(SecretaireConvoquerParentScreenState)
    Q_PROPERTY(int step READ step NOTIFY stepChanged)
    Q_PROPERTY(QString title READ title NOTIFY stepChanged)
    Q_PROPERTY(bool sunday READ sunday NOTIFY guardsChanged)
    Q_PROPERTY(bool mayPost READ mayPost NOTIFY guardsChanged)
    Q_PROPERTY(bool showSundayBanner READ showSundayBanner NOTIFY guardsChanged)
    Q_PROPERTY(bool showRefusalBanner READ showRefusalBanner NOTIFY guardsChanged)
    Q_PROPERTY(QString sundayBannerText READ sundayBannerText CONSTANT)
    Q_PROPERTY(QString refusalBannerText READ refusalBannerText CONSTANT)
    // Roles: classId ("id"), name ("nom", else "Inconnue").
    Q_PROPERTY(tavrin::RowListModel* classes READ classes CONSTANT)
    // Roles: studentId ("id"), classId ("class_id"), name ("name", else "").
    Q_PROPERTY(tavrin::RowListModel* students READ students CONSTANT)
    // "Confirmer la convocation" (TavConfirmDialog) and "Déjà convoqué" (one-button dialog).
    Q_PROPERTY(tavrin::Question* confirmQuestion READ confirmQuestion CONSTANT)
    Q_PROPERTY(tavrin::Question* duplicateQuestion READ duplicateQuestion CONSTANT)

public:
    explicit ConvoquerParentScreenState(QObject* parent = nullptr);

    // The refusal of a second convocation: an AppException "DUPLICATE", or an error whose text form (in small
    // letters) holds "duplicate", "23505" or "déjà".
    static bool isDuplicate(std::exception_ptr error);

    int step() const { return m_step; }
    QString title() const;
    bool sunday() const { return m_sunday; }
    bool mayPost() const { return m_mayPost; }
    bool showSundayBanner() const { return m_sunday; }
    bool showRefusalBanner() const { return !m_sunday && !m_mayPost; }
    QString sundayBannerText() const;
    QString refusalBannerText() const;
    RowListModel* classes() { return &m_classes; }
    RowListModel* students() { return &m_students; }
    Question* confirmQuestion() { return &m_confirm; }
    Question* duplicateQuestion() { return &m_duplicate; }
    QString className() const { return m_className; }

    // A tap on the class at `index`: its students (step 2).
    Q_INVOKABLE void chooseClass(int index);
    // A tap on the student at `index` of step 2.
    Q_INVOKABLE void chooseStudent(int index);
    // The back arrow of step 2: step 1, without loading again.
    Q_INVOKABLE void backToClasses();

    QCoro::Task<> checkGuards();
    QCoro::Task<> fetchClasses();
    QCoro::Task<> fetchStudents(QString classId, QString className);
    QCoro::Task<> handleStudentClick(Json student);
    QCoro::Task<> submitConvocation(Json student);

Q_SIGNALS:
    void stepChanged();
    void guardsChanged();

protected:
    void onStart() override;

private:
    void setStep(int step);

    int m_step = 1;
    RowListModel m_classes;
    RowListModel m_students;
    bool m_sunday = false;
    bool m_mayPost = false;
    QString m_className;
    Question m_confirm;
    Question m_duplicate;
};

}  // namespace tavrin::secretaire

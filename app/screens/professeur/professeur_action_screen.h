#pragma once
// The teacher's "Action" tab: today's lessons (Kinshasa weekday) from the week's timetable, one card per
// lesson with the buttons of the five recording forms.
//
// Before the teacher may act the screen decides, once when it starts: whether today is a Sunday in Kinshasa
// time, whether the signed-in role is "Professeur", and the school's type ("maternelle" and "primaire" add
// the absence and pick-up buttons). The week is kept as the offline copy <schoolId>_<userId>_schedules,
// shared with the timetable tab, and shown when the device has no link or the backend fails.
//
// The view (ProfesseurActionScreen.qml) only binds to this model.
#include "core/json.h"
#include "kit/row_list_model.h"
#include "kit/screen_state.h"
#include "models/user_session.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

namespace tavrin::professeur {

// `loading` (from ScreenState) is true until the week was read, from the backend or the copy.
class ActionScreenState : public ScreenState {
    Q_OBJECT
    QML_NAMED_ELEMENT(ProfesseurActionScreenState)

    // The guards, decided once when the screen starts.
    Q_PROPERTY(bool sunday READ sunday NOTIFY guardsChanged)
    Q_PROPERTY(bool mayPost READ mayPost NOTIFY guardsChanged)
    Q_PROPERTY(bool offline READ offline NOTIFY offlineChanged)
    Q_PROPERTY(QString schoolType READ schoolType NOTIFY schoolTypeChanged)

    // What the view shows.
    Q_PROPERTY(bool showSundayBanner READ showSundayBanner NOTIFY guardsChanged)
    Q_PROPERTY(bool showPedagogicBanner READ showPedagogicBanner NOTIFY guardsChanged)
    Q_PROPERTY(QString sundayBannerText READ sundayBannerText CONSTANT)
    Q_PROPERTY(QString pedagogicBannerText READ pedagogicBannerText CONSTANT)
    Q_PROPERTY(QString lastUpdateText READ lastUpdateText NOTIFY lastUpdateChanged)
    Q_PROPERTY(bool actionsEnabled READ actionsEnabled NOTIFY guardsChanged)
    Q_PROPERTY(bool showAttendanceActions READ showAttendanceActions NOTIFY schoolTypeChanged)
    // Today's lessons, one card each. Roles: className (else "Classe"), subjectName (else "Matière").
    Q_PROPERTY(tavrin::RowListModel* lessonCards READ lessonCards CONSTANT)
    Q_PROPERTY(QString emptyMessage READ emptyMessage NOTIFY offlineChanged)
    Q_PROPERTY(QString emptyIcon READ emptyIcon NOTIFY offlineChanged)

public:
    // The five recording forms of a lesson card.
    enum class Form { Homework, Test, UpcomingInterrogation, Absence, Pickup };
    Q_ENUM(Form)

    explicit ActionScreenState(QObject* parent = nullptr);
    ~ActionScreenState() override;

    // The five open operations: check again, then open the form on the card's lesson. False when refused.
    Q_INVOKABLE bool openHomeworkBottomSheet(int index);
    Q_INVOKABLE bool openTestDialog(int index);
    Q_INVOKABLE bool openUpcomingInterrogationBottomSheet(int index);
    Q_INVOKABLE bool openAbsenceBottomSheet(int index);
    Q_INVOKABLE bool openPickupBottomSheet(int index);

    // The form opened last, while it is still open (nothing otherwise).
    Q_INVOKABLE QObject* openedForm() const;

    // What a form reports. formSucceeded shows the form's success notice and answers whether the form is
    // to be closed (all but the pick-up sheet); formFailed shows the message, the form stays open.
    Q_INVOKABLE bool formSucceeded(tavrin::professeur::ActionScreenState::Form form);
    Q_INVOKABLE void formFailed(const QString& message);

    // Texts of the forms, by their titles (the lesson's class name, or "Classe").
    static QString formTitle(Form form, const Json& lesson);
    static QString successNotice(Form form);
    // The copy's key of a session: school id + "_" + user id + "_schedules".
    static QString schedulesKey(const UserSession& session);
    // Today's weekday in Kinshasa on the app clock: 1 for Monday to 7 for Sunday.
    static int kinshasaWeekday();
    // The rows whose "day_of_week" is the number `weekday` (a text or another number is not kept),
    // in the timetable's order.
    static std::vector<Json> lessonsOfDay(const Json& week, int weekday);

    bool sunday() const { return m_sunday; }
    bool mayPost() const { return m_mayPost; }
    bool offline() const { return m_offline; }
    QString schoolType() const { return m_schoolType; }
    std::optional<QDateTime> lastUpdate() const { return m_lastUpdate; }
    const std::vector<Json>& todayLessons() const { return m_lessonCards->rows(); }

    bool showSundayBanner() const { return m_sunday; }
    bool showPedagogicBanner() const { return !m_sunday && !m_mayPost; }
    QString sundayBannerText() const;
    QString pedagogicBannerText() const;
    QString lastUpdateText() const;
    bool actionsEnabled() const { return !m_sunday && m_mayPost; }
    bool showAttendanceActions() const;
    RowListModel* lessonCards() const { return m_lessonCards; }
    QString emptyMessage() const;
    QString emptyIcon() const;

Q_SIGNALS:
    void guardsChanged();
    void offlineChanged();
    void lastUpdateChanged();
    void schoolTypeChanged();
    // A form was opened on a lesson: the view shows `form` (a model owned by this screen) as a sheet or dialog.
    void formOpened(QObject* form, tavrin::professeur::ActionScreenState::Form kind);

protected:
    // Starts the guards and the loading side by side, waiting for neither (start() runs it once; the view
    // starts it when it is complete).
    void onStart() override;

private:
    QCoro::Task<> checkGuards();
    QCoro::Task<> fetchTodaySchedules();
    // "get_school_type"; every failure is ignored.
    static QCoro::Task<> readSchoolType(QPointer<ActionScreenState> self, UserSession session);
    bool openForm(Form form, int index);
    // Creates the form's model, wires what it reports and asks the view to show it.
    void presentForm(Form form, const Json& lesson);
    void setOffline(bool offline);
    void setLastUpdate(std::optional<QDateTime> lastUpdate);

    RowListModel* m_lessonCards = nullptr;
    bool m_sunday = false;
    bool m_mayPost = false;
    bool m_offline = false;
    std::optional<QDateTime> m_lastUpdate;
    QString m_schoolType = QStringLiteral("secondaire");
    QPointer<QObject> m_openedForm;
};

}  // namespace tavrin::professeur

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
#include "models/user_session.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

namespace tavrin::professeur {

class ActionScreenState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_NAMED_ELEMENT(ProfesseurActionScreenState)

    // The view the notices belong to (the page); while unset, the model itself.
    Q_PROPERTY(QObject* view READ view WRITE setView NOTIFY viewChanged)

    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool sunday READ sunday NOTIFY changed)
    Q_PROPERTY(bool mayPost READ mayPost NOTIFY changed)
    Q_PROPERTY(bool offline READ offline NOTIFY changed)
    Q_PROPERTY(QString schoolType READ schoolType NOTIFY changed)

    // What the view shows.
    Q_PROPERTY(bool showSundayBanner READ showSundayBanner NOTIFY changed)
    Q_PROPERTY(bool showPedagogicBanner READ showPedagogicBanner NOTIFY changed)
    Q_PROPERTY(QString sundayBannerText READ sundayBannerText CONSTANT)
    Q_PROPERTY(QString pedagogicBannerText READ pedagogicBannerText CONSTANT)
    Q_PROPERTY(QString lastUpdateText READ lastUpdateText NOTIFY changed)
    Q_PROPERTY(bool actionsEnabled READ actionsEnabled NOTIFY changed)
    Q_PROPERTY(bool showAttendanceActions READ showAttendanceActions NOTIFY changed)
    // One entry per lesson of today: {"className", "subjectName"} as shown on its card.
    Q_PROPERTY(QVariantList lessonCards READ lessonCards NOTIFY changed)
    Q_PROPERTY(QString emptyMessage READ emptyMessage NOTIFY changed)
    Q_PROPERTY(QString emptyIcon READ emptyIcon NOTIFY changed)

public:
    // The five recording forms of a lesson card.
    enum class Form { Homework, Test, UpcomingInterrogation, Absence, Pickup };
    Q_ENUM(Form)

    explicit ActionScreenState(QObject* parent = nullptr);
    ~ActionScreenState() override;

    // Starts the guards and the loading side by side, waiting for neither. Runs once; the view starts it
    // when it is created.
    Q_INVOKABLE void start();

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

    QObject* view() const { return m_view; }
    void setView(QObject* view);

    bool loading() const { return m_loading; }
    bool sunday() const { return m_sunday; }
    bool mayPost() const { return m_mayPost; }
    bool offline() const { return m_offline; }
    QString schoolType() const { return m_schoolType; }
    std::optional<QDateTime> lastUpdate() const { return m_lastUpdate; }
    const std::vector<Json>& todayLessons() const { return m_todayLessons; }

    bool showSundayBanner() const { return m_sunday; }
    bool showPedagogicBanner() const { return !m_sunday && !m_mayPost; }
    QString sundayBannerText() const;
    QString pedagogicBannerText() const;
    QString lastUpdateText() const;
    bool actionsEnabled() const { return !m_sunday && m_mayPost; }
    bool showAttendanceActions() const;
    QVariantList lessonCards() const;
    QString emptyMessage() const;
    QString emptyIcon() const;

    void classBegin() override {}
    void componentComplete() override { start(); }

Q_SIGNALS:
    void changed();
    void viewChanged();
    // A form was opened on a lesson: the view shows `form` (a model owned by this screen) as a sheet or dialog.
    void formOpened(QObject* form, tavrin::professeur::ActionScreenState::Form kind);

private:
    QCoro::Task<> checkGuards();
    QCoro::Task<> fetchTodaySchedules();
    // "get_school_type"; every failure is ignored.
    static QCoro::Task<> readSchoolType(QPointer<ActionScreenState> self, UserSession session);
    bool openForm(Form form, int index);
    // Creates the form's model, wires what it reports and asks the view to show it.
    void presentForm(Form form, const Json& lesson);
    QObject* noticeView() const;

    QPointer<QObject> m_view;
    bool m_viewBound = false;
    bool m_started = false;

    bool m_loading = true;
    std::vector<Json> m_todayLessons;
    bool m_sunday = false;
    bool m_mayPost = false;
    bool m_offline = false;
    std::optional<QDateTime> m_lastUpdate;
    QString m_schoolType = QStringLiteral("secondaire");
    QPointer<QObject> m_openedForm;
};

}  // namespace tavrin::professeur

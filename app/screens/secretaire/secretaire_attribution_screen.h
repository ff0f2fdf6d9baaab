#pragma once
// The secretary's assignments: which subjects each teacher teaches and which classes each teacher holds as
// homeroom teacher ("titulaire").
//
// Layout by school type: exactly "primaire" or "maternelle" gives "Titulaires" with the homeroom list alone;
// any other text gives "Attributions" with two tabs, "Prof → Matières" and "Titulaires", opening on the first.
// A tab loads its list each time it comes into view (with its progress indicator), and again, silently, after
// every closing of its sheet (saved, dragged down, tapped outside). Only the newest load of a tab changes it.
//
// Each teacher card opens a sheet of check boxes for that teacher, made fresh at each opening: all choices,
// then the teacher's current ones (one after the other). The chosen ids are an ordered list without
// duplicates: the assigned ones in reply order, then the ticked ones in tick order; unticking removes.
// "Enregistrer" sends the whole list, empty included; it stays disabled until both loads of the sheet have
// succeeded (so a failed load never erases the teacher's assignments), and without a session.
//
// Notices are asked for the screen's page, never the sheet, so that the success notice outlives the sheet
// it closes. Colours: bright red for load failures, blue for a saved sheet, dark red for a failed save.
#include "core/json.h"
#include "kit/row_list_model.h"
#include "kit/screen_state.h"
#include "models/user_session.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <qcoro/qcorotask.h>

namespace tavrin::secretaire {

namespace AttributionColors {
inline constexpr QRgb loadFailure = 0xFFF44336;  // the toolkit's standard bright red
inline constexpr QRgb saved = 0xFF1E3A8A;        // the primary dark blue
inline constexpr QRgb saveFailure = 0xFF991B1B;  // dark red
}  // namespace AttributionColors

// ---------------------------------------------------------------------------------------------------------
// The sheets

// One teacher's sheet: the choices, the chosen ids, the save.
class AssignmentSheetState : public tavrin::ScreenState {
    Q_OBJECT
    QML_NAMED_ELEMENT(SecretaireAssignmentSheetState)
    QML_UNCREATABLE("opened by the assignments screen")
    Q_PROPERTY(QString title READ title CONSTANT)
    // The choices in reply order: "choiceId", "name", "chosen".
    Q_PROPERTY(tavrin::RowListModel* choices READ choices CONSTANT)
    Q_PROPERTY(bool saving READ busy NOTIFY busyChanged)
    Q_PROPERTY(bool canSave READ canSave NOTIFY canSaveChanged)

public:
    ~AssignmentSheetState() override;

    const Json& teacher() const { return m_teacher; }
    QString teacherId() const;
    virtual QString title() const = 0;
    RowListModel* choices() { return &m_choices; }
    const QStringList& chosenIds() const { return m_chosen; }
    bool isChosen(const QString& id) const { return m_chosen.contains(id); }
    // Both loads succeeded with a session, and nothing is loading or saving.
    bool canSave() const;

    // Ticks (adds the id at the end, once) or unticks (removes it) the choice at `index`.
    Q_INVOKABLE void setChecked(int index, bool checked);
    // Sends the chosen ids; does nothing while "Enregistrer" is disabled.
    Q_INVOKABLE void save();
    QCoro::Task<> saveTask();
    // The view's sheet went away (saved, dragged down, tapped outside, Escape).
    Q_INVOKABLE void dismiss();
    bool dismissed() const { return m_dismissed; }

Q_SIGNALS:
    void canSaveChanged();
    // The sheet is to close (after a save).
    void closeRequested();
    // The sheet closed, in whatever way.
    void closed();

protected:
    AssignmentSheetState(Json teacher, QObject* noticeView, QObject* parent);
    void onStart() override;

    // All choices, then the teacher's current ones.
    virtual QCoro::Task<Json> fetchChoices(UserSession session) = 0;
    virtual QCoro::Task<Json> fetchCurrent(UserSession session, QString teacherId) = 0;
    // The id of a current-choice row, if any.
    virtual std::optional<QString> currentId(const Json& row) const = 0;
    virtual QCoro::Task<> send(UserSession session, QString teacherId, QStringList ids) = 0;
    virtual QString savedNotice() const = 0;
    virtual QString saveFailedNotice() const = 0;

private:
    QCoro::Task<> fetchData();
    void updateCanSave();

    Json m_teacher;
    QPointer<QObject> m_noticeView;
    bool m_hasNoticeView = false;
    RowListModel m_choices;
    QStringList m_chosen;
    bool m_loaded = false;
    bool m_canSave = false;
    bool m_dismissed = false;
};

class AttribuerMatiereSheetState : public tavrin::secretaire::AssignmentSheetState {
    Q_OBJECT
    QML_NAMED_ELEMENT(SecretaireAttribuerMatiereSheetState)
    QML_UNCREATABLE("opened by the assignments screen")
public:
    AttribuerMatiereSheetState(Json teacher, QObject* noticeView, QObject* parent = nullptr)
        : AssignmentSheetState(std::move(teacher), noticeView, parent) {}
    QString title() const override;

protected:
    QCoro::Task<Json> fetchChoices(UserSession session) override;
    QCoro::Task<Json> fetchCurrent(UserSession session, QString teacherId) override;
    std::optional<QString> currentId(const Json& row) const override;
    QCoro::Task<> send(UserSession session, QString teacherId, QStringList ids) override;
    QString savedNotice() const override;
    QString saveFailedNotice() const override;
};

class AttribuerTitulaireSheetState : public tavrin::secretaire::AssignmentSheetState {
    Q_OBJECT
    QML_NAMED_ELEMENT(SecretaireAttribuerTitulaireSheetState)
    QML_UNCREATABLE("opened by the assignments screen")
public:
    AttribuerTitulaireSheetState(Json teacher, QObject* noticeView, QObject* parent = nullptr)
        : AssignmentSheetState(std::move(teacher), noticeView, parent) {}
    QString title() const override;

protected:
    QCoro::Task<Json> fetchChoices(UserSession session) override;
    QCoro::Task<Json> fetchCurrent(UserSession session, QString teacherId) override;
    std::optional<QString> currentId(const Json& row) const override;
    QCoro::Task<> send(UserSession session, QString teacherId, QStringList ids) override;
    QString savedNotice() const override;
    QString saveFailedNotice() const override;
};

// ---------------------------------------------------------------------------------------------------------
// The tabs

// One list of teachers with its sheet.
class TeacherTabState : public tavrin::ScreenState {
    Q_OBJECT
    QML_NAMED_ELEMENT(SecretaireTeacherTabState)
    QML_UNCREATABLE("owned by the assignments screen")
    // "teacherId", "fullName", "homeroomLine" ("Titulaire de : " + the classes; empty in the subjects tab).
    Q_PROPERTY(tavrin::RowListModel* teachers READ teachers CONSTANT)

public:
    ~TeacherTabState() override;
    RowListModel* teachers() { return &m_teachers; }

    // The list's load: with the progress indicator (the tab came into view) or without (a sheet closed).
    void fetch(bool showProgress);
    QCoro::Task<> fetchTask(bool showProgress);
    // Opens the sheet of the teacher at `index` (a fresh model owned by this tab): sheetOpened.
    Q_INVOKABLE void openSheet(int index);
    // The sheet opened last, while it is open.
    AssignmentSheetState* openedSheet() const { return m_sheet; }

Q_SIGNALS:
    void sheetOpened(QObject* sheet);

protected:
    explicit TeacherTabState(std::vector<RowListModel::Role> roles, QObject* parent);
    virtual QCoro::Task<Json> fetchTeachers(UserSession session) = 0;
    virtual AssignmentSheetState* makeSheet(const Json& teacher) = 0;

private:
    RowListModel m_teachers;
    QPointer<AssignmentSheetState> m_sheet;
};

class ProfSubjectsTabState : public tavrin::secretaire::TeacherTabState {
    Q_OBJECT
    QML_NAMED_ELEMENT(SecretaireProfSubjectsTabState)
    QML_UNCREATABLE("owned by the assignments screen")
public:
    explicit ProfSubjectsTabState(QObject* parent = nullptr);

protected:
    QCoro::Task<Json> fetchTeachers(UserSession session) override;
    AssignmentSheetState* makeSheet(const Json& teacher) override;
};

class HomeroomTabState : public tavrin::secretaire::TeacherTabState {
    Q_OBJECT
    QML_NAMED_ELEMENT(SecretaireHomeroomTabState)
    QML_UNCREATABLE("owned by the assignments screen")
public:
    explicit HomeroomTabState(QObject* parent = nullptr);
    // "class_names" as shown: a list joined by ", ", a text as itself; missing, null or an empty list:
    // "Aucune classe".
    static QString classNamesText(const Json& row);

protected:
    QCoro::Task<Json> fetchTeachers(UserSession session) override;
    AssignmentSheetState* makeSheet(const Json& teacher) override;
};

// ---------------------------------------------------------------------------------------------------------
// The screen

class AttributionScreenState : public tavrin::ScreenState {
    Q_OBJECT
    QML_NAMED_ELEMENT(SecretaireAttributionScreenState)
    // The school type as the secretary's home read it; set before the screen starts.
    Q_PROPERTY(QString schoolType READ schoolType WRITE setSchoolType NOTIFY layoutChanged)
    Q_PROPERTY(bool homeroomOnly READ homeroomOnly NOTIFY layoutChanged)
    Q_PROPERTY(QString title READ title NOTIFY layoutChanged)
    Q_PROPERTY(QStringList tabLabels READ tabLabels NOTIFY layoutChanged)
    // The tab in view (two-tab layout): 0 subjects, 1 homeroom classes.
    Q_PROPERTY(int currentTab READ currentTab WRITE setCurrentTab NOTIFY currentTabChanged)
    Q_PROPERTY(tavrin::secretaire::ProfSubjectsTabState* profSubjectsTab READ profSubjectsTab CONSTANT)
    Q_PROPERTY(tavrin::secretaire::HomeroomTabState* homeroomTab READ homeroomTab CONSTANT)

public:
    explicit AttributionScreenState(QObject* parent = nullptr);
    ~AttributionScreenState() override;

    // Exactly "primaire" or "maternelle".
    static bool isHomeroomOnly(const QString& schoolType);

    QString schoolType() const { return m_schoolType; }
    void setSchoolType(const QString& type);
    bool homeroomOnly() const { return isHomeroomOnly(m_schoolType); }
    QString title() const;
    QStringList tabLabels() const;
    int currentTab() const { return m_currentTab; }
    // Brings a tab into view: it loads, with its progress indicator.
    void setCurrentTab(int tab);
    ProfSubjectsTabState* profSubjectsTab() { return &m_profSubjects; }
    HomeroomTabState* homeroomTab() { return &m_homeroom; }
    // The tab now in view.
    TeacherTabState* shownTab();

Q_SIGNALS:
    void layoutChanged();
    void currentTabChanged();

protected:
    void onStart() override;

private:
    QString m_schoolType;
    int m_currentTab = 0;
    ProfSubjectsTabState m_profSubjects;
    HomeroomTabState m_homeroom;
};

}  // namespace tavrin::secretaire

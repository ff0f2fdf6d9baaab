#pragma once
// The teacher's three pedagogic forms on a lesson: a homework with its due date (a bottom sheet), a test
// given in class (a dialog, no day) and a test announced for a later day (a bottom sheet).
//
// submit() checks in this order: the day (the two dated forms), the lesson's "class_id", then its
// "subject_id" (both read strictly: only a non-empty text counts), then marks the form as submitting, reads
// the session and sends one procedure through the gateway. Success: succeeded(), the form stays submitting
// until its opener closes it. Failure: failed() with the gateway's message, or "Erreur lors de
// l'enregistrement: " and the failure's text; the form stays open with its day and description.
//
// The day is picked among the device's calendar days from tomorrow to today + 365 days; it is sent with the
// year unpadded ("2026-03-05") and shown "05/03/2026".
#include "components/date_question.h"
#include "screens/professeur/professeur_lesson_form.h"

#include <QDate>
#include <QString>
#include <optional>
#include <utility>

namespace tavrin::professeur {

class PedagogicFormState : public tavrin::professeur::LessonFormState {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString description READ description WRITE setDescription NOTIFY descriptionChanged)
    Q_PROPERTY(bool submitting READ busy NOTIFY busyChanged)
    Q_PROPERTY(tavrin::DateQuestion* datePicker READ datePicker CONSTANT)
    Q_PROPERTY(bool hasDay READ hasDay NOTIFY dayChanged)
    Q_PROPERTY(QString dayButtonText READ dayButtonText NOTIFY dayChanged)

public:
    QString description() const { return m_description; }
    void setDescription(const QString& text);
    std::optional<QDate> day() const { return m_day; }
    bool hasDay() const { return m_day.has_value(); }
    // "Remise le 05/03/2026" once a day is chosen, else the button's invitation.
    QString dayButtonText() const;
    DateQuestion* datePicker() const { return m_datePicker; }
    virtual QString title() const = 0;

    // The picker's first (and first shown) and last selectable days: tomorrow and today + 365 days on the
    // device's calendar.
    static std::pair<QDate, QDate> pickerBounds();
    // The trimmed description, or null when nothing is left.
    static Json descriptionValue(const QString& text);

    // Opens the picker; a picked day replaces the choice, a cancelled picker changes nothing.
    Q_INVOKABLE void pickDay();
    Q_INVOKABLE void submit();
    // The same as tasks, for callers that wait.
    QCoro::Task<> pickDayTask();
    QCoro::Task<> submitTask();

Q_SIGNALS:
    void descriptionChanged();
    void dayChanged();

protected:
    PedagogicFormState(Json schedule, QObject* parent);
    // Empty for the form without a day.
    virtual QString missingDayMessage() const = 0;
    virtual QString dayButtonPrefix() const { return {}; }
    virtual QString dayButtonInvitation() const { return {}; }
    virtual QString procedure() const = 0;
    // The procedure's parameters, in order.
    virtual Json parameters(const UserSession& session, const QString& classId, const QString& subjectId,
                            const QString& dayText, const Json& description) const = 0;

private:
    DateQuestion* m_datePicker;
    std::optional<QDate> m_day;
    QString m_description;
};

class HomeworkBottomSheetState : public tavrin::professeur::PedagogicFormState {
    Q_OBJECT
    QML_NAMED_ELEMENT(ProfesseurHomeworkSheetState)
    QML_UNCREATABLE("opened by the teacher's action screen")
public:
    explicit HomeworkBottomSheetState(Json schedule, QObject* parent = nullptr) : PedagogicFormState(std::move(schedule), parent) {}
    QString title() const override;

protected:
    QString missingDayMessage() const override;
    QString dayButtonPrefix() const override;
    QString dayButtonInvitation() const override;
    QString procedure() const override;
    Json parameters(const UserSession& session, const QString& classId, const QString& subjectId,
                    const QString& dayText, const Json& description) const override;
};

class TestDialogState : public tavrin::professeur::PedagogicFormState {
    Q_OBJECT
    QML_NAMED_ELEMENT(ProfesseurTestDialogState)
    QML_UNCREATABLE("opened by the teacher's action screen")
    Q_PROPERTY(QString classLine READ classLine CONSTANT)
    Q_PROPERTY(QString subjectLine READ subjectLine CONSTANT)
public:
    explicit TestDialogState(Json schedule, QObject* parent = nullptr) : PedagogicFormState(std::move(schedule), parent) {}
    QString title() const override;
    QString classLine() const;
    QString subjectLine() const;

protected:
    QString missingDayMessage() const override { return {}; }
    QString procedure() const override;
    Json parameters(const UserSession& session, const QString& classId, const QString& subjectId,
                    const QString& dayText, const Json& description) const override;
};

class UpcomingInterrogationBottomSheetState : public tavrin::professeur::PedagogicFormState {
    Q_OBJECT
    QML_NAMED_ELEMENT(ProfesseurUpcomingInterrogationSheetState)
    QML_UNCREATABLE("opened by the teacher's action screen")
public:
    explicit UpcomingInterrogationBottomSheetState(Json schedule, QObject* parent = nullptr)
        : PedagogicFormState(std::move(schedule), parent) {}
    QString title() const override;

protected:
    QString missingDayMessage() const override;
    QString dayButtonPrefix() const override;
    QString dayButtonInvitation() const override;
    QString procedure() const override;
    Json parameters(const UserSession& session, const QString& classId, const QString& subjectId,
                    const QString& dayText, const Json& description) const override;
};

}  // namespace tavrin::professeur

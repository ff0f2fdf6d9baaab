#pragma once
// What the five recording forms of a lesson card share: the lesson row they were opened on, whether the form
// is still open, and how it reports to the screen that opened it.
//
// A form reports only through two signals: succeeded() once its record is saved, failed(message) otherwise;
// it never shows a notice itself. The opener (the teacher's action screen) owns the form model, shows the
// notices and closes the form with close(), which asks the view to close (closeRequested). The user closing
// the sheet or dialog calls dismiss().
//
// A request under way is never cut short: a form closed meanwhile still reports when the answer comes. The
// model therefore lives until it is closed, none of its requests is under way and its view is gone; then it
// deletes itself.
#include "core/json.h"
#include "kit/screen_state.h"
#include "models/user_session.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <qcoro/qcorotask.h>

namespace tavrin::professeur {

class LessonFormState : public tavrin::ScreenState {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool open READ isOpen NOTIFY openChanged)
    Q_PROPERTY(QString className READ className CONSTANT)
    Q_PROPERTY(QString subjectName READ subjectName CONSTANT)

public:
    explicit LessonFormState(Json schedule, QObject* parent = nullptr);
    ~LessonFormState() override;

    const Json& schedule() const { return m_schedule; }
    // The lesson's "class_name" / "subject_name" when they are texts, else "Classe" / "Matière".
    QString className() const;
    QString subjectName() const;
    // The lesson's member `key` when it is a text, else the empty text (a number or null is no id).
    QString strictText(const char* key) const;

    bool isOpen() const { return m_open; }
    // The user closed the form (the view's sheet or dialog went away).
    Q_INVOKABLE void dismiss();
    // The opener closes the form: the view is asked to close it.
    void close();
    // Requests of this form still under way.
    int requestsUnderWay() const { return m_underWay; }

    // A session with a user id, a school id and a role; nothing otherwise.
    static std::optional<UserSession> usable(const std::optional<UserSession>& session);

Q_SIGNALS:
    void succeeded();
    void failed(const QString& message);
    void closeRequested();
    void openChanged();

protected:
    // Counts a request under way for the form's lifetime; pair every begin with an end.
    void beginRequest() { ++m_underWay; }
    void endRequest();

private:
    void releaseWhenDone();

    Json m_schedule;
    bool m_open = true;
    int m_underWay = 0;
    bool m_releasing = false;
};

}  // namespace tavrin::professeur

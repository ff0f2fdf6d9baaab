#pragma once
// One app-wide notice that some content is now on screen: the main window with its first page, or a
// screen's content once it has loaded. Nothing in the app acts on it. An observer outside the app (the
// benchmark host) installs a C callback through tavrin_app_set_content_shown_hook before the app starts;
// tests connect to the signal.
#include <QObject>
#include <QString>

namespace tavrin {

class ContentShownHook : public QObject {
    Q_OBJECT
public:
    // What was shown.
    static constexpr const char* firstPage = "first-page";    // the main window, label: its first route
    static constexpr const char* teacherDay = "teacher-day";  // the teacher's day loaded, label: what it shows
    static constexpr const char* lastingNotice = "lasting-notice";  // shown with the first page, label: its text

    static ContentShownHook& instance();
    // Tells the installed callback (if any), then emits shown. GUI thread only.
    void report(const char* what, const QString& label);

Q_SIGNALS:
    void shown(const QString& what, const QString& label);

private:
    ContentShownHook() = default;
};

}  // namespace tavrin

#pragma once
// The animated splash: waits two seconds, then sends the user to the account screen or to the sign-in,
// fading the whole page out for 400 ms before leaving.
#include "kit/screen_state.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <qcoro/qcorotask.h>

namespace tavrin {

class StartupScreenState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool isExiting READ isExiting NOTIFY isExitingChanged)
    // The view's animations: the logo runs once, the loader bar goes back and forth, the exit fade.
    Q_PROPERTY(int logoDurationMs READ logoDurationMs CONSTANT)
    Q_PROPERTY(int loaderDurationMs READ loaderDurationMs CONSTANT)
    Q_PROPERTY(int exitFadeMs READ exitFadeMs CONSTANT)

public:
    static constexpr std::chrono::milliseconds waitBeforeLeaving{2000};
    static constexpr std::chrono::milliseconds exitFade{400};
    static constexpr std::chrono::milliseconds logoDuration{1200};
    static constexpr std::chrono::milliseconds loaderDuration{800};

    using ScreenState::ScreenState;

    bool isExiting() const { return m_isExiting; }
    int logoDurationMs() const { return int(logoDuration.count()); }
    int loaderDurationMs() const { return int(loaderDuration.count()); }
    int exitFadeMs() const { return int(exitFade.count()); }

    // After two seconds: remembered accounts, or a stored session with a user id, lead to
    // "/account-selection"; anything else to "/auth/login".
    QCoro::Task<> checkAccountsAndRedirect();
    // Fades out (isExiting), waits 400 ms, then goes to the location if the screen is still there.
    QCoro::Task<> exitAndNavigate(QString location);

Q_SIGNALS:
    void isExitingChanged();

protected:
    // The wait and the redirect (start() runs them once; the view starts it when it is complete).
    void onStart() override { checkAccountsAndRedirect(); }

private:
    bool m_isExiting = false;
};

}  // namespace tavrin

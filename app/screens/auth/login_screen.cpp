/*
 * Takes the form's text through the checks, the sign-in call and, on success, the hand-over to the
 * router. A failed sign-in raises a stored count, and the one that completes the series stores the
 * end time of a lock-out. The lock has an in-memory form, changed through setLock, and a stored
 * form, which the constructor reads back; a minute timer refreshes the first and clears both at
 * the end. The coroutines can outlive the screen, so after a wait they check a QPointer before
 * touching it again.
 */
#include "screens/auth/login_screen.h"

#include "kit/notice_host.h"
#include "kit/ui_helpers.h"
#include "core/clock.h"
#include "platform/preferences_store.h"
#include "platform/push_messaging.h"
#include "routing/router.h"
#include "services/api_client.h"
#include "services/auth_service.h"
#include "services/session_service.h"


namespace tavrin {

namespace {

const QString kFieldsMissing = QStringLiteral("Veuillez remplir tous les champs");
const QString kLoginFailed = QStringLiteral("Une erreur lors de la connexion est survenue");
const QString kPressAgain = QStringLiteral("Appuyez encore pour quitter l'application");

// Whole minutes left until `untilMs`, rounded up.
int minutesUntil(qint64 untilMs, qint64 nowMs) {
    // Rounding up keeps the text from reading 0 while the lock still runs: 1 ms left gives 60000 /
    // 60000 = 1, and 60001 ms gives 120000 / 60000 = 2. Exactly 60000 ms stays at 1, because
    // 119999 / 60000 truncates.
    const qint64 left = untilMs - nowMs;
    if (left <= 0) return 0;
    return static_cast<int>((left + 59999) / 60000);
}

// Counts one failed sign-in in the preferences. At the fifth in a row the count starts again from 0 and the
// lock-out runs: gives its end then.
std::optional<qint64> recordFailedAttempt() {
    PreferencesStore& prefs = preferences();
    // A missing count reads as 0, so the first failure stores 1. With 4 stored, attempts becomes 5
    // and the lock-out part below runs.
    const qint64 attempts = prefs.getInt(LoginScreenState::failedAttemptsKey).value_or(0) + 1;
    if (attempts < LoginScreenState::maxFailedAttempts) {
        prefs.set(LoginScreenState::failedAttemptsKey, attempts);
        return std::nullopt;
    }
    // The end is stored as a point in time, not as a duration, so it still holds after a restart.
    // It is written before the count is cleared: if the second write throws, the lock-out is
    // already on record.
    const qint64 until = Clock::instance().nowMs() + LoginScreenState::lockoutDuration.count();
    prefs.set(LoginScreenState::lockoutUntilKey, until);
    prefs.set(LoginScreenState::failedAttemptsKey, qint64(0));
    return until;
}

}  // namespace

LoginScreenState::LoginScreenState(QObject* parent) : ScreenState(parent) {
    // canSubmit also depends on the base class's busy flag, so a change of that flag has to be
    // announced for canSubmit too.
    connect(this, &ScreenState::busyChanged, this, &LoginScreenState::canSubmitChanged);
    checkLockoutStatus();
}

LoginScreenState::~LoginScreenState() = default;

void LoginScreenState::setSchoolCode(const QString& text) {
    const QString upper = text.toUpper();
    // Also notify when only the case changed, so that the field shows the upper-cased text.
    if (upper == m_schoolCode && text == upper) return;
    m_schoolCode = upper;
    Q_EMIT schoolCodeChanged();
}

void LoginScreenState::setMatricule(const QString& text) {
    if (text == m_matricule) return;
    m_matricule = text;
    Q_EMIT matriculeChanged();
}

void LoginScreenState::setPassword(const QString& text) {
    if (text == m_password) return;
    m_password = text;
    Q_EMIT passwordChanged();
}

void LoginScreenState::setPasswordHidden(bool hidden) {
    if (hidden == m_passwordHidden) return;
    m_passwordHidden = hidden;
    Q_EMIT passwordHiddenChanged();
}

QString LoginScreenState::lockoutText() const {
    if (!m_locked) return {};
    return QStringLiteral("Trop de tentatives. Réessayez dans ") + QString::number(m_remainingMinutes) +
           QStringLiteral(" minutes.");
}

void LoginScreenState::setLock(bool locked, int minutes) {
    // A tick from 30 to 29 minutes emits lockChanged alone, since canSubmit depends on the flag
    // and not on the minutes. Both members are set before the signals, so a slot reads the new
    // state.
    if (locked == m_locked && minutes == m_remainingMinutes) return;
    const bool submitChanges = locked != m_locked;
    m_locked = locked;
    m_remainingMinutes = minutes;
    Q_EMIT lockChanged();
    if (submitChanges) Q_EMIT canSubmitChanged();
}

void LoginScreenState::handleLogin() {
    auto task = handleLoginTask();  // runs on the event loop to its end
    Q_UNUSED(task);
}

QCoro::Task<> LoginScreenState::handleLoginTask() {
    if (m_locked || busy()) co_return;
    // Copies taken before the first wait: typing during the request does not change what is sent.
    // The password goes as typed, spaces included.
    const QString schoolCode = m_schoolCode.trimmed();
    const QString matricule = m_matricule.trimmed();
    const QString password = m_password;
    if (schoolCode.isEmpty() || matricule.isEmpty() || password.isEmpty()) {
        UiHelpers::showError(noticeView(), kFieldsMissing);
        co_return;
    }
    // Nothing suspends between the busy() test above and this line, so a second tap cannot start a
    // second request.
    setBusy(true);
    QPointer<LoginScreenState> self(this);
    QPointer<QObject> view(noticeView());

    // The outcome is kept here and handled after the try block, so an error in the steps that
    // follow a successful login is not counted as a failed sign-in.
    std::optional<QString> role;
    std::exception_ptr failure;
    try {
        auto login = AuthService::instance().login(matricule, password, schoolCode);
        role = co_await std::move(login);
    } catch (...) {
        failure = std::current_exception();
    }

    if (role) {
        // The device token once more for the saved session; every failure is ignored.
        try {
            auto ask = PushMessaging::instance().getToken();
            const std::optional<QString> token = co_await std::move(ask);
            if (token && !token->isEmpty()) {
                auto read = SessionService::instance().get();
                const std::optional<UserSession> session = co_await std::move(read);
                if (session) {
                    auto save = ApiClient::instance().saveFcmToken(*session, *token);
                    co_await std::move(save);
                }
            }
        } catch (...) {
        }
        // The token step above runs even if the screen has gone; the navigation needs it still
        // shown. A failing preference write does not hold the user back.
        if (self && self->isShown()) {
            try {
                self->resetFailedAttempts();
            } catch (...) {
            }
            // "/" + the role's segment + "/home"; "/auth/login" for a role without a home.
            const QString location = Router::homeRouteFor(*role);
            // Checked again because resetFailedAttempts emits signals, and a slot may have deleted
            // the screen.
            if (self) Q_EMIT self->navigateTo(location);
            Router::instance().go(location);
        }
    } else {
        std::optional<qint64> lockUntil;
        try {
            lockUntil = recordFailedAttempt();
        } catch (...) {
        }
        if (lockUntil && self && self->isShown()) {
            self->setLock(true, minutesUntil(*lockUntil, Clock::instance().nowMs()));
            self->startLockoutTimer(*lockUntil);
        }
        try {
            // Rethrown to sort the failure by type: a blocked account opens the dialog, another
            // AuthException shows its own message, and the rest show the general text.
            std::rethrow_exception(failure);
        } catch (const AuthException& e) {
            if (e.isBlocked()) {
                if (self && self->isShown()) Q_EMIT self->blockedDialogRequested();
            } else {
                UiHelpers::showError(view, e.message());
            }
        } catch (...) {
            UiHelpers::showError(view, kLoginFailed);
        }
    }
    if (self && self->isShown()) self->setBusy(false);
}

void LoginScreenState::resetFailedAttempts() {
    PreferencesStore& prefs = preferences();
    prefs.set(failedAttemptsKey, qint64(0));
    prefs.remove(lockoutUntilKey);
    stopLockoutTimer();
    setLock(false, 0);
}

void LoginScreenState::startLockoutTimer(qint64 untilMs) {
    stopLockoutTimer();
    auto timer = runLockoutTimer(untilMs, m_timerGeneration);
    Q_UNUSED(timer);
}

void LoginScreenState::stopLockoutTimer() {
    // Cancels without touching the coroutine: a timer started with generation 3 finds 4 at its
    // next wake-up and returns. Until then it stays asleep.
    ++m_timerGeneration;
}

QCoro::Task<> LoginScreenState::runLockoutTimer(qint64 untilMs, quint64 generation) {
    QPointer<LoginScreenState> self(this);
    while (true) {
        auto tick = Clock::instance().sleep(lockoutTick);
        co_await std::move(tick);
        // The order matters: m_timerGeneration is a member and may be read only once self is known
        // to exist.
        if (!self || generation != m_timerGeneration) co_return;
        // The minutes come from the clock, not from the number of ticks: a late tick still shows the truth.
        const qint64 now = Clock::instance().nowMs();
        // The lock lifts at the first tick at or after the end. With 90 s left at the start, the
        // tick at 60 s shows 1 minute and the one at 120 s unlocks.
        if (now < untilMs) {
            if (isShown()) setLock(true, minutesUntil(untilMs, now));
            continue;
        }
        try {
            preferences().remove(lockoutUntilKey);
        } catch (...) {
        }
        if (isShown()) setLock(false, 0);
        co_return;
    }
}

void LoginScreenState::checkLockoutStatus() {
    try {
        PreferencesStore& prefs = preferences();
        const std::optional<qint64> until = prefs.getInt(lockoutUntilKey);
        const qint64 now = Clock::instance().nowMs();
        // An end equal to now counts as over, as in runLockoutTimer. A past end falls through to
        // the removal below.
        if (until && *until > now) {
            setLock(true, minutesUntil(*until, now));
            startLockoutTimer(*until);
            return;
        }
        prefs.remove(lockoutUntilKey);
    } catch (...) {
        // An unreadable store opens the form unlocked.
    }
    setLock(false, 0);
}

bool LoginScreenState::handleBackPress() {
    const qint64 now = Clock::instance().nowMs();
    // The limit is inclusive: presses at 10000 and 12000 ms leave, while a second press at 12001
    // ms counts as a new first one.
    if (m_lastBackPressMs && now - *m_lastBackPressMs <= backPressWindowMs) {
        Q_EMIT leaveRequested();
        return true;
    }
    m_lastBackPressMs = now;
    NoticeHost::instance().show(noticeView(), kPressAgain, QColor::fromRgba(NoticeColors::plain), backNoticeDurationMs);
    return false;
}

}  // namespace tavrin

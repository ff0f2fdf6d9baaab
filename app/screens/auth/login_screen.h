#pragma once
// The sign-in screen's model: the three fields, the busy and locked states, the count of failed sign-ins
// (five in a row lock the form for 30 minutes, kept in the preferences so that a restart keeps the lock),
// the route of the signed-in role and the back-press rule.
#include "kit/screen_state.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <optional>
#include <qcoro/qcorotask.h>

namespace tavrin {

class LoginScreenState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString schoolCode READ schoolCode WRITE setSchoolCode NOTIFY schoolCodeChanged)
    Q_PROPERTY(QString matricule READ matricule WRITE setMatricule NOTIFY matriculeChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY passwordChanged)
    Q_PROPERTY(bool passwordHidden READ passwordHidden WRITE setPasswordHidden NOTIFY passwordHiddenChanged)
    Q_PROPERTY(bool locked READ locked NOTIFY lockChanged)
    Q_PROPERTY(int remainingMinutes READ remainingMinutes NOTIFY lockChanged)
    Q_PROPERTY(QString lockoutText READ lockoutText NOTIFY lockChanged)
    Q_PROPERTY(bool canSubmit READ canSubmit NOTIFY canSubmitChanged)
    Q_PROPERTY(QString blockedDialogTitle READ blockedDialogTitle CONSTANT)
    Q_PROPERTY(QString blockedDialogText READ blockedDialogText CONSTANT)

public:
    static constexpr int maxFailedAttempts = 5;
    static constexpr std::chrono::milliseconds lockoutDuration{30 * 60 * 1000};
    static constexpr std::chrono::milliseconds lockoutTick{60 * 1000};
    static constexpr qint64 backPressWindowMs = 2000;
    static constexpr int backNoticeDurationMs = 2000;
    static inline const QString failedAttemptsKey = QStringLiteral("failed_attempts");
    static inline const QString lockoutUntilKey = QStringLiteral("lockout_until");

    // Opens the form locked when a lock-out is still running (checkLockoutStatus).
    explicit LoginScreenState(QObject* parent = nullptr);
    ~LoginScreenState() override;

    QString schoolCode() const { return m_schoolCode; }
    // Every change is turned to upper case at once.
    void setSchoolCode(const QString& text);
    QString matricule() const { return m_matricule; }
    void setMatricule(const QString& text);
    QString password() const { return m_password; }
    void setPassword(const QString& text);
    bool passwordHidden() const { return m_passwordHidden; }
    void setPasswordHidden(bool hidden);
    Q_INVOKABLE void togglePasswordHidden() { setPasswordHidden(!m_passwordHidden); }

    bool locked() const { return m_locked; }
    int remainingMinutes() const { return m_remainingMinutes; }
    QString lockoutText() const;
    bool canSubmit() const { return !busy() && !m_locked; }
    static QString blockedDialogTitle() { return QStringLiteral("Accès refusé"); }
    static QString blockedDialogText() { return QStringLiteral("Compte temporairement bloqué. Réessayez dans 30 minutes."); }

    // The button "Se connecter". Does nothing while locked or busy.
    Q_INVOKABLE void handleLogin();
    QCoro::Task<> handleLoginTask();

    // A back request: the first shows "Appuyez encore pour quitter l'application" for 2 seconds and gives
    // false; a second within 2 seconds gives true and emits leaveRequested (the view then leaves the app).
    Q_INVOKABLE bool handleBackPress();

Q_SIGNALS:
    void schoolCodeChanged();
    void matriculeChanged();
    void passwordChanged();
    void passwordHiddenChanged();
    void lockChanged();
    void canSubmitChanged();
    // Emitted as the screen asks the router to go to the signed-in role's home.
    void navigateTo(const QString& location);
    // Show the dialog "Accès refusé" / "Compte temporairement bloqué. Réessayez dans 30 minutes." with "OK".
    void blockedDialogRequested();
    void leaveRequested();

private:
    void setLock(bool locked, int minutes);
    void incrementFailedAttempts();
    void resetFailedAttempts();
    void startLockoutTimer(qint64 untilMs);
    void stopLockoutTimer();
    QCoro::Task<> runLockoutTimer(qint64 untilMs, quint64 generation);
    void checkLockoutStatus();

    QString m_schoolCode;
    QString m_matricule;
    QString m_password;
    bool m_passwordHidden = true;
    std::optional<qint64> m_lastBackPressMs;
    bool m_locked = false;
    int m_remainingMinutes = 0;
    quint64 m_timerGeneration = 0;  // a running timer whose generation is no longer current has been cancelled
};

}  // namespace tavrin

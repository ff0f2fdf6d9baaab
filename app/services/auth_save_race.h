#pragma once
// Internal to AuthService: the session write of one sign-in raced with its time-out.
#include "models/user_session.h"

#include <QObject>
#include <chrono>
#include <memory>
#include <qcoro/qcorotask.h>

namespace tavrin {

// Whichever of the session write and the time-out ends first settles the save.
class SessionSaveRace : public QObject {
    Q_OBJECT
public:
    enum class Outcome { Pending, Saved, Failed, TimedOut };
    Outcome outcome = Outcome::Pending;

    void settle(Outcome o) {
        if (outcome != Outcome::Pending) return;
        outcome = o;
        Q_EMIT done();
    }

    // Writes the session; a write that lands after the time-out is taken back.
    static QCoro::Task<> save(std::shared_ptr<SessionSaveRace> race, UserSession session, quint64 number);
    static QCoro::Task<> expire(std::shared_ptr<SessionSaveRace> race, std::chrono::milliseconds limit);

Q_SIGNALS:
    void done();
};

}  // namespace tavrin

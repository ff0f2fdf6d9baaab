/*
 * Answers who may post and whether today is a Sunday, and supplies the matching refusal texts. The
 * checks don't call one another: a caller obtains the role from getCurrentRole, passes it to a
 * role check and tests isSunday separately.
 */
#include "services/action_guard.h"

#include "core/roles.h"

#include "core/clock.h"
#include "core/utils/date_formatter.h"
#include "services/session_service.h"

namespace tavrin {

QCoro::Task<std::optional<QString>> ActionGuard::getCurrentRole() {
    auto read = SessionService::instance().get();
    const std::optional<UserSession> session = co_await std::move(read);
    if (!session) co_return std::nullopt;
    co_return session->role;
}

bool ActionGuard::isSunday() {
    // The conversion must come before the weekday test, since the day can differ: Saturday 23:30
    // UTC is already Sunday 00:30 in Kinshasa.
    return DateFormatter::toKinshasa(Clock::instance().now()).date().dayOfWeek() == Qt::Sunday;
}

bool ActionGuard::canPostPedagogic(const QString& role) {
    return role == roles::professeur;
}

bool ActionGuard::canPostDiscipline(const QString& role) {
    return role == roles::surveillant || role == roles::directeurDiscipline ||
           role == roles::secretairePrefet;
}

QString ActionGuard::buildPedagogicUnauthorizedBanner() {
    return QStringLiteral("Seuls les professeurs peuvent créer des activités pédagogiques.");
}

QString ActionGuard::buildSundayBanner() {
    return QStringLiteral("Les actions ne sont pas disponibles le dimanche.");
}

QString ActionGuard::buildDisciplineUnauthorizedBanner() {
    return QStringLiteral("Vous n'avez pas les droits pour effectuer cette action.");
}

}  // namespace tavrin

// The sign-in function's reply body, whatever its status, as the sign-in reads it.
// Rules: the body gives the session of the user it names (every field a text, the user id not empty, the
// matricule and school name the ones given), an AuthException (a refusal, with its French message), or
// another std::exception for a reply of the wrong shape (which the sign-in reports as unexpected) - nothing
// else; a session that was read is one the session store can keep and read back.
#include "services/auth_exception.h"
#include "services/auth_service.h"
#include "support.h"

using namespace tavrin;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray body = fuzz::bytesOf(data, size);
    static const QString matricule = QStringLiteral("PROF-0042");
    static const QString schoolName = QStringLiteral("Complexe Scolaire La Gaîté");
    try {
        const UserSession s = AuthService::readLoginReply(body, matricule, schoolName);
        FUZZ_CHECK(!s.userId.isEmpty());
        FUZZ_CHECK(!s.role.isNull() && !s.schoolId.isNull() && !s.fullName.isNull());
        FUZZ_CHECK(s.matricule == matricule && s.schoolName == schoolName);
        FUZZ_CHECK(UserSession::fromJson(s.toJson()) == s);
    } catch (const AuthException& e) {
        FUZZ_CHECK(!e.message().isEmpty());
        FUZZ_CHECK(!e.code() || e.isBlocked());
    } catch (const std::exception&) {
    }
    return 0;
}

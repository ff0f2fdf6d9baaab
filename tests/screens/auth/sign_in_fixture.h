/*
 * Gives a sign-in test a backend that answers over HTTP and replaces the stores, the messaging
 * client and the session around it with fresh ones. The backend starts with the fixture and serves
 * test after test, while reset() has to run before each to load the scenario, forget old requests
 * and install new doubles. The scenario picks its reply by the matricule sent, so a test chooses
 * an outcome by what it types. Afterwards the test reads the recorded requests and the shared
 * pointers to the doubles.
 */
#pragma once
// The sign-in's test fixture: the in-process stand-in backend over real HTTP with a sign-in scenario,
// in-memory preferences and secure store, a settable push-messaging client, and helpers to read what was
// sent.
#include "kit/notice_host.h"
#include "dev_backend.h"
#include "platform/backend_client.h"
#include "core/clock.h"
#include "platform/preferences_store.h"
#include "platform/push_messaging.h"
#include "platform/secure_store.h"
#include "services/auth_notifier.h"
#include "services/secure_storage_service.h"
#include "support/await.h"
#include "support/in_memory_preferences_store.h"
#include "support/in_memory_secure_store.h"
#include "support/messaging_double.h"

#include <QCoreApplication>
#include <memory>
#include <vector>

namespace tavrin::test {

inline constexpr char kSchoolId[] = "5c2e9f0a-0000-4000-8000-0000000000aa";
inline constexpr char kPassword[] = " Mot de passe 7! ";  // blanks around are part of it

// The sign-in scenario: one school "ECOLE1", a teacher "PROF1" and one matricule per kind of reply.
inline dev::DevJson signInScenario() {
    using J = dev::DevJson;
    // The first two parameters are JSON values, not bool and string, so that rows can carry the
    // wrong types on purpose: the text "true", a null, an empty string or the number 42.
    auto row = [](J blocked, J userId, const char* role = "Professeur") {
        return J{{"is_blocked", blocked}, {"user_id", userId}, {"user_role", role},
                 {"user_school_id", kSchoolId}, {"user_full_name", "Kabila Jean"}};
    };
    // Matches on the matricule alone, whatever the password.
    auto reply = [](const char* matricule, J rep) {
        rep["match"] = J{{"p_matricule", matricule}};
        return rep;
    };
    // PROF1 is matched on its password as well, so PROF1 with "faux" fits no entry and falls to
    // the default 401, the same reply as an unknown matricule.
    J login = J::object();
    login["replies"] = J::array({
        J{{"match", {{"p_matricule", "PROF1"}, {"p_password", kPassword}}}, {"body", J::array({row(false, "u-prof-1")})}},
        reply("BLOQ", J{{"status", 403}, {"body", J::array({row(true, "u-bloq")})}}),
        reply("TEXTTRUE", J{{"body", J::array({row("true", "u-texttrue")})}}),
        reply("NULLID", J{{"body", J::array({row(false, nullptr)})}}),
        reply("EMPTYID", J{{"body", J::array({row(false, "")})}}),
        reply("NUMBERID", J{{"body", J::array({row(false, 42)})}}),
        reply("EMPTYLIST", J{{"body", J::array()}}),
        reply("NULLBODY", J{{"body", nullptr}}),
        reply("HTML", J{{"status", 502}, {"raw", "<html><body>Bad gateway</body></html>"}, {"content_type", "text/html"}}),
        reply("ODDROLE", J{{"body", J::array({row(false, "u-odd", "Comptable")})}}),
        reply("OBJECT401", J{{"status", 401}, {"body", row(false, "u-object")}}),
        reply("SLOW", J{{"delay_ms", 400}, {"body", J::array({row(false, "u-slow")})}}),
        reply("SLOWBAD", J{{"delay_ms", 400}, {"status", 401}, {"body", J{{"error", "Identifiants invalides"}}}}),
    });
    login["default"] = J{{"status", 401}, {"body", J{{"error", "Identifiants invalides"}}}};

    J schools = J::object();
    schools["replies"] = J::array({
        J{{"match", {{"p_code", "ECOLE1"}}}, {"body", J::array({J{{"school_id", kSchoolId}, {"school_name", "École Un"}}})}},
        J{{"match", {{"p_code", "PANNE"}}},
          {"status", 500},
          {"error", J{{"code", "P0001"}, {"message", "base indisponible"}, {"details", nullptr}, {"hint", nullptr}}}},
    });
    // An unknown school code is no error: the reply is an empty list.
    schools["default"] = J{{"body", J::array()}};

    J scenario = J::object();
    scenario["procedures"] = J{{"get_school_by_code", schools}, {"save_fcm_token", J{{"body", nullptr}}},
                               {"set_app_context", J{{"body", nullptr}}}};
    scenario["functions"] = J{{"login", login}};
    return scenario;
}

// The shared messaging double, handing out "device-token-1".
class FakePushMessaging : public MessagingDouble {
public:
    FakePushMessaging() { token = QStringLiteral("device-token-1"); }
};

// The in-memory secure store, whose writes of one key can be made slow (on the app clock) or failing.
class TestSecureStore : public InMemorySecureStore {
public:
    QString slowKey;
    qint64 slowWriteMs = 0;
    bool failSessionWrite = false;
    int slowWritesStarted = 0;

    // The failure is checked first, so a failing write is neither delayed nor counted. A slow
    // write is counted before it sleeps, so a test can wait for slowWritesStarted and then move
    // the clock, sure that the sleep has begun or is about to. The value reaches the store after
    // the wait, not before.
    QCoro::Task<> write(QString key, QString value) override {
        if (failSessionWrite && key == QStringLiteral("user_session")) throw SecureStoreError("write refused");
        if (slowWriteMs > 0 && key == slowKey) {
            ++slowWritesStarted;
            auto wait = Clock::instance().sleep(std::chrono::milliseconds(slowWriteMs));
            co_await std::move(wait);
        }
        auto base = InMemorySecureStore::write(key, value);
        co_await std::move(base);
    }
};

class SignInFixture {
public:
    SignInFixture() { backend.start(); }

    // Fresh stores and client for one test.
    void reset() {
        // The client is pointed at the backend again each time because a test may have sent it
        // elsewhere. The notice is cleared after the session, and the last step lets queued
        // reactions run before the test looks at anything.
        backend.setScenario(signInScenario());
        backend.clearRequests();
        BackendClient::instance().initialize(QString::fromStdString(backend.baseUrl()), QStringLiteral("anon-test-key"));
        prefs = std::make_shared<InMemoryPreferencesStore>();
        setPreferencesForTesting(prefs);
        secure = std::make_shared<TestSecureStore>();
        SecureStorageService::instance().setStoreForTesting(secure);
        push = std::make_shared<FakePushMessaging>();
        PushMessaging::setForTesting(push);
        AuthNotifier::instance().updateSession(std::nullopt);
        NoticeHost::instance().clear();
        QCoreApplication::processEvents();
    }

    std::vector<dev::RecordedRequest> requests() const { return backend.requests(); }
    // "METHOD path" of every request, with the procedure name for remote procedures.
    QStringList requestLine() const {
        QStringList out;
        for (const auto& r : backend.requests()) out << QString::fromStdString(r.method + " " + r.path);
        return out;
    }
    // Compares the whole path and keeps the latest match, so after several sign-ins it gives the
    // last one; without a match it is empty.
    std::optional<dev::RecordedRequest> lastTo(const std::string& path) const {
        std::optional<dev::RecordedRequest> found;
        for (const auto& r : backend.requests())
            if (r.path == path) found = r;
        return found;
    }

    dev::DevBackend backend;
    std::shared_ptr<InMemoryPreferencesStore> prefs;
    std::shared_ptr<TestSecureStore> secure;
    std::shared_ptr<FakePushMessaging> push;
};

}  // namespace tavrin::test

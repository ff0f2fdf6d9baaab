// The offline-copy loader: check, then save; the fallback to the copy; its own failures.
#include "core/app_exception.h"
#include "core/iso_time.h"
#include "platform/error_text.h"
#include "platform/link_monitor.h"
#include "platform/preferences_store.h"
#include "platform/secure_store.h"
#include "services/connectivity_service.h"
#include "services/offline_loader.h"
#include "services/secure_storage_service.h"
#include "support/fake_link_monitor.h"
#include "support/in_memory_preferences_store.h"
#include "support/in_memory_secure_store.h"
#include "support/test_support.h"

#include <QTest>

using namespace tavrin;
using Outcome = OfflineLoadResult::Outcome;

Q_DECLARE_METATYPE(tavrin::OfflineLoadResult::Outcome)

namespace {

const QString kKey = QStringLiteral("s1_u9_schedules");
const QString kSession = QStringLiteral(
    R"({"userId":"u9","role":"Professeur","schoolId":"s1","fullName":"Jean K","schoolName":"École","matricule":"P9"})");

Json goodWeek() {
    return Json::parse(R"([{"day_of_week":1,"class_name":"1ère A"},{"day_of_week":3,"class_name":"2ème B"}])");
}

}  // namespace

class TestOfflineLoader : public QObject {
    Q_OBJECT

    std::shared_ptr<InMemoryPreferencesStore> m_prefs;
    std::shared_ptr<InMemorySecureStore> m_secure;
    std::shared_ptr<FakeLinkMonitor> m_links;
    QStringList m_steps;  // the order in which the loader called the screen's parts
    int m_fetches = 0;

    // A request whose fetch gives `reply`, or throws `error` when it is set.
    OfflineCopyRequest request(Json reply, std::exception_ptr error = nullptr) {
        OfflineCopyRequest r;
        r.key = [](const UserSession& s) { return s.schoolId + QLatin1Char('_') + s.userId + QStringLiteral("_schedules"); };
        r.fetch = [this, reply, error](UserSession) -> QCoro::Task<Json> {
            ++m_fetches;
            m_steps << QStringLiteral("fetch");
            if (error) std::rethrow_exception(error);
            co_return reply;
        };
        r.check = &isListOfObjects;
        return r;
    }

    void storeCopy(const QString& text, const QString& date = QStringLiteral("2025-03-05T09:07:00.000000")) {
        m_prefs->entries.insert(kKey, text);
        m_prefs->entries.insert(kKey + QStringLiteral("_date"), date);
    }
    QString storedText() const {
        auto it = m_prefs->entries.find(kKey);
        if (it == m_prefs->entries.end()) return QString();
        return std::get<QString>(*it);
    }

private Q_SLOTS:
    void initTestCase() { test::isolateAppFolders(); }

    void init() {
        m_prefs = std::make_shared<InMemoryPreferencesStore>();
        setPreferencesForTesting(m_prefs);
        m_secure = std::make_shared<InMemorySecureStore>();
        m_secure->entries.insert(QStringLiteral("user_session"), kSession);
        SecureStorageService::instance().setStoreForTesting(m_secure);
        m_links = std::make_shared<FakeLinkMonitor>(LinkTypes{LinkType::Wifi});
        ConnectivityService::instance().setMonitorForTesting(m_links);
        m_steps.clear();
        m_fetches = 0;
    }

    // A reply of the wrong shape without a copy to fall back on fails in the French text a screen shows.
    void wrongShapeWithoutCopyFailsInFrench() {
        const OfflineLoadResult r = QCoro::waitFor(loadWithOfflineCopy(request(Json::parse(R"({"rows":[]})"))));
        QCOMPARE(r.outcome, Outcome::Failed);
        QCOMPARE(errorText(r.error), QStringLiteral("Exception: Réponse inattendue du serveur."));
        QCOMPARE(storedText(), QString());
    }

    // Online: the reply is checked, saved exactly as it came, and given back with the time of the save.
    void freshReplyIsSavedThenGiven() {
        test::FakeClockScope clock(test::utc(2026, 3, 2, 8, 15));
        storeCopy(QStringLiteral("[]"));
        const Json week = goodWeek();
        const OfflineLoadResult r = QCoro::waitFor(loadWithOfflineCopy(request(week)));
        QCOMPARE(r.outcome, Outcome::Fresh);
        QCOMPARE(dumpCompact(r.data), dumpCompact(week));
        QVERIFY(!r.fallback);
        QCOMPARE(r.lastUpdate, std::optional<QDateTime>(test::utc(2026, 3, 2, 8, 15)));
        QCOMPARE(storedText(), dumpCompact(week));
        const auto saved = parseIso8601(std::get<QString>(m_prefs->entries.value(kKey + QStringLiteral("_date"))));
        QCOMPARE(saved, std::optional<QDateTime>(test::utc(2026, 3, 2, 8, 15).toLocalTime()));
    }

    // Every way the request can fail, with and without a good copy to fall back on. A reply of the wrong shape
    // is one of them: it is never saved, so the good copy survives it.
    void failuresFallBackToTheCopy_data() {
        QTest::addColumn<QString>("replyText");
        QTest::addColumn<bool>("throwsAppException");
        QTest::addColumn<bool>("failWrites");
        QTest::addColumn<bool>("withCopy");
        QTest::addColumn<Outcome>("outcome");

        const QString object = QStringLiteral(R"({"day_of_week":1})");
        const QString mixed = QStringLiteral(R"([{"day_of_week":1},3])");
        const QString good = dumpCompact(goodWeek());
        QTest::newRow("object reply, copy") << object << false << false << true << Outcome::Copy;
        QTest::newRow("object reply, no copy") << object << false << false << false << Outcome::Failed;
        QTest::newRow("list with a non-row, copy") << mixed << false << false << true << Outcome::Copy;
        QTest::newRow("null reply, no copy") << QStringLiteral("null") << false << false << false << Outcome::Failed;
        QTest::newRow("backend error, copy") << good << true << false << true << Outcome::Copy;
        QTest::newRow("backend error, no copy") << good << true << false << false << Outcome::Failed;
        QTest::newRow("failed save, copy") << good << false << true << true << Outcome::Copy;
        QTest::newRow("failed save, no copy") << good << false << true << false << Outcome::Failed;
    }
    void failuresFallBackToTheCopy() {
        QFETCH(QString, replyText);
        const Json reply = Json::parse(replyText.toStdString());
        QFETCH(bool, throwsAppException);
        QFETCH(bool, failWrites);
        QFETCH(bool, withCopy);
        QFETCH(Outcome, outcome);

        const QString copy = QStringLiteral(R"([{"day_of_week":2,"class_name":"Ancienne"}])");
        if (withCopy) storeCopy(copy);
        m_prefs->setFailWrites(failWrites);
        auto error = throwsAppException ? std::make_exception_ptr(AppException::unknown(QStringLiteral("boom")))
                                        : std::exception_ptr();
        const OfflineLoadResult r = QCoro::waitFor(loadWithOfflineCopy(request(reply, error)));

        QCOMPARE(r.outcome, outcome);
        if (withCopy) {
            QVERIFY(r.fallback);
            QCOMPARE(dumpCompact(r.data), copy);
            QCOMPARE(r.lastUpdate, parseIso8601(QStringLiteral("2025-03-05T09:07:00.000000")));
            QCOMPARE(storedText(), copy);  // the good copy is untouched
        } else {
            QVERIFY(!m_prefs->entries.contains(kKey));
        }
        // The failure comes with the result on a fallback to the copy too, so the screen can name it.
        QVERIFY(r.error);
        bool isApp = false;
        try {
            std::rethrow_exception(r.error);
        } catch (const AppException& e) {
            isApp = true;
            QCOMPARE(e.message(), QStringLiteral("boom"));
        } catch (...) {
        }
        QCOMPARE(isApp, throwsAppException);
    }

    // Offline: no request; the copy with its date, or nothing.
    void offlineReadsTheCopy() {
        m_links->setLinks({LinkType::None});
        OfflineLoadResult r = QCoro::waitFor(loadWithOfflineCopy(request(goodWeek())));
        QCOMPARE(r.outcome, Outcome::NoCopy);

        storeCopy(QStringLiteral(R"([{"day_of_week":5}])"));
        r = QCoro::waitFor(loadWithOfflineCopy(request(goodWeek())));
        QCOMPARE(r.outcome, Outcome::Copy);
        QVERIFY(!r.fallback);
        QCOMPARE(dumpCompact(r.data), QStringLiteral(R"([{"day_of_week":5}])"));
        QCOMPARE(r.lastUpdate, parseIso8601(QStringLiteral("2025-03-05T09:07:00.000000")));
        QCOMPARE(m_fetches, 0);
    }

    // A screen that loads before the link monitor's first reading (a start, a remembered account chosen at
    // once) asks the backend and keeps its reply, as on a working network, with a copy there or not.
    void beforeTheFirstReadingLoadsFromTheBackend_data() {
        QTest::addColumn<bool>("copy");
        QTest::newRow("no copy") << false;
        QTest::newRow("an older copy") << true;
    }
    void beforeTheFirstReadingLoadsFromTheBackend() {
        QFETCH(bool, copy);
        m_links = std::make_shared<FakeLinkMonitor>(LinkTypes{});
        ConnectivityService::instance().setMonitorForTesting(m_links);
        if (copy) storeCopy(QStringLiteral(R"([{"day_of_week":5}])"));
        const Json week = goodWeek();
        const OfflineLoadResult r = QCoro::waitFor(loadWithOfflineCopy(request(week)));
        QCOMPARE(r.outcome, Outcome::Fresh);
        QCOMPARE(m_fetches, 1);
        QCOMPARE(dumpCompact(r.data), dumpCompact(week));
        QCOMPARE(storedText(), dumpCompact(week));
    }

    // No usable session: nothing is asked, not even the screen's own step.
    void unusableSessionAsksNothing_data() {
        QTest::addColumn<QString>("stored");
        QTest::newRow("none") << QString();
        QTest::newRow("empty role") << QStringLiteral(
            R"({"userId":"u9","role":"","schoolId":"s1","fullName":"J","schoolName":"E","matricule":null})");
        QTest::newRow("empty school") << QStringLiteral(
            R"({"userId":"u9","role":"Professeur","schoolId":"","fullName":"J","schoolName":"E","matricule":null})");
    }
    void unusableSessionAsksNothing() {
        QFETCH(QString, stored);
        if (stored.isEmpty()) m_secure->entries.clear();
        else m_secure->entries.insert(QStringLiteral("user_session"), stored);
        auto r = request(goodWeek());
        r.prepare = [this](UserSession) -> QCoro::Task<> {
            m_steps << QStringLiteral("prepare");
            co_return;
        };
        const OfflineLoadResult result = QCoro::waitFor(loadWithOfflineCopy(std::move(r)));
        QCOMPARE(result.outcome, Outcome::NoSession);
        QVERIFY(m_steps.isEmpty());
        QVERIFY(m_prefs->entries.isEmpty());
    }

    // A screen that stops only without a session goes on with an incomplete one: its request fails, and the
    // copy of the session's key stands in.
    void anySessionGoesOnWithAnIncompleteOne() {
        m_secure->entries.insert(QStringLiteral("user_session"), QStringLiteral(
            R"({"userId":"u9","role":"","schoolId":"s1","fullName":"J","schoolName":"E","matricule":null})"));
        storeCopy(QStringLiteral(R"([{"day_of_week":4}])"));
        auto r = request(goodWeek(), std::make_exception_ptr(AppException::sessionInvalid()));
        r.anySession = true;
        const OfflineLoadResult result = QCoro::waitFor(loadWithOfflineCopy(std::move(r)));
        QCOMPARE(m_fetches, 1);
        QCOMPARE(result.outcome, Outcome::Copy);
        QVERIFY(result.fallback);
        QCOMPARE(errorText(result.error), errorText(AppException::sessionInvalid()));

        m_secure->entries.clear();  // no session at all still stops
        auto none = request(goodWeek());
        none.anySession = true;
        QCOMPARE(QCoro::waitFor(loadWithOfflineCopy(std::move(none))).outcome, Outcome::NoSession);
        QCOMPARE(m_fetches, 1);
    }

    // The screen's own step runs once the session is read, before the link check and the request, online
    // and offline alike.
    void prepareRunsBeforeTheLinkCheck() {
        for (const bool online : {true, false}) {
            m_steps.clear();
            m_links->setLinks({online ? LinkType::Ethernet : LinkType::None});
            auto r = request(goodWeek());
            r.prepare = [this](UserSession s) -> QCoro::Task<> {
                m_steps << QStringLiteral("prepare:") + s.userId;
                m_links->setLinks({LinkType::None});  // the link check comes after this step
                co_return;
            };
            const OfflineLoadResult result = QCoro::waitFor(loadWithOfflineCopy(std::move(r)));
            QCOMPARE(m_steps, QStringList{QStringLiteral("prepare:u9")});
            QCOMPARE(result.outcome, Outcome::NoCopy);
        }
    }

    // The fallback's own failures are caught: nothing new to show.
    void fallbackFailuresLeaveThingsUnchanged_data() {
        QTest::addColumn<QString>("copy");
        QTest::addColumn<QString>("date");
        QTest::newRow("copy of the wrong shape") << QStringLiteral(R"({"not":"a list"})")
                                                 << QStringLiteral("2025-03-05T09:07:00.000000");
        QTest::newRow("copy that is no JSON") << QStringLiteral("garbage") << QStringLiteral("2025-03-05T09:07:00");
        QTest::newRow("unreadable date") << QStringLiteral("[]") << QStringLiteral("yesterday");
    }
    void fallbackFailuresLeaveThingsUnchanged() {
        QFETCH(QString, copy);
        QFETCH(QString, date);
        storeCopy(copy, date);
        const auto error = std::make_exception_ptr(AppException::network());
        const OfflineLoadResult online = QCoro::waitFor(loadWithOfflineCopy(request(goodWeek(), error)));
        QCOMPARE(online.outcome, Outcome::Unchanged);
        QCOMPARE(errorText(online.error), errorText(error));  // the request's failure, not the fallback's
        // Offline, the same copy fails the offline read and then the fallback.
        m_links->setLinks({LinkType::None});
        QCOMPARE(QCoro::waitFor(loadWithOfflineCopy(request(goodWeek()))).outcome, Outcome::Unchanged);
        QCOMPARE(storedText(), copy);
    }

    // The fallback reads the session again: signed out meanwhile, there is no copy to look for.
    void signedOutDuringTheRequestFails() {
        storeCopy(QStringLiteral("[]"));
        auto r = request(goodWeek());
        r.fetch = [this](UserSession) -> QCoro::Task<Json> {
            m_secure->entries.clear();
            throw AppException::network();
            co_return Json();
        };
        const OfflineLoadResult result = QCoro::waitFor(loadWithOfflineCopy(std::move(r)));
        QCOMPARE(result.outcome, Outcome::Failed);
        QVERIFY(result.error);
    }

    void listOfObjects_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("expected");
        QTest::newRow("empty list") << QStringLiteral("[]") << true;
        QTest::newRow("rows") << dumpCompact(goodWeek()) << true;
        QTest::newRow("a text in the list") << QStringLiteral(R"([{}, "x"])") << false;
        QTest::newRow("a list in the list") << QStringLiteral("[[]]") << false;
        QTest::newRow("object") << QStringLiteral("{}") << false;
        QTest::newRow("null") << QStringLiteral("null") << false;
        QTest::newRow("text") << QStringLiteral(R"("[]")") << false;
    }
    void listOfObjects() {
        QFETCH(QString, value);
        QFETCH(bool, expected);
        QCOMPARE(isListOfObjects(Json::parse(value.toStdString())), expected);
    }
};

QTEST_GUILESS_MAIN(TestOfflineLoader)
#include "tst_offline_loader.moc"

// The screen kit's load of a list kept as an offline copy: each outcome shown once, the loading flag ended
// after it (and what the screen does next after that), on a shown and on a hidden screen under the rules
// screens choose; a quiet reload; the newest of two loads (the screen's token, every load counting, a
// part's own token and flag); a screen or view gone during the wait. The loader is the real one, over
// in-memory stores; the backend is played by waits on the settable clock.
#include "core/app_exception.h"
#include "core/clock.h"
#include "core/json.h"
#include "kit/offline_load.h"
#include "platform/preferences_store.h"
#include "services/connectivity_service.h"
#include "services/secure_storage_service.h"
#include "support/await.h"
#include "support/load_stage.h"
#include "support/test_support.h"

#include <QTest>
#include <chrono>
#include <memory>

using namespace tavrin;
using namespace std::chrono_literals;
using Outcome = OfflineLoadResult::Outcome;

namespace {

const QString kSession =
    QStringLiteral(R"({"userId":"u1","role":"Professeur","schoolId":"s1","fullName":"Jean K","schoolName":"École","matricule":"P1"})");
const QString kCopyKey = QStringLiteral("s1_u1_liste");
using test::kAnswerDelay;

QString outcomeName(Outcome outcome) {
    switch (outcome) {
    case Outcome::NoSession: return QStringLiteral("NoSession");
    case Outcome::Fresh: return QStringLiteral("Fresh");
    case Outcome::Copy: return QStringLiteral("Copy");
    case Outcome::NoCopy: return QStringLiteral("NoCopy");
    case Outcome::Failed: return QStringLiteral("Failed");
    case Outcome::Unchanged: return QStringLiteral("Unchanged");
    }
    return {};
}

QCoro::Task<Json> answerLater(bool fails, std::chrono::milliseconds delay, QString name) {
    auto waiting = Clock::instance().sleep(delay);
    co_await std::move(waiting);
    if (fails) throw AppException::network();
    co_return Json::array({Json::object({{"nom", toStd(name)}})});
}

// A screen with one list kept as a copy. It writes down each step of its load: the outcome shown (with the
// first row's name) and the step after it, each with the loading flag as it stood.
class CopyScreen : public ScreenState {
public:
    using ScreenState::ScreenState;

    QStringList steps;

    OfflineLoad copyLoad(bool fails, std::chrono::milliseconds delay = kAnswerDelay, QString first = QStringLiteral("1ère A")) {
        return {
            .copy = {.key = [](const UserSession& s) { return s.schoolId + QLatin1Char('_') + s.userId + QStringLiteral("_liste"); },
                     .fetch = [fails, delay, first](UserSession) { return answerLater(fails, delay, first); },
                     .check = &isListOfObjects},
            .show =
                [this](OfflineLoadResult result) {
                    QString step = outcomeName(result.outcome);
                    if (result.data.is_array() && !result.data.empty()) step += u':' + toQString(result.data[0].value("nom", ""));
                    steps << step + (loading() ? QStringLiteral(" (loading)") : QString());
                },
            .ended = [this] { steps << (loading() ? QStringLiteral("ended (loading)") : QStringLiteral("ended")); },
        };
    }
    QCoro::Task<> load(OfflineLoad load) { return runOfflineLoad(this, std::move(load)); }
    void setLoadingForTest(bool on) { setLoading(on); }
};

LoadRule ruleNamed(const QString& name) {
    if (name == QLatin1String("hidden stays")) return LoadRule::hiddenStays();
    if (name == QLatin1String("hidden answers stay")) return LoadRule::hiddenAnswersStay();
    if (name == QLatin1String("hidden failures stay")) return {.failure = WhenHidden::Stays};
    if (name == QLatin1String("quiet")) return {.quiet = true};
    if (name == QLatin1String("hidden takes in"))
        return {.answer = WhenHidden::TakesIn, .failure = WhenHidden::TakesIn, .noSession = WhenHidden::TakesIn};
    return {};
}

}  // namespace

class TestOfflineLoad : public QObject {
    Q_OBJECT

    std::shared_ptr<InMemoryPreferencesStore> m_prefs;
    std::shared_ptr<InMemorySecureStore> m_secure;
    std::shared_ptr<FakeLinkMonitor> m_links;
    std::unique_ptr<test::FakeClockScope> m_clock;
    test::LoadStage m_stage;

    std::unique_ptr<CopyScreen> openScreen() { return m_stage.open<CopyScreen>(); }
    void hide() { m_stage.hide(); }
    static void sessionRead() { test::LoadStage::sessionRead(); }
    static void answered(std::chrono::milliseconds delay = kAnswerDelay) { test::LoadStage::answered(delay); }

private Q_SLOTS:
    void initTestCase() {
        test::isolateAppFolders();
        m_stage.build();
    }
    void init() {
        m_clock = std::make_unique<test::FakeClockScope>(test::utc(2026, 3, 9, 9));
        m_prefs = std::make_shared<InMemoryPreferencesStore>();
        setPreferencesForTesting(m_prefs);
        m_secure = std::make_shared<InMemorySecureStore>();
        m_secure->entries.insert(SessionService::key, kSession);
        m_secure->readDelayMs = test::kSessionRead.count();
        SecureStorageService::instance().setStoreForTesting(m_secure);
        m_links = std::make_shared<FakeLinkMonitor>(LinkTypes{LinkType::Wifi});
        ConnectivityService::instance().setMonitorForTesting(m_links);
    }
    void cleanup() {
        test::settle();
        m_stage.dropView();
        m_clock.reset();
    }

    // One load from start to end: what the screen was given and when, the loading flag at the start and at
    // the end. The outcomes: the backend's answer, its failure with no copy, no session, offline with no copy.
    void oneLoad_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("hidden");
        QTest::addColumn<QString>("rule");
        QTest::addColumn<bool>("loadingAtStart");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<bool>("loading");
        const auto shown = [](const char* outcome) {
            return QStringList{QString::fromUtf8(outcome) + QStringLiteral(" (loading)"), QStringLiteral("ended")};
        };
        const QStringList nothing;
        // clang-format off
        QTest::newRow("answer") << "answer" << false << "" << true << shown("Fresh:1ère A") << false;
        QTest::newRow("failure") << "failure" << false << "" << true << shown("Failed") << false;
        QTest::newRow("no session") << "no session" << false << "" << true << shown("NoSession") << false;
        QTest::newRow("offline, no copy") << "offline" << false << "" << true << shown("NoCopy") << false;
        QTest::newRow("answer, hidden, ends") << "answer" << true << "" << true << shown("Fresh:1ère A") << false;
        QTest::newRow("failure, hidden, ends") << "failure" << true << "" << true << shown("Failed") << false;
        QTest::newRow("answer, hidden, stays") << "answer" << true << "hidden stays" << true << nothing << true;
        QTest::newRow("no session, hidden, stays") << "no session" << true << "hidden stays" << true << nothing << true;
        QTest::newRow("answer, shown, stays") << "answer" << false << "hidden stays" << true << shown("Fresh:1ère A") << false;
        QTest::newRow("failure, hidden, answers stay") << "failure" << true << "hidden answers stay" << true << nothing << true;
        QTest::newRow("no copy, hidden, answers stay") << "offline" << true << "hidden answers stay" << true << nothing << true;
        QTest::newRow("no session, hidden, answers stay") << "no session" << true << "hidden answers stay" << true << shown("NoSession") << false;
        QTest::newRow("failure, hidden, failures stay") << "failure" << true << "hidden failures stay" << true << nothing << true;
        QTest::newRow("no copy, hidden, failures stay") << "offline" << true << "hidden failures stay" << true << shown("NoCopy") << false;
        QTest::newRow("answer, hidden, taken in") << "answer" << true << "hidden takes in" << true << QStringList{"Fresh:1ère A (loading)"} << true;
        QTest::newRow("failure, hidden, taken in") << "failure" << true << "hidden takes in" << true << QStringList{"Failed (loading)"} << true;
        QTest::newRow("quiet answer") << "answer" << false << "quiet" << false << QStringList{"Fresh:1ère A", "ended"} << false;
        // clang-format on
    }
    void oneLoad() {
        QFETCH(QString, source);
        QFETCH(bool, hidden);
        QFETCH(QString, rule);
        QFETCH(bool, loadingAtStart);
        QFETCH(QStringList, steps);
        QFETCH(bool, loading);
        if (source == QLatin1String("no session")) m_secure->entries.clear();
        if (source == QLatin1String("offline")) m_links->setLinks({LinkType::None});
        auto screen = openScreen();
        OfflineLoad load = screen->copyLoad(source == QLatin1String("failure"));
        load.rule = ruleNamed(rule);
        auto loadingTask = screen->load(std::move(load));
        QCOMPARE(screen->loading(), loadingAtStart);
        if (hidden) hide();
        sessionRead();
        answered();
        sessionRead();  // a failure: the session read again, for the copy to fall back on
        QVERIFY(loadingTask.isReady());
        QCOMPARE(screen->steps, steps);
        QCOMPARE(screen->loading(), loading);
    }

    // Two loads, the older answering first: where only the newest counts, the older's outcome is left aside
    // and never ends the newer's loading; where every load counts, both are shown in turn. A part's load with
    // its own token and flag is never superseded by a load of the screen, and never touches its flag.
    void newestWins_data() {
        QTest::addColumn<QString>("older");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<bool>("loadingBetween");
        QTest::addColumn<QList<bool>>("partFlag");
        QTest::newRow("newest only") << "newest" << QStringList{"Fresh:nouvelle (loading)", "ended"} << true << QList<bool>{};
        QTest::newRow("every load") << "every" << QStringList{"Fresh:vieille (loading)", "ended", "Fresh:nouvelle", "ended"} << false
                                    << QList<bool>{};
        QTest::newRow("a part's own token") << "part" << QStringList{"Fresh:vieille (loading)", "ended (loading)", "Fresh:nouvelle (loading)", "ended"}
                                            << true << QList<bool>{true, false};
    }
    void newestWins() {
        QFETCH(QString, older);
        QFETCH(QStringList, steps);
        QFETCH(bool, loadingBetween);
        QFETCH(QList<bool>, partFlag);
        auto screen = openScreen();
        RequestToken partRequests;
        partRequests.next();  // the part has loaded before: its numbers are not the screen's
        QList<bool> flag;
        OfflineLoad first = screen->copyLoad(false, 200ms, QStringLiteral("vieille"));
        OfflineLoad second = screen->copyLoad(false, 300ms, QStringLiteral("nouvelle"));
        if (older == QLatin1String("every")) first.rule.newestOnly = second.rule.newestOnly = false;
        if (older == QLatin1String("part")) {
            first.requests = &partRequests;
            first.loadingFlag = [&](bool on) { flag << on; };
        }
        auto olderTask = screen->load(std::move(first));
        sessionRead();
        auto newerTask = screen->load(std::move(second));
        sessionRead();
        answered(100ms);  // the older's answer (asked at 100 ms, answering at 300 ms)
        QCOMPARE(screen->loading(), loadingBetween);
        answered(200ms);  // the newer's (asked at 200 ms, answering at 500 ms)
        QVERIFY(olderTask.isReady() && newerTask.isReady());
        QCOMPARE(screen->steps, steps);
        QCOMPARE(flag, partFlag);
        QVERIFY(!screen->loading());
    }

    // The screen or its view gone during the session read or the backend's wait: nothing is shown, the
    // loading flag of a model that outlives its view is left as it was; the copy is saved all the same.
    void goneDuringTheWait_data() {
        QTest::addColumn<QString>("gone");
        QTest::addColumn<QString>("during");
        QTest::newRow("screen, session read") << "screen" << "session";
        QTest::newRow("screen, answer") << "screen" << "answer";
        QTest::newRow("view, session read") << "view" << "session";
        QTest::newRow("view, answer") << "view" << "answer";
    }
    void goneDuringTheWait() {
        QFETCH(QString, gone);
        QFETCH(QString, during);
        auto screen = openScreen();
        auto loadingTask = screen->load(screen->copyLoad(false));
        const auto goAway = [&] {
            if (gone == QLatin1String("screen")) screen.reset();
            else m_stage.dropView();
        };
        if (during == QLatin1String("session")) goAway();
        sessionRead();
        if (during == QLatin1String("answer")) goAway();
        answered();
        QVERIFY(loadingTask.isReady());
        QVERIFY(m_prefs->entries.contains(kCopyKey));
        if (!screen) return;  // the load ended without touching the deleted screen (the sanitizer would say)
        QCOMPARE(screen->steps, QStringList());
        QVERIFY2(screen->loading(), "a load of a gone view ended its loading");
    }
};

QTEST_MAIN(TestOfflineLoad)
#include "tst_offline_load.moc"

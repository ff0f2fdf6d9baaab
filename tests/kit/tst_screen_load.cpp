// The screen kit's load: the session read first (none: nothing asked, the loading ends), the answer shown or
// a reply of the wrong shape and a backend failure ending in the notice, each on a shown and on a hidden
// screen under the rules screens choose; the newest of two loads winning in both orders; a screen or view
// gone during either wait; the screen's own condition before asking; a load without the loading flag. The
// loading flag is checked on every path. The backend is played by waits on the settable clock.
#include "core/app_exception.h"
#include "core/json.h"
#include "kit/notice_host.h"
#include "kit/screen_load.h"
#include "core/clock.h"
#include "services/secure_storage_service.h"
#include "support/await.h"
#include "support/load_stage.h"
#include "support/in_memory_secure_store.h"
#include "support/test_support.h"

#include <QSignalSpy>
#include <QTest>
#include <chrono>
#include <memory>
#include <optional>

using namespace tavrin;
using namespace std::chrono_literals;

namespace {

const QString kSession =
    QStringLiteral(R"({"userId":"u1","role":"Caissier","schoolId":"s1","fullName":"Kabasele Marie","schoolName":"École","matricule":"C1"})");
const QString kNotice = QStringLiteral("Erreur de chargement des classes");
using test::kAnswerDelay;

// What the stand-in answers, after kAnswerDelay.
enum class Answer { Rows, WrongShape, Failure };

QCoro::Task<Json> answerLater(Answer answer, std::chrono::milliseconds delay, QString name) {
    auto waiting = Clock::instance().sleep(delay);
    co_await std::move(waiting);
    if (answer == Answer::Failure) throw AppException::network();
    if (answer == Answer::WrongShape) co_return Json::object({{"error", "html"}});
    co_return Json::array({Json::object({{"nom", toStd(name)}}), Json::object({{"nom", "2ème B"}})});
}

// A screen with one list; its load says only what it asks, what it shows and its notice.
class ListScreen : public ScreenState {
public:
    using ScreenState::ScreenState;

    QStringList names{QStringLiteral("ancienne")};
    int asks = 0;
    int secondAsks = 0;

    Load<Json> listLoad(Answer answer, std::chrono::milliseconds delay = kAnswerDelay, QString first = QStringLiteral("1ère A")) {
        return {
            .ask = [this, answer, delay, first](const UserSession&) {
                ++asks;
                return answerLater(answer, delay, first);
            },
            .show =
                [this](Json reply) {
                    if (!reply.is_array()) throw ScreenException::unexpectedReply();
                    names.clear();
                    for (const Json& row : reply) names << QString::fromStdString(row.value("nom", ""));
                },
            .notice = kNotice,
        };
    }
    QCoro::Task<> load(Load<Json> load) { return runLoad(this, std::move(load)); }
};

LoadRule ruleNamed(const QString& name) {
    if (name == QLatin1String("hidden stays")) return LoadRule::hiddenStays();
    if (name == QLatin1String("hidden answers stay")) return LoadRule::hiddenAnswersStay();
    if (name == QLatin1String("hidden takes in"))
        return {.answer = WhenHidden::TakesIn, .failure = WhenHidden::TakesIn, .noSession = WhenHidden::TakesIn};
    if (name == QLatin1String("outlives its view")) return {.outlivesView = true};
    return {};
}

QString notice() { return NoticeHost::instance().showing() ? NoticeHost::instance().message() : QString(); }

}  // namespace

class TestScreenLoad : public QObject {
    Q_OBJECT

    std::shared_ptr<InMemorySecureStore> m_store;
    std::unique_ptr<test::FakeClockScope> m_clock;
    test::LoadStage m_stage;

    std::unique_ptr<ListScreen> openScreen() { return m_stage.open<ListScreen>(); }
    void hide() { m_stage.hide(); }
    static void sessionRead() { test::LoadStage::sessionRead(); }
    static void answered(std::chrono::milliseconds delay = kAnswerDelay) { test::LoadStage::answered(delay); }

private Q_SLOTS:
    void initTestCase() { m_stage.build(); }
    void init() {
        m_clock = std::make_unique<test::FakeClockScope>(test::utc(2026, 3, 9, 9));
        m_store = std::make_shared<InMemorySecureStore>();
        m_store->entries.insert(SessionService::key, kSession);
        m_store->readDelayMs = test::kSessionRead.count();
        SecureStorageService::instance().setStoreForTesting(m_store);
        NoticeHost::instance().clear();
    }
    void cleanup() {
        test::settle();
        m_stage.dropView();
        m_clock.reset();
        NoticeHost::instance().clear();
    }

    // One load from start to end: what the list shows, the loading flag, the notice and what was asked.
    void oneLoad_data() {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("hiddenDuring");
        QTest::addColumn<QString>("rule");
        QTest::addColumn<bool>("loading");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("shownNotice");
        QTest::addColumn<int>("asks");
        const QStringList loaded{QStringLiteral("1ère A"), QStringLiteral("2ème B")};
        const QStringList old{QStringLiteral("ancienne")};
        const int rows = int(Answer::Rows), shape = int(Answer::WrongShape), failure = int(Answer::Failure);
        // clang-format off
        QTest::newRow("answer shown") << true << rows << "" << "" << false << loaded << "" << 1;
        QTest::newRow("answer, hidden, ends") << true << rows << "answer" << "" << false << loaded << "" << 1;
        QTest::newRow("answer, hidden, stays") << true << rows << "answer" << "hidden stays" << true << old << "" << 1;
        QTest::newRow("no session") << false << rows << "" << "" << false << old << "" << 0;
        QTest::newRow("no session, hidden") << false << rows << "session" << "" << false << old << "" << 0;
        QTest::newRow("no session, hidden, answers stay") << false << rows << "session" << "hidden answers stay" << false << old << "" << 0;
        QTest::newRow("no session, hidden, stays") << false << rows << "session" << "hidden stays" << true << old << "" << 0;
        QTest::newRow("no session, shown, stays") << false << rows << "" << "hidden stays" << false << old << "" << 0;
        QTest::newRow("wrong shape") << true << shape << "" << "" << false << old << kNotice << 1;
        QTest::newRow("wrong shape, hidden, stays") << true << shape << "answer" << "hidden stays" << true << old << "" << 1;
        QTest::newRow("failure shown") << true << failure << "" << "" << false << old << kNotice << 1;
        QTest::newRow("failure shown, stays") << true << failure << "" << "hidden stays" << false << old << kNotice << 1;
        QTest::newRow("failure, hidden, ends") << true << failure << "answer" << "" << false << old << "" << 1;
        QTest::newRow("failure, hidden, stays") << true << failure << "answer" << "hidden answers stay" << true << old << "" << 1;
        // clang-format on
    }
    void oneLoad() {
        QFETCH(bool, signedIn);
        QFETCH(int, answer);
        QFETCH(QString, hiddenDuring);
        QFETCH(QString, rule);
        QFETCH(bool, loading);
        QFETCH(QStringList, names);
        QFETCH(QString, shownNotice);
        QFETCH(int, asks);
        if (!signedIn) m_store->entries.clear();
        auto screen = openScreen();
        Load<Json> load = screen->listLoad(Answer(answer));
        load.rule = ruleNamed(rule);
        auto loadingTask = screen->load(std::move(load));
        QVERIFY(screen->loading());
        if (hiddenDuring == QLatin1String("session")) hide();
        sessionRead();
        if (hiddenDuring == QLatin1String("answer")) hide();
        answered();
        QVERIFY(loadingTask.isReady());
        QCOMPARE(screen->loading(), loading);
        QCOMPARE(screen->names, names);
        QCOMPARE(notice(), shownNotice);
        QCOMPARE(screen->asks, asks);
    }

    // Two loads, the older answering first or last: only the newer changes the screen, and the older never
    // ends the loading of the newer. A screen whose every load counts shows the last answer to arrive.
    void newestWins_data() {
        QTest::addColumn<int>("olderDelayMs");
        QTest::addColumn<int>("newerDelayMs");
        QTest::addColumn<bool>("newestOnly");
        QTest::addColumn<QString>("shownFirst");
        QTest::addColumn<bool>("loadingBetween");
        QTest::addColumn<QString>("shownLast");
        // The older asks at 100 ms, the newer at 200 ms; one answers at 300 ms, the other at 500 ms.
        QTest::newRow("older answers first") << 200 << 300 << true << "ancienne" << true << "nouvelle";
        QTest::newRow("newer answers first") << 400 << 100 << true << "nouvelle" << false << "nouvelle";
        QTest::newRow("every load, older first") << 200 << 300 << false << "vieille" << false << "nouvelle";
        QTest::newRow("every load, newer first") << 400 << 100 << false << "nouvelle" << false << "vieille";
    }
    void newestWins() {
        QFETCH(int, olderDelayMs);
        QFETCH(int, newerDelayMs);
        QFETCH(bool, newestOnly);
        QFETCH(QString, shownFirst);
        QFETCH(bool, loadingBetween);
        QFETCH(QString, shownLast);
        auto screen = openScreen();
        Load<Json> older = screen->listLoad(Answer::Rows, std::chrono::milliseconds(olderDelayMs), QStringLiteral("vieille"));
        Load<Json> newer = screen->listLoad(Answer::Rows, std::chrono::milliseconds(newerDelayMs), QStringLiteral("nouvelle"));
        older.rule.newestOnly = newestOnly;
        newer.rule.newestOnly = newestOnly;
        // The newer starts once the older is asking (its session read done).
        auto olderTask = screen->load(std::move(older));
        sessionRead();
        auto newerTask = screen->load(std::move(newer));
        sessionRead();
        QCOMPARE(screen->asks, 2);
        answered(100ms);
        QCOMPARE(screen->names.first(), shownFirst);
        QCOMPARE(screen->loading(), loadingBetween);
        answered(200ms);
        QVERIFY(olderTask.isReady() && newerTask.isReady());
        QCOMPARE(screen->names.first(), shownLast);
        QVERIFY(!screen->loading());
    }

    // A newer load started while the older still reads the session: the older asks nothing.
    void supersededBeforeAsking() {
        auto screen = openScreen();
        auto older = screen->load(screen->listLoad(Answer::Rows));
        auto newer = screen->load(screen->listLoad(Answer::Rows));
        sessionRead();
        answered();
        QVERIFY(older.isReady() && newer.isReady());
        QCOMPARE(screen->asks, 1);
        QVERIFY(!screen->loading());
    }

    // The screen or its view gone during the session read or the answer's wait: nothing changes, nothing
    // shows, and what the screen asks between two waits of its own stops there.
    void goneDuringTheWait_data() {
        QTest::addColumn<QString>("gone");
        QTest::addColumn<QString>("during");
        QTest::addColumn<int>("answer");
        QTest::newRow("screen, session read") << "screen" << "session" << int(Answer::Rows);
        QTest::newRow("screen, answer") << "screen" << "answer" << int(Answer::Rows);
        QTest::newRow("screen, failure") << "screen" << "answer" << int(Answer::Failure);
        QTest::newRow("view, session read") << "view" << "session" << int(Answer::Rows);
        QTest::newRow("view, answer") << "view" << "answer" << int(Answer::Rows);
        QTest::newRow("view, failure") << "view" << "answer" << int(Answer::Failure);
        QTest::newRow("view, between two asks") << "view" << "between" << int(Answer::Rows);
    }
    void goneDuringTheWait() {
        QFETCH(QString, gone);
        QFETCH(QString, during);
        QFETCH(int, answer);
        auto screen = openScreen();
        Load<Json> load = screen->listLoad(Answer(answer));
        ListScreen* raw = screen.get();
        ScreenGuard guard = screen->alive();
        // Two waits of the screen's own: the second is asked only while the screen is there.
        load.ask = [raw, answer, guard](const UserSession&) -> QCoro::Task<Json> {
            ++raw->asks;
            auto first = answerLater(Answer::Rows, kAnswerDelay, QString());
            co_await std::move(first);
            stopUnless(guard);
            ++raw->secondAsks;
            auto second = answerLater(Answer(answer), kAnswerDelay, QStringLiteral("1ère A"));
            co_return co_await std::move(second);
        };
        auto loadingTask = screen->load(std::move(load));
        const auto goAway = [&] {
            if (gone == QLatin1String("screen")) screen.reset();
            else m_stage.dropView();
        };
        if (during == QLatin1String("session")) goAway();
        sessionRead();
        if (during == QLatin1String("answer")) {
            answered();
            goAway();
        } else if (during == QLatin1String("between")) {
            goAway();
            answered();
        } else {
            answered();
        }
        answered();
        QVERIFY(loadingTask.isReady());
        QCOMPARE(notice(), QString());
        if (!screen) return;  // the load ended without touching the deleted screen (the sanitizer would say)
        QVERIFY2(screen->loading(), "a load of a gone view ended its loading");
        QCOMPARE(screen->names, QStringList{QStringLiteral("ancienne")});
        QCOMPARE(screen->secondAsks, during == QLatin1String("between") || during == QLatin1String("session") ? 0 : 1);
    }

    // How a failure is told: the notice with the failure's text form, or the screen's own answer in place of
    // the notice (after the loading ended).
    void failureForms_data() {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("shownNotice");
        QTest::addColumn<QString>("ownAnswer");
        const QString network = QStringLiteral("AppException(NETWORK): Vérifiez votre connexion internet.");
        QTest::newRow("named") << "named" << QStringLiteral("Erreur classes: ") + network << "";
        QTest::newRow("own answer") << "own" << "" << network;
    }
    void failureForms() {
        QFETCH(QString, form);
        QFETCH(QString, shownNotice);
        QFETCH(QString, ownAnswer);
        auto screen = openScreen();
        Load<Json> load = screen->listLoad(Answer::Failure);
        QString own;
        bool loadingAtAnswer = true;
        if (form == QLatin1String("named")) {
            load.notice = QStringLiteral("Erreur classes: ");
            load.noticeNamesError = true;
        } else {
            load.failed = [&, raw = screen.get()](std::exception_ptr error) {
                own = errorText(error);
                loadingAtAnswer = raw->loading();
            };
        }
        auto loadingTask = screen->load(std::move(load));
        sessionRead();
        answered();
        QVERIFY(loadingTask.isReady());
        QVERIFY(!screen->loading());
        QCOMPARE(notice(), shownNotice);
        QCOMPARE(own, ownAnswer);
        if (form == QLatin1String("own")) QVERIFY(!loadingAtAnswer);
    }

    // The screen's own condition once the session is there: false asks nothing and ends the loading.
    void readyBeforeAsking_data() {
        QTest::addColumn<bool>("ready");
        QTest::newRow("ready") << true;
        QTest::newRow("not ready") << false;
    }
    void readyBeforeAsking() {
        QFETCH(bool, ready);
        auto screen = openScreen();
        Load<Json> load = screen->listLoad(Answer::Rows);
        QString role;
        load.ready = [&](const UserSession& session) {
            role = session.role;
            return ready;
        };
        auto loadingTask = screen->load(std::move(load));
        sessionRead();
        answered();
        QVERIFY(loadingTask.isReady());
        QCOMPARE(role, QStringLiteral("Caissier"));
        QCOMPARE(screen->asks, ready ? 1 : 0);
        QCOMPARE(screen->names.size(), ready ? 2 : 1);
        QVERIFY(!screen->loading());
    }

    // A load without the loading flag never touches it, on any path.
    void withoutTheLoadingFlag_data() {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<int>("answer");
        QTest::newRow("answer") << true << int(Answer::Rows);
        QTest::newRow("failure") << true << int(Answer::Failure);
        QTest::newRow("no session") << false << int(Answer::Rows);
    }
    void withoutTheLoadingFlag() {
        QFETCH(bool, signedIn);
        QFETCH(int, answer);
        if (!signedIn) m_store->entries.clear();
        auto screen = openScreen();
        QSignalSpy loadingChanges(screen.get(), &ScreenState::loadingChanged);
        Load<Json> load = screen->listLoad(Answer(answer));
        load.rule.showsLoading = false;
        auto loadingTask = screen->load(std::move(load));
        sessionRead();
        answered();
        QVERIFY(loadingTask.isReady());
        QCOMPARE(loadingChanges.count(), 0);
        QCOMPARE(notice(), answer == int(Answer::Failure) ? kNotice : QString());
    }

    // A quiet reload never turns the loading flag on, yet ends it: a shown load it supersedes leaves no
    // spinner behind.
    void quietReload_data() {
        QTest::addColumn<bool>("afterALoudOne");
        QTest::newRow("alone") << false;
        QTest::newRow("superseding a shown load") << true;
    }
    void quietReload() {
        QFETCH(bool, afterALoudOne);
        auto screen = openScreen();
        std::optional<QCoro::Task<>> loud;
        if (afterALoudOne) {
            loud.emplace(screen->load(screen->listLoad(Answer::Rows)));
            sessionRead();
            QVERIFY(screen->loading());
        }
        Load<Json> quiet = screen->listLoad(Answer::Rows, kAnswerDelay, QStringLiteral("nouvelle"));
        quiet.rule.quiet = true;
        auto quietTask = screen->load(std::move(quiet));
        QCOMPARE(screen->loading(), afterALoudOne);
        sessionRead();
        answered();
        answered();
        QVERIFY(quietTask.isReady() && (!loud || loud->isReady()));
        QVERIFY(!screen->loading());
        QCOMPARE(screen->names.first(), QStringLiteral("nouvelle"));
    }

    // The session's absence taken as a failure: the screen's own answer runs with no error once the loading
    // ended; on a hidden screen whose failures stay, nothing changes.
    void noSessionAsFailure_data() {
        QTest::addColumn<bool>("hidden");
        QTest::addColumn<bool>("answered");
        QTest::addColumn<bool>("loading");
        QTest::newRow("shown") << false << true << false;
        QTest::newRow("hidden, failures stay") << true << false << true;
    }
    void noSessionAsFailure() {
        QFETCH(bool, hidden);
        QFETCH(bool, answered);
        QFETCH(bool, loading);
        m_store->entries.clear();
        auto screen = openScreen();
        Load<Json> load = screen->listLoad(Answer::Rows);
        load.rule = LoadRule::hiddenAnswersStay();
        load.rule.noSessionFails = true;
        int answers = 0;
        bool withError = false;
        bool loadingAtAnswer = true;
        load.failed = [&, raw = screen.get()](std::exception_ptr error) {
            ++answers;
            withError = bool(error);
            loadingAtAnswer = raw->loading();
        };
        auto loadingTask = screen->load(std::move(load));
        if (hidden) hide();
        sessionRead();
        QVERIFY(loadingTask.isReady());
        QCOMPARE(screen->asks, 0);
        QCOMPARE(answers, answered ? 1 : 0);
        QVERIFY(!withError);
        if (answered) QVERIFY(!loadingAtAnswer);
        QCOMPARE(screen->loading(), loading);
        QCOMPARE(notice(), QString());
    }

    // A part of the screen with its own token and loading flag: a load of the screen itself never
    // supersedes it, a newer load of the part does; its flag goes on and off, the screen's stays as it was.
    void partWithItsOwnToken() {
        auto screen = openScreen();
        RequestToken partRequests;
        QList<bool> partFlag;
        const auto partLoad = [&](QString first) {
            Load<Json> load = screen->listLoad(Answer::Rows, kAnswerDelay, std::move(first));
            load.requests = &partRequests;
            load.loadingFlag = [&](bool on) { partFlag << on; };
            return load;
        };
        auto older = screen->load(partLoad(QStringLiteral("vieille")));
        sessionRead();
        Load<Json> whole = screen->listLoad(Answer::Rows, kAnswerDelay, QStringLiteral("écran"));
        whole.rule.showsLoading = false;
        auto screenTask = screen->load(std::move(whole));  // the screen's own token: the part's load stays
        answered();
        QCOMPARE(screen->names.first(), QStringLiteral("vieille"));
        QCOMPARE(partFlag, (QList<bool>{true, false}));
        auto newer = screen->load(partLoad(QStringLiteral("nouvelle")));
        auto newest = screen->load(partLoad(QStringLiteral("dernière")));
        sessionRead();
        answered();
        QVERIFY(older.isReady() && screenTask.isReady() && newer.isReady() && newest.isReady());
        QCOMPARE(screen->names.first(), QStringLiteral("dernière"));
        QCOMPARE(screen->asks, 3);  // the superseded part's load asked nothing
        QCOMPARE(partFlag, (QList<bool>{true, false, true, true, false}));
        QVERIFY(!screen->loading());
    }

    // What the screen does once the load ended runs after the loading flag ended, once, whatever the outcome;
    // never for a load left as it is. A hidden screen that takes the answer (or the failure) in goes no
    // further, its loading on. A load of a model that outlives its view goes on once the view is gone.
    void endedOnce_data() {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("away");
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<bool>("loading");
        const int rows = int(Answer::Rows), failure = int(Answer::Failure);
        const QStringList shown{"show (loading)", "ended"};
        // clang-format off
        QTest::newRow("answer") << true << rows << "" << "" << shown << false;
        QTest::newRow("failure") << true << failure << "" << "" << QStringList{"failed", "ended"} << false;
        QTest::newRow("no session") << false << rows << "" << "" << QStringList{"ended"} << false;
        QTest::newRow("answer, hidden, stays") << true << rows << "hidden" << "hidden stays" << QStringList{} << true;
        QTest::newRow("answer, hidden, taken in") << true << rows << "hidden" << "hidden takes in" << QStringList{"show (loading)"} << true;
        QTest::newRow("failure, hidden, taken in") << true << failure << "hidden" << "hidden takes in" << QStringList{"failed (loading)"} << true;
        QTest::newRow("no session, hidden, taken in") << false << rows << "hidden" << "hidden takes in" << QStringList{} << true;
        QTest::newRow("answer, shown, taken in") << true << rows << "" << "hidden takes in" << shown << false;
        QTest::newRow("view gone") << true << rows << "view gone" << "" << QStringList{} << true;
        QTest::newRow("view gone, outlives it") << true << rows << "view gone" << "outlives its view" << shown << false;
        QTest::newRow("failure, view gone, outlives it") << true << failure << "view gone" << "outlives its view" << QStringList{"failed", "ended"} << false;
        QTest::newRow("no session, view gone, outlives it") << false << rows << "view gone" << "outlives its view" << QStringList{"ended"} << false;
        // clang-format on
    }
    void endedOnce() {
        QFETCH(bool, signedIn);
        QFETCH(int, answer);
        QFETCH(QString, away);
        QFETCH(QString, rule);
        QFETCH(QStringList, steps);
        QFETCH(bool, loading);
        if (!signedIn) m_store->entries.clear();
        auto screen = openScreen();
        ListScreen* raw = screen.get();
        QStringList done;
        const auto step = [&done, raw](const char* name) {
            done << QString::fromLatin1(name) + (raw->loading() ? QStringLiteral(" (loading)") : QString());
        };
        Load<Json> load = screen->listLoad(Answer(answer));
        const auto show = load.show;
        load.show = [&, show](Json reply) {
            show(std::move(reply));
            step("show");
        };
        load.failed = [&](std::exception_ptr) { step("failed"); };
        load.ended = [&] { step("ended"); };
        load.rule = ruleNamed(rule);
        auto loadingTask = screen->load(std::move(load));
        if (away == QLatin1String("hidden")) hide();
        if (away == QLatin1String("view gone")) m_stage.dropView();
        sessionRead();
        answered();
        QVERIFY(loadingTask.isReady());
        QCOMPARE(done, steps);
        QCOMPARE(screen->loading(), loading);
        QCOMPARE(screen->names.size(), steps.contains(QStringLiteral("show (loading)")) ? 2 : 1);
        QCOMPARE(notice(), QString());
    }

    // A load whose number the screen took itself beforehand (and keeps for its own uses): the load takes no
    // other, and a newer number taken meanwhile leaves its answer aside, the loading flag on.
    void numberTakenBeforehand_data() {
        QTest::addColumn<bool>("newerTaken");
        QTest::newRow("still the newest") << false;
        QTest::newRow("a newer taken meanwhile") << true;
    }
    void numberTakenBeforehand() {
        QFETCH(bool, newerTaken);
        auto screen = openScreen();
        RequestToken choices;
        choices.next();
        const quint64 chosen = choices.next();
        Load<Json> load = screen->listLoad(Answer::Rows);
        load.requests = &choices;
        load.request = chosen;
        auto loadingTask = screen->load(std::move(load));
        QVERIFY(choices.isLatest(chosen));
        sessionRead();
        if (newerTaken) choices.next();
        answered();
        QVERIFY(loadingTask.isReady());
        QCOMPARE(screen->names.size(), newerTaken ? 1 : 2);
        QCOMPARE(screen->loading(), newerTaken);
    }
};

QTEST_MAIN(TestScreenLoad)
#include "tst_screen_load.moc"

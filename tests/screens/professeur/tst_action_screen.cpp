// The teacher's action screen model against the local stand-in backend: guards, school type, today's lessons,
// the offline copy, failures, refusals and closing the screen during its requests.
#include "core/time_zones.h"
#include "kit/notice_host.h"
#include "platform/backend_client.h"
#include "platform/link_monitor.h"
#include "platform/preferences_store.h"
#include "platform/secure_store.h"
#include "screens/professeur/professeur_action_screen.h"
#include "services/connectivity_service.h"
#include "services/secure_storage_service.h"
#include "support/fake_link_monitor.h"
#include "support/in_memory_preferences_store.h"
#include "support/in_memory_secure_store.h"
#include "support/test_support.h"

#include "dev_backend.h"

#include <QSignalSpy>
#include <QTest>

using namespace tavrin;
using tavrin::professeur::ActionScreenState;
using Form = ActionScreenState::Form;


namespace {

// The literal's size is its length in bytes, and decoding it as UTF-8 keeps accented names such as
// "Mathématiques" intact in the expected values.
QString operator""_q(const char* text, std::size_t size) { return QString::fromUtf8(text, qsizetype(size)); }

// Built from the school id s1 and the user id u9 of sessionJson(). If either id changes there,
// this key must change too, or storeCopy() and storedCopy() will look in the wrong place.
const QString kKey = QStringLiteral("s1_u9_schedules");
// Carries no zone suffix, and the tests expect the same hour back on screen: 09:07 here becomes
// "05/03/2025 à 09h07".
const QString kCopyDate = QStringLiteral("2025-03-05T09:07:00.000000");

// Only the role varies. The ids are fixed because the request bodies in schoolType() and the key
// of the stored copy repeat them.
QString sessionJson(const QString& role) {
    return QStringLiteral(R"({"userId":"u9","role":"%1","schoolId":"s1","fullName":"Jean K","schoolName":"École","matricule":"P9"})")
        .arg(role);
}

// A week with a lesson on every day, Monday's first lesson without names, and rows whose day is not a number.
dev::DevJson week() {
    // Days run from 1 for Monday to 7 for Sunday. On Monday e1 and e3 count, while e2 carries the
    // text "1" and must be dropped. e3 has a null class_name and no subject_name member at all, so
    // it covers both ways a name can be absent. Saturday's only row is e8 (1ère A) and Sunday's is
    // e9 (2ème B), which the weekday test relies on.
    return dev::DevJson::parse(R"([
      {"schedule_id":"e1","day_of_week":1,"class_id":"c1","class_name":"1ère A","subject_id":"d1","subject_name":"Mathématiques"},
      {"schedule_id":"e2","day_of_week":"1","class_id":"c9","class_name":"Texte","subject_id":"d9","subject_name":"Texte"},
      {"schedule_id":"e3","day_of_week":1,"class_id":"c2","class_name":null,"subject_id":"d2"},
      {"schedule_id":"e4","day_of_week":2,"class_id":"c3","class_name":"3ème A","subject_id":"d3","subject_name":"Histoire"},
      {"schedule_id":"e5","day_of_week":3,"class_id":"c1","class_name":"1ère A","subject_id":"d4","subject_name":"Sciences"},
      {"schedule_id":"e6","day_of_week":4,"class_id":"c2","class_name":"2ème B","subject_id":"d1","subject_name":"Mathématiques"},
      {"schedule_id":"e7","day_of_week":5,"class_id":"c3","class_name":"3ème A","subject_id":"d2","subject_name":"Français"},
      {"schedule_id":"e8","day_of_week":6,"class_id":"c1","class_name":"1ère A","subject_id":"d3","subject_name":"Dessin"},
      {"schedule_id":"e9","day_of_week":7,"class_id":"c2","class_name":"2ème B","subject_id":"d3","subject_name":"Chant"}
    ])");
}

// Reads the names through the card model in card order, so comparing the result checks the
// filtering, the order and the replacement names at once.
QStringList classNames(const ActionScreenState& s) {
    QStringList out;
    for (int i = 0; i < s.lessonCards()->count(); ++i) out << s.lessonCards()->value(i, "className").toString();
    return out;
}

// The default "now" of the tests. It selects the rows of day 1, so moving it to another weekday
// changes the lessons expected in most tests.
const QDateTime kMonday = test::utc(2026, 3, 2, 9, 0);  // 10:00 in Kinshasa

}  // namespace

// Runs the real screen model against one backend that lives for the whole run, while init() gives
// each test its own stores, link state, replies and clock. A test first changes what it needs,
// then opens the screen, waits for it, and checks the screen's state, the recorded requests and
// the notice. Changes made after open() may come too late for the first load.
class TestActionScreen : public QObject {
    Q_OBJECT

    dev::DevBackend m_backend;
    // The tests keep these handles after installing the doubles, to seed entries before the screen
    // starts and to read back what it wrote.
    std::shared_ptr<InMemoryPreferencesStore> m_prefs;
    std::shared_ptr<InMemorySecureStore> m_secure;
    std::shared_ptr<FakeLinkMonitor> m_links;

    // Returns while the loading is still under way, which the tests on early state and on closing
    // depend on. The caller owns the screen, and resetting the pointer closes it.
    std::unique_ptr<ActionScreenState> open() {
        auto screen = std::make_unique<ActionScreenState>();
        screen->start();
        return screen;
    }
    // Opens the screen and waits until its loading has ended.
    std::unique_ptr<ActionScreenState> openLoaded() {
        auto screen = open();
        // The QTRY macros leave the enclosing function with a plain return, which does not compile
        // in a function that returns a value, so the wait sits in a lambda. After a timeout the
        // failure is recorded but the screen is still returned and the caller carries on.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(!screen->loading(), 10000); }();
        return screen;
    }
    // Writes the week and its date as a pair, as the screen shows the lessons from one and the
    // last update from the other. Call it before opening the screen.
    void storeCopy(const QString& text) {
        m_prefs->entries.insert(kKey, text);
        m_prefs->entries.insert(kKey + QStringLiteral("_date"), kCopyDate);
    }
    // Gives a null string when nothing is stored. An entry that holds something other than a text
    // makes std::get throw, which ends the test instead of passing unnoticed.
    QString storedCopy() const {
        auto it = m_prefs->entries.find(kKey);
        return it == m_prefs->entries.end() ? QString() : std::get<QString>(*it);
    }
    // The names come with repeats and with the set_app_context calls, so a comparison checks the
    // number of calls and their order too.
    QStringList procedures() const {
        QStringList out;
        for (const auto& p : m_backend.procedures()) out << QString::fromStdString(p);
        return out;
    }
    // Waits until the form opened last has loaded, so that its requests do not reach the next test.
    static void settle(const ActionScreenState& screen) {
        // The form is read through its "loading" property, so one helper serves all five kinds. A
        // failed check only leaves this helper, not the calling test. A form without that property
        // would read as false and count as loaded at once.
        QObject* form = screen.openedForm();
        QVERIFY(form);
        QTRY_VERIFY(!form->property("loading").toBool());
    }
    // A null string stands for "no notice is showing", so comparing with QString() checks that the
    // screen stayed silent.
    static QString notice() { return NoticeHost::instance().showing() ? NoticeHost::instance().message() : QString(); }

private Q_SLOTS:
    void initTestCase() {
        test::isolateAppFolders();
        m_backend.start();
        BackendClient::instance().initialize(QString::fromStdString(m_backend.baseUrl()), QStringLiteral("public-key"));
    }

    // Qt Test calls this before every data row, not just once per test function, so a reply, link
    // state or session changed by one row does not reach the next.
    void init() {
        m_prefs = std::make_shared<InMemoryPreferencesStore>();
        setPreferencesForTesting(m_prefs);
        m_secure = std::make_shared<InMemorySecureStore>();
        m_secure->entries.insert(QStringLiteral("user_session"), sessionJson(QStringLiteral("Professeur")));
        SecureStorageService::instance().setStoreForTesting(m_secure);
        m_links = std::make_shared<FakeLinkMonitor>(LinkTypes{LinkType::Wifi});
        ConnectivityService::instance().setMonitorForTesting(m_links);
        // The default replies: a primary school, for which the attendance buttons show, and the
        // full week. Tests replace a single one with setProcedure() before they open the screen.
        m_backend.setScenario({{"procedures",
                                {{"set_app_context", {{"body", nullptr}}},
                                 {"get_school_type", {{"body", {{"school_type", "primaire"}}}}},
                                 {"query_my_schedules", {{"body", week()}}}}}});
        // Several tests compare the complete list of calls, so requests left from an earlier row
        // would make them fail.
        m_backend.clearRequests();
        NoticeHost::instance().clear();
        // The clock stays at this instant until a test moves it, which is why the last update can
        // be compared with kMonday exactly.
        Clock::instance().setFake(kMonday);
    }
    // Runs after a failed test as well, so neither the fake clock nor a notice outlives it.
    void cleanup() {
        Clock::instance().setReal();
        NoticeHost::instance().clear();
    }
    // The weekday test changes the device's zone, and neither init() nor cleanup() puts it back,
    // so this is done once at the end.
    void cleanupTestCase() { test::setDeviceTimeZone("UTC"); }

    // The Sunday rule and today's weekday follow Kinshasa (UTC+1) whatever the device's zone: Saturday 23:30 UTC is
    // already Sunday there, 22:30 UTC is still Saturday.
    void sundayAndWeekdayInKinshasa_data() {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<bool>("sunday");
        QTest::addColumn<QStringList>("lessons");
        // With the added hour, 23:30 UTC is Sunday 00:30 in Kinshasa, day 7, so e9 shows. 22:30
        // UTC is Saturday 23:30, day 6, so e8 shows. Both rows repeat for each zone with the same
        // expected values.
        for (const QByteArray& zone : test::deviceTimeZones()) {
            QTest::addRow("%s, Saturday 23:30 UTC", zone.constData())
                << zone << test::utc(2026, 3, 7, 23, 30) << true << QStringList{QStringLiteral("2ème B")};
            QTest::addRow("%s, Saturday 22:30 UTC", zone.constData())
                << zone << test::utc(2026, 3, 7, 22, 30) << false << QStringList{QStringLiteral("1ère A")};
        }
    }
    void sundayAndWeekdayInKinshasa() {
        QFETCH(QByteArray, zone);
        QFETCH(QDateTime, now);
        QFETCH(bool, sunday);
        QFETCH(QStringList, lessons);
        // The zone and the clock are set before the screen exists, so its first load already works
        // with them.
        test::setDeviceTimeZone(zone);
        Clock::instance().setNow(now);

        auto screen = openLoaded();
        QTRY_COMPARE(screen->sunday(), sunday);
        QTRY_COMPARE(screen->mayPost(), true);
        QCOMPARE(classNames(*screen), lessons);
        QCOMPARE(screen->showSundayBanner(), sunday);
        QVERIFY(!screen->showPedagogicBanner());  // the two bands never show together
        QCOMPARE(screen->actionsEnabled(), !sunday);
        // The school type decides whether the attendance buttons show, and the day whether they
        // can be used: on Sunday they stay visible but disabled.
        QVERIFY(screen->showAttendanceActions());

        // Each open operation checks again; on Sunday every one of them refuses, the attendance ones too.
        const std::vector<std::function<bool()>> opens = {
            [&] { return screen->openHomeworkBottomSheet(0); }, [&] { return screen->openTestDialog(0); },
            [&] { return screen->openUpcomingInterrogationBottomSheet(0); },
            [&] { return screen->openAbsenceBottomSheet(0); }, [&] { return screen->openPickupBottomSheet(0); }};
        // The operations are called directly, past the disabled buttons, to prove that each one
        // refuses by itself.
        for (const auto& openForm : opens) {
            // Without this, the refusal of the previous operation would still be showing and would
            // satisfy the check for this one.
            NoticeHost::instance().clear();
            QCOMPARE(openForm(), !sunday);
            // A refused operation leaves no form to wait for, so settling makes sense on the
            // Saturday rows only.
            if (!sunday) settle(*screen);
            if (sunday) QCOMPARE(notice(), QStringLiteral("Les actions ne sont pas disponibles le dimanche."));
        }
    }

    // "get_school_type" is asked first, with the school and the user only; its failures are ignored.
    void schoolType_data() {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("attendance");
        QTest::newRow("primaire") << R"({"body":{"school_type":"primaire"}})"_q << "primaire"_q << true;
        QTest::newRow("maternelle") << R"({"body":{"school_type":"maternelle"}})"_q << "maternelle"_q << true;
        // The comparison is case-sensitive: the value is kept as it came, but only the exact
        // lower-case "primaire" and "maternelle" bring the attendance buttons.
        QTest::newRow("Primaire") << R"({"body":{"school_type":"Primaire"}})"_q << "Primaire"_q << false;
        QTest::newRow("secondaire") << R"({"body":{"school_type":"secondaire"}})"_q << "secondaire"_q << false;
        // From here on the reply holds no usable text, and the type falls back to "secondaire",
        // which hides the attendance buttons.
        QTest::newRow("missing member") << R"({"body":{}})"_q << "secondaire"_q << false;
        QTest::newRow("null member") << R"({"body":{"school_type":null}})"_q << "secondaire"_q << false;
        QTest::newRow("member not a text") << R"({"body":{"school_type":2}})"_q << "secondaire"_q << false;
        QTest::newRow("no reply") << R"({"body":null})"_q << "secondaire"_q << false;
        QTest::newRow("a list") << R"({"body":[{"school_type":"primaire"}]})"_q << "secondaire"_q << false;
        QTest::newRow("refusal") << R"({"status":403,"error":{"code":"42501","message":"permission denied"}})"_q
                                 << "secondaire"_q << false;
    }
    void schoolType() {
        QFETCH(QString, reply);
        QFETCH(QString, type);
        QFETCH(bool, attendance);
        m_backend.setProcedure("get_school_type", dev::DevJson::parse(reply.toStdString()));

        auto screen = openLoaded();
        QCOMPARE(screen->schoolType(), type);
        QCOMPARE(screen->showAttendanceActions(), attendance);
        // The lessons load whatever became of the school type, even after a refusal.
        QCOMPARE(classNames(*screen), (QStringList{"1ère A"_q, "Classe"_q}));
        QCOMPARE(notice(), QString());
        // Each of the two calls is preceded by its own set_app_context, which puts them at
        // positions 1 and 3 of the requests checked below.
        QCOMPARE(procedures(), (QStringList{"set_app_context"_q, "get_school_type"_q, "set_app_context"_q,
                                            "query_my_schedules"_q}));
        const auto requests = m_backend.requests();
        // The bodies are compared as text, so the order of the members counts. Only the lessons
        // request carries the role.
        QCOMPARE(requests[1].body, std::string(R"({"p_school_id":"s1","p_user_id":"u9"})"));
        QCOMPARE(requests[3].body, std::string(R"({"p_role":"Professeur","p_school_id":"s1","p_user_id":"u9"})"));
    }

    // Another role sees the lessons under the pedagogic band, with every button disabled; only the pedagogic
    // forms check the role again.
    void otherRoleSeesThePedagogicBanner() {
        // Replaces the teacher's session from init() with one that has the same ids, so only the
        // role differs.
        m_secure->entries.insert(QStringLiteral("user_session"), sessionJson(QStringLiteral("Surveillant")));
        auto screen = openLoaded();
        QVERIFY(!screen->mayPost());
        QVERIFY(screen->showPedagogicBanner());
        QVERIFY(!screen->showSundayBanner());
        QVERIFY(!screen->actionsEnabled());
        QCOMPARE(classNames(*screen).size(), 2);

        QVERIFY(!screen->openUpcomingInterrogationBottomSheet(0));
        QCOMPARE(notice(), QStringLiteral("Seuls les professeurs peuvent créer des activités pédagogiques."));
        NoticeHost::instance().clear();
        // Called although actionsEnabled() is false: the pick-up form does not check the role, so
        // it opens for this user where the announced test was refused.
        QVERIFY(screen->openPickupBottomSheet(0));
        QVERIFY(screen->openedForm());
        QCOMPARE(screen->openedForm()->property("title").toString(), QStringLiteral("Retraits — 1ère A"));
        QCOMPARE(notice(), QString());
        settle(*screen);
    }

    // Until the role is read both flags keep false, so the pedagogic band shows for a teacher too.
    void bandsBeforeTheRoleIsRead() {
        m_secure->readDelayMs = 1000;  // on the settable clock
        auto screen = open();
        // Lets the start of the loading run. The role cannot arrive yet, because its delay only
        // passes when the fake clock is moved.
        QCoreApplication::processEvents();
        QVERIFY(!screen->mayPost());
        QVERIFY(screen->showPedagogicBanner());
        QVERIFY(screen->loading());
        // Moves the clock by exactly the delay of the read, which releases the role without any
        // real waiting.
        Clock::instance().advance(std::chrono::milliseconds(1000));
        QTRY_VERIFY(screen->mayPost());
        QVERIFY(!screen->showPedagogicBanner());
        // Waits for the rest of the loading, so that no request is left running when the next test
        // begins.
        QTRY_VERIFY(!screen->loading());
    }

    // Online failures: the copy with its band and no notice; without a copy the notice and no lessons.
    void onlineFailure_data() {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("withCopy");
        QTest::addColumn<QString>("expectedNotice");
        const QString backendError = R"({"status":500,"error":{"code":"XX000","message":"Panne du serveur"}})"_q;
        const QString htmlPage = R"({"status":502,"raw":"<html>Bad gateway</html>","content_type":"text/html"})"_q;
        // A successful reply with valid rows, but wrapped in an object. The screen expects a list
        // at the top level and must treat this as a failure.
        const QString notRows = QStringLiteral(R"({"body":{"rows":%1}})").arg(QString::fromStdString(week().dump()));
        QTest::newRow("backend error, copy") << backendError << true << QString();
        QTest::newRow("backend error, no copy") << backendError << false << "Panne du serveur"_q;
        // A page that is not the backend's own error format has no message to show, so the notice
        // speaks of the connection instead.
        QTest::newRow("proxy page, no copy") << htmlPage << false << "Vérifiez votre connexion internet."_q;
        // A reply of the wrong shape never replaces the good copy.
        QTest::newRow("bad reply, copy") << notRows << true << QString();
        QTest::newRow("bad reply, no copy") << notRows << false << "Erreur lors du chargement des cours"_q;
    }
    void onlineFailure() {
        QFETCH(QString, reply);
        QFETCH(bool, withCopy);
        QFETCH(QString, expectedNotice);
        // The row is for day 1, so it shows on kMonday, and its class name does not occur in
        // week(), which tells the copy from a fresh reply.
        const QString copy = QStringLiteral(R"([{"day_of_week":1,"class_name":"Copie","subject_name":"Géo"}])");
        if (withCopy) storeCopy(copy);
        m_backend.setProcedure("query_my_schedules", dev::DevJson::parse(reply.toStdString()));

        auto screen = openLoaded();
        QCOMPARE(notice(), expectedNotice);
        // The link is still Wi-Fi here, so the flag means that the stored copy is on screen, not
        // that the network is gone. With no copy to show it stays false.
        QCOMPARE(screen->offline(), withCopy);
        QCOMPARE(classNames(*screen), withCopy ? QStringList{QStringLiteral("Copie")} : QStringList{});
        QCOMPARE(screen->lastUpdateText(), withCopy ? QStringLiteral("05/03/2025 à 09h07") : QStringLiteral("Non disponible"));
        // A failed load leaves an existing copy as it was and does not create one.
        QCOMPARE(storedCopy(), withCopy ? copy : QString());
        if (!withCopy) QCOMPARE(screen->emptyMessage(), QStringLiteral("Vous n'avez pas cours aujourd'hui."));
    }

    // Offline: no lessons request (the school type is still asked); the copy, or the offline empty state.
    void offline_data() {
        QTest::addColumn<QString>("copy");
        QTest::addColumn<QStringList>("lessons");
        QTest::addColumn<QString>("lastUpdate");
        QTest::newRow("no copy") << QString() << QStringList{} << QStringLiteral("Non disponible");
        // The copy has a lesson on day 4 only and today is day 1: the list is empty, yet the date
        // of the copy still shows.
        QTest::newRow("copy without today") << QStringLiteral(R"([{"day_of_week":4,"class_name":"Jeudi"}])")
                                            << QStringList{} << QStringLiteral("05/03/2025 à 09h07");
        QTest::newRow("copy with today") << QStringLiteral(R"([{"day_of_week":1,"class_name":"Lundi"}])")
                                         << QStringList{QStringLiteral("Lundi")} << QStringLiteral("05/03/2025 à 09h07");
    }
    void offline() {
        QFETCH(QString, copy);
        QFETCH(QStringList, lessons);
        QFETCH(QString, lastUpdate);
        // An empty column means that no copy exists at all, rather than a stored empty text.
        if (!copy.isEmpty()) storeCopy(copy);
        m_links->setLinks({LinkType::None});

        auto screen = openLoaded();
        QVERIFY(screen->offline());
        QCOMPARE(classNames(*screen), lessons);
        QCOMPARE(screen->lastUpdateText(), lastUpdate);
        // Checked on every row, including the one that has a lesson: offline, the message and the
        // icon do not depend on whether the list is empty.
        QCOMPARE(screen->emptyMessage(),
                 QStringLiteral("Aucune donnée disponible - connectez-vous une première fois pour activer le mode hors ligne"));
        QCOMPARE(screen->emptyIcon(), QStringLiteral("cloud_off"));
        QCOMPARE(notice(), QString());
        QCOMPARE(procedures(), (QStringList{QStringLiteral("set_app_context"), QStringLiteral("get_school_type")}));
        QCOMPARE(screen->schoolType(), QStringLiteral("primaire"));
    }

    // Monday keeps only the rows whose day is the number 1, in the reply's order; the copy is the whole week,
    // stored exactly as it came.
    void mondayLessonsAndTheStoredWeek() {
        auto screen = openLoaded();
        // e2 is dropped because its day is the text "1", and e3 gets "Classe" in place of its null
        // name.
        QCOMPARE(classNames(*screen), (QStringList{QStringLiteral("1ère A"), QStringLiteral("Classe")}));
        // e3 has no subject_name member, which is handled like a null and gives "Matière".
        QCOMPARE(screen->lessonCards()->value(1, "subjectName").toString(), QStringLiteral("Matière"));
        QCOMPARE(screen->todayLessons().front().value("schedule_id", ""), std::string("e1"));
        QVERIFY(!screen->offline());
        QCOMPARE(screen->lastUpdate(), std::optional<QDateTime>(kMonday));
        // The copy holds all nine rows, e2 with its text day included. Filtering by day happens
        // when the lessons are shown, so the copy can serve any other day of the week.
        QCOMPARE(storedCopy(), dumpCompact(week()));
        QVERIFY(m_prefs->entries.contains(kKey + QStringLiteral("_date")));
        QCOMPARE(notice(), QString());
    }

    // No usable session: nothing is asked and the plain empty state shows.
    void noSessionAsksNothing() {
        m_secure->entries.clear();
        auto screen = openLoaded();
        QVERIFY(!screen->offline());
        QVERIFY(screen->lessonCards()->isEmpty());
        QCOMPARE(screen->emptyMessage(), QStringLiteral("Vous n'avez pas cours aujourd'hui."));
        QCOMPARE(screen->emptyIcon(), QStringLiteral("event_busy"));
        // Without a session no role is ever read, so mayPost() stays false and the band remains
        // after the loading has ended.
        QVERIFY(screen->showPedagogicBanner());
        QVERIFY(m_backend.requests().empty());
        QVERIFY(m_prefs->entries.isEmpty());
    }

    // Closing the screen while one of its requests is under way: nothing crashes, nothing is shown, and the
    // copy of the week is still saved.
    void closingDuringARequest_data() {
        QTest::addColumn<QString>("slow");
        QTest::newRow("school type") << QStringLiteral("get_school_type");
        QTest::newRow("lessons") << QStringLiteral("query_my_schedules");
    }
    void closingDuringARequest() {
        QFETCH(QString, slow);
        dev::DevJson reply = slow == QLatin1String("get_school_type")
                                 ? dev::DevJson{{"body", {{"school_type", "primaire"}}}}
                                 : dev::DevJson{{"body", week()}};
        // Holds the reply back long enough for the screen to be destroyed while the request is
        // still open.
        reply["delay_ms"] = 300;
        m_backend.setProcedure(slow.toStdString(), reply);

        auto screen = open();
        // Waits until the backend has received the slow call, so the screen is closed in the
        // middle of it and not before it was sent.
        QTRY_VERIFY(procedures().contains(slow));
        screen.reset();
        // In the "school type" row the lessons have not been asked for when the screen closes. The
        // copy must still arrive, so the remaining steps of the loading cannot depend on the
        // screen being alive.
        QTRY_COMPARE_WITH_TIMEOUT(storedCopy(), dumpCompact(week()), 10000);
        // Leaves a late notice a moment to appear before its absence is checked.
        QTest::qWait(50);
        QCOMPARE(notice(), QString());
    }

    // Each button opens its form on the card's lesson (no notice), and what the forms report back.
    void openingForms_data() {
        QTest::addColumn<int>("form");
        QTest::addColumn<int>("lesson");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("success");
        QTest::addColumn<bool>("closes");
        // Lesson 1 is e3, which has no names, so the titles on that lesson end in "Classe". The
        // last column is what formSucceeded() must return: only the pick-up form stays open after
        // a success.
        QTest::newRow("homework") << int(Form::Homework) << 0 << QStringLiteral("Nouveau devoir - 1ère A")
                                  << QStringLiteral("Devoir enregistré avec succès") << true;
        QTest::newRow("test") << int(Form::Test) << 1 << QStringLiteral("Nouvelle interrogation")
                              << QStringLiteral("Interrogation enregistrée avec succès") << true;
        QTest::newRow("announced test") << int(Form::UpcomingInterrogation) << 1 << QStringLiteral("Interro à venir - Classe")
                                        << QStringLiteral("Interrogation à venir enregistrée avec succès") << true;
        QTest::newRow("absences") << int(Form::Absence) << 0 << QStringLiteral("Absences — 1ère A")
                                  << QStringLiteral("Absences enregistrées") << true;
        QTest::newRow("pick-up") << int(Form::Pickup) << 1 << QStringLiteral("Retraits — Classe")
                                 << QStringLiteral("Retrait enregistré") << false;
    }
    void openingForms() {
        QFETCH(int, form);
        QFETCH(int, lesson);
        QFETCH(QString, title);
        QFETCH(QString, success);
        QFETCH(bool, closes);
        auto screen = openLoaded();
        // The homework and test forms are for teachers only, so the role must be known before one
        // is opened.
        QTRY_VERIFY(screen->mayPost());
        // Connected before the form opens, so the signal cannot be missed.
        QSignalSpy opened(screen.get(), &ActionScreenState::formOpened);
        const auto kind = Form(form);
        const bool wasOpened = kind == Form::Homework ? screen->openHomeworkBottomSheet(lesson)
                            : kind == Form::Test  ? screen->openTestDialog(lesson)
                            : kind == Form::UpcomingInterrogation ? screen->openUpcomingInterrogationBottomSheet(lesson)
                            : kind == Form::Absence ? screen->openAbsenceBottomSheet(lesson)
                                                    : screen->openPickupBottomSheet(lesson);
        QVERIFY(wasOpened);
        QObject* opened_form = screen->openedForm();
        QVERIFY(opened_form);
        QCOMPARE(opened_form->property("title").toString(), title);
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.first().at(1).value<Form>(), kind);
        QCOMPARE(notice(), QString());

        NoticeHost::instance().clear();
        // The test reports the result in place of the form, so nothing has to be filled in or
        // sent.
        QCOMPARE(screen->formSucceeded(kind), closes);
        QCOMPARE(notice(), success);
        // The background separates the two outcomes: dark green for a success, dark red for the
        // failure below.
        QCOMPARE(NoticeHost::instance().background(), QColor(0xFF065F46));
        NoticeHost::instance().clear();
        // The text of a failure is shown unchanged, with no wording added.
        screen->formFailed(QStringLiteral("Erreur: class_id est vide"));
        QCOMPARE(notice(), QStringLiteral("Erreur: class_id est vide"));
        QCOMPARE(NoticeHost::instance().background(), QColor(0xFF991B1B));
        // Monday has two cards, 0 and 1, so index 5 is out of range and must be refused without
        // opening anything.
        QVERIFY(!screen->openTestDialog(5));  // no such lesson
        // The form opened first is still the current one after the reported results and the
        // refused index, so it is the one waited for.
        settle(*screen);
    }
};

// The model is tested without any window, so an application object without a GUI is enough, and it
// still provides the event loop that the waits need.
QTEST_GUILESS_MAIN(TestActionScreen)
#include "tst_action_screen.moc"

// The secretary's day of activities against the local stand-in backend: one small fixture read through every
// filter, what the two calls send and the heading under several device time zones, a superseded load, the
// silent failures, the chips and the calendar, and no session.
#include "../../core/time_zones.h"
#include "kit/notice_host.h"
#include "platform/backend_client.h"
#include "core/clock.h"
#include "screens/secretaire/secretaire_activites_screen.h"
#include "services/secure_storage_service.h"
#include "support/test_support.h"

#include "dev_backend.h"

#include <QTest>

using namespace tavrin;
using tavrin::secretaire::ActivitesScreenState;
using J = dev::DevJson;

namespace {

// The value is stored under the "user_session" key by init(). Its schoolId, role and userId come
// back as p_school_id, p_role and p_user_id in the bodies that dayUnderZones compares, so a change
// here must be repeated there.
const QString kSession = QStringLiteral(
    R"({"userId":"sec-1","role":"Secretaire_Prefet","schoolId":"s1","fullName":"Mbuyi Claire","schoolName":"École","matricule":"SEC1"})");

// Two classes of one name, a class without activity; a homework with a due date, a test with one, a
// homework written in capitals, an activity without a type, one of a class nobody has.
const char* kClasses = R"([{"id":"c1","nom":"1ère A"},{"id":"c2","nom":"2ème B"},{"id":"c3","nom":"2ème B"},{"id":"c4","nom":"3ème A"}])";
// Activities join their class by class_name alone. The fields left out are deliberate: the rows
// then show "Matière" for a missing subject and "Professeur" for a missing teacher, and the "9ème
// Z" entry must appear under no filter.
const char* kActivities = R"([
  {"activity_type":"homework","class_name":"1ère A","subject_name":"Maths","teacher_name":"Kabila Jean","due_date":"2025-03-07"},
  {"activity_type":"test","class_name":"2ème B","subject_name":"Sciences","teacher_name":"Ngalula Esther","due_date":"2025-03-06"},
  {"class_name":"1ère A","teacher_name":"Mwamba Patrick","due_date":"2025-03-10"},
  {"activity_type":"HOMEWORK","class_name":"2ème B","subject_name":"Histoire","due_date":"2025-03-11"},
  {"activity_type":"homework","class_name":"9ème Z","subject_name":"Chimie","teacher_name":"X"}
])";

// Wraps JSON text as a successful reply. The delay_ms key is added for a positive delay only, so
// ordinary replies carry just their body.
J body(const char* json, int delayMs = 0) {
    J reply{{"body", J::parse(json)}};
    if (delayMs > 0) reply["delay_ms"] = delayMs;
    return reply;
}

J failure() {
    return J{{"status", 500}, {"error", {{"code", "P0001"}, {"message", "base indisponible"}, {"details", nullptr}, {"hint", nullptr}}}};
}

// The activities reply comes first and the classes reply second. Either can be any reply object,
// not only a body: supersededLoad passes a "replies" list and silentFailure an error.
J scenario(J activities = body(kActivities), J classes = body(kClasses)) {
    return J{{"procedures",
              {{"set_app_context", {{"body", nullptr}}},
               {"get_classes_by_school", std::move(classes)},
               {"query_pedagogic_activities_by_class", std::move(activities)}}}};
}

// One line per row: "H name", "N name" (no activity, in its words), "E subject | badge colour | teacher line | due line".
QStringList shown(ActivitesScreenState& s) {
    // Flattens the row model into text so that a whole screen compares in one QCOMPARE, with
    // order, headers and empty classes included.
    QStringList out;
    RowListModel* rows = s.rows();
    for (int i = 0; i < rows->count(); ++i) {
        const QString kind = rows->value(i, "kind").toString();
        if (kind == QLatin1String("header")) {
            out << QStringLiteral("H ") + rows->value(i, "className").toString();
        } else if (kind == QLatin1String("empty")) {
            // Wrong wording gives "N? " instead of "N ", so the comparison fails on that row and
            // the failure output points at the text, not at a missing row.
            const bool worded = rows->value(i, "emptyText").toString() == QStringLiteral("Aucune action pédagogique aujourd'hui");
            out << (worded ? QStringLiteral("N ") : QStringLiteral("N? ")) + rows->value(i, "className").toString();
        } else {
            // The five values go into one arg() call, which replaces all the places in a single
            // pass; a percent sign inside a value is not taken for another place.
            out << QStringLiteral("E %1 | %2 %3 | %4 | %5")
                       .arg(rows->value(i, "subjectName").toString(), rows->value(i, "badgeText").toString(),
                            rows->value(i, "badgeColor").toString(), rows->value(i, "teacherLine").toString(),
                            rows->value(i, "dueLine").toString());
        }
    }
    return out;
}

}  // namespace

// One backend serves the whole class, while the session store, scenario, request log, notices and
// clock are set again before each test or data row. A test may therefore change any of these
// without putting them back.
class TestActivitesScreen : public QObject {
    Q_OBJECT

    dev::DevBackend m_backend;
    // Shared with SecureStorageService, so a test that edits the entries here changes what the
    // service reads. noSession relies on this to sign out after init() has run.
    std::shared_ptr<InMemorySecureStore> m_secure;

    // Returns the bodies received for one procedure, oldest first. Callers use front() and back()
    // directly, so they must first wait for a load that is known to have sent the call.
    std::vector<J> sent(const char* procedure) const {
        std::vector<J> out;
        for (const auto& r : m_backend.requests())
            if (r.procedure() == procedure) out.push_back(r.json());
        return out;
    }
    // The context step is left out, so expected lists name only the two calls that fetch data.
    QStringList procedures() const {
        QStringList out;
        for (const auto& p : m_backend.procedures())
            if (p != "set_app_context") out << QString::fromStdString(p);
        return out;
    }
    // Watches the loading flag alone. It works after a reload only because the flag is already up
    // when the triggering call returns; otherwise it would succeed at once on the old rows.
    static bool waitLoaded(ActivitesScreenState& s) { return QTest::qWaitFor([&] { return !s.loading(); }, 10000); }
    // Returns null when the load has not ended within ten seconds, hence the QVERIFY(screen) in
    // the callers. A load that fails or finds no session still counts as ended and yields a
    // screen.
    std::unique_ptr<ActivitesScreenState> openLoaded() {
        auto screen = std::make_unique<ActivitesScreenState>();
        screen->start();
        if (!waitLoaded(*screen)) return nullptr;
        return screen;
    }

private Q_SLOTS:
    void initTestCase() {
        test::isolateAppFolders();
        test::setDeviceTimeZone("Africa/Kinshasa");
        m_backend.start();
        // The base URL is read after start(), once the backend is running. The client is set up
        // once; later tests change only the scenario behind that address.
        BackendClient::instance().initialize(QString::fromStdString(m_backend.baseUrl()), QStringLiteral("public-key"));
    }
    void init() {
        // dayUnderZones leaves the last zone it tried, so the zone is set again before each test.
        test::setDeviceTimeZone("Africa/Kinshasa");
        m_secure = std::make_shared<InMemorySecureStore>();
        m_secure->entries.insert(QStringLiteral("user_session"), kSession);
        SecureStorageService::instance().setStoreForTesting(m_secure);
        m_backend.setScenario(scenario());
        m_backend.clearRequests();
        NoticeHost::instance().clear();
        Clock::instance().setFake(test::utc(2025, 3, 5, 12, 0));  // Wednesday 5 March 2025, the same day in every zone
    }
    void cleanupTestCase() {
        Clock::instance().setReal();
        test::setDeviceTimeZone("Africa/Kinshasa");
    }

    void rowsByFilter_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("rows");
        const QString blue = QStringLiteral("#ff1e3a8a");
        const QString amber = QStringLiteral("#ff92400e");
        const QString maths = "E Maths | Devoir " + blue + " | Prof : Kabila Jean | À rendre le : 07/03/2025";
        // No type: a homework for its card and for the filter.
        const QString untyped = "E Matière | Devoir " + blue + " | Prof : Mwamba Patrick | À rendre le : 10/03/2025";
        // A test with a due date has no due line.
        const QString sciences = "E Sciences | Interro " + amber + " | Prof : Ngalula Esther | ";
        // "HOMEWORK": the badge reads it in small letters; the filter and the due line compare it as written.
        const QString histoire = "E Histoire | Devoir " + blue + " | Prof : Professeur | ";
        // "2ème B" appears twice because two class ids bear that name, and each one receives both
        // activities of the name. The four classes give eleven rows in all.
        QTest::newRow("Tous") << "Tous"
                              << QStringList{"H 1ère A", maths, untyped, "H 2ème B", sciences, histoire,
                                             "H 2ème B", sciences, histoire, "H 3ème A", "N 3ème A"};
        // "HOMEWORK" does not equal "homework" and the test is no homework, so both "2ème B"
        // classes end up with the empty line. The untyped activity stays under "1ère A".
        QTest::newRow("Devoir") << "Devoir"
                                << QStringList{"H 1ère A", maths, untyped, "H 2ème B", "N 2ème B", "H 2ème B", "N 2ème B",
                                               "H 3ème A", "N 3ème A"};
        // Histoire passes this filter although its badge says "Devoir", because its type is
        // compared as written. "1ère A" holds only a homework and an untyped activity, so it
        // becomes empty.
        QTest::newRow("Interrogation") << "Interrogation"
                                       << QStringList{"H 1ère A", "N 1ère A", "H 2ème B", sciences, histoire,
                                                      "H 2ème B", sciences, histoire, "H 3ème A", "N 3ème A"};
    }
    void rowsByFilter() {
        QFETCH(QString, filter);
        QFETCH(QStringList, rows);
        auto screen = openLoaded();
        QVERIFY(screen);
        QCOMPARE(screen->filter(), QStringLiteral("Tous"));
        screen->selectFilter(filter);
        QCOMPARE(screen->filter(), filter);
        // Checks that the flag rises within selectFilter itself, which waitLoaded depends on.
        QVERIFY(screen->loading());
        QVERIFY(waitLoaded(*screen));
        QCOMPARE(shown(*screen), rows);
    }

    // Any tap on a chip reloads, the selected one included; turning the month loads nothing.
    void chipsAndCalendar() {
        auto screen = openLoaded();
        QVERIFY(screen);
        QCOMPARE(int(sent("query_pedagogic_activities_by_class").size()), 1);
        screen->selectFilter(QStringLiteral("Tous"));
        QVERIFY(waitLoaded(*screen));
        QCOMPARE(int(sent("query_pedagogic_activities_by_class").size()), 2);
        screen->calendar()->nextMonth();
        QCOMPARE(screen->focusedDay().month(), 4);
        QCOMPARE(screen->selectedDay(), QDate(2025, 3, 5));
        QVERIFY(!screen->loading());
        // Leaves time for a stray request to reach the backend; without the pause, the unchanged
        // count of 2 would prove little.
        QTest::qWait(100);
        QCOMPARE(int(sent("query_pedagogic_activities_by_class").size()), 2);
        // Cells count from zero and the blank ones come first. With n blanks, 1 April is cell n
        // and 10 April is cell n + 9.
        screen->calendar()->tapCell(screen->calendar()->leadingEmptyCells() + 9);  // 10 April
        QCOMPARE(screen->selectedDay(), QDate(2025, 4, 10));
        QCOMPARE(screen->heading(), QStringLiteral("Activités du 10 Avril 2025"));
        QVERIFY(waitLoaded(*screen));
        QCOMPARE(QString::fromStdString(sent("query_pedagogic_activities_by_class").back()["p_date"].get<std::string>()),
                 QStringLiteral("2025-04-10"));
    }

    // The day sent and the heading follow the device's today; a bare due day shows as the day it names.
    void dayUnderZones_data() {
        QTest::addColumn<QByteArray>("zone");
        for (const QByteArray& zone : test::deviceTimeZones()) QTest::newRow(zone.constData()) << zone;
    }
    void dayUnderZones() {
        QFETCH(QByteArray, zone);
        // The zone must change before the screen is built, so that its first day is worked out
        // under that zone.
        test::setDeviceTimeZone(zone);
        auto screen = openLoaded();
        QVERIFY(screen);
        QCOMPARE(screen->heading(), QStringLiteral("Activités du 5 Mars 2025"));
        QCOMPARE(procedures(), (QStringList{"get_classes_by_school", "query_pedagogic_activities_by_class"}));
        // The bodies are compared as text, so the order of the keys counts as well as their
        // values.
        QCOMPARE(QString::fromStdString(sent("get_classes_by_school").front().dump()),
                 QStringLiteral(R"({"p_school_id":"s1","p_role":"Secretaire_Prefet","p_user_id":"sec-1"})"));
        QCOMPARE(QString::fromStdString(sent("query_pedagogic_activities_by_class").front().dump()),
                 QStringLiteral(R"({"p_date":"2025-03-05","p_role":"Secretaire_Prefet","p_school_id":"s1","p_user_id":"sec-1"})"));
        // Row 0 is the "1ère A" header and row 1 its Maths homework. The due date 2025-03-07 must
        // not slip to the 6th or the 8th in any tested zone.
        QCOMPARE(screen->rows()->value(1, "dueLine").toString(), QStringLiteral("À rendre le : 07/03/2025"));
        // The same day chosen in the calendar.
        screen->onDaySelected(QDate(2025, 3, 4), QDate(2025, 3, 4));
        QVERIFY(waitLoaded(*screen));
        // The first load took its day from the clock, this one takes it from a QDate. Both ways
        // must send 2025-03-05.
        screen->onDaySelected(QDate(2025, 3, 5), QDate(2025, 3, 5));
        QVERIFY(waitLoaded(*screen));
        QCOMPARE(screen->heading(), QStringLiteral("Activités du 5 Mars 2025"));
        QCOMPARE(QString::fromStdString(sent("query_pedagogic_activities_by_class").back()["p_date"].get<std::string>()),
                 QStringLiteral("2025-03-05"));
    }

    // Only the newest load sets the rows and ends the loading, whichever answers first.
    void supersededLoad_data() {
        QTest::addColumn<int>("olderDelay");
        QTest::addColumn<int>("newerDelay");
        QTest::newRow("older answers last") << 1200 << 0;
        QTest::newRow("older answers first") << 0 << 1200;
    }
    void supersededLoad() {
        QFETCH(int, olderDelay);
        QFETCH(int, newerDelay);
        auto screen = openLoaded();
        QVERIFY(screen);
        J older = body(R"([{"activity_type":"test","class_name":"1ère A","subject_name":"Ancien"}])", olderDelay);
        // Each reply is tied to its p_date, so the delays stay with the right request whatever
        // order the two arrive in.
        older["match"] = {{"p_date", "2025-03-06"}};
        J newer = body(R"([{"activity_type":"test","class_name":"1ère A","subject_name":"Nouveau"}])", newerDelay);
        newer["match"] = {{"p_date", "2025-03-07"}};
        m_backend.setScenario(scenario(J{{"replies", J::array({older, newer})}}));
        screen->onDaySelected(QDate(2025, 3, 6), QDate(2025, 3, 6));
        // No wait between the two selections: the second must start while the first is still
        // loading.
        screen->onDaySelected(QDate(2025, 3, 7), QDate(2025, 3, 7));
        // Only when the older load answers first is there a moment to inspect: its answer must
        // neither end the loading nor replace the Maths row from the opening load.
        if (olderDelay < newerDelay) {
            QTest::qWait(600);  // the older answer is in
            QVERIFY(screen->loading());
            QCOMPARE(screen->rows()->value(1, "subjectName").toString(), QStringLiteral("Maths"));
        }
        QVERIFY(waitLoaded(*screen));
        QCOMPARE(screen->rows()->value(1, "subjectName").toString(), QStringLiteral("Nouveau"));
        // Longer than the 1200 ms delay, so in the "older answers last" case the late answer has
        // arrived and must have been ignored.
        QTest::qWait(1400);  // every answer is in
        QVERIFY(!screen->loading());
        QCOMPARE(screen->rows()->value(1, "subjectName").toString(), QStringLiteral("Nouveau"));
    }

    // A failure of either call ends the loading silently and keeps the rows.
    void silentFailure_data() {
        QTest::addColumn<bool>("classesFail");
        QTest::newRow("classes") << true;
        QTest::newRow("activities") << false;
    }
    void silentFailure() {
        QFETCH(bool, classesFail);
        auto screen = openLoaded();
        QVERIFY(screen);
        const QStringList before = shown(*screen);
        m_backend.setScenario(classesFail ? scenario(body(kActivities), failure()) : scenario(failure()));
        m_backend.clearRequests();
        // A successful "Devoir" load would empty both "2ème B" classes, so unchanged rows show
        // that the failed load altered nothing.
        screen->selectFilter(QStringLiteral("Devoir"));
        QVERIFY(waitLoaded(*screen));
        // The calls run one after the other: when the classes fail, the activities are never
        // requested.
        const QStringList calls = classesFail ? QStringList{"get_classes_by_school"}
                                              : QStringList{"get_classes_by_school", "query_pedagogic_activities_by_class"};
        QCOMPARE(procedures(), calls);
        QCOMPARE(shown(*screen), before);
        QVERIFY(!NoticeHost::instance().showing());
    }
    // With no earlier rows to keep, a failed first load leaves the list empty. A later load that
    // succeeds with no classes must also end with no rows.
    void firstLoadFailsOrIsEmpty() {
        m_backend.setScenario(scenario(failure()));
        auto screen = openLoaded();
        QVERIFY(screen);
        QCOMPARE(screen->rows()->count(), 0);
        m_backend.setScenario(scenario(body("[]"), body("[]")));
        screen->selectFilter(QStringLiteral("Tous"));
        QVERIFY(waitLoaded(*screen));
        QCOMPARE(screen->rows()->count(), 0);  // "Aucune classe disponible"
    }

    // Without a session the load still ends, but neither data call is sent and no notice appears.
    void noSession() {
        m_secure->entries.clear();
        auto screen = openLoaded();
        QVERIFY(screen);
        QCOMPARE(screen->rows()->count(), 0);
        QVERIFY(procedures().isEmpty());
        QVERIFY(!NoticeHost::instance().showing());
    }

    // The screen is destroyed after the backend has received the request and while its answer is
    // held back 300 ms. The 500 ms wait lets that answer arrive with the screen gone; the test
    // passes if nothing crashes.
    void closedDuringLoad() {
        m_backend.setScenario(scenario(body(kActivities, 300)));
        auto screen = std::make_unique<ActivitesScreenState>();
        screen->start();
        QTRY_COMPARE(int(sent("query_pedagogic_activities_by_class").size()), 1);
        screen.reset();
        QTest::qWait(500);
    }
};

QTEST_MAIN(TestActivitesScreen)
#include "tst_activites_screen.moc"

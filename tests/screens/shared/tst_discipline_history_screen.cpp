// The discipline history's model against the stand-in backend, on the settable clock and under several device
// time zones: the day and type filter, the cards, the offline copy and failures, the delete controls, and the
// deletion with both offline copies compared as stored text.
#include "core/app_exception.h"
#include "platform/error_text.h"
#include "core/time_zones.h"
#include "core/row_reader.h"
#include "screens/shared/discipline_history_screen.h"

#include "shared_lists_fixture.h"

#include <QTest>

using namespace tavrin;
using dev::DevJson;

namespace {

const QString kSecretary = QStringLiteral("Secretaire_Prefet");
// The staff copy's key carries the same school and user ids, s1 and u7, that the expected requests
// send. A second entry under this key plus "_date" holds the copy's time.
const QString kKey = QStringLiteral("s1_u7_discipline_logs");
// Built from r1's own fields: its "class_id" c1, its "student_id" s7 and its Kinshasa day, 5
// March. Changing any of these in kRows means changing this key, or the deletion tests look at the
// wrong record.
const QString kRecordKey = QStringLiteral("c1_s7_activities_2025-03-05");
const QDateTime kNow = test::utc(2025, 3, 5, 12, 0);  // 5 March in Kinshasa and in every zone tested

// In the order the backend gives them.
const char* const kRows = R"([
  {"id":"r1","type_action":"Retard","student_name":"Amani Kalala","class_name":"1ère A","author_name":"Jean Kabila","motif":null,"created_at":"2025-03-05T08:00:00Z","student_id":"s7","class_id":"c1"},
  {"id":"r2","type_action":"Renvoi","student_name":null,"class_name":null,"author_name":null,"motif":"Bagarre dans la cour","created_at":"2025-03-05T13:05:00Z","student_id":"s8","class_id":"c1"},
  {"id":"r3","type_action":"Convocation","student_name":"Bisimwa Nsimba","class_name":"2ème B","author_name":"Jean Kabila","motif":"","created_at":"2025-03-04T23:30:00Z"},
  {"id":"r4","type_action":"Exclusion","student_name":"Chance Mwamba","class_name":"3ème A","author_name":"Marie","motif":"Fraude","created_at":"2025-03-04T22:30:00Z"},
  {"type_action":"Retard","student_name":"Sans identifiant","class_name":"1ère A","created_at":"2025-03-05T09:00:00Z"},
  {"id":"r6","type_action":"Retard","student_name":"Illisible","created_at":"hier"},
  {"id":"r7","type_action":"Retard","student_name":"Sans date"},
  {"id":42,"type_action":"Autre","student_name":"Fiston Kabongo","class_name":"2ème B","author_name":"Jean Kabila","motif":null,"created_at":"2025-03-05T10:00:00+01:00","student_id":"s9","class_id":"c2"}
])";

// Parsed anew for each caller, so a test may change its value freely. Stored copies are compared
// with the dump() of this value and not with kRows, whose line breaks a dump does not reproduce.
DevJson logRows() { return DevJson::parse(kRows); }

// A row without "id" appears as "-", and the numeric id 42 as the text "42", so expected lists can
// name every row in order.
QStringList ids(const std::vector<Json>& list) {
    QStringList out;
    for (const Json& r : list) out << rows::text(r, {"id"}, QStringLiteral("-"));
    return out;
}
QStringList shownIds(DisciplineHistoryScreenState& s) { return ids(s.logs()->rows()); }

// The parent's day record of s7 in c1 on 5 March: seven members, the deleted action among others.
const QString kRecord = QStringLiteral(
    R"({"attendance":[{"id":"att-1","source":"attendance","status":"present"}],"homework":[],"tests":[],)"
    R"("interrogations_today":[],"interrogations_announced":[],)"
    R"("discipline":[{"id":"x0","source":"discipline","type_data":"Convocation"},{"id":"r1","source":"discipline","type_data":"Retard"},{"id":"x2","source":"discipline","type_data":"Renvoi"}],)"
    R"("suspensions":[{"id":"sus","source":"suspension","rate":1.5}]})");
// Differs from kRecord only in the missing r1. It sat between x0 and x2, so the text comparison
// also shows that the neighbours keep their order and that the other members, with values such as
// 1.5, are written back unchanged.
const QString kRecordAfter = QStringLiteral(
    R"({"attendance":[{"id":"att-1","source":"attendance","status":"present"}],"homework":[],"tests":[],)"
    R"("interrogations_today":[],"interrogations_announced":[],)"
    R"("discipline":[{"id":"x0","source":"discipline","type_data":"Convocation"},{"id":"x2","source":"discipline","type_data":"Renvoi"}],)"
    R"("suspensions":[{"id":"sus","source":"suspension","rate":1.5}]})");

// The staff copy expected once r1 is gone. contains() is asked first because the fifth row has no
// "id" to compare; that row must stay in the result.
QString withoutR1() {
    DevJson all = logRows();
    DevJson kept = DevJson::array();
    for (auto& r : all)
        if (!(r.contains("id") && r["id"] == "r1")) kept.push_back(r);
    return QString::fromStdString(kept.dump());
}

}  // namespace

class TestDisciplineHistoryScreen : public QObject, test::SharedListsFixture {
    Q_OBJECT

    void reset(const QString& role = kSecretary) {
        // The null body makes a deletion succeed unless a test sets another answer. A null role
        // stands for no session, which noSession() relies on.
        resetAll(role, {{"query_discipline_logs", {{"body", logRows()}}}, {"delete_discipline_action", {{"body", nullptr}}}});
    }
    // Puts a copy and its "_date" companion in place as if saved earlier. Call it before
    // openLoaded(), because the screen reads its copy while loading.
    void store(const QString& key, const QString& text, const QString& date = QStringLiteral("2025-03-01T09:07:00.000000")) {
        m_prefs->entries.insert(key, text);
        m_prefs->entries.insert(key + QStringLiteral("_date"), date);
    }
    QString stored(const QString& key) const {
        auto it = m_prefs->entries.find(key);
        return it == m_prefs->entries.end() ? QStringLiteral("<none>") : std::get<QString>(*it);
    }
    // Returns a screen whose first load has ended and whose role is known, so tests can check rows
    // and delete controls at once. Clock, time zone, links, stored copies and backend answers have
    // to be set before this call.
    std::unique_ptr<DisciplineHistoryScreenState> openLoaded() {
        auto screen = std::make_unique<DisciplineHistoryScreenState>();
        screen->start();
        // The QTRY macros leave the enclosing function with a plain return, which would not
        // compile in one that returns a pointer, hence the lambda. After a timeout the failure is
        // recorded but the lines below still run.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(!screen->loading(), 10000); }();
        // The role can arrive later than the list, so it gets its own wait. Without a stored
        // session no role will come, and the second half of the condition ends the wait at once.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(screen->role().has_value() || !m_store->entries.contains(SessionService::key), 10000); }();
        test::settle();
        return screen;
    }
    // Gives the row's position in the shown list, which is the index that deleteLog() and the
    // model's value() take. It is -1 when the id is not shown, and "-" finds the row without an
    // id.
    int rowIndex(DisciplineHistoryScreenState& s, const QString& id) { return int(shownIds(s).indexOf(id)); }

private Q_SLOTS:
    // If the backend does not start, Qt Test runs none of the test functions.
    void initTestCase() { QVERIFY(startBackend()); }
    // Runs before every data row, not just once per function, so each row starts from the
    // secretary's session and the default answers. Tests that need another role or time override
    // it in their own first lines.
    void init() {
        reset();
        Clock::instance().setFake(kNow);
    }
    // Runs after a failed test too. The clock and the device time zone are shared by the whole
    // process, so leaving them set would shift the days seen by the next test.
    void cleanup() {
        stopWatching();
        Clock::instance().setReal();
        test::setDeviceTimeZone("UTC");
    }

    // The first list is the clock's Kinshasa day; the calendar marks the device's date; a chosen day is that
    // calendar day; rows go by their Kinshasa day; a row without a readable "created_at" never shows; each
    // chip keeps only its exact type, "Tous" every type, and choosing the selected chip keeps it.
    void filter_data() {
        QTest::addColumn<QByteArray>("zone");
        for (const QByteArray& zone : test::deviceTimeZones()) QTest::newRow(zone.constData()) << zone;
    }
    void filter() {
        QFETCH(QByteArray, zone);
        // Must come before the screen is opened, because the calendar's first day is taken from
        // the device's date.
        test::setDeviceTimeZone(zone);
        auto screen = openLoaded();
        // The whole call list is compared, so a repeated fetch or a changed order fails here:
        // first the context, then one query.
        QCOMPARE(calls(), (QStringList{context(kSecretary),
                                       QStringLiteral(R"(query_discipline_logs {"p_role":"Secretaire_Prefet","p_school_id":"s1","p_user_id":"u7"})")}));
        // The copy keeps all eight rows as received, including those with no readable date.
        // Filtering affects only what is shown.
        QCOMPARE(stored(kKey), QString::fromStdString(logRows().dump()));
        QCOMPARE(screen->shownDay(), QDate(2025, 3, 5));
        QCOMPARE(screen->selectedDay(), QDate(2025, 3, 5));
        QCOMPARE(screen->selectedType(), QStringLiteral("Tous"));
        // Kinshasa is one hour ahead of UTC: r3 at 23:30 on the 4th becomes 00:30 on the 5th and
        // is in, while r4 at 22:30 becomes 23:30 on the 4th and is out. r6 ("hier") and r7 (no
        // date) drop out.
        QCOMPARE(shownIds(*screen), (QStringList{"r1", "r2", "r3", "-", "42"}));
        QCOMPARE(screen->allLogs().size(), std::size_t(8));
        QVERIFY(!screen->offline());
        QCOMPARE(screen->lastUpdate(), std::optional<QDateTime>(kNow));

        // The chips narrow the day's five rows, not all eight. "Exclusion" is empty because r4
        // belongs to the 4th, "Retard" leaves out the undated r6 and r7, and row 42 of type
        // "Autre" appears only under "Tous".
        const QList<std::pair<QString, QStringList>> chips{{"Renvoi", {"r2"}},
                                                           {"Retard", {"r1", "-"}},
                                                           {"Convocation", {"r3"}},
                                                           {"Exclusion", {}},
                                                           {"Exclusion", {}},  // the selected chip again
                                                           {"Tous", {"r1", "r2", "r3", "-", "42"}}};
        for (const auto& [type, expected] : chips) {
            screen->changeTypeFilter(type);
            QCOMPARE(screen->selectedType(), type);
            QCOMPARE(shownIds(*screen), expected);
        }
        // The type chosen here has to survive the change of day that follows.
        screen->changeTypeFilter(QStringLiteral("Exclusion"));
        screen->selectDay(QDate(2025, 3, 4), QDate(2025, 3, 4));  // 22:30 UTC on the 4th is 23:30 in Kinshasa
        QCOMPARE(shownIds(*screen), QStringList{"r4"});
        screen->changeTypeFilter(QStringLiteral("Tous"));
        QCOMPARE(shownIds(*screen), QStringList{"r4"});  // 23:30 UTC on the 4th is the 5th in Kinshasa
        QCOMPARE(screen->calendar()->selectedDay(), QDate(2025, 3, 4));
        // Turning the calendar page moves the focused day alone; the list still shows the 4th.
        screen->changePage(QDate(2025, 2, 1));
        QCOMPARE(screen->focusedDay(), QDate(2025, 2, 1));
        QCOMPARE(shownIds(*screen), QStringList{"r4"});
        screen->selectDay(QDate(2025, 3, 2), QDate(2025, 3, 2));  // a Sunday can be chosen
        QCOMPARE(shownIds(*screen), QStringList());
        QCOMPARE(screen->emptyText(), QStringLiteral("Aucune action disciplinaire ce jour."));
        QCOMPARE(screen->emptyIcon(), QStringLiteral("event_note"));
        QCOMPARE(drainNotices(), QStringList());
    }

    // Near midnight UTC the calendar marks the device's date while the first list is the Kinshasa day.
    void nearMidnight_data() {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDate>("calendarDay");
        // The clock will stand at 23:30 UTC on the 4th. That is 18:30 on the 4th in New York, but
        // already 00:30 on the 5th in Kinshasa and Paris.
        QTest::newRow("UTC") << QByteArray("UTC") << QDate(2025, 3, 4);
        QTest::newRow("New York") << QByteArray("America/New_York") << QDate(2025, 3, 4);
        QTest::newRow("Kinshasa") << QByteArray("Africa/Kinshasa") << QDate(2025, 3, 5);
        QTest::newRow("Paris") << QByteArray("Europe/Paris") << QDate(2025, 3, 5);
    }
    void nearMidnight() {
        QFETCH(QByteArray, zone);
        QFETCH(QDate, calendarDay);
        test::setDeviceTimeZone(zone);
        // Replaces the time set by init(), and does so before the screen opens, since both first
        // days are worked out from it.
        Clock::instance().setFake(test::utc(2025, 3, 4, 23, 30));
        auto screen = openLoaded();
        QCOMPARE(screen->selectedDay(), calendarDay);
        QCOMPARE(screen->calendar()->selectedDay(), calendarDay);
        QCOMPARE(screen->shownDay(), QDate(2025, 3, 5));
        // The rows are the same in every zone, even where the calendar marks the 4th: the first
        // list follows shownDay(), not selectedDay().
        QCOMPARE(shownIds(*screen), (QStringList{"r1", "r2", "r3", "-", "42"}));
    }

    // A time without a zone is the device's local time: its Kinshasa day follows the zone.
    void localTimeRows_data() {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDate>("shownOn");
        // The row's time is 23:30 with no zone. Read in Kinshasa it stays on the 5th; read in UTC
        // it is 00:30 on the 6th there; read in New York it is 04:30 UTC, so 05:30 on the 6th in
        // Kinshasa.
        QTest::newRow("Kinshasa") << QByteArray("Africa/Kinshasa") << QDate(2025, 3, 5);
        QTest::newRow("UTC") << QByteArray("UTC") << QDate(2025, 3, 6);
        QTest::newRow("New York") << QByteArray("America/New_York") << QDate(2025, 3, 6);
    }
    void localTimeRows() {
        QFETCH(QByteArray, zone);
        QFETCH(QDate, shownOn);
        test::setDeviceTimeZone(zone);
        m_backend.setProcedure("query_discipline_logs",
                               {{"body", DevJson::parse(R"([{"id":"n","type_action":"Retard","created_at":"2025-03-05T23:30:00"}])")}});
        auto screen = openLoaded();
        screen->selectDay(shownOn, shownOn);
        QCOMPARE(shownIds(*screen), QStringList{"n"});
        // The list follows the first date: the second still names the row's day, yet nothing is
        // shown.
        screen->selectDay(shownOn.addDays(-1), shownOn);
        QCOMPARE(shownIds(*screen), QStringList());
    }

    // What each card shows.
    void cards_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("headline");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("colour");
        QTest::addColumn<QString>("motif");
        QTest::addColumn<QString>("author");
        QTest::addColumn<QString>("time");
        QTest::newRow("full") << "r1" << "Amani Kalala (1ère A)" << "Retard" << "#ff92400e" << "" << "Par : Jean Kabila" << "09h00";
        // Each null has its own replacement: "Inconnu" for the student, a dash for the class and
        // "Automatique" for the author. The time 13:05 UTC is shown as 14h05.
        QTest::newRow("nulls, motif") << "r2" << "Inconnu (—)" << "Renvoi" << "#ff991b1b" << "Bagarre dans la cour"
                                      << "Par : Automatique" << "14h05";
        QTest::newRow("empty motif, after midnight") << "r3" << "Bisimwa Nsimba (2ème B)" << "Convocation" << "#ff1e3a8a" << ""
                                                     << "Par : Jean Kabila" << "00h30";
        // 10:00+01:00 is 09:00 UTC, which is 10h00 again in Kinshasa, so the offset must be
        // honoured and not added a second time. "Autre" takes the grey used here for a type
        // without a chip.
        QTest::newRow("other type, zoned time") << "42" << "Fiston Kabongo (2ème B)" << "Autre" << "#ff9ca3af" << ""
                                                << "Par : Jean Kabila" << "10h00";
    }
    void cards() {
        QFETCH(QString, id);
        auto screen = openLoaded();
        RowListModel* cards = screen->logs();
        const int i = rowIndex(*screen, id);
        // Stops here if the row is not shown, before -1 is used as a model index.
        QVERIFY(i >= 0);
        // QTEST compares with the data column of the given name, so these names must match those
        // in cards_data().
        QTEST(cards->value(i, "headline").toString(), "headline");
        QTEST(cards->value(i, "typeText").toString(), "type");
        QTEST(cards->value(i, "typeColor").toString(), "colour");
        QTEST(cards->value(i, "motif").toString(), "motif");
        QTEST(cards->value(i, "author").toString(), "author");
        QTEST(cards->value(i, "timeText").toString(), "time");
        // r4, the one "Exclusion", falls on the 4th and has no card on the opening day, so its
        // colour is asked for directly. It equals that of "Renvoi".
        QCOMPARE(DisciplineHistoryScreenState::typeColour(QStringLiteral("Exclusion")), QRgb(0xFF991B1B));
    }

    // Offline: the copy and its date with the band, or the offline empty line; a failed fetch falls back to
    // the copy silently, and only without one (or with a damaged one) names the failure.
    void offlineAndFailures_data() {
        QTest::addColumn<bool>("online");
        QTest::addColumn<bool>("refuse");
        QTest::addColumn<QString>("copy");  // empty: none
        QTest::addColumn<bool>("offline");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QString>("lastUpdate");
        QTest::addColumn<QStringList>("notices");
        const QString rows = QString::fromUtf8(kRows);
        const QStringList day{"r1", "r2", "r3", "-", "42"};
        // Notices are compared as text and colour joined by "|".
        const QString failed = QStringLiteral("Erreur de chargement de l'historique|") + test::errorColour();
        QTest::newRow("offline, no copy") << false << false << QString() << true << QStringList() << "Non disponible" << QStringList();
        // The copy passes through the same day filter as a fetched list, hence the same five ids.
        // The update time comes from the "_date" entry written by store(), not from the clock.
        QTest::newRow("offline, copy") << false << false << rows << true << day << "01/03/2025 à 09h07" << QStringList();
        QTest::newRow("refused, copy") << true << true << rows << true << day << "01/03/2025 à 09h07" << QStringList();
        // With the link up and nothing to fall back on, the screen does not count as offline: it
        // shows no band and reports the failure instead.
        QTest::newRow("refused, no copy") << true << true << QString() << false << QStringList() << "Non disponible"
                                          << QStringList{failed};
        // "[1,2]" is valid JSON and even an array, but its members are not rows, so it is treated
        // like a missing copy.
        QTest::newRow("refused, damaged copy") << true << true << QStringLiteral("[1,2]") << false << QStringList()
                                               << "Non disponible" << QStringList{failed};
    }
    void offlineAndFailures() {
        QFETCH(bool, online);
        QFETCH(bool, refuse);
        QFETCH(QString, copy);
        QFETCH(bool, offline);
        QFETCH(QStringList, shown);
        if (!online) m_links->setLinks({LinkType::None});
        if (refuse)
            m_backend.setProcedure("query_discipline_logs", {{"status", 400}, {"error", {{"code", "P0001"}, {"message", "Panne"}}}});
        // Written before the screen opens, so that the fallback finds it during the first load.
        if (!copy.isEmpty()) store(kKey, copy);
        auto screen = openLoaded();
        QCOMPARE(screen->offline(), offline);
        QCOMPARE(shownIds(*screen), shown);
        QTEST(screen->lastUpdateText(), "lastUpdate");
        QTEST(drainNotices(), "notices");
        if (!copy.isEmpty()) QCOMPARE(stored(kKey), copy);  // never overwritten by a failure
        if (offline) {
            screen->selectDay(QDate(2025, 3, 3), QDate(2025, 3, 3));  // a copy with nothing on that day
            QCOMPARE(screen->emptyText(),
                     QStringLiteral("Aucune donnée disponible - connectez-vous une première fois pour activer le mode hors ligne"));
            QCOMPARE(screen->emptyIcon(), QStringLiteral("cloud_off"));
        }
    }

    // No session at all: the loading ends on an empty day, silently.
    void noSession() {
        reset(QString());
        auto screen = openLoaded();
        // Without a session not even the context request goes out.
        QCOMPARE(calls(), QStringList());
        QCOMPARE(shownIds(*screen), QStringList());
        QVERIFY(!screen->offline());
        QCOMPARE(drainNotices(), QStringList());
    }

    // Delete controls: the secretary and the director of discipline, on rows that have an "id"; none before
    // the role is read or for another role; a card without one sends nothing.
    void deleteControls_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("mayDelete");
        QTest::newRow("secretary") << kSecretary << true;
        QTest::newRow("director of discipline") << QStringLiteral("Directeur_Discipline") << true;
        QTest::newRow("supervisor") << QStringLiteral("Surveillant") << false;
        QTest::newRow("parent") << QStringLiteral("Parent") << false;
    }
    void deleteControls() {
        QFETCH(QString, role);
        QFETCH(bool, mayDelete);
        reset(role);
        auto screen = openLoaded();
        QList<bool> controls;
        for (int i = 0; i < screen->logs()->count(); ++i) controls << screen->logs()->value(i, "deletable").toBool();
        // One flag per shown row, in list order. The fourth is the row without an id, which gets
        // no control whatever the role.
        QCOMPARE(controls, (QList<bool>{mayDelete, mayDelete, mayDelete, false, mayDelete}));
        // Drops the calls made while opening, so the empty list expected at the end means that no
        // deletion was sent.
        m_backend.clearRequests();
        screen->deleteLog(rowIndex(*screen, QStringLiteral("-")));
        screen->deleteLog(rowIndex(*screen, QStringLiteral("r1")));
        test::settle();
        QCOMPARE(screen->deleteQuestion()->isPending(), mayDelete);  // only r1 asks, and only for these roles
        // Declining is part of the check: the call list must still be empty after a question has
        // been asked and answered with no.
        if (mayDelete) screen->deleteQuestion()->answer(false);
        test::settle();
        QCOMPARE(calls(), QStringList());
    }

    // An accepted deletion sends the row's id as it came, drops it from the list, from every day of the staff
    // copy and from the parent's day record (only its "discipline" member); a missing record is not created,
    // a damaged one is left alone; a refusal keeps everything; a failed copy write is not a failed deletion;
    // a screen closed during the call still updates both copies.
    void deletion_data() {
        QTest::addColumn<QString>("record");  // the parent's record as stored; "<none>" for none
        QTest::addColumn<QString>("recordAfter");
        QTest::addColumn<QString>("mode");    // "shown", "refused", "writeFails", "closed"
        QTest::newRow("accepted") << kRecord << kRecordAfter << "shown";
        QTest::newRow("no parent record") << "<none>" << "<none>" << "shown";
        QTest::newRow("record not an object") << "[1,2]" << "[1,2]" << "shown";
        QTest::newRow("record not JSON") << "pas du JSON" << "pas du JSON" << "shown";
        // A record that is an object but lacks the member gains an empty "discipline" at its end;
        // its other members stay as they were.
        QTest::newRow("record without discipline")
            << QStringLiteral(R"({"attendance":[],"homework":[{"id":"h"}]})")
            << QStringLiteral(R"({"attendance":[],"homework":[{"id":"h"}],"discipline":[]})") << "shown";
        QTest::newRow("refused") << kRecord << kRecord << "refused";
        // The copies stay as they were, yet the user still sees the success notice and the shorter
        // list, because the backend did delete the row.
        QTest::newRow("copy write fails") << kRecord << kRecord << "writeFails";
        QTest::newRow("closed during the call") << kRecord << kRecordAfter << "closed";
    }
    void deletion() {
        QFETCH(QString, record);
        QFETCH(QString, recordAfter);
        QFETCH(QString, mode);
        if (mode == QLatin1String("refused"))
            m_backend.setProcedure("delete_discipline_action", {{"status", 400}, {"error", {{"code", "42501"}, {"message", "non"}}}});
        // The 300 ms delay leaves time to destroy the screen while the call is still under way.
        if (mode == QLatin1String("closed")) m_backend.setProcedure("delete_discipline_action", {{"delay_ms", 300}, {"body", nullptr}});
        if (record != QLatin1String("<none>")) store(kRecordKey, record);
        auto screen = openLoaded();
        // Read after opening, because it is the first load that writes the staff copy.
        const QString copyBefore = stored(kKey);
        QCOMPARE(copyBefore, QString::fromStdString(logRows().dump()));
        m_backend.clearRequests();
        // Switched on only after the load. Any earlier and the fetched list could not be stored,
        // leaving no copy to compare with.
        if (mode == QLatin1String("writeFails")) m_prefs->setFailWrites(true);

        screen->deleteLog(rowIndex(*screen, QStringLiteral("r1")));
        Question* q = screen->deleteQuestion();
        QTRY_VERIFY(q->isPending());
        QCOMPARE(q->request().value("title").toString(), QStringLiteral("Supprimer cette action disciplinaire ?"));
        QCOMPARE(q->request().value("text").toString(),
                 QStringLiteral("Action pour Amani Kalala sera supprimée. Cette action est irréversible."));
        QCOMPARE(q->request().value("cancelText").toString(), QStringLiteral("Annuler"));
        QCOMPARE(q->request().value("confirmText").toString(), QStringLiteral("Supprimer"));
        QVERIFY(q->request().value("destructive").toBool());
        q->answer(true);
        // The request must have reached the backend before the screen is closed; otherwise the
        // "closed" row would test a deletion that never started.
        QTRY_VERIFY_WITH_TIMEOUT(procedureNames().contains("delete_discipline_action"), 10000);
        // The screen is null from here on, so this mode returns below before any line that uses
        // it.
        if (mode == QLatin1String("closed")) screen.reset();
        // Accepting the question sends the context again and then exactly one deletion.
        QCOMPARE(calls(), (QStringList{context(kSecretary),
                                       QStringLiteral(R"(delete_discipline_action {"p_user_id":"u7","p_discipline_id":"r1","p_role":"Secretaire_Prefet","p_school_id":"s1"})")}));

        if (mode == QLatin1String("closed")) {
            // Both copies change only after the delayed answer arrives, so they are polled. With
            // the screen gone, no notice is expected.
            QTRY_COMPARE_WITH_TIMEOUT(stored(kKey), withoutR1(), 10000);
            QTRY_COMPARE(stored(kRecordKey), recordAfter);
            QCOMPARE(drainNotices(), QStringList());
            return;
        }
        // Success and refusal both end in a notice, so it marks the end of the call for every
        // remaining mode.
        QTRY_VERIFY_WITH_TIMEOUT(NoticeHost::instance().showing(), 10000);
        test::settle();
        if (mode == QLatin1String("refused")) {
            // The backend's code 42501 has to reach the user as the text of a forbidden error, not
            // as its own message "non".
            QCOMPARE(drainNotices(), QStringList{QStringLiteral("Erreur : ") +
                                                 errorText(std::make_exception_ptr(AppException::forbidden())) + u'|' +
                                                 test::errorColour()});
            QCOMPARE(shownIds(*screen), (QStringList{"r1", "r2", "r3", "-", "42"}));
            QCOMPARE(stored(kKey), copyBefore);
        } else {
            QCOMPARE(drainNotices(), QStringList{QStringLiteral("Action supprimée|") + test::successColour()});
            QCOMPARE(shownIds(*screen), (QStringList{"r2", "r3", "-", "42"}));
            // One of the eight rows is gone from the full list too, so a later change of day or
            // type cannot bring it back.
            QCOMPARE(screen->allLogs().size(), std::size_t(7));
            QCOMPARE(stored(kKey), mode == QLatin1String("writeFails") ? copyBefore : withoutR1());
        }
        QCOMPARE(stored(kRecordKey), recordAfter);
        // A missing record must not leave a lone date entry behind either.
        if (record == QLatin1String("<none>")) QVERIFY(!m_prefs->entries.contains(kRecordKey + QStringLiteral("_date")));
    }

    // A deletion as it lands on another day than the one shown: the staff copy keeps every other day.
    void deletionKeepsOtherDays() {
        auto screen = openLoaded();
        screen->selectDay(QDate(2025, 3, 4), QDate(2025, 3, 4));
        QCOMPARE(shownIds(*screen), QStringList{"r4"});
        // r4 is the only row shown on the 4th, so its index is 0.
        screen->deleteLog(0);
        QTRY_VERIFY(screen->deleteQuestion()->isPending());
        screen->deleteQuestion()->answer(true);
        QTRY_VERIFY_WITH_TIMEOUT(NoticeHost::instance().showing(), 10000);
        // Everything but r4 is expected to stay, including the rows of the 5th and those without
        // an id or a readable date.
        DevJson kept = DevJson::array();
        for (auto& r : logRows())
            if (!(r.contains("id") && r["id"] == "r4")) kept.push_back(r);
        // Compared as soon as the notice is seen, without a further wait, so the copy has to be
        // written by then.
        QCOMPARE(stored(kKey), QString::fromStdString(kept.dump()));
        QCOMPARE(shownIds(*screen), QStringList());
    }
};

// The .moc line below is needed because a class with Q_OBJECT is defined in this .cpp file;
// without it the test's meta-object code would be missing at link time.
QTEST_MAIN(TestDisciplineHistoryScreen)
#include "tst_discipline_history_screen.moc"

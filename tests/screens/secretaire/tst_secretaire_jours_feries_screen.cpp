// The holiday and vacation screen's model against the stand-in backend: reading the typed days, the period
// checks and writes, the vacation classes (grouping, adding, deleting) and the days shown in several zones.
#include "core/time_zones.h"
#include "screens/secretaire/secretaire_jours_feries_screen.h"

#include "secretaire_fixture.h"

#include <QSignalSpy>
#include <QTest>

using namespace tavrin;
using tavrin::dev::DevJson;
using tavrin::secretaire::JoursFeriesVacancesScreenState;
using Screen = JoursFeriesVacancesScreenState;

namespace {

// The colour of all period notices, failures included, and of the checks in the vacation sheet.
// Only the replies to adding or deleting a vacation class use the red and green below.
const QString kPlain = QStringLiteral("|#ff323232");
const QString kError = QStringLiteral("|#ff991b1b");
const QString kSuccess = QStringLiteral("|#ff065f46");

// One row for each form of the date line: a range, a single day, and a start without an end. The
// second also has no label.
DevJson periods() {
    return DevJson::parse(R"([{"id":"p1","label":"Noël","start_date":"2025-12-20","end_date":"2026-01-04"},
                              {"id":"p2","start_date":"2025-12-10","end_date":"2025-12-10"},
                              {"id":"p3","label":"Sans fin","start_date":"2025-06-30"}])");
}

// The order differs on purpose from the one shown, so that sorting is visible. Some rows lack a
// class name, a label or a holiday label, and v3 has an empty one, to exercise the replacement
// texts.
DevJson sessions() {
    return DevJson::parse(R"([
      {"id":"v1","class_name":"b classe","label":"B1","session_date":"2025-12-22","holiday_label":"Noël"},
      {"id":"v2","class_name":"Élite","label":"E1","session_date":"2025-12-23","holiday_label":"Noël"},
      {"id":"v3","class_name":"A classe","label":"A1","session_date":"2025-12-24","holiday_label":""},
      {"id":"v4","class_name":"b classe","session_date":"2025-12-26"},
      {"id":"v5","label":"Sans classe","session_date":"2025-12-27","holiday_label":"Noël"},
      {"id":"v6","class_name":"A classe","label":"A2","session_date":"2025-12-28","holiday_label":"Noël"}
    ])");
}

DevJson body(DevJson b) { return {{"body", std::move(b)}}; }

// The replies of a backend where all goes well; the tests swap single entries. The class c2 has no
// name, and the two vacation writes answer with a success flag where the period writes answer
// null.
DevJson procedures() {
    return {{"query_school_suspensions", body(periods())},
            {"get_all_vacation_sessions", body(sessions())},
            {"query_classes", body(DevJson::parse(R"([{"id":"c1","nom":"1ère A"},{"id":"c2"}])"))},
            {"query_active_school_year", body(DevJson::parse(R"([{"id":"y1","label":"2025-2026"}])"))},
            {"insert_school_suspension", body(nullptr)},
            {"delete_school_suspension", body(nullptr)},
            {"create_vacation_session", body({{"success", true}, {"holiday_label", "Noël"}})},
            {"delete_vacation_session", body({{"success", true}, {"message", "Supprimé !"}})}};
}

// Reads one role down the whole model as text, so numbers and flags are compared as "2" or "true"
// in the same kind of list.
QStringList column(RowListModel* m, const char* role) {
    QStringList out;
    for (int i = 0; i < m->count(); ++i) out << m->value(i, role).toString();
    return out;
}

}  // namespace

// QObject comes first, as moc requires. The fixture supplies the backend, the recorded calls and
// the notices; the tests share them, so openLoaded() resets them for each screen.
class TestSecretaireJoursFeries : public QObject, test::SecretariatFixture {
    Q_OBJECT

    std::unique_ptr<Screen> openLoaded(DevJson procs = procedures(), const QString& role = test::kSecretary) {
        // Has to come before start(), which sends the loads. An empty role means no session.
        resetWith(role, std::move(procs));
        auto screen = std::make_unique<Screen>();
        screen->start();
        // Periods and vacation classes load separately, so both must have ended. The lambda takes
        // the bare return of the macro, which this function could not compile; a timeout is
        // recorded and the opening goes on.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(!screen->periodsLoading() && !screen->vacationsLoading(), 10000); }();
        test::settle();
        (void)QTest::qWaitFor([&] { return screen->classes()->count() > 0; }, 3000);  // the class list ends on its own
        // Forgets the loads, so that the tests count only their own requests. The result of the
        // wait above is dropped: without any class the opening still continues after at most three
        // seconds.
        m_backend.clearRequests();
        return screen;
    }
    // The calls after the loads, without the context steps.
    QStringList writes() const {
        // Reads are kept: savePeriod() expects to find the query for the year and the list read
        // again among these calls.
        QStringList out;
        for (const QString& c : calls())
            if (!c.startsWith(QLatin1String("set_app_context"))) out << c;
        return out;
    }
    // Both lists hold day, month and year in that order and must have three entries, since they
    // are indexed without a check. The texts go in as typed; nothing is trimmed or parsed here.
    static void fill(Screen& s, const QString& label, const QStringList& start, const QStringList& end) {
        s.setPeriodLabel(label);
        s.setStartDay(start[0]);
        s.setStartMonth(start[1]);
        s.setStartYear(start[2]);
        s.setEndDay(end[0]);
        s.setEndMonth(end[1]);
        s.setEndYear(end[2]);
    }
    // Call it before the action that asks. The answer is queued, so it runs after asked() has
    // returned, and the connection lasts as long as the question object.
    static void answerConfirm(Screen& s, bool yes) {
        QObject::connect(s.confirmQuestion(), &Question::asked, s.confirmQuestion(),
                         [q = s.confirmQuestion(), yes] { q->answer(yes); }, Qt::QueuedConnection);
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(startBackend());
        // The fixed date explains the 2025 expected in the year fields. No test here moves the
        // clock, so setting it once is enough.
        Clock::instance().setFake(test::utc(2025, 11, 5, 9, 0));
    }
    // The zone is put back here too, because shownDays() leaves early when a comparison fails.
    void cleanupTestCase() {
        stopWatching();
        Clock::instance().setReal();
        test::setDeviceTimeZone("UTC");
    }

    void parseDate_data() {
        QTest::addColumn<QString>("day");
        QTest::addColumn<QString>("month");
        QTest::addColumn<QString>("year");
        QTest::addColumn<QDate>("expected");  // invalid: unreadable
        QTest::newRow("plain") << "10" << "12" << "2025" << QDate(2025, 12, 10);
        // February 2025 has 28 days, so the 31st runs three days over and becomes 3 March.
        QTest::newRow("31 February carries") << "31" << "02" << "2025" << QDate(2025, 3, 3);
        // Months carry as well: the thirteenth month of 2025 is January 2026.
        QTest::newRow("month 13") << "5" << "13" << "2025" << QDate(2026, 1, 5);
        // Day 0 is the day before the 1st; in the leap year 2024 that is 29 February.
        QTest::newRow("day 0") << "0" << "3" << "2024" << QDate(2024, 2, 29);
        // Month 0 is the month before January, hence December of the previous year.
        QTest::newRow("month 0") << "1" << "0" << "2025" << QDate(2024, 12, 1);
        // Counting on below zero: day 0 of March 2025 is 28 February, so day -1 is the 27th.
        QTest::newRow("negative day") << "-1" << "3" << "2025" << QDate(2025, 2, 27);
        QTest::newRow("plus sign") << "+9" << "+1" << "+2025" << QDate(2025, 1, 9);
        QTest::newRow("blanks around") << " 7 " << "  1" << "2026 " << QDate(2026, 1, 7);
        // No century is added: 25 stays the year 25, which savePeriod() later sees sent as 0025.
        QTest::newRow("two-digit year") << "1" << "1" << "25" << QDate(25, 1, 1);
        QTest::newRow("year 1") << "1" << "1" << "1" << QDate(1, 1, 1);
        // The range is checked on the carried result: each field can be read, but the day falls
        // before 1 January of year 1.
        QTest::newRow("day before year 1") << "0" << "1" << "1" << QDate();
        QTest::newRow("year 0") << "15" << "6" << "0" << QDate();
        QTest::newRow("negative year") << "1" << "1" << "-5" << QDate();
        QTest::newRow("empty day") << "" << "1" << "2025" << QDate();
        QTest::newRow("blank month") << "1" << "  " << "2025" << QDate();
        QTest::newRow("letter") << "1a" << "1" << "2025" << QDate();
        // A sign is accepted only with digits after it, unlike the "-1" and "+9" above.
        QTest::newRow("sign alone") << "-" << "1" << "2025" << QDate();
        // Blanks are dropped at the ends only; one between digits makes the field unreadable.
        QTest::newRow("blank inside") << "1" << "1" << "20 25" << QDate();
        QTest::newRow("decimal") << "1.5" << "1" << "2025" << QDate();
    }
    void parseDate() {
        QFETCH(QString, day);
        QFETCH(QString, month);
        QFETCH(QString, year);
        QFETCH(QDate, expected);
        // An empty optional is turned into an invalid QDate, so readable and unreadable input
        // share one comparison. The method is static and needs neither a screen nor the backend.
        const auto got = Screen::parseDate(day, month, year);
        QCOMPARE(got.value_or(QDate()), expected);
    }

    // The checks in order, one notice each; nothing is written.
    void periodChecks_data() {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QStringList>("start");
        QTest::addColumn<QStringList>("end");
        QTest::addColumn<QString>("notice");
        const QString dates = QStringLiteral("Veuillez remplir correctement toutes les dates (JJ/MM/AAAA)");
        // Date and label are both wrong and only the date notice is expected, so the dates are
        // checked first.
        QTest::newRow("dates and label") << "" << QStringList{"", "12", "2025"} << QStringList{"10", "12", "2025"} << dates;
        QTest::newRow("letters") << "Noël" << QStringList{"10", "12", "2025"} << QStringList{"x", "12", "2025"} << dates;
        // Three readable numbers that carry to a day before year 1 get the same notice as letters
        // do.
        QTest::newRow("before year 1") << "Noël" << QStringList{"0", "1", "1"} << QStringList{"1", "1", "1"} << dates;
        // The label is judged after trimming, so three blanks count as empty.
        QTest::newRow("blank label") << "   " << QStringList{"10", "12", "2025"} << QStringList{"10", "12", "2025"}
                                     << "Veuillez entrer un libellé";
        QTest::newRow("end before start") << "Noël" << QStringList{"10", "12", "2025"} << QStringList{"09", "12", "2025"}
                                          << "La date de fin doit être après la date de début";
    }
    void periodChecks() {
        QFETCH(QString, label);
        QFETCH(QStringList, start);
        QFETCH(QStringList, end);
        QFETCH(QString, notice);
        auto screen = openLoaded();
        fill(*screen, label, start, end);
        screen->savePeriod();
        // A fixed wait, since a stopped save gives no end to wait for; it leaves time for an
        // unwanted request to show up.
        QTest::qWait(100);
        QCOMPARE(drainNotices(), QStringList{notice + kPlain});
        QCOMPARE(writes(), QStringList());
    }

    // A saved period: the year on four digits, the carried day, the trimmed label; the form is emptied and
    // the list read again (without its progress). A double press sends once.
    void savePeriod() {
        auto screen = openLoaded();
        // Both dates carry from 31 February to 3 March. The start year has two digits and the end
        // year four, so the request shows the padding: 0025-03-03 beside 2025-03-03.
        fill(*screen, QStringLiteral("  Rattrapage  "), {"31", "02", "25"}, {"31", "2", "2025"});
        screen->savePeriod();
        // Comes while the first save is still running, before the event loop has turned.
        screen->savePeriod();
        QTRY_VERIFY(!screen->savingPeriod());
        // Saving ends before the list has necessarily been asked for again, so the third call has
        // its own wait.
        QTRY_COMPARE(writes().size(), 3);
        // The active year has to be asked for first, because its id, y1, goes into the insert. The
        // list comes last so that it can include the new period.
        QCOMPARE(writes(), (QStringList{
            R"(query_active_school_year {"p_role":"Secretaire_Prefet","p_school_id":"s1","p_user_id":"u7"})",
            R"(insert_school_suspension {"p_role":"Secretaire_Prefet","p_school_id":"s1","p_user_id":"u7","p_school_year_id":"y1","p_label":"Rattrapage","p_start_date":"0025-03-03","p_end_date":"2025-03-03"})",
            R"(query_school_suspensions {"p_role":"Secretaire_Prefet","p_school_id":"s1","p_user_id":"u7"})"}));
        // The list is replaced without the progress of the first load.
        QVERIFY(!screen->periodsLoading());
        QCOMPARE(drainNotices(), QStringList{"Période enregistrée avec succès !" + kPlain});
        QCOMPARE(screen->periodLabel(), QString());
        // Four fields in one check: the joined text is empty only if each of them is.
        QCOMPARE(screen->startDay() + screen->startMonth() + screen->endDay() + screen->endMonth(), QString());
        // The years are not emptied but go back to the default; the start year had been typed as
        // 25.
        QCOMPARE(screen->startYear(), QStringLiteral("2025"));
        QCOMPARE(screen->endYear(), QStringLiteral("2025"));
    }

    void savePeriodFailures_data() {
        QTest::addColumn<QString>("year");    // reply of query_active_school_year
        QTest::addColumn<QString>("insert");  // reply of insert_school_suspension
        QTest::addColumn<QString>("notice");
        QTest::addColumn<bool>("inserted");
        const QString ok = R"({"body":null})";
        QTest::newRow("no active year") << R"({"body":[]})" << ok << "Aucune année scolaire active trouvée" << false;
        // A year row that has no id is treated like no year at all, since the insert could not
        // name it.
        QTest::newRow("year without id") << R"({"body":[{"label":"2025"}]})" << ok << "Aucune année scolaire active trouvée" << false;
        // An unrecognised code such as P0001 becomes UNKNOWN and keeps the backend's message in
        // the notice.
        QTest::newRow("year refused") << R"({"status":400,"error":{"code":"P0001","message":"non"}})" << ok
                                      << "Erreur lors de l'enregistrement : AppException(UNKNOWN): non" << false;
        // The code 42501 becomes FORBIDDEN with a fixed French text; the backend's own "x" is not
        // shown. The insert was sent, unlike in the rows above.
        QTest::newRow("insert refused") << R"({"body":[{"id":"y1"}]})" << R"({"status":403,"error":{"code":"42501","message":"x"}})"
                                        << "Erreur lors de l'enregistrement : AppException(FORBIDDEN): Accès refusé." << true;
    }
    void savePeriodFailures() {
        QFETCH(QString, year);
        QFETCH(QString, insert);
        QFETCH(QString, notice);
        QFETCH(bool, inserted);
        DevJson procs = procedures();
        // Set before the opening, which does not use these two procedures, so the lists still load
        // normally.
        procs["query_active_school_year"] = DevJson::parse(year.toStdString());
        procs["insert_school_suspension"] = DevJson::parse(insert.toStdString());
        auto screen = openLoaded(procs);
        fill(*screen, QStringLiteral("Noël"), {"20", "12", "2025"}, {"4", "1", "2026"});
        screen->savePeriod();
        QTRY_VERIFY(!screen->savingPeriod());
        QTest::qWait(50);
        QCOMPARE(drainNotices(), QStringList{notice + kPlain});
        QCOMPARE(procedureNames().contains(QStringLiteral("insert_school_suspension")), inserted);
        // After a failure there is nothing new to read, so the list is left as it is.
        QVERIFY(!procedureNames().contains(QStringLiteral("query_school_suspensions")));
        QCOMPARE(screen->periodLabel(), QStringLiteral("Noël"));  // the form keeps what was typed
        QCOMPARE(screen->endDay(), QStringLiteral("4"));
    }

    // The period cards' date lines; a bare day shows as itself in every zone, a time in Kinshasa's date.
    void shownDays_data() {
        QTest::addColumn<QByteArray>("zone");
        for (const QByteArray& zone : test::deviceTimeZones()) QTest::newRow(zone.constData()) << zone;
        // Zones well to the east and west of Kinshasa: a bare day turned into a moment in one zone
        // and read in another would slip to a neighbouring date.
        QTest::newRow("Asia/Tokyo") << QByteArray("Asia/Tokyo");
        QTest::newRow("America/New_York") << QByteArray("America/New_York");
    }
    void shownDays() {
        QFETCH(QByteArray, zone);
        // Set before the screen is built, so that loading, formatting and the date picker all work
        // in the zone under test.
        test::setDeviceTimeZone(zone);
        auto screen = openLoaded();
        QCOMPARE(column(screen->periods(), "label"), (QStringList{"Noël", "Sans libellé", "Sans fin"}));
        // A range gives "Du … au …", equal days give the day alone, and a period without an end
        // gives an empty line.
        QCOMPARE(column(screen->periods(), "dateLine"), (QStringList{"Du 20/12/2025 au 04/01/2026", "10/12/2025", ""}));
        QCOMPARE(Screen::formatDate(QStringLiteral("2025-12-10")), QStringLiteral("10/12/2025"));
        // 23:30 UTC on the 9th is 00:30 on the 10th in Kinshasa, so the date moves on even where
        // the device is further west.
        QCOMPARE(Screen::formatDate(QStringLiteral("2025-12-09T23:30:00Z")), QStringLiteral("10/12/2025"));
        // Text that is no date is shown unchanged instead of being dropped.
        QCOMPARE(Screen::formatDate(QStringLiteral("demain")), QStringLiteral("demain"));
        QCOMPARE(Screen::formatDate(std::nullopt), QString());
        // The first row shown is v3, because "A classe" leads the groups, and not v1, the first in
        // the reply.
        QCOMPARE(column(screen->vacationSessions(), "dateText").first(), QStringLiteral("24/12/2025"));
        // The picked day shows as itself too.
        QObject::connect(screen->datePicker(), &DateQuestion::asked, screen->datePicker(), [p = screen->datePicker()] {
            p->calendar()->setSelectedDay(QDate(2025, 12, 10));
            p->accept();
        }, Qt::QueuedConnection);
        QCOMPARE(screen->chosenDayText(), QStringLiteral("Choisir une date"));
        // Raises asked(); the queued handler above then picks the day and accepts, which is why it
        // had to be connected earlier.
        screen->pickDay();
        QTRY_VERIFY(screen->hasChosenDay());
        QCOMPARE(screen->chosenDayText(), QStringLiteral("10/12/2025"));
        test::setDeviceTimeZone("UTC");
    }

    // Groups in UTF-16 order (capitals, then small letters, then an accented capital), reply order inside.
    void groupOrder() {
        auto screen = openLoaded();
        RowListModel* m = screen->vacationSessions();
        // The first letters decide: A is 0x41, C 0x43, b 0x62 and É 0xC9. The class without a name
        // is sorted by its replacement text, "Classe inconnue". An order by language would put
        // Élite elsewhere.
        QCOMPARE(column(m, "className"),
                 (QStringList{"A classe", "A classe", "Classe inconnue", "b classe", "b classe", "Élite"}));
        // Inside a group the sort must be stable: v3 stays before v6 and v1 before v4, as they
        // came.
        QCOMPARE(column(m, "sessionId"), (QStringList{"v3", "v6", "v5", "v1", "v4", "v2"}));
        // The size of the group is repeated on each of its rows, so a view can write the heading
        // from whichever row comes first.
        QCOMPARE(column(m, "groupCount"), (QStringList{"2", "2", "1", "2", "2", "1"}));
        // True where the class name differs from the row above; these are the rows that open a
        // group.
        QCOMPARE(column(m, "firstOfGroup"), (QStringList{"true", "false", "true", "true", "false", "true"}));
        // An absent holiday label and an empty one look the same to the view.
        QCOMPARE(column(m, "holidayLabel"), (QStringList{"", "Noël", "Noël", "Noël", "", "Noël"}));
        QCOMPARE(column(m, "label"), (QStringList{"A1", "A2", "Sans classe", "B1", "Sans libellé", "E1"}));
    }

    // Load failures are silent and end the progress; a null list is empty; with no session nothing is asked.
    void loads_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("reply");  // of both lists
        // -1 means that the number of periods is not compared for that row.
        QTest::addColumn<int>("periods");
        QTest::addColumn<int>("sessions");
        QTest::newRow("refused") << test::kSecretary << R"({"status":500,"error":{"message":"boom"}})" << 0 << 0;
        QTest::newRow("html") << test::kSecretary << R"({"status":502,"raw":"<html/>","content_type":"text/html"})" << 0 << 0;
        QTest::newRow("null") << test::kSecretary << R"({"body":null})" << -1 << 0;
        // The reply holds a row on purpose: were it asked for without a session, the counts would
        // not be 0.
        QTest::newRow("no session") << QString() << R"({"body":[{"id":"x"}]})" << 0 << 0;
    }
    void loads() {
        QFETCH(QString, role);
        QFETCH(QString, reply);
        QFETCH(int, periods);
        QFETCH(int, sessions);
        DevJson procs = procedures();
        // Both lists get the same reply, so one row covers the two loads.
        procs["query_school_suspensions"] = DevJson::parse(reply.toStdString());
        procs["get_all_vacation_sessions"] = DevJson::parse(reply.toStdString());
        auto screen = openLoaded(procs, role);
        if (periods >= 0) QCOMPARE(screen->periods()->count(), periods);
        QCOMPARE(screen->vacationSessions()->count(), sessions);
        QCOMPARE(drainNotices(), QStringList());
    }

    // The vacation sheet: the checks keep it open; every reply of the backend closes it first.
    void addVacationChecks() {
        auto screen = openLoaded();
        screen->showAddVacationSessionDialog();
        QVERIFY(screen->sheetOpen());
        // Each press meets the next check: first no class, then no date, then a blank label. The
        // three notices below therefore also fix the order of the checks.
        screen->addVacationSession();
        screen->setChosenClassIndex(0);
        screen->addVacationSession();
        QObject::connect(screen->datePicker(), &DateQuestion::asked, screen->datePicker(), [p = screen->datePicker()] {
            p->calendar()->setSelectedDay(QDate(2025, 12, 22));
            p->accept();
        }, Qt::QueuedConnection);
        screen->pickDay();
        QTRY_VERIFY(screen->hasChosenDay());
        // Two blanks count as no label, as for the periods.
        screen->setVacationLabel(QStringLiteral("  "));
        screen->addVacationSession();
        QTest::qWait(50);
        QCOMPARE(drainNotices(), (QStringList{"Veuillez sélectionner une classe" + kPlain,
                                              "Veuillez sélectionner une date" + kPlain,
                                              "Veuillez entrer un libellé" + kPlain}));
        QVERIFY(screen->sheetOpen());
        QCOMPARE(writes(), QStringList());
    }

    void addVacationOutcomes_data() {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("notice");  // empty: the "Date invalide" dialog
        QTest::addColumn<bool>("reloaded");
        QTest::newRow("success") << R"({"body":{"success":true,"holiday_label":"Noël"}})"
                                 << "Cours enregistré dans la période : Noël" + kSuccess << true;
        // A success without a holiday label falls back to a general wording in the notice.
        QTest::newRow("success without label") << R"({"body":{"success":true}})"
                                               << "Cours enregistré dans la période : période de vacances" + kSuccess << true;
        // This code is the one refusal answered by a dialog; its "message" is not shown.
        QTest::newRow("not in holiday") << R"({"body":{"success":false,"error_code":"DATE_NOT_IN_HOLIDAY","message":"x"}})"
                                        << QString() << false;
        QTest::newRow("refused with message") << R"({"body":{"success":false,"error_code":"CONFLICT","message":"Déjà un cours"}})"
                                              << "Déjà un cours" + kError << false;
        // Only the boolean true counts as success; the text "true" is handled as a refusal.
        QTest::newRow("success as text") << R"({"body":{"success":"true","message":"Pas un succès"}})"
                                         << "Pas un succès" + kError << false;
        // An empty reply and a failed call have different notices: only the second speaks of the
        // network.
        QTest::newRow("no reply") << R"({"body":null})" << "Erreur lors de l'enregistrement" + kError << false;
        QTest::newRow("call fails") << R"({"status":500,"error":{"message":"boom"}})"
                                    << "Erreur réseau lors de l'enregistrement" + kError << false;
    }
    void addVacationOutcomes() {
        QFETCH(QString, reply);
        QFETCH(QString, notice);
        QFETCH(bool, reloaded);
        DevJson procs = procedures();
        procs["create_vacation_session"] = DevJson::parse(reply.toStdString());
        auto screen = openLoaded(procs);
        screen->showAddVacationSessionDialog();
        // Index 1 is c2, the id expected in the request.
        screen->setChosenClassIndex(1);
        QObject::connect(screen->datePicker(), &DateQuestion::asked, screen->datePicker(), [p = screen->datePicker()] {
            p->calendar()->setSelectedDay(QDate(2025, 12, 9));
            p->accept();
        }, Qt::QueuedConnection);
        screen->pickDay();
        QTRY_VERIFY(screen->hasChosenDay());
        screen->setVacationLabel(QStringLiteral(" Chimie "));
        // Must be listening before the save, as the dialog may be asked for as soon as the reply
        // is in.
        QSignalSpy dialogs(screen->dateInvalidQuestion(), &Question::asked);
        screen->addVacationSession();
        screen->addVacationSession();  // a second press while the first runs sends nothing
        QTRY_VERIFY(!screen->savingVacation());
        QTest::qWait(50);
        QStringList sent = writes();
        // Compared as exact text, so the order of the keys matters; this call lists them
        // alphabetically, unlike the period calls. The label has lost its outer blanks.
        QCOMPARE(sent.value(0), QStringLiteral(R"(create_vacation_session {"p_class_id":"c2","p_created_by":"u7","p_label":"Chimie","p_role":"Secretaire_Prefet","p_school_id":"s1","p_session_date":"2025-12-09"})"));
        // The second call after a success is the vacation list read again; a refusal sends the
        // creation alone.
        QCOMPARE(sent.size(), reloaded ? 2 : 1);
        QVERIFY(!screen->sheetOpen());
        if (notice.isEmpty()) {
            QCOMPARE(dialogs.count(), 1);
            const QVariantMap r = screen->dateInvalidQuestion()->request();
            QCOMPARE(r.value("title").toString(), QStringLiteral("Date invalide"));
            QCOMPARE(r.value("text").toString(),
                     QStringLiteral("La date sélectionnée (09/12/2025) ne correspond à aucune période de vacances enregistrée "
                                    "pour votre école.\n\nVeuillez choisir une date comprise dans une période de vacances."));
            QCOMPARE(r.value("buttonText").toString(), QStringLiteral("Compris"));
            screen->dateInvalidQuestion()->answer(true);
            QCOMPARE(drainNotices(), QStringList());
            QVERIFY(screen->hasChosenDay());  // a refusal keeps the choice
        } else {
            QCOMPARE(dialogs.count(), 0);
            QCOMPARE(drainNotices(), QStringList{notice});
            // A refusal keeps the picked day so that the user can correct the entry and send it
            // again.
            QCOMPARE(screen->hasChosenDay(), !reloaded);  // a success empties the form
        }
    }

    // A swiped vacation class: a refused confirmation keeps it; an unsuccessful deletion brings it back at once.
    void deleteVacationOutcomes_data() {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<bool>("gone");
        QTest::newRow("success") << R"({"body":{"success":true,"message":"Supprimé !"}})" << "Supprimé !" + kSuccess << true;
        QTest::newRow("success without message") << R"({"body":{"success":true}})" << "Cours supprimé" + kSuccess << true;
        QTest::newRow("refused") << R"({"body":{"success":false,"message":"Cours déjà passé"}})" << "Cours déjà passé" + kError << false;
        QTest::newRow("refused without message") << R"({"body":{"success":false}})" << "Erreur lors de la suppression" + kError << false;
        QTest::newRow("no reply") << R"({"body":null})" << "Erreur lors de la suppression" + kError << false;
        QTest::newRow("call fails") << R"({"status":500,"error":{"message":"boom"}})"
                                    << "Erreur réseau lors de la suppression" + kError << false;
    }
    void deleteVacationOutcomes() {
        QFETCH(QString, reply);
        QFETCH(QString, notice);
        QFETCH(bool, gone);
        DevJson procs = procedures();
        DevJson del = DevJson::parse(reply.toStdString());
        // The delay keeps the deletion running long enough to look at the list while the row is
        // hidden.
        del["delay_ms"] = 200;
        procs["delete_vacation_session"] = del;
        auto screen = openLoaded(procs);
        // After a success the list is read again: the stand-in answers without the deleted row.
        DevJson rest = sessions();
        // v3 is third in the reply but row 0 on the screen, since the groups are sorted.
        rest.erase(rest.begin() + 2);
        // Changed only after the opening, so that v3 is in the first list and, after a success,
        // absent from the next one.
        m_backend.setProcedure("get_all_vacation_sessions", gone ? body(rest) : body(sessions()));
        QSignalSpy settled(screen.get(), &Screen::swipeSettled);
        answerConfirm(*screen, true);
        // Kept to show that a failed deletion puts the row back in its old place, not merely
        // somewhere in the list.
        const QStringList before = column(screen->vacationSessions(), "sessionId");
        screen->deleteVacationSession(0);  // v3
        // Emitted once the question has been answered, while the delayed reply is still on its
        // way; the next check depends on that gap.
        QTRY_COMPARE(settled.count(), 1);
        QVERIFY(!column(screen->vacationSessions(), "sessionId").contains(QStringLiteral("v3")));  // hidden while it runs
        // A success is complete only with its second call, the new list; a failure ends with the
        // notice alone.
        QTRY_VERIFY_WITH_TIMEOUT(!m_notices.isEmpty() && writes().size() >= (gone ? 2 : 1), 5000);
        QTest::qWait(100);
        QCOMPARE(writes().value(0), QStringLiteral(R"(delete_vacation_session {"p_school_id":"s1","p_session_id":"v3","p_user_id":"u7"})"));
        QCOMPARE(column(screen->vacationSessions(), "sessionId").contains(QStringLiteral("v3")), !gone);
        if (!gone) QCOMPARE(column(screen->vacationSessions(), "sessionId"), before);
        QCOMPARE(drainNotices(), QStringList{notice});
    }

    void deleteVacationCancelled() {
        auto screen = openLoaded();
        QSignalSpy settled(screen.get(), &Screen::swipeSettled);
        answerConfirm(*screen, false);
        // Row 1 is v6, inside a group of two; cancelling must leave all six rows.
        screen->deleteVacationSession(1);
        // A refusal settles the swipe too, so the view can bring the row back.
        QTRY_COMPARE(settled.count(), 1);
        QTest::qWait(50);
        QCOMPARE(screen->vacationSessions()->count(), 6);
        QCOMPARE(writes(), QStringList());
        QCOMPARE(screen->confirmQuestion()->request().value("text").toString(),
                 QStringLiteral("Voulez-vous vraiment supprimer ce cours de vacances ?"));
    }

    void deletePeriod_data() {
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("notice");
        QTest::newRow("cancelled") << false << R"({"body":null})" << QString();
        QTest::newRow("deleted") << true << R"({"body":null})" << "Période supprimée" + kPlain;
        // The code PGRST116 becomes NOT_FOUND with its fixed text, which the notice shows after
        // the general wording.
        QTest::newRow("refused") << true << R"({"status":404,"error":{"code":"PGRST116","message":"none"}})"
                                 << "Erreur lors de la suppression : AppException(NOT_FOUND): Donnée introuvable." + kPlain;
    }
    void deletePeriod() {
        QFETCH(bool, yes);
        QFETCH(QString, reply);
        QFETCH(QString, notice);
        DevJson procs = procedures();
        procs["delete_school_suspension"] = DevJson::parse(reply.toStdString());
        auto screen = openLoaded(procs);
        answerConfirm(*screen, yes);
        screen->deletePeriod(0);
        // A fixed wait, because the cancelled row produces neither a request nor a notice to wait
        // for.
        QTest::qWait(300);
        QCOMPARE(screen->confirmQuestion()->request().value("text").toString(),
                 QStringLiteral("Voulez-vous vraiment supprimer cette période ?"));
        if (!yes) {
            QCOMPARE(writes(), QStringList());
            QCOMPARE(drainNotices(), QStringList());
            return;
        }
        // Row 0 is p1: the periods keep the order of the reply, unlike the vacation classes.
        QCOMPARE(writes().value(0), QStringLiteral(R"(delete_school_suspension {"p_role":"Secretaire_Prefet","p_school_id":"s1","p_user_id":"u7","p_suspension_id":"p1"})"));
        // Only the success notice begins with "Période", and only then is the list read again as a
        // second call.
        QCOMPARE(writes().size(), notice.startsWith(QStringLiteral("Période")) ? 2 : 1);
        QCOMPARE(drainNotices(), QStringList{notice});
    }

    // "Même jour" copies the first day's fields; the year fields start on the device's current year.
    void sameDayAndDefaultYear() {
        auto screen = openLoaded();
        QCOMPARE(screen->startYear(), QStringLiteral("2025"));
        // The end fields are emptied first, the year included, so what is found in them afterwards
        // can only come from the copy.
        fill(*screen, QStringLiteral("x"), {"3", "4", "2026"}, {"", "", ""});
        screen->setSingleDay();
        // The texts are copied as typed: "3" and "4" are not padded to two digits.
        QCOMPARE(screen->endDay() + '/' + screen->endMonth() + '/' + screen->endYear(), QStringLiteral("3/4/2026"));
    }
};

// The .moc file is included after this because the Q_OBJECT class lives in a source file; without
// it the meta-object code would not be linked.
QTEST_MAIN(TestSecretaireJoursFeries)
#include "tst_secretaire_jours_feries_screen.moc"

// The classes, students and blocking screens' models against the stand-in backend: the requests in order,
// what each tile, card and button shows or sends, and every notice.
#include "core/app_exception.h"
#include "platform/error_text.h"
#include "routing/page_stack.h"
#include "screens/shared/classes_screen.h"
#include "screens/shared/student_card_dialog.h"
#include "screens/shared/students_block_list_screen.h"
#include "screens/shared/students_list_screen.h"
#include "support/desktop_double.h"

#include "shared_lists_fixture.h"

#include <QSignalSpy>
#include <QTest>

using namespace tavrin;
using namespace std::chrono_literals;
using dev::DevJson;

namespace {

// The default role of reset(). It is an administrative one, so a missing set of tabs points to the
// load and not to the role.
const QString kDirector = QStringLiteral("Directeur_Discipline");

// One row for each shape of field: complete, without an id, a numeric id with a null name, an
// empty name, and a numeric name beside an unknown key. The screen must keep all five, since one
// odd field is no reason to drop a class or to fail the load.
DevJson classRows() {
    return DevJson::parse(R"([{"id":"c1","nom":"6ème A"},{"nom":"Sans identifiant"},{"id":12,"nom":null},
                              {"id":"c3","nom":""},{"id":"c4","nom":7,"code":"X"}])");
}

// The rows cover a full student, one whose fields are blank or empty, one with missing keys and a
// numeric matricule, and one with nulls and a phone number holding "?" and "#". The tile and card
// tests refer to them by position, so a new row belongs at the end, and the counts of 4 have to
// follow.
DevJson studentRows() {
    return DevJson::parse(R"([
      {"id":"e1","name":"Jean  Kabila","matricule":"M-01","adresse":"12 av. Lumumba","telephone_parent":" 0812 345 "},
      {"id":"e2","name":"   ","matricule":"","adresse":"  ","telephone_parent":"   "},
      {"id":"e3","matricule":2031,"telephone_parent":null},
      {"id":"e4","name":"élodie","matricule":null,"adresse":null,"telephone_parent":"+243?81#2"}
    ])");
}

// The rows mix two spellings of the keys, "student_id" or "id" and "student_name" or "name", with
// a null status, a status in another case and a row without any id. Tests address them by index: 0
// is active, 1 inactive, 2 has the numeric id, 3 the capitalised status, 4 no id.
DevJson statusRows() {
    return DevJson::parse(R"([
      {"student_id":"s1","student_name":"Awa Mbuyi","matricule":"M1","status":"active"},
      {"id":"s2","name":"Paul Ilunga","status":"inactive"},
      {"student_id":5,"status":null},
      {"student_id":"s4","student_name":null,"name":"Grace","matricule":"","status":"Active"},
      {"student_name":"Sans id","status":"active"}
    ])");
}

// Wraps rows as a successful scripted reply. A delay of 0 leaves the key out, so the backend
// answers at once; a positive one holds the answer back for that many milliseconds and keeps the
// request in flight.
DevJson body(DevJson rows, int delayMs = 0) {
    DevJson reply{{"body", std::move(rows)}};
    if (delayMs) reply["delay_ms"] = delayMs;
    return reply;
}

// A refusal in the backend's error format. The toggle test expects its message text in the notice,
// while the loads show a fixed text instead.
DevJson refusal() {
    return {{"status", 400}, {"error", {{"code", "P0001"}, {"message", "Refusé par le serveur"}}}};
}

// Works for any screen with a loading() flag. Call it once loading is known to be true, after
// construction and start() or right after reload(); otherwise it passes at once on the previous
// load. The settling afterwards lets work queued behind the flag finish, such as a notice.
template <typename Screen>
void waitLoaded(Screen& screen) {
    QTRY_VERIFY_WITH_TIMEOUT(!screen.loading(), 10000);
    test::settle();
}

}  // namespace

// QObject stays the first base, as moc requires. The usual course of a test is to script a reply
// by procedure name, drive one of the three screen states, then compare calls() or
// procedureNames() with the expected requests and drainNotices() with the expected notices.
class TestClassesScreen : public QObject, test::SharedListsFixture {
    Q_OBJECT

    void reset(const QString& role = kDirector) {
        // Scripts a good answer for each procedure the three screens call, so a test replaces just
        // the one it is about. resetAll() adds "set_app_context" itself and empties the request
        // log and the collected notices, so this may be called again inside a test to change the
        // role.
        resetAll(role, {{"get_classes_by_school", body(classRows())},
                        {"query_students_by_class", body(studentRows())},
                        {"admin_get_students_status_list", body(statusRows())},
                        {"admin_toggle_student_status", body(nullptr)}});
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(startBackend());
        // drainNotices() moves this clock in steps of 4.1 s, so the clock is settable for the
        // whole class. QTest::qWait and the QTRY macros still take real time.
        Clock::instance().setFake(test::utc(2026, 3, 5, 9, 0));
    }
    void init() { reset(); }
    // Ends the watch and empties the notice host, so that a notice of one test cannot be collected
    // by the next.
    void cleanup() { stopWatching(); }
    // The clock is shared by the whole process, so it is handed back to real time.
    void cleanupTestCase() { Clock::instance().setReal(); }

    // The tabs come with the administrative roles only, from a successful load.
    void tabsByRole_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("admin");
        QTest::newRow("director of discipline") << kDirector << true;
        QTest::newRow("secretary") << QStringLiteral("Secretaire_Prefet") << true;
        // The accented spelling of the secretary's role is accepted beside the plain one.
        QTest::newRow("secretary, accented") << QStringLiteral("Secrétaire_Préfet") << true;
        QTest::newRow("super admin") << QStringLiteral("Super_Admin") << true;
        QTest::newRow("supervisor") << QStringLiteral("Surveillant") << false;
        QTest::newRow("teacher") << QStringLiteral("Professeur") << false;
        // Roles are compared with their case: the lower-case form of an administrative role gets
        // no tabs.
        QTest::newRow("case differs") << QStringLiteral("directeur_discipline") << false;
    }
    void tabsByRole() {
        QFETCH(QString, role);
        QFETCH(bool, admin);
        // init() has stored a director's session; this replaces it with the role of the row before
        // the screen reads it.
        reset(role);
        ClassesScreenState screen;
        QVERIFY(screen.loading());
        screen.start();
        waitLoaded(screen);
        QCOMPARE(screen.isAdmin(), admin);
        // The context request must come first and name the same user, role and school as the
        // listing. The comparison is on the dumped JSON, so the order of the keys counts too.
        QCOMPARE(calls(), (QStringList{context(role),
                                       QStringLiteral(R"(get_classes_by_school {"p_role":"%1","p_school_id":"s1","p_user_id":"u7"})")
                                           .arg(role)}));
        QCOMPARE(drainNotices(), QStringList());
    }

    // A failed first load shows the notice and no tabs; a pull-down on the empty view loads again.
    void failedFirstLoadThenPullDown_data() {
        // Two replies carry an error status, one of them with a body that is not JSON. The other
        // two carry none but have the wrong shape: an object instead of a list, and a list whose
        // second element is a text. The last shows that one bad element fails the whole load,
        // although the first element is valid.
        QTest::addColumn<QString>("failure");
        QTest::newRow("backend error") << QStringLiteral(R"({"status":400,"error":{"code":"42501","message":"x"}})");
        QTest::newRow("html page") << QStringLiteral(R"({"status":502,"raw":"<html>","content_type":"text/html"})");
        QTest::newRow("object reply") << QStringLiteral(R"({"body":{"id":"c1"}})");
        QTest::newRow("list with a text") << QStringLiteral(R"({"body":[{"id":"c1"},"c2"]})");
    }
    void failedFirstLoadThenPullDown() {
        QFETCH(QString, failure);
        m_backend.setProcedure("get_classes_by_school", DevJson::parse(failure.toStdString()));
        ClassesScreenState screen;
        screen.start();
        waitLoaded(screen);
        // The role is the director's, so the tabs are missing just because no load has succeeded
        // yet.
        QVERIFY(!screen.isAdmin());
        QCOMPARE(screen.classes()->count(), 0);
        QCOMPARE(drainNotices(), QStringList{QStringLiteral("Erreur de chargement des classes|") + test::errorColour()});

        m_backend.setProcedure("get_classes_by_school", body(classRows()));
        screen.reload();
        // reload() raises the flag before it returns, so the wait that follows cannot end on the
        // state of the failed load.
        QVERIFY(screen.loading());
        waitLoaded(screen);
        QVERIFY(screen.isAdmin());
        QCOMPARE(screen.classes()->count(), 5);
        // Each load sends its own context request; the context of an earlier load is not reused.
        QCOMPARE(procedureNames(), (QStringList{"set_app_context", "get_classes_by_school", "set_app_context",
                                                "get_classes_by_school"}));

        // A later failure keeps the rows and the tabs.
        m_backend.setProcedure("get_classes_by_school", DevJson::parse(failure.toStdString()));
        // drainNotices() returns everything gathered since the last clearing. Without this line
        // the notice of the first failure would be counted again.
        m_notices.clear();
        screen.reload();
        waitLoaded(screen);
        QVERIFY(screen.isAdmin());
        QCOMPARE(screen.classes()->count(), 5);
        QCOMPARE(drainNotices(), QStringList{QStringLiteral("Erreur de chargement des classes|") + test::errorColour()});
    }

    // Each class tile's name, and what its tap pushes in either tab.
    void classTiles() {
        // The page stack is one instance for the whole process, so the host flag is set here and
        // taken back at the end of the test.
        PageStack::instance().setHostShown(true);
        QSignalSpy pushed(&PageStack::instance(), &PageStack::pushRequested);
        ClassesScreenState screen;
        screen.start();
        waitLoaded(screen);
        // A missing id becomes an empty text and the number 12 becomes "12".
        const QStringList ids{"c1", "", "12", "c3", "c4"};
        // A null name is replaced by "Classe", but an empty one stays empty: the fallback is for
        // null and not for blank text. The number 7 is shown as "7".
        const QStringList names{QStringLiteral("6ème A"), QStringLiteral("Sans identifiant"), QStringLiteral("Classe"),
                                QString(), QStringLiteral("7")};
        QCOMPARE(screen.classes()->count(), 5);
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(screen.classes()->value(i, "classId").toString(), ids[i]);
            QCOMPARE(screen.classes()->value(i, "name").toString(), names[i]);
        }
        // The second argument picks the tab: false opens the students list, true the blocking
        // list. Row 1 has no id and is still opened, with an empty classId.
        QVERIFY(screen.openClass(1, false));
        QVERIFY(screen.openClass(2, true));
        // The five rows end at index 4, so index 5 is out of range. It must give false and push
        // nothing, which is why the count below is 2.
        QVERIFY(!screen.openClass(5, true));
        QCOMPARE(pushed.count(), 2);
        QVERIFY(pushed[0][0].toUrl().toString().endsWith(QStringLiteral("screens/shared/StudentsListScreen.qml")));
        QCOMPARE(pushed[0][1].toMap(), (QVariantMap{{"classId", QString()}, {"className", QStringLiteral("Sans identifiant")}}));
        QVERIFY(pushed[1][0].toUrl().toString().endsWith(QStringLiteral("screens/shared/StudentsBlockListScreen.qml")));
        QCOMPARE(pushed[1][1].toMap(), (QVariantMap{{"classId", QStringLiteral("12")}, {"className", QStringLiteral("Classe")}}));
        PageStack::instance().setHostShown(false);
    }

    // Null counts as an empty list; without a session nothing is asked. Both end on the empty view, silently.
    void emptyEndings_data() {
        QTest::addColumn<bool>("withSession");
        QTest::newRow("null reply") << true;
        QTest::newRow("no session") << false;
    }
    void emptyEndings() {
        QFETCH(bool, withSession);
        // Removes the session that init() stored. The screens read the session from the store when
        // they load, so this has to come before start().
        if (!withSession) m_store->entries.clear();
        // Just the classes get the null reply. The students and statuses keep their usual rows,
        // hence the counts of 4 and 5 below when there is a session.
        m_backend.setProcedure("get_classes_by_school", body(nullptr));
        ClassesScreenState classes;
        StudentsListScreenState students;
        StudentsBlockListScreenState statuses;
        classes.start();
        students.start();
        statuses.start();
        waitLoaded(classes);
        waitLoaded(students);
        waitLoaded(statuses);
        QCOMPARE(classes.classes()->count(), 0);
        QCOMPARE(classes.isAdmin(), withSession);  // an empty list is a successful load
        QCOMPARE(students.students()->count(), withSession ? 4 : 0);
        QCOMPARE(statuses.students()->count(), withSession ? 5 : 0);
        // Without a session even the context request must be absent, so the log is compared as a
        // whole.
        if (!withSession) QCOMPARE(calls(), QStringList());
        QCOMPARE(drainNotices(), QStringList());
    }

    // A screen closed during its request: nothing changes, nothing shows, nothing crashes.
    void closedDuringItsRequest_data() {
        QTest::addColumn<int>("which");
        QTest::newRow("classes") << 0;
        QTest::newRow("students") << 1;
        QTest::newRow("statuses") << 2;
        // The same screen as the row before, but with a refusal: the error path must not show its
        // notice for a closed screen either.
        QTest::newRow("statuses, failing") << 3;
    }
    void closedDuringItsRequest() {
        QFETCH(int, which);
        // Indexed by the row's number; the last two entries are equal because both rows open the
        // blocking screen.
        const char* procedure[] = {"get_classes_by_school", "query_students_by_class", "admin_get_students_status_list",
                                   "admin_get_students_status_list"};
        // The class rows serve for each successful case. Their content does not matter, since the
        // screen is gone before the answer could be used.
        DevJson reply = which == 3 ? refusal() : body(classRows());
        reply["delay_ms"] = 300;
        m_backend.setProcedure(procedure[which], reply);
        std::unique_ptr<ScreenState> screen;
        if (which == 0) screen = std::make_unique<ClassesScreenState>();
        else if (which == 1) screen = std::make_unique<StudentsListScreenState>();
        else screen = std::make_unique<StudentsBlockListScreenState>();
        screen->start();
        // Waits until the backend has the request. Destroying the screen sooner would test one
        // closed before it asked anything.
        QTRY_VERIFY(procedureNames().contains(QString::fromLatin1(procedure[which])));
        screen.reset();
        // The answer is held back for 300 ms, so 500 ms lets it arrive while no screen is left to
        // take it.
        QTest::qWait(500);
        QCOMPARE(drainNotices(), QStringList());
    }

    // The students list: numbers, initials, names and matricules as shown, and the request.
    void studentTiles() {
        StudentsListScreenState screen;
        // The id is set before start(), because the load sends it as p_class_id.
        screen.setClassId(QStringLiteral("c1"));
        screen.setClassName(QStringLiteral("6ème A"));
        screen.start();
        waitLoaded(screen);
        QCOMPARE(calls(), (QStringList{context(kDirector),
                                       QStringLiteral(R"(query_students_by_class {"p_class_id":"c1","p_role":"Directeur_Discipline","p_school_id":"s1","p_user_id":"u7"})")}));
        RowListModel* rows = screen.students();
        QCOMPARE(rows->count(), 4);
        const QStringList numbers{"1.", "2.", "3.", "4."};
        // Blank and missing names both give "?". A single word gives one letter, and "élodie"
        // shows that an accented letter is raised to a capital too.
        const QStringList initials{"JK", "?", "?", QStringLiteral("É")};
        // Names are shown as received, double space and blanks included; a missing name gives an
        // empty text and no placeholder.
        const QStringList names{QStringLiteral("Jean  Kabila"), QStringLiteral("   "), QString(), QStringLiteral("élodie")};
        // The numeric matricule 2031 becomes text and the null one becomes empty. The dash seen on
        // the card is added there and not in the list.
        const QStringList matricules{"M-01", "", "2031", ""};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(rows->value(i, "number").toString(), numbers[i]);
            QCOMPARE(rows->value(i, "initials").toString(), initials[i]);
            QCOMPARE(rows->value(i, "name").toString(), names[i]);
            QCOMPARE(rows->value(i, "matricule").toString(), matricules[i]);
        }
    }

    // A static function, so no screen or request is needed for these rows.
    void studentInitials_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("initials");
        QTest::newRow("empty") << QString() << "?";
        QTest::newRow("blanks") << "   " << "?";
        QTest::newRow("one word") << "kabila" << "K";
        // The leading blank and the double space make no empty words. The words are "jean", "marc"
        // and "kabila", and the first two are taken, giving "JM" and not "JK".
        QTest::newRow("three words") << " jean  marc kabila" << "JM";
    }
    void studentInitials() {
        QFETCH(QString, name);
        QFETCH(QString, initials);
        QCOMPARE(StudentsListScreenState::getInitials(name), initials);
    }

    // The notice has a fixed text: the backend's own message "Refusé par le serveur" does not
    // reach the user here, unlike after a refused toggle.
    void studentsLoadFailure() {
        m_backend.setProcedure("query_students_by_class", refusal());
        StudentsListScreenState screen;
        screen.start();
        waitLoaded(screen);
        QCOMPARE(drainNotices(), QStringList{QStringLiteral("Erreur de chargement des élèves|") + test::errorColour()});
        QCOMPARE(screen.students()->count(), 0);
    }

    // The card of each student: fallbacks, values shown unchanged, the copy and the "tel" link through the
    // desktop double (built from its parts, so "?" and "#" stay in the number).
    void studentCards_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("initials");
        QTest::addColumn<QString>("matricule");
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("hasAddress");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<bool>("hasPhone");
        // The blanks around the number are kept in the text shown, in the copy and in the link.
        QTest::newRow("everything") << 0 << "JK" << "M-01" << "12 av. Lumumba" << true << " 0812 345 " << true;
        // A field made of blanks counts as absent: the card shows its placeholder, and
        // hasAddress() and hasPhone() are false, which also turns off copying and dialling.
        QTest::newRow("blanks") << 1 << "?" << QStringLiteral("—") << QStringLiteral("Non renseignée") << false
                                << QStringLiteral("Non renseigné") << false;
        QTest::newRow("missing and null") << 2 << "?" << "2031" << QStringLiteral("Non renseignée") << false
                                          << QStringLiteral("Non renseigné") << false;
        QTest::newRow("question mark and hash") << 3 << QStringLiteral("É") << QStringLiteral("—")
                                                << QStringLiteral("Non renseignée") << false << "+243?81#2" << true;
    }
    void studentCards() {
        QFETCH(int, row);
        QFETCH(QString, initials);
        QFETCH(QString, matricule);
        QFETCH(QString, address);
        QFETCH(bool, hasAddress);
        QFETCH(QString, phone);
        QFETCH(bool, hasPhone);
        // Takes the place of the real desktop for this test, so the clipboard text and the opened
        // links are recorded instead of reaching the system.
        test::RecordingDesktopScope desktop;
        StudentsListScreenState screen;
        screen.start();
        waitLoaded(screen);
        QSignalSpy opened(&screen, &StudentsListScreenState::cardOpened);
        // The row's data comes from the list already loaded. The signal is emitted during the
        // call, so card() can be read right after it without waiting.
        screen.openCard(row);
        QCOMPARE(opened.count(), 1);
        StudentCardDialogState* card = screen.card();
        QVERIFY(card);
        QCOMPARE(card->initials(), initials);
        QCOMPARE(card->matriculeText(), matricule);
        QCOMPARE(card->addressText(), address);
        QCOMPARE(card->hasAddress(), hasAddress);
        QCOMPARE(card->phoneText(), phone);
        QCOMPARE(card->hasPhone(), hasPhone);

        // Both actions are called in each row, also where there is no number, to show that they
        // then do nothing at all.
        card->copyPhone();
        card->dialPhone();
        if (hasPhone) {
            QCOMPARE(desktop->clipboard, phone);
            QCOMPARE(desktop->opened.size(), 1);
            const QUrl link = desktop->opened.first();
            QCOMPARE(link.scheme(), QStringLiteral("tel"));
            // Parsing "tel:+243?81#2" as one text would give the path "+243", the query "81" and
            // the fragment "2", and the wrong number would be dialled. Comparing the decoded path,
            // with query and fragment absent, rules that out.
            QCOMPARE(link.path(QUrl::FullyDecoded), phone);
            QVERIFY(!link.hasQuery());
            QVERIFY(!link.hasFragment());
            // Copying is confirmed by a notice in the plain colour; dialling adds none of its own.
            QCOMPARE(drainNotices(), QStringList{QStringLiteral("Numéro copié !|") + test::plainColour()});
        } else {
            QCOMPARE(desktop->clipboard, QString());
            QVERIFY(desktop->opened.isEmpty());
            QCOMPARE(drainNotices(), QStringList());
        }
    }

    // No handler for "tel" links: ignored, no notice.
    void dialFailureIsIgnored() {
        test::RecordingDesktopScope desktop;
        desktop->openSucceeds = false;
        // The card needs nothing but the student's JSON, so it is built here without a screen or a
        // load. Keys that are not given count as missing.
        StudentCardDialogState card(DevJson{{"name", "A"}, {"telephone_parent", "0812"}}, nullptr);
        card.dialPhone();
        // The count shows that the link was really tried, so the silence below is not that of a
        // call that never happened.
        QCOMPARE(desktop->opened.size(), 1);
        QCOMPARE(drainNotices(), QStringList());
    }

    // The status rows as their cards and buttons show them.
    void statusCards() {
        StudentsBlockListScreenState screen;
        screen.setClassId(QStringLiteral("c1"));
        screen.setClassName(QStringLiteral("6ème A"));
        screen.start();
        waitLoaded(screen);
        // The title is built from the class name set before the start; it does not come from the
        // reply.
        QCOMPARE(screen.title(), QStringLiteral("Suspensions : 6ème A"));
        QCOMPARE(calls(), (QStringList{context(kDirector),
                                       QStringLiteral(R"(admin_get_students_status_list {"p_class_id":"c1","p_user_id":"u7","p_role":"Directeur_Discipline","p_school_id":"s1"})")}));
        RowListModel* rows = screen.students();
        QCOMPARE(rows->count(), 5);
        // "student_id" is used, or "id" when it is missing. The number 5 becomes "5", and with
        // neither key the id is empty.
        const QStringList ids{"s1", "s2", "5", "s4", ""};
        // The name follows the same pattern, and a null "student_name" gives way to "name", as in
        // "Grace". With neither, the card says "Inconnu".
        const QStringList names{QStringLiteral("Awa Mbuyi"), QStringLiteral("Paul Ilunga"), QStringLiteral("Inconnu"),
                                QStringLiteral("Grace"), QStringLiteral("Sans id")};
        // A missing matricule becomes "-", but an empty one is shown as it is, so the line of
        // "Grace" ends after the blank.
        const QStringList lines{"Matricule: M1", "Matricule: -", "Matricule: -", "Matricule: ", "Matricule: -"};
        // A student is blocked when a status is present and differs from "active" exactly. So
        // "inactive" and "Active" both block, while the null status of row 2 counts as active.
        const QList<bool> blocked{false, true, false, true, false};
        for (int i = 0; i < 5; ++i) {
            // The number is an integer in this list, unlike the "1." text of the students list.
            QCOMPARE(rows->value(i, "number").toInt(), i + 1);
            QCOMPARE(rows->value(i, "studentId").toString(), ids[i]);
            QCOMPARE(rows->value(i, "name").toString(), names[i]);
            QCOMPARE(rows->value(i, "matriculeLine").toString(), lines[i]);
            QCOMPARE(rows->value(i, "blocked").toBool(), blocked[i]);
            QCOMPARE(rows->value(i, "buttonText").toString(),
                     blocked[i] ? QStringLiteral("Réhabiliter") : QStringLiteral("Bloquer"));
        }
        // A row without identifier asks nothing.
        m_backend.clearRequests();
        // Row 4 has no id to send. It is refused on the press itself, before the question, so
        // nobody confirms an action that cannot be carried out.
        screen.pressRow(4);
        test::settle();
        QVERIFY(!screen.confirmQuestion()->isPending());
        QCOMPARE(drainNotices(), QStringList{QStringLiteral("Erreur: ID de l'élève manquant|") + test::errorColour()});
        QCOMPARE(calls(), QStringList());
    }

    // A confirmed toggle sends the new status, says so and loads the list again; "Annuler" sends nothing.
    void toggles_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("colour");
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QString>("notice");
        const QString block = QStringLiteral("Bloquer l'élève");
        const QString rehab = QStringLiteral("Réhabiliter l'élève");
        // Written the way QColor::name(HexArgb) gives it, with the alpha first and in lower case.
        // Blocking is confirmed in red, rehabilitating in green.
        const QString red = QStringLiteral("#ff991b1b");
        const QString green = QStringLiteral("#ff065f46");
        QTest::newRow("block") << 0 << true << block << "Bloquer" << red
                               << R"({"p_student_id":"s1","p_new_status":"inactive","p_user_id":"u7","p_role":"Directeur_Discipline","p_school_id":"s1"})"
                               << QStringLiteral("Élève bloqué avec succès|") + test::successColour();
        QTest::newRow("rehabilitate") << 1 << true << rehab << QStringLiteral("Réhabiliter") << green
                                      << R"({"p_student_id":"s2","p_new_status":"active","p_user_id":"u7","p_role":"Directeur_Discipline","p_school_id":"s1"})"
                                      << QStringLiteral("Élève réhabilité avec succès|") + test::successColour();
        // The status "Active" counts as blocked, so the press offers to rehabilitate and sends the
        // exact "active". A toggle thus brings an odd spelling back to one of the two known
        // values.
        QTest::newRow("other status sends active") << 3 << true << rehab << QStringLiteral("Réhabiliter") << green
                                                   << R"({"p_student_id":"s4","p_new_status":"active","p_user_id":"u7","p_role":"Directeur_Discipline","p_school_id":"s1"})"
                                                   << QStringLiteral("Élève réhabilité avec succès|") + test::successColour();
        // The id arrived as the number 5 and is sent as the text "5". With a null status the
        // student counts as active, so the toggle blocks.
        QTest::newRow("numeric id, no status") << 2 << true << block << "Bloquer" << red
                                               << R"({"p_student_id":"5","p_new_status":"inactive","p_user_id":"u7","p_role":"Directeur_Discipline","p_school_id":"s1"})"
                                               << QStringLiteral("Élève bloqué avec succès|") + test::successColour();
        // The last two columns stay empty because the test returns before it would read them.
        QTest::newRow("cancelled") << 0 << false << block << "Bloquer" << red << QString() << QString();
    }
    void toggles() {
        QFETCH(int, row);
        QFETCH(bool, confirm);
        QFETCH(QString, title);
        QFETCH(QString, button);
        QFETCH(QString, colour);
        QFETCH(QString, sent);
        QFETCH(QString, notice);
        StudentsBlockListScreenState screen;
        // No class id is set here, which is why the reload below sends an empty p_class_id.
        screen.start();
        waitLoaded(screen);
        // Drops the requests of the first load, so that the log holds just what the press and the
        // answer cause.
        m_backend.clearRequests();
        screen.pressRow(row);
        Question* question = screen.confirmQuestion();
        QTRY_VERIFY(question->isPending());
        const QVariantMap asked = question->request();
        QCOMPARE(asked.value("title").toString(), title);
        QCOMPARE(asked.value("confirmText").toString(), button);
        QCOMPARE(asked.value("cancelText").toString(), QStringLiteral("Annuler"));
        QCOMPARE(asked.value("confirmColor").value<QColor>().name(QColor::HexArgb), colour);
        // The two questions end differently, one for blocking and one for rehabilitating, so
        // either ending is accepted.
        QVERIFY(asked.value("text").toString().endsWith(QStringLiteral("Confirmer ?")) ||
                asked.value("text").toString().endsWith(QStringLiteral("Confirmer le blocage ?")));
        question->answer(confirm);
        // Nothing is expected after a refusal, so there is no event to wait for. Settling and a
        // further 100 ms give an unwanted request time to reach the log.
        if (!confirm) {
            test::settle();
            QTest::qWait(100);
            QVERIFY(!screen.isToggling());
            QCOMPARE(calls(), QStringList());
            QCOMPARE(drainNotices(), QStringList());
            return;
        }
        // The loading flag is still false from the first load at this point. Waiting until the new
        // listing request has arrived keeps waitLoaded() from passing before the reload has begun.
        QTRY_VERIFY(procedureNames().contains("admin_get_students_status_list"));
        waitLoaded(screen);
        QVERIFY(!screen.isToggling());
        // The toggle and the reload each send their own context first. The reload must come after
        // the toggle, or the list would show the status from before it.
        QCOMPARE(calls(), (QStringList{context(kDirector), QStringLiteral("admin_toggle_student_status ") + sent,
                                       context(kDirector),
                                       QStringLiteral(R"(admin_get_students_status_list {"p_class_id":"","p_user_id":"u7","p_role":"Directeur_Discipline","p_school_id":"s1"})")}));
        // One notice for the whole run: the reload after a toggle is silent when it succeeds.
        QCOMPARE(drainNotices(), QStringList{notice});
    }

    // A refused toggle and one without a session: "Erreur: " with the text form; the row keeps its status.
    void toggleFailures_data() {
        QTest::addColumn<bool>("signedOut");
        QTest::addColumn<QString>("notice");
        // The expected text is built with errorText() from the exception that the refusal becomes,
        // so it follows that function's wording. The signed-out row spells its text out.
        QTest::newRow("refused") << false
                                 << QStringLiteral("Erreur: ") + errorText(std::make_exception_ptr(
                                                                     AppException::unknown(QStringLiteral("Refusé par le serveur"))));
        QTest::newRow("signed out") << true << QStringLiteral("Erreur: Exception: Non authentifié");
    }
    void toggleFailures() {
        QFETCH(bool, signedOut);
        QFETCH(QString, notice);
        m_backend.setProcedure("admin_toggle_student_status", refusal());
        StudentsBlockListScreenState screen;
        screen.start();
        waitLoaded(screen);
        m_backend.clearRequests();
        screen.pressRow(0);
        QTRY_VERIFY(screen.confirmQuestion()->isPending());
        // The session goes while the question is open. The toggle therefore has to read it when
        // the answer arrives; a session remembered from the load would still send the request.
        if (signedOut) m_store->entries.clear();
        // Attached before the answer, so that neither the rise nor the fall of the flag can be
        // missed.
        QSignalSpy toggling(&screen, &StudentsBlockListScreenState::isTogglingChanged);
        screen.confirmQuestion()->answer(true);
        QTRY_COMPARE_WITH_TIMEOUT(toggling.count(), 2, 10000);  // set, then cleared
        QVERIFY(!screen.isToggling());
        test::settle();
        QCOMPARE(drainNotices(), QStringList{notice + u'|' + test::errorColour()});
        // No listing request follows: a failed toggle does not reload. Signed out, it stops before
        // the context request.
        QCOMPARE(procedureNames(), signedOut ? QStringList() : (QStringList{"set_app_context", "admin_toggle_student_status"}));
        // The row is changed by a reload and not by the press, so after a failure it still shows
        // the student as active.
        QVERIFY(!screen.students()->value(0, "blocked").toBool());
    }

    // While a toggle runs every press does nothing: no question, no request.
    void pressDuringAToggle() {
        // The 400 ms keep the toggle in flight long enough for the two presses below to fall
        // inside it.
        m_backend.setProcedure("admin_toggle_student_status", body(nullptr, 400));
        StudentsBlockListScreenState screen;
        screen.start();
        waitLoaded(screen);
        m_backend.clearRequests();
        screen.pressRow(0);
        QTRY_VERIFY(screen.confirmQuestion()->isPending());
        screen.confirmQuestion()->answer(true);
        // The answer is handled asynchronously. Pressing before the flag is up would test an idle
        // screen.
        QTRY_VERIFY(screen.isToggling());
        // Another row and the row being toggled: the lock covers the whole list and not just one
        // student.
        screen.pressRow(1);
        screen.pressRow(0);
        test::settle();
        QVERIFY(!screen.confirmQuestion()->isPending());
        QTRY_VERIFY_WITH_TIMEOUT(!screen.isToggling(), 10000);
        // A successful toggle starts a reload; waiting for it keeps the screen alive until its
        // last request has been answered.
        waitLoaded(screen);
        QCOMPARE(procedureNames().count("admin_toggle_student_status"), 1);
    }

    // A slow reload started before a toggle answers after the reload that follows the toggle: only the
    // newest answer is shown, so the new status stays.
    void newestLoadWins() {
        StudentsBlockListScreenState screen;
        screen.start();
        waitLoaded(screen);
        m_backend.clearRequests();
        // This reply still has s1 as active and takes 700 ms. The next reply has s1 as inactive
        // and comes at once, so the answers arrive in the opposite order to the requests.
        m_backend.setProcedure("admin_get_students_status_list", body(statusRows(), 700));  // old status
        screen.reload();
        // The slow request must have reached the backend before the reply is replaced, or it would
        // be answered with the new rows.
        QTRY_VERIFY(procedureNames().contains("admin_get_students_status_list"));
        DevJson after = statusRows();
        after[0]["status"] = "inactive";
        m_backend.setProcedure("admin_get_students_status_list", body(after));
        // A press is accepted while a reload is running; just a running toggle blocks it.
        screen.pressRow(0);
        QTRY_VERIFY(screen.confirmQuestion()->isPending());
        screen.confirmQuestion()->answer(true);
        // The log was cleared after the first load, so 2 means the slow reload and the one that
        // follows the toggle.
        QTRY_VERIFY_WITH_TIMEOUT(procedureNames().count("admin_get_students_status_list") == 2, 10000);
        waitLoaded(screen);
        QVERIFY(screen.students()->value(0, "blocked").toBool());
        // 900 ms is longer than the 700 ms delay, so the outdated answer has come in before the
        // last checks. It must change neither the row nor the loading flag.
        QTest::qWait(900);  // the slow answer arrives
        QVERIFY(screen.students()->value(0, "blocked").toBool());
        QVERIFY(!screen.loading());
    }
};

// Creates the application object that matches the linked Qt modules, with the event loop that the
// waits and the network replies depend on.
QTEST_MAIN(TestClassesScreen)
#include "tst_classes_screen.moc"

// The message composer's model against the stand-in backend: its steps and back arrows, the two limits
// (typed and pasted), "Suivant", what each target sends, silent load failures and the 10 s limit on the
// settable clock, a refused send tried again, and the after-send step of the messages screen.
#include "screens/shared/messages_screen.h"

#include "core/row_reader.h"

#include "shared_lists_fixture.h"

#include <QSignalSpy>
#include <QTest>

using namespace tavrin;
using dev::DevJson;

namespace {

// Used for both sides of a check: resetAll() receives it, and context(kDirector) builds the
// expected first call of a send. The literal parameters in targets_data() spell the same role out,
// so the two must change together.
const QString kDirector = QStringLiteral("Directeur_Discipline");

// Four rows that give three entries: the third has no id and is dropped. Row numbers in the tests
// count what remains, so 0 is c1, 1 is c2 (with a null name) and 2 is c3.
DevJson classRows() {
    return DevJson::parse(R"([{"id":"c1","nom":"1ère A"},{"id":"c2","nom":null},{"nom":"Sans id"},{"id":"c3","nom":"3ème A"}])");
}
// The reply depends on the class asked for. In c1, s2 has a null parent and s4 has no parent key
// at all; both are filtered out, so student 0 is s1 and student 1 is s3, whose parent is p3.
DevJson studentReplies() {
    return DevJson::parse(R"({"replies":[
      {"match":{"p_class_id":"c1"},"body":[{"id":"s1","name":"Amani Kalala","parent_id":"p1"},{"id":"s2","name":"Sans Parent","parent_id":null},
                                           {"id":"s3","name":"Bisimwa Nsimba","parent_id":"p3"},{"id":"s4","name":"Aucun"}]},
      {"match":{"p_class_id":"c2"},"body":[{"id":"s5","name":"Orphelin","parent_id":null}]}]})");
}

// Reads one role of every row, in list order, so a whole column can be compared with a single
// QCOMPARE. An empty list gives an empty QStringList.
QStringList labels(RowListModel* list, const QByteArray& role) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << list->value(i, role).toString();
    return out;
}

}  // namespace

// Most tests drive a ComposeBottomSheetState directly and then check its step, its choices, the
// requests the backend recorded and the notices shown; the last two go through
// MessagesScreenState. A function ending in _data feeds rows to its namesake. QObject has to stay
// the first base, because moc requires it, and the fixture comes second with the backend and its
// helpers.
class TestComposeBottomSheet : public QObject, test::SharedListsFixture {
    Q_OBJECT

    void reset() {
        // Default answers with which every procedure succeeds. A test that needs a failure, a
        // delay or silence replaces a single procedure afterwards with setProcedure(), and the
        // next reset() puts the default back.
        resetAll(kDirector, {{"query_classes", {{"body", classRows()}}},
                             {"query_students_by_class", studentReplies()},
                             {"query_notifications", {{"body", DevJson::array()}}},
                             {"insert_notification", {{"body", nullptr}}}});
    }
    // A composer with both texts typed, on step 2.
    std::unique_ptr<ComposeBottomSheetState> onStep2() {
        auto sheet = std::make_unique<ComposeBottomSheetState>();
        // The spaces around the title are deliberate: targets() expects them in the request, which
        // proves that the text is sent untrimmed.
        sheet->editTitle(QStringLiteral(" Réunion "));
        sheet->editBody(QStringLiteral("Samedi à 9h"));
        sheet->next();
        return sheet;
    }
    // Waits for the running load to end. A timeout records the failure but returns from this
    // helper only, so the calling test still runs its next line.
    void waitIdle(ComposeBottomSheetState& sheet) {
        QTRY_VERIFY_WITH_TIMEOUT(!sheet.loading(), 10000);
        test::settle();
    }
    // Runs one action of the step tables.
    void act(ComposeBottomSheetState& sheet, const QString& action) {
        // The names "tick" and "open" carry a row number after their four letters: "tick2" becomes
        // toggleClass(2). An unknown name fails the test instead of being skipped, so a typing
        // error in a table can't pass unnoticed.
        if (action == u"texts") {
            sheet.editTitle(QStringLiteral("T"));
            sheet.editBody(QStringLiteral("B"));
        } else if (action == u"next") sheet.next();
        else if (action == u"back") sheet.back();
        else if (action == u"classes") sheet.chooseClasses();
        else if (action == u"parent") sheet.chooseParent();
        else if (action.startsWith(u"tick")) sheet.toggleClass(action.mid(4).toInt());
        else if (action.startsWith(u"open")) sheet.openClass(action.mid(4).toInt());
        else QFAIL(qPrintable(action));
        // Needed between two actions: while a load runs the step has not changed yet and further
        // actions are ignored, so the next one would be lost.
        waitIdle(sheet);
    }

private Q_SLOTS:
    // Runs once, before everything else. If the backend doesn't start, Qt Test skips all the test
    // functions.
    void initTestCase() { QVERIFY(startBackend()); }
    // Runs before every data row, not just once per function, so no row sees the requests, replies
    // or clock of the one before.
    void init() {
        reset();
        Clock::instance().setReal();
    }
    // Also runs after a failed test. This matters for studentsTimeLimit(), where a failed check
    // returns early with the fake clock still set.
    void cleanup() {
        stopWatching();
        Clock::instance().setReal();
    }

    // The steps, their headings and what each back arrow empties.
    void steps_data() {
        QTest::addColumn<QStringList>("actions");
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QStringList>("ticked");     // the chosen class ids, in the order ticked
        QTest::addColumn<QStringList>("students");   // the names on step 5
        QTest::newRow("start") << QStringList{} << 1 << "Nouveau Message" << QStringList{} << QStringList{};
        QTest::newRow("Suivant") << QStringList{"texts", "next"} << 2 << "Destinataires" << QStringList{} << QStringList{};
        QTest::newRow("2 back to 1") << QStringList{"texts", "next", "back"} << 1 << "Nouveau Message" << QStringList{} << QStringList{};
        // Ticked against the list order on purpose: rows 2 and 0 give c3, then c1, so a result in
        // list order would fail.
        QTest::newRow("classes") << QStringList{"texts", "next", "classes", "tick2", "tick0"} << 3 << "Choisir les classes"
                                 << QStringList{"c3", "c1"} << QStringList{};
        // The second tick0 takes c1 out again and leaves c2, which shows that toggling removes
        // just that class and not the others.
        QTest::newRow("untick") << QStringList{"texts", "next", "classes", "tick0", "tick1", "tick0"} << 3 << "Choisir les classes"
                                << QStringList{"c2"} << QStringList{};
        // Going back lands on step 2, so "classes" is chosen a second time to see the list again;
        // c1 must no longer be ticked there.
        QTest::newRow("3 back empties the ticks") << QStringList{"texts", "next", "classes", "tick0", "back", "classes"} << 3
                                                  << "Choisir les classes" << QStringList{} << QStringList{};
        QTest::newRow("parent's class") << QStringList{"texts", "next", "parent"} << 4 << "Choisir la classe du parent"
                                        << QStringList{} << QStringList{};
        QTest::newRow("4 back to 2") << QStringList{"texts", "next", "parent", "back"} << 2 << "Destinataires" << QStringList{} << QStringList{};
        QTest::newRow("students with a parent") << QStringList{"texts", "next", "parent", "open0"} << 5 << "Choisir le parent"
                                                << QStringList{} << QStringList{"Amani Kalala", "Bisimwa Nsimba"};
        // The arrow goes back one level, from the students to the class list on step 4, and not to
        // the choice of target on step 2.
        QTest::newRow("5 back empties the students") << QStringList{"texts", "next", "parent", "open0", "back"} << 4
                                                     << "Choisir la classe du parent" << QStringList{} << QStringList{};
    }
    void steps() {
        QFETCH(QStringList, actions);
        QFETCH(int, step);
        QFETCH(QStringList, ticked);
        QFETCH(QStringList, students);
        ComposeBottomSheetState sheet;
        for (const QString& a : actions) act(sheet, a);
        QCOMPARE(sheet.step(), step);
        QTEST(sheet.heading(), "heading");
        QCOMPARE(sheet.showBackArrow(), step >= 2);
        QCOMPARE(sheet.chosenClasses(), ticked);
        // Holds on every step, not just step 3: wherever no class is ticked, the expected list is
        // empty and sending must be off.
        QCOMPARE(sheet.canSend(), !ticked.isEmpty());
        QCOMPARE(labels(sheet.students(), "name"), students);
        // Every non-empty action list starts with "texts", so "T" must still be there whatever was
        // opened or left since.
        QCOMPARE(sheet.title(), actions.isEmpty() ? QString() : QStringLiteral("T"));  // the texts stay
        if (step == 3 || step == 4) {
            // Classes in the order received; one without an id is left out; "nom", else the id (step 3) or "".
            QCOMPARE(labels(sheet.classes(), "label"), (QStringList{"1ère A", "c2", "3ème A"}));
            // The row with a null name tells the two roles apart: its label falls back to "c2",
            // while its name stays empty.
            QCOMPARE(labels(sheet.classes(), "name"), (QStringList{"1ère A", "", "3ème A"}));
            QStringList ticks;
            for (int i = 0; i < sheet.classes()->count(); ++i)
                if (sheet.classes()->value(i, "ticked").toBool()) ticks << sheet.classes()->value(i, "classId").toString();
            // The ticks are collected in list order, but the expected ids stand in the order
            // ticked. For "tick2", "tick0" that is c1, c3 against c3, c1, so both sides are sorted
            // and only membership is compared; the order itself was checked above through
            // chosenClasses().
            std::sort(ticks.begin(), ticks.end());
            QStringList sortedTicked = ticked;
            std::sort(sortedTicked.begin(), sortedTicked.end());
            QCOMPARE(ticks, sortedTicked);
        }
        QCOMPARE(drainNotices(), QStringList());
    }

    // Both limits count characters as a person sees them, typed or pasted; what is past the limit is cut
    // and the cursor stays after what was kept.
    void limits_data() {
        // "current" is the text before the edit, and "typed" is the whole field after it, not just
        // the added part. A cursor of -1 means that nothing was cut and the field may keep its own
        // cursor.
        QTest::addColumn<bool>("body");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<QString>("counter");
        const QString t99 = QString(99, u't');
        const QString b249 = QString(249, u'b');
        QTest::newRow("title 100 taken") << false << t99 << t99 + u'x' << t99 + u'x' << -1 << "100/100";
        // From 100 characters to 101: the final "y" is dropped, and the cursor goes to 100, after
        // the "x".
        QTest::newRow("title 101st refused") << false << t99 + u'x' << t99 + QStringLiteral("xy") << t99 + u'x' << 100 << "100/100";
        // The cut is made in the pasted part, not at the end of the text. "a" and "b" were there
        // before and stay, which leaves room for 98 of the 120 pasted characters; the cursor
        // stands after them, at 1 + 98 = 99.
        QTest::newRow("title paste cut") << false << QStringLiteral("ab") << QStringLiteral("a") + QString(120, u'p') + u'b'
                                         << QStringLiteral("a") + QString(98, u'p') + u'b' << 99 << "100/100";
        QTest::newRow("body 250 taken") << true << b249 << b249 + u'z' << b249 + u'z' << -1 << "250/250";
        // The "!" is typed after the second character of a full text, which makes 251. It is the
        // "!" that goes and not the last "z", and the cursor returns to 2, where the typing took
        // place.
        QTest::newRow("body 251st refused mid-text") << true << b249 + u'z' << QStringLiteral("bb!") + b249.mid(2) + u'z'
                                                     << b249 + u'z' << 2 << "250/250";
        // The six characters "234567" are replaced by twenty N. The text around them takes 2 + 2 +
        // 240 = 244 places, so six N fit, and the cursor stands at 2 + 6 = 8.
        QTest::newRow("body paste over a selection") << true << QStringLiteral("0123456789") + QString(240, u'b')
                                                     << QStringLiteral("01") + QString(20, u'N') + QStringLiteral("89") + QString(240, u'b')
                                                     << QStringLiteral("01") + QString(6, u'N') + QStringLiteral("89") + QString(240, u'b')
                                                     << 8 << "250/250";
        const QString emoji = QStringLiteral("👍🏽");  // one character, four UTF-16 units
        QString e249;
        for (int i = 0; i < 249; ++i) e249 += emoji;
        QTest::newRow("body of emoji") << true << e249 << e249 + emoji << e249 + emoji << -1 << "250/250";
        // The counter and the cursor use different units: the counter shows 250 characters, while
        // the cursor is a QString position, here 250 × 4 = 1000. Cutting by UTF-16 units would
        // split an emoji.
        QTest::newRow("emoji 251st refused whole") << true << e249 + emoji << e249 + emoji + emoji << e249 + emoji
                                                   << int((e249 + emoji).size()) << "250/250";
    }
    void limits() {
        QFETCH(bool, body);
        QFETCH(QString, current);
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        ComposeBottomSheetState sheet;
        // Every starting text is within its limit, so setting it must report -1. The edit under
        // test then works on a known previous text, which it needs to find out what was inserted.
        if (body) QCOMPARE(sheet.editBody(current), -1);
        else QCOMPARE(sheet.editTitle(current), -1);
        const int cursor = body ? sheet.editBody(typed) : sheet.editTitle(typed);
        QCOMPARE(body ? sheet.body() : sheet.title(), kept);
        QTEST(cursor, "cursor");
        QTEST(body ? sheet.bodyCounter() : sheet.titleCounter(), "counter");
    }

    // "Suivant" goes on only with both texts non-empty; blanks count.
    void suivant_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("body");
        QTest::addColumn<int>("step");
        QTest::newRow("empty body") << "Titre" << "" << 1;
        QTest::newRow("empty title") << "" << "Texte" << 1;
        QTest::newRow("blank body") << "Titre" << " " << 2;
        QTest::newRow("blank both") << " " << "\n" << 2;
    }
    void suivant() {
        QFETCH(QString, title);
        QFETCH(QString, body);
        ComposeBottomSheetState sheet;
        sheet.editTitle(title);
        sheet.editBody(body);
        sheet.next();
        QTEST(sheet.step(), "step");
        // Going on to step 2, or being held on step 1, sends no request; the refusal shows no
        // notice either.
        QCOMPARE(calls(), QStringList());
        QCOMPARE(drainNotices(), QStringList());
    }

    // Each target's exact parameters, after the context step; the texts as typed.
    void targets_data() {
        QTest::addColumn<QStringList>("actions");  // after step 2; "send" / "student0"
        QTest::addColumn<QString>("sent");
        // Compared as exact text, so the order of the keys and the explicit nulls count too. Each
        // row adds its three target parameters between this head and the tail.
        const QString head = QStringLiteral(
            R"(insert_notification {"p_role":"Directeur_Discipline","p_school_id":"s1","p_user_id":"u7",)"
            R"("p_title":" Réunion ","p_body":"Samedi à 9h","p_notification_type":"general",)");
        const QString tail = QStringLiteral("}");
        // Choosing the whole school sends at once; there is no separate "send" as there is for
        // classes.
        QTest::newRow("whole school") << QStringList{"all"}
                                      << head + R"("p_target_type":"all","p_target_classes":null,"p_target_parent_id":null)" + tail;
        QTest::newRow("two classes in the order ticked")
            << QStringList{"classes", "tick2", "tick0", "send"}
            << head + R"("p_target_type":"classes","p_target_classes":["c3","c1"],"p_target_parent_id":null)" + tail;
        // Choosing a student also sends at once. Student 1 is counted among those with a parent,
        // so it is s3, and the request carries the parent's id p3 rather than the student's.
        QTest::newRow("one parent") << QStringList{"parent", "open0", "student1"}
                                    << head + R"("p_target_type":"single_parent","p_target_classes":null,"p_target_parent_id":"p3")" + tail;
    }
    void targets() {
        QFETCH(QStringList, actions);
        QFETCH(QString, sent);
        auto sheet = onStep2();
        QSignalSpy accepted(sheet.get(), &ComposeBottomSheetState::sent);
        for (const QString& a : actions) {
            // Cleared before each action, so that at the end only the requests of the last one
            // remain. Otherwise the class and student loads would be in the comparison below.
            m_backend.clearRequests();
            // The three sending actions don't go through act(): after an accepted send the sheet
            // stays in its loading state, so waitIdle() would run into its timeout.
            if (a == u"all") sheet->chooseWholeSchool();
            else if (a == u"send") sheet->send();
            else if (a.startsWith(u"student")) sheet->chooseStudent(a.mid(7).toInt());
            else act(*sheet, a);
        }
        QTRY_COMPARE_WITH_TIMEOUT(accepted.count(), 1, 10000);
        QCOMPARE(calls(), (QStringList{context(kDirector), sent}));
        QVERIFY(sheet->loading());  // the sheet is on its way out: its choices stay out of reach
        QCOMPARE(drainNotices(), QStringList());
    }

    // Failed loads are silent and the step changes anyway; a session-less load ends too.
    void loadFailures_data() {
        QTest::addColumn<QString>("failing");  // the procedure refused
        QTest::addColumn<QStringList>("actions");
        QTest::addColumn<int>("step");
        QTest::newRow("classes") << "query_classes" << QStringList{"classes"} << 3;
        QTest::newRow("parent's classes") << "query_classes" << QStringList{"parent"} << 4;
        // Only the student query fails here. The classes load normally first, since openClass(0)
        // needs a row to open.
        QTest::newRow("students") << "query_students_by_class" << QStringList{"parent", "open0"} << 5;
    }
    void loadFailures() {
        QFETCH(QString, failing);
        QFETCH(QStringList, actions);
        // A server error whose body is HTML and not JSON, so the reply can't be read as rows
        // either. It is set before the sheet exists and applies to each call of that procedure.
        m_backend.setProcedure(failing.toStdString(), {{"status", 500}, {"raw", "<html>panne</html>"}, {"content_type", "text/html"}});
        auto sheet = onStep2();
        for (const QString& a : actions) act(*sheet, a);
        QTEST(sheet->step(), "step");
        QVERIFY(!sheet->canSend());
        QCOMPARE(sheet->students()->count(), 0);
        QCOMPARE(drainNotices(), QStringList());
    }

    // The students' 10 s limit on the settable clock: the step stays on its loading state until then, and
    // the back arrow with it; then step 5 opens on "Aucun parent trouvé.".
    void studentsTimeLimit() {
        // Set before the sheet is made, so that the limit is measured on the fake clock from the
        // start and the test needn't wait ten real seconds.
        Clock::instance().setFake(test::utc(2025, 3, 5, 9, 0));
        auto sheet = onStep2();
        act(*sheet, QStringLiteral("parent"));
        // Set only after the classes have loaded; from here on the student query gets no answer,
        // and the time limit alone can end the load.
        m_backend.setProcedure("query_students_by_class", {{"never", true}});
        sheet->openClass(0);
        // The request must have reached the backend before the clock moves, so that the 9 s below
        // pass during the load and not before it.
        QTRY_VERIFY(procedureNames().contains("query_students_by_class"));
        test::advanceClock(std::chrono::milliseconds(9000));
        QVERIFY(sheet->loading());
        QVERIFY(!sheet->canGoBack());
        sheet->back();  // out of reach while the load runs
        sheet->openClass(1);
        QCOMPARE(sheet->step(), 4);
        // 9000 + 1100 = 10100 ms, just past the limit; the check at 9 s showed that the load
        // doesn't end early.
        test::advanceClock(std::chrono::milliseconds(1100));
        QTRY_VERIFY(!sheet->loading());
        QCOMPARE(sheet->step(), 5);
        QCOMPARE(sheet->students()->count(), 0);
        // A single query proves that openClass(1), called during the load, was ignored and not
        // queued for later.
        QCOMPARE(procedureNames().count(QStringLiteral("query_students_by_class")), 1);
        QCOMPARE(drainNotices(), QStringList());
    }

    // A late class load lands on the step it started from: the back arrow waits for it.
    void backWaitsForTheLoad() {
        // The delay keeps the load open long enough for the calls below to arrive while it runs.
        m_backend.setProcedure("query_classes", {{"delay_ms", 300}, {"body", classRows()}});
        auto sheet = onStep2();
        sheet->chooseClasses();
        QVERIFY(sheet->loading());
        sheet->back();
        sheet->chooseParent();
        // Had one of the two calls been obeyed, the step would be 1 after back(), or the sheet
        // would end on step 4 after chooseParent().
        QCOMPARE(sheet->step(), 2);
        waitIdle(*sheet);
        QCOMPARE(sheet->step(), 3);
        QCOMPARE(procedureNames().count(QStringLiteral("query_classes")), 1);
    }

    // A refused send names itself and keeps the step and every choice; the second try sends the same.
    void refusedThenAgain() {
        m_backend.setProcedure("insert_notification", {{"status", 400}, {"error", {{"code", "P0001"}, {"message", "non"}}}});
        auto sheet = onStep2();
        act(*sheet, QStringLiteral("classes"));
        act(*sheet, QStringLiteral("tick1"));
        QSignalSpy accepted(sheet.get(), &ComposeBottomSheetState::sent);
        sheet->send();
        // Checked before control returns to the event loop: the button has to be off as soon as
        // send() returns, or a double click would send twice.
        QVERIFY(!sheet->canSend());  // disabled while it runs
        waitIdle(*sheet);
        QCOMPARE(accepted.count(), 0);
        QCOMPARE(drainNotices(), QStringList{QStringLiteral("Erreur lors de l'envoi|") + test::errorColour()});
        QCOMPARE(sheet->step(), 3);
        QCOMPARE(sheet->chosenClasses(), QStringList{"c2"});
        QVERIFY(sheet->canSend());

        m_backend.setProcedure("insert_notification", {{"body", nullptr}});
        // Drops the refused attempt, so the list below holds the second one alone. It shows that
        // the context is set again before the retry and not reused from the first try.
        m_backend.clearRequests();
        sheet->send();
        QTRY_COMPARE_WITH_TIMEOUT(accepted.count(), 1, 10000);
        QCOMPARE(procedureNames(), (QStringList{"set_app_context", "insert_notification"}));
        QVERIFY(calls().last().contains(QStringLiteral(R"("p_target_classes":["c2"])")));
    }

    // The messages screen's after-send step: only the sheet that sent is closed, nothing when the user closed
    // it during the send; while the screen is shown the list loads again and "Message envoyé" shows.
    void afterSend_data() {
        QTest::addColumn<bool>("dismissDuringSend");
        QTest::newRow("sheet open") << false;
        QTest::newRow("sheet closed during the send") << true;
    }
    void afterSend() {
        QFETCH(bool, dismissDuringSend);
        // Leaves time to dismiss the sheet after the request has arrived and before its answer.
        m_backend.setProcedure("insert_notification", {{"delay_ms", 300}, {"body", nullptr}});
        MessagesScreenState screen;
        screen.start();
        QTRY_VERIFY_WITH_TIMEOUT(!screen.loading(), 10000);
        QSignalSpy opened(&screen, &MessagesScreenState::composeOpened);
        screen.openComposeSheet();
        screen.openComposeSheet();  // a second composer, left open: never closed by the first one's send
        QCOMPARE(opened.count(), 2);
        auto* sheet = opened.at(0).at(0).value<ComposeBottomSheetState*>();
        auto* other = opened.at(1).at(0).value<ComposeBottomSheetState*>();
        QVERIFY(sheet && other && sheet != other);
        // Turns null by itself when the sheet is destroyed, so its lifetime can be checked without
        // touching a dead object.
        QPointer<ComposeBottomSheetState> watch(sheet);
        QSignalSpy closing(sheet, &ComposeBottomSheetState::closeRequested);
        QSignalSpy otherClosing(other, &ComposeBottomSheetState::closeRequested);
        sheet->editTitle(QStringLiteral("Titre"));
        sheet->editBody(QStringLiteral("Texte"));
        sheet->next();
        // The screen's first load has already called query_notifications. Without this, the wait
        // for the reload further down would be satisfied at once by that old request.
        m_backend.clearRequests();
        sheet->chooseWholeSchool();
        QTRY_VERIFY(procedureNames().contains("insert_notification"));
        if (dismissDuringSend) sheet->dismiss();
        QVERIFY(watch);  // kept while its send is under way
        QTRY_VERIFY_WITH_TIMEOUT(procedureNames().contains("query_notifications"), 10000);
        // A sheet that is still open is asked to close exactly once. One dismissed by the user
        // gets no request, and dismiss() itself doesn't emit the signal either.
        QCOMPARE(closing.count(), dismissDuringSend ? 0 : 1);
        QCOMPARE(otherClosing.count(), 0);
        QVERIFY(other->isOpen());
        QCOMPARE(drainNotices(), QStringList{QStringLiteral("Message envoyé|") + test::successColour()});
        // Holds in both rows: whether closed by the send or by the user, the sheet is destroyed
        // once its send is over.
        QTRY_VERIFY(!watch);  // closed and idle: gone
    }

    // The screen gone before the answer: no reload, no notice, nothing left behind.
    void screenGoneDuringSend() {
        m_backend.setProcedure("insert_notification", {{"delay_ms", 300}, {"body", nullptr}});
        auto screen = std::make_unique<MessagesScreenState>();
        screen->start();
        QTRY_VERIFY_WITH_TIMEOUT(!screen->loading(), 10000);
        QSignalSpy opened(screen.get(), &MessagesScreenState::composeOpened);
        screen->openComposeSheet();
        auto* sheet = opened.at(0).at(0).value<ComposeBottomSheetState*>();
        sheet->editTitle(QStringLiteral("Titre"));
        sheet->editBody(QStringLiteral("Texte"));
        sheet->next();
        m_backend.clearRequests();
        sheet->chooseWholeSchool();
        QTRY_VERIFY(procedureNames().contains("insert_notification"));
        // Destroyed only after the request has reached the backend, so the answer comes back to a
        // screen that no longer exists. The raw sheet pointer must not be used from here on.
        screen.reset();
        // Twice the 300 ms reply delay, so the answer has had time to arrive. A fixed wait is
        // needed because the test checks that nothing happens, and there is no event to wait for.
        QTest::qWait(600);
        QCOMPARE(procedureNames(), (QStringList{"set_app_context", "insert_notification"}));
        QCOMPARE(drainNotices(), QStringList());
    }
};

// Generates main() and runs the class. The .moc include after it is needed because a class with
// Q_OBJECT is declared in a .cpp file; without it the meta-object code would be missing at link
// time.
QTEST_MAIN(TestComposeBottomSheet)
#include "tst_compose_bottom_sheet.moc"

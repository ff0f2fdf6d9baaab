// The discipline sheet's model (both copies) against the local stand-in backend over HTTP: the recording's
// result table, the step paths, the ticks sent, the load failures of each copy (also after a dismissal), and
// the attendance flow (rows and fallbacks, the all-present question of each copy, the split of the ticked
// students, refusals, and what each procedure sends).
#include "screens/directeur/directeur_discipline_sheet.h"
#include "screens/shared/screen_test_support.h"
#include "screens/surveillant/surveillant_discipline_sheet.h"
#include "devbackend/local_backend.h"
#include "core/row_reader.h"

#include <QSignalSpy>
#include <QTest>
#include <memory>

using namespace tavrin;
using dev::DevJson;

// Two JSON values compared by their compact text.
#define COMPARE_JSON(a, b) QCOMPARE(test::jsonText(a), test::jsonText(b))

namespace {

// init() stores this text under "user_session" before each test. The ids and the role come back in
// the expected parameters: u7 as p_author_id or p_user_id, s1 as p_school_id, and
// Directeur_Discipline as p_role. The supervisor copy runs under the same session, so its requests
// are expected to carry the director's role too.
const QString kSession = QStringLiteral(
    R"({"userId":"u7","role":"Directeur_Discipline","schoolId":"s1","fullName":"Marie T","schoolName":"École","matricule":"D7"})");
// Noon UTC: the same calendar day in every zone the tests run under.
const QDateTime kNoon = test::utc(2026, 3, 2, 12, 0);

// Three rows, each with an id and a name, in the order s1, s2, s3. Tests tick by index into this
// list, so reordering it changes the ids and names they expect.
DevJson students() {
    return DevJson::parse(R"([{"id":"s1","name":"Amani Kalala"},{"id":"s2","name":"Bisimwa Nsimba"},
                              {"id":"s3","name":"Chance Mwamba"}])");
}

// Wraps the replies in the shape setScenario() takes and adds an empty reply for set_app_context,
// which the recorded traces show being called before the procedure under test. An entry of that
// name passed in by a test would be overwritten.
DevJson scenario(DevJson procedures) {
    procedures["set_app_context"] = DevJson{{"body", nullptr}};
    return DevJson{{"procedures", std::move(procedures)}};
}

// An error reply for one procedure. Its message "panne" ends up in the text the sheet reports,
// "Erreur: AppException(UNKNOWN): panne", with status 500 and with 403 alike.
DevJson failing(int status = 500) {
    return DevJson{{"status", status}, {"error", {{"code", "XX000"}, {"message", "panne"}}}};
}

// The director copy reads its classes under "id" and "nom". The second class has its name present
// but null, to exercise the fallback to the id.
QVariantList directorClasses() {
    return {QVariantMap{{"id", "c1"}, {"nom", "1ère A"}}, QVariantMap{{"id", "c2"}, {"nom", QVariant::fromValue(nullptr)}}};
}

// The supervisor copy uses "class_id" and "class_name" for the same two classes. Here the second
// name is absent altogether, the other way a name can be missing; loadTrace expects "c2" in its
// place.
QVariantList supervisorClasses() {
    return {QVariantMap{{"class_id", "c1"}, {"class_name", "1ère A"}}, QVariantMap{{"class_id", "c2"}}};
}

}  // namespace

// Each test sets the backend's replies first, because choosing a class starts a request at once,
// then builds its own sheet and drives it through the public calls a page would use. The backend
// and the fake clock are shared by the whole run, while the stores are reset before each test and
// each data row.
class TestDisciplineSheet : public QObject {
    Q_OBJECT

    test::SharedScreenFixture m_fx;
    // A member, so it outlives the sheets, which are locals of the test methods and hold its
    // address.
    QObject m_opener;  // stands for the opener's page: the result dialogs' parentContext

    // Builds either copy behind the common base type, so one test body can check both. Each copy
    // gets the class list in its own key spelling, and the caller owns the sheet.
    std::unique_ptr<DisciplineSheetState> makeSheet(bool director, const QString& action) {
        std::unique_ptr<DisciplineSheetState> sheet;
        if (director) {
            sheet = std::make_unique<directeur::DisciplineBottomSheetState>();
            sheet->setClasses(directorClasses());
        } else {
            sheet = std::make_unique<surveillant::DisciplineBottomSheetState>();
            sheet->setClasses(supervisorClasses());
        }
        // The action has to be known before a class is chosen, since it decides what is loaded:
        // "Absence" queries the attendance, the other actions query the students.
        sheet->setActionType(action);
        sheet->setParentContext(&m_opener);
        sheet->start();
        return sheet;
    }

    // The last recorded request of `procedure`, decoded.
    DevJson lastParams(const std::string& procedure) {
        // The loop runs to the end instead of stopping at the first match, so a procedure called
        // twice yields its latest parameters. With no match the result stays default-constructed.
        DevJson found;
        for (const auto& r : m_fx.m_backend.requests())
            if (r.procedure() == procedure) found = r.json();
        return found;
    }

    // Chooses a class and waits for its load to end, whether it succeeded or failed. Callers tell
    // the two apart by the step: 2 after a good load, 1 after a failed one.
    void pick(DisciplineSheetState& sheet, int classIndex) {
        sheet.chooseClass(classIndex);
        // The load is asynchronous, so the event loop must run for the reply to arrive; this macro
        // keeps it running while it polls.
        QTRY_VERIFY(!sheet.loading());
    }

private Q_SLOTS:
    // One backend serves the whole class. The frozen clock is what makes the expected p_date
    // "2026-03-02" independent of the day the tests run.
    void initTestCase() {
        QVERIFY(m_fx.startBackend());
        Clock::instance().setFake(kNoon);
    }
    // The clock is a process-wide singleton, so the fake time is taken off again at the end.
    void cleanupTestCase() { Clock::instance().setReal(); }
    // Runs before every test function and every data row. The session goes in after the reset, so
    // each row starts with a signed-in user and nothing left from the row before.
    void init() {
        m_fx.resetStores();
        m_fx.m_store->entries.insert(QStringLiteral("user_session"), kSession);
    }

    // ---- recording a discipline action: the result table ----

    void recordingResult_data() {
        // The columns "closed" and "signal" are independent: a sheet can close and still report an
        // error. "signal" is read only for rows without a dialog; rows with one use "afterDialog"
        // instead.
        QTest::addColumn<QString>("action");
        QTest::addColumn<DevJson>("reply");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<QString>("signal");       // "success", "error: <message>" or ""
        QTest::addColumn<QString>("dialogTitle");  // "" for none
        QTest::addColumn<QString>("dialogText");
        QTest::addColumn<QString>("afterDialog");  // the opener's error once the dialog is closed

        // The same message twice: with the "error: " prefix for the "signal" column, and bare
        // below for "afterDialog", which is compared as it stands.
        const QString some = QStringLiteral("error: Erreur lors de l'enregistrement de certaines actions.");
        const QString someText = QStringLiteral("Erreur lors de l'enregistrement de certaines actions.");
        // No returned row is an error or a skip, so an empty list counts as success although three
        // students were sent.
        QTest::newRow("empty") << "Retard" << DevJson{{"body", DevJson::array()}} << true << "success" << ""
                               << "" << "";
        // With no success and no skip there is nothing to keep, so the sheet stays open for
        // another attempt.
        QTest::newRow("all in error")
            << "Retard" << DevJson{{"body", DevJson::parse(R"([{"out_status":"error"},{"out_status":"error"}])")}}
            << false << some << "" << "" << "";
        // One success and one error: the error is no longer hidden behind "Action enregistrée".
        QTest::newRow("success with error")
            << "Retard"
            << DevJson{{"body", DevJson::parse(R"([{"out_status":"success"},{"out_status":"error"}])")}} << true
            << some << "" << "" << "";
        // A skipped student whose name is null or missing is still listed, as "Élève inconnu". The
        // sheet closes without a success signal, since nothing was recorded.
        QTest::newRow("only skipped")
            << "Convocation"
            << DevJson{{"body", DevJson::parse(R"([{"out_status":"skipped","out_student_name":"Amani Kalala"},
                                                  {"out_status":"skipped","out_student_name":null},
                                                  {"out_status":"skipped"}])")}}
            << true << "" << "Action déjà appliquée"
            << "Les élèves suivants ont déjà reçu une action \"Convocation\" aujourd'hui :\n\nAmani Kalala, "
               "Élève inconnu, Élève inconnu\n\nIl n'est pas possible d'appliquer la même action disciplinaire "
               "deux fois le même jour."
            << "";
        // Two success rows and one skipped row give "2 action(s)" and one name. The dialog takes
        // the place of the success signal.
        QTest::newRow("skipped with success")
            << "Retard"
            << DevJson{{"body", DevJson::parse(R"([{"out_status":"success"},{"out_status":"success"},
                                                  {"out_status":"skipped","out_student_name":"Chance Mwamba"}])")}}
            << true << "" << "Résultat"
            << "2 action(s) enregistrée(s) avec succès.\n\nLes élèves suivants avaient déjà une action \"Retard\" "
               "aujourd'hui et ont été ignorés :\nChance Mwamba"
            << "";
        // The dialog counts successes only, so one success, one error and one skip read "1
        // action(s)". The error is not mentioned there; it reaches the opener once the dialog is
        // closed.
        QTest::newRow("skipped with success and error")
            << "Retard"
            << DevJson{{"body", DevJson::parse(R"([{"out_status":"success"},{"out_status":"error"},
                                                  {"out_status":"skipped","out_student_name":"Chance Mwamba"}])")}}
            << true << "" << "Résultat"
            << "1 action(s) enregistrée(s) avec succès.\n\nLes élèves suivants avaient déjà une action \"Retard\" "
               "aujourd'hui et ont été ignorés :\nChance Mwamba"
            << someText;
        // A skip outweighs the error: the sheet closes even though nothing was recorded, whereas
        // errors alone keep it open. The error still follows after the dialog.
        QTest::newRow("only skipped and error")
            << "Retard"
            << DevJson{{"body", DevJson::parse(R"([{"out_status":"error"},{"out_status":"skipped","out_student_name":"Chance Mwamba"}])")}}
            << true << "" << "Action déjà appliquée"
            << "Les élèves suivants ont déjà reçu une action \"Retard\" aujourd'hui :\n\nChance Mwamba\n\nIl n'est "
               "pas possible d'appliquer la même action disciplinaire deux fois le même jour."
            << someText;
        // Statuses are compared exactly: rows in capitals count nowhere.
        QTest::newRow("status in capitals")
            << "Retard" << DevJson{{"body", DevJson::parse(R"([{"out_status":"SUCCESS"},{"out_status":"Error"}])")}}
            << true << "success" << "" << "" << "";
        // When the request itself fails there are no rows to count, so the message is the general
        // one, without "de certaines actions", and the sheet stays open.
        QTest::newRow("failed request") << "Retard" << failing() << false
                                        << "error: Erreur lors de l'enregistrement." << "" << "" << "";
    }

    // Takes the sheet to the confirmation step, submits, and checks the outcome in two stages for
    // rows with a dialog: what is visible while it is pending, then what is emitted once it is
    // answered.
    void recordingResult() {
        QFETCH(QString, action);
        QFETCH(DevJson, reply);
        QFETCH(bool, closed);
        QFETCH(QString, signal);
        QFETCH(QString, dialogTitle);
        QFETCH(QString, dialogText);
        QFETCH(QString, afterDialog);

        m_fx.m_backend.setScenario(scenario({{"query_students_by_class", {{"body", students()}}},
                                             {"bulk_insert_discipline_actions", reply}}));
        auto sheet = makeSheet(true, action);
        QSignalSpy successes(sheet.get(), &DisciplineSheetState::success);
        QSignalSpy errors(sheet.get(), &DisciplineSheetState::error);
        QSignalSpy finished(sheet.get(), &DisciplineSheetState::finished);
        pick(*sheet, 0);
        // All three students are ticked. The actions in this table need no motif, so a single step
        // forward leads from 2 to 4.
        sheet->toggleSelectAll(true);
        sheet->goToNextStep();
        QCOMPARE(sheet->currentStep(), 4);

        test::Running<void> recording(sheet->submit());
        // submit() does not finish while its result dialog is pending. Waiting for done() alone
        // would time out on the dialog rows, so either event ends the wait.
        QVERIFY(test::waitUntil([&] { return recording.done() || sheet->resultQuestion()->isPending(); }));
        // Read before the dialog is answered: the sheet is already closed at this point, and the
        // dialog outlives it on the opener's page.
        QCOMPARE(sheet->isOpen(), !closed);
        QCOMPARE(sheet->currentStep(), 4);
        if (!dialogTitle.isEmpty()) {
            QVERIFY(sheet->resultQuestion()->isPending());
            const QVariantMap request = sheet->resultQuestion()->request();
            QCOMPARE(request.value("title").toString(), dialogTitle);
            QCOMPARE(request.value("text").toString(), dialogText);
            // Only the "Résultat" dialog may be closed by a tap outside; "Action déjà appliquée"
            // has to be answered.
            QCOMPARE(request.value("closeOnOutside").toBool(), dialogTitle == QStringLiteral("Résultat"));
            QCOMPARE(errors.count(), 0);  // nothing more before the dialog is closed
            QCOMPARE(successes.count(), 0);
            sheet->resultQuestion()->answer(true);
            QVERIFY(recording.waitDone());
            // Still no success signal after the answer, even when the dialog announced recorded
            // actions: the dialog was the report.
            QCOMPARE(successes.count(), 0);
            QCOMPARE(errors.count(), afterDialog.isEmpty() ? 0 : 1);
            if (!afterDialog.isEmpty()) QCOMPARE(errors.at(0).at(0).toString(), afterDialog);
        } else {
            QVERIFY(recording.waitDone());
            QCOMPARE(successes.count(), signal == QStringLiteral("success") ? 1 : 0);
            QCOMPARE(errors.count(), signal.startsWith(QStringLiteral("error: ")) ? 1 : 0);
            // The prefix "error: " is seven characters long, so mid(7) leaves the bare message to
            // compare with the signal's argument.
            if (errors.count()) QCOMPARE(errors.at(0).at(0).toString(), signal.mid(7));
        }
        QVERIFY(!sheet->loading());
        // finished is emitted exactly once for a sheet that closed and not at all for one still
        // open, even after the recording is over.
        QCOMPARE(finished.count(), closed ? 1 : 0);

        if (!closed) {
            // Everything chosen stays: "Confirmer" records again.
            QCOMPARE(sheet->selectedStudentIds(), QStringList({"s1", "s2", "s3"}));
            // The new scenario has no student query: the second submit() works from the list and
            // ticks already held. The single success counted below belongs to this attempt, since
            // the first emitted none.
            m_fx.m_backend.setScenario(scenario({{"bulk_insert_discipline_actions", {{"body", DevJson::array()}}}}));
            test::run(sheet->submit());
            QCOMPARE(successes.count(), 1);
            QVERIFY(!sheet->isOpen());
        }
    }

    // ---- the two step paths ----

    void stepPaths_data() {
        // "steps" lists the step reached after each move, and "backFromConfirmation" the step one
        // goBack() leads to from 4. A null "motif" means that p_motif is sent as null and that the
        // motif line stays empty.
        QTest::addColumn<QString>("action");
        QTest::addColumn<QList<int>>("steps");  // after the class, "Continuer", the motif; then back from 4
        QTest::addColumn<int>("backFromConfirmation");
        QTest::addColumn<DevJson>("motif");
        // Renvoi and Exclusion pass through the motif step; "Insolence" is the motif at index 2,
        // the one the test picks.
        QTest::newRow("Renvoi") << "Renvoi" << QList<int>{2, 3, 4} << 3 << DevJson("Insolence");
        QTest::newRow("Exclusion") << "Exclusion" << QList<int>{2, 3, 4} << 3 << DevJson("Insolence");
        // Retard and Convocation jump from 2 to 4, so going back from 4 must also skip step 3.
        QTest::newRow("Retard") << "Retard" << QList<int>{2, 4} << 2 << DevJson(nullptr);
        QTest::newRow("Convocation") << "Convocation" << QList<int>{2, 4} << 2 << DevJson(nullptr);
    }

    // Walks one action forward, back and forward again, then checks that the request holds what
    // was chosen on the first pass.
    void stepPaths() {
        QFETCH(QString, action);
        QFETCH(QList<int>, steps);
        QFETCH(int, backFromConfirmation);
        QFETCH(DevJson, motif);
        m_fx.m_backend.setScenario(scenario({{"query_students_by_class", {{"body", students()}}},
                                             {"bulk_insert_discipline_actions", {{"body", DevJson::array()}}}}));
        auto sheet = makeSheet(true, action);
        QCOMPARE(sheet->title(), QStringLiteral("Choisir une classe"));
        QVERIFY(!sheet->showBackArrow());
        // The second class has no name: its id stands in.
        QCOMPARE(sheet->classList()->value(1, "className").toString(), QStringLiteral("c2"));
        pick(*sheet, 1);
        // The path is recorded as it happens: Retard gives 2, 4 and Renvoi gives 2, 3, 4, which is
        // then compared as a whole with the "steps" column.
        QList<int> seen{sheet->currentStep()};
        QCOMPARE(sheet->title(), QStringLiteral("Choisir un élève"));
        QVERIFY(!sheet->canContinue());
        sheet->goToNextStep();
        QCOMPARE(sheet->currentStep(), 2);  // nothing ticked: "Continuer" does nothing
        // The row comes from a fresh parse, not from the sheet's own list, so a row with the same
        // content is enough to tick a student.
        sheet->toggleStudentSelection(students()[1]);
        sheet->goToNextStep();
        seen << sheet->currentStep();
        // Choosing a motif moves on to the confirmation by itself; no goToNextStep() is needed on
        // step 3.
        if (sheet->currentStep() == 3) {
            QCOMPARE(sheet->title(), QStringLiteral("Choisir un motif"));
            QCOMPARE(sheet->motifs().size(), 7);
            sheet->chooseMotif(2);
            seen << sheet->currentStep();
        }
        QCOMPARE(seen, steps);
        QCOMPARE(sheet->title(), QStringLiteral("Confirmation"));
        QCOMPARE(sheet->actionLine(), QStringLiteral("Action: ") + action);
        QCOMPARE(sheet->studentsLine(), QStringLiteral("Élèves: 1 sélectionné(s)"));
        QCOMPARE(sheet->classLine(), QStringLiteral("Classe: c2"));
        QCOMPARE(sheet->motifLine(), motif.is_null() ? QString() : QStringLiteral("Motif: Insolence"));
        QCOMPARE(sheet->chipNames(), QStringList{QStringLiteral("Bisimwa Nsimba")});
        sheet->goBack();
        QCOMPARE(sheet->currentStep(), backFromConfirmation);
        // The back arrow changes only the step: the choice is still there.
        while (sheet->currentStep() != 4) {
            // From step 3 the way forward is to choose a motif again; from step 2 it is
            // goToNextStep(). The latter does nothing when no student is ticked, so the loop ends
            // only because the tick survived goBack().
            if (sheet->currentStep() == 3) sheet->chooseMotif(2);
            else sheet->goToNextStep();
        }
        test::run(sheet->submit());
        // The parameters combine the sheet's choices with the session: the class and student by
        // id, the action as its label, and the author as the session's userId.
        const DevJson sent = lastParams("bulk_insert_discipline_actions");
        COMPARE_JSON(sent.at("p_motif"), motif);
        COMPARE_JSON(sent.at("p_type_action"), DevJson(action.toStdString()));
        COMPARE_JSON(sent.at("p_class_id"), DevJson("c2"));
        COMPARE_JSON(sent.at("p_student_ids"), DevJson::parse(R"(["s2"])"));
        COMPARE_JSON(sent.at("p_author_id"), DevJson("u7"));
    }

    // ---- the ids sent, and rows without an id ----

    void studentIdsSent_data() {
        // "selectAll" is the expected state of the "Tout sélectionner" box after the ticks, which
        // must follow the individual ticks as well as the box itself.
        QTest::addColumn<QList<int>>("ticks");  // indexes ticked in this order; -1: "Tout sélectionner"
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<bool>("selectAll");
        // Ids are sent in the order of ticking, not of the list: rows 3 and 0 give s3, then s1.
        QTest::newRow("out of list order") << QList<int>{3, 0} << QStringList{"s3", "s1"} << false;
        // Ticking row 3 a second time removes it, which leaves s1 alone.
        QTest::newRow("untick one") << QList<int>{3, 0, 3} << QStringList{"s1"} << false;
        // Row 1 is ticked first, yet the result is s1, s2, s3: selecting all puts the ids in list
        // order and does not repeat s2.
        QTest::newRow("Tout sélectionner") << QList<int>{1, -1} << QStringList{"s1", "s2", "s3"} << true;
        // One by one, every row that has an id: the rows without one are listed but cannot be ticked.
        QTest::newRow("every tickable row") << QList<int>{1, 2, 3, 4, 5, 0} << QStringList{"s2", "s3", "s1"} << true;
    }

    void studentIdsSent() {
        QFETCH(QList<int>, ticks);
        QFETCH(QStringList, ids);
        QFETCH(bool, selectAll);
        DevJson rows = students();
        // The row without an id goes into the middle of the list, which moves s3 from index 2 to
        // 3. An index taken from students() would therefore tick the wrong row here.
        rows.insert(rows.begin() + 2, DevJson{{"name", "Sans identifiant"}});
        rows.push_back(DevJson{{"id", nullptr}, {"name", "Id nul"}});
        rows.push_back(DevJson{{"id", ""}, {"name", "Id vide"}});
        // rows: 0 s1, 1 s2, 2 no id, 3 s3, 4 null id, 5 empty id
        m_fx.m_backend.setScenario(scenario({{"query_students_by_class", {{"body", rows}}},
                                             {"bulk_insert_discipline_actions", {{"body", DevJson::array()}}}}));
        auto sheet = makeSheet(false, QStringLiteral("Retard"));
        pick(*sheet, 0);
        // Rows without a usable id are kept in the list; they are left out only when ticking.
        QCOMPARE(sheet->students().size(), std::size_t(6));
        for (int tick : ticks) {
            if (tick < 0) sheet->toggleSelectAll(true);
            else sheet->toggleStudentSelection(sheet->students().at(std::size_t(tick)));
        }
        QCOMPARE(sheet->selectAll(), selectAll);
        // An invalid QVariant stands for a checkbox value that is neither true nor false. It must
        // not be read as false, which would clear the ticks.
        sheet->toggleSelectAll(QVariant());  // a missing value changes nothing
        QCOMPARE(sheet->selectAll(), selectAll);
        sheet->goToNextStep();
        QCOMPARE(sheet->currentStep(), 4);
        test::run(sheet->submit());
        DevJson expected = DevJson::array();
        for (const QString& id : ids) expected.push_back(id.toStdString());
        COMPARE_JSON(lastParams("bulk_insert_discipline_actions").at("p_student_ids"), expected);
    }

    // ---- a failed load, per copy, with the sheet open or dismissed meanwhile ----

    void loadFailure_data() {
        // "opener" and "notice" name the two places a failure can appear. In each row at most one
        // is filled, and a dismissed supervisor sheet fills neither.
        QTest::addColumn<bool>("director");
        QTest::addColumn<bool>("attendance");
        QTest::addColumn<bool>("dismissed");
        QTest::addColumn<QString>("opener");  // what onError gets ("" for nothing)
        QTest::addColumn<QString>("notice");  // what the sheet shows ("" for nothing)
        const QString text = QStringLiteral("Erreur: AppException(UNKNOWN): panne");
        // Two flows times four cases make eight rows. The director copy reports to the opener
        // whether or not the sheet is still there; the supervisor copy shows its own notice, and
        // only while the sheet is open.
        for (bool attendance : {false, true}) {
            const char* flow = attendance ? "attendance" : "students";
            QTest::addRow("director, %s, open", flow) << true << attendance << false << text << "";
            QTest::addRow("director, %s, dismissed", flow) << true << attendance << true << text << "";
            QTest::addRow("supervisor, %s, open", flow) << false << attendance << false << "" << text;
            QTest::addRow("supervisor, %s, dismissed", flow) << false << attendance << true << "" << "";
        }
    }

    // Checks where a failed load is reported, and that a sheet dismissed during the load holds
    // back finished until the load has ended.
    void loadFailure() {
        QFETCH(bool, director);
        QFETCH(bool, attendance);
        QFETCH(bool, dismissed);
        QFETCH(QString, opener);
        QFETCH(QString, notice);
        DevJson reply = failing();
        // The delay keeps the load in flight long enough for the test to dismiss the sheet before
        // the failure arrives.
        reply["delay_ms"] = 300;
        // Both queries fail the same way, so one scenario serves both flows; the action given to
        // makeSheet() decides which is called.
        m_fx.m_backend.setScenario(scenario({{"query_students_by_class", reply}, {"query_class_attendance", reply}}));
        auto sheet = makeSheet(director, attendance ? QStringLiteral("Absence") : QStringLiteral("Renvoi"));
        QSignalSpy errors(sheet.get(), &DisciplineSheetState::error);
        QSignalSpy finished(sheet.get(), &DisciplineSheetState::finished);
        sheet->chooseClass(0);
        // The loading flag is set before chooseClass() returns, with no turn of the event loop in
        // between.
        QVERIFY(sheet->loading());
        if (dismissed) {
            // Waits until the backend has a request, so the dismissal falls in the middle of the
            // load and not before it.
            QVERIFY(test::waitUntil([&] { return !m_fx.m_backend.requests().empty(); }));
            sheet->sheetClosed();
            QCOMPARE(finished.count(), 0);  // the load still runs
        }
        // A dismissed sheet is done when it emits finished, an open one when it stops loading, so
        // the wait accepts either.
        QVERIFY(test::waitUntil([&] { return finished.count() > 0 || !sheet->loading(); }));
        // Gives late signals a chance to arrive; without it, the zero counts below could pass just
        // because they were read too early.
        test::settle();
        QCOMPARE(errors.count(), opener.isEmpty() ? 0 : 1);
        if (!opener.isEmpty()) QCOMPARE(errors.at(0).at(0).toString(), opener);
        QCOMPARE(NoticeHost::instance().message(), notice);
        QCOMPARE(sheet->currentStep(), 1);
        QCOMPARE(sheet->selectedClassId(), QStringLiteral("c1"));  // the class stays remembered
        QCOMPARE(finished.count(), dismissed ? 1 : 0);
    }

    // ---- attendance: rows, fallbacks, the all-present button ----

    void attendanceRows_data() {
        // "tickedByAll" is the number of rows that setAllAbsent(true) can tick, which is lower
        // than the number of rows when some have no id.
        QTest::addColumn<DevJson>("reply");
        QTest::addColumn<QStringList>("kept");  // id|name|status per row
        QTest::addColumn<bool>("anyAbsent");
        QTest::addColumn<int>("tickedByAll");
        // A null value falls through like a missing key. In the third row student_id is null, so
        // id gives "c"; both student_name and name are null, so full_name gives "Nom C"; and
        // status gives "late". With no status at all, as for "b", the row is "pending".
        QTest::newRow("fallback keys") << DevJson::parse(R"([
              {"id":"a","name":"Nom A","status":"present"},
              {"profile_id":"b","full_name":"Nom B"},
              {"student_id":null,"id":"c","student_name":null,"name":null,"full_name":"Nom C","attendance_status":null,"status":"late"},
              {"student_id":"d","student_name":"Nom D","attendance_status":"pending"}])")
                                       << QStringList{"a|Nom A|present", "b|Nom B|pending", "c|Nom C|late",
                                                      "d|Nom D|pending"}
                                       << false << 4;
        // "ABSENT" counts as absent but keeps its capitals in the row. The empty object is still
        // listed, with the name "Élève" and no id, so only one of the two rows can be ticked.
        QTest::newRow("absent in capitals, a row without id")
            << DevJson::parse(R"([{"student_id":"a","student_name":"Nom A","attendance_status":"ABSENT"},{}])")
            << QStringList{"a|Nom A|ABSENT", "|Élève|pending"} << true << 1;
        // A null body is read as an empty class, not as a bad reply.
        QTest::newRow("null reply") << DevJson(nullptr) << QStringList{} << false << 0;
    }

    void attendanceRows() {
        QFETCH(DevJson, reply);
        QFETCH(QStringList, kept);
        QFETCH(bool, anyAbsent);
        QFETCH(int, tickedByAll);
        m_fx.m_backend.setScenario(scenario({{"query_class_attendance", {{"body", reply}}}}));
        auto sheet = makeSheet(false, QStringLiteral("Absence"));
        QVERIFY(sheet->isAttendanceFlow());
        pick(*sheet, 0);
        QCOMPARE(sheet->currentStep(), 2);
        QStringList seen;
        // Whatever keys the reply used, the sheet's rows hold all three values under student_id,
        // student_name and attendance_status; at() depends on that.
        for (const Json& row : sheet->attendanceRows())
            seen << rows::asText(row.at("student_id")) + "|" + rows::asText(row.at("student_name")) + "|" +
                        rows::asText(row.at("attendance_status"));
        QCOMPARE(seen, kept);
        QCOMPARE(sheet->hasAnyAbsentStudent(), anyAbsent);  // the all-present button is disabled
        sheet->setAllAbsent(true);
        QCOMPARE(sheet->tickedAbsentCount(), tickedByAll);
        // With nothing to tick, "all ticked" is false, so an empty class does not show the box as
        // checked.
        QCOMPARE(sheet->allAbsentTicked(), tickedByAll > 0);
        QCOMPARE(sheet->confirmAbsencesLabel(), QStringLiteral("Confirmer les absences (%1)").arg(tickedByAll));
        // Needs more than one tickable row, so that unticking one leaves a partial selection. With
        // four rows the count goes 4, 3, then 4 again on the first tap, because a partial
        // selection is completed, and 0 on the second.
        if (tickedByAll > 1) {
            sheet->toggleAbsent(0);
            QVERIFY(!sheet->allAbsentTicked());
            sheet->tapSelectAllAbsent();
            QCOMPARE(sheet->tickedAbsentCount(), tickedByAll);
            sheet->tapSelectAllAbsent();
            QCOMPARE(sheet->tickedAbsentCount(), 0);
        }
    }

    void attendanceBadReply_data() {
        // Replies that arrive with a good status but the wrong shape: they must fail the load
        // instead of passing for an empty class.
        QTest::addColumn<DevJson>("reply");
        QTest::newRow("an object") << DevJson::parse(R"({"rows":[]})");
        QTest::newRow("a text") << DevJson("absent");
        // The first row is usable, but a single bad entry rejects the whole reply; no partial list
        // is shown.
        QTest::newRow("a row that is not an object") << DevJson::parse(R"([{"student_id":"a"},3])");
    }

    void attendanceBadReply() {
        QFETCH(DevJson, reply);
        m_fx.m_backend.setScenario(scenario({{"query_class_attendance", {{"body", reply}}}}));
        // The director copy is used because it passes load failures to the opener, where the spy
        // can read the text.
        auto sheet = makeSheet(true, QStringLiteral("Absence"));
        QSignalSpy errors(sheet.get(), &DisciplineSheetState::error);
        pick(*sheet, 0);
        // The sheet stays on the class step, just as after a request that failed.
        QCOMPARE(sheet->currentStep(), 1);
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors.at(0).at(0).toString(), QStringLiteral("Erreur: Exception: Réponse inattendue du serveur."));
    }

    // ---- attendance: the all-present question of each copy ----

    void allPresent_data() {
        // "status" is given to the first of two students; the second has none and so counts as
        // pending.
        QTest::addColumn<bool>("director");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("question");
        // The question names the class by its label, so the tests that expect it choose class 0,
        // "1ère A".
        const QString classQuestion = QStringLiteral("Confirmer que tous les élèves de 1ère A sont présents ?");
        const QString warning = QStringLiteral("Certains élèves ont déjà un statut enregistré.\nConfirmer quand même ?");
        QTest::newRow("director, one present") << true << "present" << warning;
        // The check for an existing status ignores case, so "LATE" brings up the warning as "late"
        // would.
        QTest::newRow("director, one late in capitals") << true << "LATE" << warning;
        // "pending" does not count as a recorded status, so the ordinary question is asked.
        QTest::newRow("director, all pending") << true << "pending" << classQuestion;
        // The supervisor copy asks the ordinary question even when a status is already recorded;
        // only the director copy warns.
        QTest::newRow("supervisor, one present") << false << "present" << classQuestion;
    }

    // Taps the all-present button twice on the same sheet, refusing first and accepting second, so
    // it also shows that a refusal leaves the sheet usable.
    void allPresent() {
        QFETCH(bool, director);
        QFETCH(QString, status);
        QFETCH(QString, question);
        DevJson rows = DevJson::parse(R"([{"student_id":"a","student_name":"A"},{"student_id":"b","student_name":"B"}])");
        rows[0]["attendance_status"] = status.toStdString();
        m_fx.m_backend.setScenario(scenario({{"query_class_attendance", {{"body", rows}}},
                                             {"mark_class_all_present", {{"body", nullptr}}}}));
        auto sheet = makeSheet(director, QStringLiteral("Absence"));
        QSignalSpy successes(sheet.get(), &DisciplineSheetState::success);
        pick(*sheet, 0);
        // The button is disabled once a student is absent, so the flow makes sense only for a
        // class without one.
        QVERIFY(!sheet->hasAnyAbsentStudent());

        // No: nothing is sent, the sheet stays.
        test::Running<void> first(sheet->handleMarkClassAllPresentTap());
        QVERIFY(test::waitUntil([&] { return sheet->confirmQuestion()->isPending(); }));
        QCOMPARE(sheet->confirmQuestion()->request().value("title").toString(), QStringLiteral("Confirmer"));
        QCOMPARE(sheet->confirmQuestion()->request().value("text").toString(), question);
        // Dismissing the question counts as a no: the tap ends and the sheet remains on the list.
        sheet->confirmQuestion()->dismiss();  // a tap outside
        QVERIFY(first.waitDone());
        QVERIFY(sheet->isOpen());
        QCOMPARE(sheet->currentStep(), 2);

        // Drops the requests of the load, so the trace below holds only what the accepted tap
        // sent.
        m_fx.m_backend.clearRequests();
        test::Running<void> second(sheet->handleMarkClassAllPresentTap());
        QVERIFY(test::waitUntil([&] { return sheet->confirmQuestion()->isPending(); }));
        sheet->confirmQuestion()->answer(true);
        QVERIFY(second.waitDone());
        QCOMPARE(successes.count(), 1);
        QVERIFY(!sheet->isOpen());
        QCOMPARE(m_fx.m_backend.procedures(),
                 (std::vector<std::string>{"set_app_context", "set_app_context", "mark_class_all_present"}));
        // The date comes from the fake clock and the role from the session, so the expected
        // parameters are the same for both copies.
        COMPARE_JSON(lastParams("mark_class_all_present"),
                 DevJson::parse(R"({"p_class_id":"c1","p_date":"2026-03-02","p_role":"Directeur_Discipline",
                                    "p_school_id":"s1","p_user_id":"u7"})"));
    }

    // ---- attendance: the split of the ticked students ----

    void confirmAbsences_data() {
        // Names and ids follow the order of ticking. Ticks 2, 1, 0 list Chance before Amani and
        // send s3, s1; Bisimwa, already absent, is named in the dialog but left out of the
        // request.
        QTest::addColumn<QList<int>>("ticks");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::addColumn<DevJson>("sent");  // null: nothing is sent
        // rows: 0 Amani (pending), 1 Bisimwa (absent), 2 Chance (late), 3 Divine (Absent, an id that is a number)
        QTest::newRow("one already absent")
            << QList<int>{2, 1, 0} << "Confirmer les absences"
            << "Déjà absents (aucune modification) :\nBisimwa\n\nSeront marqués absents :\nChance\nAmani"
            << DevJson::parse(R"(["s3","s1"])");
        // When no ticked student is absent yet, the dialog has a single list with its count and
        // the warning that this cannot be undone. Chance, who is late, is treated like a pending
        // student.
        QTest::newRow("none absent") << QList<int>{0, 2} << "Confirmer les absences"
                                     << "Vous allez marquer 2 élève(s) absent(s) :\nAmani\nChance\n\nCette action "
                                        "est irréversible."
                                     << DevJson::parse(R"(["s1","s3"])");
        // Both ticked students are already absent, one of them as "Absent" with a capital, so
        // there is nothing to send and the dialog only informs.
        QTest::newRow("only already absent") << QList<int>{3, 1} << "Déjà enregistrés"
                                             << "Les élèves suivants sont déjà marqués absents :\nDivine\nBisimwa"
                                             << DevJson(nullptr);
    }

    // Ticks students, taps the confirm button and checks the question, then either the request it
    // led to or the absence of one.
    void confirmAbsences() {
        QFETCH(QList<int>, ticks);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QFETCH(DevJson, sent);
        m_fx.m_backend.setScenario(scenario(
            {{"query_class_attendance", {{"body", DevJson::parse(R"([
                {"student_id":"s1","student_name":"Amani","attendance_status":"pending"},
                {"student_id":"s2","student_name":"Bisimwa","attendance_status":"absent"},
                {"student_id":"s3","student_name":"Chance","status":"late"},
                {"student_id":4,"student_name":"Divine","attendance_status":"Absent"}])")}}},
             {"mark_bulk_absent_auto_present", {{"body", nullptr}}}}));
        auto sheet = makeSheet(false, QStringLiteral("Absence"));
        QSignalSpy successes(sheet.get(), &DisciplineSheetState::success);
        pick(*sheet, 1);
        for (int i : ticks) sheet->toggleAbsent(i);
        m_fx.m_backend.clearRequests();

        test::Running<void> tap(sheet->handleConfirmAbsencesTap());
        // The sheet has two separate questions: infoQuestion() when there is nothing left to send,
        // confirmQuestion() when the answer decides about a request.
        Question* asked = sent.is_null() ? sheet->infoQuestion() : sheet->confirmQuestion();
        QVERIFY(test::waitUntil([&] { return asked->isPending(); }));
        QCOMPARE(asked->request().value("title").toString(), title);
        QCOMPARE(asked->request().value("text").toString(), text);
        if (!sent.is_null()) QVERIFY(asked->request().value("destructive").toBool());
        asked->answer(true);
        QVERIFY(tap.waitDone());
        // After the information dialog no procedure has been called, not even set_app_context, and
        // the sheet stays on the list so the ticks can be changed.
        if (sent.is_null()) {
            QVERIFY(m_fx.m_backend.procedures().empty());
            QVERIFY(sheet->isOpen());
            QCOMPARE(sheet->currentStep(), 2);
            return;
        }
        QCOMPARE(successes.count(), 1);
        QVERIFY(!sheet->isOpen());
        QCOMPARE(m_fx.m_backend.procedures(),
                 (std::vector<std::string>{"set_app_context", "set_app_context", "mark_bulk_absent_auto_present"}));
        // The ids vary with the row while the other parameters are fixed, so the two parts are
        // merged before comparing. The class is c2 because this test picks index 1.
        DevJson expected{{"p_absent_student_ids", sent}};
        expected.update(DevJson::parse(R"({"p_class_id":"c2","p_date":"2026-03-02","p_role":"Directeur_Discipline",
                                           "p_school_id":"s1","p_user_id":"u7"})"));
        COMPARE_JSON(lastParams("mark_bulk_absent_auto_present"), expected);
    }

    // A refused recording: the notice on the sheet, back on step 2 with the ticks, and it can be tried again.
    void refusedAbsences() {
        // The attendance loads normally and only the recording is refused, so the failure comes
        // after the user has confirmed.
        m_fx.m_backend.setScenario(scenario(
            {{"query_class_attendance",
              {{"body", DevJson::parse(R"([{"student_id":"s1","student_name":"Amani"},{"student_id":"s2","student_name":"Bisimwa"}])")}}},
             {"mark_bulk_absent_auto_present", failing(403)}}));
        // The director copy sends a failed load to the opener, but a refused recording appears as
        // a notice on the sheet. Hence the expected zero on the error signal below.
        auto sheet = makeSheet(true, QStringLiteral("Absence"));
        QSignalSpy errors(sheet.get(), &DisciplineSheetState::error);
        pick(*sheet, 0);
        sheet->toggleAbsent(1);
        test::Running<void> tap(sheet->handleConfirmAbsencesTap());
        QVERIFY(test::waitUntil([&] { return sheet->confirmQuestion()->isPending(); }));
        sheet->confirmQuestion()->answer(true);
        QVERIFY(tap.waitDone());
        QCOMPARE(NoticeHost::instance().message(), QStringLiteral("Erreur: AppException(UNKNOWN): panne"));
        QCOMPARE(errors.count(), 0);
        QVERIFY(sheet->isOpen());
        QVERIFY(!sheet->loading());
        QCOMPARE(sheet->currentStep(), 2);
        // The ticks survive the refusal, so the same absences can be confirmed again without
        // selecting them anew.
        QCOMPARE(sheet->selectedAbsentIds(), QStringList{"s2"});
    }

    // ---- what the load sends ----

    void loadTrace() {
        m_fx.m_backend.setScenario(scenario({{"query_class_attendance", {{"body", DevJson::array()}}}}));
        auto sheet = makeSheet(false, QStringLiteral("Absence"));
        pick(*sheet, 1);
        // The context is set twice before the query, and nothing else is sent: building and
        // starting the sheet make no request of their own beyond these three.
        QCOMPARE(m_fx.m_backend.procedures(),
                 (std::vector<std::string>{"set_app_context", "set_app_context", "query_class_attendance"}));
        COMPARE_JSON(lastParams("query_class_attendance"),
                 DevJson::parse(R"({"p_class_id":"c2","p_date":"2026-03-02","p_role":"Directeur_Discipline",
                                    "p_school_id":"s1","p_user_id":"u7"})"));
        QCOMPARE(sheet->selectedClassName().value_or(QString()), QStringLiteral("c2"));  // no name: its id
        // An empty class is a valid result: the load succeeds with no rows and no absent student.
        QCOMPARE(sheet->attendanceList()->count(), 0);
        QVERIFY(!sheet->hasAnyAbsentStudent());
    }

    // Dismissed while the absences were recorded: nothing is reported, and the sheet's model may go.
    void dismissedWhileRecording() {
        // The slow reply leaves time to dismiss the sheet between the confirmation and the end of
        // the recording.
        DevJson slow{{"body", nullptr}, {"delay_ms", 300}};
        m_fx.m_backend.setScenario(scenario(
            {{"query_class_attendance", {{"body", DevJson::parse(R"([{"student_id":"s1","student_name":"Amani"}])")}}},
             {"mark_bulk_absent_auto_present", slow}}));
        auto sheet = makeSheet(false, QStringLiteral("Absence"));
        QSignalSpy successes(sheet.get(), &DisciplineSheetState::success);
        QSignalSpy finished(sheet.get(), &DisciplineSheetState::finished);
        pick(*sheet, 0);
        sheet->toggleAbsent(0);
        test::Running<void> tap(sheet->handleConfirmAbsencesTap());
        QVERIFY(test::waitUntil([&] { return sheet->confirmQuestion()->isPending(); }));
        sheet->confirmQuestion()->answer(true);
        // loading() turning true shows that the recording has begun; dismissing earlier would test
        // a different moment.
        QVERIFY(test::waitUntil([&] { return sheet->loading(); }));
        sheet->sheetClosed();
        // The recording runs to its end despite the dismissal, so the sheet must be kept alive
        // until then. The single finished signal is what tells its owner that it may be destroyed.
        QVERIFY(tap.waitDone());
        QCOMPARE(successes.count(), 0);
        QCOMPARE(finished.count(), 1);
        // Neither a success signal nor a notice: the user has left the sheet, so the outcome is
        // dropped silently.
        QVERIFY(NoticeHost::instance().message().isEmpty());
    }
};

// The tests drive the model without any window, so a core application with an event loop is
// enough. The generated moc code is included below because the Q_OBJECT class is defined in this
// source file.
QTEST_GUILESS_MAIN(TestDisciplineSheet)
#include "tst_discipline_sheet.moc"

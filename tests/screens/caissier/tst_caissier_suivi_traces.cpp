// The payment follow-up against the local stand-in backend over real HTTP: what each load sends, after its
// context step; a cashier's deletion and its reload; a refused role sends nothing; a late answer for a day
// no longer selected changes nothing, and a deletion after it sends the day shown; the class tab and the
// class overview with an empty year label; failures keep what was shown; the report from the class page.
#include "core/days.h"
#include "kit/notice_host.h"
#include "platform/backend_client.h"
#include "core/clock.h"
#include "platform/secure_store.h"
#include "routing/page_stack.h"
#include "screens/caissier/suivi/caissier_suivi_classe_detail_page.h"
#include "screens/caissier/suivi/caissier_suivi_par_classe_tab.h"
#include "screens/caissier/suivi/caissier_suivi_screen.h"
#include "services/secure_storage_service.h"
#include "support/await.h"
#include "support/desktop_double.h"
#include "support/in_memory_secure_store.h"
#include "support/pdf_tools.h"
#include "support/test_support.h"

#include "dev_backend.h"

#include <QDir>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

using namespace tavrin;
using namespace tavrin::caissier;

namespace {

// Prints the actual value when the two differ. QVERIFY2 returns from the enclosing function on
// failure, so this fits only functions returning void. The first argument appears twice in the
// expansion and should have no side effects.
#define JCOMPARE(actual, expected) \
    QVERIFY2((actual) == (expected), (std::string("got ") + Json(actual).dump()).c_str())

QString q(const char* text) { return QString::fromUtf8(text); }

// The user id, role and school of this session come back as p_user_id, p_role and p_school_id in
// the request bodies checked below.
const QString kCashier = q(R"({"userId":"u6","role":"Caissier","schoolId":"s1","fullName":"Kasongo Paul","schoolName":"École","matricule":"CAIS001"})");
// Same school as the cashier but another role, which is what makes the deletion refused.
const QString kSecretary = q(R"({"userId":"u5","role":"Secretaire_Prefet","schoolId":"s1","fullName":"Mbuyi Anne","schoolName":"École","matricule":"SEC001"})");

// Replies are chosen by the day asked for: the 4th is slow and names another student, the 6th
// fails, and other days get the default. Several gaps are deliberate test data: a text among the
// day's rows, a school year with no label, and a class with "label" in place of "nom" and no id.
const char* kScenario = R"({"procedures": {
  "set_app_context": {"body": null},
  "get_payments_by_date": {"replies": [
     {"match": {"p_payment_date": "2026-03-04"}, "delay_ms": 1200, "body": [{"student_id": "old", "student_name": "Ancien"}]},
     {"match": {"p_payment_date": "2026-03-06"}, "status": 500, "error": {"code": "XX000", "message": "panne"}}],
   "default": {"body": [
     {"student_id": "e1", "student_name": "Amani", "class_nom": "1ère A", "tranches": [
        {"payment_id": "p1", "tranche_name": "T1", "is_fully_paid": true, "amount_paid": 150},
        {"payment_id": "p2", "tranche_name": "T2", "amount_paid": 50, "total_paid_so_far": 350, "amount_due": 300}]},
     "texte"]}},
  "delete_payment": {"body": {"deleted": true}},
  "query_active_school_year": {"body": [{"id": "y1"}]},
  "query_classes": {"body": [{"id": "c1", "nom": "6e A"}, {"label": "Sans id"}]},
  "get_class_payment_overview": {"body": {"students": [
     {"student_name": "Zoé", "matricule": "M1", "tranches": [{"tranche_name": "T1", "amount_paid": "1200,5", "amount_due": 1500}]},
     {"student_name": "adèle", "tranche_name": "T1", "amount_paid": 10, "amount_due": 10, "is_fully_paid": true}]}}
}})";

// Falls between the slow day and the failing one, so opening the screen gets the default reply.
const QDate kToday(2026, 3, 5);

}  // namespace

// The backend and the application's singletons live through the whole run. What a test changes in
// the scenario, the session, the request log or the notices is reset by init() before the next
// one.
class TestCaissierSuiviTraces : public QObject {
    Q_OBJECT

    dev::DevBackend m_backend;
    // Shared with SecureStorageService, so a test can still change the session after the store has
    // been installed.
    std::shared_ptr<InMemorySecureStore> m_secure;
    // Filled by the connection made in initTestCase(). It grows until it is cleared, so a test
    // that checks one phase empties it first.
    QStringList m_notices;

    // Every procedure sent, the context steps included.
    QStringList sent() const {
        QStringList out;
        for (const auto& p : m_backend.procedures()) out << QString::fromStdString(p);
        return out;
    }
    // Returns the parsed bodies for one procedure in the order of the request log. Callers read
    // them with at(0), which throws when nothing was sent.
    std::vector<Json> bodies(const char* procedure) const {
        std::vector<Json> out;
        for (const auto& r : m_backend.requests())
            if (r.procedure() == procedure) out.push_back(Json::parse(r.body));
        return out;
    }
    // Has to run before the screen is opened for the new role to count in its first load.
    void signIn(const QString& session) { m_secure->entries.insert(QStringLiteral("user_session"), session); }
    std::unique_ptr<SuiviScreenState> openedDay() {
        auto screen = std::make_unique<SuiviScreenState>();
        screen->start();
        // QTRY_VERIFY_WITH_TIMEOUT contains a bare return, which does not compile in a function
        // that returns a value, hence the lambda. On a timeout the test is marked failed but the
        // screen is still returned. The wait means something only if start() has already raised
        // loading when it returns.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(!screen->loading(), 10000); }();
        return screen;
    }
    // Has to be the same folder the report service writes to, since report() empties it, removes
    // it and looks for the file there.
    static QString downloads() { return QDir::homePath() + QStringLiteral("/Downloads"); }

private Q_SLOTS:
    void initTestCase() {
        test::isolateAppFolders();
        PageStack::instance().setHostShown(true);
        m_backend.start();
        BackendClient::instance().initialize(QString::fromStdString(m_backend.baseUrl()), QStringLiteral("public-key"));
        connect(&NoticeHost::instance(), &NoticeHost::currentChanged, this, [this] {
            // The signal can also fire when a notice goes away. Only changes that leave one
            // showing are recorded.
            if (NoticeHost::instance().showing()) m_notices << NoticeHost::instance().message();
        });
    }
    void init() {
        // Nine in the morning local time is converted to UTC, so the local date is 5 March
        // whatever the time zone of the machine.
        Clock::instance().setFake(QDateTime(kToday, QTime(9, 0), Qt::LocalTime).toUTC());
        m_secure = std::make_shared<InMemorySecureStore>();
        signIn(kCashier);
        SecureStorageService::instance().setStoreForTesting(m_secure);
        // Replaces the whole scenario, which also undoes any setProcedure() call made by the
        // previous test.
        m_backend.setScenario(dev::DevJson::parse(kScenario));
        m_backend.clearRequests();
        // The host is cleared before the list, so anything recorded while clearing is dropped as
        // well.
        NoticeHost::instance().clear();
        m_notices.clear();
    }
    // Qt Test calls this after each test, failed ones included, so the fake time does not outlast
    // it.
    void cleanup() { Clock::instance().setReal(); }

    // Today's load: the context step, then the day with the session; the reply's rows as cards.
    void dayLoad() {
        auto screen = openedDay();
        QCOMPARE(sent(), (QStringList{"set_app_context", "get_payments_by_date"}));
        // The date comes from the fake clock and the other three values from the stored session.
        JCOMPARE(bodies("get_payments_by_date").at(0),
                 Json::parse(R"({"p_payment_date":"2026-03-05","p_role":"Caissier","p_school_id":"s1","p_user_id":"u6"})"));
        // The second card comes from the text element in the reply, which has no name to show and
        // appears as a dash.
        QCOMPARE(screen->payments()->count(), 2);
        QCOMPARE(screen->payments()->value(0, "studentName").toString(), q("Amani"));
        // The second line is 300 due less 350 paid so far, so the remainder is negative.
        QCOMPARE(screen->payments()->value(0, "lineTexts").toStringList(),
                 (QStringList{q("T1 — Soldée (Payé : 150.00$)"), q("T2 — Payé : 50.00$ — Reste : -50.00$")}));
        QCOMPARE(screen->payments()->value(1, "studentName").toString(), q("—"));
        QVERIFY(screen->canDelete());
        QVERIFY(screen->errorText().isEmpty());

        // A failed day: the error in place of the list, the entries kept; the next day clears it.
        screen->selectDay(QDate(2026, 3, 6), QDate(2026, 3, 6));
        QTRY_VERIFY_WITH_TIMEOUT(!screen->loading(), 10000);
        // The backend's code XX000 is reported as UNKNOWN, while its own message is kept.
        QCOMPARE(screen->errorText(), q("Erreur : AppException(UNKNOWN): panne"));
        QCOMPARE(screen->payments()->count(), 2);
        screen->selectDay(QDate(2026, 3, 7), QDate(2026, 3, 7));
        // Checked before any waiting: the error has to go when the day is chosen, not when the
        // reply arrives.
        QVERIFY(screen->errorText().isEmpty());
        // The load must finish before the log is cleared. Otherwise its request could arrive
        // afterwards and look as if turning the month had sent it.
        QTRY_VERIFY_WITH_TIMEOUT(!screen->loading(), 10000);
        // Turning the month only moves the calendar.
        m_backend.clearRequests();
        screen->calendar()->nextMonth();
        QCOMPARE(screen->focusedDay().month(), 4);
        QCOMPARE(screen->selectedDay(), QDate(2026, 3, 7));
        // Leaves time for a stray request to arrive; without it an empty log would prove little.
        test::settle();
        QVERIFY(sent().isEmpty());
    }

    // The cashier confirms: the deletion for the card's student and the day, the notice, then the reload.
    // Dismissal sends nothing; a reply without "deleted" true shows nothing and reloads nothing.
    void cashierDeletes_data() {
        QTest::addColumn<QVariant>("answer");  // invalid: dismissed
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("sends");
        QTest::addColumn<bool>("reloads");
        QTest::newRow("yes, deleted") << QVariant(true) << R"({"body":{"deleted":true}})" << true << true;
        QTest::newRow("dismissed") << QVariant() << R"({"body":{"deleted":true}})" << false << false;
        QTest::newRow("no") << QVariant(false) << R"({"body":{"deleted":true}})" << false << false;
        // Only the boolean true counts as success. The request is sent, but its text answer leads
        // to neither notice nor reload.
        QTest::newRow("deleted as text") << QVariant(true) << R"({"body":{"deleted":"true"}})" << true << false;
        // A list is not searched for the flag, even when its first element carries it.
        QTest::newRow("not a map") << QVariant(true) << R"({"body":[{"deleted":true}]})" << true << false;
        QTest::newRow("deleted false") << QVariant(true) << R"({"body":{"deleted":false}})" << true << false;
    }
    void cashierDeletes() {
        QFETCH(QVariant, answer);
        QFETCH(QString, reply);
        QFETCH(bool, sends);
        QFETCH(bool, reloads);
        m_backend.setProcedure("delete_payment", dev::DevJson::parse(reply.toStdString()));
        auto screen = openedDay();
        // Drops the requests of the opening load, so the expected list starts with the deletion.
        m_backend.clearRequests();
        // Connected before deleteFor() is called, because the question is asked while the test
        // waits for that call to end.
        connect(screen->confirmDialog(), &Question::asked, this, [&](const QVariantMap& request) {
            QCOMPARE(request.value("title").toString(), q("Supprimer les paiements du jour ?"));
            QCOMPARE(request.value("text").toString(),
                     q("Tous les paiements de Amani pour cette date seront supprimés. Action irréversible."));
            if (answer.isValid()) screen->confirmDialog()->answer(answer);
            else screen->confirmDialog()->dismiss();
        });
        test::await(screen->deleteFor(0));
        // Each call has its own context step, so a confirmed and successful deletion gives four
        // entries: two for the deletion and two for the reload.
        QStringList expected;
        if (sends) expected << "set_app_context" << "delete_payment";
        if (reloads) expected << "set_app_context" << "get_payments_by_date";
        QCOMPARE(sent(), expected);
        // Without this guard, at(0) would throw in the cases where nothing was sent.
        if (sends)
            JCOMPARE(bodies("delete_payment").at(0),
                     Json::parse(R"({"p_payment_date":"2026-03-05","p_role":"Caissier","p_school_id":"s1","p_student_id":"e1","p_user_id":"u6"})"));
        QCOMPARE(m_notices, reloads ? QStringList{q("Paiement supprimé avec succès")} : QStringList{});
        // Holds on every path, so a cancelled or unsuccessful deletion must not leave the screen
        // loading.
        QVERIFY(!screen->loading());
    }

    void deletionFails() {
        m_backend.setProcedure("delete_payment", dev::DevJson::parse(R"({"status":403,"error":{"code":"42501","message":"refusé"}})"));
        auto screen = openedDay();
        connect(screen->confirmDialog(), &Question::asked, this, [&] { screen->confirmDialog()->answer(true); });
        test::await(screen->deleteFor(0));
        // The refusal is shown with a fixed text; the backend's own "refusé" does not appear. The
        // cards stay, as the next check shows.
        QCOMPARE(m_notices, QStringList{q("Erreur : AppException(FORBIDDEN): Accès refusé.")});
        QCOMPARE(screen->payments()->count(), 2);
    }

    // A secretary: grey bins; the dialog and nothing sent.
    void refusedRole() {
        // Replaces the cashier's session set by init(), before the screen is opened.
        signIn(kSecretary);
        auto screen = openedDay();
        QVERIFY(!screen->canDelete());
        m_backend.clearRequests();
        QVariantMap asked;
        // The refusal has a dialog of its own, separate from the confirmation. It must be
        // dismissed here, or the awaited call would keep waiting for an answer.
        connect(screen->refusalDialog(), &Question::asked, this, [&](const QVariantMap& r) {
            asked = r;
            screen->refusalDialog()->dismiss();
        });
        test::await(screen->deleteFor(0));
        QCOMPARE(asked.value("title").toString(), q("Action non autorisée"));
        QCOMPARE(asked.value("text").toString(), q("Seul le Caissier de l'établissement peut supprimer un paiement."));
        QCOMPARE(asked.value("buttonText").toString(), q("Compris"));
        test::settle();
        QVERIFY(sent().isEmpty());
    }

    // A late answer for a day no longer selected changes neither the list nor the loading state nor the
    // error; a deletion after it sends the day shown.
    void lateAnswerIgnored() {
        auto screen = openedDay();
        screen->selectDay(QDate(2026, 3, 4), QDate(2026, 3, 4));  // answered after 1.2 s
        // Two requests means today's and that of the 4th. Waiting for the second makes sure the
        // slow reply is really pending before another day is chosen.
        QTRY_VERIFY_WITH_TIMEOUT(bodies("get_payments_by_date").size() == 2, 5000);
        screen->selectDay(QDate(2026, 3, 3), QDate(2026, 3, 3));  // answered at once
        // Loading ends with the reply for the 3rd, while that of the 4th is still held back by its
        // 1200 ms delay.
        QTRY_VERIFY_WITH_TIMEOUT(!screen->loading(), 5000);
        QCOMPARE(screen->payments()->value(0, "studentName").toString(), q("Amani"));
        // The spies start after the 3rd has loaded, so they count only what the late reply causes.
        // The reset spy also catches a list rebuilt with identical content, which the name check
        // would miss.
        QSignalSpy loadingChanges(screen.get(), &ScreenState::loadingChanged);
        QSignalSpy resets(screen->payments(), &QAbstractItemModel::modelReset);
        // The late reply of the 4th arrives and is set aside.
        QTest::qWait(1600);
        // The 1600 ms wait outlasts the 1200 ms delay, so the late reply has had time to arrive.
        // Had it been applied, the first card would read "Ancien".
        QCOMPARE(screen->payments()->value(0, "studentName").toString(), q("Amani"));
        QCOMPARE(loadingChanges.count(), 0);
        QCOMPARE(resets.count(), 0);
        QVERIFY(screen->errorText().isEmpty());
        m_backend.clearRequests();
        connect(screen->confirmDialog(), &Question::asked, this, [&] { screen->confirmDialog()->answer(true); });
        test::await(screen->deleteFor(0));
        // The deletion must use the 3rd, neither today nor the 4th whose answer came last. The
        // reload below must ask for the same day.
        QCOMPARE(QString::fromStdString(bodies("delete_payment").at(0)["p_payment_date"].get<std::string>()), q("2026-03-03"));
        QCOMPARE(QString::fromStdString(bodies("get_payments_by_date").at(0)["p_payment_date"].get<std::string>()), q("2026-03-03"));
    }

    // No session: loading ends, nothing sent.
    void noSession() {
        // Empties the store that is already installed, so the screen finds no session when it
        // starts.
        m_secure->entries.clear();
        auto screen = openedDay();
        QVERIFY(sent().isEmpty());
        QCOMPARE(screen->payments()->count(), 0);
    }

    // The class tab: the year, then the classes; a tap pushes the class page with the year's label (empty
    // here: the year has none); the page asks the overview with that empty label.
    void classTabAndOverview() {
        SuiviParClasseTabState tab;
        tab.start();
        QTRY_VERIFY_WITH_TIMEOUT(!tab.loading(), 10000);
        QCOMPARE(sent(), (QStringList{"set_app_context", "query_active_school_year", "set_app_context", "query_classes"}));
        // The year in the scenario has an id but no label. The classes are still loaded, and the
        // empty label is passed on.
        QCOMPARE(tab.yearLabel(), QString());
        QCOMPARE(tab.classes()->count(), 2);
        // This class has no "nom", so its name is taken from "label".
        QCOMPARE(tab.classes()->value(1, "name").toString(), q("Sans id"));
        QSignalSpy pushed(&PageStack::instance(), &PageStack::pushRequested);
        tab.openClass(0);
        QCOMPARE(pushed.count(), 1);
        // The second argument of the signal holds the properties meant for the pushed page.
        const QVariantMap props = pushed.at(0).at(1).toMap();
        QCOMPARE(props.value("classId").toString(), q("c1"));
        QCOMPARE(props.value("className").toString(), q("6e A"));
        QCOMPARE(props.value("academicYear").toString(), QString());

        m_backend.clearRequests();
        SuiviClasseDetailPageState page;
        // The page is built directly, so the test sets the properties the stack would have given
        // it. This comes before start(), whose request is built from them.
        page.setClassId(q("c1"));
        page.setClassName(q("6e A"));
        page.setAcademicYear(QString());
        QVERIFY(!page.canDownload());
        page.start();
        QTRY_VERIFY_WITH_TIMEOUT(!page.loading(), 10000);
        QCOMPARE(sent(), (QStringList{"set_app_context", "get_class_payment_overview"}));
        // The empty year is sent as an empty string; it is neither left out nor sent as null.
        JCOMPARE(bodies("get_class_payment_overview").at(0),
                 Json::parse(R"({"p_academic_year":"","p_class_id":"c1","p_role":"Caissier","p_school_id":"s1","p_user_id":"u6"})"));
        QCOMPARE(page.groups()->count(), 2);
        // The capital Z sorts before the lower-case a of adèle.
        QCOMPARE(page.groups()->value(0, "name").toString(), q("Zoé"));
        QCOMPARE(page.groups()->value(0, "lineTexts").toStringList(), QStringList{q("T1 — 1200.50$ / 1500.00$")});
        // Numbers shown to the user start at 1, so the row at index 1 carries 2.
        QCOMPARE(page.groups()->value(1, "number").toInt(), 2);
        QVERIFY(page.canDownload());

        // Failures keep what was shown.
        NoticeHost::instance().clear();
        m_notices.clear();
        m_backend.setProcedure("get_class_payment_overview", dev::DevJson::parse(R"({"status":500,"error":{"message":"x"}})"));
        // Loads again over a filled page: the two groups must survive the failed reply.
        page.fetchOverview();
        QTRY_VERIFY_WITH_TIMEOUT(!page.loading(), 10000);
        QCOMPARE(page.groups()->count(), 2);
        // Only the host is cleared here. The recorded list is kept, so the final check sees both
        // notices in their order.
        NoticeHost::instance().clear();
        m_backend.setProcedure("query_classes", dev::DevJson::parse(R"({"status":500,"error":{"message":"x"}})"));
        tab.fetchClasses();
        QTRY_VERIFY_WITH_TIMEOUT(!tab.loading(), 10000);
        QCOMPARE(tab.classes()->count(), 2);
        QCOMPARE(m_notices, (QStringList{q("Erreur de chargement du suivi"), q("Erreur de chargement des classes")}));
    }

    // The report from the page: written into the downloads folder and opened; the notice; the button
    // disabled while it runs. Without the folder: "Erreur PDF : " and nothing written or opened. Closing the
    // page meanwhile: the file is still written, no notice.
    void report() {
        test::RecordingDesktopScope desktop;
        // Starts from an empty folder, so a file found later was written by this test.
        QDir(downloads()).removeRecursively();
        QDir().mkpath(downloads());
        desktop->openSucceeds = false;  // the opening's outcome is ignored
        auto page = std::make_unique<SuiviClasseDetailPageState>();
        page->setClassId(q("c1"));
        page->setClassName(q("6e A"));
        page->setAcademicYear(q("2024-2025"));
        page->start();
        QTRY_VERIFY_WITH_TIMEOUT(!page->loading(), 10000);
        auto producing = page->generate();
        // Checked before anything is awaited: generate() must mark the page as busy by the time it
        // returns, or a second tap could start another report.
        QVERIFY(page->generating());
        QVERIFY(!page->canDownload());
        test::await(std::move(producing));
        QVERIFY(!page->generating());
        const QString file = downloads() + q("/paiements_6e_A_2024-2025.pdf");
        QVERIFY(QFile::exists(file));
        // The opening was attempted with the written file even though the desktop double reports
        // failure. The success notice below is shown all the same.
        QCOMPARE(desktop->opened, QList<QUrl>{QUrl::fromLocalFile(file)});
        QCOMPARE(m_notices, QStringList{q("PDF téléchargé avec succès")});

        QDir(downloads()).removeRecursively();
        NoticeHost::instance().clear();
        m_notices.clear();
        test::await(page->generate());
        QCOMPARE(m_notices, QStringList{q("Erreur PDF : Exception: Dossier de téléchargement introuvable.")});
        QVERIFY(!QDir(downloads()).exists());
        QCOMPARE(desktop->opened.size(), 1);
        // The button comes back after a failure as well, so the user can try again.
        QVERIFY(page->canDownload());

        // Removing the folder took the first report with it, so the file found after closing can
        // only come from this third run.
        QDir().mkpath(downloads());
        NoticeHost::instance().clear();
        m_notices.clear();
        auto closing = page->generate();
        // The page is destroyed while its report is under way; the test still holds the task. The
        // remaining work therefore must not use the page's state.
        page.reset();
        test::await(std::move(closing));
        QVERIFY(QFile::exists(file));
        QCOMPARE(desktop->opened.size(), 2);
        // Gives a late notice the time to appear before the list is checked to be empty.
        test::settle();
        QVERIFY(m_notices.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestCaissierSuiviTraces)
#include "tst_caissier_suivi_traces.moc"

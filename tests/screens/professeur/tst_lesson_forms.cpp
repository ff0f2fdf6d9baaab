// The teacher's five recording forms against the local stand-in backend: what each form sends (read back from
// the stand-in's recorded requests), its refusals, its failures, the picker's days under several time zones,
// the absence sheet's rows and selection, concurrent pick-ups, and forms closed while their request runs.
#include "core/days.h"
#include "core/time_zones.h"
#include "kit/notice_host.h"
#include "platform/backend_client.h"
#include "core/clock.h"
#include "platform/link_monitor.h"
#include "platform/preferences_store.h"
#include "platform/secure_store.h"
#include "screens/professeur/professeur_action_screen.h"
#include "screens/professeur/professeur_attendance_sheets.h"
#include "screens/professeur/professeur_pedagogic_forms.h"
#include "services/connectivity_service.h"
#include "services/secure_storage_service.h"
#include "support/fake_link_monitor.h"
#include "support/in_memory_preferences_store.h"
#include "support/in_memory_secure_store.h"
#include "support/test_support.h"

#include "dev_backend.h"

#include <QSignalSpy>
#include <QTest>
#include <memory>

using namespace tavrin;
using namespace tavrin::professeur;
using Form = ActionScreenState::Form;

namespace {

// Drives the forms by the calls a view would make and checks their signals, their public state and
// the requests the local backend recorded. submit() either refuses with a message in failed, or
// runs the context step and then the form's own procedure and ends in succeeded or failed. The two
// sheets load their rows in start() and ask through confirmation() before they send. Device time
// zone, clock and services are process-wide, so init() resets them, and a test changes what it
// needs before it creates the form.
QString operator""_q(const char* text, std::size_t size) { return QString::fromUtf8(text, qsizetype(size)); }

// One row of refusals() empties the role by replacing the word Professeur, so that word must not
// occur in another field.
const QString kSession =
    QStringLiteral(R"({"userId":"u9","role":"Professeur","schoolId":"s1","fullName":"Jean K","schoolName":"École","matricule":"P9"})");

// The lesson a form is opened for, as JSON. The default is complete; class_id and subject_id are
// the values the requests repeat as p_class_id and p_subject_id.
Json lesson(const char* text = R"({"day_of_week":1,"class_id":"c1","class_name":"1ère A","subject_id":"d1","subject_name":"Maths"})") {
    return Json::parse(text);
}

// Monday 2 March 2026, 09:00 UTC.
const QDateTime kMonday = test::utc(2026, 3, 2, 9, 0);

// Lets a data row name its form by a text. Whatever is neither "homework" nor "test" gives the
// announced-test form, so a new kind needs a branch of its own here.
std::unique_ptr<PedagogicFormState> makeForm(const QString& kind, Json schedule) {
    if (kind == QLatin1String("homework")) return std::make_unique<HomeworkBottomSheetState>(std::move(schedule));
    if (kind == QLatin1String("test")) return std::make_unique<TestDialogState>(std::move(schedule));
    return std::make_unique<UpcomingInterrogationBottomSheetState>(std::move(schedule));
}

}  // namespace

// The tests work on the state classes and show no view. Since the request log is emptied before
// each test, comparing it whole also reveals requests that should not have been sent.
class TestLessonForms : public QObject {
    Q_OBJECT

    dev::DevBackend m_backend;
    std::shared_ptr<InMemoryPreferencesStore> m_prefs;
    // The service reads this same object, so a test can take the session away or change it after
    // init().
    std::shared_ptr<InMemorySecureStore> m_secure;

    // Keeps the order of arrival, so one comparison covers which procedures were called, how often
    // and in what sequence.
    QStringList procedures() const {
        QStringList out;
        for (const auto& p : m_backend.procedures()) out << QString::fromStdString(p);
        return out;
    }
    // The body of the last request to `procedure`, compact.
    QString lastBody(const char* procedure) const {
        QString body;
        // Later matches overwrite earlier ones, so the last one wins. A procedure that was not
        // called gives a null string, which fails against an expected body.
        for (const auto& r : m_backend.requests())
            if (r.procedure() == procedure) body = QString::fromStdString(r.body);
        return body;
    }
    int countOf(const char* procedure) const { return int(procedures().count(QString::fromUtf8(procedure))); }
    // A null string means that no notice is showing.
    static QString notice() { return NoticeHost::instance().showing() ? NoticeHost::instance().message() : QString(); }

    // Picks `day` in the form's picker, as the view would.
    static void pick(PedagogicFormState& form, QDate day) {
        form.pickDay();
        // A failed check leaves this helper and not the test that called it; the test is marked as
        // failed but runs on.
        QVERIFY(form.datePicker()->isPending());
        form.datePicker()->calendar()->setSelectedDay(day);
        form.datePicker()->accept();
        // The form receives the day after accept(), by way of the event loop. The day has to lie
        // within the calendar's bounds, or this wait ends in a timeout.
        QTRY_VERIFY(form.hasDay());
    }
    // Answers the confirmation of a sheet once it is asked.
    static void answer(Question* question, bool yes) {
        // The question need not be there yet when submit() or markPickedUp() returns.
        QTRY_VERIFY(question->isPending());
        // A "no" is given by closing the question without a choice, which must count as a refusal.
        if (yes) question->answer(true); else question->dismiss();
    }

    // reply is the whole envelope: a "body", or a "status" with an "error", and a "delay_ms" if
    // needed. Call it before the request it is meant for goes out.
    void setProcedure(const char* name, const char* reply) {
        m_backend.setProcedure(name, dev::DevJson::parse(reply));
    }

private Q_SLOTS:
    void initTestCase() {
        test::isolateAppFolders();
        m_backend.start();
        BackendClient::instance().initialize(QString::fromStdString(m_backend.baseUrl()), QStringLiteral("public-key"));
    }

    void init() {
        // With UTC the frozen clock reads 2 March on the device too, the day that the "p_date"
        // checks expect.
        test::setDeviceTimeZone("UTC");
        m_prefs = std::make_shared<InMemoryPreferencesStore>();
        setPreferencesForTesting(m_prefs);
        m_secure = std::make_shared<InMemorySecureStore>();
        m_secure->entries.insert(QStringLiteral("user_session"), kSession);
        SecureStorageService::instance().setStoreForTesting(m_secure);
        ConnectivityService::instance().setMonitorForTesting(std::make_shared<FakeLinkMonitor>(LinkTypes{LinkType::Wifi}));
        // The attendance list has one row of each sort: already absent, pending, without an id,
        // and with the fallback keys "id" and "full_name". The pick-up list has one child gone,
        // one not, and one whose state is null. Row indexes and counts in the tests below depend
        // on these lists.
        m_backend.setScenario(dev::DevJson::parse(R"({"procedures":{
            "set_app_context":{"body":null},
            "get_school_type":{"body":{"school_type":"primaire"}},
            "query_my_schedules":{"body":[
              {"day_of_week":1,"class_id":"c1","class_name":"1ère A","subject_id":"d1","subject_name":"Maths"}]},
            "create_pedagogic_activity":{"body":null},
            "create_upcoming_interrogation":{"body":null},
            "mark_bulk_absent_auto_present":{"body":null},
            "record_child_pickup":{"body":null},
            "query_class_attendance":{"body":[
              {"student_id":"s-a","student_name":"Aline","attendance_status":"Absent"},
              {"student_id":"s-b","student_name":"Boris","attendance_status":"pending"},
              {"full_name":"Sans Identifiant"},
              {"id":"s-c","full_name":"Célia"}]},
            "query_class_pickup_status":{"body":[
              {"student_id":"p1","student_name":"Paul","is_picked_up":true},
              {"student_id":"p2","student_name":"Rita","is_picked_up":false},
              {"student_id":"p3","student_name":"Zoé","is_picked_up":null}]}}})"));
        m_backend.clearRequests();
        NoticeHost::instance().clear();
        Clock::instance().setFake(kMonday);
    }
    void cleanup() {
        Clock::instance().setReal();
        NoticeHost::instance().clear();
        // Put back here and not at the end of a test, because a failed check skips the rest of its
        // function.
        test::setDeviceTimeZone("UTC");
    }

    // Each form sends its own map after the context step: the description trimmed, a blank one as null, the
    // day with the year unpadded, every null the backend expects.
    void formsSendTheirMaps_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("procedure");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("button");
        // The third text is JSON that goes into the expected body as it is, with its quotes, so
        // that a blank description can stand as a bare null.
        const struct { const char* name; const char* text; const char* sent; } descriptions[] = {
            {"blank", "  \n\t ", "null"}, {"padded", "  Pages 12-15 \n", "\"Pages 12-15\""}, {"plain", "Chapitre 3", "\"Chapitre 3\""}};
        // Three descriptions for three forms make nine rows.
        for (const auto& d : descriptions) {
            // Homework and test use the same procedure; p_type tells them apart, and only homework
            // has a due date.
            QTest::addRow("homework, %s", d.name)
                << "homework"_q << QString::fromUtf8(d.text) << "create_pedagogic_activity"_q
                << QStringLiteral(R"({"p_class_id":"c1","p_date_given":null,"p_description":%1,"p_due_date":"2026-03-05","p_role":"Professeur","p_school_id":"s1","p_subject_id":"d1","p_type":"homework","p_user_id":"u9"})")
                       .arg(QString::fromUtf8(d.sent))
                << "Remise le 05/03/2026"_q;
            // The empty last column means that this form has no day to pick.
            QTest::addRow("test, %s", d.name)
                << "test"_q << QString::fromUtf8(d.text) << "create_pedagogic_activity"_q
                << QStringLiteral(R"({"p_class_id":"c1","p_date_given":null,"p_description":%1,"p_due_date":null,"p_role":"Professeur","p_school_id":"s1","p_subject_id":"d1","p_type":"test","p_user_id":"u9"})")
                       .arg(QString::fromUtf8(d.sent))
                << QString();
            // An announced test has a procedure of its own, with p_scheduled_date and without
            // p_type or p_date_given.
            QTest::addRow("announced test, %s", d.name)
                << "upcoming"_q << QString::fromUtf8(d.text) << "create_upcoming_interrogation"_q
                << QStringLiteral(R"({"p_class_id":"c1","p_description":%1,"p_role":"Professeur","p_scheduled_date":"2026-03-05","p_school_id":"s1","p_subject_id":"d1","p_user_id":"u9"})")
                       .arg(QString::fromUtf8(d.sent))
                << "Prévue le 05/03/2026"_q;
        }
    }
    void formsSendTheirMaps() {
        QFETCH(QString, kind);
        QFETCH(QString, description);
        QFETCH(QString, procedure);
        QFETCH(QString, body);
        QFETCH(QString, button);
        auto form = makeForm(kind, lesson());
        QSignalSpy succeeded(form.get(), &LessonFormState::succeeded);
        QSignalSpy failed(form.get(), &LessonFormState::failed);
        // Picks a day just for the forms that have one; the test dialog is submitted without.
        if (!button.isEmpty()) {
            pick(*form, QDate(2026, 3, 5));
            QCOMPARE(form->dayButtonText(), button);
        }
        form->setDescription(description);
        form->submit();
        // Must hold as soon as submit() returns, before an answer could have come, so that the
        // view can block a second tap at once.
        QVERIFY(form->busy());
        QTRY_COMPARE(succeeded.size(), 1);
        QCOMPARE(failed.size(), 0);
        QVERIFY(form->busy());  // stays submitting until the opener closes the form
        // The whole list is compared: the context step comes first, and neither call is made
        // twice.
        QCOMPARE(procedures(), (QStringList{"set_app_context"_q, procedure}));
        QCOMPARE(lastBody(procedure.toUtf8().constData()), body);
    }

    // Refusals: each gives its message and sends nothing at all, and the form is usable again.
    void refusals_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("schedule");
        QTest::addColumn<bool>("withDay");
        QTest::addColumn<bool>("withSession");
        QTest::addColumn<QString>("message");
        const QString ok = R"({"class_id":"c1","subject_id":"d1"})"_q;
        QTest::newRow("homework without a day") << "homework"_q << ok << false << true << "Veuillez sélectionner une date de remise."_q;
        QTest::newRow("announced test without a day")
            << "upcoming"_q << ok << false << true << "Veuillez sélectionner la date prévue de l'interrogation."_q;
        // The day is checked before the lesson.
        QTest::newRow("no day, no class") << "homework"_q << "{}"_q << false << true << "Veuillez sélectionner une date de remise."_q;
        // Here a day is picked, so the refusal can come only from the lesson.
        QTest::newRow("class id empty") << "homework"_q << R"({"class_id":"","subject_id":"d1"})"_q << true << true
                                        << "Erreur: class_id est vide"_q;
        QTest::newRow("class id missing") << "test"_q << R"({"subject_id":"d1"})"_q << false << true << "Erreur: class_id est vide"_q;
        // The number 12 is not turned into a text; an id of another type counts as empty.
        QTest::newRow("class id a number") << "upcoming"_q << R"({"class_id":12,"subject_id":"d1"})"_q << true << true
                                           << "Erreur: class_id est vide"_q;
        QTest::newRow("subject id null") << "test"_q << R"({"class_id":"c1","subject_id":null})"_q << false << true
                                         << "Erreur: subject_id est vide"_q;
        QTest::newRow("no session") << "homework"_q << ok << true << false << "Session invalide. Veuillez vous reconnecter."_q;
        // withSession is true here. It is the row's name that makes refusals() store a session
        // with an empty role, so the name must match the text compared there.
        QTest::newRow("session without a role")
            << "test"_q << ok << false << true << "Session invalide. Veuillez vous reconnecter."_q;
    }
    void refusals() {
        QFETCH(QString, kind);
        QFETCH(QString, schedule);
        QFETCH(bool, withDay);
        QFETCH(bool, withSession);
        QFETCH(QString, message);
        if (!withSession) m_secure->entries.clear();
        if (QString::fromUtf8(QTest::currentDataTag()) == QLatin1String("session without a role"))
            m_secure->entries.insert(QStringLiteral("user_session"), QString(kSession).replace("Professeur"_q, QString()));
        auto form = makeForm(kind, Json::parse(schedule.toStdString()));
        QSignalSpy failed(form.get(), &LessonFormState::failed);
        QSignalSpy succeeded(form.get(), &LessonFormState::succeeded);
        if (withDay) pick(*form, QDate(2026, 3, 5));
        form->submit();
        // Awaited and not read at once, because a refusal that depends on the stored session may
        // come after submit() has returned.
        QTRY_COMPARE(failed.size(), 1);
        QCOMPARE(failed.first().first().toString(), message);
        QVERIFY(!form->busy());
        // Gives a request sent in spite of the refusal time to reach the backend, or the empty
        // list below would prove little.
        QTest::qWait(50);
        QCOMPARE(succeeded.size(), 0);
        // Not even the context step may go out.
        QCOMPARE(procedures(), QStringList());
    }

    // A backend failure gives its message alone; the form stays open with its day and description, and the
    // next tap sends again.
    void backendFailureKeepsTheForm() {
        setProcedure("create_pedagogic_activity", R"({"status":400,"error":{"code":"P0001","message":"Classe inconnue"}})");
        HomeworkBottomSheetState form(lesson());
        QSignalSpy failed(&form, &LessonFormState::failed);
        QSignalSpy succeeded(&form, &LessonFormState::succeeded);
        pick(form, QDate(2026, 3, 9));
        form.setDescription(QStringLiteral("Exercices"));
        form.submit();
        QTRY_COMPARE(failed.size(), 1);
        // These forms pass the backend's text on by itself, unlike the absence sheet, whose failed
        // save puts "Erreur: AppException(" before it.
        QCOMPARE(failed.first().first().toString(), "Classe inconnue"_q);
        QVERIFY(!form.busy());
        QVERIFY(form.isOpen());
        QCOMPARE(form.day(), QDate(2026, 3, 9));
        QCOMPARE(form.description(), "Exercices"_q);

        // The day and the description are not entered again, so the second request shows what the
        // form kept.
        setProcedure("create_pedagogic_activity", R"({"body":null})");
        form.submit();
        QTRY_COMPARE(succeeded.size(), 1);
        QCOMPARE(countOf("create_pedagogic_activity"), 2);
        QVERIFY(lastBody("create_pedagogic_activity").contains(R"("p_due_date":"2026-03-09")"_q));
    }

    // The picker offers the device's calendar days from tomorrow to today + 365, also on the last evening of a
    // month and on a day when the clocks go back (where "now + 24 hours" is still today).
    void pickerBounds_data() {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDate>("localDay");
        QTest::addColumn<QTime>("localTime");
        QTest::addColumn<QDate>("first");
        QTest::addColumn<QDate>("last");
        // The same three local days are tried in each zone. The expected bounds are the same for
        // all of them, because they are counted in the device's own calendar.
        for (const QByteArray& zone : test::deviceTimeZones()) {
            QTest::addRow("%s, 5 March noon", zone.constData())
                << zone << QDate(2026, 3, 5) << QTime(12, 0) << QDate(2026, 3, 6) << QDate(2027, 3, 5);
            QTest::addRow("%s, 31 March 23:59", zone.constData())
                << zone << QDate(2026, 3, 31) << QTime(23, 59) << QDate(2026, 4, 1) << QDate(2027, 3, 31);
            QTest::addRow("%s, 31 December 23:59", zone.constData())
                << zone << QDate(2026, 12, 31) << QTime(23, 59) << QDate(2027, 1, 1) << QDate(2027, 12, 31);
        }
        // This day lasts 25 hours: 24 hours after 00:30 it is 23:30 of the same day, so "tomorrow"
        // has to be counted in calendar days.
        QTest::newRow("Europe/Paris, fall-back day 00:30")
            << QByteArray("Europe/Paris") << QDate(2026, 10, 25) << QTime(0, 30) << QDate(2026, 10, 26) << QDate(2027, 10, 25);
        QTest::newRow("America/New_York, fall-back day 00:30")
            << QByteArray("America/New_York") << QDate(2026, 11, 1) << QTime(0, 30) << QDate(2026, 11, 2) << QDate(2027, 11, 1);
        // The last day is 365 days ahead and not the same date a year later. With 29 February 2028
        // in between, 365 days lead from 28 February 2028 to 27 February 2029.
        QTest::newRow("UTC, 28 February 2028 (leap year)")
            << QByteArray("UTC") << QDate(2028, 2, 28) << QTime(23, 0) << QDate(2028, 2, 29) << QDate(2029, 2, 27);
    }
    void pickerBounds() {
        QFETCH(QByteArray, zone);
        QFETCH(QDate, localDay);
        QFETCH(QTime, localTime);
        QFETCH(QDate, first);
        QFETCH(QDate, last);
        // Has to come before the next line, because Qt::LocalTime uses the zone in force at that
        // moment.
        test::setDeviceTimeZone(zone);
        const QDateTime now(localDay, localTime, Qt::LocalTime);
        // Checks the row's own setup: if the zone had moved the local date, the bounds below would
        // be compared for the wrong day.
        QCOMPARE(now.date(), localDay);
        Clock::instance().setNow(now.toUTC());
        // Takes no argument: the bounds come from the app clock and the device's zone, both set
        // above.
        const auto [from, to] = PedagogicFormState::pickerBounds();
        QCOMPARE(from, first);
        QCOMPARE(to, last);

        // The picker opens on the first selectable day, and today cannot be picked.
        UpcomingInterrogationBottomSheetState form(lesson());
        form.pickDay();
        auto* calendar = form.datePicker()->calendar();
        QCOMPARE(calendar->firstDay(), first);
        QCOMPARE(calendar->lastDay(), last);
        QCOMPARE(calendar->selectedDay(), first);
        // Today is one day before firstDay(). Accepting then must leave the form without a day,
        // not even the first one that was preselected.
        calendar->setSelectedDay(localDay);
        form.datePicker()->accept();
        // A picked day reaches the form through the event loop, so "no day" means something only
        // after the loop has run.
        QTest::qWait(10);
        QVERIFY(!form.hasDay());
    }

    // The day written for the backend and on the button, from the picked day's own fields.
    void dayTexts_data() {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QString>("shown");
        QTest::newRow("5 March 2026") << QDate(2026, 3, 5) << "2026-03-05"_q << "05/03/2026"_q;
        QTest::newRow("31 December 2026") << QDate(2026, 12, 31) << "2026-12-31"_q << "31/12/2026"_q;
        // The year is written without padding, as 999 and not 0999, while day and month keep their
        // two digits.
        QTest::newRow("year 999") << QDate(999, 1, 2) << "999-01-02"_q << "02/01/999"_q;
    }
    void dayTexts() {
        QFETCH(QDate, day);
        QFETCH(QString, sent);
        QFETCH(QString, shown);
        // A QDate has no zone. A detour through a date and time could move the day by one, and
        // going through the zones would bring that to light.
        for (const QByteArray& zone : test::deviceTimeZones()) {
            test::setDeviceTimeZone(zone);
            QCOMPARE(days::dayText(day), sent);
            QCOMPARE(days::shownDayText(day), shown);
        }
    }

    // An attendance row becomes exactly three keys.
    void attendanceRows_data() {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("kept");
        QTest::newRow("own keys") << R"({"student_id":"a","student_name":"Aline","attendance_status":"present","x":1})"_q
                                  << R"({"student_id":"a","student_name":"Aline","attendance_status":"present"})"_q;
        QTest::newRow("fallback keys") << R"({"id":"b","full_name":"Boris"})"_q
                                       << R"({"student_id":"b","student_name":"Boris","attendance_status":"pending"})"_q;
        // A null counts as missing, so the fallback key is used although the own key is present.
        QTest::newRow("own keys null, fallbacks") << R"({"student_id":null,"id":"c","student_name":null,"full_name":"Célia"})"_q
                                                  << R"({"student_id":"c","student_name":"Célia","attendance_status":"pending"})"_q;
        // The status keeps its case. The missing id becomes an empty text, which is what later
        // makes the row impossible to tick, and the name gets a default.
        QTest::newRow("no name, no id") << R"({"attendance_status":"ABSENT"})"_q
                                        << R"({"student_id":"","student_name":"Élève","attendance_status":"ABSENT"})"_q;
        // Only a text is taken as a status; the number 3 becomes "pending" and the rest of the row
        // is kept.
        QTest::newRow("status not a text") << R"({"student_id":"d","student_name":"Dan","attendance_status":3})"_q
                                           << R"({"student_id":"d","student_name":"Dan","attendance_status":"pending"})"_q;
    }
    void attendanceRows() {
        QFETCH(QString, reply);
        QFETCH(QString, kept);
        // The text is compared, so the order of the three keys counts, and a further column such
        // as "x" must be gone.
        QCOMPARE(QString::fromStdString(AbsenceBottomSheetState::normalise(Json::parse(reply.toStdString())).dump()), kept);
    }

    // Selection: an empty list never counts as all selected; a row without an id is shown but cannot be
    // ticked, and "Tout sélectionner" works on the others.
    void absenceSelection() {
        // A null body ends the loading with no rows, which gives the empty list this part needs.
        setProcedure("query_class_attendance", R"({"body":null})");
        {
            AbsenceBottomSheetState empty(lesson());
            empty.start();
            QTRY_VERIFY(!empty.loading());
            QCOMPARE(empty.rows()->count(), 0);
            // "Every row is ticked" is true of an empty list in logic, so allSelected() needs its
            // own rule for no rows.
            empty.toggleAll();
            QVERIFY(!empty.allSelected());
            QCOMPARE(empty.confirmText(), "Confirmer les absences (0)"_q);
            QVERIFY(!empty.canConfirm());
        }
        setProcedure("query_class_attendance",
                     R"({"body":[{"student_id":"s-a","student_name":"Aline","attendance_status":"Absent"},{"full_name":"Sans Id"},{"id":"s-c","full_name":"Célia"}]})");
        AbsenceBottomSheetState sheet(lesson());
        sheet.start();
        QTRY_VERIFY(!sheet.loading());
        QCOMPARE(sheet.rows()->count(), 3);
        QCOMPARE(sheet.rows()->value(1, "studentName").toString(), "Sans Id"_q);
        QCOMPARE(sheet.rows()->value(1, "selectable").toBool(), false);
        QCOMPARE(sheet.rows()->value(0, "absent").toBool(), true);

        // Both ways of ticking are tried on the row without an id; neither may add an empty id to
        // the selection.
        sheet.toggleRow(1);
        sheet.setRowSelected(1, true);
        QCOMPARE(sheet.selectedCount(), 0);
        sheet.toggleAll();
        // Two of three rows. The one without an id is left out and does not keep allSelected()
        // from being true. Aline is taken in although she is already absent: that is sorted out on
        // submit.
        QCOMPARE(sheet.selectedIds(), (QSet<QString>{"s-a"_q, "s-c"_q}));
        QVERIFY(sheet.allSelected());
        QCOMPARE(sheet.confirmText(), "Confirmer les absences (2)"_q);
        QCOMPARE(sheet.rows()->value(2, "selected").toBool(), true);
        // Leaves one of the two selectable rows ticked, so the next toggleAll() has to complete
        // the selection and not clear it.
        sheet.toggleRow(2);
        QVERIFY(!sheet.allSelected());
        sheet.toggleAll();  // not all ticked: selects every row that can be
        QVERIFY(sheet.allSelected());
        sheet.toggleAll();  // all ticked: clears
        QCOMPARE(sheet.selectedCount(), 0);
    }

    // A mixed selection sends only the children not yet absent, in row order, after the exact question; never an
    // empty id. The day is the device's.
    void absenceSubmitSendsTheNewlyAbsent() {
        AbsenceBottomSheetState sheet(lesson());
        QSignalSpy succeeded(&sheet, &LessonFormState::succeeded);
        sheet.start();
        QTRY_VERIFY(!sheet.loading());
        QCOMPARE(lastBody("query_class_attendance"),
                 R"({"p_class_id":"c1","p_date":"2026-03-02","p_role":"Professeur","p_school_id":"s1","p_user_id":"u9"})"_q);
        sheet.setAllSelected(true);
        // Four rows were loaded; the one without an id is not counted, which leaves s-a, s-b and
        // s-c.
        QCOMPARE(sheet.selectedCount(), 3);
        sheet.submit();
        QVERIFY(sheet.busy());
        QTRY_VERIFY(sheet.confirmation()->isPending());
        const QVariantMap asked = sheet.confirmation()->request();
        QCOMPARE(asked.value("title"_q).toString(), "Confirmer les absences"_q);
        // Aline is ticked but already absent, so she is missing from the question and from the ids
        // sent below. Célia, known by the fallback keys, is in both.
        QCOMPARE(asked.value("text"_q).toString(), "Marquer absent(s) :\nBoris\nCélia"_q);
        QCOMPARE(asked.value("cancelText"_q).toString(), "Annuler"_q);
        QCOMPARE(asked.value("confirmText"_q).toString(), "Confirmer"_q);
        sheet.confirmation()->answer(true);
        QTRY_COMPARE(succeeded.size(), 1);
        // Success does not end the busy state; closing the sheet is left to its opener.
        QVERIFY(sheet.busy());
        QCOMPARE(lastBody("mark_bulk_absent_auto_present"),
                 R"({"p_absent_student_ids":["s-b","s-c"],"p_class_id":"c1","p_date":"2026-03-02","p_role":"Professeur","p_school_id":"s1","p_user_id":"u9"})"_q);
    }

    // Dismissal sends nothing and ends the busy state; every selected child already absent is refused without a
    // question; a failed save keeps the selection.
    void absenceRefusalsAndFailures() {
        AbsenceBottomSheetState sheet(lesson());
        QSignalSpy failed(&sheet, &LessonFormState::failed);
        sheet.start();
        QTRY_VERIFY(!sheet.loading());

        sheet.setRowSelected(1, true);
        sheet.submit();
        answer(sheet.confirmation(), false);
        // Waiting for this first makes sure the dismissal has been dealt with; a count of 0 taken
        // earlier would show nothing.
        QTRY_VERIFY(!sheet.busy());
        QCOMPARE(countOf("mark_bulk_absent_auto_present"), 0);
        QCOMPARE(failed.size(), 0);

        // Boris is unticked so that Aline, already absent, is the whole selection.
        sheet.setRowSelected(1, false);
        sheet.setRowSelected(0, true);  // "Absent": already absent, case ignored
        sheet.submit();
        // Not awaited: this refusal needs no answer from the user or the backend and is there when
        // submit() returns.
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.last().first().toString(), "Ces élèves sont déjà marqués absents."_q);
        QVERIFY(!sheet.busy());
        QVERIFY(!sheet.confirmation()->isPending());
        QCOMPARE(sheet.selectedCount(), 1);

        setProcedure("mark_bulk_absent_auto_present", R"({"status":500,"error":{"code":"XX000","message":"Panne"}})");
        // With Boris ticked again there is one child to mark, so submit() gets as far as the
        // question.
        sheet.setRowSelected(1, true);
        sheet.submit();
        answer(sheet.confirmation(), true);
        QTRY_COMPARE(failed.size(), 2);
        // Only the beginning and the end are checked; the error code in between is left open.
        QVERIFY2(failed.last().first().toString().startsWith("Erreur: AppException("_q), qPrintable(failed.last().first().toString()));
        QVERIFY(failed.last().first().toString().endsWith("): Panne"_q));
        QVERIFY(!sheet.busy());
        QCOMPARE(sheet.selectedIds(), (QSet<QString>{"s-a"_q, "s-b"_q}));
        // Of the three submits, the first was dismissed and the second refused, so just the last
        // one reached the backend.
        QCOMPARE(countOf("mark_bulk_absent_auto_present"), 1);
    }

    // "p_date" is the device's date when the request is built, also where Kinshasa's date is another one.
    void absenceDayNearMidnight_data() {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("day");
        QTest::newRow("UTC, 6 March 00:30") << QByteArray("UTC") << test::utc(2026, 3, 6, 0, 30) << "2026-03-06"_q;
        QTest::newRow("UTC, 5 March 23:30 (6 March in Kinshasa)") << QByteArray("UTC") << test::utc(2026, 3, 5, 23, 30) << "2026-03-05"_q;
        // Kinshasa is one hour ahead of UTC, so 23:30 on the 5th is 00:30 on the 6th there.
        QTest::newRow("Kinshasa, 5 March 23:30 UTC") << QByteArray("Africa/Kinshasa") << test::utc(2026, 3, 5, 23, 30) << "2026-03-06"_q;
        // Lubumbashi is two hours ahead: 22:30 UTC is 00:30 on the 6th there and 23:30 on the 5th
        // in Kinshasa. The device's zone decides, so the 6th is sent.
        QTest::newRow("Lubumbashi, 5 March 22:30 UTC (still 5 March in Kinshasa)")
            << QByteArray("Africa/Lubumbashi") << test::utc(2026, 3, 5, 22, 30) << "2026-03-06"_q;
        // New York is five hours behind UTC at this date, so 03:00 on the 6th is 22:00 on the 5th.
        QTest::newRow("New York, 6 March 03:00 UTC") << QByteArray("America/New_York") << test::utc(2026, 3, 6, 3, 0) << "2026-03-05"_q;
    }
    void absenceDayNearMidnight() {
        QFETCH(QByteArray, zone);
        QFETCH(QDateTime, now);
        QFETCH(QString, day);
        test::setDeviceTimeZone(zone);
        Clock::instance().setNow(now);
        AbsenceBottomSheetState sheet(lesson());
        sheet.start();
        QTRY_VERIFY(!sheet.loading());
        // The load request already carries the day, so nothing has to be submitted to see it.
        QVERIFY(lastBody("query_class_attendance").contains(QStringLiteral(R"("p_date":"%1")").arg(day)));
    }

    // Loading failures and replies of another shape end in the load notice, never in a crash; without a session
    // nothing is sent.
    void sheetLoadFailures_data() {
        QTest::addColumn<bool>("pickup");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("message");
        const QString unexpected = "Erreur chargement: Exception: Réponse inattendue du serveur."_q;
        QTest::newRow("absences, an object") << false << R"({"body":{"rows":[]}})"_q << unexpected;
        QTest::newRow("absences, a list of numbers") << false << R"({"body":[1,2]})"_q << unexpected;
        // A page of HTML with status 502 is reported as a connection failure and not as an
        // unexpected reply.
        QTest::newRow("absences, proxy page")
            << false << R"({"status":502,"raw":"<html>x</html>","content_type":"text/html"})"_q
            << "Erreur chargement: AppException(NETWORK): Vérifiez votre connexion internet."_q;
        QTest::newRow("pick-ups, a text") << true << R"({"body":"oui"})"_q << unexpected;
        // A pick-up row needs a name and an id that is a text, and one bad row fails the whole
        // load. Attendance rows are treated differently: they fall back to other keys and to a
        // default name.
        QTest::newRow("pick-ups, no name") << true << R"({"body":[{"student_id":"p1","is_picked_up":false}]})"_q << unexpected;
        QTest::newRow("pick-ups, numeric id") << true << R"({"body":[{"student_id":4,"student_name":"Paul"}]})"_q << unexpected;
        QTest::newRow("pick-ups, proxy page")
            << true << R"({"status":502,"raw":"<html>x</html>","content_type":"text/html"})"_q
            << "Erreur chargement: AppException(NETWORK): Vérifiez votre connexion internet."_q;
    }
    void sheetLoadFailures() {
        QFETCH(bool, pickup);
        QFETCH(QString, reply);
        QFETCH(QString, message);
        setProcedure(pickup ? "query_class_pickup_status" : "query_class_attendance", reply.toUtf8().constData());
        // start(), loading() and failed belong to the common base class, so one test body serves
        // both sheets.
        std::unique_ptr<LessonFormState> sheet;
        if (pickup) sheet = std::make_unique<PickupBottomSheetState>(lesson());
        else sheet = std::make_unique<AbsenceBottomSheetState>(lesson());
        QSignalSpy failed(sheet.get(), &LessonFormState::failed);
        sheet->start();
        QTRY_VERIFY(!sheet->loading());
        // Read without waiting: the failure has been emitted, once, by the time loading() is
        // false.
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.first().first().toString(), message);
    }
    void sheetsWithoutSession() {
        m_secure->entries.clear();
        AbsenceBottomSheetState absences(lesson());
        PickupBottomSheetState pickups(lesson());
        absences.start();
        pickups.start();
        // Both sheets have to end their loading without a session, or they would wait for rows
        // that cannot come.
        QTRY_VERIFY(!absences.loading() && !pickups.loading());
        QCOMPARE(procedures(), QStringList());
    }

    // Two pick-ups under way at once, the second failing first: only its row stays as it was, the counter counts
    // the other, and the status is not asked again.
    void concurrentPickups() {
        // The replies are matched by child and not by order of arrival. Rita (p2) is confirmed
        // first but takes 600 ms; Zoé (p3) fails after 200 ms, so the later pick-up ends first.
        m_backend.setProcedure("record_child_pickup", dev::DevJson::parse(R"({"replies":[
            {"match":{"p_student_id":"p2"},"body":null,"delay_ms":600},
            {"match":{"p_student_id":"p3"},"status":400,"error":{"code":"P0001","message":"Déjà parti"},"delay_ms":200}]})"));
        PickupBottomSheetState sheet(lesson());
        QSignalSpy succeeded(&sheet, &LessonFormState::succeeded);
        QSignalSpy failed(&sheet, &LessonFormState::failed);
        sheet.start();
        QTRY_VERIFY(!sheet.loading());
        // Paul alone counts: Rita's state is false and Zoé's null.
        QCOMPARE(sheet.counterText(), "1/3"_q);

        sheet.markPickedUp(1);
        QTRY_VERIFY(sheet.confirmation()->isPending());
        QCOMPARE(sheet.confirmation()->request().value("title"_q).toString(), "Confirmer le retrait"_q);
        QCOMPARE(sheet.confirmation()->request().value("text"_q).toString(), "Confirmer que Rita a été récupéré ?"_q);
        sheet.confirmation()->answer(true);
        // The two pick-ups share one confirmation(), so the first answer has to be taken up before
        // the next question is asked.
        QTRY_VERIFY(sheet.rows()->value(1, "recording").toBool());
        sheet.markPickedUp(2);
        answer(sheet.confirmation(), true);
        QTRY_VERIFY(sheet.rows()->value(2, "recording").toBool());
        QCOMPARE(sheet.recordingIds(), (QSet<QString>{"p2"_q, "p3"_q}));

        QTRY_COMPARE(failed.size(), 1);
        QVERIFY(failed.first().first().toString().startsWith("Erreur: AppException("_q));
        QCOMPARE(sheet.recordingIds(), QSet<QString>{"p2"_q});  // the other is still under way
        // The failed row is no longer marked as recording and is not picked up, so the child can
        // be tried again, as the end of this test does.
        QVERIFY(!sheet.rows()->value(2, "recording").toBool());
        QVERIFY(!sheet.rows()->value(2, "pickedUp").toBool());

        QTRY_COMPARE(succeeded.size(), 1);
        QVERIFY(sheet.recordingIds().isEmpty());
        QVERIFY(sheet.rows()->value(1, "pickedUp").toBool());
        // The reply's body is null and the status is not asked again, so the sheet itself has to
        // put the time into the row.
        QVERIFY(sheet.rows()->row(1).contains("picked_up_at"));
        QVERIFY(!sheet.rows()->row(2).contains("picked_up_at"));
        // Paul from the start and Rita now; the failed pick-up is not counted.
        QCOMPARE(sheet.counterText(), "2/3"_q);
        // The one request is the load from start().
        QCOMPARE(countOf("query_class_pickup_status"), 1);
        // Both went out, each for its own child (the two connections may reach the stand-in in either order).
        QStringList bodies;
        for (const auto& r : m_backend.requests())
            if (r.procedure() == "record_child_pickup") bodies << QString::fromStdString(r.body);
        bodies.sort();
        QCOMPARE(bodies, (QStringList{
                             R"({"p_class_id":"c1","p_role":"Professeur","p_school_id":"s1","p_student_id":"p2","p_user_id":"u9"})"_q,
                             R"({"p_class_id":"c1","p_role":"Professeur","p_school_id":"s1","p_student_id":"p3","p_user_id":"u9"})"_q}));

        // A pick-up not confirmed sends nothing.
        sheet.markPickedUp(2);
        answer(sheet.confirmation(), false);
        // Leaves time for a request sent in spite of the dismissal to arrive; the count must stay
        // at the two from before.
        QTest::qWait(50);
        QCOMPARE(countOf("record_child_pickup"), 2);
    }

    // Through the action screen: a form closed by the user while its request runs still gives the opener's
    // notice when the answer comes, and closing it then touches no other form; a form still open is closed
    // after its success, the pick-up sheet never.
    void formsClosedDuringTheirRequest() {
        // The 400 ms give the test time to close the form while its request is running.
        m_backend.setProcedure("create_pedagogic_activity", dev::DevJson::parse(R"({"body":null,"delay_ms":400})"));
        m_backend.setProcedure("mark_bulk_absent_auto_present", dev::DevJson::parse(R"({"body":null,"delay_ms":400})"));
        ActionScreenState screen;
        QSignalSpy opened(&screen, &ActionScreenState::formOpened);
        screen.start();
        // The forms are opened by the index of a lesson, so the week has to be loaded first.
        QTRY_VERIFY(!screen.loading() && screen.mayPost());

        QVERIFY(screen.openHomeworkBottomSheet(0));
        // A QPointer becomes null when its object is deleted, so the test can tell a form that is
        // kept from one that was released without touching freed memory.
        QPointer<HomeworkBottomSheetState> homework = qobject_cast<HomeworkBottomSheetState*>(screen.openedForm());
        QVERIFY(homework);
        QCOMPARE(opened.last().at(1).value<Form>(), Form::Homework);
        pick(*homework, QDate(2026, 3, 5));
        homework->submit();
        homework->dismiss();  // the user closes the sheet during the request
        // For the screen the form is closed at once, although the object lives on.
        QVERIFY(!screen.openedForm());
        QVERIFY(homework);  // kept until its answer comes

        QVERIFY(screen.openTestDialog(0));
        QPointer<TestDialogState> test = qobject_cast<TestDialogState*>(screen.openedForm());
        QVERIFY(test && test->isOpen());
        // Counts the requests to close from here on: none while the homework's success comes in,
        // one after the dialog's own.
        QSignalSpy testClosed(test.data(), &LessonFormState::closeRequested);

        QTRY_COMPARE(notice(), "Devoir enregistré avec succès"_q);
        QVERIFY(test->isOpen());
        QCOMPARE(testClosed.size(), 0);
        QTRY_VERIFY(!homework);  // released once closed and answered

        // The still-open test dialog is closed after its own success.
        NoticeHost::instance().clear();
        // Needs no day and no description; a blank description is sent as null.
        test->submit();
        QTRY_COMPARE(notice(), "Interrogation enregistrée avec succès"_q);
        QCOMPARE(testClosed.size(), 1);
        QTRY_VERIFY(!test);

        // An absence sheet closed during its save.
        NoticeHost::instance().clear();
        QVERIFY(screen.openAbsenceBottomSheet(0));
        QPointer<AbsenceBottomSheetState> absences = qobject_cast<AbsenceBottomSheetState*>(screen.openedForm());
        QTRY_VERIFY(!absences->loading());
        // Row 1 is Boris, who is pending. With a child already absent there would be nothing to
        // save.
        absences->setRowSelected(1, true);
        absences->submit();
        answer(absences->confirmation(), true);
        // The save must have reached the backend before the sheet is dismissed; its 400 ms delay
        // then puts the closing in the middle of the request.
        QTRY_COMPARE(countOf("mark_bulk_absent_auto_present"), 1);
        absences->dismiss();
        QTRY_COMPARE(notice(), "Absences enregistrées"_q);
        QTRY_VERIFY(!absences);

        // The pick-up sheet stays open after a pick-up; its failures reach the screen's notice.
        NoticeHost::instance().clear();
        QVERIFY(screen.openPickupBottomSheet(0));
        QPointer<PickupBottomSheetState> pickups = qobject_cast<PickupBottomSheetState*>(screen.openedForm());
        QSignalSpy pickupClosed(pickups.data(), &LessonFormState::closeRequested);
        QTRY_VERIFY(!pickups->loading());
        // Row 1 is Rita, not yet picked up.
        pickups->markPickedUp(1);
        answer(pickups->confirmation(), true);
        QTRY_COMPARE(notice(), "Retrait enregistré"_q);
        // The pointer is tested first, because a released sheet would leave it null.
        QVERIFY(pickups && pickups->isOpen());
        QCOMPARE(pickupClosed.size(), 0);

        NoticeHost::instance().clear();
        // The pick-up sheet is still open here; openedForm() has to return the form opened last.
        QVERIFY(screen.openUpcomingInterrogationBottomSheet(0));
        auto* upcoming = qobject_cast<UpcomingInterrogationBottomSheetState*>(screen.openedForm());
        // No day was picked, so the form refuses by itself, and the screen turns its failed signal
        // into the notice.
        upcoming->submit();
        QTRY_COMPARE(notice(), "Veuillez sélectionner la date prévue de l'interrogation."_q);
        QVERIFY(upcoming->isOpen());
    }
};

QTEST_MAIN(TestLessonForms)
#include "tst_lesson_forms.moc"

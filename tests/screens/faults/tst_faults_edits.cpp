// The screens that change what the school has recorded (the supervisors' and the teachers' assignments, the
// timetable, the holidays and vacation classes, the deletion of a message or of a discipline action) and the
// secretary's tiles, under every fault of the network and of the backend, and with the link going down
// mid-request. A change that fails leaves what is shown as it was: the deleted row stays listed, the switch
// keeps its place.
#include "faults_common.h"
#include "screens/directeur/directeur_assign_supervisors_screen.h"
#include "screens/secretaire/secretaire_actions_screen.h"
#include "screens/secretaire/secretaire_attribution_screen.h"
#include "screens/secretaire/secretaire_class_schedule_screen.h"
#include "screens/secretaire/secretaire_jours_feries_screen.h"
#include "screens/shared/discipline_history_screen.h"
#include "screens/shared/messages_screen.h"

#include <QPointer>

using namespace tavrin;
using namespace tavrin::test;
using dev::DevJson;

namespace {

QString colour(QRgb rgba) { return QColor::fromRgba(rgba).name(QColor::HexArgb); }
QString loadFailureColour() { return colour(secretaire::AttributionColors::loadFailure); }

// A screen opened and loaded before the change.
void startLoaded(ScreenState& s) {
    s.start();
    loaded(s);
}

// The confirmation asked by a deletion, answered yes.
void confirm(Question* question) {
    if (waitUntil([&] { return question->isPending(); }, 5000)) question->answer(true);
}

// The switches of a supervisor's classes: the first class ("r1") is assigned.
DevJson supervisorProcedures(DevJson extra = DevJson::object()) {
    extra["query_supervisor_classes"] = rowsReply(DevJson::parse(R"([{"class_id":"r1"}])"));
    return everyProcedure(extra);
}
void loadAndChooseFirst(ScreenState& s) {
    auto& screen = static_cast<directeur::AssignSupervisorsScreenState&>(s);
    s.start();
    if (!loaded(s)) return;
    screen.chooseSupervisor(0);
    loaded(s);
}
// Another supervisor than the one chosen: their classes load.
void chooseOther(ScreenState& s) {
    auto& screen = static_cast<directeur::AssignSupervisorsScreenState&>(s);
    const bool firstChosen = screen.selectedSupervisorIdText() == screen.supervisors()->value(0, "supervisorId").toString();
    screen.chooseSupervisor(firstChosen ? 1 : 0);
}

// A teacher's sheet of subjects or of homeroom classes, opened from a page that outlives it.
QObject* assignmentsPage() {
    static QObject* const page = new QObject;  // kept to the end: notices may still name it
    return page;
}
template <typename Sheet>
std::function<std::unique_ptr<ScreenState>()> sheet() {
    return [] { return std::make_unique<Sheet>(Json{{"id", "t1"}, {"full_name", "Awa Mbuyi"}}, assignmentsPage()); };
}
// A tab's sheet saved: the sheet opened last, or a fresh one (loaded, its first choice ticked) when that one
// has closed. The view's part is played here: a sheet asked to close is dismissed. Its saving flag, while
// the sheet is open, is mirrored on the tab (as "sheetSaving") for the table to wait on.
void openTicked(secretaire::TeacherTabState& tab) {
    tab.openSheet(0);
    secretaire::AssignmentSheetState* sheet = tab.openedSheet();
    if (!sheet || !loaded(*sheet)) return;
    sheet->setChecked(0, true);
    QPointer<secretaire::AssignmentSheetState> held(sheet);
    const auto mirror = [&tab, held] { tab.setProperty("sheetSaving", held && !held->dismissed() && held->busy()); };
    QObject::connect(sheet, &ScreenState::busyChanged, &tab, mirror);
    QObject::connect(sheet, &secretaire::AssignmentSheetState::closed, &tab, mirror);
    QObject::connect(sheet, &secretaire::AssignmentSheetState::closeRequested, sheet,
                     [held] { if (held) held->dismiss(); }, Qt::QueuedConnection);
}
void tabWithSheet(ScreenState& s) {
    auto& tab = static_cast<secretaire::TeacherTabState&>(s);
    tab.fetch(true);
    if (loaded(s)) openTicked(tab);
}
void saveSheet(ScreenState& s) {
    auto& tab = static_cast<secretaire::TeacherTabState&>(s);
    if (!tab.openedSheet() || tab.openedSheet()->dismissed()) openTicked(tab);
    if (secretaire::AssignmentSheetState* sheet = tab.openedSheet()) sheet->save();
}
Expect sheetSave(const QString& saved, const QString& failed) {
    return [=](Fault f) {
        return f == Fault::WrongShape ? QStringList{saved + u'|' + colour(secretaire::AttributionColors::saved)}
                                      : QStringList{failed + u'|' + colour(secretaire::AttributionColors::saveFailure)};
    };
}

// The timetable: one teacher with one subject; a line is added through the sheet for Monday. The sheet's
// saving flag is mirrored on the screen (as "sheetSaving") for the table to wait on.
DevJson timetableProcedures(DevJson extra = DevJson::object()) {
    extra["get_teachers_with_subjects"] = rowsReply(DevJson::parse(
        R"([{"teacher_id":"t1","teacher_name":"Awa Mbuyi","subjects":[{"subject_id":"m1","subject_name":"Maths"}]}])"));
    extra["get_schedules_by_school"] = rowsReply(DevJson::parse(
        R"([{"id":"h1","class_id":"r1","class_name":"6ème A","day_of_week":1,"teacher_name":"Awa Mbuyi","subject_name":"Maths"},
            {"id":"h2","class_id":"r2","class_name":"5ème B","day_of_week":1,"teacher_name":"Paul Ilunga","subject_name":"Maths"}])"));
    return everyProcedure(extra);
}
void addLine(ScreenState& s) {
    auto& screen = static_cast<secretaire::ClassScheduleScreenState&>(s);
    QPointer<secretaire::AddScheduleBottomSheetState> opened;
    const auto watch = QObject::connect(&screen, &secretaire::ClassScheduleScreenState::addSheetOpened, &screen,
                                        [&](QObject* sheet) { opened = qobject_cast<secretaire::AddScheduleBottomSheetState*>(sheet); });
    screen.showAddScheduleSheet();
    QObject::disconnect(watch);
    if (!opened) return;
    QObject::connect(opened.data(), &ScreenState::busyChanged, &screen, [&screen, sheet = opened] {
        if (sheet) screen.setProperty("sheetSaving", sheet->busy());
    });
    opened->chooseTeacher(0);
    opened->chooseSubject(0);
    opened->chooseClass(0);
    opened->save();
}
void deleteLine(ScreenState& s) {
    auto& screen = static_cast<secretaire::ClassScheduleScreenState&>(s);
    screen.confirmDelete(QStringLiteral("h1"));
    confirm(screen.deleteQuestion());
}

// The holidays screen: a period typed in, a period removed, a vacation class added or removed.
using Holidays = secretaire::JoursFeriesVacancesScreenState;
DevJson holidayProcedures() {
    return everyProcedure({{"insert_school_suspension", {{"body", nullptr}}},
                           {"delete_school_suspension", {{"body", nullptr}}},
                           {"create_vacation_session", {{"body", {{"success", true}, {"holiday_label", "Pâques"}}}}},
                           {"delete_vacation_session", {{"body", {{"success", true}, {"message", "Cours supprimé"}}}}}});
}
void typePeriod(ScreenState& s) {
    auto& screen = static_cast<Holidays&>(s);
    screen.setPeriodLabel(QStringLiteral("Fête du travail"));
    screen.setStartDay(QStringLiteral("1"));
    screen.setStartMonth(QStringLiteral("5"));
    screen.setStartYear(QStringLiteral("2026"));
    screen.setSingleDay();
    screen.savePeriod();
}
void removePeriod(ScreenState& s) {
    auto& screen = static_cast<Holidays&>(s);
    screen.deletePeriod(0);
    confirm(screen.confirmQuestion());
}
void addVacationClass(ScreenState& s) {
    auto& screen = static_cast<Holidays&>(s);
    screen.showAddVacationSessionDialog();
    screen.setChosenClassIndex(0);
    screen.pickDay();
    if (!waitUntil([&] { return screen.datePicker()->isPending(); }, 5000)) return;
    screen.datePicker()->calendar()->setSelectedDay(QDate(2026, 4, 7));
    screen.datePicker()->accept();
    if (!waitUntil([&] { return screen.hasChosenDay(); }, 5000)) return;
    screen.setVacationLabel(QStringLiteral("Rattrapage de maths"));
    screen.addVacationSession();
}
void removeVacationClass(ScreenState& s) {
    auto& screen = static_cast<Holidays&>(s);
    screen.deleteVacationSession(0);
    confirm(screen.confirmQuestion());
}
const std::vector<const char*> kHolidayFlags{"periodsLoading", "vacationsLoading", "savingPeriod", "savingVacation"};

void deleteFirstMessage(ScreenState& s) {
    auto& screen = static_cast<MessagesScreenState&>(s);
    screen.deleteMessage(0);
    confirm(screen.deleteQuestion());
}
void deleteFirstLog(ScreenState& s) {
    auto& screen = static_cast<DisciplineHistoryScreenState&>(s);
    screen.deleteLog(0);
    confirm(screen.deleteQuestion());
}

// The first class given to the first supervisor, who has none.
ScreenCase assigning() {
    return {.name = "assigning a supervisor", .role = roles::directeurDiscipline,
            .make = made<directeur::AssignSupervisorsScreenState>(),
            .procedures = everyProcedure({{"query_supervisor_classes", rowsReply(DevJson::array())},
                                          {"insert_supervisor_class", {{"body", nullptr}}}}),
            .faulted = "insert_supervisor_class", .list = "classes",
            .expect = sendNotice(noticeAlways(QStringLiteral("Erreur lors de la mise à jour")), QString()),
            .act = [](ScreenState& s) { static_cast<directeur::AssignSupervisorsScreenState&>(s).toggleAssignment(0, true); },
            .setup = &loadAndChooseFirst};
}

ScreenCase disciplineDeletion() {
    return {.name = "deleting a discipline action", .role = roles::directeurDiscipline,
            .make = made<DisciplineHistoryScreenState>(),
            .procedures = everyProcedure({{"delete_discipline_action", {{"body", nullptr}}}}),
            .faulted = "delete_discipline_action", .list = nullptr,
            .expect = sendNotice(noticeWithError(QStringLiteral("Erreur : ")), QStringLiteral("Action supprimée")),
            .act = &deleteFirstLog, .goodNotices = {QStringLiteral("Action supprimée|") + successColour()},
            .setup = &startLoaded};
}

const std::vector<ScreenCase>& screens() {
    static const std::vector<ScreenCase> cases{
        // Loading.
        {.name = "a supervisor's classes", .role = roles::directeurDiscipline,
         .make = made<directeur::AssignSupervisorsScreenState>(), .procedures = supervisorProcedures(),
         .faulted = "query_supervisor_classes", .list = "classes",
         .expect = noticeWithError(QStringLiteral("Erreur attributions: "), kNetworkText), .act = &chooseOther,
         .setup = &startLoaded},
        {.name = "a teacher's subjects sheet", .role = roles::secretairePrefet,
         .make = sheet<secretaire::AttribuerMatiereSheetState>(), .procedures = everyProcedure(),
         .faulted = "query_teacher_subjects", .list = "choices",
         .expect = noticeWithError(QStringLiteral("Erreur chargement: "), kNetworkText, loadFailureColour())},
        {.name = "a teacher's homeroom sheet", .role = roles::secretairePrefet,
         .make = sheet<secretaire::AttribuerTitulaireSheetState>(), .procedures = everyProcedure(),
         .faulted = "query_teacher_homeroom_classes", .list = "choices",
         .expect = noticeWithError(QStringLiteral("Erreur chargement: "), kNetworkText, loadFailureColour())},
        // Sending.
        {.name = "unassigning a supervisor", .role = roles::directeurDiscipline,
         .make = made<directeur::AssignSupervisorsScreenState>(),
         .procedures = supervisorProcedures({{"delete_supervisor_class", {{"body", nullptr}}}}),
         .faulted = "delete_supervisor_class", .list = "classes",
         .expect = sendNotice(noticeAlways(QStringLiteral("Erreur lors de la mise à jour")), QString()),
         .act = [](ScreenState& s) { static_cast<directeur::AssignSupervisorsScreenState&>(s).toggleAssignment(0, false); },
         .setup = &loadAndChooseFirst},
        {.name = "saving a teacher's subjects", .role = roles::secretairePrefet,
         .make = made<secretaire::ProfSubjectsTabState>(),
         .procedures = everyProcedure({{"manage_teacher_subjects", {{"body", nullptr}}}}),
         .faulted = "manage_teacher_subjects", .list = "teachers",
         .expect = sheetSave(QStringLiteral("Matières enregistrées avec succès"), QStringLiteral("Erreur lors de l'enregistrement")),
         .act = &saveSheet,
         .goodNotices = {QStringLiteral("Matières enregistrées avec succès|") + colour(secretaire::AttributionColors::saved)},
         .pending = {"sheetSaving"}, .setup = &tabWithSheet},
        {.name = "saving a teacher's homeroom classes", .role = roles::secretairePrefet,
         .make = made<secretaire::HomeroomTabState>(),
         .procedures = everyProcedure({{"manage_class_homeroom", {{"body", nullptr}}}}),
         .faulted = "manage_class_homeroom", .list = "teachers",
         .expect = sheetSave(QStringLiteral("Titulaire enregistré avec succès"), QStringLiteral("Erreur lors de l'attribution")),
         .act = &saveSheet,
         .goodNotices = {QStringLiteral("Titulaire enregistré avec succès|") + colour(secretaire::AttributionColors::saved)},
         .pending = {"sheetSaving"}, .setup = &tabWithSheet},
        {.name = "adding a timetable line", .role = roles::secretairePrefet,
         .make = made<secretaire::ClassScheduleScreenState>(),
         .procedures = timetableProcedures({{"upsert_schedule", {{"body", "h9"}}}}), .faulted = "upsert_schedule",
         // The reply must be the new line's id: any other shape is a failure.
         .expect = noticeWithError(QStringLiteral("Erreur lors de l'enregistrement: "), kNetworkText), .act = &addLine,
         .goodNotices = {QStringLiteral("Assignation enregistrée|") + successColour()}, .pending = {"sheetSaving"},
         .setup = &startLoaded},
        {.name = "deleting a timetable line", .role = roles::secretairePrefet,
         .make = made<secretaire::ClassScheduleScreenState>(),
         .procedures = timetableProcedures({{"delete_schedule", {{"body", nullptr}}}}), .faulted = "delete_schedule",
         .expect = sendNotice(noticeWithError(QStringLiteral("Erreur lors de la suppression: ")),
                              QStringLiteral("Assignation supprimée")),
         .act = &deleteLine, .goodNotices = {QStringLiteral("Assignation supprimée|") + successColour()},
         .setup = &startLoaded},
        {.name = "recording a holiday", .role = roles::secretairePrefet, .make = made<Holidays>(),
         .procedures = holidayProcedures(), .faulted = "insert_school_suspension", .list = "periods",
         .expect =
             [](Fault f) {
                 if (f == Fault::WrongShape) return QStringList{QStringLiteral("Période enregistrée avec succès !|") + plainColour()};
                 return noticeWithError(QStringLiteral("Erreur lors de l'enregistrement : "), kNetworkText, plainColour())(f);
             },
         .act = &typePeriod, .goodNotices = {QStringLiteral("Période enregistrée avec succès !|") + plainColour()},
         .pending = kHolidayFlags,
         .setup = &startLoaded},
        {.name = "removing a holiday", .role = roles::secretairePrefet, .make = made<Holidays>(),
         .procedures = holidayProcedures(), .faulted = "delete_school_suspension", .list = "periods",
         .expect =
             [](Fault f) {
                 if (f == Fault::WrongShape) return QStringList{QStringLiteral("Période supprimée|") + plainColour()};
                 return noticeWithError(QStringLiteral("Erreur lors de la suppression : "), kNetworkText, plainColour())(f);
             },
         .act = &removePeriod, .goodNotices = {QStringLiteral("Période supprimée|") + plainColour()},
         .pending = kHolidayFlags,
         .setup = &startLoaded},
        {.name = "adding a vacation class", .role = roles::secretairePrefet, .make = made<Holidays>(),
         .procedures = holidayProcedures(), .faulted = "create_vacation_session", .list = "vacationSessions",
         // The reply is read: one without "success" is a refusal; a failed call is told as a network error.
         .expect =
             [](Fault f) {
                 return QStringList{(f == Fault::WrongShape ? QStringLiteral("Erreur lors de l'enregistrement")
                                                            : QStringLiteral("Erreur réseau lors de l'enregistrement")) +
                                    u'|' + errorColour()};
             },
         .act = &addVacationClass,
         .goodNotices = {QStringLiteral("Cours enregistré dans la période : Pâques|") + successColour()},
         .pending = kHolidayFlags,
         .setup = &startLoaded},
        {.name = "removing a vacation class", .role = roles::secretairePrefet, .make = made<Holidays>(),
         .procedures = holidayProcedures(), .faulted = "delete_vacation_session", .list = nullptr,
         .expect =
             [](Fault f) {
                 return QStringList{(f == Fault::WrongShape ? QStringLiteral("Erreur lors de la suppression")
                                                            : QStringLiteral("Erreur réseau lors de la suppression")) +
                                    u'|' + errorColour()};
             },
         .act = &removeVacationClass, .goodNotices = {QStringLiteral("Cours supprimé|") + successColour()},
         .pending = kHolidayFlags,
         .setup = &startLoaded},
        {.name = "deleting a message", .role = roles::directeurDiscipline, .make = made<MessagesScreenState>(),
         .procedures = everyProcedure({{"delete_message", {{"body", nullptr}}}}), .faulted = "delete_message",
         .list = nullptr,
         .expect = sendNotice(noticeWithError(QStringLiteral("Erreur : ")), QStringLiteral("Message supprimé")),
         .act = &deleteFirstMessage, .goodNotices = {QStringLiteral("Message supprimé|") + successColour()},
         .setup = &startLoaded},
    };
    return cases;
}

// A change that fails leaves what is shown as it was. `shown` counts what the change would take away (the
// rows listed, the switch that is on); a fault that the change does not notice (a reply it does not read)
// is a success, and takes it away.
struct KeptCase {
    ScreenCase screen;
    std::function<int(ScreenState&)> shown;
    bool readsReply = false;
};

int rowsOf(ScreenState& s, const char* list) { return FaultFixture::shownRows(s, list); }

const std::vector<KeptCase>& keptCases() {
    static const std::vector<KeptCase> cases = [] {
        const auto byName = [](const char* name) {
            for (const ScreenCase& c : screens())
                if (c.name == QLatin1String(name)) return c;
            return ScreenCase{};
        };
        return std::vector<KeptCase>{
            {byName("unassigning a supervisor"),
             [](ScreenState& s) { return int(static_cast<directeur::AssignSupervisorsScreenState&>(s).isAssigned(u"r1"_s)); }},
            {assigning(),
             [](ScreenState& s) { return int(!static_cast<directeur::AssignSupervisorsScreenState&>(s).isAssigned(u"r1"_s)); }},
            {byName("deleting a timetable line"),
             [](ScreenState& s) { return int(static_cast<secretaire::ClassScheduleScreenState&>(s).schedules().size()); }},
            {byName("removing a holiday"), [](ScreenState& s) { return rowsOf(s, "periods"); }},
            {byName("removing a vacation class"), [](ScreenState& s) { return rowsOf(s, "vacationSessions"); }, true},
            {byName("deleting a message"), [](ScreenState& s) { return rowsOf(s, "messages"); }},
            {disciplineDeletion(), [](ScreenState& s) { return rowsOf(s, "logs"); }},
        };
    }();
    return cases;
}

// The secretary's tiles read the school's type from the "schools" table, silently.
DevJson schoolsTable(const char* type = "primaire") {
    return {{"schools", {{"body", DevJson::array({{{"id", "s1"}, {"school_type", type}}})}}}};
}

}  // namespace

class TestEditFaults : public FaultTableTest {
    Q_OBJECT

    // The change under one fault on a loaded screen: it ends, tells what its screen states, sends its request
    // at most once, keeps what is shown and stored unless it went through; then, the fault gone, it works.
    void runKept(const KeptCase& k, Fault fault) {
        const ScreenCase& c = k.screen;
        begin(c);
        auto screen = made(c);
        c.setup(*screen);
        QVERIFY(waitIdle(*screen));
        shown();
        m_notices.clear();
        const int before = k.shown(*screen);
        QVERIFY2(before > 0, "something to take away");
        const auto storedBefore = m_prefs->entries;
        clearCounts();
        putFault(c, fault);

        act(c, *screen);
        if (fault == Fault::NoAnswer) runOutTimeLimits(*screen, c.faulted);
        const bool ended = waitIdle(*screen);
        restoreBackend();
        QVERIFY2(ended, "the change ends its saving state");
        QCOMPARE(shown().join(u'\n'), c.expect(fault).join(u'\n'));
        QVERIFY2(countOf(c.faulted) <= 1, "the change is sent once");
        const bool wentThrough = fault == Fault::WrongShape && !k.readsReply;
        if (!wentThrough) {
            QCOMPARE(k.shown(*screen), before);
            QVERIFY2(changedKeys(storedBefore).isEmpty(), qPrintable(changedKeys(storedBefore)));
        }

        setScenario(c, c.procedures);
        clearCounts();
        m_notices.clear();
        act(c, *screen);
        QVERIFY(waitIdle(*screen));
        QCOMPARE(shown().join(u'\n'), c.goodNotices.join(u'\n'));
        QCOMPARE(countOf(c.faulted), 1);
    }

protected:
    const std::vector<ScreenCase>& screens() const override { return ::screens(); }

private Q_SLOTS:
    // A deletion or unassignment that fails leaves its row or switch in place.
    void failedChangeKeepsShown_data() {
        QTest::addColumn<int>("kept");
        QTest::addColumn<int>("fault");
        for (int k = 0; k < int(keptCases().size()); ++k)
            for (const FaultInfo& f : allFaults())
                QTest::addRow("%s, %s", qPrintable(keptCases()[k].screen.name), f.name) << k << int(f.fault);
    }
    void failedChangeKeepsShown() {
        QFETCH(int, kept);
        QFETCH(int, fault);
        runKept(keptCases()[kept], Fault(fault));
    }

    // The discipline action's deletion rewrites the stored log once it went through, so the table above
    // (whose good run deletes first) cannot hold it; its other checks run here.
    void disciplineDeletion_data() {
        QTest::addColumn<int>("fault");
        for (const FaultInfo& f : allFaults())
            if (f.fault != Fault::Refused) QTest::addRow("%s", f.name) << int(f.fault);
    }
    void disciplineDeletion() {
        QFETCH(int, fault);
        runEveryRequest(::disciplineDeletion(), Fault(fault));
    }
    void disciplineDeletionClosed() {
        runClosedMidRequest(::disciplineDeletion(), false);
        runClosedMidRequest(::disciplineDeletion(), true);
    }

    // The secretary's tiles: every failure of the school's type is silent; the tiles show with "secondaire",
    // the progress indicator gone; the type is read again when the screen is next opened.
    void tiles_data() {
        QTest::addColumn<int>("fault");
        for (const FaultInfo& f : allFaults()) QTest::addRow("%s", f.name) << int(f.fault);
    }
    void tiles() {
        QFETCH(int, fault);
        resetAll(roles::secretairePrefet, everyProcedure());
        const DevJson good = schoolsTable();
        DevJson tables = good;
        tables["schools"] = faultyReply(Fault(fault), good["schools"]);
        m_backend.setScenario({{"procedures", everyProcedure({{"set_app_context", {{"body", nullptr}}}})}, {"tables", tables}});
        if (Fault(fault) == Fault::Refused) BackendClient::instance().initialize(refusingUrl(), QStringLiteral("public-key"));
        m_pending = {};
        QObject::disconnect(m_finishWatch);
        m_finishWatch = QObject::connect(&BackendClient::instance().network(), &QNetworkAccessManager::finished,
                                         [this] { ++m_finished; });
        clearCounts();
        m_notices.clear();
        auto screen = std::make_unique<secretaire::ActionsScreenState>();
        screen->start();
        if (Fault(fault) == Fault::NoAnswer) {
            QVERIFY(waitUntil([&] { return m_backend.requests().size() > 0; }, 10000));
            settle();
            advanceClock(std::chrono::seconds(31));
        }
        QVERIFY(waitUntil([&] { return !screen->loading(); }, 15000));
        restoreBackend();
        settle();
        QCOMPARE(shown().join(u'\n'), QString());
        QCOMPARE(screen->schoolType(), u"secondaire"_s);
        QCOMPARE(screen->tiles()->count(), 8);
        int reads = 0;
        for (const auto& r : m_backend.requests()) reads += r.path == "/rest/v1/schools" ? 1 : 0;
        QVERIFY2(reads <= 1, "the type is read once");

        m_backend.setScenario({{"procedures", everyProcedure({{"set_app_context", {{"body", nullptr}}}})}, {"tables", good}});
        screen = std::make_unique<secretaire::ActionsScreenState>();
        screen->start();
        QVERIFY(waitUntil([&] { return !screen->loading(); }, 15000));
        QCOMPARE(screen->schoolType(), u"primaire"_s);
    }
};

QTEST_MAIN(TestEditFaults)
#include "tst_faults_edits.moc"

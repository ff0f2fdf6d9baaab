// The screens of the school's office (the cashier and the secretariat) under every fault of the network and of
// the backend, and with the link going down mid-load.
#include "faults_common.h"
#include "screens/caissier/paiements/caissier_classe_eleves_page.h"
#include "screens/caissier/paiements/caissier_enregistrer_paiement_sheet.h"
#include "screens/caissier/paiements/caissier_paiements_screen.h"
#include "screens/caissier/suivi/caissier_suivi_classe_detail_page.h"
#include "screens/caissier/suivi/caissier_suivi_par_classe_tab.h"
#include "screens/caissier/suivi/caissier_suivi_screen.h"
#include "screens/caissier/tranches/caissier_tranche_form.h"
#include "screens/caissier/tranches/caissier_tranches_screen.h"
#include "screens/secretaire/secretaire_activites_screen.h"
#include "screens/secretaire/secretaire_attribution_screen.h"
#include "screens/secretaire/secretaire_bulletins_screen.h"
#include "screens/secretaire/secretaire_class_schedule_screen.h"
#include "screens/secretaire/secretaire_convoquer_parent_screen.h"
#include "screens/secretaire/secretaire_jours_feries_screen.h"

using namespace tavrin;
using namespace tavrin::test;
using dev::DevJson;

namespace {

// A confirmed convocation of the first student's parent (the class chosen first).
void convokeFirst(ScreenState& s) {
    // The cast is not checked at run time, so a row that names this function as its act must also
    // make a ConvoquerParentScreenState.
    auto& screen = static_cast<secretaire::ConvoquerParentScreenState&>(s);
    // The row's setup already brings the screen to step 2, the students of the first class, so the
    // class is normally not chosen again here. On another step the class is chosen afresh, so the
    // same function also serves a screen that has gone back to its start.
    if (screen.step() != 2) {
        screen.chooseClass(0);
        // Both conditions are needed: on step 2 with the list still loading there may be no row 0
        // to choose. If 15 seconds pass without it, the function returns and no convocation is
        // sent.
        if (!waitUntil([&] { return screen.step() == 2 && !screen.loading(); }, 15000)) return;
    }
    screen.chooseStudent(0);
    // Choosing the student only raises the question; the answer true is what confirms the
    // convocation. It is given once the question is pending, and when none appears within 5
    // seconds nothing is answered.
    if (waitUntil([&] { return screen.confirmQuestion()->isPending(); }, 5000)) screen.confirmQuestion()->answer(true);
}

// A payment sheet of one student; its notices belong to the sheet itself here.
std::unique_ptr<ScreenState> paymentSheet() {
    // Two rows of the table use this sheet, the summary's load and the recording of a payment, so
    // a change of the student or of the school year here touches both.
    auto sheet = std::make_unique<caissier::PaymentSheetState>(QStringLiteral("e1"), QStringLiteral("Awa Mbuyi"),
                                                               Json{{"id", "y1"}, {"label", "2025-2026"}});
    // The sheet holds a plain pointer to itself. Returning the unique_ptr moves the ownership and
    // not the object, so the address stays good for as long as the sheet lives. It is set before
    // the sheet is handed over, so a notice of its very first load already finds its view.
    sheet->setOpenerView(sheet.get());
    return sheet;
}

// Each row names one procedure to fault, so a screen with several requests has several rows: the
// holidays screen appears once for query_school_suspensions and once for
// get_all_vacation_sessions, each with its own list. The fields of a row are designated
// initialisers, which must follow the order of their declaration in ScreenCase; a field left out
// keeps its default.
const std::vector<ScreenCase>& screens() {
    // Built at the first call and kept until the program ends, so the reference returned stays
    // valid and the makers and expectations inside can be called again for each run.
    static const std::vector<ScreenCase> cases{
        {.name = "cashier's classes", .role = roles::caissier, .make = made<caissier::PaiementsScreenState>(),
         .procedures = everyProcedure(), .faulted = "query_classes", .list = "classes",
         .expect = noticeAlways(QStringLiteral("Erreur de chargement des classes")), .again = "fetchClasses"},
        {.name = "cashier's students of a class", .role = roles::caissier,
         .make = ofClass<caissier::ClasseElevesPageState>(), .procedures = everyProcedure(),
         .faulted = "query_students_by_class", .list = "students",
         .expect = noticeAlways(QStringLiteral("Erreur de chargement des élèves")), .again = "fetchStudents"},
        {.name = "payments of the day", .role = roles::caissier, .make = made<caissier::SuiviScreenState>(),
         .procedures = everyProcedure(), .faulted = "get_payments_by_date", .list = "payments", .expect = silence(),
         .again = "reload"},
        {.name = "follow-up by class", .role = roles::caissier, .make = made<caissier::SuiviParClasseTabState>(),
         .procedures = everyProcedure(), .faulted = "query_classes", .list = "classes",
         .expect = noticeAlways(QStringLiteral("Erreur de chargement des classes")), .again = "fetchClasses"},
        {.name = "follow-up of a class", .role = roles::caissier,
         .make =
             [] {
                 // The page needs to know its class before it loads, so the id, the name and the
                 // year are set here, before the caller has a page to start.
                 auto screen = std::make_unique<caissier::SuiviClasseDetailPageState>();
                 screen->setClassId(QStringLiteral("c1"));
                 screen->setClassName(QStringLiteral("6ème A"));
                 screen->setAcademicYear(QStringLiteral("2025-2026"));
                 return screen;
             },
         .procedures = everyProcedure(), .faulted = "get_class_payment_overview", .list = "groups",
         // Any other map is read as one row: a reply of another shape is no failure.
         .expect =
             [](Fault f) {
                 // An empty list means that no notice is expected. For the other faults
                 // noticeAlways builds an expectation, which is called at once with the same
                 // fault, so its result can stand beside the empty list in one expression.
                 return f == Fault::WrongShape ? QStringList() : noticeAlways(QStringLiteral("Erreur de chargement du suivi"))(f);
             },
         .again = "fetchOverview"},
        {.name = "instalments", .role = roles::caissier, .make = made<caissier::TranchesScreenState>(),
         .procedures = everyProcedure(), .faulted = "get_fee_structures", .list = "tranches",
         .expect = noticeAlways(QStringLiteral("Erreur de chargement des tranches")), .again = "fetchTranches"},
        {.name = "instalment form's classes", .role = roles::caissier, .make = made<caissier::TrancheFormState>(),
         .procedures = everyProcedure(), .faulted = "query_classes", .list = "classes",
         .expect = noticeAlways(QStringLiteral("Erreur de chargement des classes"))},
        {.name = "day's activities", .role = roles::secretairePrefet, .make = made<secretaire::ActivitesScreenState>(),
         .procedures = everyProcedure(), .faulted = "query_pedagogic_activities_by_class", .list = "rows",
         .expect = silence()},
        {.name = "teachers' subjects tab", .role = roles::secretairePrefet, .make = made<secretaire::ProfSubjectsTabState>(),
         .procedures = everyProcedure(), .faulted = "query_profiles_by_role", .list = "teachers",
         .expect = noticeWithError(QStringLiteral("Erreur: "), kNetworkText, QColor::fromRgba(secretaire::AttributionColors::loadFailure).name(QColor::HexArgb)),
         .act = [](ScreenState& s) { static_cast<secretaire::TeacherTabState&>(s).fetch(true); }},
        {.name = "homeroom teachers tab", .role = roles::secretairePrefet, .make = made<secretaire::HomeroomTabState>(),
         .procedures = everyProcedure(), .faulted = "query_professors_with_homeroom", .list = "teachers",
         .expect = noticeWithError(QStringLiteral("Erreur: "), kNetworkText, QColor::fromRgba(secretaire::AttributionColors::loadFailure).name(QColor::HexArgb)),
         .act = [](ScreenState& s) { static_cast<secretaire::TeacherTabState&>(s).fetch(true); }},
        {.name = "timetables", .role = roles::secretairePrefet, .make = made<secretaire::ClassScheduleScreenState>(),
         .procedures = everyProcedure(), .faulted = "get_schedules_by_school", .list = nullptr,
         .expect = noticeWithError(QStringLiteral("Erreur de chargement: "))},
        {.name = "parent convocation", .role = roles::secretairePrefet,
         .make = made<secretaire::ConvoquerParentScreenState>(), .procedures = everyProcedure(),
         .faulted = "query_classes", .list = "classes",
         .expect = noticeAlways(QStringLiteral("Erreur lors du chargement des classes"))},
        {.name = "holidays", .role = roles::secretairePrefet, .make = made<secretaire::JoursFeriesVacancesScreenState>(),
         .procedures = everyProcedure(), .faulted = "query_school_suspensions", .list = "periods", .expect = silence(),
         .pending = {"periodsLoading", "vacationsLoading"}},
        {.name = "vacation sessions", .role = roles::secretairePrefet,
         .make = made<secretaire::JoursFeriesVacancesScreenState>(), .procedures = everyProcedure(),
         .faulted = "get_all_vacation_sessions", .list = "vacationSessions", .expect = silence(),
         .pending = {"periodsLoading", "vacationsLoading"}},
        {.name = "secretary's report cards", .role = roles::secretairePrefet,
         .make = made<secretaire::BulletinsScreenState>(), .procedures = everyProcedure(), .faulted = "query_classes",
         .list = "classes", .expect = noticeWithError(QStringLiteral("Erreur de chargement des classes: "))},
        {.name = "payment summary", .role = roles::caissier, .make = &paymentSheet,
         .procedures = everyProcedure({{"get_student_payment_summary_with_context", rowsReply()}}),
         .faulted = "get_student_payment_summary_with_context", .list = "summary",
         // Any other map is read as the only row.
         .expect =
             [](Fault f) {
                 // With the wrong shape the sheet takes the map as its summary row and says
                 // nothing; with the other faults the summary's own error text is expected. The
                 // same text comes back in the next row, where the summary is read after a
                 // payment.
                 return f == Fault::WrongShape ? QStringList()
                                               : noticeAlways(QStringLiteral("Erreur lors du chargement du résumé"))(f);
             },
         .again = "loadSummary"},
        // Sending.
        {.name = "recording a payment", .role = roles::caissier, .make = &paymentSheet,
         .procedures = everyProcedure({{"get_student_payment_summary_with_context", rowsReply()},
                                       {"record_payment_with_context", {{"body", nullptr}}}}),
         .faulted = "record_payment_with_context", .list = "summary",
         // A payment whose answer was lost shows the balance again; with no connection at all, that fails too.
         .expect =
             [](Fault f) {
                 // sendNotice gives back a function of the fault, and the trailing (f) calls it on
                 // the spot. That leaves a plain list, to which the second notice can be added
                 // below.
                 QStringList out = sendNotice(noticeWithError(QStringLiteral("Erreur : ")),
                                              QStringLiteral("Paiement enregistré avec succès"))(f);
                 // The summary is asked for again after a lost answer. Here the fault sits on
                 // record_payment_with_context, so that second request gets its normal reply;
                 // Refused stands for no connection at all, and then it fails as well. The added
                 // entry has the table's usual form, the text, a bar and the colour, and comes
                 // after the payment's own notice.
                 if (f == Fault::Refused) out << QStringLiteral("Erreur lors du chargement du résumé|") + errorColour();
                 return out;
             },
         .act =
             [](ScreenState& s) {
                 auto& sheet = static_cast<caissier::PaymentSheetState&>(s);
                 // The amount is typed in the act and not in the setup, so each run of the act
                 // sends 100, whatever an earlier run has left in the field.
                 sheet.setAmountText(QStringLiteral("100"));
                 sheet.recordPayment();
             },
         .goodNotices = {QStringLiteral("Paiement enregistré avec succès|") + successColour()},
         .mayAskAgain = {"get_student_payment_summary_with_context", "set_app_context"},
         .setup = [](ScreenState& s) { s.start(); }},
        {.name = "creating an instalment", .role = roles::caissier, .make = made<caissier::TrancheFormState>(),
         .procedures = everyProcedure({{"create_fee_structure", {{"body", "Tranche 1"}}}}),
         .faulted = "create_fee_structure", .list = "classes",
         .expect = sendNotice(noticeAlways(QStringLiteral("Erreur lors de la création")),
                              QStringLiteral("Tranche créée avec succès")),
         .act = [](ScreenState& s) { static_cast<caissier::TrancheFormState&>(s).submit(); },
         .goodNotices = {QStringLiteral("Tranche créée : Tranche 1|") + successColour()},
         .setup =
             [](ScreenState& s) {
                 auto& form = static_cast<caissier::TrancheFormState&>(s);
                 s.start();
                 // The classes arrive some time after start, and toggleClass(0) needs a first row.
                 // If none comes within 15 seconds, the form is left with neither a class nor an
                 // amount.
                 if (!waitUntil([&] { return form.classes()->count() > 0; }, 15000)) return;
                 // The class and the amount are filled in here so that the act is the submit
                 // alone. A second submit then depends on what the form itself has kept, since
                 // nothing types the values again.
                 form.toggleClass(0);
                 form.setAmountText(QStringLiteral("50000"));
             }},
        {.name = "convoking a parent", .role = roles::secretairePrefet,
         .make = made<secretaire::ConvoquerParentScreenState>(),
         .procedures = everyProcedure({{"insert_discipline_log", {{"body", nullptr}}}}),
         .faulted = "insert_discipline_log", .list = "classes",
         .expect = sendNotice(noticeAlways(QStringLiteral("Erreur lors de l'envoi")), QStringLiteral("Convocation envoyée")),
         .act = &convokeFirst, .goodNotices = {QStringLiteral("Convocation envoyée|") + successColour()},
         .setup =
             [](ScreenState& s) {
                 auto& screen = static_cast<secretaire::ConvoquerParentScreenState&>(s);
                 s.start();
                 // Without a loaded class list there is no first class to choose, so the setup
                 // stops here. convokeFirst would then try to choose it itself.
                 if (!loaded(s)) return;
                 screen.chooseClass(0);
                 // The result of the wait is not looked at. If the students are late and the
                 // screen is not yet on step 2, convokeFirst sees that and chooses the class
                 // again.
                 waitUntil([&] { return screen.step() == 2 && !screen.loading(); }, 15000);
             }},
    };
    return cases;
}

}  // namespace

// The class adds no test of its own: it hands its table to FaultTableTest. A new office screen is
// covered by adding a row above, not a slot here.
class TestOfficeFaults : public FaultTableTest {
    Q_OBJECT

protected:
    // The leading colons matter. A plain screens() would find this member first and call itself
    // without end; ::screens() reaches the function of the unnamed namespace.
    const std::vector<ScreenCase>& screens() const override { return ::screens(); }
};

// QTEST_MAIN supplies main, so this source is a test program by itself. The moc output is included
// after it because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(TestOfficeFaults)
#include "tst_faults_office.moc"

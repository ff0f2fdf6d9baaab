// The screens of the school's staff (the shared lists, the teacher, the supervisor, the director of
// discipline) under every fault of the network and of the backend, and with the link going down mid-load.
#include "faults_common.h"
#include "screens/directeur/directeur_action_screen.h"
#include "screens/directeur/directeur_assign_supervisors_screen.h"
#include "screens/professeur/professeur_action_screen.h"
#include "screens/professeur/professeur_attendance_sheets.h"
#include "screens/professeur/professeur_classe_screen.h"
#include "screens/professeur/professeur_presence_tab.h"
#include "screens/shared/classes_screen.h"
#include "screens/shared/discipline_history_screen.h"
#include "screens/shared/messages_screen.h"
#include "screens/shared/students_block_list_screen.h"
#include "screens/shared/students_list_screen.h"
#include "screens/surveillant/surveillant_action_screen.h"

using namespace tavrin;
using namespace tavrin::test;
using dev::DevJson;

namespace {

// A confirmed toggle of the first student's status.
void toggleFirst(ScreenState& s) {
    // The cast is unchecked: the row that uses this function has to make a
    // StudentsBlockListScreenState, as "blocking a student" does.
    auto& screen = static_cast<StudentsBlockListScreenState&>(s);
    screen.pressRow(0);
    // Pressing the row only raises a question, and the toggle goes ahead on the answer true. The
    // wait is there because the question may come up after pressRow has returned; if none is
    // pending within 5 seconds, nothing is confirmed.
    if (waitUntil([&] { return screen.confirmQuestion()->isPending(); }, 5000)) screen.confirmQuestion()->answer(true);
}

// The first class given to the first supervisor.
void assignFirst(ScreenState& s) {
    auto& screen = static_cast<directeur::AssignSupervisorsScreenState&>(s);
    // Row 0 is a class of the supervisor chosen in the row's setup, and true asks for it to be
    // given. The scenario answers query_supervisor_classes with an empty array, so no class is
    // assigned beforehand and the call has something to insert.
    screen.toggleAssignment(0, true);
}

// The lesson a teacher's sheet is opened from.
Json lesson() {
    // Both attendance sheets are built straight from this lesson, without the teacher's day around
    // them. Each call returns a new object, so the absence sheet and the pick-up sheet share
    // nothing. The class_id c1 is also the class used by the lesson forms of the sending tests.
    return Json{{"id", "l1"}, {"class_id", "c1"}, {"class_name", "6ème A"}, {"subject_name", "Français"},
                {"start_time", "08:00"}, {"end_time", "09:00"}, {"day_of_week", 4}};
}

// The upper rows put the fault on a load, those after "Sending" on a request that changes
// something. The latter carry an act, and their procedures add a good reply for the request they
// send. A row's fields must stay in the order in which ScreenCase declares them, as C++ demands of
// designated initialisers.
const std::vector<ScreenCase>& screens() {
    // The rows are made once, at the first call, and live until the program ends. Callers may
    // therefore keep the reference, and a maker that captures nothing can be called for one fresh
    // screen after another.
    static const std::vector<ScreenCase> cases{
        {.name = "classes", .role = roles::directeurDiscipline, .make = made<ClassesScreenState>(),
         .procedures = everyProcedure(), .faulted = "get_classes_by_school", .list = "classes",
         .expect = noticeAlways(QStringLiteral("Erreur de chargement des classes")), .again = "reload"},
        {.name = "students of a class", .role = roles::directeurDiscipline, .make = ofClass<StudentsListScreenState>(),
         .procedures = everyProcedure(), .faulted = "query_students_by_class", .list = "students",
         .expect = noticeAlways(QStringLiteral("Erreur de chargement des élèves")), .again = "reload"},
        {.name = "blocking students", .role = roles::directeurDiscipline, .make = ofClass<StudentsBlockListScreenState>(),
         .procedures = everyProcedure(), .faulted = "admin_get_students_status_list", .list = "students",
         .expect = noticeAlways(QStringLiteral("Erreur de chargement des élèves")), .again = "reload"},
        {.name = "discipline history", .role = roles::directeurDiscipline, .make = made<DisciplineHistoryScreenState>(),
         .procedures = everyProcedure(), .faulted = "query_discipline_logs", .list = "logs", .expect = silence(),
         .keepsCopy = true},
        {.name = "sent messages", .role = roles::directeurDiscipline, .make = made<MessagesScreenState>(),
         .procedures = everyProcedure(), .faulted = "query_notifications", .list = "messages",
         .expect = noticeWithError(QStringLiteral("Erreur: ")), .keepsCopy = true},
        {.name = "teacher's day", .role = roles::professeur, .make = made<professeur::ActionScreenState>(),
         .procedures = everyProcedure({{"get_school_type", {{"body", {{"school_type", "primaire"}}}}}}),
         .faulted = "query_my_schedules", .list = "lessonCards", .expect = silence(), .keepsCopy = true},
        {.name = "teacher's timetable", .role = roles::professeur, .make = made<professeur::ClasseScreenState>(),
         .procedures = everyProcedure(), .faulted = "query_my_schedules", .list = "lessons", .expect = silence(),
         .keepsCopy = true},
        {.name = "homeroom presence", .role = roles::professeur, .make = made<professeur::PresenceTabState>(),
         .procedures = everyProcedure(), .faulted = "query_homeroom_report_cards", .list = "entries",
         .expect = silence(), .keepsCopy = true, .again = "fetchHomeroomReportCards"},
        {.name = "teacher's class students", .role = roles::professeur,
         .make = ofClass<professeur::ClassStudentsBottomSheetState>(), .procedures = everyProcedure(),
         .faulted = "query_students_by_class", .list = "students", .expect = silence(), .failureText = "failureText"},
        {.name = "absence sheet", .role = roles::professeur,
         .make = [] { return std::make_unique<professeur::AbsenceBottomSheetState>(lesson()); },
         .procedures = everyProcedure(), .faulted = "query_class_attendance", .list = "rows",
         .expect = reported(QStringLiteral("Erreur chargement: "), QStringLiteral("Exception: Réponse inattendue du serveur.")),
         .failureSignal = SIGNAL(failed(QString))},
        {.name = "pick-up sheet", .role = roles::professeur,
         .make = [] { return std::make_unique<professeur::PickupBottomSheetState>(lesson()); },
         .procedures = everyProcedure(), .faulted = "query_class_pickup_status", .list = "rows",
         .expect = reported(QStringLiteral("Erreur chargement: "), QStringLiteral("Exception: Réponse inattendue du serveur.")),
         .failureSignal = SIGNAL(failed(QString))},
        {.name = "supervisor's classes", .role = roles::surveillant, .make = made<surveillant::ActionScreenState>(),
         .procedures = everyProcedure(), .faulted = "query_supervisor_classes", .list = "classRows",
         .expect = noticeAlways(QStringLiteral("Erreur de chargement des classes"))},
        {.name = "director's classes", .role = roles::directeurDiscipline, .make = made<directeur::ActionScreenState>(),
         .procedures = everyProcedure(), .faulted = "query_classes", .list = "classRows",
         .expect = noticeWithError(QStringLiteral("Erreur classes: "))},
        {.name = "supervisor assignment", .role = roles::directeurDiscipline,
         .make = made<directeur::AssignSupervisorsScreenState>(), .procedures = everyProcedure(),
         .faulted = "query_profiles_by_role", .list = "supervisors", .expect = noticeWithError(QStringLiteral("Erreur: "))},
        // Sending.
        {.name = "blocking a student", .role = roles::directeurDiscipline,
         .make = ofClass<StudentsBlockListScreenState>(),
         .procedures = everyProcedure({{"admin_toggle_student_status", {{"body", nullptr}}}}),
         .faulted = "admin_toggle_student_status", .list = "students",
         .expect = sendNotice(noticeWithError(QStringLiteral("Erreur: ")), QStringLiteral("Élève bloqué avec succès")),
         .act = &toggleFirst, .goodNotices = {QStringLiteral("Élève bloqué avec succès|") + successColour()},
         .pending = {"isToggling"}, .setup = [](ScreenState& s) { s.start(); }},
        {.name = "assigning a supervisor", .role = roles::directeurDiscipline,
         .make = made<directeur::AssignSupervisorsScreenState>(),
         .procedures = everyProcedure({{"query_supervisor_classes", rowsReply(DevJson::array())},
                                       {"insert_supervisor_class", {{"body", nullptr}}}}),
         .faulted = "insert_supervisor_class", .list = "classes",
         .expect = sendNotice(noticeAlways(QStringLiteral("Erreur lors de la mise à jour")), QString()),
         .act = &assignFirst,
         .setup =
             [](ScreenState& s) {
                 // The setup starts the screen itself, because a supervisor can be chosen only
                 // after the lists have come.
                 s.start();
                 // toggleAssignment in assignFirst works on the chosen supervisor, so the choice
                 // has to be made before the act. When the load has not succeeded nobody is
                 // chosen, and the cast, which is unchecked, is not reached.
                 if (loaded(s)) static_cast<directeur::AssignSupervisorsScreenState&>(s).chooseSupervisor(0);
             }},
    };
    // A reference to the static table is returned, not a copy of it.
    return cases;
}

}  // namespace

// The checks come from FaultTableTest, and this class supplies the rows. A screen of the staff is
// added to the tests by a new row in the table, together with the include of its header.
class TestStaffFaults : public FaultTableTest {
    Q_OBJECT

protected:
    // Inside the class the bare name means this very function, so the call is qualified to reach
    // the table's function outside it; without the colons it would recurse for ever.
    const std::vector<ScreenCase>& screens() const override { return ::screens(); }
};

// This gives the program its main. The moc include below it is needed because the class with
// Q_OBJECT is declared in this source file.
QTEST_MAIN(TestStaffFaults)
#include "tst_faults_school_staff.moc"

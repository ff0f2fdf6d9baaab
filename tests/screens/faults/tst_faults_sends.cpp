// The screens that send what the user filled in (the sign-in, the message composer, the discipline sheet,
// the teacher's five lesson forms and the homeroom presence validation) under every fault of the network and
// of the backend, and with the link going down mid-request: each ends, says what it states for the failure,
// keeps the form as the user left it, sends nothing more often than a good run, and works once the fault is
// gone.
#include "faults_common.h"
#include "screens/auth/login_screen.h"
#include "screens/directeur/directeur_action_screen.h"
#include "screens/directeur/directeur_discipline_sheet.h"
#include "screens/professeur/professeur_action_screen.h"
#include "screens/professeur/professeur_attendance_sheets.h"
#include "screens/professeur/professeur_pedagogic_forms.h"
#include "screens/professeur/professeur_presence_tab.h"
#include "screens/shared/messages_screen.h"
#include "services/auth_notifier.h"
#include "services/session_service.h"
#include "support/messaging_double.h"

using namespace tavrin;
using namespace tavrin::test;
using dev::DevJson;

namespace {

// ---- the sign-in ----

const QString kUnexpected = QStringLiteral("Une erreur inattendue est survenue");
// Expected for two faults, the wrong shape and the backend's refusal, as signInNotice works out.
const QString kWrongCredentials = QStringLiteral("Matricule ou mot de passe incorrect");

std::unique_ptr<ScreenState> signInForm() {
    // The double is in place before the screen exists, so the whole life of the screen is spent
    // with it. A good sign-in goes on to save_fcm_token, which has its reply in signInReplies.
    auto push = std::make_shared<MessagingDouble>();
    PushMessaging::setForTesting(push);
    auto screen = std::make_unique<LoginScreenState>();
    screen->setSchoolCode(QStringLiteral("ecole1"));
    // The blanks around the matricule and the password are deliberate input: signInFields reads
    // the fields back as they stand, so a screen that trimmed its own fields after a failure would
    // give a different text.
    screen->setMatricule(QStringLiteral(" PROF1 "));
    screen->setPassword(QStringLiteral(" mot de passe "));
    return screen;
}

QString signInFields(ScreenState& s) {
    auto& screen = static_cast<LoginScreenState&>(s);
    // All that the user can see of the form in one string, so that two moments can be compared.
    // Untouched, it reads "ecole1| PROF1 | mot de passe |open"; a lock that came too early would
    // change the last part.
    return QStringList{screen.schoolCode(), screen.matricule(), screen.password(),
                       screen.locked() ? u"locked"_s : u"open"_s}
        .join(u'|');
}

// A failed sign-in leaves no session, stored or published, and counts one failed attempt.
QString nothingSignedIn(const FaultFixture& fx, ScreenState&, Fault) {
    // Each check adds its own complaint instead of stopping at the first, so one failure report
    // can name several things. An empty result means that all is as it should be.
    QStringList wrong;
    // The stored session and the published one are looked at separately, since either could be
    // left behind without the other.
    if (fx.m_store->entries.contains(SessionService::key)) wrong << u"a session is stored"_s;
    if (AuthNotifier::instance().session()) wrong << u"a session is published"_s;
    // A missing counter reads as 0 and is reported as "failed attempts: 0", the same as a failure
    // that was not counted. A sign-in counted twice is caught as well, because only exactly 1
    // passes.
    const qint64 attempts = fx.m_prefs->getInt(LoginScreenState::failedAttemptsKey).value_or(0);
    if (attempts != 1) wrong << u"failed attempts: %1"_s.arg(attempts);
    return wrong.join(u", "_s);
}

// Both sign-in rows use these replies and differ in the one that is faulted: the school lookup or
// functions/login. The school and the user are each a list of one row, and user_school_id repeats
// the s1 of the lookup.
DevJson signInReplies() {
    return DevJson{
        {"get_school_by_code", {{"body", DevJson::array({{{"school_id", "s1"}, {"school_name", "Lycée Bosangani"}}})}}},
        {"functions/login",
         {{"body", DevJson::array({{{"is_blocked", false}, {"user_id", "u7"}, {"user_role", "Professeur"},
                                    {"user_school_id", "s1"}, {"user_full_name", "Marie Ilunga"}}})}}},
        {"save_fcm_token", {{"body", nullptr}}}};
}

// What the sign-in shows: its body is read whatever the status, so a reply without a user (the wrong shape,
// the backend's refusal) names nobody; anything that is not JSON, or no reply, is unexpected.
Expect signInNotice() {
    return [](Fault f) {
        // These two faults still deliver JSON, only without a user in it. The screen cannot tell
        // them from wrong credentials, so the user is told that the matricule or the password is
        // wrong.
        const bool nobody = f == Fault::WrongShape || f == Fault::FrenchError;
        // One notice for each fault, written as text, bar and colour. Html502, for example, gives
        // the unexpected-error text, a bar and the error colour.
        return QStringList{(nobody ? kWrongCredentials : kUnexpected) + u'|' + errorColour()};
    };
}

// The school lookup: the backend's refusal is a server error with its message; anything else is unexpected.
Expect lookupNotice() {
    return [](Fault f) {
        // Unlike the sign-in function, the lookup tells a refusal from a wrong shape: FrenchError
        // shows the server's own words after the prefix, while WrongShape falls under the
        // unexpected errors.
        const QString text = f == Fault::FrenchError ? QStringLiteral("Erreur serveur : ") + kFrenchRefusal : kUnexpected;
        return QStringList{text + u'|' + errorColour()};
    };
}

// ---- the message composer ----

ComposeBottomSheetState* composerOf(ScreenState& s) { return s.findChild<ComposeBottomSheetState*>(); }

// The sent-messages screen loaded, its composer opened with a title and a body, "Classes spécifiques"
// chosen and the first class ticked.
void writeToFirstClass(ScreenState& s) {
    auto& screen = static_cast<MessagesScreenState&>(s);
    s.start();
    // The composer is opened from a loaded screen. If the load fails the setup ends here, and
    // composerInput then says "no composer".
    if (!loaded(s)) return;
    screen.openComposeSheet();
    // The sheet is looked up by its type among the children of the screen, so nothing here owns it
    // and the pointer has to be fetched again after it may have gone.
    ComposeBottomSheetState* sheet = composerOf(s);
    if (!sheet) return;
    sheet->editTitle(QStringLiteral("Réunion des parents"));
    sheet->editBody(QStringLiteral("Jeudi à 15 h, salle polyvalente."));
    // The title and the body are typed before next() leaves the writing step, and the choice of
    // recipients comes after it.
    sheet->next();
    sheet->chooseClasses();
    // Step 3 lists the classes and loads them first. Ticking row 0 needs both the step and the end
    // of the loading; after 15 seconds the class stays unticked.
    if (!waitUntil([&] { return sheet->step() == 3 && !sheet->loading(); }, 15000)) return;
    sheet->toggleClass(0);
}

QString composerInput(ScreenState& s) {
    ComposeBottomSheetState* sheet = composerOf(s);
    if (!sheet) return u"no composer"_s;
    // The step, the texts, the ticked classes and the two flags together show whether the message
    // could be sent again as it is. After a failed send the string should still begin with step 3
    // and end in "open|can send".
    return QStringList{QString::number(sheet->step()), sheet->title(), sheet->body(), sheet->chosenClasses().join(u','),
                       sheet->isOpen() ? u"open"_s : u"closed"_s, sheet->canSend() ? u"can send"_s : u"cannot send"_s}
        .join(u'|');
}

bool composerAtRest(ScreenState& s) {
    // The screen's own load or work comes first; the composer is looked at once the screen itself
    // is quiet.
    if (s.loading() || s.busy()) return false;
    ComposeBottomSheetState* sheet = composerOf(s);
    // A sheet that sent stays loading until it goes.
    return !sheet || !sheet->isOpen() || (!sheet->loading() && sheet->requestsUnderWay() == 0);
}

// ---- the discipline sheet ----

// The director's sheet for "Retard", its results handed to the director's action screen (which shows them);
// the first class chosen, its first student ticked, on the confirmation step.
std::unique_ptr<ScreenState> lateSheet() {
    auto sheet = std::make_unique<directeur::DisciplineBottomSheetState>();
    // The sheet is the parent of the action screen, so the screen is destroyed with it and needs
    // no other owner. This turns the usual relation round, because here the test holds the sheet.
    auto* opener = new directeur::ActionScreenState(sheet.get());
    // Both outcomes are connected before the sheet is returned, so even the first result finds the
    // action screen that turns it into a notice.
    QObject::connect(sheet.get(), &DisciplineSheetState::success, opener, &directeur::ActionScreenState::sheetSucceeded);
    QObject::connect(sheet.get(), &DisciplineSheetState::error, opener, &directeur::ActionScreenState::sheetFailed);
    // The sheet is given its classes and does not load them, which is why chooseFirstStudent can
    // choose one directly after start.
    sheet->setClasses(QVariantList{QVariantMap{{"id", "c1"}, {"nom", "6ème A"}}});
    sheet->setActionType(QStringLiteral("Retard"));
    sheet->setParentContext(opener);
    return sheet;
}

void chooseFirstStudent(ScreenState& s) {
    auto& sheet = static_cast<DisciplineSheetState&>(s);
    s.start();
    sheet.chooseClass(0);
    // The students of the class are loaded at this point. The wait covers the step and the
    // loading, and a timeout leaves the sheet short of the confirmation, with nobody ticked.
    if (!waitUntil([&] { return sheet.currentStep() == 2 && !sheet.loading(); }, 15000)) return;
    sheet.toggleStudentAt(0);
    // The tick comes before the move to the next step, so the confirmation has a student to
    // record.
    sheet.goToNextStep();
}

QString disciplineInput(ScreenState& s) {
    auto& sheet = static_cast<DisciplineSheetState&>(s);
    // The step is part of the comparison: a failed send must leave the sheet on the confirmation,
    // with the class and the ticked student still chosen.
    return QStringList{QString::number(sheet.currentStep()), sheet.selectedClassId(), sheet.selectedStudentIds().join(u','),
                       sheet.isOpen() ? u"open"_s : u"closed"_s}
        .join(u'|');
}

// ---- the teacher's lesson forms ----

// Today's lesson of the teacher's day, with what the forms send (the class and the subject), and `more`.
DevJson teacherDay(const DevJson& more) {
    // The lesson carries a subject_id besides the class_id, since the forms opened from it send
    // both.
    DevJson day{
        {"get_school_type", {{"body", {{"school_type", "primaire"}}}}},
        {"query_my_schedules",
         rowsReply(DevJson::array({{{"id", "l1"}, {"class_id", "c1"}, {"class_name", "6ème A"}, {"subject_id", "m1"},
                                    {"subject_name", "Français"}, {"start_time", "08:00"}, {"end_time", "09:00"},
                                    {"day_of_week", 4}}}))}};
    // An entry of `more` is added, or takes the place of the entry above with the same name. With
    // create_pedagogic_activity as the only extra, the day holds three replies of its own before
    // everyProcedure is applied.
    for (const auto& [name, reply] : more.items()) day[name] = reply;
    return everyProcedure(day);
}

professeur::LessonFormState* formOf(ScreenState& s) {
    // qobject_cast gives null both when no form is open and when the open object is no
    // LessonFormState, so callers need a single null check. The cast of the screen itself is
    // unchecked.
    return qobject_cast<professeur::LessonFormState*>(static_cast<professeur::ActionScreenState&>(s).openedForm());
}

// The teacher's day loaded and one form opened on its first lesson.
std::function<void(ScreenState&)> openForm(professeur::ActionScreenState::Form kind) {
    // The kind is captured by value because the function returned is kept in the table and runs
    // long after this call has ended.
    return [kind](ScreenState& s) {
        auto& day = static_cast<professeur::ActionScreenState&>(s);
        s.start();
        if (!loaded(s)) return;
        using Form = professeur::ActionScreenState::Form;
        // The 0 is the first lesson of the day, the one from teacherDay. There is no default, so a
        // new kind of form needs its own case here or nothing is opened.
        switch (kind) {
        case Form::Homework: day.openHomeworkBottomSheet(0); break;
        case Form::Test: day.openTestDialog(0); break;
        case Form::UpcomingInterrogation: day.openUpcomingInterrogationBottomSheet(0); break;
        case Form::Absence: day.openAbsenceBottomSheet(0); break;
        case Form::Pickup: day.openPickupBottomSheet(0); break;
        }
        // The absence and pick-up sheets are filled by openSheet. When the cast gives null there
        // is no description or day to set, and the opened sheet is left as it is.
        auto* pedagogic = qobject_cast<professeur::PedagogicFormState*>(formOf(s));
        if (!pedagogic) return;
        pedagogic->setDescription(QStringLiteral("Exercices 3 et 4, page 12"));
        // The immediate test is ready with its description; the homework and the announced test go
        // on to choose a day.
        if (kind == Form::Test) return;
        pedagogic->pickDay();
        // The picker is accepted as it opens, with the date it proposes, so the tests state no
        // date of their own. Accepting before it is pending would have nothing to answer.
        if (waitUntil([&] { return pedagogic->datePicker()->isPending(); }, 5000)) pedagogic->datePicker()->accept();
        // The chosen day may reach the form after accept() has returned. The setup waits for it,
        // since a submit without a day would not test the request.
        waitUntil([&] { return pedagogic->hasDay(); }, 5000);
    };
}

void submitForm(ScreenState& s) {
    // With no pedagogic form open this does nothing, so a form that has closed after its success
    // is not sent twice.
    if (auto* pedagogic = qobject_cast<professeur::PedagogicFormState*>(formOf(s))) pedagogic->submit();
}

QString pedagogicInput(ScreenState& s) {
    auto* form = qobject_cast<professeur::PedagogicFormState*>(formOf(s));
    if (!form) return u"no form"_s;
    // The day is compared through the text of its button, which is what the user sees of it. A
    // form that lost its day or closed itself on a failure gives a different string.
    return QStringList{form->description(), form->dayButtonText(), form->isOpen() ? u"open"_s : u"closed"_s}.join(u'|');
}

bool dayAtRest(ScreenState& s) {
    if (s.loading() || s.busy()) return false;
    professeur::LessonFormState* form = formOf(s);  // an open form only
    // A closed form counts as at rest. An open one must be idle and have no request on its way,
    // because the screen behind it can be quiet while the form is still sending.
    return !form || (!form->busy() && form->requestsUnderWay() == 0);
}

// A form's send fails with the gateway's message (the wrong shape is not read: a success).
Expect pedagogicNotice(const QString& success) {
    // The gateway's message is the text for a failure, and the form's own success text is passed
    // along for the cases where the send counts as done.
    return sendNotice(noticeOfMessage(), success);
}


// A confirmed send of the absence sheet (the first child ticked) or of the first child's pick-up.
void confirmAbsences(ScreenState& s) {
    auto* sheet = qobject_cast<professeur::AbsenceBottomSheetState*>(formOf(s));
    if (!sheet) return;
    sheet->submit();
    // submit() raises a question first, and the absences go out on the answer true. Without a
    // question within 5 seconds nothing is confirmed.
    if (waitUntil([&] { return sheet->confirmation()->isPending(); }, 5000)) sheet->confirmation()->answer(true);
}
void confirmPickup(ScreenState& s) {
    auto* sheet = qobject_cast<professeur::PickupBottomSheetState*>(formOf(s));
    if (!sheet) return;
    // The child is picked in the act itself, unlike the absence sheet, where openSheet has already
    // ticked the row.
    sheet->markPickedUp(0);
    if (waitUntil([&] { return sheet->confirmation()->isPending(); }, 5000)) sheet->confirmation()->answer(true);
}
// The attendance sheets, once opened, wait for their list; the absence sheet ticks its first child.
std::function<void(ScreenState&)> openSheet(professeur::ActionScreenState::Form kind) {
    return [kind](ScreenState& s) {
        // openForm(kind) builds the function and (s) runs it at once. For the two attendance kinds
        // it opens the sheet and returns without filling anything in.
        openForm(kind)(s);
        professeur::LessonFormState* sheet = formOf(s);
        // Opening the sheet starts the load of its list, and a row can be ticked only when that
        // has ended. No sheet, or a list still loading after 15 seconds, leaves everything
        // unticked.
        if (!sheet || !waitUntil([&] { return !sheet->loading(); }, 15000)) return;
        // The cast picks out the absence sheet; for a pick-up it gives null and nothing is ticked.
        if (auto* absences = qobject_cast<professeur::AbsenceBottomSheetState*>(sheet)) absences->toggleRow(0);
    };
}
QString absenceInput(ScreenState& s) {
    auto* sheet = qobject_cast<professeur::AbsenceBottomSheetState*>(formOf(s));
    if (!sheet) return u"no sheet"_s;
    // After a failed send this should still read "1 ticked, open", the state that openSheet left.
    return u"%1 ticked, %2"_s.arg(sheet->selectedCount()).arg(sheet->isOpen() ? u"open"_s : u"closed"_s);
}
QString pickupInput(ScreenState& s) {
    auto* sheet = qobject_cast<professeur::PickupBottomSheetState*>(formOf(s));
    if (!sheet) return u"no sheet"_s;
    // The counter and the first child's mark are read together, so a child marked as picked up
    // without being recorded shows in at least one of them.
    return sheet->counterText() + u'|' + sheet->rows()->get(0).value(u"pickedUp"_s).toString();
}

// ---- the homeroom presence validation ----

DevJson homeroomCards() {
    // Two students of one class, both with a released card and neither validated yet. Selecting
    // the whole class therefore takes both, which agrees with the reply 2 and the notice "2
    // élève(s) validé(s)" in the table.
    return DevJson::parse(R"([
      {"class_id":"c1","class_name":"6ème A","student_id":"e1","student_name":"Awa Mbuyi","report_card_id":"b1",
       "released":true,"parent_presence_validated":false},
      {"class_id":"c1","class_name":"6ème A","student_id":"e2","student_name":"Paul Ilunga","report_card_id":"b2",
       "released":true,"parent_presence_validated":false}
    ])");
}
void tickFirstClass(ScreenState& s) {
    auto& tab = static_cast<professeur::PresenceTabState&>(s);
    s.start();
    if (!loaded(s)) return;
    // The selection needs the entries, hence the check above. It takes class c1, the same class
    // that the act validates.
    tab.selectAllInClass(QStringLiteral("c1"));
}
QString presenceInput(ScreenState& s) {
    auto& tab = static_cast<professeur::PresenceTabState&>(s);
    // The chip of the first student stands for the whole list: it shows whether a failed
    // validation has changed what the tab displays.
    return tab.entries()->get(0).value(u"chip"_s).toString();
}
// The validation's result is shown as it comes, whatever it holds.
Expect presenceNotice() {
    return [](Fault f) {
        if (f == Fault::WrongShape)
            return QStringList{QStringLiteral(R"({"inattendu":true} élève(s) validé(s)|)") + successColour()};
        return noticeOfMessage()(f);
    };
}

const std::vector<ScreenCase>& screens() {
    using Form = professeur::ActionScreenState::Form;
    // The sign-in has to stay the first row, because signInLockedAfterFiveFaults takes the front
    // of this table. Each row with a form function states what must survive a failure, and those
    // with an atRest function also say when a sheet opened over the screen has finished.
    static const std::vector<ScreenCase> cases{
        {.name = "signing in", .make = &signInForm, .procedures = signInReplies(), .faulted = "functions/login",
         .expect = signInNotice(), .act = [](ScreenState& s) { static_cast<LoginScreenState&>(s).handleLogin(); },
         .again = "handleLogin", .form = &signInFields, .ownKeys = {LoginScreenState::failedAttemptsKey},
         .afterFailure = &nothingSignedIn},
        {.name = "signing in, school lookup", .make = &signInForm, .procedures = signInReplies(),
         .faulted = "get_school_by_code", .expect = lookupNotice(),
         .act = [](ScreenState& s) { static_cast<LoginScreenState&>(s).handleLogin(); }, .again = "handleLogin",
         .form = &signInFields, .ownKeys = {LoginScreenState::failedAttemptsKey}, .afterFailure = &nothingSignedIn},
        {.name = "sending a message", .role = roles::directeurDiscipline, .make = made<MessagesScreenState>(),
         .procedures = everyProcedure({{"insert_notification", {{"body", nullptr}}}}),
         .faulted = "insert_notification", .list = "messages",
         .expect = sendNotice(noticeAlways(QStringLiteral("Erreur lors de l'envoi")), QStringLiteral("Message envoyé")),
         .act = [](ScreenState& s) { if (auto* sheet = composerOf(s)) sheet->send(); },
         .goodNotices = {QStringLiteral("Message envoyé|") + successColour()},
         .setup = &writeToFirstClass, .form = &composerInput, .atRest = &composerAtRest},
        {.name = "recording a discipline action", .role = roles::directeurDiscipline, .make = &lateSheet,
         .procedures = everyProcedure({{"bulk_insert_discipline_actions",
                                        rowsReply(DevJson::array({{{"out_status", "success"},
                                                                   {"out_student_name", "Awa Mbuyi"}}}))}}),
         .faulted = "bulk_insert_discipline_actions", .list = "studentList",
         .expect = noticeAlways(DisciplineSheetState::recordingFailedText()),
         .act = [](ScreenState& s) { static_cast<DisciplineSheetState&>(s).confirm(); },
         .goodNotices = {DisciplineSheetState::allRecordedText() + u'|' + successColour()},
         .setup = &chooseFirstStudent, .form = &disciplineInput},
        {.name = "giving a homework", .role = roles::professeur, .make = made<professeur::ActionScreenState>(),
         .procedures = teacherDay({{"create_pedagogic_activity", {{"body", nullptr}}}}),
         .faulted = "create_pedagogic_activity", .list = "lessonCards",
         .expect = pedagogicNotice(professeur::ActionScreenState::successNotice(Form::Homework)),
         .act = &submitForm,
         .goodNotices = {professeur::ActionScreenState::successNotice(Form::Homework) + u'|' + successColour()},
         .setup = openForm(Form::Homework), .form = &pedagogicInput, .atRest = &dayAtRest},
        {.name = "giving a test", .role = roles::professeur, .make = made<professeur::ActionScreenState>(),
         .procedures = teacherDay({{"create_pedagogic_activity", {{"body", nullptr}}}}),
         .faulted = "create_pedagogic_activity", .list = "lessonCards",
         .expect = pedagogicNotice(professeur::ActionScreenState::successNotice(Form::Test)), .act = &submitForm,
         .goodNotices = {professeur::ActionScreenState::successNotice(Form::Test) + u'|' + successColour()},
         .setup = openForm(Form::Test), .form = &pedagogicInput, .atRest = &dayAtRest},
        {.name = "announcing a test", .role = roles::professeur, .make = made<professeur::ActionScreenState>(),
         .procedures = teacherDay({{"create_upcoming_interrogation", {{"body", nullptr}}}}),
         .faulted = "create_upcoming_interrogation", .list = "lessonCards",
         .expect = pedagogicNotice(professeur::ActionScreenState::successNotice(Form::UpcomingInterrogation)),
         .act = &submitForm,
         .goodNotices = {professeur::ActionScreenState::successNotice(Form::UpcomingInterrogation) + u'|' +
                         successColour()},
         .setup = openForm(Form::UpcomingInterrogation), .form = &pedagogicInput, .atRest = &dayAtRest},
        {.name = "recording absences", .role = roles::professeur, .make = made<professeur::ActionScreenState>(),
         .procedures = teacherDay({{"mark_bulk_absent_auto_present", {{"body", nullptr}}}}),
         .faulted = "mark_bulk_absent_auto_present", .list = "lessonCards",
         .expect = sendNotice(noticeWithError(QStringLiteral("Erreur: ")),
                              professeur::ActionScreenState::successNotice(Form::Absence)),
         .act = &confirmAbsences,
         .goodNotices = {professeur::ActionScreenState::successNotice(Form::Absence) + u'|' + successColour()},
         .setup = openSheet(Form::Absence), .form = &absenceInput, .atRest = &dayAtRest},
        {.name = "recording a pick-up", .role = roles::professeur, .make = made<professeur::ActionScreenState>(),
         .procedures = teacherDay({{"record_child_pickup", {{"body", nullptr}}}}),
         .faulted = "record_child_pickup", .list = "lessonCards",
         .expect = sendNotice(noticeWithError(QStringLiteral("Erreur: ")),
                              professeur::ActionScreenState::successNotice(Form::Pickup)),
         .act = &confirmPickup,
         .goodNotices = {professeur::ActionScreenState::successNotice(Form::Pickup) + u'|' + successColour()},
         .setup = openSheet(Form::Pickup), .form = &pickupInput, .atRest = &dayAtRest},
        {.name = "validating parents' presence", .role = roles::professeur,
         .make = made<professeur::PresenceTabState>(),
         .procedures = everyProcedure({{"query_homeroom_report_cards", rowsReply(homeroomCards())},
                                       {"bulk_validate_parent_presence", {{"body", 2}}}}),
         .faulted = "bulk_validate_parent_presence", .list = "entries", .expect = presenceNotice(),
         .act = [](ScreenState& s) { static_cast<professeur::PresenceTabState&>(s).validateSelectedStudents(u"c1"_s); },
         .keepsCopy = true, .goodNotices = {QStringLiteral("2 élève(s) validé(s)|") + successColour()},
         .setup = &tickFirstClass, .form = &presenceInput},
    };
    return cases;
}

}  // namespace

// Besides handing its rows to FaultTableTest, this class has a test of its own, for a rule that
// shows only over several failures in a row.
class TestSendFaults : public FaultTableTest {
    Q_OBJECT

protected:
    // Qualified, since the plain name would call this member again and recurse without end.
    const std::vector<ScreenCase>& screens() const override { return ::screens(); }

private Q_SLOTS:
    // Five sign-ins in a row, each failing in another way, lock the form for 30 minutes; the counter starts
    // again from 0 and, while locked, the button sends nothing.
    void signInLockedAfterFiveFaults() {
        const ScreenCase& c = ::screens().front();  // the sign-in, its function faulted
        // Guards the choice of the front row: if the table is reordered, the test stops here with
        // a clear message and does not fault some other request.
        QCOMPARE(c.faulted, std::string("functions/login"));
        begin(c);
        auto screen = made(c);
        auto& login = static_cast<LoginScreenState&>(*screen);
        // Five different faults, so the counter is shown to rise for each kind of failure and not
        // merely for one repeated five times.
        const std::vector<Fault> faults{Fault::Refused, Fault::Html502, Fault::CutJson, Fault::WrongShape,
                                        Fault::FrenchError};
        for (int i = 0; i < int(faults.size()); ++i) {
            putFault(c, faults[i]);
            clearCounts();
            login.handleLogin();
            // The result is kept and checked after restoreBackend(). QVERIFY returns from the test
            // when it fails, and checking here would leave the fault in place.
            const bool ended = waitIdle(login);
            restoreBackend();
            QVERIFY(ended);
            // A missing counter reads as -1, which sets it apart from the 0 expected after the
            // fifth failure.
            const qint64 attempts = m_prefs->getInt(LoginScreenState::failedAttemptsKey).value_or(-1);
            // The counter goes 1, 2, 3, 4 for i from 0 to 3, and at i = 4 the lock puts it back to
            // 0. The form must be open for the first four and locked from the fifth.
            QCOMPARE(attempts, i < 4 ? qint64(i + 1) : qint64(0));
            QCOMPARE(login.locked(), i == 4);
        }
        QCOMPARE(login.remainingMinutes(), 30);
        // An exact comparison: it holds only if the clock has not moved since the lock was set.
        // count() is added to milliseconds as a bare number, so lockoutDuration has to be in
        // milliseconds too. A missing key reads as 0 and fails.
        QCOMPARE(m_prefs->getInt(LoginScreenState::lockoutUntilKey).value_or(0),
                 Clock::instance().nowMs() + LoginScreenState::lockoutDuration.count());
        QVERIFY(!login.canSubmit());
        // The good replies are put back first, so the absence of requests below is owed to the
        // lock and not to a faulty backend.
        setScenario(c, c.procedures);
        clearCounts();
        // The handler is called directly, past the disabled button, so the lock must hold in the
        // handler itself. settle() then leaves time for a request that should not come before the
        // count is read.
        login.handleLogin();
        settle();
        QCOMPARE(requestCount(), 0);
        shown();
    }
};

// Supplies main for this test program; the moc include after it is needed since the Q_OBJECT class
// is declared in this source file.
QTEST_MAIN(TestSendFaults)
#include "tst_faults_sends.moc"

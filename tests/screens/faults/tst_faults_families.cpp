// The parent's screens and the report-card pages (the parent's notes, the teacher's upload tab) under every
// fault of the network and of the backend, and with the link going down mid-load.
#include "faults_common.h"
#include "screens/parent/parent_activities_screen.h"
#include "screens/parent/parent_notes_screen.h"
#include "screens/parent/parent_notifications_screen.h"
#include "screens/professeur/professeur_bulletin_tab.h"

using namespace tavrin;
using namespace tavrin::test;
using dev::DevJson;

namespace {

// The parent's notes show the message of a failed request; a reply that is not a list ends the load silently.
Expect notesNotice() {
    return [](Fault f) {
        if (f == Fault::WrongShape) return QStringList();
        return noticeOfMessage()(f);
    };
}

const std::vector<ScreenCase>& screens() {
    static const std::vector<ScreenCase> cases{
        {.name = "parent's child", .role = roles::parent, .make = made<parent::ActivitiesScreenState>(),
         .procedures = everyProcedure({{"query_parent_activities", rowsReply(dayRows())}}),
         .faulted = "query_parent_data", .list = "entries",
         .expect = noticeAlways(QStringLiteral("Erreur de chargement")), .pending = {"dayLoading"}},
        {.name = "parent's day", .role = roles::parent, .make = made<parent::ActivitiesScreenState>(),
         .procedures = everyProcedure({{"query_parent_activities", rowsReply(dayRows())}}),
         .faulted = "query_parent_activities", .list = "entries",
         .expect = [](Fault f) { return f == Fault::Refused ? noticeAlways(QStringLiteral("Erreur de chargement"))(f) : QStringList(); },
         .keepsCopy = true, .pending = {"dayLoading"}, .refusalStopsEarlier = true},
        {.name = "parent's notifications", .role = roles::parent, .make = made<parent::NotificationsScreenState>(),
         .procedures = everyProcedure(), .faulted = "query_notifications", .list = "entries", .expect = silence()},
        {.name = "parent's report cards", .role = roles::parent, .make = made<parent::NotesScreenState>(),
         .procedures = everyProcedure({{"get_parent_report_cards", rowsReply(reportCards())}}),
         .faulted = "get_parent_report_cards", .list = "entries", .expect = notesNotice()},
        {.name = "teacher's report cards", .role = roles::professeur, .make = made<professeur::BulletinTabState>(),
         .procedures = everyProcedure(), .faulted = "query_teacher_homeroom_classes", .list = "classes",
         .expect = noticeWithError(QStringLiteral("Erreur de chargement des classes: "))},
    };
    return cases;
}

}  // namespace

class TestFamilyFaults : public FaultTableTest {
    Q_OBJECT

protected:
    const std::vector<ScreenCase>& screens() const override { return ::screens(); }
};

QTEST_MAIN(TestFamilyFaults)
#include "tst_faults_families.moc"

#pragma once
// The good replies shared by the fault tables: every procedure the screens call answers two rows that every
// reader finds its fields in; a table overrides what a screen reads otherwise.
#include "core/roles.h"
#include "support/fault_fixture.h"

namespace tavrin::test {

// How a table makes its screen: bare, or for the class "c1" ("6ème A").
template <typename Screen>
std::function<std::unique_ptr<ScreenState>()> made() {
    return [] { return std::make_unique<Screen>(); };
}
template <typename Screen>
std::function<std::unique_ptr<ScreenState>()> ofClass() {
    return [] {
        auto screen = std::make_unique<Screen>();
        screen->setClassId(QStringLiteral("c1"));
        screen->setClassName(QStringLiteral("6ème A"));
        return screen;
    };
}

inline dev::DevJson everyProcedure(dev::DevJson overrides = dev::DevJson::object()) {
    static const char* const names[] = {
        "admin_get_students_status_list", "get_classes_by_school", "get_schedules_by_school", "get_teachers_with_subjects",
        "query_active_school_year", "query_class_attendance", "query_class_pickup_status", "query_classes",
        "query_discipline_logs", "query_homeroom_report_cards", "query_my_schedules", "query_notifications",
        "query_parent_activities", "query_parent_data", "query_pedagogic_activities_by_class",
        "query_professors_with_homeroom", "query_profiles_by_role", "query_school_suspensions", "query_students_by_class",
        "query_students_by_class_professeur", "query_subjects", "query_supervisor_classes",
        "query_teacher_homeroom_classes", "query_teacher_subjects", "query_upcoming_interrogations",
        "get_all_vacation_sessions", "get_fee_structures", "get_payments_by_date", "get_class_payment_overview",
        "get_parent_report_cards"};
    dev::DevJson all = dev::DevJson::object();
    for (const char* name : names) all[name] = rowsReply();
    for (const auto& [name, reply] : overrides.items()) all[name] = reply;
    return all;
}

// A parent's day: a homework and a discipline entry.
inline dev::DevJson dayRows() {
    return dev::DevJson::parse(R"([
      {"id":"h1","source":"homework","type_data":"homework","title":"Exercices p. 12","subject_name":"Maths",
       "date":"2026-03-05","created_at":"2026-03-05T08:00:00Z"},
      {"id":"d1","source":"discipline","type_data":"retard","title":"Retard","date":"2026-03-05",
       "created_at":"2026-03-05T07:40:00Z"}
    ])");
}

// Two report cards, one shown to the parent.
inline dev::DevJson reportCards() {
    return dev::DevJson::parse(R"([
      {"report_card_id":"b1","term":"Période 1","file_url":"https://files.example/b1.pdf","file_format":"pdf",
       "released":true,"parent_presence_validated":true,"uploaded_at":"2026-02-20T10:00:00Z","student_id":"e1"},
      {"report_card_id":"b2","term":"Période 3","file_url":"https://files.example/b2.pdf","file_format":"pdf",
       "released":true,"parent_presence_validated":false,"uploaded_at":"2026-02-27T10:00:00Z","student_id":"e1"}
    ])");
}

}  // namespace tavrin::test

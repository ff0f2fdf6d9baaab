#pragma once
// The rows of the payment follow-up: the day's payments ("get_payments_by_date") as one entry per student
// with its tranche lines, and a class's overview ("get_class_payment_overview") grouped into one card per
// student. Amounts are cents once read, so a remainder or a comparison is exact.
#include "core/json.h"
#include "core/money.h"

#include <QString>
#include <vector>

namespace tavrin::caissier::suivi {

// The day reply's rows: null gives none; a list gives its objects as they are and any other element as
// {"value": element}; an object whose "rows", else "data", is a list gives that list's objects; any other
// object is one row; anything else gives none.
std::vector<Json> extractDayRows(const Json& reply);

// One student entry of the day: {"student_id", "student_name" ("—"), "classe_nom", "tranches": [{"payment_id",
// "tranche_name" ("Tranche"), "is_fully_paid" (only the boolean true), "amount_paid", "total_paid_so_far",
// "amount_due"}]}, the amounts as cents (0 when unreadable).
Json dayEntry(const Json& row);

// A day tranche line: "T1 — Soldée (Payé : 150.00$)" when fully paid, else
// "T1 — Payé : 50.00$ — Reste : 250.00$" (due minus all paid so far, in cents; may be negative).
QString dayTrancheLine(const Json& tranche);

// The overview reply's rows: null gives none; a list its objects; an object whose "students", else "rows",
// else "data" is a list (the first such key) that list's objects; any other object is one row.
std::vector<Json> extractOverviewRows(const Json& reply);

// One student of a class overview.
struct StudentGroup {
    QString studentId;  // empty when the rows carry none
    QString name;
    QString matricule;
    std::vector<Json> tranches;  // as the backend gave them
};

// A row's tranches: its "tranches" list's objects, else the row itself as one tranche ("tranche_name"
// defaulting to "Tranche", "amount_paid" and "amount_due" as they come, "is_fully_paid" only the boolean true).
std::vector<Json> rowTranches(const Json& row);

// Groups rows into students, in order: rows carrying a "student_id" group by it; rows without one group by
// name ("student_name", "—"), split where two different non-empty matricules meet (a row without a
// matricule joins its name's first group). A group keeps its first row's name and the first non-empty
// matricule; every row appends its tranches. Sorted by name in character-code order (stable: equal names
// keep their order of first appearance).
std::vector<StudentGroup> groupByStudent(const std::vector<Json>& rows);

// A class tranche line: "T1 — 1200.00$ / 1500.00$", the amounts read with money::readOrZero.
QString classTrancheLine(const Json& tranche);
// "is_fully_paid" is the boolean true.
bool fullyPaid(const Json& tranche);

// The group as the report's student map: {"name", "matricule", "tranches"}.
Json studentMap(const StudentGroup& group);

}  // namespace tavrin::caissier::suivi

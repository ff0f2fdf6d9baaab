/*
 * Turns the two follow-up replies into rows that the screens can show. A day reply goes through
 * extractDayRows, dayEntry and dayTrancheLine; a class overview goes through extractOverviewRows,
 * groupByStudent and then studentMap or classTrancheLine. The day path converts amounts to integer
 * cents at once, while the overview path keeps them as received and reads them only when a line is
 * written. The functions hold no state, and input of an unexpected shape yields defaults or no
 * rows.
 */
#include "screens/caissier/suivi/caissier_suivi_rows.h"

#include "core/row_reader.h"

#include <algorithm>

namespace tavrin::caissier::suivi {

namespace {

std::string toStd(const QString& text) { return text.toStdString(); }

// Null for a missing key and for a row that is no object, so callers need one test for both. The
// pointer leads into the row and is valid only as long as the row is neither changed nor
// destroyed.
const Json* member(const Json& row, const char* key) {
    if (!row.is_object()) return nullptr;
    auto it = row.find(key);
    return it == row.end() ? nullptr : &*it;
}

// Strict on purpose of type: 1 or "true" does not count as paid, only the JSON boolean does.
bool isTrue(const Json* value) { return value && value->is_boolean() && value->get<bool>(); }

money::Cents lenientAmount(const Json& row, const char* key) {
    const Json* value = member(row, key);
    return value ? money::readLenient(*value).value_or(0) : 0;
}

// Drops elements that are no objects, so whoever reads the rows can look up keys without testing
// each one.
void appendObjects(const Json& list, std::vector<Json>& out) {
    for (const Json& element : list)
        if (element.is_object()) out.push_back(element);
}

}  // namespace

std::vector<Json> extractDayRows(const Json& reply) {
    std::vector<Json> out;
    if (reply.is_array()) {
        for (const Json& element : reply) {
            if (element.is_object()) {
                out.push_back(element);
            } else {
                // Wrapped so that every row is an object: the element 5 becomes {"value": 5},
                // which dayEntry then fills with its default texts.
                Json row = Json::object();
                row["value"] = element;
                out.push_back(std::move(row));
            }
        }
    } else if (reply.is_object()) {
        const Json* rowsList = member(reply, "rows");
        const Json* dataList = member(reply, "data");
        // The type decides, not the content: an empty "rows" list wins over a filled "data" and
        // gives no rows, while a "rows" that is null lets "data" be tried.
        if (rowsList && rowsList->is_array()) appendObjects(*rowsList, out);
        else if (dataList && dataList->is_array()) appendObjects(*dataList, out);
        else out.push_back(reply);
    }
    return out;
}

Json dayEntry(const Json& row) {
    Json entry = Json::object();
    // The key names written here are the ones the follow-up screen's model fields and its deletion
    // read back; note that "class_nom" comes in and "classe_nom" goes out.
    entry["student_id"] = toStd(rows::text(row, {"student_id"}));
    entry["student_name"] = toStd(rows::text(row, {"student_name"}, QStringLiteral("—")));
    entry["classe_nom"] = toStd(rows::text(row, {"class_nom"}));
    Json tranches = Json::array();
    const Json* list = member(row, "tranches");
    if (list && list->is_array()) {
        for (const Json& t : *list) {
            if (!t.is_object()) continue;
            Json tranche = Json::object();
            tranche["payment_id"] = toStd(rows::text(t, {"payment_id"}));
            tranche["tranche_name"] = toStd(rows::text(t, {"tranche_name"}, QStringLiteral("Tranche")));
            tranche["is_fully_paid"] = isTrue(member(t, "is_fully_paid"));
            // Stored as integer cents, the only number form dayTrancheLine accepts.
            tranche["amount_paid"] = lenientAmount(t, "amount_paid");
            tranche["total_paid_so_far"] = lenientAmount(t, "total_paid_so_far");
            tranche["amount_due"] = lenientAmount(t, "amount_due");
            tranches.push_back(std::move(tranche));
        }
    }
    entry["tranches"] = std::move(tranches);
    return entry;
}

QString dayTrancheLine(const Json& tranche) {
    const QString name = rows::text(tranche, {"tranche_name"}, QStringLiteral("Tranche"));
    const auto cents = [&](const char* key) -> money::Cents {
        const Json* v = member(tranche, key);
        // Expects the output of dayEntry: a fractional number or a text counts as 0 here instead
        // of being converted.
        return v && v->is_number_integer() ? v->get<money::Cents>() : 0;
    };
    const money::Cents paid = cents("amount_paid");
    if (isTrue(member(tranche, "is_fully_paid")))
        return name + QStringLiteral(" — Soldée (Payé : ") + money::suffixed(paid) + QStringLiteral(")");
    // The remainder counts all payments so far, not just the day's. With 30000 due, 5000 paid this
    // day and 12000 paid so far, the line tells 5000 as paid and 18000 as the rest.
    const money::Cents rest = cents("amount_due") - cents("total_paid_so_far");
    return name + QStringLiteral(" — Payé : ") + money::suffixed(paid) + QStringLiteral(" — Reste : ") +
           money::suffixed(rest);
}

std::vector<Json> extractOverviewRows(const Json& reply) {
    std::vector<Json> out;
    if (reply.is_array()) {
        appendObjects(reply, out);
    } else if (reply.is_object()) {
        for (const char* key : {"students", "rows", "data"}) {
            const Json* list = member(reply, key);
            if (list && list->is_array()) {
                appendObjects(*list, out);
                // Returns at the first key that holds a list, even an empty one, so an object with
                // such a list is never taken for a row itself.
                return out;
            }
        }
        out.push_back(reply);
    }
    return out;
}

std::vector<Json> rowTranches(const Json& row) {
    std::vector<Json> out;
    const Json* list = member(row, "tranches");
    if (list && list->is_array()) {
        appendObjects(*list, out);
        // An empty list returns no tranche at all; the row stands in as its own tranche only when
        // it has no list.
        return out;
    }
    Json tranche = Json::object();
    tranche["tranche_name"] = toStd(rows::text(row, {"tranche_name"}, QStringLiteral("Tranche")));
    const Json* paid = member(row, "amount_paid");
    const Json* due = member(row, "amount_due");
    // Passed on unread, with null for a missing amount; classTrancheLine does the reading.
    tranche["amount_paid"] = paid ? *paid : Json(nullptr);
    tranche["amount_due"] = due ? *due : Json(nullptr);
    tranche["is_fully_paid"] = isTrue(member(row, "is_fully_paid"));
    out.push_back(std::move(tranche));
    return out;
}

std::vector<StudentGroup> groupByStudent(const std::vector<Json>& rowList) {
    std::vector<StudentGroup> groups;
    for (const Json& row : rowList) {
        const QString id = rows::text(row, {"student_id"});
        const QString name = rows::text(row, {"student_name"}, QStringLiteral("—"));
        const QString matricule = rows::text(row, {"matricule", "student_matricule", "registration"});
        // A row with an id only meets groups with that id, and a row without one only meets groups
        // without. Among the latter, rows named "A" with matricules none, 12 and 34 give two
        // groups: the second row joins the first and lends it 12, then 34 differs and opens its
        // own.
        auto found = std::find_if(groups.begin(), groups.end(), [&](const StudentGroup& g) {
            if (!id.isEmpty()) return g.studentId == id;
            return g.studentId.isEmpty() && g.name == name &&
                   (matricule.isEmpty() || g.matricule.isEmpty() || g.matricule == matricule);
        });
        if (found == groups.end()) {
            groups.push_back({id, name, matricule, {}});
            // push_back may have moved the groups to new storage, so the iterator is taken anew.
            found = groups.end() - 1;
        } else if (found->matricule.isEmpty()) {
            // Filling the gap also narrows the group: from now on a row of the same name without
            // an id but with another matricule no longer matches it.
            found->matricule = matricule;
        }
        std::vector<Json> tranches = rowTranches(row);
        found->tranches.insert(found->tranches.end(), std::make_move_iterator(tranches.begin()),
                               std::make_move_iterator(tranches.end()));
    }
    // Sorted only after all rows are placed, since the matching above depends on the order of
    // first appearance.
    std::stable_sort(groups.begin(), groups.end(), [](const StudentGroup& a, const StudentGroup& b) {
        return QString::compare(a.name, b.name, Qt::CaseSensitive) < 0;
    });
    return groups;
}

bool fullyPaid(const Json& tranche) { return isTrue(member(tranche, "is_fully_paid")); }

QString classTrancheLine(const Json& tranche) {
    const Json* paid = member(tranche, "amount_paid");
    const Json* due = member(tranche, "amount_due");
    return rows::text(tranche, {"tranche_name"}, QStringLiteral("Tranche")) + QStringLiteral(" — ") +
           money::suffixed(paid ? money::readOrZero(*paid) : 0) + QStringLiteral(" / ") +
           money::suffixed(due ? money::readOrZero(*due) : 0);
}

// Leaves the student id out: the cards and the report need only the name, the matricule and the
// tranches.
Json studentMap(const StudentGroup& group) {
    Json out = Json::object();
    out["name"] = toStd(group.name);
    out["matricule"] = toStd(group.matricule);
    Json tranches = Json::array();
    for (const Json& t : group.tranches) tranches.push_back(t);
    out["tranches"] = std::move(tranches);
    return out;
}

}  // namespace tavrin::caissier::suivi

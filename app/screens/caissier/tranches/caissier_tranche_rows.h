#pragma once
// How the cashier's screens read the rows of fee instalments ("tranches") and of classes. Every reader is
// lenient: where several keys are named, the first key whose value is present and not null wins.
#include "core/json.h"
#include "core/money.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace tavrin::caissier {

// A bound of a tranche's period as the backend gave it: a bare day ("2024-09-01") is that calendar day in
// every zone; a time ("2024-09-01T08:00:00Z") is an instant.
struct PeriodBound {
    QDate day;           // the bare day, or the instant's device-local day
    QDateTime instant;   // invalid for a bare day
    bool isBareDay() const { return !instant.isValid(); }
};

// "1ère Tranche" for 1, else "<n>ème Tranche".
QString autoLabel(int number);
// "label", "name"; else the automatic label of the 0-based position.
QString trancheLabel(const Json& row, int index);
// "amount", "montant", "fee_amount", "value", read leniently.
std::optional<money::Cents> trancheAmount(const Json& row);
// A date value: a bare day or an ISO-8601 time; nothing when it does not read.
std::optional<PeriodBound> readBound(const Json& value);
std::optional<PeriodBound> trancheStart(const Json& row);  // "start_date", "date_debut", "debut"
std::optional<PeriodBound> trancheEnd(const Json& row);    // "end_date", "date_fin", "fin"
// The card's day: a bare day as it is, a time on its Kinshasa calendar day; "dd/MM/yyyy".
QString cardDayText(const PeriodBound& bound);
// Locked exactly when "has_payments" is the boolean true.
bool trancheLocked(const Json& row);
// The tranche's target class ids (from the class list's maps, else "class_ids"/"classes_ids").
QStringList trancheClassIds(const Json& row);
// The tranche's class names for its chips, with the list's id-to-name map.
QStringList trancheClassNames(const Json& row, const QHash<QString, QString>& classNames);

// A class row's name by the keys of each use; nothing when none is present.
enum class ClassNameKeys { List, EditPicker, CreatePicker, Chip };
std::optional<QString> className(const Json& classRow, ClassNameKeys keys);
// A class row's id: the text form of "id", the empty text when missing.
QString classId(const Json& classRow);

}  // namespace tavrin::caissier

/*
 * Turns loosely shaped JSON rows into the values that the tranche list and form work with: labels,
 * amounts, period bounds, class ids and names. Each reader tries alternative keys in a fixed order
 * and yields an empty result or a default when nothing fits. Class ids and names are searched in
 * stages, from the detailed class list to plainer forms, and a later stage is used only if the
 * earlier ones gave nothing.
 */
#include "screens/caissier/tranches/caissier_tranche_rows.h"

#include "core/days.h"
#include "core/iso_time.h"
#include "core/utils/date_formatter.h"
#include "core/row_reader.h"

namespace tavrin::caissier {

namespace {

const Json* classList(const Json& row) {
    return rows::firstPresent(row, {"classes", "class_list", "target_classes", "classes_list"});
}

const Json* classIdList(const Json& row) { return rows::firstPresent(row, {"class_ids", "classes_ids"}); }

}  // namespace

QString autoLabel(int number) {
    if (number == 1) return QStringLiteral("1ère Tranche");
    return QString::number(number) + QStringLiteral("ème Tranche");
}

// Position 0 without a label gives "1ère Tranche", position 2 gives "3ème Tranche"; the number
// follows the row's place, not a stored value.
QString trancheLabel(const Json& row, int index) {
    if (auto label = rows::optText(row, {"label", "name"})) return *label;
    return autoLabel(index + 1);
}

std::optional<money::Cents> trancheAmount(const Json& row) {
    const Json* v = rows::firstPresent(row, {"amount", "montant", "fee_amount", "value"});
    if (!v) return std::nullopt;
    return money::readLenient(*v);
}

std::optional<PeriodBound> readBound(const Json& value) {
    if (value.is_null()) return std::nullopt;
    const QString text = rows::asText(value).trimmed();
    // The bare day is tried first so that no zone conversion can shift it. On a device at UTC+1,
    // "2024-09-01" stays 1 September, while "2024-09-01T23:30:00Z" gets 2 September as its day and
    // keeps its instant.
    if (auto day = days::readBareDay(text)) return PeriodBound{*day, QDateTime()};
    const auto time = parseIso8601(text);
    if (!time || !time->isValid()) return std::nullopt;
    return PeriodBound{time->toLocalTime().date(), *time};
}

std::optional<PeriodBound> trancheStart(const Json& row) {
    const Json* v = rows::firstPresent(row, {"start_date", "date_debut", "debut"});
    return v ? readBound(*v) : std::nullopt;
}

std::optional<PeriodBound> trancheEnd(const Json& row) {
    const Json* v = rows::firstPresent(row, {"end_date", "date_fin", "fin"});
    return v ? readBound(*v) : std::nullopt;
}

// A bare day is padded by hand, so 1 September 2024 reads "01/09/2024". A time is formatted from
// its instant, not from bound.day, which depends on the device's zone.
QString cardDayText(const PeriodBound& bound) {
    if (bound.isBareDay()) {
        const QDate d = bound.day;
        return QStringLiteral("%1/%2/%3")
            .arg(d.day(), 2, 10, QLatin1Char('0'))
            .arg(d.month(), 2, 10, QLatin1Char('0'))
            .arg(d.year());
    }
    return DateFormatter::formatDate(bound.instant);
}

bool trancheLocked(const Json& row) {
    if (!row.is_object()) return false;
    auto it = row.find("has_payments");
    // The text "true", the number 1 or a missing key all leave the tranche unlocked.
    return it != row.end() && it->is_boolean() && it->get<bool>();
}

// Elements that are not objects or have no id are skipped. Duplicates are kept here; the edit form
// drops them.
QStringList trancheClassIds(const Json& row) {
    QStringList ids;
    if (const Json* list = classList(row); list && list->is_array()) {
        for (const Json& element : *list) {
            if (!element.is_object()) continue;
            if (auto id = rows::optText(element, {"id"})) ids << *id;
        }
        if (!ids.isEmpty()) return ids;
    }
    if (const Json* list = classIdList(row); list && list->is_array()) {
        for (const Json& element : *list)
            if (!element.is_null()) ids << rows::asText(element);
    }
    return ids;
}

// In the class list, a text is taken as a name, and an object gives its own name or else the one
// mapped to its id. Ids unknown to the map are left out, so there may be fewer names than classes.
QStringList trancheClassNames(const Json& row, const QHash<QString, QString>& classNames) {
    QStringList names;
    if (const Json* list = classList(row); list && list->is_array()) {
        for (const Json& element : *list) {
            if (element.is_string()) {
                names << rows::asText(element);
            } else if (element.is_object()) {
                if (auto name = rows::optText(element, {"name", "class_name", "label", "nom", "class_nom"})) {
                    names << *name;
                } else if (auto id = rows::optText(element, {"id"})) {
                    auto it = classNames.constFind(*id);
                    if (it != classNames.constEnd()) names << *it;
                }
            }
        }
        if (!names.isEmpty()) return names;
    }
    if (const Json* list = classIdList(row); list && list->is_array()) {
        for (const Json& element : *list) {
            if (element.is_null()) continue;
            auto it = classNames.constFind(rows::asText(element));
            if (it != classNames.constEnd()) names << *it;
        }
        if (!names.isEmpty()) return names;
    }
    if (const Json* text = rows::firstPresent(row, {"class_names", "classe_noms", "classes_names"});
        text && text->is_string()) {
        // The last resort is one comma-separated text: "6A, ,6B" gives "6A" and "6B", as blank
        // parts are dropped.
        for (const QString& part : rows::asText(*text).split(QLatin1Char(','))) {
            const QString trimmed = part.trimmed();
            if (!trimmed.isEmpty()) names << trimmed;
        }
    }
    return names;
}

std::optional<QString> className(const Json& classRow, ClassNameKeys keys) {
    switch (keys) {
    case ClassNameKeys::List: return rows::optText(classRow, {"nom", "name", "label"});
    case ClassNameKeys::EditPicker:
    case ClassNameKeys::Chip: return rows::optText(classRow, {"nom", "name", "class_name", "label"});
    // Only this use also accepts "class_nom", after the other keys; the list's variant does
    // without "class_name" as well.
    case ClassNameKeys::CreatePicker: return rows::optText(classRow, {"nom", "name", "class_name", "label", "class_nom"});
    }
    return std::nullopt;
}

QString classId(const Json& classRow) { return rows::text(classRow, {"id"}); }

}  // namespace tavrin::caissier

/*
 * Turns the students of a class and their payment tranches into a PDF report and saves it among
 * the downloads. buildTable works in two passes: the first gives each tranche a column, the second
 * fills one row per student, since the width is known only after all students are read. buildPdf
 * lays out that table with a summary, and genererEtTelecharger writes the bytes and opens the
 * result. Amounts and names are read from loose JSON, where a missing field counts as null.
 */
#include "services/rapport_paiement_classe_service.h"

#include "core/money.h"
#include "core/row_reader.h"
#include "platform/download_helper.h"

#include <QHash>
#include <algorithm>
#include <string>
#include <unordered_map>

namespace tavrin {

namespace {

// The pointer leads into row and lasts only as long as row does. Null means that row is not an
// object or lacks the key.
const Json* member(const Json& row, const char* key) {
    if (!row.is_object()) return nullptr;
    auto it = row.find(key);
    return it == row.end() ? nullptr : &*it;
}

// Has static lifetime, so that valueOf can return a reference even for a missing key.
const Json kNull = Json(nullptr);
const Json& valueOf(const Json& row, const char* key) {
    const Json* v = member(row, key);
    return v ? *v : kNull;
}

// The student's tranches, in place (never copied).
std::vector<const Json*> tranchesOf(const Json& student) {
    std::vector<const Json*> out;
    const Json* list = member(student, "tranches");
    if (list && list->is_array())
        for (const Json& t : *list) out.push_back(&t);
    return out;
}

QString trancheName(const Json& tranche) { return rows::text(tranche, {"tranche_name"}, QStringLiteral("Tranche")); }

}  // namespace

pdf::ReportStyle RapportPaiementClasseService::reportStyle() {
    pdf::ReportStyle style;
    style.footerLabel = QStringLiteral("Généré le : ");
    style.titleSize = 20;
    style.spaceAfterTitle = 6;
    style.subtitleSize = 13;
    style.emptyNoticeSize = 14;
    style.headerSize = 10;
    style.cellSize = 9;
    style.cellPadding = 6;
    style.spaceBeforeSummary = 20;
    style.summaryRadius = 6;
    style.summaryPadding = 12;
    style.summaryFill = std::nullopt;
    style.summaryTitleSize = 13;
    style.spaceAfterSummaryTitle = 6;
    style.summaryLineSize = 12;
    return style;
}

RapportPaiementClasseService::Table RapportPaiementClasseService::buildTable(const std::vector<Json>& students) {
    Table table;
    // No students gives a table without even the headers; buildPdf shows a notice instead of
    // calling this.
    if (students.empty()) return table;
    // The tranche columns: (name, occurrence within one student's list), in order of first appearance. Each
    // tranche's column is found once, by its name and then its occurrence. A name given as text is read once
    // for all the tranches that carry the same text.
    QList<QString> columnNames;
    struct Name {
        QString text;
        std::vector<int> columns;  // the column of each occurrence
    };
    std::vector<Name> names;
    QHash<QString, int> nameByText;                   // name -> its index in names
    std::unordered_map<std::string, int> nameByRaw;  // the tranche's own text -> its name's index
    // Gives the index of the tranche's name in names, adding the name when it is new. The raw text
    // is tried first, which spares the conversion to QString for repeated names.
    const auto nameOf = [&](const Json& tranche) {
        const Json* raw = member(tranche, "tranche_name");
        const bool text = raw && raw->is_string();
        if (text) {
            const auto it = nameByRaw.find(raw->get_ref<const std::string&>());
            if (it != nameByRaw.end()) return it->second;
        }
        QString name = trancheName(tranche);
        auto found = nameByText.find(name);
        if (found == nameByText.end()) {
            // The index is taken before push_back, so it equals the position that the new entry
            // gets. The hash keeps its own copy of the name, which leaves the original free to be
            // moved.
            found = nameByText.insert(name, int(names.size()));
            names.push_back({std::move(name), {}});
        }
        // Raw texts that read as the same name share one index.
        if (text) nameByRaw.emplace(raw->get<std::string>(), found.value());
        return found.value();
    };
    struct Placed {
        const Json* tranche;
        int column;
    };
    // Runs parallel to students: all[i] holds the placed tranches of students[i], also when there
    // are none. Its pointers lead into students, which must stay unchanged until the rows are
    // filled.
    std::vector<std::vector<Placed>> all;
    all.reserve(students.size());
    std::vector<std::pair<int, int>> seen;  // name -> occurrences so far (a student has a few tranches)
    for (const Json& student : students) {
        std::vector<Placed> placed;
        seen.clear();
        for (const Json* t : tranchesOf(student)) {
            // Example: a first student with T1, T1, T2 creates columns 0, 1 and 2. A second one
            // with T2, T1 reuses columns 2 and 0, because each name is at its first occurrence
            // there.
            const int name = nameOf(*t);
            auto it = std::find_if(seen.begin(), seen.end(), [name](const auto& s) { return s.first == name; });
            const int occurrence = it == seen.end() ? 0 : it->second;
            if (it == seen.end()) seen.emplace_back(name, 1);
            else ++it->second;
            // Taken after nameOf, which may grow names and so move its elements.
            std::vector<int>& byOccurrence = names[std::size_t(name)].columns;
            // One new column is enough: occurrences rise by one within a student, so the size is
            // never more than one short.
            if (int(byOccurrence.size()) <= occurrence) {
                byOccurrence.push_back(int(columnNames.size()));
                columnNames.append(names[std::size_t(name)].text);
            }
            placed.push_back({t, byOccurrence[std::size_t(occurrence)]});
        }
        all.push_back(std::move(placed));
    }
    // Three fixed columns come before the tranches, which is why column p is written to cell 3 + p
    // below; the status is last.
    table.headers << QStringLiteral("#") << QStringLiteral("Élève") << QStringLiteral("Matricule");
    for (const QString& name : columnNames) table.headers << name;
    table.headers << QStringLiteral("Statut");
    table.rows.reserve(qsizetype(students.size()));
    for (std::size_t i = 0; i < students.size(); ++i) {
        const Json& student = students[i];
        // Starts with every cell empty, so a tranche column that the student does not have stays
        // blank.
        QStringList cells(table.headers.size());
        cells[0] = QString::number(i + 1);
        cells[1] = rows::text(student, {"name"});
        cells[2] = rows::text(student, {"matricule"});
        // One underpaid tranche is enough to clear this; a student without tranches keeps it.
        bool settled = true;
        for (const Placed& p : all[i]) {
            const Json& paid = valueOf(*p.tranche, "amount_paid");
            const Json& due = valueOf(*p.tranche, "amount_due");
            // Compares amounts tranche by tranche, never as a sum: 60 paid of 50 does not make up
            // for 40 paid of 50 elsewhere.
            if (money::readOrZero(paid) < money::readOrZero(due)) settled = false;
            cells[3 + p.column] = money::wholeSuffixedOf(paid) + QStringLiteral("/") + money::wholeSuffixedOf(due);
        }
        cells.last() = settled ? QStringLiteral("Soldé") : QStringLiteral("En cours");
        if (settled) ++table.fullyPaid;
        table.rows.append(std::move(cells));
    }
    return table;
}

QString RapportPaiementClasseService::fileName(const QString& className, const QString& academicYear) {
    const auto clean = [](QString text) {
        // Spaces are replaced before the general clean-up sees the text: "6e A" goes in as "6e_A".
        text.replace(QLatin1Char(' '), QLatin1Char('_'));
        return sanitizeFileName(text);
    };
    return QStringLiteral("paiements_") + clean(className) + QLatin1Char('_') + clean(academicYear) +
           QStringLiteral(".pdf");
}

QByteArray RapportPaiementClasseService::buildPdf(const QString& academicYear, const QString& className,
                                                  const std::vector<Json>& students) {
    pdf::ReportDocument doc(reportStyle());
    doc.addHeading(QStringLiteral("RAPPORT DE PAIEMENTS — ") + className, QStringLiteral("Année scolaire : ") + academicYear);
    // Without students the document ends after the heading and the notice, with no table and no
    // summary.
    if (students.empty()) {
        doc.addEmptyNotice(QStringLiteral("Aucun paiement enregistré."));
        return doc.toPdf();
    }
    const Table table = buildTable(students);
    doc.addTable(table.headers, table.rows);
    doc.addSpace(doc.style().spaceBeforeSummary);
    const int total = int(students.size());
    // The last two counts always add up to the first: with 30 students and 12 settled, 18 are in
    // progress.
    doc.addSummary({{QStringLiteral("Total élèves : ") + QString::number(total), 0},
                    {QStringLiteral("Totalement soldés : ") + QString::number(table.fullyPaid), 0},
                    {QStringLiteral("En cours : ") + QString::number(total - table.fullyPaid), 0}});
    return doc.toPdf();
}

QCoro::Task<> RapportPaiementClasseService::genererEtTelecharger(QString academicYear, QString className,
                                                               std::vector<Json> students) const {
    // The whole PDF is built in memory before the first wait. The arguments are taken by value, so
    // they live on in the coroutine whatever the caller does.
    QByteArray bytes = buildPdf(academicYear, className, students);
    auto writing = saveIntoDownloads(std::move(bytes), fileName(className, academicYear));
    // A failed write throws out of here, so the file is opened only after it has been saved.
    const QString path = co_await std::move(writing);
    (void)openLocalFile(path);  // the report counts as produced whatever the opening gives
}

}  // namespace tavrin

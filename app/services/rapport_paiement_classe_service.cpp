#include "services/rapport_paiement_classe_service.h"

#include "core/money.h"
#include "core/utils/download_helper.h"
#include "kit/row_reader.h"

#include <QHash>

namespace tavrin {

namespace {

const Json* member(const Json& row, const char* key) {
    if (!row.is_object()) return nullptr;
    auto it = row.find(key);
    return it == row.end() ? nullptr : &*it;
}

const Json kNull = Json(nullptr);
const Json& valueOf(const Json& row, const char* key) {
    const Json* v = member(row, key);
    return v ? *v : kNull;
}

std::vector<Json> tranchesOf(const Json& student) {
    std::vector<Json> out;
    const Json* list = member(student, "tranches");
    if (list && list->is_array())
        for (const Json& t : *list) out.push_back(t);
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
    if (students.empty()) return table;
    // The tranche columns: (name, occurrence within one student's list), in order of first appearance.
    QList<QPair<QString, int>> columns;
    QHash<QString, int> columnOf;  // name + "\n" + occurrence
    const auto key = [](const QString& name, int occurrence) { return name + QLatin1Char('\n') + QString::number(occurrence); };
    std::vector<std::vector<Json>> all;
    all.reserve(students.size());
    for (const Json& student : students) {
        all.push_back(tranchesOf(student));
        QHash<QString, int> seen;
        for (const Json& t : all.back()) {
            const QString name = trancheName(t);
            const int occurrence = seen[name]++;
            const QString k = key(name, occurrence);
            if (!columnOf.contains(k)) {
                columnOf.insert(k, int(columns.size()));
                columns.append({name, occurrence});
            }
        }
    }
    table.headers << QStringLiteral("#") << QStringLiteral("Élève") << QStringLiteral("Matricule");
    for (const auto& c : columns) table.headers << c.first;
    table.headers << QStringLiteral("Statut");
    table.rows.reserve(qsizetype(students.size()));
    for (std::size_t i = 0; i < students.size(); ++i) {
        const Json& student = students[i];
        QStringList cells(table.headers.size());
        cells[0] = QString::number(i + 1);
        cells[1] = rows::text(student, {"name"});
        cells[2] = rows::text(student, {"matricule"});
        bool settled = true;
        QHash<QString, int> seen;
        for (const Json& t : all[i]) {
            const QString name = trancheName(t);
            const int occurrence = seen[name]++;
            const Json& paid = valueOf(t, "amount_paid");
            const Json& due = valueOf(t, "amount_due");
            if (money::readOrZero(paid) < money::readOrZero(due)) settled = false;
            cells[3 + columnOf.value(key(name, occurrence))] =
                money::wholeSuffixedOf(paid) + QStringLiteral("/") + money::wholeSuffixedOf(due);
        }
        cells.last() = settled ? QStringLiteral("Soldé") : QStringLiteral("En cours");
        if (settled) ++table.fullyPaid;
        table.rows.append(std::move(cells));
    }
    return table;
}

QString RapportPaiementClasseService::fileName(const QString& className, const QString& academicYear) {
    const auto clean = [](QString text) {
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
    if (students.empty()) {
        doc.addEmptyNotice(QStringLiteral("Aucun paiement enregistré."));
        return doc.toPdf();
    }
    const Table table = buildTable(students);
    doc.addTable(table.headers, table.rows);
    doc.addSpace(doc.style().spaceBeforeSummary);
    const int total = int(students.size());
    doc.addSummary({{QStringLiteral("Total élèves : ") + QString::number(total), 0},
                    {QStringLiteral("Totalement soldés : ") + QString::number(table.fullyPaid), 0},
                    {QStringLiteral("En cours : ") + QString::number(total - table.fullyPaid), 0}});
    return doc.toPdf();
}

QCoro::Task<> RapportPaiementClasseService::genererEtTelecharger(QString academicYear, QString className,
                                                               std::vector<Json> students) const {
    QByteArray bytes = buildPdf(academicYear, className, students);
    auto writing = saveIntoDownloads(std::move(bytes), fileName(className, academicYear));
    const QString path = co_await std::move(writing);
    (void)openLocalFile(path);  // the report counts as produced whatever the opening gives
}

}  // namespace tavrin

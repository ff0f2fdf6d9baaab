// The class payment report of 1,000 students with three tranches each, timed as the user waits for it: from
// the students received to the file written (the table, the layout, the drawing, the bytes and the save into
// the downloads folder, as RapportPaiementClasseService::genererEtTelecharger does before opening it),
// against the floor (bare_report.h): the plainest program making the same document from the same students
// with libharu and writing it the same way. Goal: ours <= 1.5x the floor, in real time (the processor
// time beside it).
#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "bare_report.h"
#include "core/json.h"
#include "median_reporter.h"
#include "platform/download_helper.h"
#include "platform/pdf_report_frame.h"
#include "services/rapport_paiement_classe_service.h"

using namespace tavrin;
namespace bare = tavrin::bench::bare;

namespace {

// Builds one class of students in memory and has both the payment service and a bare hand-made
// sheet turn it into a saved document. The floor side recomputes amounts, statuses and totals by
// itself, and checkSameCells compares its header and cells with the service's table before any
// timing. The main function must set the output folder before it runs the benchmarks, and it forms
// the printed ratio from the times the reporter has kept.
constexpr int kStudents = 1000;
constexpr double kGoal = 1.5;

// The amounts cover text and numbers, paid and unpaid. Every fourth student has "1200,50" as text,
// above every amount due. The others fall short by 0, 25 or 50 per tranche: i = 1 pays 125, 275
// and 425 against 150, 300 and 450, while i = 3 pays in full. In all, 500 students are settled and
// 500 are not.
std::vector<Json> students() {
    std::vector<Json> out;
    for (int i = 0; i < kStudents; ++i) {
        Json tranches = Json::array();
        for (int t = 1; t <= 3; ++t)
            tranches.push_back({{"tranche_name", "Tranche " + std::to_string(t)},
                                {"amount_paid", i % 4 == 0 ? Json("1200,50") : Json(150 * t - (i % 3) * 25)},
                                {"amount_due", 150 * t}});
        out.push_back({{"name", "Élève numéro " + std::to_string(i)},
                       {"matricule", "EL" + std::to_string(1000 + i)},
                       {"tranches", std::move(tranches)}});
    }
    return out;
}

const QString kYear = QStringLiteral("2024-2025");
const QString kClass = QStringLiteral("6e A");
QString g_folder;

// Page tree nodes also match the first pattern, hence the subtraction.
int pageCount(const QByteArray& pdf) { return int(pdf.count("/Type /Page") - pdf.count("/Type /Pages")); }

// ---- the floor: the cells made from the students as plainly as they can be

double amount(const Json& value) {
    if (value.is_number()) return value.get<double>();
    std::string text = value.is_string() ? value.get<std::string>() : std::string("0");
    for (char& c : text)
        if (c == ',') c = '.';
    return std::strtod(text.c_str(), nullptr);
}

// Rounds halves upward and drops the decimals: 1200.5 gives "1201$". A plain cast would cut it to
// 1200 and the cell would differ from the report's.
std::string whole(double value) { return std::to_string(static_cast<long long>(std::floor(value + 0.5))) + "$"; }

// The rows must not be empty, as the tranche columns are named after the first student's. The
// other students need the same tranches in the same order, or their cells would stand under the
// wrong headings.
bare::Sheet paymentSheet(const std::vector<Json>& rows) {
    bare::Sheet sheet;
    sheet.title = bare::winAnsi("RAPPORT DE PAIEMENTS — 6e A");
    sheet.subtitle = bare::winAnsi("Année scolaire : 2024-2025");
    sheet.footerLabel = bare::winAnsi("Généré le : ");
    sheet.headerSize = 10;
    sheet.cellSize = 9;
    sheet.header = {"#", bare::winAnsi("Élève"), "Matricule"};
    for (const Json& tranche : rows.front()["tranches"]) sheet.header.push_back(tranche["tranche_name"].get<std::string>());
    sheet.header.push_back("Statut");
    sheet.lines.reserve(rows.size());
    int settled = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Json& student = rows[i];
        bare::Line line;
        line.cells = {std::to_string(i + 1), bare::winAnsi(student["name"].get<std::string>()),
                      student["matricule"].get<std::string>()};
        // A single short tranche is enough to clear this, even if another one is overpaid. A
        // student with no tranches would count as settled.
        bool paid = true;
        for (const Json& tranche : student["tranches"]) {
            const double have = amount(tranche["amount_paid"]), due = amount(tranche["amount_due"]);
            // Compares whole cents, so that a tiny binary fraction cannot turn a full payment into
            // a short one. The exact amounts are used, not the rounded ones shown in the cell:
            // 149.60 against 150 shows "150$/150$" and is still unpaid.
            if (std::llround(have * 100) < std::llround(due * 100)) paid = false;
            line.cells.push_back(whole(have) + "/" + whole(due));
        }
        line.cells.push_back(paid ? bare::winAnsi("Soldé") : "En cours");
        // Adds 1 for a settled student and 0 otherwise. The summary gets the unsettled count by
        // subtraction, so the two always add up to the total.
        settled += paid;
        sheet.lines.push_back(std::move(line));
    }
    const int total = int(rows.size());
    sheet.summary = {bare::winAnsi("Total élèves : ") + std::to_string(total),
                     bare::winAnsi("Totalement soldés : ") + std::to_string(settled),
                     "En cours : " + std::to_string(total - settled)};
    return sheet;
}

// The floor's cells are the report's own (checked once, untimed).
void checkSameCells(const std::vector<Json>& rows) {
    const auto table = RapportPaiementClasseService::buildTable(rows);
    const bare::Sheet sheet = paymentSheet(rows);
    // Sizes are compared first, because the loops below index the sheet with the table's row and
    // column numbers. Each loop also tests the flag, so the comparison stops at the first
    // difference and a later match cannot hide it.
    bool same = int(sheet.header.size()) == int(table.headers.size()) && int(sheet.lines.size()) == table.rows.size();
    for (int c = 0; same && c < table.headers.size(); ++c)
        same = pdf::toCp1252(table.headers[c]).toStdString() == sheet.header[std::size_t(c)];
    for (int r = 0; same && r < table.rows.size(); ++r)
        for (int c = 0; same && c < table.rows[r].size(); ++c)
            same = pdf::toCp1252(table.rows[r][c]).toStdString() == sheet.lines[std::size_t(r)].cells[std::size_t(c)];
    // Thrown before floorDocument reaches its timed loop, so no floor time is taken from a
    // document with other contents.
    if (!same) throw std::runtime_error("the floor's cells are not the report's");
}

void ours(benchmark::State& state) {
    const std::vector<Json> input = students();
    // Each iteration covers the table, the PDF, the file name and the finished save. Without the
    // wait, the loop could go on before the file was written.
    for (auto _ : state) {
        QByteArray pdf = RapportPaiementClasseService::buildPdf(kYear, kClass, input);
        auto writing = saveIntoDownloads(std::move(pdf), RapportPaiementClasseService::fileName(kClass, kYear));
        benchmark::DoNotOptimize(QCoro::waitFor(std::move(writing)));
    }
    state.counters["pages"] = pageCount(RapportPaiementClasseService::buildPdf(kYear, kClass, input));
}

void floorDocument(benchmark::State& state) {
    const std::vector<Json> input = students();
    checkSameCells(input);
    // A real report gives the page total the bare document needs, outside the timed loop.
    const int pages = pageCount(RapportPaiementClasseService::buildPdf(kYear, kClass, input));
    state.counters["pages"] = pages;
    const std::string path = (g_folder + QStringLiteral("/floor.pdf")).toStdString();
    for (auto _ : state) {
        const bare::HeapHold hold;
        // The cells are computed again in each iteration, since buildPdf also starts from the raw
        // students.
        const std::string pdf = bare::document(paymentSheet(input), pages);
        bare::writeFile(path, pdf);
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir folder(QCoreApplication::applicationDirPath() + QStringLiteral("/pdf-bench-XXXXXX"));
    // Must precede the run: floorDocument puts its file in this folder, and the next line hands
    // the same folder over for the downloads.
    g_folder = folder.path();
    if (!bare::useAsDownloads(folder.path())) return 1;
    benchmark::RegisterBenchmark("ReportFrame.payments1000x3", ours)
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(bench::kRepetitions);
    benchmark::RegisterBenchmark("Floor.bareLibharu1000x3", floorDocument)
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(bench::kRepetitions);
    bench::initialize(&argc, argv);
    bench::MedianReporter reporter;
    // Runs what was registered above, so both registrations must come before it. The reporter has
    // no times to give until it returns.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double o = reporter.time("ReportFrame.payments1000x3");
    const double f = reporter.time("Floor.bareLibharu1000x3");
    // The ratio is guarded against a floor time of zero, which prints as 0.000 with the goal not
    // met. The program still returns 0 when the goal is missed, so a caller has to read the line.
    std::printf(
        "figure: payment report, students to file written   ours %8.3f ms   floor %8.3f ms   ratio %.3f   (goal <= "
        "%.2f)%s   processor time %.3f / %.3f ms\n",
        o, f, f > 0 ? o / f : 0.0, kGoal, f > 0 && o / f <= kGoal ? "" : "  NOT MET",
        reporter.cpuTime("ReportFrame.payments1000x3"), reporter.cpuTime("Floor.bareLibharu1000x3"));
    benchmark::Shutdown();
    return 0;
}

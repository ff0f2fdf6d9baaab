// The discipline report of 1,000 rows, timed as the user waits for it: from the rows received to the file
// written (grouping by class, the tables, the summary, the layout, the drawing, the bytes and the save into
// the downloads folder, as the monthly report screen does before opening it), against the floor
// (bare_report.h): the plainest program making the same document from the same rows with libharu and
// writing it the same way. Goal: ours <= 1.5x the floor, in real time (the processor time beside it).
#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>

#include <QCoreApplication>
#include <QDate>
#include <QTemporaryDir>
#include <cstdio>
#include <algorithm>
#include <map>
#include <stdexcept>

#include "bare_report.h"
#include "core/json.h"
#include "median_reporter.h"
#include "platform/download_helper.h"
#include "platform/pdf_report_frame.h"
#include "screens/directeur_discipline/directeur_rapport_mensuel_screen.h"

using namespace tavrin;
namespace bare = tavrin::bench::bare;
using tavrin::directeur::RapportMensuelScreenState;

namespace {

// Feeds one fixed set of rows to the report code and to a hand-built bare document, then divides
// the first time by the second. The main function prepares the folder both sides write to,
// registers ours and floorDocument, runs them and reads their times back from the reporter by
// name. Before its timed loop, floorDocument has checkSameTexts compare the sheet from
// disciplineSheet with what the report's own functions return, and takes the page total from a
// real report. A ratio is therefore printed only for two documents that carry the same texts.
constexpr int kRows = 1000;
constexpr double kGoal = 1.5;
// The floor's title and subtitle spell this period out as literals, so changing these dates alone
// makes checkSameTexts throw. The rows' days, 1 to 28, all fall inside it.
const QDate kStart(2026, 3, 1), kEnd(2026, 3, 31);
constexpr auto kMonth = RapportMensuelScreenState::PeriodType::Month;
// Set in main before the benchmarks run, because floorDocument builds its output path from it.
QString g_folder;

// Everything derives from the index, so each call gives the same rows: 250 per class and 200 per
// type. Classes alternate from row to row, which leaves real grouping work to both sides.
std::vector<Json> reportRows() {
    static const char* classes[] = {"1ère A", "2ème B", "3ème A", "4ème C"};
    static const char* types[] = {"Retard", "Convocation", "Renvoi", "Exclusion", "Absence"};
    std::vector<Json> rows;
    for (int i = 0; i < kRows; ++i) {
        Json row = Json::object();
        row["class_nom"] = classes[i % 4];
        // The day needs its leading zero because disciplineSheet cuts the date by position: i = 8
        // gives "2026-03-09", i = 9 gives "2026-03-10", and i = 28 starts again at "2026-03-01".
        row["action_at"] = "2026-03-" + std::string(i % 28 < 9 ? "0" : "") + std::to_string(i % 28 + 1) + "T08:30:00Z";
        row["student_name"] = "Élève numéro " + std::to_string(i);
        row["student_matricule"] = "EL" + std::to_string(1000 + i);
        row["type_action"] = types[i % 5];
        row["motif"] = i % 3 == 0 ? "Bagarre dans la cour de récréation" : "";
        // The class also follows i % 4, so all 250 comments land in the first class and the other
        // three have an empty column.
        row["commentaire"] = i % 4 == 0 ? "Parent informé par téléphone, doit revenir lundi." : "";
        rows.push_back(std::move(row));
    }
    return rows;
}

// The text "/Type /Page" is also the start of "/Type /Pages", the page tree's nodes, so these are
// subtracted: 31 matches with one tree node make 30 pages. It works only while these dictionaries
// stand uncompressed in the file with exactly this spacing.
int pageCount(const QByteArray& pdf) { return int(pdf.count("/Type /Page") - pdf.count("/Type /Pages")); }

// ---- the floor: grouping, cells and summary made from the rows as plainly as they can be

// Counts in order of first appearance, joined as "name : count".
struct Tally {
    // A vector searched from the front keeps the order of first appearance, which a sorted map
    // would lose. With four classes and five types the search stays short.
    std::vector<std::pair<std::string, int>> counts;
    void add(const std::string& name) {
        for (auto& [n, c] : counts)
            if (n == name) return void(++c);
        counts.emplace_back(name, 1);
    }
    std::string joined(const char* separator) const {
        std::string out;
        // The separator goes before each entry except the first, told by the still empty output:
        // "Retard : 200, Convocation : 200".
        for (const auto& [n, c] : counts) out += (out.empty() ? "" : separator) + n + " : " + std::to_string(c);
        return out;
    }
};

// Texts with accents or a long dash pass through winAnsi, since the sheet holds single-byte text.
// Plain ASCII is the same in both encodings and goes in as it is.
bare::Sheet disciplineSheet(const std::vector<Json>& rows) {
    bare::Sheet sheet;
    sheet.title = bare::winAnsi("RAPPORT MENSUEL — mars 2026 (1er au 31)");
    sheet.subtitle = "Du 01/03/2026 au 31/03/2026";
    sheet.footerLabel = bare::winAnsi("Généré le: ");
    sheet.summaryOpacity = 0.08f;
    sheet.header = {"#",         "Date",  bare::winAnsi("Élève"), "Matricule", "Type de sanction",
                    "Motif", "Commentaire"};
    // The groups point into the caller's rows instead of copying them, so the rows must stay
    // unchanged until the lines are built.
    std::vector<std::pair<std::string, std::vector<const Json*>>> groups;  // by class, in order of first row
    Tally byClass, byType;
    for (const Json& row : rows) {
        const std::string& name = row["class_nom"].get_ref<const std::string&>();
        auto group = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == name; });
        // Inserting may move the vector's storage, so the iterator is taken again from the result
        // before it is used below.
        if (group == groups.end()) group = groups.insert(groups.end(), {name, {}});
        group->second.push_back(&row);
        byClass.add(name);
        byType.add(row["type_action"].get<std::string>());
    }
    // One line per row and one band per class: 1,004 lines for the 1,000 rows.
    sheet.lines.reserve(rows.size() + groups.size());
    for (const auto& [name, members] : groups) {
        sheet.lines.push_back({true, {bare::winAnsi(name + "  —  " + std::to_string(members.size()) + " sanction(s)")}});
        // Numbering starts again at 1 in each class, as it does in the report, whose table is
        // built one class at a time.
        int position = 0;
        for (const Json* row : members) {
            const std::string& at = (*row)["action_at"].get_ref<const std::string&>();  // "yyyy-mm-ddT...Z"
            // The date is rearranged by fixed offsets, without parsing: "2026-03-09T08:30:00Z"
            // gives "09", "03" and "2026", hence "09/03/2026". A timestamp of another shape would
            // give wrong cells.
            sheet.lines.push_back({false,
                                   {std::to_string(++position), at.substr(8, 2) + "/" + at.substr(5, 2) + "/" + at.substr(0, 4),
                                    bare::winAnsi((*row)["student_name"].get<std::string>()),
                                    (*row)["student_matricule"].get<std::string>(),
                                    (*row)["type_action"].get<std::string>(),
                                    bare::winAnsi((*row)["motif"].get<std::string>()),
                                    bare::winAnsi((*row)["commentaire"].get<std::string>())}});
        }
    }
    sheet.summary = {bare::winAnsi("Total général : ") + std::to_string(rows.size()) + " sanctions",
                     "Par classe : " + bare::winAnsi(byClass.joined("  |  ")),
                     "Par type : " + byType.joined(", ")};
    return sheet;
}

// The floor's texts are the report's own (checked once, untimed).
void checkSameTexts(const std::vector<Json>& rows) {
    const bare::Sheet sheet = disciplineSheet(rows);
    // The report's texts are Unicode and the sheet's are already single bytes, so the report's
    // side is converted before the comparison.
    const auto cp = [](const QString& text) { return pdf::toCp1252(text).toStdString(); };
    bool same = cp(RapportMensuelScreenState::buildTitrePeriode(kMonth, kStart, kEnd)) == sheet.title &&
                cp(RapportMensuelScreenState::generatePDFSubtitle(kMonth, kStart, kEnd)) == sheet.subtitle;
    // The map sorts its keys, so the order in which classes first appear is kept apart. The bands
    // must follow that order to match the sheet's.
    std::vector<std::string> order;
    std::map<std::string, std::vector<Json>> byClass;
    for (const Json& row : rows) {
        const std::string name = row["class_nom"].get<std::string>();
        if (!byClass.count(name)) order.push_back(name);
        byClass[name].push_back(row);
    }
    // Each class's band, then its rows as the report's table gives them.
    std::size_t at = 0;
    for (const std::string& name : order) {
        const QList<QStringList> table = RapportMensuelScreenState::buildTable(byClass[name]);
        // The index is tested before the line is read, so a sheet with too few lines ends as a
        // mismatch and not as a read past the end. The band's count is the number of table rows.
        same = same && at < sheet.lines.size() && sheet.lines[at].band &&
               sheet.lines[at].cells.front() ==
                   cp(QString::fromStdString(name) + QStringLiteral("  —  ") + QString::number(table.size()) +
                      QStringLiteral(" sanction(s)"));
        ++at;
        for (const QStringList& row : table) {
            same = same && at < sheet.lines.size() && !sheet.lines[at].band;
            for (int c = 0; same && c < row.size(); ++c) same = cp(row[c]) == sheet.lines[at].cells[std::size_t(c)];
            ++at;
        }
    }
    // Catches lines left over in the sheet after the last class, which the loops above would never
    // visit.
    same = same && at == sheet.lines.size();
    const QList<pdf::SummaryLine> summary = RapportMensuelScreenState::buildSummary(rows);
    for (int i = 0; same && i < summary.size(); ++i) same = cp(summary[i].text) == sheet.summary[std::size_t(i)];
    if (!same) throw std::runtime_error("the floor's texts are not the report's");
}

void ours(benchmark::State& state) {
    const std::vector<Json> rows = reportRows();
    const QString name = RapportMensuelScreenState::buildNomFichier(kMonth, kStart, kEnd);
    // Only this loop is timed: the rows and the file name are ready before it. Waiting for the
    // save inside it makes the write part of the measured time.
    for (auto _ : state) {
        QByteArray pdf = RapportMensuelScreenState::generatePDF(rows, kMonth, kStart, kEnd);
        auto writing = saveIntoDownloads(std::move(pdf), name);
        benchmark::DoNotOptimize(QCoro::waitFor(std::move(writing)));
    }
    // Builds the document once more after the loop, so that counting pages costs the measurement
    // nothing.
    state.counters["pages"] = pageCount(RapportMensuelScreenState::generatePDF(rows, kMonth, kStart, kEnd));
}

void floorDocument(benchmark::State& state) {
    const std::vector<Json> rows = reportRows();
    checkSameTexts(rows);
    // The floor is given its page total instead of working it out, and the report that supplies it
    // is built before the clock starts.
    const int pages = pageCount(RapportMensuelScreenState::generatePDF(rows, kMonth, kStart, kEnd));
    state.counters["pages"] = pages;
    const std::string path = (g_folder + QStringLiteral("/floor.pdf")).toStdString();
    for (auto _ : state) {
        // Declared first, so it is destroyed last in each iteration, after the document's bytes
        // have been freed.
        const bare::HeapHold hold;
        // The sheet is made anew each time because generatePDF also starts from the raw rows.
        // Building it outside the loop would leave grouping out of the floor.
        const std::string pdf = bare::document(disciplineSheet(rows), pages);
        bare::writeFile(path, pdf);
    }
}

}  // namespace

// The application object comes first: the executable's folder is asked of it, and the waits in
// ours need it. The temporary folder removes itself with its files when main returns.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir folder(QCoreApplication::applicationDirPath() + QStringLiteral("/pdf-bench-XXXXXX"));
    g_folder = folder.path();
    if (!bare::useAsDownloads(folder.path())) return 1;
    benchmark::RegisterBenchmark("ReportFrame.discipline1000", ours)
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(bench::kRepetitions);
    benchmark::RegisterBenchmark("Floor.bareLibharu1000", floorDocument)
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(bench::kRepetitions);
    bench::initialize(&argc, argv);
    bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // These names must match the registered ones exactly.
    const double o = reporter.time("ReportFrame.discipline1000");
    const double f = reporter.time("Floor.bareLibharu1000");
    // A floor time of zero prints ratio 0.000 and counts as not met, which avoids a division by
    // zero. For example, 12 ms against 10 ms gives 1.200 and passes, while 16 ms gives 1.600 and
    // does not. A missed goal changes only the text, not the exit code.
    std::printf(
        "figure: discipline report, rows to file written   ours %8.3f ms   floor %8.3f ms   ratio %.3f   (goal <= "
        "%.2f)%s   processor time %.3f / %.3f ms\n",
        o, f, f > 0 ? o / f : 0.0, kGoal, f > 0 && o / f <= kGoal ? "" : "  NOT MET",
        reporter.cpuTime("ReportFrame.discipline1000"), reporter.cpuTime("Floor.bareLibharu1000"));
    benchmark::Shutdown();
    return 0;
}

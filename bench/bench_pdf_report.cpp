// The discipline report of 1,000 rows through the report frame (grouping, layout, drawing, bytes) against a
// bare libharu document with the same rows, the same three fonts and the same number of pages, each text at
// a fixed place, with the same kinds of fills and grid lines, and no measuring, wrapping or page breaking:
// the floor. Goal: ours <= 2x the floor.
#include <benchmark/benchmark.h>
#include <hpdf.h>

#include <QCoreApplication>
#include <QDate>
#include <cstdio>
#include <map>
#include <stdexcept>

#include "core/json.h"
#include "median_reporter.h"
#include "platform/clock.h"
#include "platform/pdf_report_frame.h"
#include "screens/directeur_discipline/directeur_rapport_mensuel_screen.h"

using namespace tavrin;
using tavrin::directeur::RapportMensuelScreenState;

namespace {

constexpr int kRows = 1000;
const QDate kStart(2026, 3, 1), kEnd(2026, 3, 31);

std::vector<Json> reportRows() {
    static const char* classes[] = {"1ère A", "2ème B", "3ème A", "4ème C"};
    static const char* types[] = {"Retard", "Convocation", "Renvoi", "Exclusion", "Absence"};
    std::vector<Json> rows;
    for (int i = 0; i < kRows; ++i) {
        Json row = Json::object();
        row["class_nom"] = classes[i % 4];
        row["action_at"] = "2026-03-" + std::string(i % 28 < 9 ? "0" : "") + std::to_string(i % 28 + 1) + "T08:30:00Z";
        row["student_name"] = "Élève numéro " + std::to_string(i);
        row["student_matricule"] = "EL" + std::to_string(1000 + i);
        row["type_action"] = types[i % 5];
        row["motif"] = i % 3 == 0 ? "Bagarre dans la cour de récréation" : "";
        row["commentaire"] = i % 4 == 0 ? "Parent informé par téléphone, doit revenir lundi." : "";
        rows.push_back(std::move(row));
    }
    return rows;
}

int pageCount(const QByteArray& pdf) { return int(pdf.count("/Type /Page") - pdf.count("/Type /Pages")); }

void HPDF_STDCALL onError(HPDF_STATUS, HPDF_STATUS, void* failed) { *static_cast<bool*>(failed) = true; }

// The floor: the same texts on the same number of pages, at fixed places.
QByteArray bareDocument(const std::vector<QList<QByteArray>>& cells, int pages) {
    bool failed = false;
    HPDF_Doc doc = HPDF_New(onError, &failed);
    HPDF_SetCompressionMode(doc, HPDF_COMP_ALL);
    HPDF_Font regular = HPDF_GetFont(doc, "Helvetica", "WinAnsiEncoding");
    HPDF_Font bold = HPDF_GetFont(doc, "Helvetica-Bold", "WinAnsiEncoding");
    HPDF_Font oblique = HPDF_GetFont(doc, "Helvetica-Oblique", "WinAnsiEncoding");
    const int perPage = int((cells.size() + std::size_t(pages) - 1) / std::size_t(pages));
    std::size_t next = 0;
    for (int p = 0; p < pages; ++p) {
        HPDF_Page page = HPDF_AddPage(doc);
        HPDF_Page_SetWidth(page, 595.28f);
        HPDF_Page_SetHeight(page, 841.89f);
        HPDF_Page_BeginText(page);
        HPDF_Page_SetFontAndSize(page, bold, 11);
        HPDF_Page_TextOut(page, 40, 790, "# Date Eleve Matricule Type Motif Commentaire");
        HPDF_Page_SetFontAndSize(page, regular, 10);
        for (int r = 0; r < perPage && next < cells.size(); ++r, ++next) {
            float x = 40;
            for (const QByteArray& cell : cells[next]) {
                HPDF_Page_TextOut(page, x, 770 - 18.0f * float(r % 40), cell.constData());
                x += 70;
            }
        }
        HPDF_Page_SetFontAndSize(page, oblique, 10);
        HPDF_Page_TextOut(page, 40, 22, "Page");
        HPDF_Page_EndText(page);
        // The same fills as the report's table: the header band, every other row, the light rule under the others.
        HPDF_Page_SetRGBFill(page, 0.05f, 0.28f, 0.63f);
        HPDF_Page_Rectangle(page, 40, 780, 515.28f, 20);
        HPDF_Page_Fill(page);
        for (int pass = 0; pass < 2; ++pass) {
            HPDF_Page_SetRGBFill(page, pass ? 0.88f : 0.93f, pass ? 0.88f : 0.93f, pass ? 0.88f : 0.93f);
            for (int r = pass; r < perPage; r += 2) {
                HPDF_Page_Rectangle(page, 40, 762 - 18.0f * float(r % 40), 515.28f, pass ? 1 : 18);
                HPDF_Page_Fill(page);
            }
        }
        HPDF_Page_SetLineWidth(page, 1);
        for (int c = 0; c <= 7; ++c) {
            HPDF_Page_MoveTo(page, 40 + 73.6f * float(c), 800);
            HPDF_Page_LineTo(page, 40 + 73.6f * float(c), 40);
        }
        for (int r = 0; r <= perPage; ++r) {
            HPDF_Page_MoveTo(page, 40, 780 - 18.0f * float(r % 41));
            HPDF_Page_LineTo(page, 555, 780 - 18.0f * float(r % 41));
        }
        HPDF_Page_Stroke(page);
    }
    HPDF_SaveToStream(doc);
    HPDF_UINT32 size = HPDF_GetStreamSize(doc);
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    HPDF_ReadFromStream(doc, reinterpret_cast<HPDF_BYTE*>(out.data()), &size);
    HPDF_Free(doc);
    if (failed) throw std::runtime_error("floor document failed");
    return out;
}

// The report's blocks as the discipline report makes them: a band, a table per class, the summary.
struct Prepared {
    QList<QPair<QString, QList<QStringList>>> groups;
    QList<pdf::SummaryLine> summary;
};
Prepared prepare(const std::vector<Json>& rows) {
    Prepared p;
    std::map<std::string, std::vector<Json>> byClass;
    std::vector<std::string> order;
    for (const Json& row : rows) {
        const std::string name = row["class_nom"].get<std::string>();
        if (!byClass.count(name)) order.push_back(name);
        byClass[name].push_back(row);
    }
    for (const std::string& name : order)
        p.groups.append({QString::fromStdString(name), RapportMensuelScreenState::buildTable(byClass[name])});
    p.summary = RapportMensuelScreenState::buildSummary(rows);
    return p;
}
const QStringList kHeaders{QStringLiteral("#"),
                           QStringLiteral("Date"),
                           QStringLiteral("Élève"),
                           QStringLiteral("Matricule"),
                           QStringLiteral("Type de sanction"),
                           QStringLiteral("Motif"),
                           QStringLiteral("Commentaire")};

QByteArray throughFrame(const Prepared& p) {
    pdf::ReportDocument doc(RapportMensuelScreenState::reportStyle());
    doc.addHeading(
        RapportMensuelScreenState::buildTitrePeriode(RapportMensuelScreenState::PeriodType::Month, kStart, kEnd),
        RapportMensuelScreenState::generatePDFSubtitle(RapportMensuelScreenState::PeriodType::Month, kStart, kEnd));
    for (const auto& [name, table] : p.groups) {
        doc.addBand(name + QStringLiteral("  —  ") + QString::number(table.size()) + QStringLiteral(" sanction(s)"));
        doc.addSpace(5);
        doc.addTable(kHeaders, table);
        doc.addSpace(20);
    }
    doc.addSpace(30);
    doc.addSummary(p.summary);
    return doc.toPdf();
}

// The frame: layout, drawing and bytes, from the report's texts.
void ours(benchmark::State& state) {
    const Prepared p = prepare(reportRows());
    for (auto _ : state) {
        const QByteArray pdf = throughFrame(p);
        benchmark::DoNotOptimize(pdf.size());
    }
    state.counters["pages"] = pageCount(throughFrame(p));
}

void floorDocument(benchmark::State& state) {
    const std::vector<Json> rows = reportRows();
    const int pages = pageCount(throughFrame(prepare(rows)));
    state.counters["pages"] = pages;
    std::vector<QList<QByteArray>> cells;
    for (const QStringList& row : RapportMensuelScreenState::buildTable(rows)) {
        QList<QByteArray> bytes;
        for (const QString& cell : row) bytes << pdf::toCp1252(cell);
        cells.push_back(bytes);
    }
    for (auto _ : state) {
        const QByteArray pdf = bareDocument(cells, pages);
        benchmark::DoNotOptimize(pdf.size());
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::RegisterBenchmark("ReportFrame.discipline1000", ours)
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(bench::kRepetitions);
    benchmark::RegisterBenchmark("Floor.bareLibharu1000", floorDocument)
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(bench::kRepetitions);
    bench::initialize(&argc, argv);
    bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double o = reporter.time("ReportFrame.discipline1000");
    const double f = reporter.time("Floor.bareLibharu1000");
    std::printf("figure: PDF report 1,000 rows   ours %8.3f ms   floor %8.3f ms   ratio %.3f   (goal <= 2.00)%s\n", o,
                f, f > 0 ? o / f : 0.0, f > 0 && o / f <= 2.0 ? "" : "  NOT MET");
    benchmark::Shutdown();
    return 0;
}

// The class payment report of 1,000 students with three tranches each, built to bytes (table, layout,
// drawing), against a bare libharu document of the same rows, built as the discipline report's floor is:
// the same three fonts and the same number of pages, each cell's text at a fixed place, with the same kinds
// of fills and grid lines as the report's table, and no measuring, wrapping or page breaking. Goal: ours
// <= 2x the floor.
#include <benchmark/benchmark.h>
#include <hpdf.h>

#include <QCoreApplication>
#include <cstdio>
#include <map>
#include <stdexcept>

#include "core/json.h"
#include "median_reporter.h"
#include "platform/pdf_report_frame.h"
#include "services/rapport_paiement_classe_service.h"

using namespace tavrin;

namespace {

constexpr int kStudents = 1000;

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

int pageCount(const QByteArray& pdf) { return int(pdf.count("/Type /Page") - pdf.count("/Type /Pages")); }

void HPDF_STDCALL onError(HPDF_STATUS, HPDF_STATUS, void* failed) { *static_cast<bool*>(failed) = true; }

// The floor: the same texts on the same number of pages, at fixed places, with the table's fills and lines.
QByteArray bareDocument(const QList<QByteArray>& header, const std::vector<QList<QByteArray>>& cells, int pages) {
    bool failed = false;
    HPDF_Doc doc = HPDF_New(onError, &failed);
    HPDF_SetCompressionMode(doc, HPDF_COMP_ALL);
    HPDF_Font regular = HPDF_GetFont(doc, "Helvetica", "WinAnsiEncoding");
    HPDF_Font bold = HPDF_GetFont(doc, "Helvetica-Bold", "WinAnsiEncoding");
    HPDF_Font oblique = HPDF_GetFont(doc, "Helvetica-Oblique", "WinAnsiEncoding");
    const int perPage = int((cells.size() + std::size_t(pages) - 1) / std::size_t(pages));
    const int columns = int(header.size());
    const float column = 515.28f / float(columns);
    std::size_t next = 0;
    for (int p = 0; p < pages; ++p) {
        HPDF_Page page = HPDF_AddPage(doc);
        HPDF_Page_SetWidth(page, 595.28f);
        HPDF_Page_SetHeight(page, 841.89f);
        HPDF_Page_BeginText(page);
        HPDF_Page_SetFontAndSize(page, bold, 10);
        for (int c = 0; c < columns; ++c) HPDF_Page_TextOut(page, 40 + column * float(c), 790, header[c].constData());
        HPDF_Page_SetFontAndSize(page, regular, 9);
        for (int r = 0; r < perPage && next < cells.size(); ++r, ++next) {
            float x = 40;
            for (const QByteArray& cell : cells[next]) {
                HPDF_Page_TextOut(page, x, 775 - 16.0f * float(r % 45), cell.constData());
                x += column;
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
                HPDF_Page_Rectangle(page, 40, 762 - 16.0f * float(r % 45), 515.28f, pass ? 1 : 16);
                HPDF_Page_Fill(page);
            }
        }
        HPDF_Page_SetLineWidth(page, 1);
        for (int c = 0; c <= columns; ++c) {
            HPDF_Page_MoveTo(page, 40 + column * float(c), 800);
            HPDF_Page_LineTo(page, 40 + column * float(c), 40);
        }
        for (int r = 0; r <= perPage; ++r) {
            HPDF_Page_MoveTo(page, 40, 780 - 16.0f * float(r % 46));
            HPDF_Page_LineTo(page, 555, 780 - 16.0f * float(r % 46));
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

void ours(benchmark::State& state) {
    const std::vector<Json> input = students();
    for (auto _ : state) {
        const QByteArray pdf = RapportPaiementClasseService::buildPdf(kYear, kClass, input);
        benchmark::DoNotOptimize(pdf.size());
    }
    state.counters["pages"] = pageCount(RapportPaiementClasseService::buildPdf(kYear, kClass, input));
}

void floorDocument(benchmark::State& state) {
    const std::vector<Json> input = students();
    const int pages = pageCount(RapportPaiementClasseService::buildPdf(kYear, kClass, input));
    state.counters["pages"] = pages;
    const auto table = RapportPaiementClasseService::buildTable(input);
    QList<QByteArray> header;
    for (const QString& text : table.headers) header << pdf::toCp1252(text);
    std::vector<QList<QByteArray>> cells;
    for (const QStringList& row : table.rows) {
        QList<QByteArray> bytes;
        for (const QString& cell : row) bytes << pdf::toCp1252(cell);
        cells.push_back(bytes);
    }
    for (auto _ : state) {
        const QByteArray pdf = bareDocument(header, cells, pages);
        benchmark::DoNotOptimize(pdf.size());
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::RegisterBenchmark("ReportFrame.payments1000x3", ours)
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(bench::kRepetitions);
    benchmark::RegisterBenchmark("Floor.bareLibharu1000x3", floorDocument)
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(bench::kRepetitions);
    bench::initialize(&argc, argv);
    bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double o = reporter.time("ReportFrame.payments1000x3");
    const double f = reporter.time("Floor.bareLibharu1000x3");
    std::printf(
        "figure: payment report 1,000 students x 3 tranches   ours %8.3f ms   floor %8.3f ms   ratio %.3f   (goal <= "
        "2.00)%s\n",
        o, f, f > 0 ? o / f : 0.0, f > 0 && o / f <= 2.0 ? "" : "  NOT MET");
    benchmark::Shutdown();
    return 0;
}

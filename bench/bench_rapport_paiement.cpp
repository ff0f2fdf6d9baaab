// The class payment report of 1,000 students with three tranches each, built to bytes (table, layout,
// drawing), against a bare libharu document of the same rows: the same texts and fonts, one line per row,
// as many pages as the report has. Goal: ours <= 2x the floor.
#include "core/json.h"
#include "platform/pdf_report_frame.h"
#include "services/rapport_paiement_classe_service.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <hpdf.h>
#include <map>
#include <stdexcept>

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
        out.push_back({{"name", "Élève numéro " + std::to_string(i)}, {"matricule", "EL" + std::to_string(1000 + i)},
                       {"tranches", std::move(tranches)}});
    }
    return out;
}

const QString kYear = QStringLiteral("2024-2025");
const QString kClass = QStringLiteral("6e A");

int pageCount(const QByteArray& pdf) { return int(pdf.count("/Type /Page") - pdf.count("/Type /Pages")); }

void HPDF_STDCALL onError(HPDF_STATUS, HPDF_STATUS, void* failed) { *static_cast<bool*>(failed) = true; }

QByteArray bareDocument(const QByteArray& header, const std::vector<QByteArray>& lines, int pages) {
    bool failed = false;
    HPDF_Doc doc = HPDF_New(onError, &failed);
    HPDF_SetCompressionMode(doc, HPDF_COMP_ALL);
    HPDF_Font regular = HPDF_GetFont(doc, "Helvetica", "WinAnsiEncoding");
    HPDF_Font bold = HPDF_GetFont(doc, "Helvetica-Bold", "WinAnsiEncoding");
    HPDF_Font oblique = HPDF_GetFont(doc, "Helvetica-Oblique", "WinAnsiEncoding");
    const std::size_t perPage = (lines.size() + std::size_t(pages) - 1) / std::size_t(pages);
    std::size_t next = 0;
    for (int p = 0; p < pages; ++p) {
        HPDF_Page page = HPDF_AddPage(doc);
        HPDF_Page_SetWidth(page, 595.28f);
        HPDF_Page_SetHeight(page, 841.89f);
        HPDF_Page_BeginText(page);
        HPDF_Page_SetFontAndSize(page, bold, 10);
        HPDF_Page_TextOut(page, 40, 790, header.constData());
        HPDF_Page_SetFontAndSize(page, regular, 9);
        for (std::size_t r = 0; r < perPage && next < lines.size(); ++r, ++next)
            HPDF_Page_TextOut(page, 40, 775 - 16.0f * float(r % 45), lines[next].constData());
        HPDF_Page_SetFontAndSize(page, oblique, 10);
        HPDF_Page_TextOut(page, 40, 22, "Page");
        HPDF_Page_EndText(page);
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
    const QByteArray header = pdf::toCp1252(table.headers.join(QLatin1Char(' ')));
    std::vector<QByteArray> lines;
    for (const QStringList& row : table.rows) lines.push_back(pdf::toCp1252(row.join(QLatin1Char(' '))));
    for (auto _ : state) {
        const QByteArray pdf = bareDocument(header, lines, pages);
        benchmark::DoNotOptimize(pdf.size());
    }
}

class KeepingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration) times[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::RegisterBenchmark("ReportFrame.payments1000x3", ours)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Floor.bareLibharu1000x3", floorDocument)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    KeepingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double o = reporter.times["ReportFrame.payments1000x3"];
    const double f = reporter.times["Floor.bareLibharu1000x3"];
    std::printf("figure: payment report 1,000 students x 3 tranches   ours %8.3f ms   floor %8.3f ms   ratio %.3f   (goal <= 2.00)%s\n",
                o, f, f > 0 ? o / f : 0.0, f > 0 && o / f <= 2.0 ? "" : "  NOT MET");
    benchmark::Shutdown();
    return 0;
}

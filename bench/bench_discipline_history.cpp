// Opening the discipline history from its offline copy: the stored copy read back from the preferences
// store (CacheService.loadFromCache), decoded, each row's Kinshasa day and type worked out once, then one day
// and one type filtered, for 100, 1,000 and 10,000 rows shaped as the backend sends them; against the floor
// of one bare JSON parse of the same bytes. Prints ours, the floor and the ratio per size, and how the time
// per row grows from 1,000 to 10,000 rows.
//
// Ours and the floor are measured in the same iterations: each iteration opens the copy once and parses the
// bytes once, in turns (ours first on even iterations, the floor first on odd ones), each timed on its own,
// so that a change of the machine's load falls on both alike. A repetition's ratio is the median of its
// pairs' ratios; the figure is the median of the repetitions' ratios, printed with the lowest and the
// highest.
#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>

#include <QCoreApplication>
#include <QDate>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/json.h"
#include "median_reporter.h"
#include "platform/preferences_store.h"
#include "screens/shared/discipline_history_screen.h"
#include "services/cache_service.h"

using namespace tavrin;

namespace {

const int kSizes[] = {100, 1000, 10000};
constexpr double kGoal = 1.20;
// Real time a repetition runs for: about 20 pairs at 10,000 rows, thousands at 100.
constexpr double kMinSecondsPerRepetition = 2.0;
const QString kKey = QStringLiteral("s1_u9_discipline_logs");
const QDate kDay(2025, 3, 12);

// Rows of "query_discipline_logs" over 28 days, four types, a fifth of them recorded by the system.
Json disciplineRows(int count) {
    static const char* types[] = {"Retard", "Convocation", "Renvoi", "Exclusion"};
    static const char* classes[] = {"1ère A", "2ème B", "3ème A", "4ème C"};
    Json rows = Json::array();
    for (int i = 0; i < count; ++i) {
        char id[40];
        std::snprintf(id, sizeof id, "d%07d-0000-4000-8000-%012d", i, i);
        char student[40];
        std::snprintf(student, sizeof student, "f%07d-0000-4000-8000-000000000001", i % 400);
        char createdAt[40];
        std::snprintf(createdAt, sizeof createdAt, "2025-03-%02dT%02d:%02d:00.123456+00:00", 1 + i % 28, 6 + i % 12,
                      i % 60);
        rows.push_back(Json{{"id", id},
                            {"type_action", types[i % 4]},
                            {"student_name", "Élève Numéro " + std::to_string(i % 400) + " Kalala"},
                            {"class_name", classes[i % 4]},
                            {"author_name", i % 5 == 0 ? Json(nullptr) : Json("Jean Kabila")},
                            {"motif", i % 3 == 0 ? Json(nullptr) : Json("Arrivé en retard après la récréation")},
                            {"created_at", createdAt},
                            {"student_id", student},
                            {"class_id", "c1000000-0000-4000-8000-00000000000" + std::to_string(i % 4)}});
    }
    return rows;
}

void store(int count) {
    CacheService cache;
    QCoro::waitFor(cache.saveToCache(kKey, disciplineRows(count)));
}

double wallMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void openAgainstParse(benchmark::State& state) {
    const int count = int(state.range(0));
    store(count);
    const std::string bytes = disciplineRows(count).dump();
    CacheService cache;
    const auto ours = [&] {
        const double start = wallMs();
        std::optional<Json> copy = QCoro::waitFor(cache.loadFromCache(kKey));
        if (!copy || !copy->is_array()) throw std::runtime_error("offline copy lost");
        {
            const auto rows = DisciplineHistoryScreenState::indexRows(std::move(*copy));
            const auto shown = DisciplineHistoryScreenState::filterRows(rows, kDay, QStringLiteral("Retard"));
            if (rows.size() != std::size_t(count)) throw std::runtime_error("rows lost");
            benchmark::DoNotOptimize(shown.size());
        }
        return wallMs() - start;
    };
    const auto floor = [&] {
        const double start = wallMs();
        {
            const Json back = Json::parse(bytes);
            if (back.size() != std::size_t(count)) throw std::runtime_error("floor lost rows");
            benchmark::DoNotOptimize(back.size());
        }
        return wallMs() - start;
    };
    std::vector<double> oursMs, floorMs, ratios;
    int64_t turn = 0;
    for (auto _ : state) {
        const auto [o, f] = bench::inTurns(turn++, ours, floor);
        oursMs.push_back(o);
        floorMs.push_back(f);
        ratios.push_back(o / f);
    }
    state.counters["ratio"] = bench::median(ratios);
    state.counters["ours_ms"] = bench::median(oursMs);
    state.counters["floor_ms"] = bench::median(floorMs);
    state.SetItemsProcessed(state.iterations() * count);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir folder(QCoreApplication::applicationDirPath() + QStringLiteral("/history-bench-XXXXXX"));
    setPreferencesForTesting(
        std::make_shared<SqlitePreferencesStore>(folder.path() + QStringLiteral("/preferences.sqlite")));

    for (int n : kSizes) {
        benchmark::RegisterBenchmark("DisciplineHistory.openAgainstParse", openAgainstParse)
            ->Arg(n)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(kMinSecondsPerRepetition)
            ->UseRealTime()
            ->Repetitions(bench::kRepetitions);
    }
    bench::initialize(&argc, argv);
    bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::map<int, double> perRow;
    for (int n : kSizes) {
        const std::string name = "DisciplineHistory.openAgainstParse/" + std::to_string(n);
        const std::vector<double> ratios = reporter.counterValues(name, "ratio");
        if (ratios.empty()) continue;
        const double ratio = bench::median(ratios);
        const double ours = bench::median(reporter.counterValues(name, "ours_ms"));
        const double floor = bench::median(reporter.counterValues(name, "floor_ms"));
        const auto [low, high] = std::minmax_element(ratios.begin(), ratios.end());
        perRow[n] = ours / n;
        std::printf(
            "figure: discipline history from its copy %5d rows   ours %9.3f ms   floor %9.3f ms   ratio %.3f"
            "   (goal <= %.2f)%s   repetitions %.3f-%.3f over %zu   per row %.2f us\n",
            n, ours, floor, ratio, kGoal, ratio <= kGoal ? "" : "  NOT MET", *low, *high, ratios.size(),
            ours / n * 1000);
    }
    if (perRow.count(1000) && perRow.count(10000))
        std::printf("record: discipline history per row, 10,000 rows against 1,000 rows: x%.2f (linear: about 1)\n",
                    perRow[10000] / perRow[1000]);
    benchmark::Shutdown();
    setPreferencesForTesting(nullptr);
    return 0;
}

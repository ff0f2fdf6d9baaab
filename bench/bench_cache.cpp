// Offline copies: CacheService.saveJson (how the offline loader saves a reply) then loadFromCache of a
// discipline history of 100, 1,000 and 10,000 rows, against the floor of the same work done directly: one
// JSON dump and parse of the rows plus one SQLite transaction writing those bytes with the store's own
// statement into a table of the store's shape, and one read of them, on a file with the store's own settings
// (WAL journal, synced at checkpoints) in the same folder. Prints ours, the floor and
// the ratio per size in processor time (the real time, which holds the disk writes, beside it), and how the
// time per row grows from 1,000 to 10,000 rows against the floor's own growth.
#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "core/json.h"
#include "median_reporter.h"
#include "platform/preferences_store.h"
#include "services/cache_service.h"

using namespace tavrin;

namespace {

const int kSizes[] = {100, 1000, 10000};
constexpr double kGoal = 1.10;        // ours against the floor, at each size
constexpr double kGrowthGoal = 1.00;  // the per-row growth from 1,000 to 10,000 rows against the floor's
QString g_folder;

Json disciplineRows(int count) {
    static const char* types[] = {"Retard", "Convocation", "Renvoi", "Exclusion"};
    static const char* classes[] = {"1ère A", "2ème B", "3ème A", "4ème C"};
    Json rows = Json::array();
    for (int i = 0; i < count; ++i) {
        char id[40];
        std::snprintf(id, sizeof id, "d%07d-0000-4000-8000-%012d", i, i);
        char student[40];
        std::snprintf(student, sizeof student, "f%07d-0000-4000-8000-000000000001", i % 400);
        rows.push_back(Json{{"id", id},
                            {"student_id", student},
                            {"class_id", "c1000000-0000-4000-8000-00000000000" + std::to_string(i % 4)},
                            {"student_name", "Élève Numéro " + std::to_string(i % 400) + " Kalala"},
                            {"class_name", classes[i % 4]},
                            {"type_action", types[i % 4]},
                            {"motif", i % 3 == 0 ? Json(nullptr) : Json("Arrivé en retard après la récréation")},
                            {"created_at", "2025-03-" + std::to_string(10 + i % 18) + "T08:1" + std::to_string(i % 10) +
                                               ":00.000000+01:00"},
                            {"author_name", i % 5 == 0 ? Json(nullptr) : Json("Jean Kabila")}});
    }
    return rows;
}

void oursSaveLoad(benchmark::State& state) {
    const Json rows = disciplineRows(int(state.range(0)));
    CacheService cache;
    const QString key = QStringLiteral("s1_u9_discipline_logs");
    for (auto _ : state) {
        cache.saveJson(key, rows);  // as the offline loader saves a reply
        const std::optional<Json> back = QCoro::waitFor(cache.loadFromCache(key));
        if (!back || back->size() != rows.size()) throw std::runtime_error("offline copy lost rows");
        benchmark::DoNotOptimize(back->size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void check(int rc, sqlite3* db, int want = SQLITE_OK) {
    if (rc != want) throw std::runtime_error(std::string("sqlite: ") + sqlite3_errmsg(db));
}

void floorSaveLoad(benchmark::State& state) {
    const Json rows = disciplineRows(int(state.range(0)));
    sqlite3* db = nullptr;
    const std::string path = (g_folder + QStringLiteral("/floor.sqlite")).toStdString();
    check(sqlite3_open(path.c_str(), &db), db);
    check(sqlite3_exec(db,
                       "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; "
                       "CREATE TABLE IF NOT EXISTS t (key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value)",
                       nullptr, nullptr, nullptr),
          db);
    sqlite3_stmt* write = nullptr;
    sqlite3_stmt* read = nullptr;
    // The store's own statement: an upsert that updates the row in place (INSERT OR REPLACE would delete it
    // and insert it again, a dearer write than any the store makes).
    check(sqlite3_prepare_v2(db,
                             "INSERT INTO t (key, kind, value) VALUES ('k', 0, ?) "
                             "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value",
                             -1, &write, nullptr),
          db);
    check(sqlite3_prepare_v2(db, "SELECT value FROM t WHERE key = 'k'", -1, &read, nullptr), db);
    for (auto _ : state) {
        const std::string bytes = rows.dump();
        sqlite3_bind_text(write, 1, bytes.data(), int(bytes.size()), SQLITE_STATIC);
        check(sqlite3_step(write), db, SQLITE_DONE);
        sqlite3_reset(write);
        check(sqlite3_step(read), db, SQLITE_ROW);
        const char* text = reinterpret_cast<const char*>(sqlite3_column_text(read, 0));
        const Json back = Json::parse(text, text + sqlite3_column_bytes(read, 0));
        sqlite3_reset(read);
        if (back.size() != rows.size()) throw std::runtime_error("floor lost rows");
        benchmark::DoNotOptimize(back.size());
    }
    sqlite3_finalize(write);
    sqlite3_finalize(read);
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // On the disk the build lives on (not a memory file system), where the app data folder would be.
    QTemporaryDir folder(QCoreApplication::applicationDirPath() + QStringLiteral("/cache-bench-XXXXXX"));
    g_folder = folder.path();
    setPreferencesForTesting(
        std::make_shared<SqlitePreferencesStore>(g_folder + QStringLiteral("/preferences.sqlite")));

    for (int n : kSizes) {
        benchmark::RegisterBenchmark("CacheService.saveLoad", oursSaveLoad)
            ->Arg(n)
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(bench::kRepetitions);
        benchmark::RegisterBenchmark("Floor.dumpTransactionParse", floorSaveLoad)
            ->Arg(n)
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(bench::kRepetitions);
    }
    bench::initialize(&argc, argv);
    bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The figures are processor time: ours and the floor make one commit each, and the wait for the disk
    // (in the real time, printed beside) is shared with whatever else runs on the machine.
    const auto ours = [&](int n) { return reporter.cpuTime("CacheService.saveLoad/" + std::to_string(n)); };
    const auto floor = [&](int n) { return reporter.cpuTime("Floor.dumpTransactionParse/" + std::to_string(n)); };
    for (int n : kSizes) {
        const double ratio = floor(n) > 0 ? ours(n) / floor(n) : 0.0;
        std::printf(
            "figure: offline copy %5d rows   ours %9.3f ms   floor %9.3f ms   ratio %.3f   (goal <= %.2f)%s"
            "   per row %.2f us   real time %.3f / %.3f ms\n",
            n, ours(n), floor(n), ratio, kGoal, floor(n) > 0 && ratio <= kGoal ? "" : "  NOT MET", ours(n) / n * 1000,
            reporter.time("CacheService.saveLoad/" + std::to_string(n)),
            reporter.time("Floor.dumpTransactionParse/" + std::to_string(n)));
    }
    // Growing with the rows as the floor does: the time per row from 1,000 to 10,000 rows grows by no more
    // than the floor's own growth, times kGrowthGoal (at 100 rows the fixed cost of the commit still counts).
    const auto growth = [](double at1k, double at10k) { return at1k > 0 ? (at10k / 10000) / (at1k / 1000) : 0.0; };
    const double oursGrowth = growth(ours(1000), ours(10000));
    const double floorGrowth = growth(floor(1000), floor(10000));
    const double ratio = floorGrowth > 0 ? oursGrowth / floorGrowth : 0.0;
    std::printf(
        "figure: offline copy per-row growth 1,000 -> 10,000 rows   ours x%.3f   floor x%.3f   ratio %.3f"
        "   (goal <= %.2f)%s\n",
        oursGrowth, floorGrowth, ratio, kGrowthGoal, floorGrowth > 0 && ratio <= kGrowthGoal ? "" : "  NOT MET");
    benchmark::Shutdown();
    setPreferencesForTesting(nullptr);
    return 0;
}

// The preferences store while another program holds its file's write lock: that program (a child process)
// takes the lock and keeps it 10 s (--hold-ms), while the app, on its event loop, saves an offline copy of
// 2,000 rows as the offline loader does, then reads and writes small entries as screens do (the sign-in's
// counter) every 250 ms. A 1 ms timer measures the event loop: its longest gap between two ticks is the
// longest stall. The floor is the same run with no lock held. Once the lock is gone the copy must be in the
// file (read back through a connection of its own). Goal: the longest stall under 100 ms, whatever the floor.
// Each case runs --runs times (default 3), alternating ours and the floor; the figure is the worst run.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "core/json.h"
#include "platform/preferences_store.h"
#include "services/cache_service.h"
#include "stall_meter.h"

using namespace tavrin;

namespace {

const QString kCopyKey = QStringLiteral("s1_u9_discipline_logs");

Json copyRows() {
    Json rows = Json::array();
    for (int i = 0; i < 2000; ++i) {
        char id[16], name[48];
        std::snprintf(id, sizeof id, "d%d", i);
        std::snprintf(name, sizeof name, "Élève Numéro %d Kalala", i % 400);
        rows.push_back(Json{{"id", id},
                            {"student_name", name},
                            {"type_action", "Retard"},
                            {"motif", "Arrivé en retard après la récréation"},
                            {"created_at", "2025-03-10T08:15:00.000000+01:00"}});
    }
    return rows;
}

// The other program: takes the write lock of `file`, says so, keeps it `ms`, then lets it go.
int holdLock(const char* file, int ms) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file, &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) return 2;
    if (sqlite3_exec(db, "BEGIN IMMEDIATE; INSERT OR REPLACE INTO prefs VALUES ('other', 0, 'x');", nullptr, nullptr,
                     nullptr) != SQLITE_OK)
        return 3;
    std::puts("held");
    std::fflush(stdout);
    QThread::msleep(static_cast<unsigned long>(ms));
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return 0;
}

struct Run {
    double longestStallMs = 0;
    bool copyStored = false;
    bool lockHeld = false;
};

Run measure(bool withLock, int holdMs) {
    Run run;
    QTemporaryDir folder(QCoreApplication::applicationDirPath() + QStringLiteral("/store-lock-bench-XXXXXX"));
    const QString file = folder.path() + QStringLiteral("/preferences.sqlite");
    auto store = std::make_shared<SqlitePreferencesStore>(file);
    setPreferencesForTesting(store);
    preferences().set(QStringLiteral("consent_accepted"), PrefValue(true));  // the file exists, with its table

    QProcess other;
    if (withLock) {
        other.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--hold-lock"), file, QString::number(holdMs)});
        run.lockHeld = other.waitForStarted() && other.waitForReadyRead(10000) && other.readAll().startsWith("held");
    }

    const Json rows = copyRows();
    CacheService cache;
    QEventLoop loop;
    StallMeter stalls;
    int step = 0;
    QTimer work;
    work.setInterval(250);
    QObject::connect(&work, &QTimer::timeout, [&] {
        try {
            if (step == 0) cache.saveJson(kCopyKey, rows);  // as the offline loader saves a reply
            const std::optional<qint64> count = preferences().getInt(QStringLiteral("failed_attempts"));
            preferences().set(QStringLiteral("failed_attempts"), PrefValue(qint64(count.value_or(0) + 1)));
        } catch (const std::exception& e) {
            std::fprintf(stderr, "bench_store_lock: %s\n", e.what());
        }
        ++step;
    });
    QTimer::singleShot(holdMs + 1500, &loop, &QEventLoop::quit);
    stalls.start();
    work.start();
    loop.exec();
    stalls.stop();
    work.stop();
    run.longestStallMs = stalls.longestMs();
    if (withLock) other.waitForFinished(5000);

    // The copy, read from the file by a connection of its own.
    const int written = step;
    setPreferencesForTesting(nullptr);
    store.reset();
    SqlitePreferencesStore back(file);
    const std::optional<QString> copy = back.getString(kCopyKey);
    run.copyStored = copy && Json::parse(copy->toStdString()) == rows &&
                     back.getInt(QStringLiteral("failed_attempts")) == std::optional<qint64>(written);
    return run;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--hold-lock") == 0) return holdLock(argv[2], std::atoi(argv[3]));
    QCoreApplication app(argc, argv);
    int runs = 3, holdMs = 10000;
    const QStringList args = QCoreApplication::arguments();
    for (qsizetype i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QStringLiteral("--runs")) runs = std::max(1, args[i + 1].toInt());
        if (args[i] == QStringLiteral("--hold-ms")) holdMs = std::max(100, args[i + 1].toInt());
    }
    Run ours, floor;
    bool stored = true, held = true;
    for (int r = 0; r < runs; ++r) {
        const Run o = measure(true, holdMs);
        const Run f = measure(false, holdMs);
        std::printf("run %d: longest stall under the lock %.1f ms (copy stored after it: %s), without it %.1f ms\n", r + 1,
                    o.longestStallMs, o.copyStored ? "yes" : "no", f.longestStallMs);
        ours.longestStallMs = std::max(ours.longestStallMs, o.longestStallMs);
        floor.longestStallMs = std::max(floor.longestStallMs, f.longestStallMs);
        stored = stored && o.copyStored && f.copyStored;
        held = held && o.lockHeld;
    }
    const bool met = held && stored && ours.longestStallMs < 100.0;
    std::printf("figure: longest event-loop stall, another program holding the store's lock %d s   ours %7.1f ms   "
                "floor (no lock) %7.1f ms   (goal < 100 ms)%s   everything written after the lock: %s%s\n",
                holdMs / 1000, ours.longestStallMs, floor.longestStallMs, met ? "" : "  NOT MET", stored ? "yes" : "no",
                held ? "" : "   (the lock could not be taken)");
    return 0;
}

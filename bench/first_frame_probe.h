#pragma once
// Benchmark probe: prints one line when a window shows its first frame after being armed, with the time
// since process start and the process's memory, so start-up can be measured from outside. Header-only: the
// benchmark host of the app (probe_host.cpp) and the bare comparison window (floor_window.cpp) both use it.
// The line: "tavrin-bench EVENT label=L elapsed_ms=E monotonic_ns=M rss_kb=R pss_kb=P", EVENT being
// "first-frame" or "day" (elapsed_ms counts from the process start time the kernel keeps, in clock ticks;
// monotonic_ns is CLOCK_MONOTONIC at the frame, for a driver that timed the launch itself). With
// TAVRIN_BENCH_QUIT=1 the event loop quits right after the line. With TAVRIN_BENCH_SHOT=PATH the window is
// grabbed to that PNG file right after the line (before quitting), to compare what the frames show. With
// TAVRIN_BENCH_SMAPS=PATH the process's /proc/self/smaps at that frame is copied to PATH, to see which
// mappings hold the memory.
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QPointer>
#include <QMetaObject>
#include <QQuickWindow>

#include <atomic>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <unistd.h>

namespace tavrin::bench {

// TAVRIN_BENCH_FIRST_FRAME=1: report the first frame of the window (off otherwise).
inline bool firstFrameProbeEnabled() { return qEnvironmentVariableIntValue("TAVRIN_BENCH_FIRST_FRAME") == 1; }
// TAVRIN_BENCH_DAY=1: report the first frame drawn after the teacher's day has loaded (off otherwise).
inline bool dayProbeEnabled() { return qEnvironmentVariableIntValue("TAVRIN_BENCH_DAY") == 1; }

// Rss and Pss in kB from /proc/self/smaps_rollup; -1 when unreadable.
inline void readRollup(long& rssKb, long& pssKb) {
    rssKb = pssKb = -1;
    QFile f(QStringLiteral("/proc/self/smaps_rollup"));
    if (!f.open(QIODevice::ReadOnly)) return;
    for (const QByteArray& line : f.readAll().split('\n')) {
        long* slot = line.startsWith("Rss:") ? &rssKb : line.startsWith("Pss:") ? &pssKb : nullptr;
        if (slot) *slot = line.mid(4).trimmed().split(' ').value(0).toLong();
    }
}

inline double msSinceProcessStart() {
    QFile f(QStringLiteral("/proc/self/stat"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QByteArray stat = f.readAll();
    // Fields after the command name (which may hold spaces) start at field 3; starttime is field 22.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 20) return -1;
    const double startS = fields.at(19).toDouble() / double(sysconf(_SC_CLK_TCK));
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return (double(now.tv_sec) + double(now.tv_nsec) / 1e9 - startS) * 1000.0;
}

// Watches the window. Call arm() (GUI thread) once the content to measure is in place: the first frame
// whose scene was synchronised after that is reported. arm() at once measures the window's first frame.
class FirstFrameProbe {
public:
    // event: the line's first word after "tavrin-bench".
    FirstFrameProbe(QQuickWindow* window, QString label, QByteArray event = QByteArrayLiteral("first-frame"))
        : m_window(window), m_label(std::move(label)), m_event(std::move(event)) {
        // Synchronisation runs while the GUI thread is blocked, so it sees every change made before arm().
        QObject::connect(window, &QQuickWindow::afterSynchronizing, window,
                         [this] { if (m_armed.load()) m_synced.store(true); }, Qt::DirectConnection);
        QObject::connect(window, &QQuickWindow::frameSwapped, window, [this] { onFrameSwapped(); },
                         Qt::DirectConnection);
    }
    // label: what the frame shows (kept from the constructor when empty).
    void arm(const QString& label = {}) {
        if (!label.isEmpty()) m_label = label;
        m_armed.store(true);
    }

private:
    void onFrameSwapped() {
        if (!m_synced.load() || m_done.exchange(true)) return;
        timespec mono{};
        clock_gettime(CLOCK_MONOTONIC, &mono);
        long rss = 0, pss = 0;
        readRollup(rss, pss);
        std::printf("tavrin-bench %s label=%s elapsed_ms=%.1f monotonic_ns=%lld rss_kb=%ld pss_kb=%ld\n",
                    m_event.constData(), qPrintable(m_label), msSinceProcessStart(),
                    static_cast<long long>(mono.tv_sec) * 1000000000LL + mono.tv_nsec, rss, pss);
        std::fflush(stdout);
        const QString smaps = qEnvironmentVariable("TAVRIN_BENCH_SMAPS");
        if (!smaps.isEmpty()) {
            QFile in(QStringLiteral("/proc/self/smaps"));
            QFile out(smaps);
            if (in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly | QIODevice::Truncate))
                out.write(in.readAll());  // a file of /proc has no size: read to its end
        }
        const QString shot = qEnvironmentVariable("TAVRIN_BENCH_SHOT");
        const bool quit = qEnvironmentVariableIntValue("TAVRIN_BENCH_QUIT") == 1;
        if (shot.isEmpty() && !quit) return;
        QPointer<QQuickWindow> window = m_window;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [window, shot, quit] {
                if (!shot.isEmpty() && window) window->grabWindow().save(shot);
                if (quit) QCoreApplication::quit();
            },
            Qt::QueuedConnection);
    }

    QQuickWindow* m_window;
    QString m_label;
    QByteArray m_event;
    std::atomic<bool> m_armed{false};
    std::atomic<bool> m_synced{false};
    std::atomic<bool> m_done{false};
};

}  // namespace tavrin::bench

#pragma once
// The Google Benchmark programs' figures: every benchmark is repeated (kRepetitions times, unless
// --benchmark_repetitions says otherwise), the repetitions of ours and of the floor interleaved in a random
// order (initialize() turns that on unless the command line says otherwise), so that a change of the
// machine's load falls on both; a figure is the median of the repetitions' real time per iteration. The
// reporter prints as usual and keeps those medians (and the processor time's, and each benchmark's counters)
// by name ("Name/arg").
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <cstdint>
#include <vector>

namespace tavrin::bench {

constexpr int kRepetitions = 5;

// benchmark::Initialize, with the repetitions interleaved unless the arguments choose.
inline void initialize(int* argc, char** argv) {
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    static std::vector<char*> args;
    args.assign(argv, argv + *argc);
    bool chosen = false;
    for (int i = 1; i < *argc; ++i)
        chosen = chosen || std::strncmp(argv[i], "--benchmark_enable_random_interleaving", 38) == 0;
    if (!chosen) args.insert(args.begin() + 1, interleave);
    args.push_back(nullptr);
    int count = int(args.size()) - 1;
    benchmark::Initialize(&count, args.data());
}

// The median of some values (the mean of the middle two for an even count); 0 for none.
inline double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// One turn of a paired measure: `ours` then `floor` on even turns, `floor` then `ours` on odd ones, so that
// neither side always runs on what the other left warm. Gives each side's own result (its time).
template <class Ours, class Floor>
std::pair<double, double> inTurns(std::int64_t turn, Ours&& ours, Floor&& floor) {
    if (turn % 2 == 0) {
        const double o = ours();
        return {o, floor()};
    }
    const double f = floor();
    return {ours(), f};
}

class MedianReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const std::string name =
                run.run_name.function_name + (run.run_name.args.empty() ? "" : "/" + run.run_name.args);
            if (run.run_type == Run::RT_Iteration) {
                // Without repetitions (or before the aggregates come) the single run stands.
                if (!m_fromMedian[name]) {
                    m_times[name] = run.GetAdjustedRealTime();
                    m_cpu[name] = run.GetAdjustedCPUTime();
                }
                for (const auto& [counter, value] : run.counters) {
                    m_counters[name][counter] = value.value;
                    m_counterRuns[name][counter].push_back(value.value);
                }
            } else if (run.aggregate_name == "median") {
                m_times[name] = run.GetAdjustedRealTime();
                m_cpu[name] = run.GetAdjustedCPUTime();
                m_fromMedian[name] = true;
            }
        }
    }
    // The median real time per iteration in the benchmark's own unit; 0 when it did not run.
    double time(const std::string& name) const {
        const auto it = m_times.find(name);
        return it == m_times.end() ? 0.0 : it->second;
    }
    // The same for the processor time.
    double cpuTime(const std::string& name) const {
        const auto it = m_cpu.find(name);
        return it == m_cpu.end() ? 0.0 : it->second;
    }
    // A counter of the benchmark's last repetition; -1 when absent.
    double counter(const std::string& name, const std::string& counter) const {
        const auto it = m_counters.find(name);
        if (it == m_counters.end()) return -1;
        const auto c = it->second.find(counter);
        return c == it->second.end() ? -1 : c->second;
    }

    // A counter's value in every repetition, in the order they ran; empty when absent.
    std::vector<double> counterValues(const std::string& name, const std::string& counter) const {
        const auto it = m_counterRuns.find(name);
        if (it == m_counterRuns.end()) return {};
        const auto c = it->second.find(counter);
        return c == it->second.end() ? std::vector<double>{} : c->second;
    }

private:
    std::map<std::string, std::map<std::string, std::vector<double>>> m_counterRuns;
    std::map<std::string, double> m_times;
    std::map<std::string, double> m_cpu;
    std::map<std::string, bool> m_fromMedian;
    std::map<std::string, std::map<std::string, double>> m_counters;
};

}  // namespace tavrin::bench

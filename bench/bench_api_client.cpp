// ApiClient.rpc round trips (context step + procedure, decoded and shape-free) against the local stand-in on
// loopback, next to the same two POSTs sent by a bare QNetworkAccessManager on one connection. Reports the
// ratio of the two and the TCP connections each needed.
//
// The two are measured in the same iterations: each iteration makes a block of round trips of ours and a
// block of as many bare pairs, in turns (ours first on even iterations, the bare pair first on odd ones), each
// block timed on its own, so that both make the same number of round trips and a change of the machine's load
// falls on both alike. Within a block one side runs back to back, as a screen's requests do. Each side talks
// to a stand-in of its own (the same scenario on another port), so that each side's connections are counted
// apart. A repetition starts with fresh connections and an untimed warm-up of both sides.
//
// A repetition's ratio is the median of its paired blocks' ratios (ours over the floor next to it): a block
// slowed down by another program's burst falls out of it, whichever side it hit. The figure is the median
// of the repetitions' ratios, printed with the lowest and the highest; beside it, for the record, the ratio
// of the summed times and the ratio of the processor time of the thread that runs both.
#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

#include "dev_backend.h"
#include "median_reporter.h"
#include "platform/backend_client.h"
#include "services/api_client.h"

using namespace tavrin;

namespace {

const QString kKey = QStringLiteral("bench-anon-key");
constexpr int kRepetitionsHere = 15;
constexpr int kWarmUpRoundTrips = 20;
constexpr int kBlock = 8;  // round trips of one side in a row
constexpr double kGoal = 1.05;  // ours against the bare network manager, on one connection
constexpr double kMinSecondsPerRepetition = 2.0;  // real time: about 60 to 80 blocks of each side

tavrin::dev::DevBackend* g_oursServer = nullptr;
tavrin::dev::DevBackend* g_bareServer = nullptr;

UserSession benchSession() {
    return UserSession{QStringLiteral("u-1"),         QStringLiteral("Professeur"), QStringLiteral("s-1"),
                       QStringLiteral("Jean Kabila"), QStringLiteral("École Démo"), std::nullopt};
}

// Processor time of the calling thread (the one that runs the event loop, the requests and the replies).
double threadCpuUs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
}

double wallUs() {
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The floor: the same two POSTs, same headers and bodies, from a bare network manager on one connection.
class BarePair {
public:
    explicit BarePair(const std::string& baseUrl) : m_base(QString::fromStdString(baseUrl)) {}

    void run() {
        post(QStringLiteral("set_app_context"), m_context);
        post(QStringLiteral("query_classes"), QByteArrayLiteral("{}"));
    }

private:
    void post(const QString& name, const QByteArray& body) {
        QNetworkRequest request(QUrl(m_base + QStringLiteral("/rest/v1/rpc/") + name));
        request.setRawHeader("apikey", kKey.toUtf8());
        request.setRawHeader("Authorization", "Bearer " + kKey.toUtf8());
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
        QNetworkReply* reply = m_network.post(request, body);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        if (!reply->isFinished()) loop.exec();
        const QByteArray bytes = reply->readAll();
        benchmark::DoNotOptimize(bytes.size());
        delete reply;
    }

    QString m_base;
    QNetworkAccessManager m_network;
    const QByteArray m_context = R"({"p_user_id":"u-1","p_role":"Professeur","p_school_id":"s-1"})";
};

void oursRoundTrip(const UserSession& session) {
    const Json rows = QCoro::waitFor(ApiClient::instance().rpc(QStringLiteral("query_classes"), Json::object(), session));
    benchmark::DoNotOptimize(rows.size());
}

void gatewayAgainstBarePair(benchmark::State& state) {
    const UserSession session = benchSession();
    // Fresh connections on both sides for every repetition, then both warmed up.
    BackendClient::instance().network().clearConnectionCache();
    auto bare = std::make_unique<BarePair>(g_bareServer->baseUrl());
    g_oursServer->resetConnectionCount();
    g_bareServer->resetConnectionCount();
    for (int i = 0; i < kWarmUpRoundTrips; ++i) {
        oursRoundTrip(session);
        bare->run();
    }
    g_oursServer->clearRequests();
    g_bareServer->clearRequests();

    double oursWall = 0, bareWall = 0, oursCpu = 0, bareCpu = 0;
    int64_t blocks = 0;
    std::vector<double> blockRatios;
    auto timeOurs = [&] {
        const double w = wallUs(), c = threadCpuUs();
        for (int i = 0; i < kBlock; ++i) oursRoundTrip(session);
        oursCpu += threadCpuUs() - c;
        const double spent = wallUs() - w;
        oursWall += spent;
        return spent;
    };
    auto timeBare = [&] {
        const double w = wallUs(), c = threadCpuUs();
        for (int i = 0; i < kBlock; ++i) bare->run();
        bareCpu += threadCpuUs() - c;
        const double spent = wallUs() - w;
        bareWall += spent;
        return spent;
    };
    for (auto _ : state) {
        const auto [o, b] = bench::inTurns(blocks++, timeOurs, timeBare);
        blockRatios.push_back(o / b);
    }
    state.counters["ratio"] = bench::median(blockRatios);
    const double count = double(std::max<int64_t>(blocks, 1) * kBlock);
    state.counters["ours_us"] = oursWall / count;
    state.counters["floor_us"] = bareWall / count;
    state.counters["total_ratio"] = bareWall > 0 ? oursWall / bareWall : 0;
    state.counters["ours_cpu_us"] = oursCpu / count;
    state.counters["floor_cpu_us"] = bareCpu / count;
    state.counters["cpu_ratio"] = bareCpu > 0 ? oursCpu / bareCpu : 0;
    // One connection for every round trip, as the bare pair has: a new connection per call would show here.
    state.counters["connections"] = g_oursServer->connectionCount();
    state.counters["floor_connections"] = g_bareServer->connectionCount();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const auto scenario = tavrin::dev::DevJson::parse(R"({"procedures": {
        "set_app_context": {"body": null},
        "query_classes": {"body": [{"id": "c-1", "nom": "1ère A", "code": "1A"}, {"id": "c-2", "nom": "2ème B", "code": null},
                                   {"id": "c-3", "nom": "3ème A", "code": "3A"}]}}})");
    tavrin::dev::DevBackend oursServer;
    tavrin::dev::DevBackend bareServer;
    oursServer.setScenario(scenario);
    bareServer.setScenario(scenario);
    oursServer.start();
    bareServer.start();
    g_oursServer = &oursServer;
    g_bareServer = &bareServer;
    BackendClient::instance().initialize(QString::fromStdString(oursServer.baseUrl()), kKey);

    benchmark::RegisterBenchmark("Gateway.roundTripAgainstBarePair", gatewayAgainstBarePair)
        ->Unit(benchmark::kMicrosecond)
        ->MinTime(kMinSecondsPerRepetition)
        ->UseRealTime()
        ->Repetitions(kRepetitionsHere);
    bench::initialize(&argc, argv);
    bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const std::string name = "Gateway.roundTripAgainstBarePair";
    const std::vector<double> ratios = reporter.counterValues(name, "ratio");
    if (!ratios.empty()) {
        const double ratio = bench::median(ratios);
        const double ours = bench::median(reporter.counterValues(name, "ours_us"));
        const double bare = bench::median(reporter.counterValues(name, "floor_us"));
        const double cpuRatio = bench::median(reporter.counterValues(name, "cpu_ratio"));
        const double totalRatio = bench::median(reporter.counterValues(name, "total_ratio"));
        const auto [low, high] = std::minmax_element(ratios.begin(), ratios.end());
        const std::vector<double> connections = reporter.counterValues(name, "connections");
        const std::vector<double> floorConnections = reporter.counterValues(name, "floor_connections");
        const int most = int(*std::max_element(connections.begin(), connections.end()));
        const int floorMost = int(*std::max_element(floorConnections.begin(), floorConnections.end()));
        std::printf(
            "figure: %-26s ours %9.2f us   floor %9.2f us   ratio %.3f   (goal <= %.2f)%s   connections %d / %d   "
            "repetitions %.3f-%.3f over %zu   summed times %.3f   processor %.3f\n",
            "gateway round trip", ours, bare, ratio, kGoal, ratio <= kGoal && most == 1 ? "" : "  NOT MET", most, floorMost,
            *low, *high, ratios.size(), totalRatio, cpuRatio);
    }
    benchmark::Shutdown();
    BackendClient::instance().network().clearConnectionCache();
    oursServer.stop();
    bareServer.stop();
    return 0;
}

// ApiClient.rpc round trips (context step + procedure, decoded and shape-free) against the local stand-in on
// loopback, next to the same two POSTs sent by a bare QNetworkAccessManager to the same server. Reports the
// ratio of the two and the TCP connections each needed.
#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <cstdio>
#include <map>

#include "dev_backend.h"
#include "median_reporter.h"
#include "platform/backend_client.h"
#include "services/api_client.h"

using namespace tavrin;

namespace {

const QString kKey = QStringLiteral("bench-anon-key");

tavrin::dev::DevBackend* g_server = nullptr;

UserSession benchSession() {
    return UserSession{QStringLiteral("u-1"),         QStringLiteral("Professeur"), QStringLiteral("s-1"),
                       QStringLiteral("Jean Kabila"), QStringLiteral("École Démo"), std::nullopt};
}

void apiClientRpc(benchmark::State& state) {
    const UserSession session = benchSession();
    auto& api = ApiClient::instance();
    BackendClient::instance().network().clearConnectionCache();
    g_server->resetConnectionCount();
    for (auto _ : state) {
        const Json rows = QCoro::waitFor(api.rpc(QStringLiteral("query_classes"), Json::object(), session));
        benchmark::DoNotOptimize(rows.size());
    }
    state.counters["connections"] = g_server->connectionCount();
}

void barePostPair(benchmark::State& state) {
    QNetworkAccessManager network;
    const QString base = QString::fromStdString(g_server->baseUrl());
    auto post = [&](const QString& name, const QByteArray& body) {
        QNetworkRequest request(QUrl(base + QStringLiteral("/rest/v1/rpc/") + name));
        request.setRawHeader("apikey", kKey.toUtf8());
        request.setRawHeader("Authorization", "Bearer " + kKey.toUtf8());
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
        QNetworkReply* reply = network.post(request, body);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        if (!reply->isFinished()) loop.exec();
        const QByteArray bytes = reply->readAll();
        benchmark::DoNotOptimize(bytes.size());
        delete reply;
    };
    const QByteArray context = R"({"p_user_id":"u-1","p_role":"Professeur","p_school_id":"s-1"})";
    g_server->resetConnectionCount();
    for (auto _ : state) {
        post(QStringLiteral("set_app_context"), context);
        post(QStringLiteral("query_classes"), QByteArrayLiteral("{}"));
    }
    state.counters["connections"] = g_server->connectionCount();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    tavrin::dev::DevBackend server;
    server.setScenario(tavrin::dev::DevJson::parse(R"({"procedures": {
        "set_app_context": {"body": null},
        "query_classes": {"body": [{"id": "c-1", "nom": "1ère A", "code": "1A"}, {"id": "c-2", "nom": "2ème B", "code": null},
                                   {"id": "c-3", "nom": "3ème A", "code": "3A"}]}}})"));
    server.start();
    g_server = &server;
    BackendClient::instance().initialize(QString::fromStdString(server.baseUrl()), kKey);

    benchmark::RegisterBenchmark("ApiClient.rpc", apiClientRpc)
        ->Unit(benchmark::kMicrosecond)
        ->Repetitions(bench::kRepetitions);
    benchmark::RegisterBenchmark("BareQNetworkAccessManager.postPair", barePostPair)
        ->Unit(benchmark::kMicrosecond)
        ->Repetitions(bench::kRepetitions);
    bench::initialize(&argc, argv);
    bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double ours = reporter.time("ApiClient.rpc");
    const double bare = reporter.time("BareQNetworkAccessManager.postPair");
    if (ours > 0 && bare > 0) {
        // One connection for every round trip, as the bare pair has: a new connection per call would show here.
        const int connections = int(reporter.counter("ApiClient.rpc", "connections"));
        std::printf(
            "figure: %-26s ours %9.2f us   floor %9.2f us   ratio %.3f   (goal <= 1.10)%s   connections %d / %d\n",
            "gateway round trip", ours, bare, ours / bare, ours / bare <= 1.1 && connections == 1 ? "" : "  NOT MET",
            connections, int(reporter.counter("BareQNetworkAccessManager.postPair", "connections")));
    }
    benchmark::Shutdown();
    BackendClient::instance().network().clearConnectionCache();
    server.stop();
    return 0;
}

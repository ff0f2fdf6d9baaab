// ApiClient.rpc round trips (context step + procedure, decoded and shape-free) against the local stand-in on
// loopback, next to the same two POSTs sent by a bare QNetworkAccessManager to the same server. Reports the
// ratio of the two and the TCP connections each needed.
#include "dev_backend.h"
#include "platform/backend_client.h"
#include "services/api_client.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>

#include <iostream>
#include <map>

using namespace tavrin;

namespace {

const QString kKey = QStringLiteral("bench-anon-key");

tavrin::dev::DevBackend* g_server = nullptr;

UserSession benchSession() {
    return UserSession{QStringLiteral("u-1"), QStringLiteral("Professeur"), QStringLiteral("s-1"),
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

// Prints as usual and keeps each benchmark's mean real time for the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration) {
                auto& [sum, n] = m_times[run.run_name.function_name];
                sum += run.GetAdjustedRealTime();
                ++n;
            }
        }
    }
    double mean(const std::string& name) const {
        const auto it = m_times.find(name);
        return it == m_times.end() || it->second.second == 0 ? 0.0 : it->second.first / it->second.second;
    }

private:
    std::map<std::string, std::pair<double, int>> m_times;
};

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

    benchmark::RegisterBenchmark("ApiClient.rpc", apiClientRpc)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BareQNetworkAccessManager.postPair", barePostPair)->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double ours = reporter.mean("ApiClient.rpc");
    const double bare = reporter.mean("BareQNetworkAccessManager.postPair");
    if (ours > 0 && bare > 0) {
        std::cout << "ratio ApiClient.rpc / bare POST pair: " << ours / bare << "\n";
    }
    benchmark::Shutdown();
    BackendClient::instance().network().clearConnectionCache();
    server.stop();
    return 0;
}

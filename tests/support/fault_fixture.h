#pragma once
// The shared fault fixture: every screen model that loads or sends, put through one table of faults of the
// network and of the backend, against the stand-in over real HTTP with the settable clock and link monitor.
//
// A screen is described once (ScreenCase: how it is made, its good replies, the procedure a fault hits, the
// list it shows, what it does on a failure); the fixture runs it under every Fault and checks, for each:
//   - it ends: no busy or loading state left on, no crash;
//   - the notices shown are the ones the screen states for that failure (or none, where it stays silent);
//   - the offline copies stored by an earlier good load are never replaced, and a screen that keeps one
//     shows it again;
//   - no request is sent more often than a good load sends it;
//   - once the fault is gone the screen works again (loading again, or opened again when it loads once).
// Also: the fault on each request of the screen in turn (everyRequest), the screen closed while its request
// is under way (closedMidRequest), and the link going down and coming back in the middle of a load (linkDrop).
// Time limits run out on the settable clock; the stand-in holds the unanswered replies until released.
#include "kit/row_list_model.h"
#include "kit/screen_state.h"
#include "platform/error_text.h"
#include "screens/shared/shared_lists_fixture.h"

#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <memory>

namespace tavrin::test {

using namespace Qt::StringLiterals;

enum class Fault { Refused, NoAnswer, Html502, CutJson, WrongShape, FrenchError };

struct FaultInfo {
    Fault fault;
    const char* name;
};

inline const std::vector<FaultInfo>& allFaults() {
    static const std::vector<FaultInfo> faults{
        {Fault::Refused, "connection refused"},    {Fault::NoAnswer, "no answer"},
        {Fault::Html502, "HTML page, status 502"}, {Fault::CutJson, "cut-off JSON"},
        {Fault::WrongShape, "wrong shape"},         {Fault::FrenchError, "backend error in French"},
    };
    return faults;
}

// The message of the backend's refusal, with what French texts carry (accents, an apostrophe, guillemets).
inline const QString kFrenchRefusal = QStringLiteral("Accès refusé : l’année « 2025-2026 » est clôturée, réessayez après l'inscription");
// What the gateway makes of a failure with no usable reply, and of the backend's refusal.
inline const QString kNetworkText = QStringLiteral("AppException(NETWORK): Vérifiez votre connexion internet.");
inline const QString kNetworkMessage = QStringLiteral("Vérifiez votre connexion internet.");
inline QString refusalText() { return QStringLiteral("AppException(UNKNOWN): ") + kFrenchRefusal; }

// The reply of `good` turned into the fault (Refused and NoAnswer aside, the reply the stand-in sends).
inline dev::DevJson faultyReply(Fault fault, const dev::DevJson& good) {
    const dev::DevJson body = good.is_object() ? good.value("body", dev::DevJson(nullptr)) : dev::DevJson(nullptr);
    switch (fault) {
    case Fault::Refused:
        return good;
    case Fault::NoAnswer:
        return {{"never", true}};
    case Fault::Html502:
        return {{"status", 502},
                {"raw", "<!DOCTYPE html><html><head><title>502 Bad Gateway</title></head>"
                        "<body><h1>Bad Gateway</h1><p>nginx</p></body></html>"},
                {"content_type", "text/html"}};
    case Fault::CutJson: {
        std::string text = body.is_structured() ? body.dump() : std::string();
        if (text.size() < 4) text = R"([{"id":"r1","nom":"6ème A","name":"Awa"}])";
        size_t cut = text.size() * 3 / 5;
        while (cut > 1 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;  // whole letters only
        return {{"status", 200}, {"raw", text.substr(0, cut)}, {"content_type", "application/json"}};
    }
    case Fault::WrongShape:
        if (body.is_array()) return {{"body", {{"message", "ok"}, {"data", {{"rows", 2}}}}}};
        if (body.is_object()) return {{"body", dev::DevJson::array({1, "deux", nullptr})}};
        return {{"body", {{"inattendu", true}}}};
    case Fault::FrenchError:
        return {{"status", 400},
                {"error", {{"code", "P0001"}, {"message", kFrenchRefusal.toStdString()}, {"details", nullptr},
                           {"hint", nullptr}}}};
    }
    return good;
}

// An address where nothing listens: connecting is refused.
inline QString refusingUrl() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0)) return QStringLiteral("http://127.0.0.1:9");
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("http://127.0.0.1:%1").arg(port);
}

// What a screen shows on a failure: the notices ("message|#colour") expected for each fault.
using Expect = std::function<QStringList(Fault)>;

// The same notice whatever failed.
inline Expect noticeAlways(const QString& text, const QString& colour = errorColour()) {
    return [=](Fault) { return QStringList{text + u'|' + colour}; };
}
// A fixed start followed by the error's text form; `shapeText` is that form for a reply of the wrong shape.
inline Expect noticeWithError(const QString& start, const QString& shapeText = kNetworkText,
                              const QString& colour = errorColour()) {
    return [=](Fault f) {
        const QString error = f == Fault::FrenchError ? refusalText() : f == Fault::WrongShape ? shapeText : kNetworkText;
        return QStringList{start + error + u'|' + colour};
    };
}
// The error's own message (the backend's, or the gateway's "check your connection").
inline Expect noticeOfMessage(const QString& shapeMessage = kNetworkMessage, const QString& colour = errorColour()) {
    return [=](Fault f) {
        const QString message = f == Fault::FrenchError ? kFrenchRefusal : f == Fault::WrongShape ? shapeMessage : kNetworkMessage;
        return QStringList{message + u'|' + colour};
    };
}
// A form's send: the failure's notice, except for a reply of the wrong shape, which a send does not read (so
// it is a success).
inline Expect sendNotice(Expect failure, const QString& success) {
    return [=](Fault f) {
        if (f == Fault::WrongShape) return success.isEmpty() ? QStringList() : QStringList{success + u'|' + successColour()};
        return failure(f);
    };
}
// A failure reported to the opener: a fixed start and the error's text form.
inline Expect reported(const QString& start, const QString& shapeText = kNetworkText) {
    return [=](Fault f) {
        const QString error = f == Fault::FrenchError ? refusalText() : f == Fault::WrongShape ? shapeText : kNetworkText;
        return QStringList{start + error + u"|reported"_s};
    };
}
// No notice at all.
inline Expect silence() {
    return [](Fault) { return QStringList(); };
}

// Inside a form's act: waits until the screen's load has ended (loading and busy off).
inline bool loaded(ScreenState& screen) {
    const bool ok = waitUntil([&] { return !screen.loading() && !screen.busy(); }, 15000);
    settle();
    return ok;
}

struct FaultFixture;

struct ScreenCase {
    QString name = {};
    QString role = {};
    // A new screen model with its subject set (not started).
    std::function<std::unique_ptr<ScreenState>()> make = {};
    // The good replies of every procedure the screen calls.
    dev::DevJson procedures = dev::DevJson::object();
    // The procedure the fault hits.
    std::string faulted = {};
    // The list property shown (a RowListModel); a good load fills it.
    const char* list = nullptr;
    // What a failure shows.
    Expect expect = {};
    // What loads or sends: by default start(); for a form, what fills and sends it.
    std::function<void(ScreenState&)> act = {};
    // The screen keeps an offline copy, and shows it when the request fails.
    bool keepsCopy = false;
    // The invokable that loads again on the same screen; empty: the screen loads once, it is opened again.
    const char* again = nullptr;
    // Notices of a good run (a sent form's success); empty for a load.
    QStringList goodNotices = {};
    // The stand-in's tables, when the screen reads one.
    dev::DevJson tables = dev::DevJson::object();
    // The screen's own progress flags (bool properties), beside loading and busy.
    std::vector<const char*> pending = {};
    // A refused connection fails an earlier request of the load than the faulted one (so `expect` tells
    // what that failure shows, and the copy is not reached).
    bool refusalStopsEarlier = false;
    // A sheet that reports its failures to its opener through this signal (a text argument) instead of a
    // notice: what it reports counts as its notices ("text|reported").
    const char* failureSignal = nullptr;
    // A text property where the screen shows its failure in place (empty when it loaded).
    const char* failureText = nullptr;
    // Procedures a failure may ask again (a payment whose answer was lost shows the balance again).
    std::vector<std::string> mayAskAgain = {};
    // For a form: what loads and fills it before the fault comes (then `act` sends, under the fault, and
    // once the fault is gone sends again on the same screen).
    std::function<void(ScreenState&)> setup = {};
    // What the user has put into the form (its step, texts and choices), as one text: a failed send keeps it
    // as it was before the send.
    std::function<QString(ScreenState&)> form = {};
    // Preference keys the screen itself writes on a failure (the sign-in's count of failed attempts): not
    // stored copies, so not counted as replaced.
    QStringList ownKeys = {};
    // What else must hold once a fault has ended: empty when it does, else what is wrong.
    std::function<QString(const FaultFixture&, ScreenState&, Fault)> afterFailure = {};
    // When the screen is at rest, where loading and busy off do not tell it (a form that stays submitting
    // after its success until its opener closes it, a sheet the screen opened).
    std::function<bool(ScreenState&)> atRest = {};
};

struct FaultFixture : SharedListsFixture {
    // The rows shown in a screen's list.
    static int shownRows(ScreenState& screen, const char* list) {
        if (!list) return 0;
        auto* model = screen.property(list).value<RowListModel*>();
        return model ? model->count() : -1;
    }
    std::vector<const char*> m_pending;  // the progress flags of the screen under test
    std::function<bool(ScreenState&)> m_atRest;
    QStringList m_ownKeys;  // preference keys the screen under test writes itself
    bool idle(const ScreenState& screen) const {
        if (m_atRest) return m_atRest(const_cast<ScreenState&>(screen));
        if (screen.loading() || screen.busy()) return false;
        for (const char* flag : m_pending)
            if (screen.property(flag).toBool()) return false;
        return true;
    }
    // What the screen under test reported through its failure signal.
    std::unique_ptr<QSignalSpy> m_reported;
    std::unique_ptr<ScreenState> made(const ScreenCase& c) {
        auto screen = c.make();
        m_reported.reset();
        if (c.failureSignal) m_reported = std::make_unique<QSignalSpy>(screen.get(), c.failureSignal);
        return screen;
    }
    // The notices shown (drained on the settable clock), then what the screen reported.
    QStringList shown() {
        QStringList out = drainNotices();
        if (m_reported) {
            for (const QList<QVariant>& args : *m_reported) out << args.value(0).toString() + u"|reported"_s;
            m_reported->clear();
        }
        return out;
    }
    // The stored copies whose value differs from `before`, or that are gone. A copy saved again with the same
    // content (by a request that went through) changes only its date ("KEY_date"), which is not counted.
    QString changedKeys(const QHash<QString, PrefValue>& before) const {
        QStringList out;
        for (auto it = m_prefs->entries.cbegin(); it != m_prefs->entries.cend(); ++it) {
            if (m_ownKeys.contains(it.key())) continue;
            if (before.contains(it.key()) && before.value(it.key()) == it.value()) continue;
            if (it.key().endsWith(u"_date"_s)) {
                const QString copy = it.key().chopped(5);
                if (before.contains(copy) && before.value(copy) == m_prefs->entries.value(copy)) continue;
            }
            out << it.key();
        }
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            if (!m_prefs->entries.contains(it.key()) && !m_ownKeys.contains(it.key())) out << u"-"_s + it.key();
        return out.join(u", "_s);
    }
    // Requests of the app under way (its network replies are children of its network manager).
    static int runningReplies() {
        int n = 0;
        for (QNetworkReply* reply : BackendClient::instance().network().findChildren<QNetworkReply*>())
            n += reply->isRunning() ? 1 : 0;
        return n;
    }
    // Replies the app's network layer has finished (answered, failed or aborted) since the last clearCounts.
    int m_finished = 0;
    QMetaObject::Connection m_finishWatch;
    void clearCounts() {
        m_backend.clearRequests();
        m_finished = 0;
    }
    // Waits until the screen is idle, some exchange has ended and none is under way (twice in a row, with
    // the queued resumptions between).
    bool quiet(const ScreenState& screen) const { return idle(screen) && m_finished > 0 && runningReplies() == 0; }
    bool waitIdle(ScreenState& screen, int ms = 15000) {
        auto quiet = [&] { return this->quiet(screen); };
        for (int round = 0; round < 200; ++round) {
            if (!waitUntil(quiet, ms)) return false;
            settle();
            if (quiet()) return true;
        }
        return false;
    }
    // What a request asks: the procedure's name, or "functions/NAME" for a backend function.
    static std::string nameOf(const dev::RecordedRequest& r) {
        static const std::string functions = "/functions/v1/";
        if (!r.procedure().empty()) return r.procedure();
        if (r.method == "POST" && r.path.starts_with(functions)) return "functions/" + r.path.substr(functions.size());
        return {};
    }
    std::vector<std::string> askedNames() const {
        std::vector<std::string> out;
        for (const auto& r : m_backend.requests())
            if (std::string name = nameOf(r); !name.empty()) out.push_back(std::move(name));
        return out;
    }
    int countOf(const std::string& procedure) const {
        int n = 0;
        for (const auto& name : askedNames()) n += name == procedure ? 1 : 0;
        return n;
    }
    int requestCount() const { return int(m_backend.requests().size()); }
    // The requests received, less those of the procedures a failure may ask again.
    int countedRequests(const ScreenCase& c) const {
        if (c.mayAskAgain.empty()) return requestCount();
        int n = 0;
        for (const auto& r : m_backend.requests())
            if (std::find(c.mayAskAgain.begin(), c.mayAskAgain.end(), nameOf(r)) == c.mayAskAgain.end()) ++n;
        return n;
    }

    // The replies of `procedures`; a name "functions/NAME" gives the reply of the backend function NAME.
    void setScenario(const ScreenCase& c, const dev::DevJson& procedures) {
        dev::DevJson all = dev::DevJson::object();
        dev::DevJson functions = dev::DevJson::object();
        for (const auto& [name, reply] : procedures.items()) {
            if (name.starts_with("functions/")) functions[name.substr(10)] = reply;
            else all[name] = reply;
        }
        all["set_app_context"] = {{"body", nullptr}};
        m_backend.setScenario({{"procedures", all}, {"functions", functions}, {"tables", c.tables}});
    }

    // The screen's good replies with `fault` on its faulted request; a refused connection points the client at
    // an address where nothing listens (restoreBackend puts the stand-in back).
    void putFault(const ScreenCase& c, Fault fault) {
        dev::DevJson procedures = c.procedures;
        procedures[c.faulted] = faultyReply(fault, c.procedures[c.faulted]);
        setScenario(c, procedures);
        if (fault == Fault::Refused) BackendClient::instance().initialize(refusingUrl(), QStringLiteral("public-key"));
    }
    void begin(const ScreenCase& c) {
        m_pending = c.pending;
        m_atRest = c.atRest;
        m_ownKeys = c.ownKeys;
        resetAll(c.role, c.procedures);
        setScenario(c, c.procedures);
        QObject::disconnect(m_finishWatch);
        m_finishWatch = QObject::connect(&BackendClient::instance().network(), &QNetworkAccessManager::finished,
                                         [this] { ++m_finished; });
        clearCounts();
    }
    static void act(const ScreenCase& c, ScreenState& screen) {
        if (c.act)
            c.act(screen);
        else
            screen.start();
    }
    void restoreBackend() {
        m_backend.releaseWaiting();
        BackendClient::instance().initialize(QString::fromStdString(m_backend.baseUrl()), QStringLiteral("public-key"));
    }
    // Lets a screen under the no-answer fault run into its time limits (on the settable clock).
    void runOutTimeLimits(ScreenState& screen, const std::string& faulted) {
        int seen = 0;
        for (int round = 0; round < 4 && !quiet(screen); ++round) {
            waitUntil([&] { return quiet(screen) || countOf(faulted) > seen; }, 5000);
            if (quiet(screen)) break;
            // The other requests answer long before a time limit runs out: let them end first.
            const int hung = countOf(faulted) - seen;
            waitUntil([&] { return runningReplies() <= hung; }, 5000);
            seen = countOf(faulted);
            settle();
            advanceClock(std::chrono::seconds(31));
            settle();
        }
    }

    // Once the fault is gone, with the good replies: the same screen loads or sends again. A form the fault let
    // through (it is no longer as the user left it: sent and closed) is opened and filled again first.
    bool runAgain(const ScreenCase& c, std::unique_ptr<ScreenState>& screen, const QString& formBefore) {
        setScenario(c, c.procedures);
        if (c.setup && c.form && c.form(*screen) != formBefore) {
            screen = made(c);
            c.setup(*screen);
            if (!waitIdle(*screen)) return false;
        }
        clearCounts();
        m_notices.clear();
        if (c.setup) {
            act(c, *screen);
        } else if (c.again) {
            if (!QMetaObject::invokeMethod(screen.get(), c.again)) return false;
        } else {
            screen = made(c);
            act(c, *screen);
        }
        return true;
    }
    // The fault ends as a success: what it shows is a success notice.
    static bool readsAsSuccess(const ScreenCase& c, Fault fault) {
        const QStringList notices = c.expect(fault);
        return std::any_of(notices.begin(), notices.end(), [](const QString& n) { return n.endsWith(successColour()); });
    }

    struct GoodRun {
        int rows = 0;
        int faultedCount = 0;
        int requests = 0;
        std::map<std::string, int> perProcedure;  // what the load (or the send) asked, how often
    };
    // One good load: what it shows and sends.
    bool goodRun(const ScreenCase& c, GoodRun& out) {
        clearCounts();
        m_notices.clear();
        auto screen = made(c);
        if (c.setup) {
            c.setup(*screen);
            if (!waitIdle(*screen)) return false;
        }
        if (c.setup) clearCounts();
        act(c, *screen);
        if (!waitIdle(*screen)) return false;
        waitUntil([&] { return countOf(c.faulted) > 0; }, 5000);
        settle();
        const QStringList notices = shown();
        if (notices != c.goodNotices) {
            qWarning() << c.name << "good run notices" << notices;
            return false;
        }
        out.rows = shownRows(*screen, c.list);
        out.faultedCount = countOf(c.faulted);
        out.requests = requestCount();
        for (const std::string& name : askedNames())
            if (name != "set_app_context") ++out.perProcedure[name];
        const bool ok = out.faultedCount > 0 && (!c.list || out.rows > 0);
        if (!ok) qWarning() << c.name << "good run: rows" << out.rows << "faulted requests" << out.faultedCount;
        return ok;
    }

    // The screen under one fault, then again once the fault is gone.
    void runFault(const ScreenCase& c, Fault fault) {
        begin(c);
        GoodRun good;
        QVERIFY2(goodRun(c, good), "a good load shows rows and sends the faulted request");
        const auto storedBefore = m_prefs->entries;

        m_notices.clear();
        auto screen = made(c);
        if (c.setup) {
            c.setup(*screen);
            QVERIFY(waitIdle(*screen));
            QCOMPARE(shown().join(u'\n'), QString());
        }
        clearCounts();
        m_notices.clear();
        putFault(c, fault);

        const QString formBefore = c.form ? c.form(*screen) : QString();
        act(c, *screen);
        if (fault == Fault::NoAnswer) runOutTimeLimits(*screen, c.faulted);
        const bool ended = waitIdle(*screen);
        restoreBackend();
        QVERIFY2(ended, "the screen ends its loading or busy state");
        QCOMPARE(shown().join(u'\n'), c.expect(fault).join(u'\n'));
        // A failed send keeps the form as the user left it (a fault that reads as a success closes it).
        if (c.form && !readsAsSuccess(c, fault)) QCOMPARE(c.form(*screen), formBefore);
        if (c.afterFailure) {
            const QString wrong = c.afterFailure(*this, *screen, fault);
            QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        }
        QVERIFY2(countOf(c.faulted) <= good.faultedCount, "the faulted request is not sent again");
        QVERIFY2(countedRequests(c) <= good.requests, "no more requests than a good load");
        QVERIFY2(changedKeys(storedBefore).isEmpty(),
                 qPrintable(u"the stored copies stay as the good load left them: "_s + changedKeys(storedBefore)));
        if (c.failureText) QVERIFY2(!screen->property(c.failureText).toString().isEmpty(), "the failure is shown in place");
        // (A refused connection fails the requests before the faulted one as well.)
        if (c.keepsCopy && !(fault == Fault::Refused && c.refusalStopsEarlier)) QCOMPARE(shownRows(*screen, c.list), good.rows);

        // The fault is gone: the screen works again.
        QVERIFY(runAgain(c, screen, formBefore));
        QVERIFY(waitIdle(*screen));
        waitUntil([&] { return countOf(c.faulted) >= good.faultedCount; }, 5000);
        settle();
        QCOMPARE(shown().join(u'\n'), c.goodNotices.join(u'\n'));
        QCOMPARE(shownRows(*screen, c.list), good.rows);
        QCOMPARE(countOf(c.faulted), good.faultedCount);
        if (c.failureText) QCOMPARE(screen->property(c.failureText).toString(), QString());
    }

    // The link goes down and comes back while the faulted request is under way. With `cut`, the request dies
    // with the link (an empty 503, as when the connection drops); without it, its answer comes after all.
    void runLinkDrop(const ScreenCase& c, bool cut) {
        begin(c);
        GoodRun good;
        QVERIFY2(goodRun(c, good), "a good load shows rows and sends the faulted request");
        const auto storedBefore = m_prefs->entries;

        m_notices.clear();
        auto screen = made(c);
        if (c.setup) {
            c.setup(*screen);
            QVERIFY(waitIdle(*screen));
        }
        clearCounts();
        m_notices.clear();
        dev::DevJson procedures = c.procedures;
        dev::DevJson held = c.procedures[c.faulted];
        held[cut ? "never" : "hold"] = true;
        procedures[c.faulted] = held;
        setScenario(c, procedures);

        const QString formBefore = c.form ? c.form(*screen) : QString();
        act(c, *screen);
        QVERIFY(waitUntil([&] { return countOf(c.faulted) > 0; }, 10000));
        settle();
        m_links->setLinks({LinkType::None});
        settle();
        if (cut) m_backend.releaseWaiting();
        m_links->setLinks({LinkType::Wifi});
        settle();
        // A hold released now answers as written; one already let go waits for nothing.
        m_backend.releaseWaiting();
        QVERIFY(waitIdle(*screen));
        const QStringList notices = shown();
        if (cut) {
            QCOMPARE(notices.join(u'\n'), c.expect(Fault::Html502).join(u'\n'));
            QVERIFY2(changedKeys(storedBefore).isEmpty(), qPrintable(changedKeys(storedBefore)));
            if (c.afterFailure) {
                const QString wrong = c.afterFailure(*this, *screen, Fault::Html502);
                QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
            }
            if (c.keepsCopy) QCOMPARE(shownRows(*screen, c.list), good.rows);
        } else {
            QCOMPARE(notices.join(u'\n'), c.goodNotices.join(u'\n'));
            QCOMPARE(shownRows(*screen, c.list), good.rows);
        }
        QCOMPARE(countOf(c.faulted), good.faultedCount);

        // Back online for good: loading again works.
        QVERIFY(runAgain(c, screen, formBefore));
        QVERIFY(waitIdle(*screen));
        waitUntil([&] { return countOf(c.faulted) >= good.faultedCount; }, 5000);
        settle();
        QCOMPARE(shown().join(u'\n'), c.goodNotices.join(u'\n'));
        QCOMPARE(shownRows(*screen, c.list), good.rows);
    }

    // The fault on each request the screen makes in turn (not only the one its notice is about): it still
    // ends, shows no success for a failure and at most one notice, asks nothing more often than a good load,
    // keeps every stored copy, and works again once the fault is gone.
    void runEveryRequest(const ScreenCase& c, Fault fault) {
        begin(c);
        GoodRun good;
        QVERIFY2(goodRun(c, good), "a good load shows rows and sends the faulted request");
        for (const auto& [name, goodCount] : good.perProcedure) {
            const QByteArray what = QByteArray("fault on ") + name.c_str();
            const auto storedBefore = m_prefs->entries;
            m_notices.clear();
            auto screen = made(c);
            if (c.setup) {
                c.setup(*screen);
                QVERIFY2(waitIdle(*screen), what);
                shown();
            }
            clearCounts();
            m_notices.clear();
            dev::DevJson procedures = c.procedures;
            procedures[name] = faultyReply(fault, c.procedures.value(name, dev::DevJson{{"body", nullptr}}));
            setScenario(c, procedures);
            const QString formBefore = c.form ? c.form(*screen) : QString();
            act(c, *screen);
            if (fault == Fault::NoAnswer) runOutTimeLimits(*screen, name);
            const bool ended = waitIdle(*screen);
            restoreBackend();
            QVERIFY2(ended, what + ": the screen ends its loading or busy state");
            QStringList notices = shown();
            // A form whose send went through says so first; what fails after it (loading the list again) is
            // a failure of its own.
            if (c.setup && name != c.faulted && notices.mid(0, int(c.goodNotices.size())) == c.goodNotices)
                notices = notices.mid(int(c.goodNotices.size()));
            QVERIFY2(notices.size() <= 1, what + ": " + notices.join(u'/').toUtf8());
            if (fault != Fault::WrongShape)
                for (const QString& n : notices)
                    QVERIFY2(!n.endsWith(successColour()), what + ": a success shown for a failure: " + n.toUtf8());
            for (const auto& [asked, count] : good.perProcedure)
                if (std::find(c.mayAskAgain.begin(), c.mayAskAgain.end(), asked) == c.mayAskAgain.end())
                    QVERIFY2(countOf(asked) <= count, what + ": " + asked.c_str() + " asked again");
            for (auto it = storedBefore.cbegin(); it != storedBefore.cend(); ++it)
                QVERIFY2(m_prefs->entries.contains(it.key()), what + ": stored copy lost: " + it.key().toUtf8());

            QVERIFY2(runAgain(c, screen, formBefore), what);
            QVERIFY2(waitIdle(*screen), what);
            QCOMPARE(shown().join(u'\n'), c.goodNotices.join(u'\n'));
            QCOMPARE(shownRows(*screen, c.list), good.rows);
        }
    }

    // The screen closes while its request is under way; the answer (or the time limit) comes after. Nothing
    // crashes and nothing is shown for the closed screen.
    void runClosedMidRequest(const ScreenCase& c, bool timedOut) {
        begin(c);
        GoodRun good;
        QVERIFY2(goodRun(c, good), "a good load shows rows and sends the faulted request");
        m_notices.clear();
        auto screen = made(c);
        if (c.setup) {
            c.setup(*screen);
            QVERIFY(waitIdle(*screen));
            shown();
        }
        clearCounts();
        m_notices.clear();
        dev::DevJson procedures = c.procedures;
        dev::DevJson held = c.procedures[c.faulted];
        held[timedOut ? "never" : "hold"] = true;
        procedures[c.faulted] = held;
        setScenario(c, procedures);
        act(c, *screen);
        QVERIFY(waitUntil([&] { return countOf(c.faulted) > 0; }, 10000));
        settle();
        screen.reset();
        m_reported.reset();
        settle();
        if (timedOut) advanceClock(std::chrono::seconds(31));
        m_backend.releaseWaiting();
        QVERIFY(waitUntil([&] { return runningReplies() == 0; }, 15000));
        settle();
        QCOMPARE(shown().join(u'\n'), QString());
    }

    // The rows of the table: every screen under every fault.
    static void faultRows(const std::vector<ScreenCase>& cases) {
        QTest::addColumn<int>("screen");
        QTest::addColumn<int>("fault");
        for (int s = 0; s < int(cases.size()); ++s)
            for (const FaultInfo& f : allFaults())
                QTest::addRow("%s, %s", qPrintable(cases[s].name), f.name) << s << int(f.fault);
    }
    static void everyRequestRows(const std::vector<ScreenCase>& cases) {
        QTest::addColumn<int>("screen");
        QTest::addColumn<int>("fault");
        for (int s = 0; s < int(cases.size()); ++s)
            for (const FaultInfo& f : allFaults())
                if (f.fault != Fault::Refused)  // a refused connection fails every request at once (see faults)
                    QTest::addRow("%s, %s", qPrintable(cases[s].name), f.name) << s << int(f.fault);
    }
    static void closedRows(const std::vector<ScreenCase>& cases) {
        QTest::addColumn<int>("screen");
        QTest::addColumn<bool>("timedOut");
        for (int s = 0; s < int(cases.size()); ++s) {
            QTest::addRow("%s, answered after", qPrintable(cases[s].name)) << s << false;
            QTest::addRow("%s, timed out after", qPrintable(cases[s].name)) << s << true;
        }
    }
    static void linkRows(const std::vector<ScreenCase>& cases) {
        QTest::addColumn<int>("screen");
        QTest::addColumn<bool>("cut");
        for (int s = 0; s < int(cases.size()); ++s) {
            QTest::addRow("%s, answer after the link is back", qPrintable(cases[s].name)) << s << false;
            QTest::addRow("%s, request lost with the link", qPrintable(cases[s].name)) << s << true;
        }
    }
};

// The test slots of a fault program, written once: a program derives from it, gives its table of screens and
// ends with QTEST_MAIN. Each table runs every screen under every fault (faults), the fault on each of its
// requests in turn (everyRequest), the screen closed mid-request (closedMidRequest) and the link dropping
// mid-load (linkDrop).
class FaultTableTest : public QObject, protected FaultFixture {
    Q_OBJECT

protected:
    // The program's table of screens.
    virtual const std::vector<ScreenCase>& screens() const = 0;

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(startBackend());
        Clock::instance().setFake(utc(2026, 3, 5, 9, 0));  // a Thursday
    }
    void cleanup() {
        restoreBackend();
        stopWatching();
    }
    void cleanupTestCase() { Clock::instance().setReal(); }

    void faults_data() { faultRows(screens()); }
    void faults() {
        QFETCH(int, screen);
        QFETCH(int, fault);
        runFault(screens()[screen], Fault(fault));
    }

    void everyRequest_data() { everyRequestRows(screens()); }
    void everyRequest() {
        QFETCH(int, screen);
        QFETCH(int, fault);
        runEveryRequest(screens()[screen], Fault(fault));
    }

    void closedMidRequest_data() { closedRows(screens()); }
    void closedMidRequest() {
        QFETCH(int, screen);
        QFETCH(bool, timedOut);
        runClosedMidRequest(screens()[screen], timedOut);
    }

    void linkDrop_data() { linkRows(screens()); }
    void linkDrop() {
        QFETCH(int, screen);
        QFETCH(bool, cut);
        runLinkDrop(screens()[screen], cut);
    }
};

// Two good rows that every list reader finds something in (ids, names, classes, students, dates).
inline dev::DevJson universalRows() {
    return dev::DevJson::parse(R"([
      {"id":"r1","nom":"6ème A","name":"Awa Mbuyi","full_name":"Awa Mbuyi","student_id":"e1","student_name":"Awa Mbuyi",
       "class_id":"c1","class_name":"6ème A","classe_id":"c1","matricule":"M-01","status":"active","role":"Surveillant",
       "title":"Réunion","titre":"Réunion","message":"Bonjour","body":"Bonjour","created_at":"2026-03-05T08:00:00Z",
       "date":"2026-03-05","start_time":"08:00","end_time":"09:00","day_of_week":4,"subject_name":"Français",
       "matiere":"Français","amount":50000,"montant":50000},
      {"id":"r2","nom":"5ème B","name":"Paul Ilunga","full_name":"Paul Ilunga","student_id":"e2","student_name":"Paul Ilunga",
       "class_id":"c2","class_name":"5ème B","classe_id":"c2","matricule":"M-02","status":"active","role":"Surveillant",
       "title":"Sortie","titre":"Sortie","message":"Rappel","body":"Rappel","created_at":"2026-03-05T09:00:00Z",
       "date":"2026-03-05","start_time":"09:00","end_time":"10:00","day_of_week":4,"subject_name":"Maths",
       "matiere":"Maths","amount":30000,"montant":30000}
    ])");
}
inline dev::DevJson rowsReply(dev::DevJson rows = universalRows()) { return {{"body", std::move(rows)}}; }

}  // namespace tavrin::test

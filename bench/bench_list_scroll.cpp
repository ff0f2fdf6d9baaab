// Long lists while they scroll: the discipline history on one busy day of a 10,000-row offline copy (1,000
// cards shown) and the cashier's day of payments (1,000 students), each scrolled from the top to the end a
// fixed number of pixels per frame, against two floors scrolled the same way in the same window: the fair
// floor (the same list, each card's visible texts, frame, badge and icons drawn by plain Qt Quick items with
// no logic) and the plain floor (a rectangle and one line of text a delegate, the cards' mean height). Each
// frame's time runs from the scroll step (which moves the list: the cards that come into view are made for
// that frame) to its swap (QQuickWindow::frameSwapped). Per list: the 95th percentile and the slowest frame
// of each pass, the median of the passes (--runs N, 5 by default, after one warm-up pass of each; --step PX
// per frame, 96 by default). A list and its floors stay in the window together (the ones not measured
// hidden) and their passes take turns, so that the shared machine's changing load falls on all alike.
// Goals, against the fair floor: the 95th percentile <= kP95Goal, the slowest frame <= kSlowestGoal; the
// ratios to the plain floor are printed for the record.
// TAVRIN_BENCH_SCREENSHOTS=<folder> saves the first screen of each list there (to compare delegates by eye).
// Each frame is also split into its phases (making the cards, synchronising the scene, recording its drawing,
// the swap, where the software renderer rasterises it), printed as records: where the frame's time goes.
// --text-floor also takes turns with a floor whose plain delegates carry only a history card's texts, and
// prints the history against it, and it against the plain floor, as records (no goal).
#include <qcoro/qcorotask.h>

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/clock.h"
#include "core/json.h"
#include "dev_backend.h"
#include "platform/backend_client.h"
#include "platform/link_monitor.h"
#include "platform/preferences_store.h"
#include "platform/secure_store.h"
#include "routing/page_stack.h"
#include "screens/shared/discipline_history_screen.h"
#include "services/auth_notifier.h"
#include "services/cache_service.h"
#include "services/connectivity_service.h"
#include "services/secure_storage_service.h"

using namespace tavrin;

namespace {

const QString kSchool = QStringLiteral("5c2e9f0a-0d6b-4e43-9a59-000000000001");
const QString kDirectorId = QStringLiteral("5c2e9f0a-0d6b-4e43-9a59-100000000004");
const QString kCashierId = QStringLiteral("5c2e9f0a-0d6b-4e43-9a59-100000000006");
// The busy day, in Kinshasa time; the clock stands at 10:00 UTC (11:00 in Kinshasa) on it.
const QDate kBusyDay(2026, 3, 4);
constexpr int kCards = 1000;
constexpr int kCopyRows = 10000;
// Against the fair floor: the 95th percentile of a pass's frames, and its slowest frame.
constexpr double kP95Goal = 1.2;
constexpr double kSlowestGoal = 1.5;

QString sessionText(const QString& userId, const QString& role, const QString& name) {
    return QStringLiteral(
               R"({"userId":"%1","role":"%2","schoolId":"%3","fullName":"%4","schoolName":"Complexe Scolaire Démo","matricule":null})")
        .arg(userId, role, kSchool, name);
}

class BenchSecureStore : public SecureStore {
public:
    QString session;
    QCoro::Task<SecureReadResult> read(QString key) override {
        SecureReadResult result = key == QLatin1String("user_session") && !session.isEmpty()
                                      ? SecureReadResult::found(session)
                                      : SecureReadResult::notFound();
        co_return result;
    }
    QCoro::Task<> write(QString key, QString value) override {
        if (key == QLatin1String("user_session")) session = value;
        co_return;
    }
    QCoro::Task<> remove(QString key) override {
        if (key == QLatin1String("user_session")) session.clear();
        co_return;
    }
};

class BenchLink : public LinkMonitor {
public:
    bool up = true;
    QCoro::Task<LinkTypes> currentLinks() override {
        LinkTypes links{up ? LinkType::Wifi : LinkType::None};
        co_return links;
    }
};

// 10,000 rows of "query_discipline_logs": kCards on the busy day, the others on the 27 days before it.
Json disciplineRows() {
    static const char* types[] = {"Retard", "Convocation", "Renvoi", "Exclusion"};
    static const char* classes[] = {"1ère A", "2ème B", "3ème A", "4ème C"};
    Json rows = Json::array();
    for (int i = 0; i < kCopyRows; ++i) {
        const QDate day = i < kCards ? kBusyDay : kBusyDay.addDays(-1 - i % 27);
        char id[40];
        std::snprintf(id, sizeof id, "d%07d-0000-4000-8000-%012d", i, i);
        char student[40];
        std::snprintf(student, sizeof student, "f%07d-0000-4000-8000-000000000001", i % 400);
        char createdAt[48];
        std::snprintf(createdAt, sizeof createdAt, "%04d-%02d-%02dT%02d:%02d:00.123456+00:00", day.year(), day.month(),
                      day.day(), 6 + i % 12, i % 60);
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

// The stand-in's replies for the cashier: one day of kCards students, one to three tranches each.
std::string cashierScenario() {
    static const char* classes[] = {"1ère A", "2ème B", "3ème A", "4ème C"};
    Json day = Json::array();
    for (int i = 0; i < kCards; ++i) {
        Json tranches = Json::array();
        for (int t = 0; t <= i % 3; ++t) {
            char payment[40];
            std::snprintf(payment, sizeof payment, "p%07d-0000-4000-8000-%012d", i, t);
            const bool full = (i + t) % 2 == 0;
            tranches.push_back(Json{{"payment_id", payment},
                                    {"tranche_name", std::to_string(t + 1) + (t == 0 ? "ère Tranche" : "ème Tranche")},
                                    {"is_fully_paid", full},
                                    {"amount_paid", full ? Json(150) : Json("50")},
                                    {"total_paid_so_far", full ? Json(150) : Json("950,50")},
                                    {"amount_due", full ? Json(150) : Json("1 200,50")}});
        }
        char student[40];
        std::snprintf(student, sizeof student, "f%07d-0000-4000-8000-000000000001", i);
        day.push_back(Json{{"student_id", student},
                           {"student_name", "Élève Numéro " + std::to_string(i) + " Kalala"},
                           {"class_nom", classes[i % 4]},
                           {"tranches", std::move(tranches)}});
    }
    Json scenario = {
        {"procedures",
         {{"set_app_context", {{"body", nullptr}}}, {"get_payments_by_date", {{"default", {{"body", day}}}}}}}};
    return scenario.dump();
}

// One list in the window: what QML to show, and the ListView inside it.
struct Case {
    const char* name;
    QByteArray qml;
    const char* listName;
};

QByteArray screenPage(const char* type) {
    return QByteArray("import QtQuick\nimport QtQuick.Controls\nimport Tavrin\n") + type +
           " { anchors.fill: parent }\n";
}

// A floor's page: a bare ListView of kCards delegates.
QByteArray floorList(const QByteArray& delegate) {
    return QByteArrayLiteral("import QtQuick\nListView {\n    objectName: \"floorList\"\n    anchors.fill: parent\n"
                             "    clip: true\n    model: ") +
           QByteArray::number(kCards) + QByteArrayLiteral("\n    delegate: ") + delegate + QByteArrayLiteral("\n}\n");
}

QByteArray floorPage(qreal delegateHeight) {
    return floorList(QByteArrayLiteral(R"(Rectangle {
        required property int index
        width: ListView.view.width
        height: )") +
           QByteArray::number(delegateHeight) + QByteArrayLiteral(R"(
        color: index % 2 ? "#FFFFFF" : "#F1F5F9"
        Text { x: 16; anchors.verticalCenter: parent.verticalCenter; text: "Ligne " + parent.index; font.pixelSize: 15 }
    }
)"));
}

// For the record only (--text-floor), never a goal's floor: the same bare ListView, its plain delegates
// carrying the texts of a history card (the headline, the type, the motif on two rows of three, the author
// and the time, and the delete icon's glyph) as plain Text items over the rectangle: no frame, no badge, no
// button, no layout. What such a floor costs shows how much of the history's frame is its texts alone.
QByteArray textFloorPage(qreal delegateHeight) {
    return floorList(QByteArrayLiteral(R"qml(Rectangle {
        required property int index
        readonly property var types: ["Retard", "Convocation", "Renvoi", "Exclusion"]
        readonly property var classes: ["1ère A", "2ème B", "3ème A", "4ème C"]
        width: ListView.view.width
        height: )qml") +
           QByteArray::number(delegateHeight) + QByteArrayLiteral(R"qml(
        color: index % 2 ? "#FFFFFF" : "#F1F5F9"
        Text { x: 32; y: 20; width: 380; elide: Text.ElideRight; font.pixelSize: 15; font.bold: true
               text: "Élève Numéro " + (parent.index % 400) + " Kalala (" + parent.classes[parent.index % 4] + ")" }
        Text { x: 440; y: 22; font.pixelSize: 12; text: parent.types[parent.index % 4] }
        Text { x: 540; y: 16; font.pixelSize: 20; text: "×" }
        Text { x: 32; y: 46; visible: parent.index % 3 !== 0; font.pixelSize: 14
               text: "Motif : Arrivé en retard après la récréation" }
        Text { x: 32; y: parent.index % 3 !== 0 ? 70 : 46; font.pixelSize: 12
               text: parent.index % 5 === 0 ? "Par : Automatique" : "Par : Jean Kabila" }
        Text { x: 520; y: parent.index % 3 !== 0 ? 70 : 46; font.pixelSize: 12
               text: (6 + parent.index % 12) + ":" + String(parent.index % 60).padStart(2, "0") }
    }
)qml"));
}

// The fair floors, against which the goals are judged: the same list, each card's visible parts drawn by
// plain Qt Quick items with no logic at fixed places: the page's floor between the cards, the card's frame
// (a rounded, bordered rectangle), its texts in their fonts, sizes and colours, its badge and its icons. A
// card's height follows the lines it shows (a history card with a motif is a line taller; a cashier's card a
// line per tranche), around the mean height of the app's cards. Each card's texts follow from its index, as
// the list's rows were made.
QByteArray fairHistoryFloorPage(qreal delegateHeight) {
    // One card in three has no motif: the others are one line (20 px) taller.
    const qreal base = delegateHeight - 20.0 * 2 / 3;
    return floorList(QByteArrayLiteral(R"qml(Rectangle {
        required property int index
        readonly property var types: ["Retard", "Convocation", "Renvoi", "Exclusion"]
        readonly property var inks: ["#F59E0B", "#3B82F6", "#EF4444", "#7F1D1D"]
        readonly property var tints: ["#1FF59E0B", "#1F3B82F6", "#1FEF4444", "#1F7F1D1D"]
        readonly property var classes: ["1ère A", "2ème B", "3ème A", "4ème C"]
        readonly property bool motif: index % 3 !== 0
        width: ListView.view.width
        height: )qml") +
           QByteArray::number(base) + QByteArrayLiteral(R"qml( + (motif ? 20 : 0)
        color: "#F1F5F9"
        Rectangle {
            x: 16; y: 8; width: parent.width - 32; height: parent.height - 16
            radius: 16; color: "white"; border.width: 1; border.color: "#E2E6ED"
        }
        Text { x: 32; y: 28; width: 340; elide: Text.ElideRight; font.pixelSize: 15; font.bold: true; color: "#1F2937"
               text: "Élève Numéro " + (parent.index % 400) + " Kalala (" + parent.classes[parent.index % 4] + ")" }
        Rectangle {
            x: 420; y: 27; width: 104; height: 22; radius: 8; color: parent.tints[parent.index % 4]
            Text { anchors.centerIn: parent; font.pixelSize: 12; font.weight: Font.DemiBold
                   color: parent.parent.inks[parent.parent.index % 4]; text: parent.parent.types[parent.parent.index % 4] }
        }
        Text { x: 534; y: 26; font.family: "Material Icons"; font.pixelSize: 20; color: "#DC2626"; text: "\ue92e" }
        Text { x: 32; y: 60; visible: parent.motif; font.pixelSize: 14; color: "#6B7280"
               text: "Motif : Arrivé en retard après la récréation" }
        Text { x: 32; y: parent.motif ? 84 : 62; font.pixelSize: 12; color: "#6B7280"
               text: parent.index % 5 === 0 ? "Par : Automatique" : "Par : Jean Kabila" }
        Text { x: 536; y: parent.motif ? 84 : 62; font.pixelSize: 12; color: "#6B7280"
               text: (6 + parent.index % 12) + ":" + String(parent.index % 60).padStart(2, "0") }
    }
)qml"));
}

QByteArray fairCashierFloorPage(qreal delegateHeight) {
    // One to three tranches a card (two on average), a line of 26 px each.
    const qreal base = delegateHeight - 26.0 * 2;
    return floorList(QByteArrayLiteral(R"qml(Rectangle {
        id: entry
        required property int index
        readonly property var classes: ["1ère A", "2ème B", "3ème A", "4ème C"]
        readonly property var names: ["1ère Tranche", "2ème Tranche", "3ème Tranche"]
        width: ListView.view.width
        height: )qml") +
           QByteArray::number(base) + QByteArrayLiteral(R"qml( + 26 * (index % 3 + 1)
        color: "#F1F5F9"
        Rectangle {
            x: 16; y: 8; width: parent.width - 32; height: parent.height - 16
            radius: 16; color: "white"; border.width: 1; border.color: "#E2E6ED"
        }
        Text { x: 32; y: 26; width: 460; elide: Text.ElideRight; font.pixelSize: 15; font.bold: true; color: "#1F2937"
               text: "Élève Numéro " + entry.index + " Kalala" }
        Text { x: 32; y: 46; font.pixelSize: 14; color: "#6B7280"; text: entry.classes[entry.index % 4] }
        Text { x: 532; y: 34; font.family: "Material Icons"; font.pixelSize: 24; color: "#D32F2F"; text: "\ue872" }
        Rectangle { x: 32; y: 78; width: parent.width - 64; height: 1; color: "#E5E7EB" }
        Repeater {
            model: entry.index % 3 + 1
            Item {
                required property int index
                readonly property bool paid: (entry.index + index) % 2 === 0
                y: 86 + 26 * index
                Text { x: 32; font.family: "Material Icons"; font.pixelSize: 18
                       color: parent.paid ? "#2E7D32" : "#EF6C00"; text: parent.paid ? "\ue86c" : "\ue8b5" }
                Text { x: 58; font.pixelSize: 14; color: "#1F2937"
                       text: entry.names[parent.index] + (parent.paid ? " — Soldée (Payé : 150.00$)"
                                                                      : " — Payé : 50.00$ — Reste : 250.00$") }
            }
        }
    }
)qml"));
}

QQuickItem* findNamed(QQuickItem* root, const QString& name) {
    if (!root) return nullptr;
    if (root->objectName() == name) return root;
    for (QQuickItem* child : root->childItems())
        if (QQuickItem* found = findNamed(child, name)) return found;
    return nullptr;
}

// Runs the event loop until the condition holds or the time is out.
bool waitFor(const std::function<bool()>& done, int ms) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// One frame's render time and its phases, in milliseconds: making the cards (from the scroll step, which
// moves the list and makes the cards that come into view, through the polish of the items, to
// beforeSynchronizing), synchronisation (to afterSynchronizing: the new cards' nodes are made), rendering (to
// afterRendering: the scene graph records its drawing) and the swap (to frameSwapped: the software renderer
// rasterises the frame and shows it).
struct FrameTime {
    double total = 0;
    double cards = 0;
    double sync = 0;
    double render = 0;
    double swap = 0;
};

// The render time of the frame that follows each scroll step, recorded on whichever thread renders: the step
// starts the clock before it moves the list, so the frame's time holds the cards made for it; the next frame's
// swap ends it (other frames, such as a second one asked for by the list itself, are not counted). `swapped`
// runs (queued, on the window's thread) after each measured frame.
class FrameClock : public QObject {
public:
    FrameClock(QQuickWindow* window, std::function<void()> swapped) : m_swapped(std::move(swapped)) {
        QObject::connect(
            window, &QQuickWindow::beforeSynchronizing, this,
            [this] {
                if (m_armed.exchange(false)) {
                    m_syncStart = now();
                    m_timing = true;
                }
            },
            Qt::DirectConnection);
        QObject::connect(
            window, &QQuickWindow::frameSwapped, this,
            [this] {
                if (!m_timing.exchange(false)) return;
                {
                    const qint64 end = now();
                    std::lock_guard lock(m_mutex);
                    m_frames.push_back(FrameTime{double(end - m_start) / 1e6, double(m_syncStart - m_start) / 1e6,
                                                 double(m_synced - m_syncStart) / 1e6,
                                                 double(m_rendered - m_synced) / 1e6, double(end - m_rendered) / 1e6});
                }
                QMetaObject::invokeMethod(
                    this, [this] { m_swapped(); }, Qt::QueuedConnection);
            },
            Qt::DirectConnection);
        QObject::connect(
            window, &QQuickWindow::afterSynchronizing, this, [this] { m_synced = now(); }, Qt::DirectConnection);
        QObject::connect(
            window, &QQuickWindow::afterRendering, this, [this] { m_rendered = now(); }, Qt::DirectConnection);
    }
    // Called just before the step moves the list.
    void arm() {
        m_start = now();
        m_armed = true;
    }
    std::vector<FrameTime> take() {
        std::lock_guard lock(m_mutex);
        return std::exchange(m_frames, {});
    }

private:
    static qint64 now() {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    std::function<void()> m_swapped;
    std::atomic<qint64> m_start{0};
    std::atomic<qint64> m_syncStart{0};
    std::atomic<qint64> m_synced{0};
    std::atomic<qint64> m_rendered{0};
    std::atomic<bool> m_armed{false};
    std::atomic<bool> m_timing{false};
    std::mutex m_mutex;
    std::vector<FrameTime> m_frames;
};

struct Pass {
    double p95 = 0;
    double slowest = 0;
    int frames = 0;
    FrameTime medianPhases;  // each phase's median over the pass's frames
};

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t i = std::min(v.size() - 1, std::size_t(p * double(v.size() - 1) + 0.5));
    return v[i];
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Scrolls the list from its top to its end, `step` pixels per frame: each step waits for the frame of the
// step before it to be swapped.
Pass scrollOnce(QQuickWindow* window, QQuickItem* list, qreal step) {
    list->setProperty("contentY", list->property("originY").toReal() - list->property("topMargin").toReal());
    waitFor([] { return false; }, 200);
    bool atEnd = false;
    const qreal startY = list->property("contentY").toReal();
    int steps = 0;
    std::unique_ptr<FrameClock> clock;
    const auto advance = [&] {
        const qreal top = list->property("originY").toReal() - list->property("topMargin").toReal();
        const qreal last = top + list->property("contentHeight").toReal() + list->property("topMargin").toReal() +
                           list->property("bottomMargin").toReal() - list->height();
        const qreal y = list->property("contentY").toReal();
        if (y >= last) {
            atEnd = true;
            return;
        }
        clock->arm();
        list->setProperty("contentY", std::min(last, y + step));
        ++steps;
        window->update();
    };
    clock = std::make_unique<FrameClock>(window, advance);
    advance();
    if (!waitFor([&] { return atEnd; }, 600000)) throw std::runtime_error("the list did not reach its end");
    const std::vector<FrameTime> times = clock->take();
    clock.reset();
    std::vector<double> frames, cards, sync, render, swap;
    for (const FrameTime& t : times) {
        frames.push_back(t.total);
        cards.push_back(t.cards);
        sync.push_back(t.sync);
        render.push_back(t.render);
        swap.push_back(t.swap);
    }
    if (qEnvironmentVariableIsSet("TAVRIN_BENCH_DEBUG"))
        std::printf("  pass: %d steps, %zu frames, %.0f px\n", steps, frames.size(),
                    list->property("contentY").toReal() - startY);
    return Pass{percentile(frames, 0.95), frames.empty() ? 0 : *std::max_element(frames.begin(), frames.end()),
                int(frames.size()), FrameTime{median(frames), median(cards), median(sync), median(render), median(swap)}};
}

int listCount(QQuickItem* list) { return list->property("count").toInt(); }

std::string joined(const std::vector<double>& values) {
    std::string s;
    for (double v : values) {
        char text[32];
        std::snprintf(text, sizeof text, "%.2f ", v);
        s += text;
    }
    return s;
}

struct Figures {
    double p95 = 0;
    double slowest = 0;
    int frames = 0;
    qreal cardHeight = 0;
    FrameTime phases;  // the median over the passes of each pass's median frame and phases
};

// One list shown in the window, warmed up, and the passes measured on it so far.
struct Shown {
    const char* name = "";
    std::unique_ptr<QObject> object;
    QQuickItem* page = nullptr;
    QQuickItem* list = nullptr;
    qreal cardHeight = 0;
    std::vector<double> p95s, maxes, frames;
    std::vector<FrameTime> phases;
};

std::unique_ptr<Shown> open(QQmlEngine& engine, QQuickWindow* window, const Case& c, qreal step,
                            const std::function<bool(QQuickItem*)>& ready) {
    auto shown = std::make_unique<Shown>();
    shown->name = c.name;
    QQmlComponent component(&engine);
    component.setData(c.qml, QUrl(QStringLiteral("qrc:/bench/") + QLatin1String(c.name) + QStringLiteral(".qml")));
    if (!component.isReady()) throw std::runtime_error(component.errorString().toStdString());
    shown->object.reset(component.createWithInitialProperties({}, engine.rootContext()));
    auto* page = qobject_cast<QQuickItem*>(shown->object.get());
    if (!page) throw std::runtime_error("not an item");
    shown->page = page;
    page->setParentItem(window->contentItem());
    page->setSize(window->contentItem()->size());
    QQuickItem* list = nullptr;
    if (!waitFor(
            [&] {
                list = findNamed(page, QLatin1String(c.listName));
                return list && ready(list);
            },
            120000))
        throw std::runtime_error(std::string(c.name) + ": the list did not fill");
    shown->list = list;
    waitFor([] { return false; }, 500);
    const QString shots = qEnvironmentVariable("TAVRIN_BENCH_SCREENSHOTS");
    if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        window->grabWindow().save(shots + QLatin1Char('/') + QLatin1String(c.name) + QStringLiteral(".png"));
    }
    auto* header = list->property("headerItem").value<QQuickItem*>();
    const qreal headerHeight = header ? header->height() : 0;
    const qreal startY = list->property("contentY").toReal();
    scrollOnce(window, list, step);  // warm-up: caches, glyphs, every delegate made once
    // The cards' mean height: the distance scrolled and the last screen, without the header and the margin.
    shown->cardHeight = (list->property("contentY").toReal() - startY + list->height() - headerHeight -
                         list->property("bottomMargin").toReal()) /
                        listCount(list);
    return shown;
}

void measurePass(Shown& shown, QQuickWindow* window, qreal step) {
    shown.page->setVisible(true);
    const Pass pass = scrollOnce(window, shown.list, step);
    shown.p95s.push_back(pass.p95);
    shown.maxes.push_back(pass.slowest);
    shown.frames.push_back(pass.frames);
    shown.phases.push_back(pass.medianPhases);
}

// The median over the passes of one phase.
double medianPhase(const std::vector<FrameTime>& passes, double FrameTime::*phase) {
    std::vector<double> values;
    for (const FrameTime& t : passes) values.push_back(t.*phase);
    return median(values);
}

Figures figuresOf(const Shown& shown) {
    Figures out;
    out.p95 = median(shown.p95s);
    out.slowest = median(shown.maxes);
    out.frames = int(median(shown.frames));
    out.cardHeight = shown.cardHeight;
    out.phases = FrameTime{medianPhase(shown.phases, &FrameTime::total), medianPhase(shown.phases, &FrameTime::cards),
                           medianPhase(shown.phases, &FrameTime::sync), medianPhase(shown.phases, &FrameTime::render),
                           medianPhase(shown.phases, &FrameTime::swap)};
    std::printf("%-22s passes %zu   frames/pass %d   p95 %s ms   slowest %s ms\n", shown.name, shown.p95s.size(),
                out.frames, joined(shown.p95s).c_str(), joined(shown.maxes).c_str());
    std::fflush(stdout);
    return out;
}

// A floor of a list: its name and its QML, made for the list's mean card height.
struct Floor {
    const char* name;
    QByteArray (*pageOf)(qreal cardHeight);
};

// A list and its floors, all kept in the window (the ones not measured hidden), their passes taken in turns
// (ours first, then a floor first, and so on) so that a change in the machine's load falls on all of them.
// The figures: the list's, then each floor's in order.
std::vector<Figures> measure(QQmlEngine& engine, QQuickWindow* window, const Case& ours,
                             const std::vector<Floor>& floors, int runs, qreal step,
                             const std::function<bool(QQuickItem*)>& ready) {
    std::vector<std::unique_ptr<Shown>> shown;
    shown.push_back(open(engine, window, ours, step, ready));
    shown.back()->page->setVisible(false);
    const qreal cardHeight = shown.front()->cardHeight;
    std::vector<QByteArray> qml;  // alive while the floors are opened
    for (const Floor& floor : floors) {
        qml.push_back(floor.pageOf(cardHeight));
        shown.push_back(open(engine, window, {floor.name, qml.back(), "floorList"}, step, ready));
        shown.back()->page->setVisible(false);
    }
    const std::size_t n = shown.size();
    for (int r = 0; r < runs; ++r) {
        for (std::size_t k = 0; k < n; ++k) {
            Shown& measured = *shown[(std::size_t(r) + k) % n];
            for (auto& other : shown)
                if (other.get() != &measured) other->page->setVisible(false);
            measurePass(measured, window, step);
        }
    }
    std::vector<Figures> out;
    for (const auto& one : shown) out.push_back(figuresOf(*one));
    shown.clear();
    waitFor([] { return false; }, 300);
    return out;
}

void printRecord(const char* what, double ours, double floor) {
    std::printf("record: %-56s ours %7.2f ms   floor %7.2f ms   ratio %.3f   (for the record, no goal)\n", what, ours,
                floor, floor > 0 ? ours / floor : 0.0);
}

// Where a list's median frame spends its time, against its floor's.
void printPhases(const char* list, const Figures& ours, const Figures& floor) {
    const std::pair<const char*, double FrameTime::*> phases[] = {{"median frame", &FrameTime::total},
                                                                  {"making the cards (step, polish)", &FrameTime::cards},
                                                                  {"synchronising", &FrameTime::sync},
                                                                  {"rendering", &FrameTime::render},
                                                                  {"swap (rasterising)", &FrameTime::swap}};
    for (const auto& [name, phase] : phases) {
        const std::string what = std::string(list) + ", " + name;
        printRecord(what.c_str(), ours.phases.*phase, floor.phases.*phase);
    }
}

void printFigure(const char* what, double ours, double floor, double goal) {
    const double ratio = floor > 0 ? ours / floor : 0.0;
    std::printf("figure: %-40s ours %7.2f ms   floor %7.2f ms   ratio %.3f   (goal <= %.2f)%s\n", what, ours, floor,
                ratio, goal, floor > 0 && ratio <= goal ? "" : "  NOT MET");
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 5;
    std::string only;  // "history" or "cashier": that list and its floor only
    qreal step = 96;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));
        if (std::strcmp(argv[i], "--step") == 0) step = std::max(1, std::atoi(argv[i + 1]));
        if (std::strcmp(argv[i], "--only") == 0) only = argv[i + 1];
    }
    bool textFloor = false;  // also the history against a floor carrying its cards' texts, for the record
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--text-floor") == 0) textFloor = true;
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    QTemporaryDir folder(QCoreApplication::applicationDirPath() + QStringLiteral("/list-bench-XXXXXX"));
    setPreferencesForTesting(
        std::make_shared<SqlitePreferencesStore>(folder.path() + QStringLiteral("/preferences.sqlite")));
    Clock::instance().setFake(QDateTime(kBusyDay, QTime(10, 0), Qt::UTC));

    auto secure = std::make_shared<BenchSecureStore>();
    auto link = std::make_shared<BenchLink>();
    SecureStorageService::instance().setStoreForTesting(secure);
    ConnectivityService::instance().setMonitorForTesting(link);

    dev::DevBackend backend;
    backend.setScenario(dev::DevJson::parse(cashierScenario()));
    backend.start();
    BackendClient::instance().initialize(QString::fromStdString(backend.baseUrl()), QStringLiteral("bench-key"));

    // The director of discipline's offline copy of the history (the link is down while it is shown).
    const QString director =
        sessionText(kDirectorId, QStringLiteral("Directeur_Discipline"), QStringLiteral("Tshisekedi Marie"));
    {
        CacheService cache;
        QCoro::waitFor(cache.saveToCache(DisciplineHistoryScreenState::cacheKey(UserSession::fromJson(director)),
                                         disciplineRows()));
    }

    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQuickWindow window;
    window.resize(600, 900);
    window.setColor(Qt::white);
    window.show();
    if (!waitFor([&] { return window.isExposed(); }, 10000)) {
        std::fprintf(stderr, "the window was never shown\n");
        return 1;
    }

    const auto filled = [](QQuickItem* list) { return listCount(list) == kCards; };
    // Each list with its fair floor (the goals' floor) and its plain floor (for the record); with
    // --text-floor the history's passes also take turns with the texts' floor.
    std::vector<Figures> history(4), cashier(3);
    try {
        if (only != "cashier") {
            secure->session = director;
            AuthNotifier::instance().updateSession(UserSession::fromJson(director));
            link->up = false;
            std::vector<Floor> floors{{"fair floor (history)", fairHistoryFloorPage}, {"plain floor (history)", floorPage}};
            if (textFloor) floors.push_back({"floor with the texts", textFloorPage});
            const std::vector<Figures> figures =
                measure(engine, &window, {"discipline history", screenPage("DisciplineHistoryScreen"), "historyList"},
                        floors, runs, step, filled);
            std::copy(figures.begin(), figures.end(), history.begin());
        }
        if (only != "history") {
            const QString cashierSession =
                sessionText(kCashierId, QStringLiteral("Caissier"), QStringLiteral("Kasongo Paul"));
            secure->session = cashierSession;
            AuthNotifier::instance().updateSession(UserSession::fromJson(cashierSession));
            link->up = true;
            cashier = measure(engine, &window, {"cashier's day", screenPage("CaissierSuiviScreen"), "dayPaymentList"},
                              {{"fair floor (cashier)", fairCashierFloorPage}, {"plain floor (cashier)", floorPage}},
                              runs, step, filled);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_list_scroll: %s\n", e.what());
        return 1;
    }
    std::printf("card heights: history %.0f px, cashier %.0f px; step %.0f px per frame; window 600x900\n",
                history[0].cardHeight, cashier[0].cardHeight, step);
    printFigure("history scroll, frame p95", history[0].p95, history[1].p95, kP95Goal);
    printFigure("history scroll, slowest frame", history[0].slowest, history[1].slowest, kSlowestGoal);
    printFigure("cashier's day scroll, frame p95", cashier[0].p95, cashier[1].p95, kP95Goal);
    printFigure("cashier's day scroll, slowest frame", cashier[0].slowest, cashier[1].slowest, kSlowestGoal);
    if (only != "cashier") {
        printRecord("history vs the plain floor, p95", history[0].p95, history[2].p95);
        printRecord("history vs the plain floor, slowest", history[0].slowest, history[2].slowest);
        printPhases("history", history[0], history[1]);
    }
    if (only != "history") {
        printRecord("cashier's day vs the plain floor, p95", cashier[0].p95, cashier[2].p95);
        printRecord("cashier's day vs the plain floor, slowest", cashier[0].slowest, cashier[2].slowest);
        printPhases("cashier's day", cashier[0], cashier[1]);
    }
    if (textFloor && only != "cashier") {
        printRecord("history vs the cards' texts, p95", history[0].p95, history[3].p95);
        printRecord("history vs the cards' texts, slowest", history[0].slowest, history[3].slowest);
        printPhases("history vs the cards' texts", history[0], history[3]);
        printRecord("the cards' texts alone vs the plain floor, p95", history[3].p95, history[2].p95);
        printRecord("the cards' texts alone vs the plain floor, slowest", history[3].slowest, history[2].slowest);
    }
    PageStack::instance().clear();
    backend.stop();
    Clock::instance().setReal();
    setPreferencesForTesting(nullptr);
    return 0;
}

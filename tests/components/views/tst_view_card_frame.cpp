// The card frame drawn from its pre-rendered pieces looks like the card it replaced: a rounded rectangle
// with a border over TavShadow's stacked outlines. Both are drawn side by side in one window and compared
// pixel by pixel, at card sizes and looks the screens use, after a resize and after a change of look, with
// and without the page's colour given as the frame's backdrop. Frames of one look share their window's
// texture: many looks in one window, and a scene graph rebuilt under them, still draw each frame right. A
// frame draws with nothing but the materials of a plain rectangle and an image, so that a screen of cards
// needs no shader program beyond those every screen has.
#include "support/view_harness.h"
#include "theme/card_frame.h"

#include <QtQuick/private/qquickitem_p.h>
#include <QSGGeometryNode>
#include <QSGMaterial>
#include <set>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QQuickStyle>
#include <QSignalSpy>
#include <atomic>

using namespace tavrin;
using namespace tavrin::test;

namespace {

// Left: the stacked outlines and the rounded rectangle; right: the frame. Same look, same box size.
const QByteArray kWindow = R"(
import QtQuick
import Tavrin
Window {
    width: 760
    height: 300
    visible: true
    color: "#F1F5F9"
    property real boxWidth: 300
    property real boxHeight: 120
    property real cardRadius: 16
    property real cardElevation: 3
    property real cardBorder: 1
    property color cardColor: "#FFFFFF"
    property color cardBorderColor: "#E2E6ED"
    property color cardShadow: "#1A1E3A8A"
    property color cardBackdrop: "transparent"
    Item {
        x: 20; y: 20
        width: boxWidth; height: boxHeight
        TavShadow {
            anchors.fill: parent
            radius: cardRadius
            elevation: cardElevation
            color: cardShadow
        }
        Rectangle {
            anchors.fill: parent
            color: cardColor
            radius: cardRadius
            border.color: cardBorderColor
            border.width: cardBorder
        }
    }
    TavCardFrame {
        objectName: "frame"
        x: 400; y: 20
        width: boxWidth; height: boxHeight
        color: cardColor
        radius: cardRadius
        borderColor: cardBorderColor
        borderWidth: cardBorder
        elevation: cardElevation
        shadowColor: cardShadow
        backdrop: cardBackdrop
    }
}
)";

// Seventy looks in one window (more than a window keeps textures for), each frame's border its own colour.
const QByteArray kManyLooks = R"(
import QtQuick
import Tavrin
Window {
    width: 700
    height: 300
    visible: true
    color: "#F1F5F9"
    Repeater {
        model: 70
        TavCardFrame {
            required property int index
            x: 5 + (index % 10) * 70
            y: 5 + Math.floor(index / 10) * 42
            width: 60
            height: 34
            radius: 6
            elevation: 2
            shadowColor: "#1A1E3A8A"
            borderWidth: 1
            borderColor: Qt.rgba(index / 70, 0.5, 1 - index / 70, 1)
            backdrop: index % 2 ? "#F1F5F9" : "transparent"
        }
    }
}
)";

struct Difference {
    int pixels = 0;   // pixels where a channel differs by more than the tolerance
    int largest = 0;  // the largest channel difference
};

// The box and its shadow (and a margin of floor around them) on the left against the right.
Difference compare(const QImage& shot, QSize box) {
    Difference d;
    const QRect area(20 - 6, 20 - 6, box.width() + 12, box.height() + 12);
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb a = shot.pixel(x, y);
            const QRgb b = shot.pixel(x + 380, y);
            const int most = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                       std::abs(qBlue(a) - qBlue(b))});
            d.largest = std::max(d.largest, most);
            if (most > 8) ++d.pixels;
        }
    return d;
}

// A large frame (cut into its pieces and fills) beside a plain rectangle and an image.
const QByteArray kBesidePlainItems = R"(
import QtQuick
import Tavrin
Window {
    width: 700
    height: 300
    visible: true
    color: "#F1F5F9"
    TavCardFrame {
        objectName: "frame"
        x: 20; y: 20; width: 300; height: 200
        color: "#FFFFFF"; radius: 16; borderColor: "#E2E6ED"; borderWidth: 1; elevation: 3; shadowColor: "#1A1E3A8A"
    }
    Rectangle { objectName: "rectangle"; x: 360; y: 20; width: 100; height: 60; color: "#FFFFFF" }
    Image {
        objectName: "image"
        x: 480; y: 20; width: 64; height: 64
        source: "qrc:/assets/images/icone_app.png"
    }
}
)";

// The material types of the geometry nodes under a node.
void collectMaterials(QSGNode* node, std::set<QSGMaterialType*>& types, int& nodes) {
    if (!node) return;
    if (node->type() == QSGNode::GeometryNodeType) {
        auto* geometry = static_cast<QSGGeometryNode*>(node);
        ++nodes;
        if (geometry->material()) types.insert(geometry->material()->type());
        if (geometry->opaqueMaterial()) types.insert(geometry->opaqueMaterial()->type());
    }
    for (QSGNode* child = node->firstChild(); child; child = child->nextSibling()) collectMaterials(child, types, nodes);
}

}  // namespace

class TestCardFrame : public QObject {
    Q_OBJECT

    // Straight edges, the body and the floor match to a few levels; the antialiasing of the curves may
    // differ a little (the pixels along the four corners' outlines, by less than a quarter of full scale).
    static void expectSame(QQuickWindow* window, QSize box, qreal radius, qreal elevation, const char* what) {
        const QImage shot = window->grabWindow().convertToFormat(QImage::Format_RGB32);
        QVERIFY2(shot.width() >= 760 && shot.height() >= 300, what);  // a window drawn, not an empty grab
        const Difference d = compare(shot, box);
        const int curvePixels = int(4 * 3 * (radius + elevation));
        if (d.pixels > curvePixels || d.largest > 64) {
            // The two top-left corners, eight times larger, for a person to compare.
            const QImage zoom = shot.copy(QRect(14, 14, 28, 28)).scaled(224, 224);
            const QImage zoomed = shot.copy(QRect(394, 14, 28, 28)).scaled(224, 224);
            QImage both(456, 224, QImage::Format_RGB32);
            both.fill(Qt::black);
            QPainter(&both).drawImage(0, 0, zoom);
            QPainter(&both).drawImage(232, 0, zoomed);
            both.save(QStringLiteral("/tmp/tavrin-card-frame-mismatch-%1.png").arg(QString::fromLatin1(what).replace(u' ', u'-')));
            QFAIL(qPrintable(QStringLiteral("%1: %2 pixels differ, by up to %3")
                                 .arg(QLatin1String(what)).arg(d.pixels).arg(d.largest)));
        }
    }

private slots:
    // One image per look, painted once: a thousand cards of one look share it.
    void sharesOneImagePerLook() {
        CardFrame::Look look{QColor("#FFFFFF"), 16, QColor("#E2E6ED"), 1, 3, QColor("#1A1E3A8A"), 1};
        const QImage first = CardFrame::imageFor(look);
        const CardFrame::Cut cut = CardFrame::cutFor(look);
        QCOMPARE(first.size(), QSize(2 * cut.cornerX + 1, cut.cornerTop + 1 + cut.cornerBottom));
        QCOMPARE(CardFrame::imageFor(look).cacheKey(), first.cacheKey());
        look.scale = 2;
        QCOMPARE(CardFrame::imageFor(look).size(), first.size() * 2);
        // On an opaque backdrop the image has no transparency left, so it is drawn without blending.
        QVERIFY(first.hasAlphaChannel());
        look.backdrop = QColor("#F1F5F9");
        const QImage onPage = CardFrame::imageFor(look);
        QVERIFY(!onPage.hasAlphaChannel());
        QCOMPARE(onPage.pixelColor(0, 0), QColor("#F1F5F9"));  // outside the shadow: the backdrop itself
    }

    void looksLikeTheStackedCard_data() {
        QTest::addColumn<QSize>("box");
        QTest::addColumn<qreal>("radius");
        QTest::addColumn<qreal>("elevation");
        QTest::addColumn<qreal>("border");
        QTest::addColumn<QString>("borderColor");
        QTest::addColumn<QString>("shadow");
        QTest::addColumn<QString>("backdrop");
        const char* none = "transparent";
        const char* page = "#F1F5F9";  // the window's colour, under both cards
        QTest::newRow("list card") << QSize(300, 120) << 16.0 << 3.0 << 1.0 << "#E2E6ED" << "#1A1E3A8A" << none;
        QTest::newRow("tall card") << QSize(340, 260) << 16.0 << 3.0 << 1.0 << "#E2E6ED" << "#1A1E3A8A" << none;
        QTest::newRow("student row") << QSize(320, 56) << 12.0 << 1.0 << 1.0 << "#E2E6ED" << "#1A1E3A8A" << none;
        QTest::newRow("flat, wide border") << QSize(200, 48) << 10.0 << 0.0 << 1.5 << "#991B1B" << "#1A1E3A8A" << none;
        QTest::newRow("no border, deep shadow") << QSize(180, 90) << 28.0 << 6.0 << 0.0 << "#E2E6ED" << "#401E3A8A" << none;
        QTest::newRow("smaller than its corners") << QSize(30, 18) << 16.0 << 3.0 << 1.0 << "#E2E6ED" << "#1A1E3A8A" << none;
        QTest::newRow("list card on its page") << QSize(300, 120) << 16.0 << 3.0 << 1.0 << "#E2E6ED" << "#1A1E3A8A" << page;
        QTest::newRow("deep shadow on its page") << QSize(180, 90) << 28.0 << 6.0 << 0.0 << "#E2E6ED" << "#401E3A8A" << page;
        QTest::newRow("small card on its page") << QSize(30, 18) << 16.0 << 3.0 << 1.0 << "#E2E6ED" << "#1A1E3A8A" << page;
        // A backdrop with some transparency is not painted in: the frame blends as without one.
        QTest::newRow("half-clear backdrop") << QSize(300, 120) << 16.0 << 3.0 << 1.0 << "#E2E6ED" << "#1A1E3A8A" << "#80FF0000";
    }
    void looksLikeTheStackedCard() {
        QFETCH(QSize, box);
        QFETCH(qreal, radius);
        QFETCH(qreal, elevation);
        QFETCH(qreal, border);
        QFETCH(QString, borderColor);
        QFETCH(QString, shadow);
        QFETCH(QString, backdrop);
        ViewHarness harness;
        QQuickWindow* window = harness.load(
            kWindow, {{"boxWidth", box.width()}, {"boxHeight", box.height()}, {"cardRadius", radius},
                      {"cardElevation", elevation}, {"cardBorder", border}, {"cardBorderColor", borderColor},
                      {"cardShadow", shadow}, {"cardBackdrop", backdrop}});
        QVERIFY2(window, qPrintable(qmlWarnings().join(u'\n')));
        expectSame(window, box, radius, elevation, QTest::currentDataTag());
        QVERIFY2(qmlWarnings().isEmpty(), qPrintable(qmlWarnings().join(u'\n')));
    }

    // A card that grows (its text wraps) or changes colour (a selected row) is drawn anew.
    void followsSizeAndLook() {
        ViewHarness harness;
        QQuickWindow* window = harness.load(kWindow);
        QVERIFY2(window, qPrintable(qmlWarnings().join(u'\n')));
        expectSame(window, QSize(300, 120), 16, 3, "first");
        window->setProperty("boxHeight", 200);
        window->setProperty("boxWidth", 260);
        expectSame(window, QSize(260, 200), 16, 3, "resized");
        window->setProperty("cardColor", QColor(QStringLiteral("#FEF2F2")));
        window->setProperty("cardBorderColor", QColor(QStringLiteral("#991B1B")));
        window->setProperty("cardRadius", 10);
        expectSame(window, QSize(260, 200), 10, 3, "new look");
        window->setProperty("boxHeight", 12);
        expectSame(window, QSize(260, 12), 10, 3, "too small to cut");
        window->setProperty("boxHeight", 200);
        window->setProperty("cardBackdrop", QColor(QStringLiteral("#F1F5F9")));
        expectSame(window, QSize(260, 200), 10, 3, "given its backdrop");
        QVERIFY2(qmlWarnings().isEmpty(), qPrintable(qmlWarnings().join(u'\n')));
    }

    // More looks than a window keeps textures for: the ones still drawn are never released under a frame.
    void manyLooksInOneWindow() {
        ViewHarness harness;
        QQuickWindow* window = harness.load(kManyLooks);
        QVERIFY2(window, qPrintable(qmlWarnings().join(u'\n')));
        for (int pass = 0; pass < 2; ++pass) {
            const QImage shot = window->grabWindow().convertToFormat(QImage::Format_RGB32);
            for (int i = 0; i < 70; ++i) {
                // The middle of the top edge is the border's colour, drawn from the look's texture.
                const QPoint top(5 + (i % 10) * 70 + 30, 5 + (i / 10) * 42);
                const QColor want = QColor::fromRgbF(float(i / 70.0), 0.5f, float(1 - i / 70.0));
                const QColor got = shot.pixelColor(top);
                const int most = std::max({std::abs(got.red() - want.red()), std::abs(got.green() - want.green()),
                                           std::abs(got.blue() - want.blue())});
                QVERIFY2(most <= 2, qPrintable(QStringLiteral("frame %1 (pass %2): %3 for %4")
                                                   .arg(i).arg(pass).arg(got.name(), want.name())));
            }
            window->update();
        }
        QVERIFY2(qmlWarnings().isEmpty(), qPrintable(qmlWarnings().join(u'\n')));
    }

    // Read while the scene graph is synchronised (on its thread, the GUI thread waiting): every material a
    // frame's nodes use is one a plain rectangle or an image uses too.
    void drawsWithThePlainItemsMaterials() {
        ViewHarness harness;
        QQuickWindow* window = harness.load(kBesidePlainItems);
        QVERIFY2(window, qPrintable(qmlWarnings().join(u'\n')));
        QQuickItem* frame = window->findChild<QQuickItem*>(QStringLiteral("frame"));
        QQuickItem* rectangle = window->findChild<QQuickItem*>(QStringLiteral("rectangle"));
        QQuickItem* image = window->findChild<QQuickItem*>(QStringLiteral("image"));
        QVERIFY(frame && rectangle && image);
        QTRY_COMPARE(image->property("status").toInt(), 1);  // Image.Ready
        std::set<QSGMaterialType*> frameTypes, plainTypes;
        int frameNodes = 0, plainNodes = 0;
        std::atomic<bool> read{false};
        const auto connection = connect(window, &QQuickWindow::afterSynchronizing, window, [&] {
            if (read.load()) return;
            collectMaterials(QQuickItemPrivate::get(frame)->paintNode, frameTypes, frameNodes);
            collectMaterials(QQuickItemPrivate::get(rectangle)->paintNode, plainTypes, plainNodes);
            collectMaterials(QQuickItemPrivate::get(image)->paintNode, plainTypes, plainNodes);
            read.store(true);
        }, Qt::DirectConnection);
        window->update();
        QTRY_VERIFY(read.load());
        disconnect(connection);
        QCOMPARE(frameNodes, 8 + 3);  // four corners, four edges, three fills
        QCOMPARE(plainNodes, 2);
        for (QSGMaterialType* type : frameTypes)
            QVERIFY2(plainTypes.count(type) == 1, "a frame's node draws with a material of its own");
        QVERIFY2(qmlWarnings().isEmpty(), qPrintable(qmlWarnings().join(u'\n')));
    }

    // A window that lets its scene graph go when hidden draws its frames from new textures when shown again.
    void drawnAgainAfterTheSceneGraphIsRebuilt() {
        ViewHarness harness;
        QQuickWindow* window = harness.load(kWindow);
        QVERIFY2(window, qPrintable(qmlWarnings().join(u'\n')));
        expectSame(window, QSize(300, 120), 16, 3, "before");
        QSignalSpy invalidated(window, &QQuickWindow::sceneGraphInvalidated);
        window->setPersistentSceneGraph(false);
        window->setPersistentGraphics(false);
        window->hide();
        QTRY_VERIFY(invalidated.count() > 0);
        QSignalSpy swapped(window, &QQuickWindow::frameSwapped);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QTRY_VERIFY(swapped.count() > 0);
        expectSame(window, QSize(300, 120), 16, 3, "rebuilt");
        QVERIFY2(qmlWarnings().isEmpty(), qPrintable(qmlWarnings().join(u'\n')));
    }
};

int main(int argc, char** argv) {
    QQuickStyle::setStyle(QStringLiteral("Material"));
    QGuiApplication app(argc, argv);
    TestCardFrame test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_view_card_frame.moc"

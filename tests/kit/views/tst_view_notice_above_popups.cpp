// A notice asked for while a sheet or a dialog is open shows above it, undimmed, on the real display.
#include "kit/notice_host.h"
#include "support/test_support.h"
#include "support/view_harness.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

using namespace tavrin;

namespace {

// The window is white and the sheet's body green, both unlike the notice's colour, so one pixel
// read at the notice tells what was drawn on top. Being declared last does not lift NoticeHostView
// over an open popup: Qt Quick Controls draws popups in an overlay above the window's content.
const QByteArray kWindow = R"(
import QtQuick
import QtQuick.Controls
import Tavrin
ApplicationWindow {
    width: 600
    height: 500
    visible: true
    Rectangle { anchors.fill: parent; color: "#FFFFFF" }
    TavBottomSheet {
        objectName: "sheet"
        sizing: "fixed"
        fraction: 0.6
        Rectangle { objectName: "sheetBody"; width: parent.width; height: 280; color: "#00FF00" }
    }
    TavConfirmDialog { objectName: "dialog" }
    NoticeHostView { anchors.fill: parent }
}
)";

// Opaque, with three channels that are neither 0 nor 255, so a dimming layer drawn over the notice
// would shift the colour and fail the exact comparison.
const QColor kNoticeColour(0x12, 0x34, 0xAB);

// The window's overlay (the layer of popups) that holds `item`, or null.
QQuickItem* overlayOf(QQuickItem* item) {
    // The search goes by class name because Qt declares QQuickOverlay only in a private header. It
    // starts at `item` itself, and a null item gives null.
    for (QQuickItem* p = item; p; p = p->parentItem())
        if (p->inherits("QQuickOverlay")) return p;
    return nullptr;
}

// The child of the window's overlay that holds `item` (a popup's own item), or null.
QQuickItem* overlayChildOf(QQuickItem* item, QQuickItem* overlay) {
    // Stops one level below the overlay, since z orders only items that share a parent; z values
    // from deeper levels could not be compared.
    for (QQuickItem* p = item; p; p = p->parentItem())
        if (p->parentItem() == overlay) return p;
    return nullptr;
}

}  // namespace

// Both rows share one engine and one window, so each row has to leave the window with its popup
// closed and its notice cleared.
class TestNoticeAbovePopups : public QObject {
    Q_OBJECT
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    // Belongs to the engine as its root object, so it must not be used once cleanupTestCase() has
    // reset the engine.
    QQuickWindow* m_window = nullptr;

private Q_SLOTS:
    void initTestCase() {
        test::isolateAppFolders();
        // Capturing starts before the window is loaded, so warnings raised by loading can be seen
        // too.
        test::captureQmlWarnings();
        m_engine = std::make_unique<QQmlApplicationEngine>();
        test::prepareViewEngine(*m_engine);
        m_engine->loadData(kWindow, QUrl(QStringLiteral("qrc:/viewtest/NoticeWindow.qml")));
        // A QML error does not make loadData() throw; it shows as an empty list of root objects.
        QCOMPARE(m_engine->rootObjects().size(), 1);
        m_window = qobject_cast<QQuickWindow*>(m_engine->rootObjects().first());
        QVERIFY(m_window);
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
    }
    void cleanupTestCase() { m_engine.reset(); }
    // Runs after each row, a failed one included, so a notice cannot stay on into the next row.
    void cleanup() {
        NoticeHost::instance().clear();
        QVERIFY2(test::qmlWarnings().isEmpty(), qPrintable(test::qmlWarnings().join(QLatin1Char('\n'))));
    }

    void noticeAbovePopup_data() {
        QTest::addColumn<QString>("popupName");
        QTest::addColumn<QString>("coveringName");  // an item of the popup that lies under the notice
        QTest::newRow("bottom sheet") << "sheet" << "sheetBody";
        // An empty covering name skips the geometry check below; here the dimming is what could
        // spoil the pixel.
        QTest::newRow("confirm dialog (its dimming)") << "dialog" << "";
    }
    void noticeAbovePopup() {
        QFETCH(QString, popupName);
        QFETCH(QString, coveringName);
        QObject* popup = m_window->findChild<QObject*>(popupName);
        QVERIFY(popup);
        QVERIFY(QMetaObject::invokeMethod(popup, "open"));
        // `opened` turns true only when the enter transition is over, so positions are read from a
        // popup at rest.
        QTRY_VERIFY(popup->property("opened").toBool());

        QObject view;
        NoticeHost::instance().show(&view, QStringLiteral("Enregistré"), kNoticeColour, 60000);
        QQuickItem* bar = test::findItem(m_window, QStringLiteral("noticeBar"));
        QVERIFY(bar);
        // The height must be known before going on, as the probe point is taken from half of it.
        QTRY_VERIFY(bar->isVisible() && bar->window() == m_window && bar->height() > 0);

        // Stacking: both popups are children of the overlay, the notice's above the other's.
        auto* popupContent = popup->property("contentItem").value<QQuickItem*>();
        QVERIFY(popupContent);
        QQuickItem* overlay = overlayOf(popupContent);
        QVERIFY(overlay);
        QCOMPARE(overlayOf(bar), overlay);
        QQuickItem* noticeItem = overlayChildOf(bar, overlay);
        QQuickItem* popupItem = overlayChildOf(popupContent, overlay);
        QVERIFY(noticeItem && popupItem && noticeItem != popupItem);
        QVERIFY2(noticeItem->z() > popupItem->z(), qPrintable(QString::number(noticeItem->z())));

        // Pixels: where the notice is, its own colour shows, not the sheet or the dimming.
        const QPointF probe = bar->mapToScene(QPointF(6, bar->height() / 2));
        if (!coveringName.isEmpty()) {
            QQuickItem* covering = test::findItem(m_window, coveringName);
            QVERIFY(covering);
            const QRectF area = covering->mapRectToScene(QRectF(0, 0, covering->width(), covering->height()));
            // Without this check a notice placed beside the sheet would pass the pixel test and
            // prove nothing about stacking.
            QVERIFY2(area.contains(probe), "the sheet does not lie under the notice");
        }
        QTest::qWait(100);
        const QImage picture = m_window->grabWindow();
        // The grabbed image is in device pixels, the probe in logical ones: at a ratio of 2, the
        // point (6, 20) is read at pixel (12, 40).
        const qreal ratio = m_window->effectiveDevicePixelRatio();
        const QColor seen = picture.pixelColor((probe * ratio).toPoint());
        QCOMPARE(seen.rgb(), kNoticeColour.rgb());
        test::screenshot(m_window, QStringLiteral("notice_above_") + popupName);

        // Waiting until the popup is invisible, not merely told to close, keeps its exit
        // transition out of the next row.
        QVERIFY(QMetaObject::invokeMethod(popup, "close"));
        QTRY_VERIFY(!popup->property("visible").toBool());
    }
};

QTEST_MAIN(TestNoticeAbovePopups)
#include "tst_view_notice_above_popups.moc"

// The director's report screen on the real display, pushed over another page as the director's home does:
// the period buttons and the range text, the busy button while the procedure is delayed, and the demo
// school's report rendered page by page with pdftoppm.
#include "kit/notice_host.h"
#include "devbackend/local_backend.h"
#include "core/clock.h"
#include "platform/secure_store.h"
#include "screens/directeur_discipline/directeur_rapport_mensuel_screen.h"
#include "services/secure_storage_service.h"
#include "support/desktop_double.h"
#include "support/pdf_tools.h"
#include "support/test_support.h"
#include "support/view_finders.h"
#include "support/view_harness.h"

#include <QDir>
#include <QFile>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTest>

using namespace tavrin;
using test::findClickable;
using tavrin::directeur::RapportMensuelScreenState;

namespace {

// The demo director of discipline (DIR001 of the demo school).
const QString kDirector = QStringLiteral(
    R"({"userId":"5c2e9f0a-0d6b-4e43-9a59-100000000004","role":"Directeur_Discipline","schoolId":"5c2e9f0a-0d6b-4e43-9a59-000000000001","fullName":"Tshisekedi Marie","schoolName":"Complexe Scolaire Démo","matricule":"DIR001"})");

const QByteArray kHost = R"(
import QtQuick
import QtQuick.Controls
import Tavrin
ApplicationWindow {
    width: 900; height: 640; visible: true
    StackView {
        id: stack
        objectName: "stack"
        anchors.fill: parent
        initialItem: Page { objectName: "home" }
        Component.onCompleted: stack.push(Qt.resolvedUrl("qrc:/qt/qml/Tavrin/screens/directeur_discipline/DirecteurRapportMensuelScreen.qml"))
    }
}
)";

QString downloads() { return QDir::homePath() + QStringLiteral("/Downloads"); }

}  // namespace

class TestViewRapportMensuelScreen : public QObject {
    Q_OBJECT

    std::unique_ptr<test::LocalBackend> m_backend;
    std::shared_ptr<InMemorySecureStore> m_secure;
    std::unique_ptr<test::RecordingDesktopScope> m_desktop;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow* m_window = nullptr;

    RapportMensuelScreenState* model() const {
        QQuickItem* page = test::findItem(m_window, QStringLiteral("directeurRapportMensuelScreen"));
        return page ? page->findChild<RapportMensuelScreenState*>() : nullptr;
    }

private Q_SLOTS:
    void initTestCase() {
        test::isolateAppFolders();
        test::captureQmlWarnings();
        QDir().mkpath(downloads());
        m_backend = std::make_unique<test::LocalBackend>(test::demoScenario());
        m_secure = std::make_shared<InMemorySecureStore>();
        m_secure->entries.insert(QStringLiteral("user_session"), kDirector);
        SecureStorageService::instance().setStoreForTesting(m_secure);
        m_desktop = std::make_unique<test::RecordingDesktopScope>();
        Clock::instance().setFake(test::utc(2026, 3, 5, 9, 0));

        m_engine = std::make_unique<QQmlApplicationEngine>();
        test::prepareViewEngine(*m_engine);
        m_engine->loadData(kHost);
        QCOMPARE(m_engine->rootObjects().size(), 1);
        m_window = qobject_cast<QQuickWindow*>(m_engine->rootObjects().first());
        QVERIFY(m_window);
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        QTRY_VERIFY(test::findItem(m_window, QStringLiteral("directeurRapportMensuelScreen")));
        QTRY_VERIFY(model());
        // The push's transition over: the stack takes input again.
        QQuickItem* stack = test::findItem(m_window, QStringLiteral("stack"));
        QTRY_VERIFY(stack && !stack->property("busy").toBool());
    }
    void cleanupTestCase() {
        m_engine.reset();
        m_desktop.reset();
        Clock::instance().setReal();
    }

    // A tap on a period selects it and changes the range text under the buttons.
    void periodButtons() {
        auto* range = test::findItem(m_window, QStringLiteral("rangeText"));
        QVERIFY(range);
        QCOMPARE(range->property("text").toString(), QStringLiteral("Journée du 05/03/2026"));
        test::clickItem(findClickable(m_window->contentItem(), QStringLiteral("Cette semaine")));
        QTRY_COMPARE(range->property("text").toString(), QStringLiteral("Du 02/03/2026 au 05/03/2026"));
        QCOMPARE(model()->periodIndex(), 1);
        test::clickItem(findClickable(m_window->contentItem(), QStringLiteral("Ce mois")));
        QTRY_COMPARE(range->property("text").toString(), QStringLiteral("Du 1er au 5 (mars 2026)"));
        test::screenshot(m_window, QStringLiteral("rapport_mensuel_month"));
        QVERIFY2(test::qmlWarnings().isEmpty(), qPrintable(test::qmlWarnings().join(QLatin1Char('\n'))));
    }

    // While the procedure is delayed the button is disabled and shows its spinner; the periods stay usable.
    void busyButton() {
        dev::DevJson scenario = test::demoScenario();
        auto& entry = scenario["procedures"]["get_rapport_disciplinaire_ecole"]["replies"][0];
        entry["delay_ms"] = 1500;
        m_backend->reset(scenario);
        auto* button = test::findItem(m_window, QStringLiteral("downloadButton"));
        QVERIFY(button);
        QCOMPARE(button->property("text").toString(), QStringLiteral("Télécharger le rapport PDF"));
        test::clickItem(button);
        QTRY_VERIFY(model()->generating());
        QCOMPARE(button->property("text").toString(), QStringLiteral("Génération en cours..."));
        QVERIFY(!button->isEnabled());
        QVERIFY(test::findItem(m_window, QStringLiteral("generatingProgress"))->isVisible());
        test::screenshot(m_window, QStringLiteral("rapport_mensuel_busy"));
        test::clickItem(findClickable(m_window->contentItem(), QStringLiteral("Aujourd'hui")));
        QTRY_COMPARE(model()->periodIndex(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!model()->generating(), 10000);
        QVERIFY(button->isEnabled());
        QCOMPARE(m_desktop->desktop->opened.size(), 1);
        const QString path = downloads() + QStringLiteral("/rapport_mois_mars-2026.pdf");
        QCOMPARE(m_desktop->desktop->opened.first(), QUrl::fromLocalFile(path));
        QCOMPARE(NoticeHost::instance().showing(), false);

        // The demo report, page by page, for a person to look at.
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const test::PdfFile pdf(f.readAll());
        QVERIFY2(pdf.pageCount() >= 2, qPrintable(QString::number(pdf.pageCount())));
        const QString dir = qEnvironmentVariable("TAVRIN_SCREENSHOT_DIR");
        if (!dir.isEmpty())
            for (int p = 1; p <= pdf.pageCount(); ++p)
                QVERIFY(pdf.render(p, dir + QStringLiteral("/rapport_mensuel_demo_page%1.png").arg(p)));
        QVERIFY2(test::qmlWarnings().isEmpty(), qPrintable(test::qmlWarnings().join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestViewRapportMensuelScreen)
#include "tst_view_rapport_mensuel_screen.moc"

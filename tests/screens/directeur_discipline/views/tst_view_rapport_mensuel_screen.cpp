// The director's report screen in the app's window, pushed over the director's home as that home does:
// the period buttons and the range text, the busy button while the procedure is delayed, and the demo
// school's report rendered page by page with pdftoppm.
#include "devbackend/local_backend.h"
#include "kit/notice_host.h"
#include "routing/page_stack.h"
#include "screens/directeur_discipline/directeur_rapport_mensuel_screen.h"
#include "support/app_view_fixture.h"
#include "support/desktop_double.h"
#include "support/pdf_tools.h"
#include "support/test_support.h"
#include "support/view_finders.h"

#include <QDir>
#include <QFile>
#include <QQuickWindow>
#include <QTest>

using namespace tavrin;
using tavrin::directeur::RapportMensuelScreenState;

namespace {

// The demo director of discipline (DIR001 of the demo school).
const QString kDirector = QStringLiteral(
    R"({"userId":"5c2e9f0a-0d6b-4e43-9a59-100000000004","role":"Directeur_Discipline","schoolId":"5c2e9f0a-0d6b-4e43-9a59-000000000001","fullName":"Tshisekedi Marie","schoolName":"Complexe Scolaire Démo","matricule":"DIR001"})");

QString downloads() { return QDir::homePath() + QStringLiteral("/Downloads"); }

}  // namespace

class TestViewRapportMensuelScreen : public QObject {
    Q_OBJECT

    test::AppViewFixture m_fx;
    std::unique_ptr<test::RecordingDesktopScope> m_desktop;

    RapportMensuelScreenState* model() const {
        QQuickItem* page = m_fx.shown(QStringLiteral("directeurRapportMensuelScreen"));
        return page ? page->findChild<RapportMensuelScreenState*>() : nullptr;
    }

private Q_SLOTS:
    void initTestCase() {
        test::isolateAppFolders();
        QDir().mkpath(downloads());
        m_fx.startSignedIn(kDirector, {.size = QSize(900, 640),
                                       .route = QStringLiteral("/directeur/home"),
                                       .clock = test::utc(2026, 3, 5, 9, 0)});
        m_desktop = std::make_unique<test::RecordingDesktopScope>();
        QVERIFY(PageStack::instance().push(
            PageStack::modulePage(QStringLiteral("screens/directeur_discipline/DirecteurRapportMensuelScreen.qml"))));
        QTRY_VERIFY(m_fx.shown(QStringLiteral("directeurRapportMensuelScreen")));
        QTRY_VERIFY(model());
        // The push's transition over: the stack takes input again.
        QQuickItem* stack = test::findItem(m_fx.window, QStringLiteral("routerStack"));
        QTRY_VERIFY(stack && !stack->property("busy").toBool());
    }
    void cleanupTestCase() {
        m_fx.stop();
        m_desktop.reset();
    }

    // A tap on a period selects it and changes the range text under the buttons.
    void periodButtons() {
        auto* range = m_fx.shown(QStringLiteral("rangeText"));
        QVERIFY(range);
        QCOMPARE(range->property("text").toString(), QStringLiteral("Journée du 05/03/2026"));
        test::clickItem(m_fx.clickable(QStringLiteral("Cette semaine")));
        QTRY_COMPARE(range->property("text").toString(), QStringLiteral("Du 02/03/2026 au 05/03/2026"));
        QCOMPARE(model()->periodIndex(), 1);
        test::clickItem(m_fx.clickable(QStringLiteral("Ce mois")));
        QTRY_COMPARE(range->property("text").toString(), QStringLiteral("Du 1er au 5 (mars 2026)"));
        test::screenshot(m_fx.window, QStringLiteral("rapport_mensuel_month"));
        QVERIFY2(test::qmlWarnings().isEmpty(), qPrintable(test::qmlWarnings().join(QLatin1Char('\n'))));
    }

    // While the procedure is delayed the button is disabled and shows its spinner; the periods stay usable.
    void busyButton() {
        dev::DevJson scenario = test::demoScenario();
        auto& entry = scenario["procedures"]["get_rapport_disciplinaire_ecole"]["replies"][0];
        entry["delay_ms"] = 1500;
        m_fx.backend.setScenario(scenario);
        m_fx.backend.clearRequests();
        auto* button = m_fx.shown(QStringLiteral("downloadButton"));
        QVERIFY(button);
        QCOMPARE(button->property("text").toString(), QStringLiteral("Télécharger le rapport PDF"));
        test::clickItem(button);
        QTRY_VERIFY(model()->generating());
        QCOMPARE(button->property("text").toString(), QStringLiteral("Génération en cours..."));
        QVERIFY(!button->isEnabled());
        QVERIFY(test::findItem(m_fx.window, QStringLiteral("generatingProgress"))->isVisible());
        test::screenshot(m_fx.window, QStringLiteral("rapport_mensuel_busy"));
        test::clickItem(m_fx.clickable(QStringLiteral("Aujourd'hui")));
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

// The payment follow-up on the real display with the demo cashier: the "Suivi" tab with today's cards and
// their lines, the deletion's confirmation, the class tab, a class page with its cards and its report button.
#include "support/app_view_fixture.h"

#include <QPointer>

using namespace tavrin;
using tavrin::test::findShown;

namespace {

// Walks one running app through the payment follow-up with a stored cashier session, reading the
// texts on display and saving pictures along the way. The fixture is started once and shared by
// both tests, and Qt Test runs the slots in the order they are declared. classPage therefore
// starts on the follow-up page that dayTab opened, and relies on dayTab having closed its dialog
// again.
const QString kCashier = QStringLiteral(
    R"({"userId":"5c2e9f0a-0d6b-4e43-9a59-100000000006","role":"Caissier","schoolId":"5c2e9f0a-0d6b-4e43-9a59-000000000001","fullName":"Kasongo Paul","schoolName":"Complexe Scolaire Démo","matricule":"CAIS001"})");

}  // namespace

class TestCaissierSuiviView : public QObject {
    Q_OBJECT

    test::AppViewFixture m_fx;

    QQuickItem* content() const { return m_fx.scene(); }
    QStringList shownTexts(const QString& name) const { return m_fx.texts(name); }
    // The follow-up's dialogs belong to its page.
    QObject* dialogNamed(const char* name) const {
        // Looks up the page first because a Qt Quick popup is a QObject and not an item, so it is
        // reached through findChild, which searches all descendants by object name. Gives null
        // while the page is not shown, so callers check the result before using it.
        QQuickItem* page = findShown(content(), QStringLiteral("caissierSuiviScreen"));
        return page ? page->findChild<QObject*>(QString::fromUtf8(name)) : nullptr;
    }
    void openApp(const QString& session, const QString& home) { m_fx.startSignedIn(session, home, {1280, 860}); }

private Q_SLOTS:
    void initTestCase() { openApp(kCashier, QStringLiteral("/caissier/home")); }
    void cleanupTestCase() { m_fx.stop(); }

    void dayTab() {
        QTRY_VERIFY(findShown(content(), QStringLiteral("caissierShell")));
        test::clickItem(m_fx.clickable(QStringLiteral("Suivi")));
        QTRY_VERIFY_WITH_TIMEOUT(findShown(content(), QStringLiteral("dayPaymentCard")), 10000);
        // The list builds its cards over a few frames: every card is in once the names are.
        QTRY_COMPARE(shownTexts(QStringLiteral("dayStudentName")),
                     (QStringList{QStringLiteral("Amani Kalala"), QStringLiteral("Esther Lunda"), QString::fromUtf8("Héritier Banza")}));
        QCOMPARE(shownTexts(QStringLiteral("dayTrancheLine")).value(1),
                 QString::fromUtf8("2ème Tranche — Payé : 50.00$ — Reste : 250.00$"));
        // A remainder below zero keeps its sign and is not cut to 0. The index is usable because
        // the full list of names was awaited above; value() gives an empty string past the end, so
        // a missing line fails the comparison instead of asserting.
        QCOMPARE(shownTexts(QStringLiteral("dayTrancheLine")).value(3),
                 QString::fromUtf8("1ère Tranche — Payé : 200.00$ — Reste : -50.00$"));
        QTest::qWait(800);
        test::screenshot(m_fx.window, QStringLiteral("caissier_suivi_jour"));
        test::clickItem(findShown(content(), QStringLiteral("deletePaymentsButton")));
        QObject* dialog = dialogNamed("deleteConfirmDialog");
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->property("opened").toBool());
        QCOMPARE(dialog->property("title").toString(), QString::fromUtf8("Supprimer les paiements du jour ?"));
        QTest::qWait(300);
        test::screenshot(m_fx.window, QStringLiteral("caissier_suivi_confirmation"));
        QMetaObject::invokeMethod(dialog, "close");
        // Popups stay visible until their exit transition is over, so this waits for the real end
        // of the closing. The dialog was closed by a direct call, with no button pressed, and
        // classPage clicks on this same window next.
        QTRY_VERIFY(!dialog->property("visible").toBool());
        TAVRIN_NO_QML_WARNINGS();
    }

    void classPage() {
        test::clickItem(findShown(content(), QStringLiteral("parClasseTab")));
        QTRY_VERIFY_WITH_TIMEOUT(findShown(content(), QStringLiteral("suiviClassRow")), 10000);
        QTest::qWait(500);
        test::screenshot(m_fx.window, QStringLiteral("caissier_suivi_classes"));
        test::clickItem(findShown(content(), QStringLiteral("suiviClassRow")));
        QTRY_VERIFY_WITH_TIMEOUT(findShown(content(), QStringLiteral("classGroupCard")), 10000);
        // The first card can be there before the others, so the count is awaited before a line is
        // read by its position.
        QTRY_COMPARE(shownTexts(QStringLiteral("classGroupName")).size(), 4);
        QCOMPARE(shownTexts(QStringLiteral("classTrancheLine")).value(1), QString::fromUtf8("2ème Tranche — 1200.50$ / 1200.50$"));
        QQuickItem* report = findShown(content(), QStringLiteral("classReportButton"));
        QVERIFY(report);
        QTRY_VERIFY(report->isEnabled());
        QTest::qWait(500);
        test::screenshot(m_fx.window, QStringLiteral("caissier_suivi_classe"));
        // Pops the page through the stack itself, then waits until it is gone, so that the closing
        // check on QML warnings comes after the page's removal too.
        PageStack::instance().pop();
        QTRY_VERIFY(!findShown(content(), QStringLiteral("caissierSuiviClasseDetailPage")));
        TAVRIN_NO_QML_WARNINGS();
    }
};

QTEST_MAIN(TestCaissierSuiviView)
#include "tst_view_caissier_suivi.moc"

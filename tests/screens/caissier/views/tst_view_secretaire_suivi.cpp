// The payment follow-up on the real display with the demo secretary: opened from her tile
// "Finances", with its back arrow; grey bins whose tap opens the refusal dialog and sends nothing.
#include "support/app_view_fixture.h"

#include <QPointer>

using namespace tavrin;
using tavrin::test::findShown;

namespace {

// Follows a single path through the running app as a signed-in secretary: from her home tile to
// the follow-up page, through the refused deletion, and back out by the arrow. The request log of
// the fixture's backend is emptied halfway, which splits the loading of the page from the tap
// under test. Each step depends on the screen left by the one before, so their order matters.
const QString kSecretary = QStringLiteral(
    R"({"userId":"5c2e9f0a-0d6b-4e43-9a59-100000000005","role":"Secretaire_Prefet","schoolId":"5c2e9f0a-0d6b-4e43-9a59-000000000001","fullName":"Mbuyi Claire","schoolName":"Complexe Scolaire Démo","matricule":"SEC001"})");
[[maybe_unused]] const QString kCashier = QStringLiteral(
    R"({"userId":"5c2e9f0a-0d6b-4e43-9a59-100000000006","role":"Caissier","schoolId":"5c2e9f0a-0d6b-4e43-9a59-000000000001","fullName":"Kasongo Paul","schoolName":"Complexe Scolaire Démo","matricule":"CAIS001"})");

}  // namespace

class TestSecretaireSuiviView : public QObject {
    Q_OBJECT

    test::AppViewFixture m_fx;

    QQuickItem* content() const { return m_fx.scene(); }
    QStringList shownTexts(const QString& name) const { return m_fx.texts(name); }
    // The follow-up's dialogs belong to its page.
    QObject* dialogNamed(const char* name) const {
        QQuickItem* page = findShown(content(), QStringLiteral("caissierSuiviScreen"));
        return page ? page->findChild<QObject*>(QString::fromUtf8(name)) : nullptr;
    }
    void openApp(const QString& session, const QString& home) { m_fx.startSignedIn(session, home, {1280, 860}); }

private Q_SLOTS:
    void initTestCase() { openApp(kSecretary, QStringLiteral("/secretaire/home")); }
    void cleanupTestCase() { m_fx.stop(); }

    void refusal() {
        QTRY_VERIFY_WITH_TIMEOUT(m_fx.clickable(QStringLiteral("Finances")), 10000);
        QTest::qWait(300);
        test::clickItem(m_fx.clickable(QStringLiteral("Finances")));
        QTRY_VERIFY_WITH_TIMEOUT(findShown(content(), QStringLiteral("dayPaymentCard")), 10000);
        QQuickItem* page = findShown(content(), QStringLiteral("caissierSuiviScreen"));
        QVERIFY(page);
        // Searched inside the page and not from the scene's root, so an arrow of the same name on
        // another page cannot satisfy the check.
        QVERIFY(findShown(page, QStringLiteral("appBarBackButton")));
        QTRY_VERIFY_WITH_TIMEOUT(m_fx.stackSettled(), 10000);
        QTest::qWait(800);  // the push's transition ends
        test::screenshot(m_fx.window, QStringLiteral("secretaire_suivi_jour"));
        // Opening the page has already sent requests. Emptying the log here, after the cards have
        // come and just before the tap, makes the later check for an empty log speak of the tap
        // and the dialog alone.
        m_fx.backend.clearRequests();
        test::clickItem(findShown(content(), QStringLiteral("deletePaymentsButton")));
        QObject* dialog = dialogNamed("deleteRefusalDialog");
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->property("opened").toBool());
        QCOMPARE(dialog->property("title").toString(), QString::fromUtf8("Action non autorisée"));
        QTest::qWait(400);
        test::screenshot(m_fx.window, QStringLiteral("secretaire_suivi_refus"));
        QMetaObject::invokeMethod(dialog, "close");
        QTRY_VERIFY(!dialog->property("visible").toBool());
        // The absence of a request cannot be waited for as a condition, so a short pause gives one
        // that was sent late the time to reach the backend before the log is read.
        QTest::qWait(200);
        QVERIFY(m_fx.backend.procedures().empty());
        test::clickItem(findShown(page, QStringLiteral("appBarBackButton")));
        // Searches again from the scene instead of asking the kept page pointer, since the pop may
        // destroy that page.
        QTRY_VERIFY(!findShown(content(), QStringLiteral("caissierSuiviScreen")));
        TAVRIN_NO_QML_WARNINGS();
    }
};

QTEST_MAIN(TestSecretaireSuiviView)
#include "tst_view_secretaire_suivi.moc"

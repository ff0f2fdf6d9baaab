// The cashier's home on the real display, against the demo school of the local stand-in backend: the four
// tabs, the tranche list with its locked card, the creation form with its class and period pickers, and the
// payment sheet with its summary, whose success notice stays shown after the sheet closed.
#include "support/app_view_fixture.h"

#include <QPointer>

using namespace tavrin;
using tavrin::test::findShown;

namespace {

// The session of the signed-in user, as the JSON text handed to the fixture at start. Its role
// matches the "/caissier/home" route the fixture opens.
const QString kCashier = QStringLiteral(
    R"({"userId":"5c2e9f0a-0d6b-4e43-9a59-100000000006","role":"Caissier","schoolId":"5c2e9f0a-0d6b-4e43-9a59-000000000001","fullName":"Kasongo Paul","schoolName":"Complexe Scolaire Démo","matricule":"CAIS001"})");

}  // namespace

// Qt Test runs the slots in the order they are declared, and all of them share the one window
// started in initTestCase. A test therefore begins where the previous one stopped: createForm
// needs the tranche list still shown with its dialog closed, and paymentSheet needs the form page
// gone so that it can reach the tabs. Reordering the slots, or leaving a page or popup open at the
// end of one, breaks the next.
class TestCaissierShellView : public QObject {
    Q_OBJECT
    test::AppViewFixture m_fx;

    QQuickItem* content() const { return m_fx.scene(); }
    QStringList shownTexts(const QString& name) const { return m_fx.texts(name); }

private Q_SLOTS:
    void initTestCase() { m_fx.startSignedIn(kCashier, QStringLiteral("/caissier/home"), {1280, 800}); }
    void cleanupTestCase() { m_fx.stop(); }

    // The tabs in order; the demo's tranches, the first one locked: its button answers with the dialog.
    void trancheList() {
        QTRY_VERIFY(findShown(content(), QStringLiteral("caissierShell")));
        for (const char* label : {"Tranches", "Paiements", "Suivi", "Profil"})
            QVERIFY2(m_fx.clickable(QString::fromUtf8(label)), label);
        // The rows arrive after a request, hence the longer wait. Comparing whole lists checks the
        // count and order of the cards as well as their texts, so the amounts below can be read at
        // once.
        QTRY_COMPARE_WITH_TIMEOUT(shownTexts(QStringLiteral("trancheLabel")),
                                  (QStringList{QStringLiteral("1ère Tranche"), QStringLiteral("2ème Tranche"),
                                               QStringLiteral("3ème Tranche")}),
                                  10000);
        QCOMPARE(shownTexts(QStringLiteral("trancheAmount")),
                 (QStringList{QStringLiteral("$150.00"), QStringLiteral("$1,200.50"), QStringLiteral("$95.75")}));
        QTest::qWait(1200);
        test::screenshot(m_fx.window, QStringLiteral("caissier_tranches"));
        // The search for the button starts inside card 0, so the edit button of another card
        // cannot be picked by mistake.
        QQuickItem* lockedEdit = findShown(findShown(content(), QStringLiteral("trancheCard_0")), QStringLiteral("editTrancheButton"));
        QVERIFY(lockedEdit);
        test::clickItem(lockedEdit);
        // A dialog is a QObject and not a visual item, so it is looked up by object parentage; if
        // the root object does not reach it, the search starts again from the page that shows it.
        QObject* dialog = m_fx.engine->rootObjects().first()->findChild<QObject*>(QStringLiteral("lockedDialog"));
        if (!dialog) {
            if (QQuickItem* page = findShown(content(), QStringLiteral("caissierTranchesScreen")))
                dialog = page->findChild<QObject*>(QStringLiteral("lockedDialog"));
        }
        QVERIFY(dialog);
        // "opened" turns true once the enter transition has ended, while "visible" stays true
        // until the exit transition has ended. Waiting on the first after a click and on the
        // second after a close avoids acting on a popup in mid-animation.
        QTRY_VERIFY(dialog->property("opened").toBool());
        QCOMPARE(dialog->property("title").toString(), QStringLiteral("Modification impossible"));
        QTest::qWait(300);
        test::screenshot(m_fx.window, QStringLiteral("caissier_tranche_locked"));
        QMetaObject::invokeMethod(dialog, "close");
        QTRY_VERIFY(!dialog->property("visible").toBool());
        TAVRIN_NO_QML_WARNINGS();
    }

    // The creation form, its class picker and its period picker.
    void createForm() {
        QQuickItem* add = findShown(content(), QStringLiteral("addTrancheButton"));
        QVERIFY(add);
        test::clickItem(add);
        QTRY_VERIFY(findShown(content(), QStringLiteral("caissierCreateTranchePage")));
        // The page is already found while it is still sliding in; a click aimed at a moving item
        // could miss it.
        QTRY_VERIFY_WITH_TIMEOUT(m_fx.stackSettled(), 10000);
        QTest::qWait(500);
        QVERIFY(findShown(content(), QStringLiteral("annualTotalField")));
        QQuickItem* page = findShown(content(), QStringLiteral("caissierCreateTranchePage"));
        QObject* picker = page->findChild<QObject*>(QStringLiteral("classPicker"));
        QObject* periodPicker = page->findChild<QObject*>(QStringLiteral("periodPicker"));
        QVERIFY(picker && periodPicker);
        test::clickItem(findShown(content(), QStringLiteral("classBox")));
        QTRY_VERIFY(picker->property("opened").toBool());
        // A popup's content is shown in the window's overlay, outside the page's own items, so the
        // list and the close button are searched from the contentItem.
        QQuickItem* pickerContent = picker->property("contentItem").value<QQuickItem*>();
        QTRY_VERIFY_WITH_TIMEOUT(findShown(pickerContent, QStringLiteral("classPickerList")), 10000);
        QTest::qWait(500);
        test::screenshot(m_fx.window, QStringLiteral("caissier_create_classes"));
        test::clickItem(findShown(pickerContent, QStringLiteral("closePickerButton")));
        // The class picker has to be fully gone first, or it could take the click meant for the
        // period button.
        QTRY_VERIFY(!picker->property("visible").toBool());
        QTest::qWait(400);
        test::clickItem(findShown(content(), QStringLiteral("periodButton")));
        QTRY_VERIFY(periodPicker->property("opened").toBool());
        QTest::qWait(400);
        test::screenshot(m_fx.window, QStringLiteral("caissier_create_period"));
        QMetaObject::invokeMethod(periodPicker, "close");
        QTRY_VERIFY(!periodPicker->property("visible").toBool());
        // Nothing was submitted, so the demo's tranches are unchanged; the form is left through
        // the page stack directly.
        PageStack::instance().pop();
        QTRY_VERIFY(!findShown(content(), QStringLiteral("caissierCreateTranchePage")));
        TAVRIN_NO_QML_WARNINGS();
    }

    // Paiements → a class → a student: the summary; a payment's spread stays shown after the sheet closed.
    void paymentSheet() {
        test::clickItem(m_fx.clickable(QStringLiteral("Paiements")));
        QTRY_VERIFY_WITH_TIMEOUT(findShown(content(), QStringLiteral("paymentClassRow")), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(m_fx.stackSettled(), 10000);
        QTest::qWait(400);
        test::clickItem(findShown(content(), QStringLiteral("paymentClassRow")));
        QTRY_VERIFY_WITH_TIMEOUT(findShown(content(), QStringLiteral("paymentStudentRow")), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(m_fx.stackSettled(), 10000);
        QTest::qWait(400);
        test::clickItem(findShown(content(), QStringLiteral("paymentStudentRow")));
        QQuickItem* studentsPage = findShown(content(), QStringLiteral("caissierClasseElevesPage"));
        QVERIFY(studentsPage);
        QObject* sheet = nullptr;
        // The sheet may not exist right after the click, so the lookup sits inside the condition
        // and is repeated, with its assignment, until it finds something.
        QTRY_VERIFY((sheet = studentsPage->findChild<QObject*>(QStringLiteral("paymentSheet"))) != nullptr);
        QTRY_VERIFY(sheet->property("opened").toBool());
        QQuickItem* root = sheet->property("contentItem").value<QQuickItem*>();
        QTRY_VERIFY_WITH_TIMEOUT(findShown(root, QStringLiteral("summaryLine")), 10000);
        QStringList lines;
        test::shownTexts(root, QStringLiteral("summaryLine"), lines);
        // The balance is the due amount less the paid one: 150 - 100 = 50. The payment below is
        // chosen to exceed it.
        QCOMPARE(lines.value(0), QStringLiteral("1ère Tranche — dû: $150.00 • payé: $100.00 • solde: $50.00"));
        QTest::qWait(400);
        test::screenshot(m_fx.window, QStringLiteral("caissier_payment_sheet"));
        QQuickItem* field = findShown(root, QStringLiteral("paymentAmountField"));
        // Setting the text from code does not emit textEdited, which belongs to user input, so the
        // signal is invoked by hand for its handlers to see the amount.
        field->setProperty("text", QStringLiteral("75,50"));
        QMetaObject::invokeMethod(field, "textEdited");
        // Emptied before the payment, so that a notice found afterwards comes from it and not from
        // an earlier step.
        NoticeHost::instance().clear();
        test::clickItem(findShown(root, QStringLiteral("recordPaymentButton")));
        // The guarded pointer becomes null when the sheet is destroyed; the raw pointers to the
        // sheet, its content and its field must not be used after that.
        QPointer<QObject> closing(sheet);
        QTRY_VERIFY_WITH_TIMEOUT(!closing, 10000);  // closed and destroyed
        QVERIFY(NoticeHost::instance().showing());
        // The 75.50 first fills the 50 still owed on the first tranche, which settles it; the
        // remaining 25.5 goes to the second, where 1,200.50 is due, so that one is partial.
        QCOMPARE(NoticeHost::instance().message(), QStringLiteral("1ère Tranche : $50 (soldée)\n2ème Tranche : $25.5 (partiel)"));
        QTest::qWait(300);
        test::screenshot(m_fx.window, QStringLiteral("caissier_payment_done"));
        TAVRIN_NO_QML_WARNINGS();
    }
};

// This test opens a real window, so it needs the main function that creates a GUI application.
QTEST_MAIN(TestCaissierShellView)
#include "tst_view_caissier_shell.moc"

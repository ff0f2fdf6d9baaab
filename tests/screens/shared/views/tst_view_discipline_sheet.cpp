// Both copies of the discipline sheet opened over a bare page on the real display, against the demo school of
// the local stand-in backend: "Renvoi" walked to its confirmation and recorded (the result dialog then shows
// over the page, the sheet gone), and "Absence" walked to its list, a failed load shown above the sheet, the
// confirmation answered no by Escape (the sheet stays) and then yes.
#include "kit/notice_host.h"
#include "platform/backend_client.h"
#include "platform/secure_store.h"
#include "services/secure_storage_service.h"
#include "support/test_support.h"
#include "support/in_memory_secure_store.h"
#include "support/view_finders.h"
#include "support/view_harness.h"

#include "dev_backend.h"

#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QTest>

using namespace tavrin;
using test::findClickable;
using test::findShown;
using test::findText;

namespace {

const QString kDirector = QStringLiteral(
    R"({"userId":"5c2e9f0a-0d6b-4e43-9a59-100000000004","role":"Directeur_Discipline","schoolId":"5c2e9f0a-0d6b-4e43-9a59-000000000001","fullName":"Tshisekedi Marie","schoolName":"Complexe Scolaire Démo","matricule":"DIR001"})");

// The opener page turns the sheets' signals into properties the test can read: successes counts
// onSuccess and lastError keeps the last message. openSheet creates either copy with the page as
// parent and returns it, so the test can follow its lifetime. NoticeHostView is placed in the
// window beside the page, so notices are drawn in the same scene the finders search.
const QByteArray kPage = R"(
import QtQuick
import QtQuick.Controls
import Tavrin
ApplicationWindow {
    width: 720
    height: 900
    visible: true
    Page {
        id: page
        objectName: "openerPage"
        anchors.fill: parent
        property int successes: 0
        property string lastError: ""
        Label { anchors.centerIn: parent; text: "Page de test" }
        Component {
            id: director
            DirecteurDisciplineSheet {
                onSuccess: page.successes++
                onError: (message) => page.lastError = message
            }
        }
        Component {
            id: supervisor
            SurveillantDisciplineSheet {
                onSuccess: page.successes++
                onError: (message) => page.lastError = message
            }
        }
        function openSheet(asDirector, action, classes) {
            const sheet = (asDirector ? director : supervisor).createObject(page,
                { actionType: action, classes: classes, parentContext: page })
            sheet.open()
            return sheet
        }
    }
    NoticeHostView {}
}
)";

}  // namespace

// Both cases use one backend, window and page, built once in initTestCase. The page's counters are
// not reset in between: the supervisor's case expects successes to go from 0 to 1, which relies on
// the director's case leaving it at 0.
class TestDisciplineSheetView : public QObject {
    Q_OBJECT

    dev::DevBackend m_backend;
    // Kept as a member so that the test can put the session in the same store the storage service
    // is given.
    std::shared_ptr<InMemorySecureStore> m_secure = std::make_shared<InMemorySecureStore>();
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow* m_window = nullptr;
    // Belongs to the window's item tree, so it is not deleted here and is invalid once m_window is
    // gone.
    QQuickItem* m_page = nullptr;

    // The whole scene, the window's overlay (popups) included.
    QQuickItem* scene() const { return m_window->contentItem(); }
    QQuickItem* shown(const QString& name) const { return findShown(scene(), name); }
    QQuickItem* clickable(const QString& text) const { return findClickable(scene(), text); }

    // Returns null when the QML call fails. The pointer is not owned by the caller: the sheet can
    // be destroyed by itself after closing, so the cases hold it in a QPointer.
    QObject* openSheet(bool director, const QString& action, const QVariantList& classes) {
        QVariant sheet;
        // A QML function with untyped parameters is exposed with QVariant arguments and a QVariant
        // result, so each argument is wrapped in one; with other types the method would not be
        // matched.
        const bool ok = QMetaObject::invokeMethod(m_page, "openSheet", Q_RETURN_ARG(QVariant, sheet),
                                                  Q_ARG(QVariant, director), Q_ARG(QVariant, action),
                                                  Q_ARG(QVariant, QVariant(classes)));
        return ok ? sheet.value<QObject*>() : nullptr;
    }

private Q_SLOTS:
    // The order matters: the scenario is loaded before the backend starts, the client gets the
    // address of the running backend, and the session is stored before any QML that could ask for
    // it is created.
    void initTestCase() {
        test::isolateAppFolders();
        test::captureQmlWarnings();
        m_backend.loadScenarioFile(qEnvironmentVariable("TAVRIN_TEST_SOURCE_DIR").toStdString() +
                                   "/devbackend/scenarios/demo.json");
        m_backend.start();
        BackendClient::instance().initialize(QString::fromStdString(m_backend.baseUrl()), QStringLiteral("demo-key"));
        m_secure->entries.insert(QStringLiteral("user_session"), kDirector);
        SecureStorageService::instance().setStoreForTesting(m_secure);

        m_engine = std::make_unique<QQmlApplicationEngine>();
        test::prepareViewEngine(*m_engine);
        QQmlComponent page(m_engine.get());
        // The text comes from kPage; the URL only gives it a name for error messages and a base
        // for relative paths.
        page.setData(kPage, QUrl(QStringLiteral("qrc:/viewtest/OpenerPage.qml")));
        QVERIFY2(page.isReady(), qPrintable(page.errorString()));
        // create() hands the object to the caller, so the window outlives the local component and
        // is deleted in cleanupTestCase.
        m_window = qobject_cast<QQuickWindow*>(page.create());
        QVERIFY(m_window);
        // Clicks and screenshots need a window that the display has really exposed.
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        m_page = findShown(m_window->contentItem(), QStringLiteral("openerPage"));
        QVERIFY(m_page);
    }

    void cleanupTestCase() {
        // The window goes before the engine, because its QML objects depend on the engine's
        // context. If the setup stopped early the pointer is still null, and deleting null does
        // nothing.
        delete m_window;
        m_engine.reset();
        m_backend.stop();
    }

    // The director's copy, "Renvoi" on the demo class "2ème B" (one student already sent home today).
    void directorRecordsRenvoi() {
        const QVariantList classes{QVariantMap{{"id", "c1000000-0000-4000-8000-000000000001"}, {"nom", "1ère A"}},
                                   QVariantMap{{"id", "c1000000-0000-4000-8000-000000000002"}, {"nom", "2ème B"}}};
        // The QPointer becomes null when the sheet is destroyed, which lets the checks below tell
        // a closed sheet from one that is gone.
        QPointer<QObject> sheet = openSheet(true, QStringLiteral("Renvoi"), classes);
        QVERIFY(sheet);
        QTRY_VERIFY(clickable(QStringLiteral("2ème B")));
        QTRY_COMPARE(shown(QStringLiteral("sheetTitle"))->property("text").toString(), QStringLiteral("Choisir une classe"));
        QTest::qWait(400);
        test::screenshot(m_window, QStringLiteral("discipline_director_classes"));
        test::clickItem(clickable(QStringLiteral("2ème B")));
        QTRY_COMPARE(shown(QStringLiteral("sheetTitle"))->property("text").toString(), QStringLiteral("Choisir un élève"));
        QTRY_VERIFY(clickable(QStringLiteral("Tout sélectionner")));
        test::clickItem(clickable(QStringLiteral("Tout sélectionner")));
        // The lookup can still return null while the step is being built, so the button is tested
        // for existence before isEnabled() is called, again on each poll.
        QTRY_VERIFY(clickable(QStringLiteral("Continuer")) && clickable(QStringLiteral("Continuer"))->isEnabled());
        test::screenshot(m_window, QStringLiteral("discipline_director_students"));
        test::clickItem(clickable(QStringLiteral("Continuer")));
        QTRY_VERIFY(clickable(QStringLiteral("Insolence")));
        test::clickItem(clickable(QStringLiteral("Insolence")));
        QTRY_COMPARE(shown(QStringLiteral("sheetTitle"))->property("text").toString(), QStringLiteral("Confirmation"));
        QCOMPARE(shown(QStringLiteral("motifLine"))->property("text").toString(), QStringLiteral("Motif: Insolence"));
        // "Tout sélectionner" took the student already sent home today as well: the duplicate is
        // reported only in the result dialog, after the confirmation.
        QCOMPARE(shown(QStringLiteral("studentsLine"))->property("text").toString(), QStringLiteral("Élèves: 3 sélectionné(s)"));
        QTest::qWait(200);
        test::screenshot(m_window, QStringLiteral("discipline_director_confirmation"));

        // From here the request goes to the backend; if no dialog comes within 10 s, the failure
        // message is the page's lastError.
        test::clickItem(clickable(QStringLiteral("Confirmer")));
        // The sheet closes and goes; the dialog shows over the page.
        // (A popup's object name is not on its items: the dialog is found by its title.)
        QTRY_VERIFY2_WITH_TIMEOUT(findText(scene(), QStringLiteral("Résultat")),
                                  qPrintable(m_page->property("lastError").toString()), 10000);
        // The sheet is closed; it goes once the dialog (whose answer it waits for) is closed.
        QTRY_VERIFY(!sheet || !sheet->property("visible").toBool());
        QQuickItem* dialogText = shown(QStringLiteral("dialogText"));
        QVERIFY(dialogText);
        // Compared as a whole, so the count, the action's name and the skipped student's name all
        // have to be right.
        QCOMPARE(dialogText->property("text").toString(),
                 QStringLiteral("1 action(s) enregistrée(s) avec succès.\n\nLes élèves suivants avaient déjà une "
                                "action \"Renvoi\" aujourd'hui et ont été ignorés :\nFiston Kabongo"));
        QTest::qWait(400);
        test::screenshot(m_window, QStringLiteral("discipline_director_result"));
        test::clickItem(shown(QStringLiteral("dialogButton")));
        QTRY_VERIFY(!findText(scene(), QStringLiteral("Résultat")));
        QTRY_VERIFY(!sheet);
        // On this path the success handler does not run although an action was recorded: the
        // dialog alone tells the outcome.
        QCOMPARE(m_page->property("successes").toInt(), 0);
        QCOMPARE(m_page->property("lastError").toString(), QString());
        QVERIFY2(test::qmlWarnings().isEmpty(), qPrintable(test::qmlWarnings().join(QLatin1Char('\n'))));
    }

    // The supervisor's copy, "Absence": a class the backend refuses (the notice shows above the sheet), then
    // "2ème B" with one student already absent; Escape answers no and leaves the sheet; "Confirmer" records.
    void supervisorTakesAttendance() {
        // The notice host is a singleton, and a notice left from before would satisfy the wait for
        // showing() below.
        NoticeHost::instance().clear();
        // This copy of the sheet reads class_id and class_name, where the director's is given id
        // and nom. The first id is unknown to the demo school, which makes the load fail.
        const QVariantList classes{QVariantMap{{"class_id", "c-inconnue"}, {"class_name", "Classe inconnue"}},
                                   QVariantMap{{"class_id", "c1000000-0000-4000-8000-000000000002"},
                                               {"class_name", "2ème B"}}};
        QPointer<QObject> sheet = openSheet(false, QStringLiteral("Absence"), classes);
        QVERIFY(sheet);
        QQuickItem* dropDown = nullptr;
        // The assignment inside the check is intended: it is repeated until the item exists, and
        // the pointer found last is kept for the two activations below.
        QTRY_VERIFY((dropDown = shown(QStringLiteral("classDropDown"))));
        // Raises the drop-down's activated directly, without opening its list. The argument is a
        // position in classes, so 0 is the unknown class and 1 is "2ème B".
        QVERIFY(QMetaObject::invokeMethod(dropDown, "activated", Q_ARG(int, 0)));
        QTRY_VERIFY_WITH_TIMEOUT(NoticeHost::instance().showing(), 10000);
        QVERIFY2(NoticeHost::instance().message().startsWith(QStringLiteral("Erreur: ")),
                 qPrintable(NoticeHost::instance().message()));
        QQuickItem* notice = shown(QStringLiteral("noticePopup"));
        QQuickItem* sheetItem = shown(QStringLiteral("disciplineSheet"));
        if (!notice) notice = findShown(scene(), QStringLiteral("noticeBar"));
        QTest::qWait(400);
        test::screenshot(m_window, QStringLiteral("discipline_supervisor_notice"));
        // A failed load must leave the sheet open, so that another class can be chosen. The
        // QPointer is tested first, as the sheet could have been destroyed.
        QVERIFY(sheet && sheet->property("opened").toBool());
        Q_UNUSED(sheetItem);

        // Cleared so that the old error is not on screen while the second class loads in the same
        // sheet.
        NoticeHost::instance().clear();
        QVERIFY(QMetaObject::invokeMethod(dropDown, "activated", Q_ARG(int, 1)));
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("attendanceCards")), 10000);
        QQuickItem* allPresent = shown(QStringLiteral("allPresentButton"));
        QVERIFY(allPresent);
        QVERIFY(!allPresent->isEnabled());  // "Esther Lunda" is already absent
        // Tick the second and third cards by a tap on the card (on its name).
        for (const char* name : {"Fiston Kabongo", "Gloire Mutombo"}) {
            QQuickItem* label = findText(scene(), QString::fromUtf8(name));
            QVERIFY2(label, name);
            test::clickItem(label);
        }
        QQuickItem* confirm = shown(QStringLiteral("confirmAbsencesButton"));
        // Only the two ticks made here are counted; the student who was already absent is not.
        QTRY_COMPARE(confirm->property("text").toString(), QStringLiteral("Confirmer les absences (2)"));
        QTest::qWait(300);
        test::screenshot(m_window, QStringLiteral("discipline_supervisor_list"));

        test::clickItem(confirm);
        // The dialog is found by its full text, so finding it also proves the count, the names and
        // their order.
        const QString question = QStringLiteral(
            "Vous allez marquer 2 élève(s) absent(s) :\nFiston Kabongo\nGloire Mutombo\n\nCette action est irréversible.");
        QTRY_VERIFY(findText(scene(), question));
        QTest::qWait(300);
        test::screenshot(m_window, QStringLiteral("discipline_supervisor_confirm"));
        // Sent to the window while the sheet and the dialog are both open: the dialog on top has
        // to take the key.
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY(!findText(scene(), question));
        QTest::qWait(300);
        QVERIFY(sheet && sheet->property("opened").toBool());  // Escape closed the dialog, not the sheet
        // Answering no records nothing, so the page has heard of no success yet.
        QCOMPARE(m_page->property("successes").toInt(), 0);

        // The same question with the same two names shows that the ticks outlived the refusal.
        test::clickItem(shown(QStringLiteral("confirmAbsencesButton")));
        QTRY_VERIFY(findText(scene(), question));
        QTest::qWait(300);
        test::clickItem(clickable(QStringLiteral("Confirmer")));
        // The counter goes from 0 to 1 only after the backend has answered, hence the longer
        // timeout.
        QTRY_COMPARE_WITH_TIMEOUT(m_page->property("successes").toInt(), 1, 10000);
        QTRY_VERIFY(!sheet);
        QVERIFY2(test::qmlWarnings().isEmpty(), qPrintable(test::qmlWarnings().join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestDisciplineSheetView)
#include "tst_view_discipline_sheet.moc"

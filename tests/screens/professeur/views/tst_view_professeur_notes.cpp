// The teacher's "Notes" tab on the real display, against the demo school of the local stand-in backend: the
// presence page with a class expanded and a report card ticked, then the upload page after an upload whose
// files partly failed (the error box with its lines, the counts notice).
#include "config/env_file.h"
#include "consent/consent_gate_host.h"
#include "core/utils/notice_host.h"
#include "devbackend/local_backend.h"
#include "platform/link_monitor.h"
#include "platform/preferences_store.h"
#include "platform/secure_store.h"
#include "routing/router.h"
#include "services/auth_notifier.h"
#include "services/connectivity_service.h"
#include "services/secure_storage_service.h"
#include "support/in_memory_preferences_store.h"
#include "support/in_memory_secure_store.h"
#include "support/picker_doubles.h"
#include "support/test_support.h"
#include "support/view_harness.h"

#include <QFile>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

using namespace tavrin;

namespace {

// The demo teacher (matricule PROF001 of the demo school "primaire"), homeroom teacher of "1ère A" and "2ème B".
const QString kTeacher = QStringLiteral(
    R"({"userId":"5c2e9f0a-0d6b-4e43-9a59-100000000002","role":"Professeur","schoolId":"5c2e9f0a-0d6b-4e43-9a59-000000000001","fullName":"Kabila Jean","schoolName":"Complexe Scolaire Démo","matricule":"PROF001"})");
const char* kClass = "c1000000-0000-4000-8000-000000000001";

class SteadyLink : public LinkMonitor {
public:
    QCoro::Task<LinkTypes> currentLinks() override {
        LinkTypes links{LinkType::Wifi};
        co_return links;
    }
};

QQuickItem* findShown(QQuickItem* root, const QString& objectName) {
    if (!root || !root->isVisible()) return nullptr;
    if (root->objectName() == objectName) return root;
    for (QQuickItem* child : root->childItems())
        if (QQuickItem* found = findShown(child, objectName)) return found;
    return nullptr;
}

void allShown(QQuickItem* root, const QString& objectName, QList<QQuickItem*>& out) {
    if (!root || !root->isVisible()) return;
    if (root->objectName() == objectName) out << root;
    for (QQuickItem* child : root->childItems()) allShown(child, objectName, out);
}

// The demo, with the storage refusing one file.
dev::DevJson scenario() {
    dev::DevJson demo = test::demoScenario();
    demo["storage"]["put"] = dev::DevJson{
        {"replies", dev::DevJson::array({dev::DevJson{{"match", {{"path", std::string("bulletins/") + kClass + "/EL002.pdf"}}},
                                                      {"status", 403},
                                                      {"raw", "Accès au stockage refusé"},
                                                      {"content_type", "text/plain"}}})}};
    return demo;
}

}  // namespace

class TestProfesseurNotesView : public QObject {
    Q_OBJECT

    std::unique_ptr<test::LocalBackend> m_backend;
    std::shared_ptr<InMemoryPreferencesStore> m_prefs = std::make_shared<InMemoryPreferencesStore>();
    std::shared_ptr<InMemorySecureStore> m_secure = std::make_shared<InMemorySecureStore>();
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow* m_window = nullptr;
    test::PickerDoublesScope m_pickers;
    QTemporaryDir m_dir;

    QQuickItem* shown(const QString& objectName) { return findShown(m_window->contentItem(), objectName); }
    QList<QQuickItem*> every(const QString& objectName) {
        QList<QQuickItem*> out;
        allShown(m_window->contentItem(), objectName, out);
        return out;
    }
    QStringList texts(const QString& objectName) {
        QStringList out;
        for (QQuickItem* item : every(objectName)) out << item->property("text").toString();
        return out;
    }
    PickedFile file(const QString& name, const QByteArray& bytes) {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly)) qFatal("cannot write");
        f.write(bytes);
        f.close();
        return pickedFileFromPath(path);
    }

private Q_SLOTS:
    void initTestCase() {
        test::isolateAppFolders();
        test::captureQmlWarnings();
        QVERIFY(m_dir.isValid());
        m_backend = std::make_unique<test::LocalBackend>(scenario());
        // The configured backend is the stand-in (http): its signed storage addresses may be used.
        Env::loadFromText(QStringLiteral("SUPABASE_URL=") + m_backend->url() + QStringLiteral("\nSUPABASE_ANON_KEY=") + test::kTestAnonKey + QStringLiteral("\n"));
        setPreferencesForTesting(m_prefs);
        m_secure->entries.insert(QStringLiteral("user_session"), kTeacher);
        SecureStorageService::instance().setStoreForTesting(m_secure);
        ConnectivityService::instance().setMonitorForTesting(std::make_shared<SteadyLink>());
        AuthNotifier::instance().updateSession(UserSession::fromJson(kTeacher));
        QCoro::waitFor(Router::instance().build());
        QCOMPARE(Router::instance().location(), QStringLiteral("/professeur/home"));

        ConsentGateHostState::instance().resetForTesting();
        ConsentGateHostState::instance().start(true);
        m_engine = std::make_unique<QQmlApplicationEngine>();
        test::prepareViewEngine(*m_engine);
        m_engine->load(QUrl(QStringLiteral("qrc:/qt/qml/Tavrin/window/Main.qml")));
        QCOMPARE(m_engine->rootObjects().size(), 1);
        m_window = qobject_cast<QQuickWindow*>(m_engine->rootObjects().first());
        QVERIFY(m_window);
        m_window->resize(1100, 820);
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
    }
    void cleanupTestCase() { m_engine.reset(); }

    // The presence page: the two homeroom classes; "1ère A" expanded shows its four students (an open card, a
    // validated one, one without a card, another open one); ticking one counts it on the chip and offers
    // "Valider (1)".
    void presenceWithTicks() {
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("professeurFrame")), 10000);
        QVERIFY(QMetaObject::invokeMethod(shown(QStringLiteral("professeurFrame")), "tap", Q_ARG(int, 2)));
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("professeurPresenceTab")), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(every(QStringLiteral("classHeader")).size(), 2, 10000);
        QCOMPARE(texts(QStringLiteral("classChip")), (QStringList{QStringLiteral("4 élèves"), QStringLiteral("2 élèves")}));
        QVERIFY(shown(QStringLiteral("presenceTermSelector")));

        test::clickItem(every(QStringLiteral("classHeader")).first());
        QTRY_COMPARE(every(QStringLiteral("presenceStudentRow")).size(), 4);
        QTRY_COMPARE(every(QStringLiteral("presenceCheckBox")).size(), 2);
        test::clickItem(every(QStringLiteral("presenceCheckBox")).first());
        QTRY_COMPARE(texts(QStringLiteral("classChip")).value(0), QStringLiteral("1/2 sélectionné(s)"));
        QQuickItem* validate = shown(QStringLiteral("validateButton"));
        QVERIFY(validate && validate->isEnabled());
        QCOMPARE(validate->property("text").toString(), QStringLiteral("✓ Valider (1)"));
        QVERIFY(every(QStringLiteral("presenceCheckBox")).first()->property("checked").toBool());
        QVERIFY(!NoticeHost::instance().showing());
        QTest::qWait(400);
        test::screenshot(m_window, QStringLiteral("professeur_presence_ticks"));
        TAVRIN_NO_QML_WARNINGS();
    }

    // The upload page: three files picked, one stored, one refused by the storage, one gone before its turn;
    // the error box lists the two failures and the amber result notice counts them.
    void uploadWithErrors() {
        QQuickItem* tabs = shown(QStringLiteral("notesTabs"));
        QVERIFY(tabs);
        QQuickItem* bulletinTab = nullptr;
        QVERIFY(QMetaObject::invokeMethod(tabs, "itemAt", Q_RETURN_ARG(QQuickItem*, bulletinTab), Q_ARG(int, 1)));
        QVERIFY(bulletinTab);
        test::clickItem(bulletinTab);
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("professeurBulletinTab")), 10000);
        QQuickItem* pane = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((pane = shown(QStringLiteral("reportCardUploadPane"))) && shown(QStringLiteral("pickFilesButton")), 10000);
        // The pages' slide ends: the pane in the window.
        QQuickItem* pages = shown(QStringLiteral("notesPages"));
        QVERIFY(pages);
        QTRY_COMPARE(pane->mapToScene(QPointF(0, 0)).x(), pages->mapToScene(QPointF(0, 0)).x());
        QObject* upload = pane->property("upload").value<QObject*>();
        QVERIFY(upload);
        QTRY_VERIFY_WITH_TIMEOUT(!upload->property("loading").toBool(), 10000);
        QVERIFY(QMetaObject::invokeMethod(upload, "chooseClass", Q_ARG(QString, QString::fromLatin1(kClass))));
        QVERIFY(QMetaObject::invokeMethod(upload, "chooseTerm", Q_ARG(QString, QStringLiteral("Période 1"))));

        m_pickers.files->files = {file(QStringLiteral("EL001.pdf"), "%PDF-1.4 EL001"), file(QStringLiteral("EL002.pdf"), "%PDF-1.4 EL002"),
                                  file(QStringLiteral("EL003 bulletin du premier trimestre.pdf"), "%PDF-1.4 EL003")};
        test::clickItem(shown(QStringLiteral("pickFilesButton")));
        QTRY_COMPARE(upload->property("fileCount").toInt(), 3);
        QVERIFY(QFile::remove(m_pickers.files->files[2].path));  // gone before its turn
        QQuickItem* send = shown(QStringLiteral("uploadButton"));
        QTRY_VERIFY(send->isEnabled());
        test::clickItem(send);
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("uploadErrorBox")), 20000);
        const QStringList lines = upload->property("errorPreview").toStringList();
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines.value(0).startsWith(QStringLiteral("• EL002.pdf: Exception: Upload échoué (403)")), qPrintable(lines.value(0)));
        QCOMPARE(lines.value(1), QStringLiteral("• EL003 bulletin du premier trimestre.pdf: Exception: Fichier introuvable ou illisible."));
        QTRY_VERIFY(NoticeHost::instance().showing());
        QTest::qWait(400);
        test::screenshot(m_window, QStringLiteral("professeur_bulletin_errors"));
        int stored = 0;
        for (const auto& r : m_backend->server.requests())
            if (r.method == "PUT") ++stored;
        QCOMPARE(stored, 2);  // the gone file sends nothing
        TAVRIN_NO_QML_WARNINGS();
    }
};

QTEST_MAIN(TestProfesseurNotesView)
#include "tst_view_professeur_notes.moc"

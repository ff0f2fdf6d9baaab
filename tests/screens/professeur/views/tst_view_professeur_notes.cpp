// The teacher's "Notes" tab on the real display, against the demo school of the local stand-in backend: the
// presence page with a class expanded and a report card ticked, then the upload page after an upload whose
// files partly failed (the error box with its lines, the counts notice).
#include "kit/notice_host.h"
#include "devbackend/local_backend.h"
#include "support/app_view_fixture.h"
#include "support/picker_doubles.h"

#include <QFile>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

using namespace tavrin;

namespace {

// The demo teacher (matricule PROF001 of the demo school "primaire"), homeroom teacher of "1ère A" and "2ème B".
const QString kTeacher = QStringLiteral(
    R"({"userId":"5c2e9f0a-0d6b-4e43-9a59-100000000002","role":"Professeur","schoolId":"5c2e9f0a-0d6b-4e43-9a59-000000000001","fullName":"Kabila Jean","schoolName":"Complexe Scolaire Démo","matricule":"PROF001"})");
const char* kClass = "c1000000-0000-4000-8000-000000000001";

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

    test::AppViewFixture m_fx;
    test::PickerDoublesScope m_pickers;
    QTemporaryDir m_dir;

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
        QVERIFY(m_dir.isValid());
        m_fx.startSignedIn(kTeacher, {.size = {1100, 820},
                                      .route = QStringLiteral("/professeur/home"),
                                      .scenario = scenario(),
                                      .configuredBackend = true});
    }
    void cleanupTestCase() { m_fx.stop(); }

    // The presence page: the two homeroom classes; "1ère A" expanded shows its four students (an open card, a
    // validated one, one without a card, another open one); ticking one counts it on the chip and offers
    // "Valider (1)".
    void presenceWithTicks() {
        QTRY_VERIFY_WITH_TIMEOUT(m_fx.shown(QStringLiteral("professeurFrame")), 10000);
        QVERIFY(QMetaObject::invokeMethod(m_fx.shown(QStringLiteral("professeurFrame")), "tap", Q_ARG(int, 2)));
        QTRY_VERIFY_WITH_TIMEOUT(m_fx.shown(QStringLiteral("professeurPresenceTab")), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(m_fx.every(QStringLiteral("classHeader")).size(), 2, 10000);
        QCOMPARE(m_fx.texts(QStringLiteral("classChip")), (QStringList{QStringLiteral("4 élèves"), QStringLiteral("2 élèves")}));
        QVERIFY(m_fx.shown(QStringLiteral("presenceTermSelector")));

        test::clickItem(m_fx.every(QStringLiteral("classHeader")).first());
        QTRY_COMPARE(m_fx.every(QStringLiteral("presenceStudentRow")).size(), 4);
        QTRY_COMPARE(m_fx.every(QStringLiteral("presenceCheckBox")).size(), 2);
        test::clickItem(m_fx.every(QStringLiteral("presenceCheckBox")).first());
        QTRY_COMPARE(m_fx.texts(QStringLiteral("classChip")).value(0), QStringLiteral("1/2 sélectionné(s)"));
        QQuickItem* validate = m_fx.shown(QStringLiteral("validateButton"));
        QVERIFY(validate && validate->isEnabled());
        QCOMPARE(validate->property("text").toString(), QStringLiteral("✓ Valider (1)"));
        QVERIFY(m_fx.every(QStringLiteral("presenceCheckBox")).first()->property("checked").toBool());
        QVERIFY(!NoticeHost::instance().showing());
        QTest::qWait(400);
        test::screenshot(m_fx.window, QStringLiteral("professeur_presence_ticks"));
        TAVRIN_NO_QML_WARNINGS();
    }

    // The upload page: three files picked, one stored, one refused by the storage, one gone before its turn;
    // the error box lists the two failures and the amber result notice counts them.
    void uploadWithErrors() {
        QQuickItem* tabs = m_fx.shown(QStringLiteral("notesTabs"));
        QVERIFY(tabs);
        QQuickItem* bulletinTab = nullptr;
        QVERIFY(QMetaObject::invokeMethod(tabs, "itemAt", Q_RETURN_ARG(QQuickItem*, bulletinTab), Q_ARG(int, 1)));
        QVERIFY(bulletinTab);
        test::clickItem(bulletinTab);
        QTRY_VERIFY_WITH_TIMEOUT(m_fx.shown(QStringLiteral("professeurBulletinTab")), 10000);
        QQuickItem* pane = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((pane = m_fx.shown(QStringLiteral("reportCardUploadPane"))) && m_fx.shown(QStringLiteral("pickFilesButton")), 10000);
        // The pages' slide ends: the pane in the window.
        QQuickItem* pages = m_fx.shown(QStringLiteral("notesPages"));
        QVERIFY(pages);
        QTRY_COMPARE(pane->mapToScene(QPointF(0, 0)).x(), pages->mapToScene(QPointF(0, 0)).x());
        QObject* upload = pane->property("upload").value<QObject*>();
        QVERIFY(upload);
        QTRY_VERIFY_WITH_TIMEOUT(!upload->property("loading").toBool(), 10000);
        QVERIFY(QMetaObject::invokeMethod(upload, "chooseClass", Q_ARG(QString, QString::fromLatin1(kClass))));
        QVERIFY(QMetaObject::invokeMethod(upload, "chooseTerm", Q_ARG(QString, QStringLiteral("Période 1"))));

        m_pickers.files->files = {file(QStringLiteral("EL001.pdf"), "%PDF-1.4 EL001"), file(QStringLiteral("EL002.pdf"), "%PDF-1.4 EL002"),
                                  file(QStringLiteral("EL003 bulletin du premier trimestre.pdf"), "%PDF-1.4 EL003")};
        test::clickItem(m_fx.shown(QStringLiteral("pickFilesButton")));
        QTRY_COMPARE(upload->property("fileCount").toInt(), 3);
        QVERIFY(QFile::remove(m_pickers.files->files[2].path));  // gone before its turn
        QQuickItem* send = m_fx.shown(QStringLiteral("uploadButton"));
        QTRY_VERIFY(send->isEnabled());
        test::clickItem(send);
        QTRY_VERIFY_WITH_TIMEOUT(m_fx.shown(QStringLiteral("uploadErrorBox")), 20000);
        const QStringList lines = upload->property("errorPreview").toStringList();
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines.value(0).startsWith(QStringLiteral("• EL002.pdf: Exception: Upload échoué (403)")), qPrintable(lines.value(0)));
        QCOMPARE(lines.value(1), QStringLiteral("• EL003 bulletin du premier trimestre.pdf: Exception: Fichier introuvable ou illisible."));
        QTRY_VERIFY(NoticeHost::instance().showing());
        QTest::qWait(400);
        test::screenshot(m_fx.window, QStringLiteral("professeur_bulletin_errors"));
        int stored = 0;
        for (const auto& r : m_fx.backend.requests())
            if (r.method == "PUT") ++stored;
        QCOMPARE(stored, 2);  // the gone file sends nothing
        TAVRIN_NO_QML_WARNINGS();
    }
};

QTEST_MAIN(TestProfesseurNotesView)
#include "tst_view_professeur_notes.moc"

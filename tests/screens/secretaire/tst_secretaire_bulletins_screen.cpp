// The secretary's report-card upload against the stand-in backend: every class of the school, no photograph,
// the secretary's route as the stand-in records it (which calls follow a context step, what each sends) and
// the error line of a refused signed address in the backend client's own words.
#include "config/env_file.h"
#include "kit/notice_host.h"
#include "platform/backend_client.h"
#include "platform/preferences_store.h"
#include "screens/secretaire/secretaire_bulletins_screen.h"
#include "services/report_card_uploader.h"
#include "services/secure_storage_service.h"
#include "support/in_memory_preferences_store.h"
#include "support/in_memory_secure_store.h"
#include "support/test_support.h"

#include "dev_backend.h"

#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

using namespace tavrin;
using namespace Qt::StringLiterals;
using J = dev::DevJson;

namespace {

// "u7", "Secretaire_Prefet" and "s1" return in the request bodies that secretaryRoute() compares.
const QString kSession = QStringLiteral(
    R"({"userId":"u7","role":"Secretaire_Prefet","schoolId":"s1","fullName":"Marie Ilunga","schoolName":"École","matricule":"SEC1"})");

// The storage path is built from the request: "12345.pdf" gives "s1/12345.pdf". The signed address
// then depends on that path: "s1/refuse.pdf" matches the listed reply and gets status 400, and any
// other path gets the default with an address on this same backend, so the upload itself is
// received there too.
J scenario() {
    return J{{"procedures",
              {{"set_app_context", {{"body", nullptr}}},
               {"get_my_school_code", {{"body", "DEMO01"}}},
               {"query_classes", {{"body", J::array({J{{"id", "c1"}, {"nom", "6e A"}}, J{{"id", "c9"}, {"nom", "Sans titulaire"}}})}}},
               {"get_bulletin_upload_url", {{"body", "s1/{{param.p_filename}}"}}},
               {"get_bulletin_signed_upload_url",
                {{"replies", J::array({J{{"match", {{"p_storage_path", "s1/refuse.pdf"}}},
                                         {"status", 400},
                                         {"error", {{"code", "P0001"}, {"message", "Chemin refusé"}}}}})},
                 {"default",
                  {{"body", {{"signed_url", "{{base_url}}/storage/v1/object/upload/sign/{{param.p_storage_path}}?token=x"},
                             {"token", "tok"}}}}}}},
               {"import_report_card", {{"body", nullptr}}}}}};
}

}  // namespace

// The session, the preferences and the client are set once for the run, since no test changes
// them; the scenario, the request log and the notices are renewed before each test.
class TestSecretaireBulletins : public QObject {
    Q_OBJECT

    dev::DevBackend m_backend;
    // Lives as long as the test object, so the picked files still exist when the uploader gets to
    // them, and is removed with its content afterwards.
    QTemporaryDir m_dir;

    // The file is closed before it is picked, so that its bytes are on disk by then. A failed
    // opening ends the run, as a checking macro can't return from a function that has a result.
    PickedFile file(const QString& name, const QByteArray& bytes) {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly)) qFatal("cannot write");
        f.write(bytes);
        f.close();
        return pickedFileFromPath(path);
    }
    // The requests for one procedure in the order they arrived, so at(0) is the one for the first
    // file.
    std::vector<dev::RecordedRequest> sent(const std::string& procedure) const {
        std::vector<dev::RecordedRequest> out;
        for (const auto& r : m_backend.requests())
            if (r.procedure() == procedure) out.push_back(r);
        return out;
    }

private Q_SLOTS:
    void initTestCase() {
        test::isolateAppFolders();
        QVERIFY(m_dir.isValid());
        m_backend.start();
        BackendClient::instance().initialize(QString::fromStdString(m_backend.baseUrl()), QStringLiteral("public-key"));
        // The address and key are also given to the app's configuration, alongside the client, so
        // that both name the same backend.
        Env::loadFromText(u"SUPABASE_URL="_s + QString::fromStdString(m_backend.baseUrl()) + u"\nSUPABASE_ANON_KEY=public-key\n"_s);
        setPreferencesForTesting(std::make_shared<InMemoryPreferencesStore>());
        auto secure = std::make_shared<InMemorySecureStore>();
        secure->entries.insert(QStringLiteral("user_session"), kSession);
        SecureStorageService::instance().setStoreForTesting(secure);
    }
    void init() {
        m_backend.setScenario(scenario());
        m_backend.clearRequests();
        NoticeHost::instance().clear();
    }

    // Every class of "query_classes" is offered, and no photograph.
    void classesAndNoPhoto() {
        secretaire::BulletinsScreenState screen;
        screen.start();
        QTRY_VERIFY_WITH_TIMEOUT(!screen.loading(), 10000);
        QCOMPARE(screen.classes()->count(), 2);
        QCOMPARE(screen.classes()->value(1, "label").toString(), QStringLiteral("Sans titulaire"));
        QVERIFY(!screen.photoAllowed());
        // Exactly one context step and one read: nothing else is asked when the screen opens.
        QCOMPARE(m_backend.procedures(), (std::vector<std::string>{"set_app_context", "query_classes"}));
    }

    // The route: the storage path after a context step and without the class; the signed address straight
    // after it, with the path only; the registration still with the class. A refused signed address fails its
    // file with the backend client's own error text.
    void secretaryRoute() {
        // The order is part of the test: the file that succeeds comes first, and the refused one
        // ends the list of calls.
        std::vector<PickedFile> files{file(u"12345.pdf"_s, "PDF"), file(u"refuse.pdf"_s, "R")};
        ReportCardUploader* uploader = ReportCardUploader::start(
            {u"secretaire-test"_s, ReportCardUploadRoute::secretaire(), u"c9"_s, u"Semestre 1"_s, std::move(files)});
        QVERIFY(uploader);
        // The uploader deletes itself once it has finished, and the wait below relies on this
        // pointer turning null.
        QPointer<ReportCardUploader> watched(uploader);
        QStringList lines;
        // Starts at -1, so that a signal that never came is not mistaken for a run with no
        // success.
        int successes = -1;
        // The results are copied while the signal is being handled, because the uploader is gone
        // afterwards. The captured locals are still alive then, as the test waits for the uploader
        // to disappear.
        connect(uploader, &ReportCardUploader::finished, this, [&] {
            lines = watched->errorLines();
            successes = watched->successes();
        });
        QTRY_VERIFY_WITH_TIMEOUT(!watched, 20000);
        QCOMPARE(successes, 1);
        QCOMPARE(lines, QStringList{u"refuse.pdf: BackendError(P0001): Chemin refusé"_s});
        // The school code is asked once, ahead of both files. Each file then asks for its path
        // after a context step and for its signed address without one. The first goes on to its
        // registration; the second stops at the refusal, so "import_report_card" appears once.
        QCOMPARE(m_backend.procedures(),
                 (std::vector<std::string>{"set_app_context", "get_my_school_code", "set_app_context",
                                           "set_app_context", "get_bulletin_upload_url", "get_bulletin_signed_upload_url",
                                           "set_app_context", "import_report_card",
                                           "set_app_context", "get_bulletin_upload_url", "get_bulletin_signed_upload_url"}));
        QVERIFY(sent("get_bulletin_upload_url").at(0).json() ==
                (J{{"p_filename", "12345.pdf"}, {"p_role", "Secretaire_Prefet"}, {"p_school_id", "s1"}, {"p_user_id", "u7"}}));
        QVERIFY(sent("get_bulletin_signed_upload_url").at(0).json() == (J{{"p_storage_path", "s1/12345.pdf"}}));
        QVERIFY(sent("import_report_card").at(0).json() ==
                (J{{"p_class_id", "c9"}, {"p_file_format", "pdf"}, {"p_file_name", "12345.pdf"}, {"p_file_url", "s1/12345.pdf"},
                   {"p_role", "Secretaire_Prefet"}, {"p_school_id", "s1"}, {"p_term", "Semestre 1"}, {"p_uploaded_by", "u7"}}));
        // The file must be stored under the path that was also registered, with the three bytes
        // written by file().
        QCOMPARE(m_backend.storedFile("s1/12345.pdf")->bytes, std::string("PDF"));
    }
};

QTEST_MAIN(TestSecretaireBulletins)
#include "tst_secretaire_bulletins_screen.moc"

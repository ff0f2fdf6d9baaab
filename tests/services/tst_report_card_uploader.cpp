// The report-card upload against the local stand-in backend: the name rules, one upload whose files fail at
// different steps (refused address, a status other than 200/201, a refused registration, a file deleted after
// picking, a stalled transfer) with the stored files registered and counted, a whole-upload failure, and the
// teacher's page: the class changed and the page closed during an upload, the refusals, the result notice.
#include "config/env_file.h"
#include "core/clock.h"
#include "kit/notice_host.h"
#include "platform/file_transfer.h"
#include "platform/preferences_store.h"
#include "screens/professeur/professeur_bulletin_tab.h"
#include "services/report_card_uploader.h"
#include "services/secure_storage_service.h"
#include "support/in_memory_preferences_store.h"
#include "support/in_memory_secure_store.h"
#include "support/picker_doubles.h"
#include "support/test_support.h"

#include "dev_backend.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace tavrin;
using namespace Qt::StringLiterals;
using J = dev::DevJson;

namespace {


// The role, school and user ids come back as parameters in the requests checked below.
// wholeUploadFails looks for the exact text "u1" in here to blank the user id, so the two must
// change together.
const QString kSession = QStringLiteral(
    R"({"userId":"u1","role":"Professeur","schoolId":"s1","fullName":"Kabila Jean","schoolName":"École","matricule":"PROF1"})");

// The file name decides what happens to a file: refuse.pdf gets a signed address outside the
// backend, statut.pdf a 403 on its PUT, bloque.pdf a PUT that is never answered, and
// sansclasse.pdf an error at registration. Other names go through. Class c3 has no name, for the
// page's refusal test.
J scenario() {
    // The double braces are filled in from each request: class c1 with Eleve_2.PNG gives the path
    // c1/Eleve_2.PNG. Where there are replies with a match, the default serves the requests that
    // match none of them.
    return J{{"procedures",
              {{"set_app_context", {{"body", nullptr}}},
               {"get_my_school_code", {{"body", "DEMO01"}}},
               {"query_teacher_homeroom_classes",
                {{"body", J::array({J{{"id", "c1"}, {"nom", "6e A"}}, J{{"id", "c2"}, {"nom", "6e B"}}, J{{"id", "c3"}}})}}},
               {"get_bulletin_upload_url_professeur", {{"body", "{{param.p_class_id}}/{{param.p_filename}}"}}},
               {"get_bulletin_signed_upload_url_professeur",
                {{"replies", J::array({J{{"match", {{"p_storage_path", "c1/refuse.pdf"}}},
                                         {"body", {{"signed_url", "file:///tmp/bulletin-ecrase.pdf"}, {"token", "tok"}}}}})},
                 {"default",
                  {{"body", {{"signed_url", "{{base_url}}/storage/v1/object/upload/sign/{{param.p_storage_path}}?token=x"},
                             {"token", "tok"}}}}}}},
               {"import_report_card",
                {{"replies", J::array({J{{"match", {{"p_file_name", "sansclasse.pdf"}}},
                                         {"status", 400},
                                         {"error", {{"code", "P0001"}, {"message", "Classe inconnue"}}}}})},
                 {"default", {{"body", nullptr}}}}}}},
             {"storage",
              {{"put", {{"replies", J::array({J{{"match", {{"path", "c1/statut.pdf"}}}, {"status", 403}, {"raw", "interdit"}, {"content_type", "text/plain"}},
                                              J{{"match", {{"path", "c1/bloque.pdf"}}}, {"never", true}}})}}}}}};
}

}  // namespace

// An uploader deletes itself once it has finished, so the tests follow it through a QPointer, copy
// its results inside the finished handler, and take the pointer turning null as the end.
class TestReportCardUploader : public QObject {
    Q_OBJECT

    dev::DevBackend m_backend;
    // Kept as a member so that a test can change the signed-in session after init has stored it.
    std::shared_ptr<InMemorySecureStore> m_secure;
    QTemporaryDir m_dir;

    // Makes a real file on disk and picks it by path, so the uploader has to read it itself and a
    // test can delete it in between. A failed open ends the run, because QVERIFY cannot be used in
    // a function that returns a value.
    PickedFile file(const QString& name, const QByteArray& bytes) {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly)) qFatal("cannot write");
        f.write(bytes);
        // Closing writes out the buffered bytes before the picker code looks at the file.
        f.close();
        return pickedFileFromPath(path);
    }
    // Keeps the order of arrival since the last clearRequests, so at(2) is the third call of that
    // procedure.
    std::vector<dev::RecordedRequest> sent(const std::string& procedure) const {
        std::vector<dev::RecordedRequest> out;
        for (const auto& r : m_backend.requests())
            if (r.procedure() == procedure) out.push_back(r);
        return out;
    }
    // File transfers are not procedure calls, so they are found by their method. Transfers the
    // backend answered with an error are included.
    std::vector<dev::RecordedRequest> puts() const {
        std::vector<dev::RecordedRequest> out;
        for (const auto& r : m_backend.requests())
            if (r.method == "PUT") out.push_back(r);
        return out;
    }
    // The default key differs from the page's own, professeur, so these uploads and the page's do
    // not block each other. The class is c1, which is why the stored paths begin with c1/.
    static ReportCardUploadJob job(std::vector<PickedFile> files, const QString& key = u"test"_s) {
        return {key, ReportCardUploadRoute::professeur(), u"c1"_s, u"Période 1"_s, std::move(files)};
    }
    static void waitEnd(ReportCardUploader* uploader) {
        QPointer<ReportCardUploader> p(uploader);
        QVERIFY(p);
        QTRY_VERIFY_WITH_TIMEOUT(!p || p->isFinished(), 20000);
    }
    // The message counts only while the notice is showing; otherwise the result is empty.
    static QString notice() { return NoticeHost::instance().showing() ? NoticeHost::instance().message() : QString(); }

private Q_SLOTS:
    void initTestCase() {
        test::isolateAppFolders();
        QVERIFY(m_dir.isValid());
        // The backend has to be running before its address is used to set up the client and the
        // environment.
        m_backend.start();
        BackendClient::instance().initialize(QString::fromStdString(m_backend.baseUrl()), QStringLiteral("public-key"));
        // The configured backend is the stand-in (http), so its own storage addresses may be used.
        Env::loadFromText(u"SUPABASE_URL="_s + QString::fromStdString(m_backend.baseUrl()) + u"\nSUPABASE_ANON_KEY=public-key\n"_s);
    }
    // The client, the notices and the secure storage are process-wide, so each test gets new
    // stores, the full scenario and an empty request log.
    void init() {
        setPreferencesForTesting(std::make_shared<InMemoryPreferencesStore>());
        m_secure = std::make_shared<InMemorySecureStore>();
        m_secure->entries.insert(QStringLiteral("user_session"), kSession);
        SecureStorageService::instance().setStoreForTesting(m_secure);
        // Also undoes the replies that an earlier test replaced with setProcedure.
        m_backend.setScenario(scenario());
        m_backend.clearRequests();
        NoticeHost::instance().clear();
    }
    // Qt Test runs this after a failed test as well, so a fake clock left by
    // stalledTransferFailsItsFile cannot freeze time for the next one.
    void cleanup() {
        Clock::instance().setReal();
        NoticeHost::instance().clear();
    }

    void names_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("normalized");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("contentType");
        // Accented letters fold to their base letter and the blank turns into an underscore, while
        // the dot and the digits stay.
        QTest::newRow("accents and blank") << u"Élève 12.pdf"_s << u"Eleve_12.pdf"_s << u"pdf"_s << u"application/pdf"_s;
        QTest::newRow("ampersand") << u"Noël&co.jpg"_s << u"Noel_co.jpg"_s << u"jpg"_s << u"image/jpeg"_s;
        // The ligature has no single base letter to fold to, so it is replaced like any other
        // character outside the permitted ones.
        QTest::newRow("ligature not folded") << u"œuvre.pdf"_s << u"_uvre.pdf"_s << u"pdf"_s << u"application/pdf"_s;
        // The extension is lowered for the type lookup, but the stored name keeps its capitals.
        QTest::newRow("capital extension") << u"12345.PDF"_s << u"12345.PDF"_s << u"pdf"_s << u"application/pdf"_s;
        QTest::newRow("jpeg is not jpg") << u"12345.jpeg"_s << u"12345.jpeg"_s << u"jpeg"_s << u"application/octet-stream"_s;
        QTest::newRow("png") << u"ÇÀ-1.Png"_s << u"CA-1.Png"_s << u"png"_s << u"image/png"_s;
        // Without a dot the whole name, lowered, counts as the extension, and it then matches no
        // known type.
        QTest::newRow("no dot") << u"Bulletin"_s << u"Bulletin"_s << u"bulletin"_s << u"application/octet-stream"_s;
        // Replacement works on UTF-16 units, and the emoji takes two of them, hence two
        // underscores.
        QTest::newRow("outside the basic plane: two units") << u"a😀.pdf"_s << u"a__.pdf"_s << u"pdf"_s << u"application/pdf"_s;
        QTest::newRow("empty") << QString() << QString() << QString() << u"application/octet-stream"_s;
    }
    void names() {
        QFETCH(QString, name);
        QFETCH(QString, normalized);
        QFETCH(QString, extension);
        QFETCH(QString, contentType);
        QCOMPARE(normalizeForPath(name), normalized);
        QCOMPARE(getFileExtension(name), extension);
        // The type is looked up from the extension that getFileExtension returns, so both
        // functions have to agree on lower case.
        QCOMPARE(getContentType(getFileExtension(name)), contentType);
    }

    // The limit of 100 units applies to the message alone; the file name and the colon come on top
    // of it.
    void errorLinesCutOnACodePoint() {
        const QString long150 = QString(150, QLatin1Char('x'));
        QCOMPARE(uploadErrorLine(u"Élève 1.pdf"_s, long150), u"Élève 1.pdf: "_s + QString(100, QLatin1Char('x')));
        // 99 letters then an emoji: cutting at 100 units would split it.
        const QString split = QString(99, QLatin1Char('y')) + u"😀zz"_s;
        // The emoji fills units 100 and 101, so the cut moves back to 99 and drops it whole, not
        // leaving half a pair.
        QCOMPARE(uploadErrorLine(u"a"_s, split), u"a: "_s + QString(99, QLatin1Char('y')));
        QCOMPARE(uploadErrorLine(u"a"_s, u"court"_s), u"a: court"_s);
    }

    // One upload: two files stored and registered, the others failing each at its own step.
    void filesFailAtTheirOwnStep() {
        // The positions matter below: 0 and 5 succeed, 1 is refused its address, 2 fails its PUT,
        // 3 is stored but not registered, and 4 is gone from the disk.
        std::vector<PickedFile> files{file(u"12345.pdf"_s, "PDF-A"), file(u"refuse.pdf"_s, "R"),
                                      file(u"statut.pdf"_s, "S"), file(u"sansclasse.pdf"_s, "N"),
                                      file(u"disparu.pdf"_s, "D"), file(u"Élève 2.PNG"_s, QByteArray(300000, 'p'))};
        QVERIFY(QFile::remove(files[4].path));  // deleted after picking
        ReportCardUploader* uploader = ReportCardUploader::start(job(files));
        QVERIFY(uploader);
        QVERIFY(!ReportCardUploader::start(job({})));  // one at a time per key
        // Connected after the start, so the count of six holds only if start returns before the
        // first file is done.
        QSignalSpy progressed(uploader, &ReportCardUploader::progressed);
        QPointer<ReportCardUploader> watched(uploader);
        int successes = 0, errors = 0, processed = 0;
        QStringList lines;
        std::optional<QString> global;
        // The uploader no longer exists when the wait below ends, so this is the moment to copy
        // its results.
        connect(uploader, &ReportCardUploader::finished, this, [&] {
            successes = watched->successes();
            errors = watched->errors();
            processed = watched->processed();
            lines = watched->errorLines();
            global = watched->globalError();
        });
        QTRY_VERIFY_WITH_TIMEOUT(!watched, 20000);
        // Progress is reported once per file, whether it succeeded or failed.
        QCOMPARE(progressed.count(), 6);
        QVERIFY(!global);
        QCOMPARE(processed, 6);
        // Being stored is not enough: sansclasse.pdf reaches the storage, but its refused
        // registration makes it an error. The successes are 12345.pdf and Élève 2.PNG.
        QCOMPARE(successes, 2);
        QCOMPARE(errors, 4);
        // The lines follow the order of the files and use their original names. The part after the
        // name shows the kind of failure, so the registration's AppException differs from the
        // plain exceptions.
        QCOMPARE(lines, (QStringList{u"refuse.pdf: Exception: Impossible d'obtenir l'URL d'upload signée"_s,
                                     u"statut.pdf: Exception: Upload échoué (403): interdit"_s,
                                     u"sansclasse.pdf: AppException(UNKNOWN): Classe inconnue"_s,
                                     u"disparu.pdf: Exception: Fichier introuvable ou illisible."_s}));

        // The order: school check, one direct context, then per file its three procedures, each after its context.
        std::vector<std::string> expected{"set_app_context", "get_my_school_code", "set_app_context"};
        // Every file goes through both address procedures, even disparu.pdf: its absence is
        // noticed only when it is time to send the bytes.
        const std::vector<std::string> perFile{"set_app_context", "get_bulletin_upload_url_professeur", "set_app_context",
                                               "get_bulletin_signed_upload_url_professeur"};
        for (int i = 0; i < 6; ++i) {
            expected.insert(expected.end(), perFile.begin(), perFile.end());
            // Registered after a stored PUT (and tried for sansclasse.pdf, whose PUT was stored too).
            if (i == 0 || i == 3 || i == 5) {
                expected.push_back("set_app_context");
                expected.push_back("import_report_card");
            }
        }
        // Compares the whole sequence, so an extra, missing or reordered call fails, not just a
        // wrong total.
        QCOMPARE(m_backend.procedures(), expected);

        // Index 5 is Élève 2.PNG. The path is asked for with the normalized name, while the
        // registration checked further down keeps the original one.
        const auto paths = sent("get_bulletin_upload_url_professeur");
        QVERIFY(paths.at(5).json() == (J{{"p_filename", "Eleve_2.PNG"}, {"p_role", "Professeur"}, {"p_school_id", "s1"},
                                         {"p_user_id", "u1"}, {"p_class_id", "c1"}}));
        // The path returned by the first procedure is handed unchanged to the second.
        QVERIFY(sent("get_bulletin_signed_upload_url_professeur").at(0).json() == (J{{"p_storage_path", "c1/12345.pdf"}}));

        // Nothing was sent for the refused address nor for the missing file; three PUTs with exactly our headers.
        const auto put = puts();
        // The four are 12345.pdf, statut.pdf, sansclasse.pdf and Élève 2.PNG. The one answered
        // with 403 did reach the backend, so it is recorded too.
        QCOMPARE(put.size(), std::size_t(4));
        QCOMPARE(put.at(0).path, std::string("/storage/v1/object/upload/sign/c1/12345.pdf"));
        QCOMPARE(put.at(0).header("Content-Type"), std::string("application/pdf"));
        // The bearer is the token that came with the signed address, not the client's public key.
        QCOMPARE(put.at(0).header("Authorization"), std::string("Bearer tok"));
        QCOMPARE(put.at(0).header("x-upsert"), std::string("true"));
        QCOMPARE(put.at(0).body, std::string("PDF-A"));
        QCOMPARE(put.at(3).header("Content-Type"), std::string("image/png"));
        // The large body checks that a long transfer arrives whole.
        QCOMPARE(put.at(3).body.size(), std::size_t(300000));
        // This is the path in the address given for refuse.pdf; the file would exist if that
        // address had been followed as a local file.
        QVERIFY(!QFile::exists(u"/tmp/bulletin-ecrase.pdf"_s));
        QCOMPARE(m_backend.storedFile("c1/12345.pdf")->bytes, std::string("PDF-A"));

        // Index 2 is the last file, as 12345.pdf and sansclasse.pdf were tried before it. The name
        // is the original, the address uses the normalized one, and the format is the lowered
        // extension.
        const auto imports = sent("import_report_card");
        QVERIFY(imports.at(2).json() == (J{{"p_class_id", "c1"}, {"p_file_format", "png"}, {"p_file_name", "Élève 2.PNG"},
                                           {"p_file_url", "c1/Eleve_2.PNG"}, {"p_role", "Professeur"},
                                           {"p_school_id", "s1"}, {"p_term", "Période 1"}, {"p_uploaded_by", "u1"}}));
    }

    // These failures concern the upload as a whole, so they arrive in globalError and not as a
    // line for each file.
    void wholeUploadFails_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("session");
        QTest::addColumn<QString>("error");
        QTest::newRow("no school code") << u""_s << true
                                        << u"Exception: Impossible de récupérer le code de l'établissement. Vérifiez que vous êtes bien associé à un établissement."_s;
        // The word null in this column is turned into a JSON null by the test. Null and empty
        // codes must give the same message.
        QTest::newRow("null school code") << u"null"_s << true
                                          << u"Exception: Impossible de récupérer le code de l'établissement. Vérifiez que vous êtes bien associé à un établissement."_s;
        QTest::newRow("no session") << u"X"_s << false << u"Exception: Session invalide. Veuillez vous reconnecter."_s;
    }
    void wholeUploadFails() {
        QFETCH(QString, code);
        QFETCH(bool, session);
        QFETCH(QString, error);
        // The column holds text only, so the word null is the way to ask for a real JSON null.
        m_backend.setProcedure("get_my_school_code", J{{"body", code == u"null"_s ? J(nullptr) : J(code.toStdString())}});
        // Blanks the user id alone: the session can still be read but is not valid. The copy is
        // needed because replace changes the string in place.
        if (!session) m_secure->entries.insert(QStringLiteral("user_session"), QString(kSession).replace(u"\"u1\""_s, u"\"\""_s));
        ReportCardUploader* uploader = ReportCardUploader::start(job({file(u"1.pdf"_s, "x")}));
        QPointer<ReportCardUploader> watched(uploader);
        std::optional<QString> global;
        connect(uploader, &ReportCardUploader::finished, this, [&] { global = watched->globalError(); });
        QTRY_VERIFY_WITH_TIMEOUT(!watched, 10000);
        // If no global error was set, this compares an empty text with the expected message and
        // prints both.
        QCOMPARE(global.value_or(QString()), error);
        // Stopping at the school check means that no address was asked for and nothing was
        // registered. The test does not require the school code call, since a bad session may stop
        // the upload before it.
        for (const std::string& p : m_backend.procedures()) QVERIFY(p == "set_app_context" || p == "get_my_school_code");
        QVERIFY(puts().empty());
    }

    // A PUT that stalls fails after 30 s without progress; the next file still goes.
    // A signed address that is not on the backend's own host and port: nothing is sent for the file.
    void signedAddressesOffTheBackendAreRefused_data() {
        // Each row points away from the backend in one way: by its host, its port, the spelling of
        // its host, or its scheme.
        QTest::addColumn<QString>("address");
        QTest::newRow("other host") << u"https://stockage.example.co/storage/v1/object/upload/sign/c1/x.pdf?token=x"_s;
        QTest::newRow("other port") << u"http://127.0.0.1:9/storage/v1/object/upload/sign/c1/x.pdf?token=x"_s;
        // The port is the backend's own, so only the host's spelling differs. The host is
        // therefore compared as written, not by where it leads.
        QTest::newRow("another name of the host") << u"http://localhost:{{port}}/storage/v1/object/upload/sign/c1/x.pdf"_s;
        QTest::newRow("local file") << u"file:///tmp/bulletin-ecrase.pdf"_s;
    }
    void signedAddressesOffTheBackendAreRefused() {
        QFETCH(QString, address);
        // Only the localhost row has the placeholder; the other addresses pass through unchanged.
        address.replace(u"{{port}}"_s, QString::number(m_backend.port()));
        m_backend.setProcedure("get_bulletin_signed_upload_url_professeur",
                               J{{"body", {{"signed_url", address.toStdString()}, {"token", "tok"}}}});
        ReportCardUploader* uploader = ReportCardUploader::start(job({file(u"x.pdf"_s, "X")}));
        QPointer<ReportCardUploader> watched(uploader);
        QStringList lines;
        connect(uploader, &ReportCardUploader::finished, this, [&] { lines = watched->errorLines(); });
        QTRY_VERIFY_WITH_TIMEOUT(!watched, 20000);
        // The refusal is an error of that file, with the same message as refuse.pdf above, and
        // does not fail the whole upload.
        QCOMPARE(lines, QStringList{u"x.pdf: Exception: Impossible d'obtenir l'URL d'upload signée"_s});
        QVERIFY(puts().empty());
        // A file that was not sent must not be registered, or the backend would list a report card
        // with no stored file.
        QVERIFY(sent("import_report_card").empty());
    }

    void stalledTransferFailsItsFile() {
        // With a fake clock the time limit can be crossed without waiting for it in real time.
        Clock::instance().setFake(test::utc(2025, 3, 5, 9, 0));
        ReportCardUploader* uploader = ReportCardUploader::start(job({file(u"bloque.pdf"_s, "B"), file(u"2.pdf"_s, "2")}));
        QPointer<ReportCardUploader> watched(uploader);
        QStringList lines;
        int successes = 0;
        connect(uploader, &ReportCardUploader::finished, this, [&] {
            lines = watched->errorLines();
            successes = watched->successes();
        });
        // The clock may move only once the PUT has reached the backend; earlier, the time would
        // not count against the transfer.
        QTRY_COMPARE_WITH_TIMEOUT(puts().size(), std::size_t(1), 10000);
        // Lets pending network events run while the fake time stands still, so the idle time is
        // measured from here.
        QTest::qWait(100);
        // 29 s stays under the limit of 30 and the file must still be pending; the 2 s added below
        // make 31 and end it.
        Clock::instance().advance(std::chrono::seconds(29));
        QTest::qWait(100);
        QVERIFY(watched && watched->processed() == 0);
        Clock::instance().advance(std::chrono::seconds(2));
        QTRY_VERIFY_WITH_TIMEOUT(!watched, 10000);
        QCOMPARE(lines, QStringList{u"bloque.pdf: TransportError: "_s + stalledTransferMessage()});
        // The second file succeeds after the first has timed out, so a stall costs one file and
        // not the rest of the upload.
        QCOMPARE(successes, 1);
    }

    // --- The teacher's page ---

    void pageRefusesIncompleteUploads() {
        // Replaces the system's file and camera pickers while in scope, so the test decides what
        // they return.
        test::PickerDoublesScope pickers;
        professeur::BulletinTabState page;
        page.start();
        // The classes come from the backend, so the page has to finish loading before it can be
        // used.
        QTRY_VERIFY(!page.loading());
        // The class without a name is listed too; it is turned down only when an upload is tried.
        QCOMPARE(page.classes()->count(), 3);
        page.upload();
        QCOMPARE(notice(), u"Veuillez sélectionner une classe, une période et au moins un fichier."_s);
        NoticeHost::instance().clear();
        pickers.files->files = {file(u"1.pdf"_s, "1")};
        page.pickFiles();
        QTRY_COMPARE(page.fileCount(), 1);
        QCOMPARE(pickers.files->askedExtensions, (QStringList{u"pdf"_s, u"png"_s, u"jpg"_s}));
        page.chooseClass(u"c3"_s);  // no "nom"
        page.chooseTerm(u"Semestre 1"_s);
        // The button is enabled although c3 has no name: canUpload does not look at the name,
        // upload does.
        QVERIFY(page.canUpload());
        // Forgets the calls made while the page loaded, so an empty log below means that upload
        // sent nothing.
        m_backend.clearRequests();
        page.upload();
        QCOMPARE(notice(), u"Impossible de déterminer le nom de la classe sélectionnée."_s);
        QVERIFY(m_backend.procedures().empty());
    }

    // The class and the term are fixed when the upload starts; a change meanwhile files nothing elsewhere.
    void classChangedMidUploadKeepsTheFirst() {
        test::PickerDoublesScope pickers;
        // The delay holds the upload at the school check, so the class and term change before any
        // file is handled.
        m_backend.setProcedure("get_my_school_code", J{{"body", "DEMO01"}, {"delay_ms", 200}});
        professeur::BulletinTabState page;
        page.start();
        QTRY_VERIFY(!page.loading());
        pickers.files->files = {file(u"1.pdf"_s, "1"), file(u"2.pdf"_s, "2")};
        page.pickFiles();
        QTRY_COMPARE(page.fileCount(), 2);
        page.chooseClass(u"c1"_s);
        page.chooseTerm(u"Période 1"_s);
        page.upload();
        // The page has to report the upload as soon as upload returns, before the event loop runs
        // again.
        QVERIFY(page.uploading());
        page.chooseClass(u"c2"_s);
        page.chooseTerm(u"Semestre 2"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!page.uploading(), 15000);
        QCOMPARE(notice(), u"2/2 bulletins uploadés"_s);
        // The background used when no file failed; pageClosedMidUpload expects a different one for
        // a partial success.
        QCOMPARE(NoticeHost::instance().background(), QColor::fromRgba(0xFF065F46));
        // The chosen files are cleared at the end, so pressing upload again does not send them
        // twice.
        QCOMPARE(page.fileCount(), 0);
        for (const auto& r : sent("import_report_card")) {
            QVERIFY(r.json()["p_class_id"] == J("c1"));
            QVERIFY(r.json()["p_term"] == J("Période 1"));
        }
        // The loop above would pass with no requests at all, so the number is checked as well.
        QCOMPARE(sent("import_report_card").size(), std::size_t(2));
    }

    // The page destroyed during an upload: every file is still sent and registered; a page built again meanwhile
    // shows the upload running and starts no second one; the failed file's result comes in amber.
    void pageClosedMidUpload() {
        test::PickerDoublesScope pickers;
        // Leaves time to destroy the first page and build the second while the upload is still at
        // its first step.
        m_backend.setProcedure("get_my_school_code", J{{"body", "DEMO01"}, {"delay_ms", 300}});
        auto page = std::make_unique<professeur::BulletinTabState>();
        page->start();
        QTRY_VERIFY(!page->loading());
        pickers.files->files = {file(u"1.pdf"_s, "1"), file(u"statut.pdf"_s, "S"), file(u"3.pdf"_s, "3")};
        page->pickFiles();
        QTRY_COMPARE(page->fileCount(), 3);
        page->chooseClass(u"c1"_s);
        page->chooseTerm(u"Période 1"_s);
        page->upload();
        // The uploader does not belong to the page: it must go on after the page is gone, found by
        // its key.
        page.reset();
        QVERIFY(ReportCardUploader::running(u"professeur"_s));

        professeur::BulletinTabState again;
        again.start();
        // The new page picks up the running upload by itself when it starts, with the total of 3
        // taken from it.
        QVERIFY(again.uploading());
        QCOMPARE(again.total(), 3);
        again.upload();  // refused: nothing starts (no files chosen on this page, and one is running)
        QTRY_VERIFY_WITH_TIMEOUT(!again.uploading(), 15000);
        QVERIFY(!ReportCardUploader::running(u"professeur"_s));
        // 1.pdf and 3.pdf are registered; statut.pdf stops at its PUT.
        QCOMPARE(sent("import_report_card").size(), std::size_t(2));
        // One school check means that only one upload ran in spite of the second call.
        QCOMPARE(sent("get_my_school_code").size(), std::size_t(1));
        QCOMPARE(notice(), u"2/3 bulletins uploadés (1 erreurs)"_s);
        QCOMPARE(NoticeHost::instance().background(), QColor::fromRgba(0xFF92400E));
        // The details also reach a page that did not start the upload.
        QCOMPARE(again.errorLines(), QStringList{u"statut.pdf: Exception: Upload échoué (403): interdit"_s});
    }

    void photograph() {
        test::PickerDoublesScope pickers;
        // The two rows differ on purpose: the first gives its name as student_name and has a
        // matricule, the second gives it as name and has none.
        m_backend.setProcedure("query_students_by_class_professeur",
                               J{{"body", J::array({J{{"student_name", "Amani"}, {"matricule", "12345"}}, J{{"name", "Sans"}}})}});
        professeur::BulletinTabState page;
        page.start();
        QTRY_VERIFY(!page.loading());
        page.takePhoto();
        // The students offered are those of the class, so a class is needed before anything else.
        QCOMPARE(notice(), u"Veuillez d'abord sélectionner une classe"_s);
        NoticeHost::instance().clear();
        page.chooseClass(u"c1"_s);

        pickers.camera->photo = QByteArray("JPEGDATA");
        page.takePhoto();
        // The student is asked for before the camera is used: with the desktop picker below, the
        // error comes only after the answer.
        QTRY_VERIFY(page.studentChooser()->isPending());
        // The list shows student_name under its name role.
        QCOMPARE(page.students()->value(0, "name").toString(), u"Amani"_s);
        page.studentChooser()->answer(0);
        QTRY_COMPARE(page.fileCount(), 1);
        // The file is named after the student's matricule, so 12345 gives 12345.jpg, and it
        // carries the photo's bytes directly.
        QCOMPARE(page.chosenFiles().at(0).name, u"12345.jpg"_s);
        QCOMPARE(page.chosenFiles().at(0).bytes, QByteArray("JPEGDATA"));

        page.takePhoto();
        QTRY_VERIFY(page.studentChooser()->isPending());
        // Row 1 has no matricule, so there is nothing to name a file with: the page shows a notice
        // and adds no file.
        page.studentChooser()->answer(1);
        QTRY_COMPARE(notice(), u"Élève sélectionné sans matricule"_s);
        NoticeHost::instance().clear();

        // The desktop has no camera: the request always fails.
        ImagePicker::setForTesting(std::make_shared<DesktopImagePicker>());
        page.takePhoto();
        QTRY_VERIFY(page.studentChooser()->isPending());
        page.studentChooser()->answer(0);
        QTRY_COMPARE(notice(), u"Erreur prise de photo: Exception: "_s + DesktopImagePicker::unavailableMessage());
        // Still the single photo from the first attempt: neither the missing matricule nor the
        // camera error added or removed a file.
        QCOMPARE(page.fileCount(), 1);
    }
};

QTEST_MAIN(TestReportCardUploader)
#include "tst_report_card_uploader.moc"

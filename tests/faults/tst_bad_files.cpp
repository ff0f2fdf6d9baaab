// Bad files, against the stand-in backend over real HTTP: a report card picked and then taken away before its
// turn in the upload (deleted, a folder or a named pipe or a device in its place, its folder turned into a
// file), on the teacher's page and on the secretary's screen; and the three writers of downloaded files (the
// parent's report card, the discipline report, the class payment report) when the downloads folder is missing,
// is a file, has the name taken by a folder, or has no room left. Every fault is made so that it holds for
// root too (CI runs as root, for whom a read-only folder is still writable): no permission bits are relied on.
#include "config/env_file.h"
#include "core/clock.h"
#include "kit/notice_host.h"
#include "platform/backend_client.h"
#include "platform/preferences_store.h"
#include "screens/caissier/suivi/caissier_suivi_classe_detail_page.h"
#include "screens/directeur_discipline/directeur_rapport_mensuel_screen.h"
#include "screens/parent/parent_notes_screen.h"
#include "screens/professeur/professeur_bulletin_tab.h"
#include "screens/secretaire/secretaire_bulletins_screen.h"
#include "services/report_card_uploader.h"
#include "services/secure_storage_service.h"
#include "support/await.h"
#include "support/desktop_double.h"
#include "support/in_memory_preferences_store.h"
#include "support/in_memory_secure_store.h"
#include "support/picker_doubles.h"
#include "support/test_support.h"

#include "dev_backend.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tavrin;
using namespace Qt::StringLiterals;
using J = dev::DevJson;

namespace {

const QString kTeacher = QStringLiteral(
    R"({"userId":"u1","role":"Professeur","schoolId":"s1","fullName":"Kabila Jean","schoolName":"École","matricule":"PROF1"})");
const QString kSecretary = QStringLiteral(
    R"({"userId":"u7","role":"Secretaire_Prefet","schoolId":"s1","fullName":"Marie Ilunga","schoolName":"École","matricule":"SEC1"})");
const QString kParent = QStringLiteral(
    R"({"userId":"u3","role":"Parent","schoolId":"s1","fullName":"Mwamba Rose","schoolName":"École","matricule":null})");
const QString kDirector = QStringLiteral(
    R"({"userId":"u4","role":"Directeur_Discipline","schoolId":"s1","fullName":"Tshala Marc","schoolName":"École","matricule":"DD1"})");
const QString kCashier = QStringLiteral(
    R"({"userId":"u6","role":"Caissier","schoolId":"s1","fullName":"Kasongo Paul","schoolName":"École","matricule":"CAIS001"})");

const QByteArray kCardBytes = "%PDF-1.4 bulletin de Période 1 " + QByteArray(2000, 'b');

J scenario() {
    const J signedUrl = {{"body", {{"signed_url", "{{base_url}}/storage/v1/object/upload/sign/{{param.p_storage_path}}?token=x"},
                                   {"token", "tok"}}}};
    return J{{"procedures",
              {{"set_app_context", {{"body", nullptr}}},
               {"get_my_school_code", {{"body", "DEMO01"}}},
               {"query_teacher_homeroom_classes", {{"body", J::array({J{{"id", "c1"}, {"nom", "6e A"}}})}}},
               {"query_classes", {{"body", J::array({J{{"id", "c1"}, {"nom", "6e A"}}})}}},
               {"get_bulletin_upload_url_professeur", {{"body", "{{param.p_class_id}}/{{param.p_filename}}"}}},
               {"get_bulletin_signed_upload_url_professeur", signedUrl},
               {"get_bulletin_upload_url", {{"body", "s1/{{param.p_filename}}"}}},
               {"get_bulletin_signed_upload_url", signedUrl},
               {"import_report_card", {{"body", nullptr}}},
               {"get_parent_report_cards",
                {{"body", J::array({J{{"report_card_id", "rc1"}, {"student_id", "e1"}, {"term", "Période 1"},
                                      {"file_format", "pdf"}, {"released", true}, {"parent_presence_validated", true},
                                      {"uploaded_at", "2026-03-01T10:00:00Z"}}})}}},
               {"get_bulletin_url", {{"body", "{{base_url}}/storage/v1/object/sign/bulletins/rc1.pdf?token=t"}}},
               {"get_rapport_disciplinaire_ecole", {{"body", J::array()}}},
               {"get_class_payment_overview",
                {{"body", {{"students", J::array({J{{"student_name", "Zoé"}, {"matricule", "M1"},
                                                    {"tranches", J::array({J{{"tranche_name", "T1"}, {"amount_paid", 100},
                                                                             {"amount_due", 150}}})}}})}}}}}}},
             {"storage",
              {{"files", {{"bulletins/rc1.pdf", {{"content_type", "application/pdf"}, {"text", kCardBytes.toStdString()}}}}}}}};
}

QString home(const QString& rest) { return QDir::homePath() + QLatin1Char('/') + rest; }
QString downloads() { return home(u"Downloads"_s); }
QString documents() { return home(u"Documents"_s); }

// Removes whatever is at `path`: a file, a link, a pipe or a whole folder.
void clearPath(const QString& path) {
    const QFileInfo info(path);
    if (info.isDir() && !info.isSymLink()) QDir(path).removeRecursively();
    else QFile::remove(path);
    ::unlink(QFile::encodeName(path).constData());  // a named pipe or a dangling link
}

QByteArray contentOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// What happens to a picked report card between the pick and its turn in the upload.
enum class PickedFault { Deleted, FolderInItsPlace, ItsFolderIsNowAFile, NamedPipe, Device };

// What the downloads folder looks like when a file is saved.
enum class FolderFault { Missing, IsAFile, NameTakenByAFolder, NoRoom };

enum class Writer { ParentCard, DisciplineReport, ClassReport };

// Files may grow to `bytes` at most while it lives (root is held to it too); a write past it fails with
// "file too large" instead of raising a signal.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit limited = m_old;
        limited.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_handler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_old{};
    void (*m_handler)(int) = nullptr;
};

struct Notice {
    QString text;
    QRgb colour;
    bool operator==(const Notice&) const = default;
};

}  // namespace

Q_DECLARE_METATYPE(PickedFault)
Q_DECLARE_METATYPE(FolderFault)
Q_DECLARE_METATYPE(Writer)

namespace QTest {
template <>
char* toString(const Notice& n) {
    return qstrdup(qPrintable(n.text + u" #"_s + QString::number(n.colour, 16)));
}
}  // namespace QTest

class TestBadFiles : public QObject {
    Q_OBJECT

    dev::DevBackend m_backend;
    std::shared_ptr<InMemorySecureStore> m_secure;
    QList<Notice> m_notices;

    void signIn(const QString& session) { m_secure->entries.insert(u"user_session"_s, session); }
    std::vector<dev::RecordedRequest> sent(const std::string& procedure) const {
        std::vector<dev::RecordedRequest> out;
        for (const auto& r : m_backend.requests())
            if (r.procedure() == procedure) out.push_back(r);
        return out;
    }
    QStringList puts() const {
        QStringList out;
        for (const auto& r : m_backend.requests())
            if (r.method == "PUT") out << QString::fromStdString(r.path);
        return out;
    }

private Q_SLOTS:
    void initTestCase() {
        test::isolateAppFolders();
        m_backend.start();
        BackendClient::instance().initialize(QString::fromStdString(m_backend.baseUrl()), u"public-key"_s);
        Env::loadFromText(u"SUPABASE_URL="_s + QString::fromStdString(m_backend.baseUrl()) +
                          u"\nSUPABASE_ANON_KEY=public-key\n"_s);
        setPreferencesForTesting(std::make_shared<InMemoryPreferencesStore>());
        connect(&NoticeHost::instance(), &NoticeHost::currentChanged, this, [this] {
            if (NoticeHost::instance().showing())
                m_notices << Notice{NoticeHost::instance().message(), NoticeHost::instance().background().rgba()};
        });
    }
    void init() {
        m_secure = std::make_shared<InMemorySecureStore>();
        SecureStorageService::instance().setStoreForTesting(m_secure);
        m_backend.setScenario(scenario());
        m_backend.clearRequests();
        NoticeHost::instance().clear();
        m_notices.clear();
        // Midday UTC: the same calendar day in every zone the tests run under.
        Clock::instance().setFake(test::utc(2026, 3, 5, 12, 0));
    }
    void cleanupTestCase() {
        // Idle connections closed first, so that the stand-in stops at once instead of waiting them out.
        BackendClient::instance().network().clearConnectionCache();
        m_backend.stop();
    }
    void cleanup() {
        Clock::instance().setReal();
        NoticeHost::instance().clear();
        for (const QString& path : {downloads(), documents()}) clearPath(path);
    }

    // A report card that is no longer a readable file when its turn comes fails alone, with its own error
    // line and nothing sent for it (no PUT, no registration); the file before it is stored and registered, the
    // result is amber and both files stay chosen. Nothing blocks: a named pipe in its place would otherwise
    // hold the opening (and the whole app) until a writer came, and a device would be read without end.
    void reportCardGoneBeforeItsUpload_data() {
        QTest::addColumn<bool>("secretary");
        QTest::addColumn<PickedFault>("fault");
        for (const bool secretary : {false, true}) {
            const char* who = secretary ? "secretary" : "teacher";
            QTest::addRow("%s, deleted", who) << secretary << PickedFault::Deleted;
            QTest::addRow("%s, a folder in its place", who) << secretary << PickedFault::FolderInItsPlace;
            QTest::addRow("%s, its folder now a file", who) << secretary << PickedFault::ItsFolderIsNowAFile;
            QTest::addRow("%s, a named pipe in its place", who) << secretary << PickedFault::NamedPipe;
            QTest::addRow("%s, a device in its place", who) << secretary << PickedFault::Device;
        }
    }
    void reportCardGoneBeforeItsUpload() {
        QFETCH(bool, secretary);
        QFETCH(PickedFault, fault);
        signIn(secretary ? kSecretary : kTeacher);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(QDir().mkpath(dir.filePath(u"ok"_s)) && QDir().mkpath(dir.filePath(u"lot"_s)));
        const QString good = dir.filePath(u"ok/12345.pdf"_s), bad = dir.filePath(u"lot/67890.pdf"_s);
        for (const QString& path : {good, bad}) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("%PDF-1.4 " + path.toUtf8());
        }

        test::PickerDoublesScope pickers;
        pickers.files->files = {pickedFileFromPath(good), pickedFileFromPath(bad)};
        std::unique_ptr<ReportCardUploadScreenState> screen;
        if (secretary) screen = std::make_unique<secretaire::BulletinsScreenState>();
        else screen = std::make_unique<professeur::BulletinTabState>();
        screen->start();
        QTRY_VERIFY_WITH_TIMEOUT(!screen->loading(), 10000);
        screen->pickFiles();
        QTRY_COMPARE_WITH_TIMEOUT(screen->fileCount(), 2, 10000);
        screen->chooseClass(u"c1"_s);
        screen->chooseTerm(u"Période 1"_s);

        switch (fault) {
        case PickedFault::Deleted: QVERIFY(QFile::remove(bad)); break;
        case PickedFault::FolderInItsPlace:
            QVERIFY(QFile::remove(bad));
            QVERIFY(QDir().mkpath(bad));
            break;
        case PickedFault::ItsFolderIsNowAFile: {
            QVERIFY(QDir(dir.filePath(u"lot"_s)).removeRecursively());
            QFile blocker(dir.filePath(u"lot"_s));
            QVERIFY(blocker.open(QIODevice::WriteOnly));
            break;
        }
        case PickedFault::NamedPipe:
            QVERIFY(QFile::remove(bad));
            QCOMPARE(::mkfifo(QFile::encodeName(bad).constData(), 0600), 0);
            break;
        case PickedFault::Device:
            QVERIFY(QFile::remove(bad));
            QVERIFY(QFile::link(u"/dev/zero"_s, bad));
            break;
        }
        m_backend.clearRequests();
        m_notices.clear();
        screen->upload();
        QVERIFY(screen->uploading());
        QTRY_VERIFY_WITH_TIMEOUT(!screen->uploading(), 20000);

        QCOMPARE(screen->successes(), 1);
        QCOMPARE(screen->errors(), 1);
        QCOMPARE(screen->errorLines(), QStringList{u"67890.pdf: Exception: Fichier introuvable ou illisible."_s});
        QCOMPARE(m_notices, (QList<Notice>{{u"1/2 bulletins uploadés (1 erreurs)"_s, 0xFF92400E}}));
        QCOMPARE(screen->fileCount(), 2);  // kept, to be corrected and sent again
        const QString folder = secretary ? u"s1"_s : u"c1"_s;
        QCOMPARE(puts(), QStringList{u"/storage/v1/object/upload/sign/"_s + folder + u"/12345.pdf"_s});
        QCOMPARE(QByteArray::fromStdString(m_backend.storedFile((folder + u"/12345.pdf"_s).toStdString())->bytes),
                 "%PDF-1.4 " + good.toUtf8());
        const auto registered = sent("import_report_card");
        QCOMPARE(registered.size(), std::size_t(1));
        QVERIFY(registered.at(0).json()["p_file_name"] == J("12345.pdf"));
        ::unlink(QFile::encodeName(bad).constData());
    }

    // The downloads folder at fault when a file is saved. The parent's report card falls back on the documents
    // folder when there is no downloads folder, and reports a failed write; both reports write into the downloads
    // folder only. A failed save never shows a success, never opens anything, and leaves what was there as it
    // was: the file of the same name, the folder holding that name, no temporary file beside them.
    void savedFileFaults_data() {
        QTest::addColumn<Writer>("writer");
        QTest::addColumn<FolderFault>("fault");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<bool>("success");     // the notice is the success colour (else the error colour)
        QTest::addColumn<bool>("inDocuments"); // the file was written into the documents folder

        const QString card = u"Bulletin téléchargé dans "_s + documents();
        const QString cardFailed = u"Erreur : Exception: Impossible d'enregistrer le bulletin sur cet ordinateur."_s;
        QTest::newRow("report card, no downloads folder") << Writer::ParentCard << FolderFault::Missing << card << true << true;
        QTest::newRow("report card, a file for a folder") << Writer::ParentCard << FolderFault::IsAFile << card << true << true;
        QTest::newRow("report card, name taken by a folder")
            << Writer::ParentCard << FolderFault::NameTakenByAFolder << cardFailed << false << false;
        QTest::newRow("report card, no room") << Writer::ParentCard << FolderFault::NoRoom << cardFailed << false << false;

        const QString discipline = u"Erreur lors de la génération du PDF: Exception: "_s;
        QTest::newRow("discipline report, no downloads folder")
            << Writer::DisciplineReport << FolderFault::Missing << discipline + u"Dossier de téléchargement introuvable."_s
            << false << false;
        QTest::newRow("discipline report, a file for a folder")
            << Writer::DisciplineReport << FolderFault::IsAFile << discipline + u"Dossier de téléchargement introuvable."_s
            << false << false;
        QTest::newRow("discipline report, name taken by a folder")
            << Writer::DisciplineReport << FolderFault::NameTakenByAFolder
            << discipline + u"Impossible d'écrire le fichier."_s << false << false;
        QTest::newRow("discipline report, no room")
            << Writer::DisciplineReport << FolderFault::NoRoom << discipline + u"Impossible d'écrire le fichier."_s << false
            << false;

        const QString payments = u"Erreur PDF : Exception: "_s;
        QTest::newRow("class report, no downloads folder")
            << Writer::ClassReport << FolderFault::Missing << payments + u"Dossier de téléchargement introuvable."_s << false
            << false;
        QTest::newRow("class report, a file for a folder")
            << Writer::ClassReport << FolderFault::IsAFile << payments + u"Dossier de téléchargement introuvable."_s << false
            << false;
        QTest::newRow("class report, name taken by a folder")
            << Writer::ClassReport << FolderFault::NameTakenByAFolder << payments + u"Impossible d'écrire le fichier."_s
            << false << false;
        QTest::newRow("class report, no room")
            << Writer::ClassReport << FolderFault::NoRoom << payments + u"Impossible d'écrire le fichier."_s << false << false;
    }
    void savedFileFaults() {
        QFETCH(Writer, writer);
        QFETCH(FolderFault, fault);
        QFETCH(QString, notice);
        QFETCH(bool, success);
        QFETCH(bool, inDocuments);
        test::RecordingDesktopScope desktop;
        const QString name = writer == Writer::ParentCard         ? u"bulletin_Période_1.pdf"_s
                             : writer == Writer::DisciplineReport ? u"rapport_jour_05-03-2026.pdf"_s
                                                                  : u"paiements_6e_A_2024-2025.pdf"_s;
        const QString target = downloads() + QLatin1Char('/') + name;
        QVERIFY(QDir().mkpath(documents()));
        switch (fault) {
        case FolderFault::Missing: break;
        case FolderFault::IsAFile: {
            QFile blocker(downloads());
            QVERIFY(blocker.open(QIODevice::WriteOnly));
            blocker.write("not a folder");
            break;
        }
        case FolderFault::NameTakenByAFolder: {
            QVERIFY(QDir().mkpath(target));
            QFile inside(target + u"/garde.txt"_s);
            QVERIFY(inside.open(QIODevice::WriteOnly));
            inside.write("gardé");
            break;
        }
        case FolderFault::NoRoom: {
            QVERIFY(QDir().mkpath(downloads()));
            QFile former(target);
            QVERIFY(former.open(QIODevice::WriteOnly));
            former.write("ancien");
            break;
        }
        }

        {
            // No room: nothing written may grow past 64 bytes (the documents are kilobytes).
            std::optional<FileSizeLimit> full;
            if (fault == FolderFault::NoRoom) full.emplace(64);
            switch (writer) {
            case Writer::ParentCard: {
                signIn(kParent);
                parent::NotesScreenState screen;
                QSignalSpy handled(&screen, &parent::NotesScreenState::bulletinHandled);
                screen.start();
                QTRY_VERIFY_WITH_TIMEOUT(!screen.loading(), 10000);
                QCOMPARE(screen.visibleCards().size(), std::size_t(1));
                screen.openBulletin(0, true);
                QTRY_COMPARE_WITH_TIMEOUT(handled.count(), 1, 15000);
                break;
            }
            case Writer::DisciplineReport: {
                signIn(kDirector);
                directeur::RapportMensuelScreenState screen;
                screen.start();
                test::await(screen.generateAndDownload());
                QVERIFY(!screen.generating());
                break;
            }
            case Writer::ClassReport: {
                signIn(kCashier);
                caissier::SuiviClasseDetailPageState page;
                page.setClassId(u"c1"_s);
                page.setClassName(u"6e A"_s);
                page.setAcademicYear(u"2024-2025"_s);
                page.start();
                QTRY_VERIFY_WITH_TIMEOUT(!page.loading(), 10000);
                QVERIFY(page.canDownload());
                test::await(page.generate());
                QVERIFY(!page.generating());
                QVERIFY(page.canDownload());  // usable again
                break;
            }
            }
        }

        const QRgb colour = success ? 0xFF065F46 : 0xFF991B1B;
        QCOMPARE(m_notices, (QList<Notice>{{notice, colour}}));
        const QString inDocs = documents() + QLatin1Char('/') + name;
        QCOMPARE(QFile::exists(inDocs), inDocuments);
        if (inDocuments) QCOMPARE(contentOf(inDocs), kCardBytes);
        // Nothing is opened for a report that was not written; the card's download opens nothing anyway.
        QVERIFY(desktop->opened.isEmpty());
        switch (fault) {
        case FolderFault::Missing: QVERIFY(!QFileInfo::exists(downloads())); break;
        case FolderFault::IsAFile: QCOMPARE(contentOf(downloads()), QByteArray("not a folder")); break;
        case FolderFault::NameTakenByAFolder:
            QVERIFY(QFileInfo(target).isDir());
            QCOMPARE(contentOf(target + u"/garde.txt"_s), QByteArray("gardé"));
            QCOMPARE(QDir(downloads()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{name});
            break;
        case FolderFault::NoRoom:
            QCOMPARE(contentOf(target), QByteArray("ancien"));
            QCOMPARE(QDir(downloads()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{name});
            break;
        }
        if (!inDocuments)
            QCOMPARE(QDir(documents()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    }
};

QTEST_MAIN(TestBadFiles)
#include "tst_bad_files.moc"

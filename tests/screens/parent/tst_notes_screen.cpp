// The parent's report cards against the local stand-in backend: the listing rules (one pending card first,
// the cards in the order received, what each format shows, the empty and failed lists), a download written
// into the downloads folder, a failed one writing nothing, refused addresses opening and reading nothing, and
// the desktop refusing to open a card.
#include "config/env_file.h"
#include "kit/notice_host.h"
#include "platform/backend_client.h"
#include "platform/preferences_store.h"
#include "screens/parent/parent_notes_screen.h"
#include "services/secure_storage_service.h"
#include "support/desktop_double.h"
#include "support/test_support.h"

#include "dev_backend.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

using namespace tavrin;
using tavrin::parent::NotesScreenState;
using J = dev::DevJson;

namespace {

QString operator""_q(const char* text, std::size_t size) { return QString::fromUtf8(text, qsizetype(size)); }

const QString kSession = QStringLiteral(
    R"({"userId":"p1","role":"Parent","schoolId":"s1","fullName":"Mukendi Grace","schoolName":"École","matricule":"PAR1"})");
const char* kPdfBytes = "%PDF-1.4 bulletin de Période 1";

J card(const char* id, const char* term, J format, J url, bool released, bool validated, const char* uploaded = "2025-03-01T09:00:00Z") {
    J row{{"id", id}, {"student_id", "e7"}, {"student_name", "Amani"}, {"term", term}, {"file_url", std::move(url)},
          {"released", released}, {"parent_presence_validated", validated}, {"uploaded_at", uploaded}};
    if (!format.is_null()) row["file_format"] = std::move(format);
    return row;
}

// Two pending cards among six shown ones, each shown one of another kind.
J cards() {
    return J::array({
        card("rcA", "Période 1", "pdf", "{{base_url}}/storage/v1/object/public/b/a.pdf", true, true, "2025-01-31T23:30:00Z"),
        card("rcB", "Semestre 1", "pdf", nullptr, true, false),
        card("rcD", "Période 3", "png", "{{base_url}}/storage/v1/object/public/b/d.png", true, true),
        card("rcC", "Semestre 2", "pdf", nullptr, false, true),
        card("rcE", "Période 3", "jpg", "file:///etc/passwd", true, true),
        card("rcF", "Période 1", "PDF", "bulletins/f.png", true, true),
        card("rcG", "Semestre 1", nullptr, nullptr, true, true),
        card("rcH", "Période 2", "png", "https://cdn.example.co/b/h.png", true, true),
    });
}

J scenario() {
    return J{{"procedures",
              {{"set_app_context", {{"body", nullptr}}},
               {"get_parent_report_cards", {{"body", cards()}}},
               {"get_bulletin_url",
                {{"replies", J::array({J{{"match", {{"p_report_card_id", "rcA"}}},
                                         {"body", "{{base_url}}/storage/v1/object/sign/b/a.pdf?token=t"}},
                                       J{{"match", {{"p_report_card_id", "rcG"}}},
                                         {"body", "{{base_url}}/storage/v1/object/sign/b/absent.pdf?token=t"}}})},
                 {"default", {{"body", nullptr}}}}}}},
             {"storage", {{"files", {{"b/a.pdf", {{"content_type", "application/pdf"}, {"text", kPdfBytes}}}}}}}};
}

QString notice() { return NoticeHost::instance().showing() ? NoticeHost::instance().message() : QString(); }

QStringList column(NotesScreenState& s, const char* role) {
    QStringList out;
    for (int i = 0; i < s.entries()->count(); ++i) out << s.entries()->value(i, role).toString();
    return out;
}

}  // namespace

class TestParentNotesScreen : public QObject {
    Q_OBJECT

    dev::DevBackend m_backend;
    std::shared_ptr<InMemorySecureStore> m_secure;
    QString m_downloads;

    std::unique_ptr<NotesScreenState> openLoaded() {
        auto screen = std::make_unique<NotesScreenState>();
        screen->start();
        [&] { QTRY_VERIFY_WITH_TIMEOUT(!screen->loading(), 15000); }();
        return screen;
    }
    // Opens (or downloads) the row and waits until it was handled.
    static bool handle(NotesScreenState& screen, int row, bool download) {
        QSignalSpy handled(&screen, &NotesScreenState::bulletinHandled);
        screen.openBulletin(row, download);
        return handled.wait(15000) || handled.count() > 0;
    }
    QStringList procedures() const {
        QStringList out;
        for (const auto& p : m_backend.procedures())
            if (p != "set_app_context") out << QString::fromStdString(p);
        return out;
    }
    int storageReads() const {
        int n = 0;
        for (const auto& r : m_backend.requests())
            if (r.method == "GET" && r.path.rfind("/storage/", 0) == 0) ++n;
        return n;
    }
    QStringList downloaded() const { return QDir(m_downloads).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden); }

private Q_SLOTS:
    void initTestCase() {
        test::isolateAppFolders();
        m_backend.start();
        BackendClient::instance().initialize(QString::fromStdString(m_backend.baseUrl()), QStringLiteral("public-key"));
        // The configured backend is the stand-in (http), so its own storage addresses may be used.
        Env::loadFromText("SUPABASE_URL="_q + QString::fromStdString(m_backend.baseUrl()) + "\nSUPABASE_ANON_KEY=public-key\n"_q);
        m_downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
        QVERIFY(QDir().mkpath(m_downloads));
    }
    void init() {
        setPreferencesForTesting(std::make_shared<InMemoryPreferencesStore>());
        m_secure = std::make_shared<InMemorySecureStore>();
        m_secure->entries.insert(QStringLiteral("user_session"), kSession);
        SecureStorageService::instance().setStoreForTesting(m_secure);
        m_backend.setScenario(scenario());
        m_backend.clearRequests();
        NoticeHost::instance().clear();
        QDir(m_downloads).removeRecursively();
        QVERIFY(QDir().mkpath(m_downloads));
    }
    void cleanup() { NoticeHost::instance().clear(); }

    // One pending card first whatever the number pending, then the shown cards in the order received; pdf (and
    // a missing format) give the buttons, png/jpg the image with its usable address only, "PDF" nothing.
    void listing() {
        auto screen = openLoaded();
        QCOMPARE(procedures(), QStringList{"get_parent_report_cards"_q});
        QCOMPARE(QString::fromStdString(m_backend.requests().back().json().dump()),
                 R"({"p_role":"Parent","p_school_id":"s1","p_user_id":"p1"})"_q);
        QCOMPARE(screen->pendingCards().size(), std::size_t(2));
        QCOMPARE(column(*screen, "kind"), (QStringList{"pending"_q, "card"_q, "card"_q, "card"_q, "card"_q, "card"_q, "card"_q}));
        QCOMPARE(column(*screen, "term").mid(1),
                 (QStringList{"Période 1"_q, "Période 3"_q, "Période 3"_q, "Période 1"_q, "Semestre 1"_q, "Période 2"_q}));
        QCOMPARE(column(*screen, "format").mid(1), (QStringList{"pdf"_q, "png"_q, "jpg"_q, "PDF"_q, "pdf"_q, "png"_q}));
        const QString base = QString::fromStdString(m_backend.baseUrl());
        // An image on another host than the backend's is never handed to the view.
        QCOMPARE(column(*screen, "imageSource").mid(1),
                 (QStringList{base + "/storage/v1/object/public/b/a.pdf"_q, base + "/storage/v1/object/public/b/d.png"_q,
                              QString(), QString(), QString(), QString()}));
        // 23:30 UTC on 31 January is 1 February in Kinshasa.
        QCOMPARE(column(*screen, "published").at(1), "Publié le 01/02/2025"_q);
        QVERIFY(!screen->empty());
        QVERIFY(!NoticeHost::instance().showing());
    }

    // The demo's report cards are read as report cards (each row names its student).
    void demoCardsRead() {
        const J demo = dev::DevBackend::readScenarioFile(qEnvironmentVariable("TAVRIN_TEST_SOURCE_DIR").toStdString() +
                                                         "/devbackend/scenarios/demo.json");
        int rows = 0;
        for (const J& reply : demo["procedures"]["get_parent_report_cards"]["replies"])
            for (const J& row : reply["body"]) {
                ++rows;
                try {
                    using namespace std::chrono;
                    ReportCard::fromJson(Json::parse(dev::DevBackend::fillDays(row.dump(), year{2025} / March / 5)));
                } catch (const std::exception& e) {
                    QFAIL(e.what());
                }
            }
        QVERIFY(rows >= 3);
    }

    // What leaves both lists empty (the "Aucun bulletin disponible pour le moment." card), and which of those
    // failures shows a notice.
    void emptyLists_data() {
        QTest::addColumn<QString>("reply");  // "error": the backend refuses; "session": no usable session
        QTest::addColumn<QString>("shown");
        QTest::newRow("no report card") << "[]"_q << QString();
        QTest::newRow("only pending") << QString() << QString();
        QTest::newRow("refused") << "error"_q << "Compte parent suspendu"_q;
        QTest::newRow("not a list") << R"({"id":"rcA"})"_q << QString();
        QTest::newRow("row without student id") << R"([{"id":"rcA","term":"Période 1","uploaded_at":"2025-03-01T09:00:00Z","released":true,"parent_presence_validated":true}])"_q << QString();
        QTest::newRow("no usable session") << "session"_q << QString();
    }
    void emptyLists() {
        QFETCH(QString, reply);
        QFETCH(QString, shown);
        if (reply == "error"_q)
            m_backend.setProcedure("get_parent_report_cards",
                                   J{{"status", 400}, {"error", {{"code", "P0001"}, {"message", "Compte parent suspendu"}, {"details", nullptr}, {"hint", nullptr}}}});
        else if (reply == "session"_q)
            m_secure->entries.insert("user_session"_q, R"({"userId":"","role":"Parent","schoolId":"s1"})"_q);
        else if (reply.isEmpty())
            m_backend.setProcedure("get_parent_report_cards", J{{"body", J::array({card("rcB", "Semestre 1", "pdf", nullptr, true, false)})}});
        else
            m_backend.setProcedure("get_parent_report_cards", J{{"body", J::parse(reply.toStdString())}});
        auto screen = openLoaded();
        const bool onlyPending = reply.isEmpty();
        QCOMPARE(screen->empty(), !onlyPending);
        QCOMPARE(column(*screen, "kind"), onlyPending ? QStringList{"pending"_q} : QStringList{});
        if (shown.isEmpty()) {
            QVERIFY(!NoticeHost::instance().showing());
        } else {
            QCOMPARE(notice(), shown);
            QCOMPARE(NoticeHost::instance().background(), QColor::fromRgba(0xFF991B1B));
        }
        QCOMPARE(procedures().size(), reply == "session"_q ? 0 : 1);
    }

    // "Télécharger": the address of "get_bulletin_url", fetched without the user's token, written whole as
    // bulletin_<term>.<format> into the downloads folder, and the folder named in green.
    void downloadWritten() {
        auto screen = openLoaded();
        m_backend.clearRequests();
        QVERIFY(handle(*screen, 1, true));
        QCOMPARE(notice(), "Bulletin téléchargé dans "_q + m_downloads);
        QCOMPARE(NoticeHost::instance().background(), QColor::fromRgba(0xFF065F46));
        QCOMPARE(procedures(), QStringList{"get_bulletin_url"_q});
        const auto& requests = m_backend.requests();
        const auto get = std::find_if(requests.begin(), requests.end(), [](const auto& r) { return r.method == "GET"; });
        QVERIFY(get != requests.end());
        QCOMPARE(QString::fromStdString(get->path), "/storage/v1/object/sign/b/a.pdf"_q);
        QVERIFY(get->header("authorization").empty());
        QCOMPARE(downloaded(), QStringList{"bulletin_Période_1.pdf"_q});
        QFile file(m_downloads + "/bulletin_Période_1.pdf"_q);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray(kPdfBytes));
        for (const auto& r : requests)
            if (r.procedure() == "get_bulletin_url")
                QCOMPARE(QString::fromStdString(r.json().dump()),
                         R"({"p_report_card_id":"rcA","p_role":"Parent","p_school_id":"s1","p_user_id":"p1"})"_q);
    }

    // A status outside 2xx or a failed write: "Erreur : " and a French text; no file is left behind.
    void downloadFailed_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("blockTarget");
        QTest::addColumn<QString>("shown");
        QTest::newRow("missing in storage") << 5 << false << "Erreur : Exception: Téléchargement échoué (404)."_q;
        QTest::newRow("write fails") << 1 << true << "Erreur : Exception: Impossible d'enregistrer le bulletin sur cet ordinateur."_q;
    }
    void downloadFailed() {
        QFETCH(int, row);
        QFETCH(bool, blockTarget);
        QFETCH(QString, shown);
        // A folder where the file should go: the atomic write cannot put the file in its place.
        if (blockTarget) QVERIFY(QDir().mkpath(m_downloads + "/bulletin_Période_1.pdf/x"_q));
        auto screen = openLoaded();
        QVERIFY(handle(*screen, row, true));
        QCOMPARE(notice(), shown);
        QCOMPARE(NoticeHost::instance().background(), QColor::fromRgba(0xFF991B1B));
        QCOMPARE(downloaded(), blockTarget ? QStringList{"bulletin_Période_1.pdf"_q} : QStringList{});
        if (blockTarget) QVERIFY(QFileInfo(m_downloads + "/bulletin_Période_1.pdf"_q).isDir());
    }

    // An address the app may not use, or none: "URL du bulletin introuvable."; nothing is opened or read.
    void refusedAddresses_data() {
        QTest::addColumn<QString>("address");  // JSON
        QTest::addColumn<bool>("download");
        const QStringList addresses{"\"\""_q, "null"_q, "\"file:///etc/passwd\""_q, "\"bulletins/a.pdf\""_q,
                                    "\"ftp://example.org/a.pdf\""_q, "\"javascript:alert(1)\""_q, "42"_q,
                                    "\"https://cdn.example.co/storage/v1/object/sign/b/a.pdf?token=t\""_q,
                                    "\"http://127.0.0.1:9/storage/v1/object/sign/b/a.pdf?token=t\""_q};
        for (const QString& a : addresses) {
            QTest::addRow("%s, view", qPrintable(a)) << a << false;
            QTest::addRow("%s, download", qPrintable(a)) << a << true;
        }
    }
    void refusedAddresses() {
        QFETCH(QString, address);
        QFETCH(bool, download);
        m_backend.setProcedure("get_bulletin_url", J{{"body", J::parse(address.toStdString())}});
        test::RecordingDesktopScope desktop;
        auto screen = openLoaded();
        QVERIFY(handle(*screen, 1, download));
        QCOMPARE(notice(), "URL du bulletin introuvable."_q);
        QVERIFY(desktop->opened.isEmpty());
        QCOMPARE(storageReads(), 0);
        QVERIFY(downloaded().isEmpty());
    }

    // "Voir" hands the address to the desktop; when it cannot open it, "Impossible d'ouvrir le bulletin.".
    void opening_data() {
        QTest::addColumn<bool>("opens");
        QTest::newRow("opened") << true;
        QTest::newRow("the desktop fails") << false;
    }
    void opening() {
        QFETCH(bool, opens);
        test::RecordingDesktopScope desktop;
        desktop->openSucceeds = opens;
        auto screen = openLoaded();
        QVERIFY(handle(*screen, 1, false));
        QCOMPARE(desktop->opened, QList<QUrl>{QUrl(QString::fromStdString(m_backend.baseUrl()) + "/storage/v1/object/sign/b/a.pdf?token=t"_q)});
        QCOMPARE(notice(), opens ? QString() : "Impossible d'ouvrir le bulletin."_q);
        QCOMPARE(storageReads(), 0);
        QVERIFY(downloaded().isEmpty());
    }
};

QTEST_MAIN(TestParentNotesScreen)
#include "tst_notes_screen.moc"

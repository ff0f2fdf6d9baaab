// The director of discipline's PDF report against the local stand-in backend: the period bounds, texts and
// file names under several device time zones, the date reader, the document's content read back, and the
// generation's paths (request sent without the context step, refusals, bad replies, no downloads folder, a
// failed write, a refused opening, a second report, the screen left or the period changed mid-way).
#include "core/time_zones.h"
#include "kit/notice_host.h"
#include "devbackend/local_backend.h"
#include "core/clock.h"
#include "platform/secure_store.h"
#include "screens/directeur_discipline/directeur_rapport_mensuel_screen.h"
#include "services/secure_storage_service.h"
#include "support/desktop_double.h"
#include "support/pdf_tools.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace tavrin;
using tavrin::directeur::RapportMensuelScreenState;
using Period = RapportMensuelScreenState::PeriodType;
using tavrin::test::PdfFile;

namespace {

QString u8(const char* text) { return QString::fromUtf8(text); }

// Sign-in stored by init() for the tests. Its userId, role and schoolId come back in the request
// as p_user_id, p_role and p_school_id, which sendsOneRequest() compares, so a change here must be
// made there too.
const QString kSession = QStringLiteral(
    R"({"userId":"u-dir","role":"Directeur_Discipline","schoolId":"s1","fullName":"Tshisekedi Marie","schoolName":"École","matricule":"DIR001"})");
// The same user with an empty schoolId: a stored session that can be read but is not enough for a
// report.
const QString kNoSchool = QStringLiteral(
    R"({"userId":"u-dir","role":"Directeur_Discipline","schoolId":"","fullName":"T M","schoolName":"École","matricule":null})");

// Five rows chosen for their gaps. The classes arrive as B, A, B, null and absent, which gives the
// groups B, A and "Inconnue" with 2, 1 and 2 rows. One matricule is a number, one type is null,
// one date is null and one is plain words. documentContent() depends on these positions and
// counts.
dev::DevJson rowsFixture() {
    return dev::DevJson::parse(R"([
      {"class_nom":"B","action_at":"2026-03-05T23:30:00Z","student_name":"Élève Un","student_matricule":"EL001","type_action":"Retard","motif":null,"commentaire":"Arrivé à 8h30"},
      {"class_nom":"A","action_at":"2026-03-04","student_name":"Élève Deux","student_matricule":7,"type_action":"Renvoi","motif":"Bagarre — cour","commentaire":null},
      {"class_nom":"B","action_at":"2026-03-03T10:00:00+01:00","student_name":"Élève Trois","student_matricule":"EL003","type_action":"Retard"},
      {"class_nom":null,"action_at":null,"student_name":"Élève Quatre","student_matricule":"EL004","type_action":null,"motif":"Sans classe"},
      {"action_at":"pas une date","student_name":"Élève Cinq","student_matricule":"EL005","type_action":"Exclusion"}
    ])");
}

std::vector<Json> asRows(const dev::DevJson& list) {
    std::vector<Json> out;
    for (const auto& r : list) out.push_back(Json::parse(r.dump()));
    return out;
}

// Wraps a reply as the whole scenario, under the report's procedure name. The reply holds either a
// "body" or a "status" with an "error", and may add "delay_ms" to keep the request open for a
// while.
dev::DevJson scenarioWith(dev::DevJson reply) {
    return {{"procedures", {{"get_rapport_disciplinaire_ecole", std::move(reply)}}}};
}

// init() and noDownloadsFolder() delete this folder with its contents, so the home path must point
// to a place that may be wiped before they run.
QString downloads() { return QDir::homePath() + QStringLiteral("/Downloads"); }
// Hidden files are listed so that a temporary file left by a write would break the comparisons.
// Folders are left out, which is why failedWrite() makes its own listing.
QStringList downloadedFiles() { return QDir(downloads()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot); }
// Empty when no notice is showing, so comparing with QString() checks that nothing was announced.
QString notice() { return NoticeHost::instance().showing() ? NoticeHost::instance().message() : QString(); }

struct Case {
    QDateTime now;
    Period period;
};

}  // namespace

// One backend serves the whole class and gets a new scenario for each test, while the session
// store and the desktop double are built again by init(). Tests may therefore change any of the
// three without undoing it.
class TestRapportMensuelScreen : public QObject {
    Q_OBJECT

    std::unique_ptr<test::LocalBackend> m_backend;
    // Shared with SecureStorageService, so a test can change the entries after init() has
    // installed the store, as sessionRequired() does.
    std::shared_ptr<InMemorySecureStore> m_secure;
    // Held by pointer so that cleanup() can end the scope before init() builds the next one. A
    // plain assignment would construct the new scope while the old one was still alive.
    std::unique_ptr<test::RecordingDesktopScope> m_desktop;

    // Opens the screen on `period` and runs one generation to its end.
    void generate(Period period) {
        // The screen lives only inside this helper and is gone when it returns. What tests compare
        // afterwards is what outlives it: the notice, the requests, the files and the recorded
        // openings.
        RapportMensuelScreenState screen;
        screen.start();
        screen.setPeriodIndex(int(period));
        test::run(screen.generateAndDownload());
        // A failure here returns from the helper and not from the calling test, which goes on to
        // its own checks although it is already marked as failed.
        QVERIFY(!screen.generating());
    }
    // Parameters of the procedure calls in the order received. Requests that name no procedure are
    // skipped, so indexes and sizes count procedure calls alone.
    QList<dev::DevJson> sentParams() const {
        QList<dev::DevJson> out;
        for (const auto& r : m_backend->server.requests())
            if (!r.procedure().empty()) out << r.json();
        return out;
    }

private Q_SLOTS:
    void initTestCase() {
        // Comes first, ahead of the backend and of the first init(), which already deletes and
        // creates folders under the home path.
        test::isolateAppFolders();
        m_backend = std::make_unique<test::LocalBackend>();
    }
    void init() {
        m_secure = std::make_shared<InMemorySecureStore>();
        m_secure->entries.insert(QStringLiteral("user_session"), kSession);
        SecureStorageService::instance().setStoreForTesting(m_secure);
        // The default reply is a success with the five rows. Tests that need another one reset the
        // backend again before generating.
        m_backend->reset(scenarioWith({{"body", rowsFixture()}}));
        m_desktop = std::make_unique<test::RecordingDesktopScope>();
        // Removed and then created, so a test starts with an empty folder whatever the last one
        // left: no folder at all after noDownloadsFolder(), or a folder in a report's place after
        // failedWrite().
        QDir(downloads()).removeRecursively();
        QDir().mkpath(downloads());
        NoticeHost::instance().clear();
        // A Thursday. Today is then 2026-03-05, the week starts on Monday 2026-03-02 and the month
        // on 2026-03-01, and the file names expected in the later tests follow from this.
        Clock::instance().setFake(test::utc(2026, 3, 5, 9, 0));
    }
    void cleanup() {
        Clock::instance().setReal();
        m_desktop.reset();
        NoticeHost::instance().clear();
        // periods() and readsDates() change the device zone, so it is put back to UTC for the
        // tests that follow them.
        test::setDeviceTimeZone("UTC");
    }

    // For each period: the bounds sent, the range text, the title, the subtitle and the file name, on the
    // app clock's local day, in three device zones.
    void periods_data() {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDateTime>("now");
        // Carried as an int because setPeriodIndex() takes one. The values streamed into each row
        // must keep the order of these columns.
        QTest::addColumn<int>("period");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("range");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QString>("file");
        struct Row {
            const char* name;
            QDateTime now;
            Period period;
            const char *start, *end, *range, *title, *subtitle, *file;
        };
        // The week runs from Monday to the current day, not to Sunday, and the month from the 1st
        // to the current day. Wednesday 1 April 2026 shows the difference: its month is that
        // single day, while its week reaches back to Monday 30 March. The file name carries the
        // day, the week's Monday or the month's name.
        const QList<Row> rows{
            {"thursday today", test::utc(2026, 3, 5, 9), Period::Today, "2026-03-05", "2026-03-05", "Journée du 05/03/2026",
             "RAPPORT JOURNALIER — 5 mars 2026", "05/03/2026", "rapport_jour_05-03-2026.pdf"},
            {"thursday week", test::utc(2026, 3, 5, 9), Period::Week, "2026-03-02", "2026-03-05", "Du 02/03/2026 au 05/03/2026",
             "RAPPORT HEBDOMADAIRE — Semaine du 02/03/2026 au 05/03/2026", "Du 02/03/2026 au 05/03/2026",
             "rapport_semaine_02-03-2026.pdf"},
            {"thursday month", test::utc(2026, 3, 5, 9), Period::Month, "2026-03-01", "2026-03-05", "Du 1er au 5 (mars 2026)",
             "RAPPORT MENSUEL — mars 2026 (1er au 5)", "Du 01/03/2026 au 05/03/2026", "rapport_mois_mars-2026.pdf"},
            {"monday week", test::utc(2026, 3, 2, 9), Period::Week, "2026-03-02", "2026-03-02", "Du 02/03/2026 au 02/03/2026",
             "RAPPORT HEBDOMADAIRE — Semaine du 02/03/2026 au 02/03/2026", "Du 02/03/2026 au 02/03/2026",
             "rapport_semaine_02-03-2026.pdf"},
            {"monday today", test::utc(2026, 3, 2, 9), Period::Today, "2026-03-02", "2026-03-02", "Journée du 02/03/2026",
             "RAPPORT JOURNALIER — 2 mars 2026", "02/03/2026", "rapport_jour_02-03-2026.pdf"},
            {"sunday week", test::utc(2026, 3, 8, 15), Period::Week, "2026-03-02", "2026-03-08", "Du 02/03/2026 au 08/03/2026",
             "RAPPORT HEBDOMADAIRE — Semaine du 02/03/2026 au 08/03/2026", "Du 02/03/2026 au 08/03/2026",
             "rapport_semaine_02-03-2026.pdf"},
            {"first of month", test::utc(2026, 4, 1, 9), Period::Month, "2026-04-01", "2026-04-01", "Du 1er au 1 (avril 2026)",
             "RAPPORT MENSUEL — avril 2026 (1er au 1)", "Du 01/04/2026 au 01/04/2026", "rapport_mois_avril-2026.pdf"},
            {"first of month week", test::utc(2026, 4, 1, 9), Period::Week, "2026-03-30", "2026-04-01",
             "Du 30/03/2026 au 01/04/2026", "RAPPORT HEBDOMADAIRE — Semaine du 30/03/2026 au 01/04/2026",
             "Du 30/03/2026 au 01/04/2026", "rapport_semaine_30-03-2026.pdf"},
            {"february month", test::utc(2026, 2, 14, 9), Period::Month, "2026-02-01", "2026-02-14", "Du 1er au 14 (février 2026)",
             "RAPPORT MENSUEL — février 2026 (1er au 14)", "Du 01/02/2026 au 14/02/2026", "rapport_mois_février-2026.pdf"},
            {"february today", test::utc(2026, 2, 14, 9), Period::Today, "2026-02-14", "2026-02-14", "Journée du 14/02/2026",
             "RAPPORT JOURNALIER — 14 février 2026", "14/02/2026", "rapport_jour_14-02-2026.pdf"},
            // The autumn change (Paris, 25 October 2026), late on the Sunday: the week still starts on Monday 19.
            {"autumn change week", test::utc(2026, 10, 25, 22, 30), Period::Week, "2026-10-19", "2026-10-25",
             "Du 19/10/2026 au 25/10/2026", "RAPPORT HEBDOMADAIRE — Semaine du 19/10/2026 au 25/10/2026",
             "Du 19/10/2026 au 25/10/2026", "rapport_semaine_19-10-2026.pdf"},
            {"autumn change month", test::utc(2026, 10, 25, 22, 30), Period::Month, "2026-10-01", "2026-10-25",
             "Du 1er au 25 (octobre 2026)", "RAPPORT MENSUEL — octobre 2026 (1er au 25)", "Du 01/10/2026 au 25/10/2026",
             "rapport_mois_octobre-2026.pdf"},
        };
        // The 12 rows run in 3 zones, which makes 36 cases with the same expected texts. That
        // works because each instant falls on one date in all three: 22:30 UTC on 25 October is
        // 23:30 in both Kinshasa and Paris.
        for (const QByteArray& zone : {QByteArray("Africa/Kinshasa"), QByteArray("UTC"), QByteArray("Europe/Paris")})
            for (const Row& r : rows)
                QTest::newRow(qPrintable(QString::fromUtf8(zone + " " + r.name)))
                    << zone << r.now << int(r.period) << u8(r.start) << u8(r.end) << u8(r.range) << u8(r.title)
                    << u8(r.subtitle) << u8(r.file);
        // Near midnight the device's own day decides: 23:30 UTC on Sunday 1 March is Monday 2 in Kinshasa and Paris.
        QTest::newRow("UTC sunday night") << QByteArray("UTC") << test::utc(2026, 3, 1, 23, 30) << int(Period::Week)
                                          << u8("2026-02-23") << u8("2026-03-01") << u8("Du 23/02/2026 au 01/03/2026")
                                          << u8("RAPPORT HEBDOMADAIRE — Semaine du 23/02/2026 au 01/03/2026")
                                          << u8("Du 23/02/2026 au 01/03/2026") << u8("rapport_semaine_23-02-2026.pdf");
        // The same instant as the row above, now 00:30 on Monday, so a new week has just begun and
        // its two bounds are equal. In UTC it still closes the week that began on 23 February.
        for (const QByteArray& zone : {QByteArray("Africa/Kinshasa"), QByteArray("Europe/Paris")})
            QTest::newRow(qPrintable(QString::fromUtf8(zone + " monday after midnight")))
                << zone << test::utc(2026, 3, 1, 23, 30) << int(Period::Week) << u8("2026-03-02") << u8("2026-03-02")
                << u8("Du 02/03/2026 au 02/03/2026") << u8("RAPPORT HEBDOMADAIRE — Semaine du 02/03/2026 au 02/03/2026")
                << u8("Du 02/03/2026 au 02/03/2026") << u8("rapport_semaine_02-03-2026.pdf");
    }
    void periods() {
        QFETCH(QByteArray, zone);
        QFETCH(QDateTime, now);
        QFETCH(int, period);
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QString, range);
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        QFETCH(QString, file);
        // Set before the screen is created, because the period's bounds depend on the local day in
        // this zone.
        test::setDeviceTimeZone(zone);
        // init() has put a fake time on the clock; the row's own instant replaces it.
        Clock::instance().setNow(now);

        RapportMensuelScreenState screen;
        screen.start();
        screen.setPeriodIndex(period);
        // Read before generating, since this text belongs to the selected period and needs no
        // report.
        QCOMPARE(screen.rangeText(), range);
        test::run(screen.generateAndDownload());
        // A success is silent, so a notice here means the generation failed, and its text appears
        // in the test output.
        QCOMPARE(notice(), QString());

        const auto params = sentParams();
        // Checks that one request was sent, and also protects the params[0] reads below.
        QCOMPARE(params.size(), 1);
        QCOMPARE(QString::fromStdString(params[0]["p_date_debut"].get<std::string>()), start);
        QCOMPARE(QString::fromStdString(params[0]["p_date_fin"].get<std::string>()), end);
        QCOMPARE(downloadedFiles(), QStringList{file});
        // The whole list is compared, so the file must have been opened exactly once and by its
        // full local path.
        QCOMPARE(m_desktop->desktop->opened, QList<QUrl>{QUrl::fromLocalFile(downloads() + QLatin1Char('/') + file)});
        QFile f(downloads() + QLatin1Char('/') + file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const PdfFile pdf(f.readAll());
        const QString text = pdf.flatText(1);
        QVERIFY2(text.contains(title), qPrintable(text));
        // The subtitle is accepted right after "Confidentiel" or right after the title, as the two
        // can be read back in either order. Looking for the subtitle alone would prove little: on
        // Thursday 5 March it is "05/03/2026", a date that the table shows as well.
        QVERIFY(text.contains(QStringLiteral("Confidentiel ") + subtitle) || text.contains(title + QLatin1Char(' ') + subtitle));
    }

    void readsDates_data() {
        // Raw JSON text, quotes included, so that a number and null can be given as well as
        // strings. The expected text is the same in the three zones.
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("shown");
        // Already 00:30 on the 6th in Kinshasa and Paris, yet the 5th is expected: a time that
        // carries a zone is shown on its UTC day.
        QTest::newRow("utc late") << QByteArray(R"("2026-03-05T23:30:00Z")") << u8("05/03/2026");
        // 00:30 at +01:00 is 23:30 UTC on the day before, so the day goes back to the 5th.
        QTest::newRow("offset to utc") << QByteArray(R"("2026-03-06T00:30:00+01:00")") << u8("05/03/2026");
        // 22:00 at -03:00 is 01:00 UTC on the next day, so the day moves on to the 6th.
        QTest::newRow("negative offset") << QByteArray(R"("2026-03-05T22:00:00-03:00")") << u8("06/03/2026");
        QTest::newRow("no zone, as written") << QByteArray(R"("2026-03-05T23:30:00")") << u8("05/03/2026");
        // In Paris the clocks jump from 02:00 to 03:00 that night, so 02:30 does not exist there.
        // The written day must still come out.
        QTest::newRow("no zone, in a daylight-saving gap") << QByteArray(R"("2026-03-29T02:30:00")") << u8("29/03/2026");
        QTest::newRow("fraction") << QByteArray(R"("2026-03-05T08:00:00.123456Z")") << u8("05/03/2026");
        QTest::newRow("day only") << QByteArray(R"("2026-03-05")") << u8("05/03/2026");
        QTest::newRow("unreadable") << QByteArray(R"("hier soir")") << u8("hier soir");
        // 30 February is not rolled over into March; like other text that is not a date, it is
        // shown as received.
        QTest::newRow("bad day") << QByteArray(R"("2026-02-30")") << u8("2026-02-30");
        QTest::newRow("number") << QByteArray("42") << u8("42");
        QTest::newRow("null") << QByteArray("null") << QString();
    }
    void readsDates() {
        QFETCH(QByteArray, json);
        QFETCH(QString, shown);
        for (const QByteArray& zone : {QByteArray("Africa/Kinshasa"), QByteArray("UTC"), QByteArray("Europe/Paris")}) {
            test::setDeviceTimeZone(zone);
            const Json value = Json::parse(json.toStdString());
            QCOMPARE(RapportMensuelScreenState::formatDate(&value), shown);
        }
        // A null pointer gives the same empty text as a JSON null.
        QCOMPARE(RapportMensuelScreenState::formatDate(nullptr), QString());
    }

    // Groups in the order of first appearance, numbered within each group; a row without class goes to
    // "Inconnue" in the bars and counts under "Inconnu" in the summary.
    void documentContent() {
        const auto rows = asRows(rowsFixture());
        // Rows 0 and 2 are the two of class B, passed as one group, so the numbers run 1 and 2
        // although the rows are not neighbours in the reply.
        const QList<QStringList> table = RapportMensuelScreenState::buildTable({rows[0], rows[2]});
        QCOMPARE(table.size(), 2);
        // The cells are number, date, name, matricule, type, motif and comment. A null motif here
        // and the missing motif and comment in the next row give empty cells.
        QCOMPARE(table[0], (QStringList{u8("1"), u8("05/03/2026"), u8("Élève Un"), u8("EL001"), u8("Retard"), QString(), u8("Arrivé à 8h30")}));
        QCOMPARE(table[1], (QStringList{u8("2"), u8("03/03/2026"), u8("Élève Trois"), u8("EL003"), u8("Retard"), QString(), QString()}));

        // Called directly with its dates, so neither the session, the clock nor the backend plays
        // a part in this document.
        const PdfFile pdf(RapportMensuelScreenState::generatePDF(rows, Period::Week, QDate(2026, 3, 2), QDate(2026, 3, 5)));
        QCOMPARE(pdf.pageCount(), 1);
        const QString text = pdf.flatText();
        const qsizetype b = text.indexOf(u8("B — 2 sanction(s)"));
        const qsizetype a = text.indexOf(u8("A — 1 sanction(s)"));
        const qsizetype unknown = text.indexOf(u8("Inconnue — 2 sanction(s)"));
        // B before A shows that the groups are not sorted by name. The chain also covers missing
        // bars: indexOf() gives -1 for those, which breaks one of the comparisons.
        QVERIFY2(b > 0 && a > b && unknown > a, qPrintable(text));
        // Third in the reply, after the row of class A, this student must still be printed under
        // B.
        QVERIFY(text.indexOf(u8("Élève Trois")) > b && text.indexOf(u8("Élève Trois")) < a);
        QVERIFY(text.contains(u8("Bagarre — cour")));
        QVERIFY(text.contains(u8("pas une date")));
        QVERIFY(text.contains(u8("Total général : 5 sanctions")));
        // Single spaces around the bars here and double ones in the buildSummary() check below:
        // the text read back from the PDF has its runs of spaces reduced to one.
        QVERIFY2(text.contains(u8("Par classe : B : 2 | A : 1 | Inconnu : 2")), qPrintable(text));
        // Types are counted in the order they first appear, and the null type becomes "Inconnu" in
        // its place, between Renvoi and Exclusion.
        QVERIFY(text.contains(u8("Par type : Retard : 2, Renvoi : 1, Inconnu : 1, Exclusion : 1")));
        QVERIFY(text.indexOf(u8("Résumé")) > unknown);

        // The summary's lines have fixed places: total, classes, types. The total keeps the word
        // "sanctions" for a single row.
        const QList<pdf::SummaryLine> one = RapportMensuelScreenState::buildSummary({rows[1]});
        QCOMPARE(one[0].text, u8("Total général : 1 sanctions"));
        QCOMPARE(one[1].text, u8("Par classe : A : 1"));
        QCOMPARE(one[2].text, u8("Par type : Renvoi : 1"));
        QCOMPARE(RapportMensuelScreenState::buildSummary(rows)[1].text, u8("Par classe : B : 2  |  A : 1  |  Inconnu : 2"));
    }

    void emptyReport() {
        const PdfFile pdf(RapportMensuelScreenState::generatePDF({}, Period::Today, QDate(2026, 3, 5), QDate(2026, 3, 5)));
        QCOMPARE(pdf.pageCount(), 1);
        const QString text = pdf.flatText();
        // Title, subtitle and sentence are matched as one run of text, so nothing such as a table
        // heading may stand between them.
        QVERIFY2(text.contains(u8("RAPPORT JOURNALIER — 5 mars 2026 05/03/2026 Aucune sanction enregistrée pour cette période.")),
                 qPrintable(text));
        QVERIFY(!text.contains(u8("Résumé")));
        QVERIFY(text.contains(u8("Page 1/1")));
    }

    // The one request: straight to the backend client, the five parameters in order, no context step.
    void sendsOneRequest() {
        generate(Period::Today);
        // The full list is compared, so another procedure called before or after this one would
        // fail the test.
        QCOMPARE(m_backend->procedures(), (std::vector<std::string>{"get_rapport_disciplinaire_ecole"}));
        // Comparing the whole body also catches an extra parameter. For Today both bounds are the
        // same day.
        QCOMPARE(QString::fromStdString(sentParams().at(0).dump()),
                 QStringLiteral(R"({"p_date_debut":"2026-03-05","p_date_fin":"2026-03-05","p_role":"Directeur_Discipline","p_school_id":"s1","p_user_id":"u-dir"})"));
        QCOMPARE(notice(), QString());  // no success notice
    }

    void sessionRequired_data() {
        QTest::addColumn<QString>("stored");
        // A null string stands for nothing stored; sessionRequired() then inserts no entry.
        QTest::newRow("no session") << QString();
        QTest::newRow("no school id") << kNoSchool;
    }
    void sessionRequired() {
        QFETCH(QString, stored);
        // Drops the valid session that init() stored, in the same store object the service already
        // uses.
        m_secure->entries.clear();
        if (!stored.isEmpty()) m_secure->entries.insert(QStringLiteral("user_session"), stored);
        generate(Period::Today);
        // This text has a shorter start than the one in failures(), because the refusal comes
        // before a request is sent, as the empty procedure list below confirms.
        QCOMPARE(notice(), u8("Erreur: Session invalide ou school_id manquant"));
        QCOMPARE(NoticeHost::instance().background(), QColor::fromRgba(0xFF991B1B));
        QVERIFY(m_backend->procedures().empty());
        QVERIFY(downloadedFiles().isEmpty());
    }

    // Failures: the notice with the error's text form; no file where none was written; nothing opened.
    void failures_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("error");
        // The backend's code and message both reach the notice, as "BackendError(code): message".
        // The other replies arrive without an error status and are refused for their shape.
        QTest::newRow("refused") << QByteArray(R"({"status":403,"error":{"code":"42501","message":"permission denied"}})")
                                 << u8("BackendError(42501): permission denied");
        QTest::newRow("an object") << QByteArray(R"({"body":{"rows":[]}})") << u8("Exception: Réponse inattendue du serveur.");
        // One bad element refuses the whole list; the valid row before it is not printed alone.
        QTest::newRow("not only objects") << QByteArray(R"({"body":[{"class_nom":"A"},3]})")
                                          << u8("Exception: Réponse inattendue du serveur.");
        // Null is not read as an empty list: it fails, whereas a report built from no rows is a
        // valid document, as in emptyReport().
        QTest::newRow("null") << QByteArray(R"({"body":null})") << u8("Exception: Réponse inattendue du serveur.");
    }
    void failures() {
        QFETCH(QByteArray, reply);
        QFETCH(QString, error);
        // Replaces the successful reply set by init().
        m_backend->reset(scenarioWith(dev::DevJson::parse(reply.toStdString())));
        generate(Period::Today);
        QCOMPARE(notice(), u8("Erreur lors de la génération du PDF: ") + error);
        QCOMPARE(NoticeHost::instance().background(), QColor::fromRgba(0xFF991B1B));
        QVERIFY(downloadedFiles().isEmpty());
        QVERIFY(m_desktop->desktop->opened.isEmpty());
    }

    // No downloads folder: the report fails and no other folder is tried.
    void noDownloadsFolder() {
        QDir(downloads()).removeRecursively();
        const QString documents = QDir::homePath() + QStringLiteral("/Documents");
        // Created so that a fallback to Documents would succeed and be seen in the listing below.
        QDir().mkpath(documents);
        generate(Period::Today);
        QCOMPARE(notice(), u8("Erreur lors de la génération du PDF: Exception: Dossier de téléchargement introuvable."));
        QVERIFY(QDir(documents).entryList(QDir::Files).isEmpty());
        QVERIFY(m_desktop->desktop->opened.isEmpty());
        // init() rebuilds only Downloads, so this folder has to be removed here.
        QDir(documents).removeRecursively();
    }

    // A write that cannot replace what is there leaves it as it was.
    void failedWrite() {
        const QString target = downloads() + QStringLiteral("/rapport_jour_05-03-2026.pdf");
        // A folder that is not empty takes the report's exact name, so the file can neither be
        // opened for writing nor be moved over it.
        QDir().mkpath(target + QStringLiteral("/inside"));
        generate(Period::Today);
        QCOMPARE(notice(), u8("Erreur lors de la génération du PDF: Exception: Impossible d'écrire le fichier."));
        QVERIFY(QFileInfo(target + QStringLiteral("/inside")).isDir());
        // Folders and hidden entries are included, so the list shows the blocking folder and would
        // also show a temporary file left by the failed write.
        QCOMPARE(QDir(downloads()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("rapport_jour_05-03-2026.pdf")});
        QVERIFY(m_desktop->desktop->opened.isEmpty());
    }

    // The desktop has no program for the file: the opening failed, the file stays.
    void openingRefused() {
        // Set on the double that init() has just created, so the refusal ends with this test.
        m_desktop->desktop->openSucceeds = false;
        generate(Period::Month);
        QCOMPARE(notice(), u8("Erreur lors de la génération du PDF: Exception: Impossible d'ouvrir le fichier."));
        QCOMPARE(downloadedFiles(), QStringList{u8("rapport_mois_mars-2026.pdf")});
        // The double records the attempt even when it refuses it.
        QCOMPARE(m_desktop->desktop->opened.size(), 1);
    }

    // A second report of the same period and day replaces the first file, with nothing left beside it.
    void secondReportReplaces() {
        // The student's name tells which reply a file came from. These rows have no date,
        // matricule or type, and the report must still be written.
        m_backend->reset(scenarioWith({{"body", dev::DevJson::parse(R"([{"class_nom":"A","student_name":"Premier"}])")}}));
        generate(Period::Week);
        m_backend->reset(scenarioWith({{"body", dev::DevJson::parse(R"([{"class_nom":"A","student_name":"Second"}])")}}));
        generate(Period::Week);
        QCOMPARE(downloadedFiles(), QStringList{u8("rapport_semaine_02-03-2026.pdf")});
        QFile f(downloads() + QStringLiteral("/rapport_semaine_02-03-2026.pdf"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString text = PdfFile(f.readAll()).flatText();
        QVERIFY(text.contains(QStringLiteral("Second")));
        QVERIFY(!text.contains(QStringLiteral("Premier")));
        // Replacing the file does not skip the opening: both reports are shown.
        QCOMPARE(m_desktop->desktop->opened.size(), 2);
    }

    // The screen left while the procedure is under way: the file is still written and opened; no notice.
    void screenLeftMidway_data() {
        QTest::addColumn<bool>("fails");
        QTest::newRow("success") << false;
        QTest::newRow("failure") << true;
    }
    void screenLeftMidway() {
        QFETCH(bool, fails);
        // Both replies wait 300 ms, which leaves time to destroy the screen while the request is
        // still open.
        m_backend->reset(scenarioWith(fails ? dev::DevJson{{"status", 500}, {"error", {{"message", "boom"}}}, {"delay_ms", 300}}
                                            : dev::DevJson{{"body", rowsFixture()}, {"delay_ms", 300}}));
        // Held by pointer so that the test can destroy it at a chosen moment.
        auto screen = std::make_unique<RapportMensuelScreenState>();
        screen->start();
        screen->setPeriodIndex(int(Period::Month));
        // This call returns while the work is still going on, unlike generateAndDownload(), whose
        // result the other tests wait for.
        screen->generateAndDownloadPDF();
        QVERIFY(screen->generating());
        QVERIFY(test::waitUntil([&] { return !m_backend->procedures().empty(); }));
        screen.reset();
        if (fails) {
            // A failure leaves nothing to wait for, so a fixed time is used: 300 ms for the reply
            // and as much again for its handling.
            QTest::qWait(600);
            QVERIFY(downloadedFiles().isEmpty());
        } else {
            // The opening comes after the write, so once it is recorded the file can be checked
            // without another wait.
            QVERIFY(test::waitUntil([&] { return !m_desktop->desktop->opened.isEmpty(); }));
            QCOMPARE(downloadedFiles(), QStringList{u8("rapport_mois_mars-2026.pdf")});
        }
        QCOMPARE(notice(), QString());
    }

    // Another period chosen during a generation changes nothing of it; the button waits for its end.
    void periodNotedAtTheTap() {
        m_backend->reset(scenarioWith({{"body", rowsFixture()}, {"delay_ms", 300}}));
        RapportMensuelScreenState screen;
        screen.start();
        screen.setPeriodIndex(int(Period::Week));
        // Keeps the generation running while the test goes on, so the period can be changed before
        // the delayed reply arrives.
        test::Running<void> running(screen.generateAndDownload());
        QVERIFY(screen.generating());
        QCOMPARE(screen.buttonText(), u8("Génération en cours..."));
        screen.setPeriodIndex(int(Period::Month));
        // The new choice is accepted by the screen at once; what must not change is the report
        // already started.
        QCOMPARE(screen.period(), Period::Month);
        screen.generateAndDownloadPDF();  // ignored while generating
        QVERIFY(running.waitDone());
        QVERIFY(!screen.generating());
        QCOMPARE(screen.buttonText(), u8("Télécharger le rapport PDF"));
        // The call made during the generation was dropped, not queued: no second request follows
        // when the first one ends.
        QCOMPARE(m_backend->procedures().size(), std::size_t(1));
        // Monday 2 March is the week's start. Had the later choice been used, the month's start,
        // 2026-03-01, would be here.
        QCOMPARE(QString::fromStdString(sentParams().at(0)["p_date_debut"].get<std::string>()), u8("2026-03-02"));
        QCOMPARE(downloadedFiles(), QStringList{u8("rapport_semaine_02-03-2026.pdf")});
    }
};

// Runs on a QCoreApplication, so the screen state and the PDF code tested here have to work
// without a QGuiApplication.
QTEST_GUILESS_MAIN(TestRapportMensuelScreen)
#include "tst_rapport_mensuel_screen.moc"

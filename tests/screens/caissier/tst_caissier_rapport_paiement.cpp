// The class payment report read back with poppler's tools: title, subtitle, headers, cells, statuses, the
// summary, the footer on every page, Helvetica only; an empty class on one page with its notice only; a long
// class repeating its header row; the file written into the downloads folder only, replaced when produced
// again, and nothing written without that folder. Pages are rendered to /tmp for a look.
#include "core/clock.h"
#include "services/rapport_paiement_classe_service.h"
#include "support/await.h"
#include "support/desktop_double.h"
#include "support/pdf_tools.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

using namespace tavrin;
using tavrin::test::PdfFile;

namespace {
QString q(const char* text) { return QString::fromUtf8(text); }
std::vector<Json> list(const char* text) {
    const Json j = Json::parse(text);
    return std::vector<Json>(j.begin(), j.end());
}
const char* kClass = R"([
  {"name":"Amani Kalala","matricule":"EL001","tranches":[{"tranche_name":"T1","amount_paid":1200.5,"amount_due":1500},
                                                         {"tranche_name":"T2","amount_paid":"300","amount_due":300}]},
  {"name":"Bisimwa Nsimba","matricule":"EL002","tranches":[{"tranche_name":"T1","amount_paid":1600,"amount_due":1500},
                                                           {"tranche_name":"T2","amount_paid":"300,00","amount_due":300}]},
  {"name":"Chance","tranches":[]}
])";
QString downloads() { return QDir::homePath() + QStringLiteral("/Downloads"); }
}  // namespace

class TestRapportPaiementClasse : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { test::isolateAppFolders(); }
    void init() { Clock::instance().setFake(test::utc(2026, 3, 5, 9, 7)); }
    void cleanup() { Clock::instance().setReal(); }

    void content() {
        const PdfFile pdf(RapportPaiementClasseService::buildPdf(q("2024-2025"), q("6e A"), list(kClass)));
        QCOMPARE(pdf.pageCount(), 1);
        QCOMPARE(pdf.pageSize(), q("595.28 x 841.89 pts (A4)"));
        const QString text = pdf.flatText();
        for (const char* expected :
             {"TAVRINAPP OSTRA", "Confidentiel", "RAPPORT DE PAIEMENTS — 6e A", "Année scolaire : 2024-2025", "# Élève Matricule T1 T2 Statut",
              "1 Amani Kalala EL001 1201$/1500$ 300$/300$ En cours", "2 Bisimwa Nsimba EL002 1600$/1500$ 300$/300$ Soldé",
              "3 Chance Soldé", "Résumé", "Total élèves : 3", "Totalement soldés : 2", "En cours : 1",
              "Page 1/1"})
            QVERIFY2(text.contains(q(expected)), qPrintable(q(expected) + q(" not in: ") + text));
        const QString local = QDateTime(QDate(2026, 3, 5), QTime(9, 7), Qt::UTC).toLocalTime().toString(q("dd/MM/yyyy HH:mm"));
        QVERIFY2(text.contains(q("Généré le : ") + local), qPrintable(text));
        for (const QString& font : pdf.fonts()) QVERIFY2(font.startsWith(q("Helvetica")), qPrintable(font));
        QVERIFY(pdf.render(1, q("/tmp/i26-rapport-paiement.png")));
    }

    // An empty class: one page, the heading and the notice, no table, no summary.
    void emptyClass() {
        const PdfFile pdf(RapportPaiementClasseService::buildPdf(QString(), q("6e A"), {}));
        QCOMPARE(pdf.pageCount(), 1);
        const QString text = pdf.flatText();
        QVERIFY(text.contains(q("Année scolaire : Aucun paiement enregistré.")));
        for (const char* absent : {"Élève", "Statut", "Résumé", "Total élèves"}) QVERIFY(!text.contains(q(absent)));
        QVERIFY(text.contains(q("Page 1/1")));
        QVERIFY(pdf.render(1, q("/tmp/i26-rapport-vide.png")));
    }

    // A long class: several pages, each with the header row and its footer.
    void longClass() {
        std::vector<Json> students;
        for (int i = 1; i <= 120; ++i) {
            const QByteArray row = QStringLiteral(R"({"name":"Élève %1","matricule":"M%1","tranches":[{"tranche_name":"T1","amount_paid":10,"amount_due":20}]})")
                                       .arg(i)
                                       .toUtf8();
            students.push_back(Json::parse(row.constData()));
        }
        const PdfFile pdf(RapportPaiementClasseService::buildPdf(q("2024-2025"), q("6e A"), students));
        const int pages = pdf.pageCount();
        QVERIFY(pages >= 3);
        for (int p = 1; p <= pages; ++p) {
            const QString text = pdf.flatText(p);
            // Every page with rows of the table repeats its header row (the summary may stand alone on the last).
            if (text.contains(QRegularExpression(q("Élève \\d"))))
                QVERIFY2(text.contains(q("# Élève Matricule T1 Statut")), qPrintable(QString::number(p)));
            QVERIFY(text.contains(q("Page %1/%2").arg(p).arg(pages)));
            QVERIFY(text.contains(q("Généré le : ")));
            QCOMPARE(text.contains(q("TAVRINAPP OSTRA")), p == 1);
        }
        QVERIFY(pdf.flatText(pages).contains(q("Total élèves : 120")));
        QVERIFY(pdf.flatText(pages - 1).contains(q("# Élève Matricule T1 Statut")));
        QVERIFY(pdf.render(2, q("/tmp/i26-rapport-page2.png")));
    }

    // Written into the downloads folder, opened, replaced by a second report; no folder: fails, nothing written.
    void writing() {
        test::RecordingDesktopScope desktop;
        QDir(downloads()).removeRecursively();
        QDir().mkpath(downloads());
        const RapportPaiementClasseService service;
        test::await(service.genererEtTelecharger(q("2024/2025"), q("6e A"), list(kClass)));
        const QString file = downloads() + q("/paiements_6e_A_2024_2025.pdf");
        QVERIFY(QFile::exists(file));
        QCOMPARE(desktop->opened, QList<QUrl>{QUrl::fromLocalFile(file)});
        test::await(service.genererEtTelecharger(q("2024/2025"), q("6e A"), {}));
        QCOMPARE(QDir(downloads()).entryList(QDir::Files | QDir::Hidden), QStringList{q("paiements_6e_A_2024_2025.pdf")});
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(PdfFile(f.readAll()).flatText().contains(q("Aucun paiement enregistré.")));

        QDir(downloads()).removeRecursively();
        QVERIFY_THROWS_EXCEPTION(std::exception, test::await(service.genererEtTelecharger(q("y"), q("c"), list(kClass))));
        QVERIFY(!QDir(downloads()).exists());
        QCOMPARE(desktop->opened.size(), 2);
    }
};

QTEST_GUILESS_MAIN(TestRapportPaiementClasse)
#include "tst_caissier_rapport_paiement.moc"

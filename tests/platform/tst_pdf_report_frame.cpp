// The PDF report frame read back with poppler's tools: the text of each page, the fonts, the page count and
// the place of every word; its layout rules (wrapping, breaking words, rows split over pages, a band kept with
// its table, the summary kept whole) and its failures.
#include "core/clock.h"
#include "platform/pdf_report_frame.h"
#include "support/pdf_tools.h"
#include "support/test_support.h"

#include <QTest>
#include <cstdlib>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

using namespace tavrin;
using namespace tavrin::pdf;
using tavrin::test::PdfFile;

namespace {

QString u8(const char* text) { return QString::fromUtf8(text); }

QList<QStringList> numberedRows(int count, const QString& comment = {}) {
    QList<QStringList> rows;
    for (int i = 1; i <= count; ++i)
        rows.append({QString::number(i), QStringLiteral("Élève %1").arg(i), QStringLiteral("M%1").arg(i, 4, 10, QLatin1Char('0')),
                     comment});
    return rows;
}
const QStringList kHeaders{QStringLiteral("#"), u8("Élève"), QStringLiteral("Matricule"), QStringLiteral("Commentaire")};

// Every word lies inside the page's margins, or in the bottom margin for the footer.
void verifyInsideBody(const PdfFile& pdf) {
    const auto words = pdf.words();
    QVERIFY(!words.isEmpty());
    for (const auto& w : words) {
        const QString where = QStringLiteral("page %1 \"%2\" at %3,%4-%5,%6")
                                  .arg(w.page).arg(w.text).arg(w.box.left()).arg(w.box.top()).arg(w.box.right()).arg(w.box.bottom());
        QVERIFY2(w.box.left() >= page::margin - 0.5, qPrintable(where));
        QVERIFY2(w.box.right() <= page::width - page::margin + 0.5, qPrintable(where));
        QVERIFY2(w.box.top() >= page::margin - 0.5, qPrintable(where));
        QVERIFY2(w.box.bottom() <= page::height - 10, qPrintable(where));
    }
}

}  // namespace

class TestPdfReportFrame : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { Clock::instance().setFake(test::utc(2026, 3, 5, 9, 7)); }
    void cleanup() { Clock::instance().setReal(); }

    void encodesCp1252_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("ascii") << QStringLiteral("Page 1/2") << QByteArray("Page 1/2");
        QTest::newRow("french letters") << u8("éèêëàâîïôûùüçÉÈÀÇœŒ") << QByteArray("\xE9\xE8\xEA\xEB\xE0\xE2\xEE\xEF\xF4\xFB\xF9\xFC\xE7\xC9\xC8\xC0\xC7\x9C\x8C");
        QTest::newRow("dashes quotes euro") << u8("— – ’ « » € …") << QByteArray("\x97 \x96 \x92 \xAB \xBB \x80 \x85");
        QTest::newRow("outside cp1252") << u8("ł日😀x") << QByteArray("???x");
        QTest::newRow("controls") << QStringLiteral("a\tb\r\nc\rd\x01") << QByteArray("a b\nc\nd ");
        QTest::newRow("c1 control") << QString(QChar(0x85)) << QByteArray(" ");
    }
    void encodesCp1252() {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QCOMPARE(toCp1252(text), bytes);
    }

    // Accents, the em dash and the other CP1252 letters come back from the document as they went in.
    void readsBackFrenchText() {
        ReportDocument doc;
        doc.addHeading(u8("RAPPORT JOURNALIER — 5 août 2026"), u8("Élèves « à jour » : 3 €"));
        doc.addTable(kHeaders, {{QStringLiteral("1"), u8("Héritier Œuvré"), QStringLiteral("EL008"), u8("Récidive — troisième renvoi")}});
        const PdfFile pdf(doc.toPdf());
        const QString text = pdf.flatText();
        QVERIFY2(text.contains(u8("RAPPORT JOURNALIER — 5 août 2026")), qPrintable(text));
        QVERIFY(text.contains(u8("Élèves « à jour » : 3 €")));
        QVERIFY(text.contains(u8("Héritier Œuvré")));
        QVERIFY(text.contains(u8("Récidive — troisième renvoi")));
        QVERIFY(text.contains(u8("Généré le: 05/03/2026 ")));
        QCOMPARE(pdf.pageSize(), QStringLiteral("595.28 x 841.89 pts (A4)"));
    }

    // A table over several pages: its header on every page, the first line on the first only, every page
    // footed with its number and the true count; nothing but the three Helvetica fonts, none embedded.
    void longTableRunsOverPages() {
        ReportStyle style;
        style.footerLabel = QStringLiteral("Généré le : ");
        ReportDocument doc(style);
        doc.addHeading(QStringLiteral("TITRE"), QStringLiteral("Sous-titre"));
        doc.addTable(kHeaders, numberedRows(150));
        doc.addSummary({{QStringLiteral("Total : 150"), 0}});
        const PdfFile pdf(doc.toPdf());
        const int pages = pdf.pageCount();
        QVERIFY2(pages >= 3, qPrintable(QString::number(pages)));
        for (int p = 1; p <= pages; ++p) {
            const QString text = pdf.flatText(p);
            QVERIFY2(text.contains(QStringLiteral("Page %1/%2").arg(p).arg(pages)), qPrintable(text));
            QVERIFY(text.contains(QStringLiteral("Généré le : 05/03/2026 ")));
            QCOMPARE(text.contains(QStringLiteral("Confidentiel")), p == 1);
            QCOMPARE(text.contains(QStringLiteral("TAVRINAPP OSTRA")), p == 1);
            // The header row (pdftotext reads an empty column's header after the rows).
            if (p < pages)
                for (const QString& h : kHeaders) QVERIFY2(text.contains(h), qPrintable(text));
        }
        // Every row once, in order.
        const QString all = pdf.flatText();
        qsizetype at = 0;
        for (int i = 1; i <= 150; ++i) {
            const qsizetype found = all.indexOf(QStringLiteral(" M%1 ").arg(i, 4, 10, QLatin1Char('0')), at);
            QVERIFY2(found > at, qPrintable(QString::number(i)));
            at = found;
        }
        QVERIFY(all.indexOf(QStringLiteral("Résumé")) > at);
        QStringList fonts = pdf.fonts();
        fonts.sort();
        QCOMPARE(fonts, (QStringList{QStringLiteral("Helvetica no"), QStringLiteral("Helvetica-Bold no")}));
        verifyInsideBody(pdf);
    }

    // Texts wider than their room wrap, words wider than their column break, a row taller than a page goes on
    // over pages; nothing lands outside the body and every character is there.
    void oversizedTextStaysInside_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("token");  // found in the words this many times
        QTest::addColumn<int>("count");
        QTest::newRow("long title") << u8("RAPPORT HEBDOMADAIRE — Semaine du 02/03/2026 au 08/03/2026")
                                    << QStringLiteral("court") << QStringLiteral("court") << 1;
        QTest::newRow("long word") << QStringLiteral("T") << QString(300, QLatin1Char('x')) + QStringLiteral(" FIN")
                                   << QStringLiteral("x") << 300;
        QTest::newRow("row taller than a page")
            << QStringLiteral("T") << QStringList(QList<QString>(180, QStringLiteral("ligne"))).join(QLatin1Char('\n')) + QStringLiteral("\nFIN")
            << QStringLiteral("ligne") << 180;
        QTest::newRow("a whole page of words")
            << QStringLiteral("T") << QStringList(QList<QString>(2500, QStringLiteral("mot"))).join(QLatin1Char(' ')) + QStringLiteral(" FIN")
            << QStringLiteral("mot") << 2500;
    }
    void oversizedTextStaysInside() {
        QFETCH(QString, title);
        QFETCH(QString, cell);
        QFETCH(QString, token);
        QFETCH(int, count);
        ReportDocument doc;
        doc.addHeading(title, QStringLiteral("S"));
        doc.addBand(QStringLiteral("Bande"));
        doc.addSpace(5);
        QList<QStringList> rows = numberedRows(3);
        rows[1][3] = cell;
        doc.addTable(kHeaders, rows);
        doc.addSummary({{QStringLiteral("Dernière"), 0}});
        const PdfFile pdf(doc.toPdf());
        verifyInsideBody(pdf);
        const auto words = pdf.words();
        QString joined;
        int found = 0;
        for (const auto& w : words) {
            joined += w.text;
            found += int(w.text.count(token));
        }
        QCOMPARE(found, count);
        QString expectedTitle = title;
        expectedTitle.remove(QLatin1Char(' '));
        QVERIFY2(joined.contains(expectedTitle), qPrintable(joined.left(400)));
        // The rows after the tall one and the summary come after it.
        QVERIFY(joined.indexOf(QStringLiteral("M0003")) > joined.indexOf(QStringLiteral("M0002")));
        QVERIFY(joined.lastIndexOf(QStringLiteral("Résumé")) > joined.indexOf(QStringLiteral("M0003")));
    }

    // A band near the bottom of a page moves to the next one with the header row and the first data row.
    void keepsBandWithTable_data() {
        QTest::addColumn<double>("filler");
        QTest::addColumn<bool>("onFirstPage");
        QTest::newRow("room for all three") << 650.0 << true;
        QTest::newRow("room for band and header") << 670.0 << false;
        QTest::newRow("room for the band only") << 690.0 << false;
        QTest::newRow("no room") << 730.0 << false;
    }
    void keepsBandWithTable() {
        QFETCH(double, filler);
        QFETCH(bool, onFirstPage);
        ReportDocument doc;
        doc.addEmptyNotice(QStringLiteral("Haut"));
        doc.addSpace(filler);
        doc.addBand(QStringLiteral("CLASSE-X"));
        doc.addSpace(5);
        doc.addTable(kHeaders, numberedRows(2));
        const PdfFile pdf(doc.toPdf());
        QCOMPARE(pdf.pageCount(), 2);
        const QString first = pdf.flatText(1), second = pdf.flatText(2);
        const QString& with = onFirstPage ? first : second;
        const QString& without = onFirstPage ? second : first;
        for (const QString& part : {QStringLiteral("CLASSE-X"), QStringLiteral("Matricule"), QStringLiteral("M0001")}) {
            QVERIFY2(with.contains(part), qPrintable(with));
            if (part != QStringLiteral("Matricule")) QVERIFY2(!without.contains(part), qPrintable(without));
        }
        QVERIFY(second.contains(QStringLiteral("M0002")));
        QVERIFY(!onFirstPage || !second.contains(QStringLiteral("CLASSE-X")));
        QVERIFY(onFirstPage || !first.contains(QStringLiteral("Matricule")));
    }

    // The summary box moves whole to the next page when it does not fit.
    void keepsSummaryWhole_data() {
        QTest::addColumn<double>("filler");
        QTest::addColumn<int>("page");
        QTest::newRow("fits") << 600.0 << 1;
        QTest::newRow("does not fit") << 660.0 << 2;
    }
    void keepsSummaryWhole() {
        QFETCH(double, filler);
        QFETCH(int, page);
        ReportDocument doc;
        doc.addEmptyNotice(QStringLiteral("Haut"));
        doc.addSpace(filler);
        doc.addSummary({{QStringLiteral("Total-A"), 0}, {QStringLiteral("Total-B"), 5}, {QStringLiteral("Total-C"), 5}});
        const PdfFile pdf(doc.toPdf());
        QCOMPARE(pdf.pageCount(), page);
        QVERIFY(pdf.flatText(page).contains(QStringLiteral("Résumé Total-A Total-B Total-C")));
    }

    // Without a fill the summary box is only its border; the style's sizes reach the page.
    void styleValuesReachThePage() {
        ReportStyle style;
        style.titleSize = 20;
        style.summaryFill.reset();
        style.cellSize = 9;
        ReportDocument doc(style);
        doc.addHeading(QStringLiteral("TITREVINGT"), QStringLiteral("SOUS"));
        doc.addTable(kHeaders, numberedRows(1));
        doc.addSummary({{QStringLiteral("Ligne"), 0}});
        const PdfFile pdf(doc.toPdf());
        double titleHeight = 0, cellHeight = 0;
        for (const auto& w : pdf.words()) {
            if (w.text == QStringLiteral("TITREVINGT")) titleHeight = w.box.height();
            if (w.text == QStringLiteral("M0001")) cellHeight = w.box.height();
        }
        // pdftotext gives a word's box as the font's full height: about 1.15 em for Helvetica.
        QVERIFY2(qAbs(titleHeight / cellHeight - 20.0 / 9.0) < 0.05, qPrintable(QStringLiteral("%1 %2").arg(titleHeight).arg(cellHeight)));
    }

    // libharu's own error (here a font size it refuses) fails the document after the call, as PdfError.
    void libraryErrorFails() {
        ReportStyle style;
        style.titleSize = 5000;
        ReportDocument doc(style);
        doc.addHeading(QStringLiteral("T"), QStringLiteral("S"));
        try {
            doc.toPdf();
            QFAIL("no error");
        } catch (const PdfError& e) {
            QVERIFY2(QString::fromUtf8(e.what()).startsWith(QStringLiteral("Erreur PDF 0x")), e.what());
        }
        // The next document is fine.
        ReportDocument fine;
        fine.addHeading(QStringLiteral("T"), QStringLiteral("S"));
        QVERIFY(fine.toPdf().startsWith("%PDF-"));
    }

    // A report keeps the memory it frees while it is produced; afterwards the heap hands freed memory back to
    // the system as before: a megabyte freed at the heap's end is not kept.
    void heapGivesBackAfterReport() {
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
        ReportDocument doc;
        doc.addTable(kHeaders, numberedRows(600, QStringLiteral("Parent informé par téléphone")));
        QVERIFY(PdfFile(doc.toPdf()).pageCount() > 10);
        std::vector<char*> blocks;
        for (int i = 0; i < 16; ++i) {
            blocks.push_back(static_cast<char*>(std::malloc(64 * 1024)));
            static_cast<volatile char*>(blocks.back())[0] = char(i);
        }
        for (auto it = blocks.rbegin(); it != blocks.rend(); ++it) std::free(*it);
        const std::size_t kept = mallinfo2().keepcost;
        QVERIFY2(kept < 512 * 1024, qPrintable(QString::number(kept)));
#else
        QSKIP("glibc's heap only");
#endif
    }

    void emptyBodyHasOnePage() {
        ReportDocument doc;
        const PdfFile pdf(doc.toPdf());
        QCOMPARE(pdf.pageCount(), 1);
        QVERIFY(pdf.flatText().contains(QStringLiteral("Page 1/1")));
    }
};

QTEST_GUILESS_MAIN(TestPdfReportFrame)
#include "tst_pdf_report_frame.moc"

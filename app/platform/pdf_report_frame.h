#pragma once
// The report frame that every PDF report of the app is laid out in, over libharu.
//
// The page is A4 portrait (595.28 x 841.89 points) with 40 points of margin on every side; the body flows from
// page to page between the margins (515.28 points wide). Texts use the PDF base-14 Helvetica family (regular,
// bold, oblique) with the WinAnsi encoding: UTF-8 goes in as CP1252, which holds every French letter, "—",
// "€", the typographic quotes...; any other character prints as "?".
//
// A report describes its body as a sequence of blocks, in order, and asks for the bytes:
//
//     pdf::ReportStyle style;                       // the discipline report's values are the defaults
//     style.footerLabel = u"Généré le: "_s;
//     pdf::ReportDocument doc(style);
//     doc.addHeading(title, subtitle);              // first line (page 1 only), 20, title, spaceAfterTitle,
//                                                   // subtitle, 30
//     doc.addBand(u"6e A  —  3 sanction(s)"_s);     // a dark-blue bar kept with what follows it
//     doc.addSpace(5);
//     doc.addTable({"#", "Date", ...}, rows);       // header row repeated on every page, alternating rows,
//                                                   // black 1-point grid drawn last
//     doc.addSpace(style.spaceBeforeSummary);
//     doc.addSummary({{u"Total : 3"_s, 0}, ...});   // rounded box, "Résumé" first, kept on one page
//     QByteArray bytes = doc.toPdf();               // lays out, draws every footer ("Page n/N"), saves
//
// Layout rules: a text wider than its room wraps by words, a word wider than its room breaks between
// characters; column widths follow the cells' natural widths, scaled so that the table fills the body, each
// column at least its padding and one character wide; a row taller than the room left on a page continues on
// the next page under the repeated header; a band is kept with the header row and the first data row of the
// table after it; the summary box moves whole to the next page when it does not fit (a box taller than a
// whole page continues over pages). Nothing is drawn outside the body and the footer; the layout always ends.
//
// The footer of every page (size 10, in the bottom margin) reads, at the left, the style's label followed by
// the app clock's local time as "dd/MM/yyyy HH:mm", and at the right "Page n/N"; it is drawn once the layout
// is done, so N is the true page count.
//
// libharu reports its errors through a C callback: the frame records them there and fails after the call
// with PdfError; nothing is thrown across the library.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>

namespace tavrin::pdf {

// A document could not be made (libharu's error number in the text).
class PdfError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The frame's colours, 0xRRGGBB.
namespace colors {
inline constexpr std::uint32_t darkBlue = 0x0D47A1;
inline constexpr std::uint32_t red = 0xD32F2F;
inline constexpr std::uint32_t grey = 0x757575;
inline constexpr std::uint32_t rowRule = 0xE0E0E0;
inline constexpr std::uint32_t rowFill = 0xEEEEEE;
}  // namespace colors

// A fill with its opacity (0 to 1).
struct Fill {
    std::uint32_t color = 0;
    double opacity = 1.0;
};

// Every value in which two reports of the frame differ. The defaults are the discipline report's.
struct ReportStyle {
    QString footerLabel = QStringLiteral("Généré le: ");
    double titleSize = 22;
    double spaceAfterTitle = 10;
    double subtitleSize = 14;
    double emptyNoticeSize = 16;
    double headerSize = 11;       // the table's header row
    double cellSize = 10;         // the table's data cells
    double cellPadding = 8;       // every side of every cell, header cells included
    double bandSize = 11;         // the text of a band (bold white on dark blue)
    double bandPadding = 8;
    double spaceBeforeSummary = 30;
    double summaryRadius = 8;
    double summaryPadding = 15;
    std::optional<Fill> summaryFill = Fill{0x1E3A8A, 0.08};
    double summaryTitleSize = 14;  // "Résumé", bold dark blue
    double spaceAfterSummaryTitle = 8;
    double summaryLineSize = 12;
};

// One line of the summary box under "Résumé": its text (regular, black) and the space above it.
struct SummaryLine {
    QString text;
    double spaceBefore = 0;
};

// The geometry of the frame, in points.
namespace page {
inline constexpr double width = 595.28;
inline constexpr double height = 841.89;
inline constexpr double margin = 40;
inline constexpr double bodyWidth = width - 2 * margin;  // 515.28
}  // namespace page

// UTF-8 text as CP1252 bytes: every character of CP1252 as its byte, line breaks kept, other control
// characters as blanks, anything else as "?".
QByteArray toCp1252(const QString& text);

class ReportDocument {
public:
    explicit ReportDocument(ReportStyle style = {});
    ~ReportDocument();
    ReportDocument(const ReportDocument&) = delete;
    ReportDocument& operator=(const ReportDocument&) = delete;

    const ReportStyle& style() const { return m_style; }

    // The frame's opening: the first line ("TAVRINAPP OSTRA" bold 18 dark blue at the left, "Confidentiel"
    // bold 14 red at the right, vertically centred), 20 of space, the title (centred, bold, dark blue,
    // titleSize), spaceAfterTitle, the subtitle (centred, bold, black, subtitleSize), 30 of space.
    void addHeading(const QString& title, const QString& subtitle);
    // Vertical space; dropped at the top of a page.
    void addSpace(double points);
    // The empty notice: centred, oblique, grey, emptyNoticeSize.
    void addEmptyNotice(const QString& text);
    // A dark-blue band across the body with bandPadding on every side, its text bold white bandSize. It is
    // kept on one page with the header row and the first data row of the next table.
    void addBand(const QString& text);
    // A report table: the header texts and the rows (each row as many texts as there are headers; missing
    // cells are empty, extra ones are dropped).
    void addTable(const QStringList& headers, const QList<QStringList>& rows);
    // The summary box: "Résumé" then the lines.
    void addSummary(const QList<SummaryLine>& lines);

    // Lays the body out, draws every footer, and gives the document's bytes. Throws PdfError.
    QByteArray toPdf() const;

    struct Block;  // one element of the body (internal)

private:
    ReportStyle m_style;
    std::unique_ptr<QList<Block>> m_blocks;
};

}  // namespace tavrin::pdf

/*
 * Builds a PDF report with libharu from a list of blocks. The add methods only record blocks;
 * toPdf() gives them to a Writer, which measures all tables, flows the blocks down the pages, adds
 * the footers once the number of pages is known, and saves. The cursor m_y is the top of the free
 * space and goes down as things are placed, since PDF heights count from the page's bottom. Texts
 * become CP1252 before they are measured, because widths are looked up by byte. libharu's errors
 * are recorded and thrown as PdfError by check().
 */
#include "platform/pdf_report_frame.h"

#include "core/clock.h"

#include <QDateTime>
#include <algorithm>
#include <array>
#include <cmath>
#include <hpdf.h>
#include <mutex>
#include <type_traits>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tavrin::pdf {

// ---------------------------------------------------------------------------------------------------------
// Text encoding

namespace {

// The characters of CP1252's 0x80-0x9F range, by their byte.
struct Cp1252Special {
    char16_t unicode;
    char byte;
};
// 27 entries for 32 bytes: CP1252 gives no character to 0x81, 0x8D, 0x8F, 0x90 and 0x9D.
constexpr std::array<Cp1252Special, 27> kCp1252Specials{{
    {0x20AC, char(0x80)}, {0x201A, char(0x82)}, {0x0192, char(0x83)}, {0x201E, char(0x84)}, {0x2026, char(0x85)},
    {0x2020, char(0x86)}, {0x2021, char(0x87)}, {0x02C6, char(0x88)}, {0x2030, char(0x89)}, {0x0160, char(0x8A)},
    {0x2039, char(0x8B)}, {0x0152, char(0x8C)}, {0x017D, char(0x8E)}, {0x2018, char(0x91)}, {0x2019, char(0x92)},
    {0x201C, char(0x93)}, {0x201D, char(0x94)}, {0x2022, char(0x95)}, {0x2013, char(0x96)}, {0x2014, char(0x97)},
    {0x02DC, char(0x98)}, {0x2122, char(0x99)}, {0x0161, char(0x9A)}, {0x203A, char(0x9B)}, {0x0153, char(0x9C)},
    {0x017E, char(0x9E)}, {0x0178, char(0x9F)},
}};

}  // namespace

// The result holds line feeds and bytes from 0x20 up, and no zero byte, so it can go to libharu as
// a C string. Tabs and other control characters become spaces.
QByteArray toCp1252(const QString& text) {
    const qsizetype n = text.size();
    QByteArray out(n, Qt::Uninitialized);  // never more bytes than UTF-16 units
    char* d = out.data();
    const char16_t* s = reinterpret_cast<const char16_t*>(text.constData());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = s[i];
        if (u >= 0x20 && u < 0x7F) {
            *d++ = char(u);
        } else if (u == u'\r') {
            *d++ = '\n';
            // A CR LF pair gives one line break, and so does a lone CR.
            if (i + 1 < n && s[i + 1] == u'\n') ++i;
        } else if (u == u'\n') {
            *d++ = '\n';
        } else if (u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0)) {
            *d++ = ' ';
        } else if (u < 0x100) {
            *d++ = char(u);
        } else if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(s[i + 1])) {
            *d++ = '?';  // one character outside the basic plane
            // Skips the pair's second half, so that one character gives one '?' and not two.
            ++i;
        } else {
            // U+20AC, the euro sign, gives byte 0x80. A character without a CP1252 byte gives '?',
            // and so does a surrogate without its partner.
            const auto it = std::find_if(kCp1252Specials.begin(), kCp1252Specials.end(),
                                         [u](const Cp1252Special& c) { return c.unicode == u; });
            *d++ = it == kCp1252Specials.end() ? '?' : it->byte;
        }
    }
    out.truncate(d - out.constData());
    return out;
}

// ---------------------------------------------------------------------------------------------------------
// Blocks of the body

struct ReportDocument::Block {
    // One struct serves all the kinds; the fields a kind does not use stay empty. The add methods
    // fill it by position, so a field added or moved here must be followed in each of them.
    enum class Kind { Heading, Space, EmptyNotice, Band, Table, Summary };
    Kind kind;
    QString first;   // title, notice or band text
    QString second;  // subtitle
    double space = 0;
    QStringList headers;
    QList<QStringList> rows;
    QList<SummaryLine> lines;
};

ReportDocument::ReportDocument(ReportStyle style)
    : m_style(std::move(style)), m_blocks(std::make_unique<QList<Block>>()) {}
// Defined here, where Block is complete: the unique_ptr needs the full type to delete the list.
ReportDocument::~ReportDocument() = default;

void ReportDocument::addHeading(const QString& title, const QString& subtitle) {
    m_blocks->append({Block::Kind::Heading, title, subtitle, 0, {}, {}, {}});
}
void ReportDocument::addSpace(double points) {
    // Zero and negative spaces are dropped, so a recorded space cannot move the cursor back up
    // over what is already drawn.
    if (points > 0) m_blocks->append({Block::Kind::Space, {}, {}, points, {}, {}, {}});
}
void ReportDocument::addEmptyNotice(const QString& text) {
    m_blocks->append({Block::Kind::EmptyNotice, text, {}, 0, {}, {}, {}});
}
void ReportDocument::addBand(const QString& text) { m_blocks->append({Block::Kind::Band, text, {}, 0, {}, {}, {}}); }
void ReportDocument::addTable(const QStringList& headers, const QList<QStringList>& rows) {
    m_blocks->append({Block::Kind::Table, {}, {}, 0, headers, rows, {}});
}
void ReportDocument::addSummary(const QList<SummaryLine>& lines) {
    m_blocks->append({Block::Kind::Summary, {}, {}, 0, {}, {}, lines});
}

// ---------------------------------------------------------------------------------------------------------
// Layout and drawing

namespace {

constexpr double kTop = page::height - page::margin;
constexpr double kBottom = page::margin;
constexpr double kBodyHeight = kTop - kBottom;
constexpr double kLeading = 1.2;                                   // line height / font size
// Gives 0.8555: half of the leading left over, (1.2 - 0.925) / 2 = 0.1375, plus the ascent 0.718.
// A line of size 10 is 12 points high and its baseline lies 8.555 below its top.
constexpr double kBaselineFromTop = (kLeading - 0.925) / 2 + 0.718;  // Helvetica: ascent 718, descent 207
// Gives 0.2555: how far below a line's centre its baseline lies, per point of size. firstLine()
// uses it to align two sizes on one centre.
constexpr double kCentreToBaseline = (0.718 - 0.207) / 2;
constexpr double kFirstLineLeftSize = 18;
constexpr double kFirstLineRightSize = 14;
constexpr double kSpaceAfterFirstLine = 20;
constexpr double kSpaceAfterSubtitle = 30;
constexpr double kFooterSize = 10;
constexpr double kFooterBaseline = 22;
constexpr double kRuleWidth = 1;

// The values index m_fonts and m_widths and must follow the order of the font names in the
// Writer's constructor.
enum Font { Regular = 0, Bold = 1, Oblique = 2 };

struct ErrorRecord {
    HPDF_STATUS code = HPDF_OK;
    HPDF_STATUS detail = HPDF_OK;
};

// libharu calls this from C code, which an exception must not cross, so the error is only recorded
// and check() throws it later. The first error is kept, as later ones may merely follow from it.
void HPDF_STDCALL recordPdfError(HPDF_STATUS code, HPDF_STATUS detail, void* data) noexcept {
    auto* record = static_cast<ErrorRecord*>(data);
    if (record->code == HPDF_OK) {
        record->code = code;
        record->detail = detail;
    }
}

struct DocFree {
    // HPDF_Free() also frees the pages, fonts and graphics states made from the document, which is
    // why the Writer holds those as bare pointers.
    void operator()(HPDF_Doc doc) const { HPDF_Free(doc); }
};
using DocHandle = std::unique_ptr<std::remove_pointer_t<HPDF_Doc>, DocFree>;

struct Line {
    QByteArray text;
    // In points, at the size the line was wrapped for, so centring needs no second measure.
    double width = 0;
};

struct Rgb {
    float r, g, b;
};
Rgb rgb(std::uint32_t c) {
    // 0x336699 gives 0.2, 0.4 and 0.6; bits above the lowest 24 are ignored.
    return {float((c >> 16) & 0xFF) / 255.f, float((c >> 8) & 0xFF) / 255.f, float(c & 0xFF) / 255.f};
}

// A text drawn on a page: font, size, colour, start of the baseline.
struct PlacedText {
    Font font;
    double size;
    std::uint32_t color;
    double x, y;
    // Not owned: the text must stay alive and in place until drawTexts() returns.
    const QByteArray* text;
};

// A row of a table: the wrapped lines of every cell in one list, cell c's from first[c] to first[c + 1].
struct TableRow {
    std::vector<Line> lines;
    std::vector<int> first;
    int lineCount = 1;
    const Line* cell(std::size_t c) const { return lines.data() + first[c]; }
    int cellLines(std::size_t c) const { return first[c + 1] - first[c]; }
};

struct TableLayout {
    std::vector<double> widths;
    TableRow header;
    std::vector<TableRow> rows;
    double headerLine = 0;  // line heights
    double cellLine = 0;
    double padding = 0;
    double headerHeight() const { return header.lineCount * headerLine + 2 * padding; }
    // The tallest cell sets the height: two lines of 12 with a padding of 5 make 34. placeTable()
    // uses the same sum for a part of a row, so the two must stay in step.
    double rowHeight(const TableRow& r) const { return r.lineCount * cellLine + 2 * padding; }
};

// One item of a box: a wrapped line with its font, size, colour and the space above it.
struct BoxLine {
    Font font;
    double size;
    std::uint32_t color;
    Line line;
    double spaceBefore;
    // The space above is counted here, but boxHeight() leaves it out for the first line of each
    // page.
    double height() const { return spaceBefore + size * kLeading; }
};

class Writer {
public:
    explicit Writer(const ReportStyle& style) : m_style(style) {
        // libharu keeps the address of m_error for its handler, so a writer must stay where it was
        // built.
        m_doc.reset(HPDF_New(recordPdfError, &m_error));
        if (!m_doc) throw PdfError("Impossible de créer le document PDF.");
        HPDF_SetCompressionMode(m_doc.get(), HPDF_COMP_ALL);
        static constexpr const char* names[] = {"Helvetica", "Helvetica-Bold", "Helvetica-Oblique"};
        for (int f = 0; f < 3; ++f) {
            m_fonts[f] = HPDF_GetFont(m_doc.get(), names[f], "WinAnsiEncoding");
            check();
            // Widths come in thousandths of the font size: a Helvetica digit is 556, stored as
            // 0.556, hence 5.56 points at size 10. Bytes under 0x20 keep width 0. Measuring a text
            // is then a plain sum over this table.
            for (int b = 0x20; b < 0x100; ++b) {
                const HPDF_BYTE byte = HPDF_BYTE(b);
                m_widths[f][b] = double(HPDF_Font_TextWidth(m_fonts[f], &byte, 1).width) / 1000.0;
            }
        }
        check();
        if (m_style.summaryFill) {
            // In PDF, opacity belongs to a graphics state and not to a colour, so the one needed
            // for the summary's fill is made here. Without a summary fill m_alpha stays null.
            m_alpha = HPDF_CreateExtGState(m_doc.get());
            HPDF_ExtGState_SetAlphaFill(m_alpha, HPDF_REAL(std::clamp(m_style.summaryFill->opacity, 0.0, 1.0)));
            check();
        }
    }

    // Fails with libharu's first recorded error.
    void check() const {
        // libharu calls do not throw, so check() follows each group of them. The code is padded to
        // four hexadecimal digits: 0x25 with detail 0 reads "0x0025 (0)".
        if (m_error.code != HPDF_OK)
            throw PdfError(QStringLiteral("Erreur PDF 0x%1 (%2).")
                               .arg(qulonglong(m_error.code), 4, 16, QLatin1Char('0'))
                               .arg(qulonglong(m_error.detail))
                               .toStdString());
    }

    // ---- measuring

    double width(Font f, double size, const QByteArray& text) const {
        return width(f, size, text.constData(), text.constData() + text.size());
    }
    double width(Font f, double size, const char* from, const char* to) const {
        double w = 0;
        // The cast matters for accented letters: where char is signed, bytes from 0x80 up are
        // negative and would index before the table.
        for (const char* c = from; c != to; ++c) w += m_widths[f][static_cast<unsigned char>(*c)];
        return w * size;
    }
    double charWidth(Font f, double size, char c) const { return m_widths[f][static_cast<unsigned char>(c)] * size; }

    // The text in lines no wider than `room`: at its line breaks, then between words, then between characters.
    std::vector<Line> wrap(Font f, double size, const QByteArray& text, double room) const {
        std::vector<Line> out;
        wrapInto(f, size, text, room, out);
        return out;
    }
    // The same, appended to `out`.
    void wrapInto(Font f, double size, const QByteArray& text, double room, std::vector<Line>& out) const {
        const double space = charWidth(f, size, ' ');
        if (!text.contains('\n')) {  // most texts: one paragraph, and often one line
            const double w = width(f, size, text);
            // The tolerance absorbs rounding: a column sized exactly for its widest text must not
            // wrap that text. An empty text also passes here and gives one empty line, so an empty
            // cell still takes a line's height.
            if (w <= room + 1e-6) {
                out.push_back({text, w});
                return;
            }
            wrapParagraph(f, size, text, room, space, out);
            return;
        }
        // Each line break starts a paragraph, and empty ones count: "a", two breaks and "b" give
        // three lines, the middle one empty. A break at the very end adds an empty last line.
        qsizetype start = 0;
        while (true) {
            qsizetype end = text.indexOf('\n', start);
            if (end < 0) end = text.size();
            wrapParagraph(f, size, text.mid(start, end - start), room, space, out);
            if (end >= text.size()) break;
            start = end + 1;
        }
    }

    // What a text needs: its widest line unwrapped, its widest word, its widest character.
    struct Needs {
        double line = 0, word = 0, character = 0;
    };
    // If letters are 5 wide and the space 3, "ab cd" needs 23 for the line, 10 for the word and 5
    // for the character. measureTable() derives the column widths from these three.
    Needs natural(Font f, double size, const QByteArray& text) const {
        Needs n;
        double line = 0, word = 0;
        for (const char c : text) {
            if (c == '\n') {
                n.line = std::max(n.line, line);
                n.word = std::max(n.word, word);
                line = word = 0;
                continue;
            }
            const double w = charWidth(f, size, c);
            line += w;
            word = c == ' ' ? 0 : word + w;
            n.word = std::max(n.word, word);
            n.character = std::max(n.character, w);
        }
        // The last line has no break after it, so it is counted here; the widest word is already
        // up to date after each character.
        n.line = std::max(n.line, line);
        return n;
    }

    // ---- pages

    double room() const { return m_y - kBottom; }

    void newPage() {
        // The old page must be closed first, since its saved graphics state has to be restored on
        // that same page.
        closePage();
        HPDF_Page p = HPDF_AddPage(m_doc.get());
        check();
        HPDF_Page_SetWidth(p, HPDF_REAL(page::width));
        HPDF_Page_SetHeight(p, HPDF_REAL(page::height));
        // Nothing of the body is drawn outside it (a rule's half-width aside).
        HPDF_Page_GSave(p);
        HPDF_Page_Rectangle(p, HPDF_REAL(page::margin - 1), HPDF_REAL(kBottom - 1), HPDF_REAL(page::bodyWidth + 2),
                            HPDF_REAL(kBodyHeight + 2));
        // Clip() only marks the path as the clipping area; EndPath() then puts it into effect
        // without painting it, so the pair must stay together in this order.
        HPDF_Page_Clip(p);
        HPDF_Page_EndPath(p);
        check();
        m_page = p;
        m_pages.push_back(p);
        m_y = kTop;
        // Fresh means that nothing is placed on the page yet. The tests on !m_fresh keep an item
        // taller than the free room from leaving an empty page behind it.
        m_fresh = true;
    }

    void closePage() {
        if (!m_page) return;
        // Lifts the body's clip, so that the footers drawn later on this page are not cut by it.
        // m_page is then null, and a second call does nothing.
        HPDF_Page_GRestore(m_page);
        check();
        m_page = nullptr;
    }

    // ---- drawing

    void setFill(std::uint32_t color) {
        const Rgb c = rgb(color);
        HPDF_Page_SetRGBFill(m_page, c.r, c.g, c.b);
    }
    void rect(double x, double y, double w, double h) {
        // Uses the current fill colour, so that a run of rectangles can share one setFill().
        HPDF_Page_Rectangle(m_page, HPDF_REAL(x), HPDF_REAL(y), HPDF_REAL(w), HPDF_REAL(h));
        HPDF_Page_Fill(m_page);
    }
    void fillRect(double x, double y, double w, double h, std::uint32_t color) {
        setFill(color);
        rect(x, y, w, h);
    }

    void drawTexts(HPDF_Page p, const std::vector<PlacedText>& texts) {
        if (texts.empty()) return;
        // Between BeginText() and EndText() libharu accepts text operations but no paths, so
        // rectangles and rules are drawn before or after a call, never within it.
        HPDF_Page_BeginText(p);
        int font = -1;
        double size = -1;
        // The -1 values match no real font, size or colour, so the first text sets all three.
        // Nothing is remembered from one call to the next, because text is painted with the same
        // fill colour that rectangles change in between.
        std::int64_t color = -1;
        for (const PlacedText& t : texts) {
            if (t.text->isEmpty()) continue;
            if (t.font != font || t.size != size) {
                HPDF_Page_SetFontAndSize(p, m_fonts[t.font], HPDF_REAL(t.size));
                font = t.font;
                size = t.size;
            }
            if (std::int64_t(t.color) != color) {
                const Rgb c = rgb(t.color);
                HPDF_Page_SetRGBFill(p, c.r, c.g, c.b);
                color = t.color;
            }
            HPDF_Page_TextOut(p, HPDF_REAL(t.x), HPDF_REAL(t.y), t.text->constData());
        }
        HPDF_Page_EndText(p);
        check();
    }

    // Lines of one text block, each placed on its own, flowing onto new pages.
    void placeLines(const std::vector<Line>& lines, Font f, double size, std::uint32_t color, bool centred) {
        const double lh = size * kLeading;
        for (const Line& line : lines) {
            // Tested line by line, so a long text is cut between two lines at the page's end and
            // goes on at the top of the next.
            if (lh > room() && !m_fresh) newPage();
            const double x = centred ? page::margin + (page::bodyWidth - line.width) / 2 : page::margin;
            std::vector<PlacedText> one{{f, size, color, x, m_y - size * kBaselineFromTop, &line.text}};
            drawTexts(m_page, one);
            m_y -= lh;
            m_fresh = false;
        }
    }

    void space(double points) {
        // A space at the top of a page is dropped, so pages start with content.
        if (m_fresh) return;
        // A space stops at the bottom and does not open a page: 30 points asked with 12 left use
        // the 12, and the other 18 are not carried over to the next page.
        m_y = std::max(m_y - points, kBottom);
    }

    void firstLine() {
        static const QByteArray left = QByteArrayLiteral("TAVRINAPP OSTRA");
        static const QByteArray right = QByteArrayLiteral("Confidentiel");
        const double h = std::max(kFirstLineLeftSize, kFirstLineRightSize) * kLeading;
        if (h > room() && !m_fresh) newPage();
        // The two texts share a centre, not a baseline. The line is 18 * 1.2 = 21.6 high, so the
        // centre is 10.8 below its top; the baselines lie 4.599 (size 18) and 3.577 (size 14)
        // below that centre.
        const double centre = m_y - h / 2;
        const double rightX = page::margin + page::bodyWidth - width(Bold, kFirstLineRightSize, right);
        drawTexts(m_page, {{Bold, kFirstLineLeftSize, colors::darkBlue, page::margin,
                            centre - kFirstLineLeftSize * kCentreToBaseline, &left},
                           {Bold, kFirstLineRightSize, colors::red, rightX,
                            centre - kFirstLineRightSize * kCentreToBaseline, &right}});
        m_y -= h;
        m_fresh = false;
    }

    // ---- tables

    TableLayout measureTable(const QStringList& headerTexts, const QList<QStringList>& rowTexts) const {
        TableLayout t;
        t.padding = m_style.cellPadding;
        t.headerLine = m_style.headerSize * kLeading;
        t.cellLine = m_style.cellSize * kLeading;
        const qsizetype columns = headerTexts.size();
        // A table without headers has no columns: its widths stay empty and placeTable() draws
        // nothing, whatever rows were given.
        if (columns == 0) return t;

        std::vector<QByteArray> header(static_cast<std::size_t>(columns));
        std::vector<QByteArray> cells(std::size_t(rowTexts.size()) * std::size_t(columns));  // row after row
        std::vector<double> naturalW(std::size_t(columns), 0), wordW(std::size_t(columns), 0),
            minW(std::size_t(columns), 0);
        // Raises the column's three needs to those of this text, so that each ends as the maximum
        // over the header and all the rows.
        auto note = [&](std::size_t c, Font f, double size, const QByteArray& text) {
            const Needs n = natural(f, size, text);
            naturalW[c] = std::max(naturalW[c], n.line);
            wordW[c] = std::max(wordW[c], n.word);
            minW[c] = std::max(minW[c], n.character);
        };
        for (qsizetype c = 0; c < columns; ++c) {
            header[std::size_t(c)] = toCp1252(headerTexts.at(c));
            note(std::size_t(c), Bold, m_style.headerSize, header[std::size_t(c)]);
        }
        for (qsizetype r = 0; r < rowTexts.size(); ++r) {
            QByteArray* row = cells.data() + std::size_t(r) * std::size_t(columns);
            const QStringList& texts = rowTexts.at(r);
            // The headers set the number of columns: cells beyond it are ignored, and missing ones
            // stay as empty texts.
            for (qsizetype c = 0; c < columns && c < texts.size(); ++c) {
                row[c] = toCp1252(texts.at(c));
                note(std::size_t(c), Regular, m_style.cellSize, row[c]);
            }
        }
        const double pad2 = 2 * t.padding;
        for (std::size_t c = 0; c < std::size_t(columns); ++c) {
            // A column without any text gets the width of a 'W', so that it neither vanishes nor
            // makes a later division meet zero.
            if (minW[c] <= 0) minW[c] = charWidth(Regular, m_style.cellSize, 'W');
            minW[c] += pad2;
            // fitWidths() relies on minimum <= word <= natural in each column. These maximums
            // restore that order for a column without text, whose word and line needs are only the
            // padding.
            wordW[c] = std::max(wordW[c] + pad2, minW[c]);
            naturalW[c] = std::max(naturalW[c] + pad2, wordW[c]);
        }
        t.widths = fitWidths(naturalW, wordW, minW, page::bodyWidth);

        auto wrapRow = [&](Font f, double size, const QByteArray* texts) {
            TableRow row;
            row.lines.reserve(std::size_t(columns));
            row.first.reserve(std::size_t(columns) + 1);
            row.lineCount = 1;
            for (std::size_t c = 0; c < std::size_t(columns); ++c) {
                // Where this cell's lines begin in the shared list; where they end is the start
                // recorded for the next cell.
                row.first.push_back(int(row.lines.size()));
                wrapInto(f, size, texts[c], t.widths[c] - pad2, row.lines);
                row.lineCount = std::max(row.lineCount, int(row.lines.size()) - row.first.back());
            }
            // One more entry than there are cells, so that cellLines() also works for the last
            // one.
            row.first.push_back(int(row.lines.size()));
            return row;
        };
        t.header = wrapRow(Bold, m_style.headerSize, header.data());
        t.rows.reserve(std::size_t(rowTexts.size()));
        for (std::size_t r = 0; r < std::size_t(rowTexts.size()); ++r)
            t.rows.push_back(wrapRow(Regular, m_style.cellSize, cells.data() + r * std::size_t(columns)));
        return t;
    }

    // Column widths that fill `total`. When the natural widths fit, they are scaled up. Otherwise every column
    // keeps its widest word and the room left is shared in proportion to what each would wrap; when even the
    // words do not fit, the words' widths shrink alike, none below its minimum (a padding and a character).
    static std::vector<double> fitWidths(const std::vector<double>& natural, const std::vector<double>& word,
                                         const std::vector<double>& minimum, double total) {
        const std::size_t n = natural.size();
        std::vector<double> out(n);
        double naturalSum = 0, wordSum = 0;
        for (std::size_t i = 0; i < n; ++i) {
            naturalSum += natural[i];
            wordSum += word[i];
        }
        if (naturalSum <= total) {
            // Natural widths of 100 and 150 in a total of 500 become 200 and 300.
            for (std::size_t i = 0; i < n; ++i) out[i] = natural[i] * total / naturalSum;
            return out;
        }
        if (wordSum <= total) {
            // Example: natural widths 100 and 500, words 60 and 140, total 400. The words take 200
            // and leave 200 for an excess of 400, so each column gets half of what it lacks: 60 +
            // 20 = 80 and 140 + 180 = 320.
            const double excess = naturalSum - wordSum;  // > 0 here
            for (std::size_t i = 0; i < n; ++i) out[i] = word[i] + (natural[i] - word[i]) * (total - wordSum) / excess;
            return out;
        }
        return shrink(word, minimum, total);
    }

    // `wanted` scaled down to `total`, none below its minimum.
    static std::vector<double> shrink(const std::vector<double>& wanted, const std::vector<double>& minimum,
                                      double total) {
        const std::size_t n = wanted.size();
        std::vector<double> out(n);
        double minimumSum = 0;
        for (const double m : minimum) minimumSum += m;
        // In this case the columns go under their minimum, so that the table keeps to the page's
        // width.
        if (minimumSum >= total) {  // too many columns: the minimums, shrunk alike
            for (std::size_t i = 0; i < n; ++i) out[i] = minimum[i] * total / minimumSum;
            return out;
        }
        std::vector<bool> atMinimum(n, false);
        // Example: wanted 300, 200 and 60, minimums 40, 40 and 50, total 450. The first pass
        // scales 60 to 48.2, under 50, so that column is held at 50; the second shares the other
        // 400 as 240 and 160. Holding a column leaves less for the others, hence the new pass.
        // Each pass holds one more column or is the last, so the loop ends.
        while (true) {
            double fixed = 0, free = 0;
            for (std::size_t i = 0; i < n; ++i) (atMinimum[i] ? fixed : free) += atMinimum[i] ? minimum[i] : wanted[i];
            // Keeps the division below from meeting zero if no column is left to scale.
            if (free <= 0) break;
            const double scale = (total - fixed) / free;
            bool changed = false;
            for (std::size_t i = 0; i < n; ++i) {
                if (atMinimum[i]) continue;
                out[i] = wanted[i] * scale;
                if (out[i] < minimum[i]) {
                    atMinimum[i] = true;
                    changed = true;
                }
            }
            if (!changed) break;
        }
        // A held column still has the too small width of the pass that held it; its minimum
        // replaces that here.
        for (std::size_t i = 0; i < n; ++i)
            if (atMinimum[i]) out[i] = minimum[i];
        return out;
    }

    // The height a table needs to start on a page: its header row and its first data row (or as much of it
    // as a page can hold).
    static double tableStart(const TableLayout& t) {
        const double header = t.headerHeight();
        if (t.rows.empty()) return header;
        // A first row too tall for a page counts only for the space under the header, so the
        // result stays within one page's body unless the header alone exceeds it. Without that
        // cap, a band that asks to stay with this table could not be granted it on any page.
        return header + std::min(t.rowHeight(t.rows.front()), std::max(kBodyHeight - header, 0.0));
    }

    // A slice of a row placed on a page: lines [from, to) of each cell.
    struct Slice {
        const TableRow* row;
        // The row's number in the whole table, not on the page, so a row cut in two keeps its
        // shading on both pages.
        int index;  // -1 for the header
        int from, to;
        double top, height;
    };

    void placeTable(const TableLayout& t) {
        if (t.widths.empty()) return;
        // Moves the table on when its header and first row do not fit here, so that a header is
        // not left alone at the bottom of a page.
        if (tableStart(t) > room() && !m_fresh) newPage();
        std::vector<Slice> segment;
        // A segment is the table's part on one page. Each starts with the header again, so
        // segment.size() == 1 below means that no data is on this page yet.
        auto startSegment = [&] {
            segment.clear();
            const double h = t.headerHeight();
            segment.push_back({&t.header, -1, 0, t.header.lineCount, m_y, h});
            m_y -= h;
            m_fresh = false;
        };
        auto endSegment = [&] { drawSegment(t, segment); };
        startSegment();
        for (std::size_t r = 0; r < t.rows.size(); ++r) {
            const TableRow& row = t.rows[r];
            int from = 0;
            while (from < row.lineCount) {
                const int rest = row.lineCount - from;
                // Each part of a split row has its own padding above and below.
                const double restHeight = rest * t.cellLine + 2 * t.padding;
                const bool onlyHeader = segment.size() == 1;
                if (restHeight <= room() + 1e-6) {
                    segment.push_back({&row, int(r), from, row.lineCount, m_y, restHeight});
                    m_y -= restHeight;
                    break;
                }
                const double freshRoom = kBodyHeight - t.headerHeight();
                // With 100 points left, a padding of 5 and lines of 12, (100 - 10) / 12 = 7.5, so
                // 7 lines go here. The tolerance keeps an exact fit from being rounded down by one
                // line.
                int fit = int(std::floor((room() - 2 * t.padding + 1e-6) / t.cellLine));
                if (restHeight <= freshRoom && !onlyHeader) fit = 0;  // the row goes whole to the next page
                // When the header leaves no room for a line even on a new page, one line is placed
                // all the same; otherwise the loop would open pages holding only the header
                // without end.
                if (fit < 1 && onlyHeader) fit = 1;                   // always move on
                if (fit >= 1) {
                    fit = std::min(fit, rest);
                    const double h = fit * t.cellLine + 2 * t.padding;
                    segment.push_back({&row, int(r), from, from + fit, m_y, h});
                    m_y -= h;
                    from += fit;
                    // Reached when the forced line was the row's last one: leaving here avoids
                    // opening a page that might hold nothing but the header.
                    if (from >= row.lineCount) break;
                }
                // Must come before newPage(), because drawSegment() draws on the current page.
                endSegment();
                newPage();
                startSegment();
            }
        }
        endSegment();
    }

    // PDF paints in order, each thing over the ones before: the fills come first, then the light
    // rules, the texts, and the grid on top, so that no fill covers half of a grid line.
    void drawSegment(const TableLayout& t, const std::vector<Slice>& segment) {
        if (segment.empty()) return;
        HPDF_Page p = m_page;
        const double left = page::margin;
        const double right = page::margin + page::bodyWidth;
        // Fills: the header, the even rows; the light rule under the odd rows (one colour set for each kind).
        for (const Slice& s : segment)
            if (s.index < 0) fillRect(left, s.top - s.height, page::bodyWidth, s.height, colors::darkBlue);
        // Set once for all the rectangles of the loop below. Indexes count from 0, so 1, 3 and 5
        // are the second, fourth and sixth rows.
        setFill(colors::rowFill);
        for (const Slice& s : segment)
            if (s.index >= 0 && s.index % 2 == 1) rect(left, s.top - s.height, page::bodyWidth, s.height);
        setFill(colors::rowRule);
        // Just above the row's bottom grid line, so it shows beside it.
        for (const Slice& s : segment)
            if (s.index >= 0 && s.index % 2 == 0) rect(left, s.top - s.height + kRuleWidth / 2, page::bodyWidth, kRuleWidth);
        // Texts.
        std::vector<PlacedText> texts;
        for (const Slice& s : segment) {
            const bool header = s.index < 0;
            const double size = header ? m_style.headerSize : m_style.cellSize;
            const double lh = header ? t.headerLine : t.cellLine;
            const Font f = header ? Bold : Regular;
            const std::uint32_t color = header ? 0xFFFFFF : 0x000000;
            double x = left;
            for (std::size_t c = 0; c < t.widths.size(); ++c) {
                const Line* lines = s.row->cell(c);
                const int count = s.row->cellLines(c);
                for (int i = s.from; i < s.to && i < count; ++i) {
                    const Line& line = lines[i];
                    const double lx = header ? x + (t.widths[c] - line.width) / 2 : x + t.padding;
                    // Lines count from the start of the slice, so the rest of a split row begins
                    // at the top of its cell on the new page.
                    const double ly = s.top - t.padding - (i - s.from) * lh - size * kBaselineFromTop;
                    texts.push_back({f, size, color, lx, ly, &line.text});
                }
                x += t.widths[c];
            }
        }
        drawTexts(p, texts);
        // The grid, last: around the table, between all rows and all columns.
        const double top = segment.front().top;
        const double bottom = segment.back().top - segment.back().height;
        // All the grid's lines form one path, painted by the single Stroke() at the end; nothing
        // else may be drawn in between.
        HPDF_Page_SetRGBStroke(p, 0, 0, 0);
        HPDF_Page_SetLineWidth(p, HPDF_REAL(kRuleWidth));
        HPDF_Page_MoveTo(p, HPDF_REAL(left), HPDF_REAL(top));
        HPDF_Page_LineTo(p, HPDF_REAL(right), HPDF_REAL(top));
        for (const Slice& s : segment) {
            const double y = s.top - s.height;
            HPDF_Page_MoveTo(p, HPDF_REAL(left), HPDF_REAL(y));
            HPDF_Page_LineTo(p, HPDF_REAL(right), HPDF_REAL(y));
        }
        double x = left;
        HPDF_Page_MoveTo(p, HPDF_REAL(x), HPDF_REAL(top));
        HPDF_Page_LineTo(p, HPDF_REAL(x), HPDF_REAL(bottom));
        for (const double w : t.widths) {
            x += w;
            HPDF_Page_MoveTo(p, HPDF_REAL(x), HPDF_REAL(top));
            HPDF_Page_LineTo(p, HPDF_REAL(x), HPDF_REAL(bottom));
        }
        HPDF_Page_Stroke(p);
        check();
    }

    // ---- boxes (bands and the summary)

    struct BoxLook {
        std::optional<Fill> fill;
        bool border = false;
        double radius = 0;
        double padding = 0;
    };

    static double boxHeight(const std::vector<BoxLine>& lines, std::size_t from, std::size_t to, double padding) {
        double h = 2 * padding;
        // With a padding of 8 and two lines of size 10 that each ask for 6 above, the height is 16
        // + 12 + 18 = 46: the first line's 6 is dropped.
        for (std::size_t i = from; i < to; ++i) h += i == from ? lines[i].size * kLeading : lines[i].height();
        return h;
    }

    // The box at the current place, moved whole to the next page when it does not fit here and would fit
    // there; a box taller than a page continues over pages. `keep` is the height that must follow it on the
    // same page.
    void placeBox(const std::vector<BoxLine>& lines, const BoxLook& look, double keep = 0) {
        if (lines.empty()) return;
        const double whole = boxHeight(lines, 0, lines.size(), look.padding);
        // `keep` decides only if the box and what follows could share one page. If they could not,
        // the box moves when it does not fit here by itself, and otherwise stays.
        if (whole + keep > room() && !m_fresh && whole + keep <= kBodyHeight) newPage();
        else if (whole > room() && !m_fresh) newPage();
        std::size_t from = 0;
        // Each pass draws a closed box, with padding above and below, around as many lines as fit
        // on the page.
        while (from < lines.size()) {
            std::size_t to = from + 1;  // at least one line per page
            while (to < lines.size() && boxHeight(lines, from, to + 1, look.padding) <= room() + 1e-6) ++to;
            drawBox(lines, from, to, look);
            from = to;
            if (from < lines.size()) newPage();
        }
    }

    void roundedPath(HPDF_Page p, double x, double y, double w, double h, double r) {
        // The radius is held between 0 and half of the shorter side: a box 200 by 30 with a radius
        // of 20 gets 15. Larger arcs would cross each other.
        r = std::max(0.0, std::min({r, w / 2, h / 2}));
        // The usual factor for drawing a quarter circle as one Bézier curve, 4/3 * (sqrt(2) - 1).
        // The path starts after the bottom left corner and runs anticlockwise; a radius of 0 gives
        // a plain rectangle.
        const double k = 0.5523 * r;
        auto R = [](double v) { return HPDF_REAL(v); };
        HPDF_Page_MoveTo(p, R(x + r), R(y));
        HPDF_Page_LineTo(p, R(x + w - r), R(y));
        HPDF_Page_CurveTo(p, R(x + w - r + k), R(y), R(x + w), R(y + r - k), R(x + w), R(y + r));
        HPDF_Page_LineTo(p, R(x + w), R(y + h - r));
        HPDF_Page_CurveTo(p, R(x + w), R(y + h - r + k), R(x + w - r + k), R(y + h), R(x + w - r), R(y + h));
        HPDF_Page_LineTo(p, R(x + r), R(y + h));
        HPDF_Page_CurveTo(p, R(x + r - k), R(y + h), R(x), R(y + h - r + k), R(x), R(y + h - r));
        HPDF_Page_LineTo(p, R(x), R(y + r));
        HPDF_Page_CurveTo(p, R(x), R(y + r - k), R(x + r - k), R(y), R(x + r), R(y));
        HPDF_Page_ClosePath(p);
    }

    void drawBox(const std::vector<BoxLine>& lines, std::size_t from, std::size_t to, const BoxLook& look) {
        HPDF_Page p = m_page;
        const double h = boxHeight(lines, from, to, look.padding);
        // A border stays inside the body: its line is centred half a point in.
        const double inset = look.border ? kRuleWidth / 2 : 0;
        const double x = page::margin + inset, w = page::bodyWidth - 2 * inset;
        // y is the bottom edge. The inset shrinks only what is drawn; the box still takes the full
        // height h in the flow.
        const double y = m_y - h + inset, bh = h - 2 * inset;
        if (look.fill) {
            const Rgb c = rgb(look.fill->color);
            // The opacity given here only decides whether to use m_alpha, whose strength was set
            // from the summary's style in the constructor. A second translucent box of another
            // opacity would need a state of its own.
            const bool translucent = look.fill->opacity < 1.0 && m_alpha;
            if (translucent) {
                // The saved state confines the transparency to the fill; without the restore, the
                // texts drawn after it would be translucent too.
                HPDF_Page_GSave(p);
                HPDF_Page_SetExtGState(p, m_alpha);
            }
            HPDF_Page_SetRGBFill(p, c.r, c.g, c.b);
            roundedPath(p, x, y, w, bh, look.radius);
            HPDF_Page_Fill(p);
            if (translucent) HPDF_Page_GRestore(p);
        }
        if (look.border) {
            const Rgb c = rgb(colors::darkBlue);
            HPDF_Page_SetRGBStroke(p, c.r, c.g, c.b);
            HPDF_Page_SetLineWidth(p, HPDF_REAL(kRuleWidth));
            // Filling used up the path, so it is built again for the border.
            roundedPath(p, x, y, w, bh, look.radius);
            HPDF_Page_Stroke(p);
        }
        check();
        std::vector<PlacedText> texts;
        double top = m_y - look.padding;
        for (std::size_t i = from; i < to; ++i) {
            const BoxLine& l = lines[i];
            // The same rule as in boxHeight(), which gave h: the first line on a page has no space
            // above. If one changes, the other must follow, or the texts leave the box.
            if (i != from) top -= l.spaceBefore;
            texts.push_back({l.font, l.size, l.color, page::margin + look.padding, top - l.size * kBaselineFromTop,
                             &l.line.text});
            top -= l.size * kLeading;
        }
        drawTexts(p, texts);
        m_y -= h;
        m_fresh = false;
    }

    std::vector<BoxLine> boxLines(Font f, double size, std::uint32_t color, const QString& text, double spaceBefore,
                                  double room) const {
        std::vector<BoxLine> out;
        const std::vector<Line> lines = wrap(f, size, toCp1252(text), room);
        // Only the first of the wrapped lines takes the space above; the others follow at the
        // normal leading. An empty text still gives one empty line.
        for (std::size_t i = 0; i < lines.size(); ++i)
            out.push_back({f, size, color, lines[i], i == 0 ? spaceBefore : 0.0});
        return out;
    }

    // ---- the body and the footers

    void layOut(const QList<ReportDocument::Block>& blocks) {
        using Kind = ReportDocument::Block::Kind;
        // Tables are measured first: a band keeps the start of the table after it.
        std::vector<TableLayout> tables(std::size_t(blocks.size()));
        // `tables` runs parallel to the blocks, so a table is found by its block's index; the
        // entries of other kinds stay empty.
        for (qsizetype i = 0; i < blocks.size(); ++i)
            if (blocks.at(i).kind == Kind::Table)
                tables[std::size_t(i)] = measureTable(blocks.at(i).headers, blocks.at(i).rows);

        // Opened before any block, so a document without blocks still has one page.
        newPage();
        const double full = page::bodyWidth;
        for (qsizetype i = 0; i < blocks.size(); ++i) {
            const auto& b = blocks.at(i);
            switch (b.kind) {
            case Kind::Heading: {
                firstLine();
                // The four gaps of a heading go through space(), so a gap that meets the top of a
                // new page disappears.
                space(kSpaceAfterFirstLine);
                placeLines(wrap(Bold, m_style.titleSize, toCp1252(b.first), full), Bold, m_style.titleSize,
                           colors::darkBlue, true);
                space(m_style.spaceAfterTitle);
                placeLines(wrap(Bold, m_style.subtitleSize, toCp1252(b.second), full), Bold, m_style.subtitleSize,
                           0x000000, true);
                space(kSpaceAfterSubtitle);
                break;
            }
            case Kind::Space:
                space(b.space);
                break;
            case Kind::EmptyNotice:
                placeLines(wrap(Oblique, m_style.emptyNoticeSize, toCp1252(b.first), full), Oblique,
                           m_style.emptyNoticeSize, colors::grey, true);
                break;
            case Kind::Band: {
                const double pad = m_style.bandPadding;
                const auto lines = boxLines(Bold, m_style.bandSize, 0xFFFFFF, b.first, 0, full - 2 * pad);
                double keep = 0;
                qsizetype j = i + 1;
                // The spaces between the band and a table count too: a space of 10 and a table
                // that needs 40 to start give 50. If something other than a table follows, the
                // band keeps nothing with it.
                for (; j < blocks.size() && blocks.at(j).kind == Kind::Space; ++j) keep += blocks.at(j).space;
                if (j < blocks.size() && blocks.at(j).kind == Kind::Table) keep += tableStart(tables[std::size_t(j)]);
                else keep = 0;
                placeBox(lines, {Fill{colors::darkBlue, 1.0}, false, 0, pad}, keep);
                break;
            }
            case Kind::Table:
                placeTable(tables[std::size_t(i)]);
                break;
            case Kind::Summary: {
                const double pad = m_style.summaryPadding;
                const double inner = full - 2 * pad;
                // The title is itself a line of the box, so a summary without lines still shows a
                // box with its title.
                auto lines = boxLines(Bold, m_style.summaryTitleSize, colors::darkBlue, QStringLiteral("Résumé"), 0,
                                      inner);
                bool firstLine = true;
                for (const SummaryLine& l : b.lines) {
                    // The gap under the title is added to the first line's own space, so both
                    // count. boxHeight() drops that sum if this line happens to start a page.
                    const double before = l.spaceBefore + (firstLine ? m_style.spaceAfterSummaryTitle : 0);
                    firstLine = false;
                    auto more = boxLines(Regular, m_style.summaryLineSize, 0x000000, l.text, before, inner);
                    lines.insert(lines.end(), more.begin(), more.end());
                }
                placeBox(lines, {m_style.summaryFill, true, m_style.summaryRadius, pad});
                break;
            }
            }
        }
        closePage();
    }

    void drawFooters() {
        // The time is read once, so all pages carry the same minute even if it changes meanwhile.
        const QByteArray stamp = toCp1252(
            m_style.footerLabel + Clock::instance().now().toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm")));
        // "Page 2/5" needs the total, which is known only after the layout; hence this separate
        // pass over the finished pages.
        const int count = int(m_pages.size());
        for (int i = 0; i < count; ++i) {
            const QByteArray number = QByteArrayLiteral("Page ") + QByteArray::number(i + 1) + '/' +
                                      QByteArray::number(count);
            const double rightX = page::margin + page::bodyWidth - width(Regular, kFooterSize, number);
            drawTexts(m_pages[std::size_t(i)], {{Regular, kFooterSize, 0x000000, page::margin, kFooterBaseline, &stamp},
                                                {Regular, kFooterSize, 0x000000, rightX, kFooterBaseline, &number}});
        }
    }

    QByteArray save() {
        HPDF_SaveToStream(m_doc.get());
        check();
        const HPDF_UINT32 size = HPDF_GetStreamSize(m_doc.get());
        QByteArray out(qsizetype(size), Qt::Uninitialized);
        // Passed both ways: it gives the buffer's size and comes back as the number of bytes
        // copied.
        HPDF_UINT32 read = size;
        HPDF_ReadFromStream(m_doc.get(), reinterpret_cast<HPDF_BYTE*>(out.data()), &read);
        check();
        // The buffer was not initialised, so after a short read its end would hold arbitrary
        // bytes; this fails instead of returning them.
        if (read != size) throw PdfError("Erreur PDF: document incomplet.");
        return out;
    }

    int pageCount() const { return int(m_pages.size()); }

private:
    // Wraps one paragraph (no line break inside) into `out`. Every line is a piece of the paragraph (words
    // joined by their one space, or a word's characters), so the lines are cut from it by their bounds; the
    // widths add up word by word as laid out.
    void wrapParagraph(Font f, double size, const QByteArray& text, double room, double space,
                       std::vector<Line>& out) const {
        const char* const data = text.constData();
        qsizetype from = 0, to = 0;  // the line being filled
        double lineWidth = 0;
        bool lineHasWord = false;
        qsizetype start = 0;
        const qsizetype n = text.size();
        // `<=` lets an empty paragraph through once, which gives its one empty line, and takes an
        // empty last word after a trailing space. Two spaces in a row also have an empty word
        // between them, so both are kept and measured inside a line.
        while (start <= n) {
            qsizetype end = text.indexOf(' ', start);
            if (end < 0) end = n;
            const double w = width(f, size, data + start, data + end);
            if (!lineHasWord) {
                from = start;
                lineWidth = w;
                lineHasWord = true;
            } else if (lineWidth + space + w <= room + 1e-6) {
                lineWidth += space + w;
            } else {
                // `to` is still the end of the word before, so the space where the line breaks
                // belongs to neither line.
                out.push_back({text.mid(from, to - from), lineWidth});
                from = start;
                lineWidth = w;
            }
            to = end;
            // A word wider than the room breaks between characters.
            while (lineWidth > room + 1e-6 && to - from > 1) {
                double headWidth = 0;
                qsizetype k = 0;
                // With characters 5 wide and a room of 16, a word of 7 gives lines of 3 and 3 and
                // leaves 1, which the next word may join. The test on k > 0 takes one character
                // even when it is wider than the room, so the word always gets shorter.
                while (from + k < to) {
                    const double cw = charWidth(f, size, data[from + k]);
                    if (k > 0 && headWidth + cw > room + 1e-6) break;
                    headWidth += cw;
                    ++k;
                }
                out.push_back({text.mid(from, k), headWidth});
                from += k;
                lineWidth = width(f, size, data + from, data + to);
            }
            start = end + 1;
        }
        // The last line is added outside the loop, so each paragraph gives at least one line.
        out.push_back({text.mid(from, to - from), lineWidth});
    }

    // A reference, not a copy: the style must outlive the writer, as it does in toPdf().
    const ReportStyle& m_style;
    ErrorRecord m_error;
    // Declared after m_error, and so destroyed before it: libharu can still report an error while
    // the document is freed.
    DocHandle m_doc;
    HPDF_Font m_fonts[3] = {};
    double m_widths[3][256] = {};
    HPDF_ExtGState m_alpha = nullptr;
    std::vector<HPDF_Page> m_pages;
    HPDF_Page m_page = nullptr;
    double m_y = kTop;
    bool m_fresh = true;
};

}  // namespace

namespace {

// While a document is produced, the heap keeps the memory it frees. Saving compresses every page's content
// on its own: the compressor takes about 256 KB and frees it page after page, and the C library would hand
// that memory back to the system at each free and take it again, page faults and all, at the next page. The
// compressor's memory is out of reach (libharu asks zlib for it with the default allocator), so the heap's
// give-back threshold is raised while the document is laid out, drawn and saved, and put back to the C
// library's default before the document is freed: freeing it hands the heap's free end back as any free
// does, so the process holds no more afterwards than it would have. Documents produced at the same time
// share one hold.
class HeapHold {
public:
    HeapHold() {
#if defined(__GLIBC__)
        const std::lock_guard lock(s_mutex);
        // The first holder raises the threshold and the last puts it back. The count and the
        // setting change under one lock, so a document that starts while another ends cannot be
        // left without its hold.
        if (s_holders++ == 0) mallopt(M_TRIM_THRESHOLD, kHeld);
#endif
    }
    ~HeapHold() {
#if defined(__GLIBC__)
        const std::lock_guard lock(s_mutex);
        if (--s_holders == 0) mallopt(M_TRIM_THRESHOLD, kDefault);
#endif
    }
    // A copy would lower the count a second time without having raised it, and end the hold of
    // another document too early.
    HeapHold(const HeapHold&) = delete;
    HeapHold& operator=(const HeapHold&) = delete;

private:
    static constexpr int kHeld = 256 * 1024 * 1024;
    static constexpr int kDefault = 128 * 1024;  // the C library's own
    static inline std::mutex s_mutex;
    static inline int s_holders = 0;
};

}  // namespace

QByteArray ReportDocument::toPdf() const {
    // Each call starts a new document from the recorded blocks, so toPdf() can be called again and
    // then carries the new time. If a step throws, the destructors still put the threshold back
    // and free the document.
    Writer writer(m_style);
    const HeapHold hold;  // released before the writer frees the document
    // The order is fixed: the layout creates the pages, the footers need their final count, and
    // saving writes what has been drawn so far.
    writer.layOut(*m_blocks);
    writer.drawFooters();
    return writer.save();
}

}  // namespace tavrin::pdf

#pragma once
// The floor of the PDF report figures: the plainest program that turns the rows it receives into the same
// document and writes it, calling libharu directly. It formats the same cells from the rows itself (the
// report's bench checks, untimed, that they are the report's own), draws them in the same fonts on
// the same number of pages, each page its header row, the rows at fixed places (no measuring, wrapping or
// page breaking: the rows are dealt out evenly over the pages), the same fills and grid lines, the heading
// on the first page, the summary box after the last row and every page's footer; then it writes the bytes
// the way the app saves a file (a temporary file beside it, synced, renamed over it). It handles the heap as
// the report frame does (a careful program calling libharu would: its compressor takes and frees about
// 256 KB a page, and the C library would hand that memory back and take it again at every page).
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <hpdf.h>
#include <malloc.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/download_helper.h"

namespace tavrin::bench::bare {

// UTF-8 as WinAnsi bytes: Latin-1 as itself, the dash and the typographic quotes as theirs, anything else "?".
inline std::string winAnsi(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        unsigned code = c;
        std::size_t length = 1;
        if (c >= 0xF0) code = (c & 0x07u), length = 4;
        else if (c >= 0xE0) code = (c & 0x0Fu), length = 3;
        else if (c >= 0xC0) code = (c & 0x1Fu), length = 2;
        for (std::size_t k = 1; k < length && i + k < utf8.size(); ++k)
            code = (code << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3Fu);
        i += length;
        switch (code) {
        case 0x2014: out += '\x97'; break;
        case 0x2013: out += '\x96'; break;
        case 0x2019: out += '\x92'; break;
        case 0x20AC: out += '\x80'; break;
        default: out += code < 0x100 ? char(code) : '?';
        }
    }
    return out;
}

// The heap keeps what it frees while a document is made (as the report frame does).
struct HeapHold {
    HeapHold() { mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024); }
    ~HeapHold() { mallopt(M_TRIM_THRESHOLD, 128 * 1024); }
    HeapHold(const HeapHold&) = delete;
    HeapHold& operator=(const HeapHold&) = delete;
};

// One line of the body: a band (its text across the body) or a row of cells.
struct Line {
    bool band = false;
    std::vector<std::string> cells;  // WinAnsi; a band's text is its one cell
};

// What one report's floor draws, in the report's own sizes.
struct Sheet {
    std::string title, subtitle;      // WinAnsi
    std::vector<std::string> header;  // WinAnsi
    std::vector<Line> lines;
    std::vector<std::string> summary;  // WinAnsi, under "Résumé"
    std::string footerLabel;           // WinAnsi, before the date and time
    float headerSize = 11, cellSize = 10;
    float summaryOpacity = -1;  // the summary box's fill opacity; none below 0
};

// libharu's first error, kept by its callback.
inline void HPDF_STDCALL onError(HPDF_STATUS code, HPDF_STATUS, void* first) {
    if (*static_cast<HPDF_STATUS*>(first) == HPDF_OK) *static_cast<HPDF_STATUS*>(first) = code;
}

// The document's bytes, on `pages` pages.
inline std::string document(const Sheet& sheet, int pages) {
    HPDF_STATUS failed = HPDF_OK;
    HPDF_Doc doc = HPDF_New(onError, &failed);
    HPDF_SetCompressionMode(doc, HPDF_COMP_ALL);
    HPDF_Font regular = HPDF_GetFont(doc, "Helvetica", "WinAnsiEncoding");
    HPDF_Font bold = HPDF_GetFont(doc, "Helvetica-Bold", "WinAnsiEncoding");
    HPDF_ExtGState alpha = nullptr;
    if (sheet.summaryOpacity >= 0) {
        alpha = HPDF_CreateExtGState(doc);
        HPDF_ExtGState_SetAlphaFill(alpha, sheet.summaryOpacity);
    }
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::strftime(stamp, sizeof stamp, "%d/%m/%Y %H:%M", std::localtime(&now));
    const std::string footer = sheet.footerLabel + stamp;

    const std::size_t perPage = (sheet.lines.size() + std::size_t(pages) - 1) / std::size_t(pages);
    const float left = 40, width = 515.28f, top = 801.89f;
    const float firstTop = top - 110;  // below the heading
    const float column = width / float(sheet.header.size());
    std::size_t next = 0;
    for (int p = 0; p < pages; ++p) {
        HPDF_Page page = HPDF_AddPage(doc);
        if (failed != HPDF_OK) break;
        HPDF_Page_SetWidth(page, 595.28f);
        HPDF_Page_SetHeight(page, 841.89f);
        const float tableTop = p == 0 ? firstTop : top;
        const bool last = p == pages - 1;
        const float bottom = last ? 160 : 40;  // the summary box under the last page's rows
        const std::size_t count = std::min(perPage, sheet.lines.size() - next);
        const float headerHeight = sheet.headerSize + 12;
        const float rowHeight = std::min(sheet.cellSize * 1.8f, (tableTop - headerHeight - bottom) / float(perPage));
        const float firstRow = tableTop - headerHeight;
        // Fills: the header, the bands, every other row, the light rule under the others.
        HPDF_Page_SetRGBFill(page, 0.05f, 0.28f, 0.63f);
        HPDF_Page_Rectangle(page, left, firstRow, width, headerHeight);
        for (std::size_t r = 0; r < count; ++r)
            if (sheet.lines[next + r].band)
                HPDF_Page_Rectangle(page, left, firstRow - rowHeight * float(r + 1), width, rowHeight);
        HPDF_Page_Fill(page);
        for (int pass = 0; pass < 2; ++pass) {
            const float grey = pass ? 0.88f : 0.93f;
            HPDF_Page_SetRGBFill(page, grey, grey, grey);
            bool any = false;
            for (std::size_t r = std::size_t(pass); r < count; r += 2) {
                if (sheet.lines[next + r].band) continue;
                HPDF_Page_Rectangle(page, left, firstRow - rowHeight * float(r + 1), width, pass ? 1 : rowHeight);
                any = true;
            }
            if (any) HPDF_Page_Fill(page);
        }
        // Texts.
        HPDF_Page_BeginText(page);
        if (p == 0) {
            HPDF_Page_SetRGBFill(page, 0.05f, 0.28f, 0.63f);
            HPDF_Page_SetFontAndSize(page, bold, 18);
            HPDF_Page_TextOut(page, left, top - 18, "TAVRINAPP OSTRA");
            HPDF_Page_SetRGBFill(page, 0.83f, 0.18f, 0.18f);
            HPDF_Page_SetFontAndSize(page, bold, 14);
            HPDF_Page_TextOut(page, left + 420, top - 16, "Confidentiel");
            HPDF_Page_SetRGBFill(page, 0.05f, 0.28f, 0.63f);
            HPDF_Page_SetFontAndSize(page, bold, 22);
            HPDF_Page_TextOut(page, left + 60, top - 60, sheet.title.c_str());
            HPDF_Page_SetRGBFill(page, 0, 0, 0);
            HPDF_Page_SetFontAndSize(page, bold, 14);
            HPDF_Page_TextOut(page, left + 120, top - 85, sheet.subtitle.c_str());
        }
        HPDF_Page_SetRGBFill(page, 1, 1, 1);
        HPDF_Page_SetFontAndSize(page, bold, sheet.headerSize);
        for (std::size_t c = 0; c < sheet.header.size(); ++c)
            HPDF_Page_TextOut(page, left + 6 + column * float(c), firstRow + 6, sheet.header[c].c_str());
        HPDF_Page_SetFontAndSize(page, regular, sheet.cellSize);
        bool white = true;
        for (std::size_t r = 0; r < count; ++r) {
            const Line& line = sheet.lines[next + r];
            const float y = firstRow - rowHeight * float(r + 1) + (rowHeight - sheet.cellSize) / 2;
            if (line.band != white) {
                HPDF_Page_SetRGBFill(page, line.band ? 1.f : 0.f, line.band ? 1.f : 0.f, line.band ? 1.f : 0.f);
                white = line.band;
            }
            for (std::size_t c = 0; c < line.cells.size(); ++c)
                HPDF_Page_TextOut(page, left + 6 + column * float(c), y, line.cells[c].c_str());
        }
        HPDF_Page_SetRGBFill(page, 0, 0, 0);
        HPDF_Page_SetFontAndSize(page, regular, 10);
        HPDF_Page_TextOut(page, left, 22, footer.c_str());
        const std::string number = "Page " + std::to_string(p + 1) + "/" + std::to_string(pages);
        HPDF_Page_TextOut(page, left + width - HPDF_Page_TextWidth(page, number.c_str()), 22, number.c_str());
        HPDF_Page_EndText(page);
        // The grid, drawn last.
        const float tableBottom = firstRow - rowHeight * float(count);
        HPDF_Page_SetRGBStroke(page, 0, 0, 0);
        HPDF_Page_SetLineWidth(page, 1);
        for (std::size_t c = 0; c <= sheet.header.size(); ++c) {
            HPDF_Page_MoveTo(page, left + column * float(c), tableTop);
            HPDF_Page_LineTo(page, left + column * float(c), tableBottom);
        }
        for (std::size_t r = 0; r <= count + 1; ++r) {
            const float y = tableTop - (r == 0 ? 0 : headerHeight + rowHeight * float(r - 1));
            HPDF_Page_MoveTo(page, left, y);
            HPDF_Page_LineTo(page, left + width, y);
        }
        HPDF_Page_Stroke(page);
        if (last) {
            // The summary box: its fill, its border, "Résumé" and the lines.
            const float boxTop = tableBottom - 20, boxHeight = 40 + 18 * float(sheet.summary.size());
            if (alpha) {
                HPDF_Page_GSave(page);
                HPDF_Page_SetExtGState(page, alpha);
                HPDF_Page_SetRGBFill(page, 0.12f, 0.23f, 0.54f);
                HPDF_Page_Rectangle(page, left, boxTop - boxHeight, width, boxHeight);
                HPDF_Page_Fill(page);
                HPDF_Page_GRestore(page);
            }
            HPDF_Page_SetRGBStroke(page, 0.05f, 0.28f, 0.63f);
            HPDF_Page_Rectangle(page, left, boxTop - boxHeight, width, boxHeight);
            HPDF_Page_Stroke(page);
            HPDF_Page_BeginText(page);
            HPDF_Page_SetRGBFill(page, 0.05f, 0.28f, 0.63f);
            HPDF_Page_SetFontAndSize(page, bold, 14);
            HPDF_Page_TextOut(page, left + 15, boxTop - 28, "R\xE9sum\xE9");
            HPDF_Page_SetRGBFill(page, 0, 0, 0);
            HPDF_Page_SetFontAndSize(page, regular, 12);
            for (std::size_t i = 0; i < sheet.summary.size(); ++i)
                HPDF_Page_TextOut(page, left + 15, boxTop - 48 - 18 * float(i), sheet.summary[i].c_str());
            HPDF_Page_EndText(page);
        }
        next += count;
    }
    if (failed == HPDF_OK) HPDF_SaveToStream(doc);
    HPDF_UINT32 size = failed == HPDF_OK ? HPDF_GetStreamSize(doc) : 0;
    std::string out(size, '\0');
    if (failed == HPDF_OK) HPDF_ReadFromStream(doc, reinterpret_cast<HPDF_BYTE*>(out.data()), &size);
    HPDF_Free(doc);
    if (failed != HPDF_OK) throw std::runtime_error("the floor's document failed: libharu error " + std::to_string(failed));
    return out;
}

// Writes the bytes as the app saves a file: a temporary file beside the target, synced, renamed over it.
inline void writeFile(const std::string& path, const std::string& bytes) {
    const std::string temporary = path + ".part";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    bool ok = fd >= 0 && ::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
    ok = fd >= 0 && ::fsync(fd) == 0 && ok;
    if (fd >= 0) ::close(fd);
    if (!ok || std::rename(temporary.c_str(), path.c_str()) != 0) throw std::runtime_error("the floor's write failed");
}

// For the benches: `folder` as the user's downloads folder (through the desktop's user-dirs.dirs), where the
// app saves its reports; false when the app would not save there.
inline bool useAsDownloads(const QString& folder) {
    QFile dirs(folder + QStringLiteral("/user-dirs.dirs"));
    if (!dirs.open(QIODevice::WriteOnly)) return false;
    dirs.write("XDG_DOWNLOAD_DIR=\"" + folder.toUtf8() + "\"\n");
    dirs.close();
    qputenv("XDG_CONFIG_HOME", folder.toUtf8());
    return downloadsFolder() == QDir::cleanPath(folder);
}

}  // namespace tavrin::bench::bare

#pragma once
// Reading a PDF back with poppler's tools (pdftotext, pdfinfo, pdffonts, pdftoppm): its text page by page,
// its page count, its fonts, where its words are, and a page rendered to a PNG file.
#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QRectF>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryFile>

namespace tavrin::test {

class PdfFile {
public:
    explicit PdfFile(const QByteArray& bytes) : m_file(QStringLiteral("/tmp/tavrin-pdf-XXXXXX.pdf")) {
        if (m_file.open()) {
            m_file.write(bytes);
            m_file.flush();
        }
    }
    QString path() const { return m_file.fileName(); }

    // The text of page `page` (1-based; 0: every page), as pdftotext writes it without layout.
    QString text(int page = 0) const {
        QStringList args;
        if (page > 0) args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
        args << QStringLiteral("-enc") << QStringLiteral("UTF-8") << path() << QStringLiteral("-");
        return run(QStringLiteral("pdftotext"), args);
    }
    // The same with every run of blanks and line breaks as one blank.
    QString flatText(int page = 0) const { return text(page).simplified(); }

    int pageCount() const {
        const QString info = run(QStringLiteral("pdfinfo"), {path()});
        const auto m = QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption).match(info);
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    }
    // The page size as pdfinfo gives it ("595.28 x 841.89 pts (A4)").
    QString pageSize() const {
        const QString info = run(QStringLiteral("pdfinfo"), {path()});
        const auto m = QRegularExpression(QStringLiteral("^Page size:\\s+(.*)$"), QRegularExpression::MultilineOption).match(info);
        return m.hasMatch() ? m.captured(1).trimmed() : QString();
    }
    // The names of the fonts used, and whether each is embedded ("Helvetica-Bold no").
    QStringList fonts() const {
        const QStringList lines = run(QStringLiteral("pdffonts"), {path()}).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QStringList out;
        for (qsizetype i = 2; i < lines.size(); ++i) {
            const QStringList cols = lines.at(i).simplified().split(QLatin1Char(' '));
            if (cols.size() >= 4) out << cols.first() + QLatin1Char(' ') + cols.at(cols.size() - 5);
        }
        return out;
    }

    struct Word {
        int page;
        QString text;
        QRectF box;  // in points, from the top left of the page
    };
    QList<Word> words() const {
        const QString html = run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-enc"),
                                                               QStringLiteral("UTF-8"), path(), QStringLiteral("-")});
        QList<Word> out;
        int page = 0;
        static const QRegularExpression tag(QStringLiteral(
            "<page |<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>"));
        for (auto it = tag.globalMatch(html); it.hasNext();) {
            const auto m = it.next();
            if (m.captured(0).startsWith(QStringLiteral("<page"))) {
                ++page;
                continue;
            }
            const double x0 = m.captured(1).toDouble(), y0 = m.captured(2).toDouble();
            out.append({page, m.captured(5), QRectF(x0, y0, m.captured(3).toDouble() - x0, m.captured(4).toDouble() - y0)});
        }
        return out;
    }

    // Page `page` as a PNG at `dpi`, written to `pngPath`; whether it worked.
    bool render(int page, const QString& pngPath, int dpi = 80) const {
        QString base = pngPath;
        if (base.endsWith(QStringLiteral(".png"))) base.chop(4);
        QProcess p;
        p.start(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QString::number(dpi),
                                            QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                            QString::number(page), QStringLiteral("-singlefile"), path(), base});
        return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

    static QString run(const QString& program, const QStringList& args) {
        QProcess p;
        p.start(program, args);
        if (!p.waitForFinished(60000)) return QString();
        return QString::fromUtf8(p.readAllStandardOutput());
    }

private:
    mutable QTemporaryFile m_file;
};

}  // namespace tavrin::test

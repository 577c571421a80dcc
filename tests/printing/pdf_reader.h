#pragma once

// Reads a PDF back through poppler's tools: the words with their boxes
// (pdftotext -bbox), the page count and size (pdfinfo), the embedded fonts
// (pdffonts).

#include <QList>
#include <QProcess>
#include <QRectF>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace qtest {

struct PdfWord
{
    int page = 0; // from 1
    QString text;
    QRectF box; // points, from the page's top-left corner
};

inline QString run_tool(const QString &program, const QStringList &arguments)
{
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

inline QList<PdfWord> pdf_words(const QString &path)
{
    QList<PdfWord> words;
    const QString html = run_tool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    static const QRegularExpression token(
        QStringLiteral("<page |<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>"));
    int page = 0;
    for (auto it = token.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(0).startsWith(QLatin1String("<page"))) {
            ++page;
            continue;
        }
        PdfWord w;
        w.page = page;
        w.text = m.captured(5).replace(QLatin1String("&amp;"), QLatin1String("&"))
                     .replace(QLatin1String("&lt;"), QLatin1String("<"))
                     .replace(QLatin1String("&gt;"), QLatin1String(">"));
        w.box = QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                       QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()));
        words.append(w);
    }
    return words;
}

// The text of one page (or all pages for 0) without any whitespace. Blanks
// set in some embedded subsets come back as control characters; they go too.
inline QString pdf_text(const QString &path, int page = 0)
{
    QStringList args;
    if (page > 0)
        args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
    args << path << QStringLiteral("-");
    QString text = run_tool(QStringLiteral("pdftotext"), args);
    QString out;
    for (QChar c : std::as_const(text)) {
        if (!c.isSpace() && c.category() != QChar::Other_Control)
            out.append(c);
    }
    return out;
}

inline QString pdf_info(const QString &path, const QString &field)
{
    const QString info = run_tool(QStringLiteral("pdfinfo"), {path});
    for (const QString &line : info.split(u'\n')) {
        if (line.startsWith(field + QLatin1Char(':')))
            return line.mid(field.size() + 1).trimmed();
    }
    return QString();
}

inline int pdf_pages(const QString &path)
{
    return pdf_info(path, QStringLiteral("Pages")).toInt();
}

inline QString pdf_fonts(const QString &path)
{
    return run_tool(QStringLiteral("pdffonts"), {path});
}

// The first word of exactly this text (on a page, or any page for 0).
inline const PdfWord *find_word(const QList<PdfWord> &words, const QString &text, int page = 0)
{
    for (const PdfWord &w : words) {
        if (w.text == text && (page == 0 || w.page == page))
            return &w;
    }
    return nullptr;
}

} // namespace qtest

#pragma once

// What stands where on a PDF's pages: the words grouped into lines, and a
// page as a picture (pdftoppm).

#include "pdf_reader.h"

#include <QFile>
#include <algorithm>
#include <QImage>
#include <QProcess>
#include <QString>

namespace qtest {

// The lines of every page, top to bottom, each line's words left to right
// joined without whitespace: words whose vertical middles lie within 2 pt
// of each other share a line.
inline QStringList pdf_lines(const QString &path)
{
    QList<PdfWord> words = pdf_words(path);
    std::stable_sort(words.begin(), words.end(), [](const PdfWord &a, const PdfWord &b) {
        if (a.page != b.page)
            return a.page < b.page;
        return a.box.center().y() < b.box.center().y();
    });
    QStringList lines;
    for (qsizetype i = 0; i < words.size();) {
        QList<PdfWord> line{words.at(i)};
        qsizetype j = i + 1;
        while (j < words.size() && words.at(j).page == words.at(i).page
               && words.at(j).box.center().y() - words.at(i).box.center().y() < 2)
            line.append(words.at(j++));
        std::stable_sort(line.begin(), line.end(),
                         [](const PdfWord &a, const PdfWord &b) { return a.box.left() < b.box.left(); });
        QString text;
        // Blanks set in some embedded subsets come back as control
        // characters; they go with the whitespace.
        for (const PdfWord &w : std::as_const(line)) {
            for (QChar c : w.text) {
                if (!c.isSpace() && c.category() != QChar::Other_Control)
                    text.append(c);
            }
        }
        text.replace(QLatin1String("&apos;"), QLatin1String("'")).replace(QLatin1String("&quot;"), QLatin1String("\""));
        lines.append(text);
        i = j;
    }
    return lines;
}

// Page `page` (from 1) at `dpi` dots an inch; null when pdftoppm fails.
inline QImage pdf_page_image(const QString &path, int page, int dpi = 72)
{
    const QString stem = path + QStringLiteral(".page%1").arg(page);
    QProcess p;
    p.start(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-singlefile"), QStringLiteral("-r"),
                                         QString::number(dpi), QStringLiteral("-f"), QString::number(page),
                                         QStringLiteral("-l"), QString::number(page), path, stem});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    QImage image(stem + QStringLiteral(".png"));
    QFile::remove(stem + QStringLiteral(".png"));
    return image;
}

// The colour at a point given in millimetres from the page's top-left corner.
inline QColor pixel_at_mm(const QImage &image, int dpi, double xMm, double yMm)
{
    const int x = int(xMm / 25.4 * dpi);
    const int y = int(yMm / 25.4 * dpi);
    if (!image.valid(x, y))
        return {};
    return image.pixelColor(x, y);
}

} // namespace qtest

#pragma once

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <vector>

namespace lumora::test {

// One word of a PDF page as `pdftotext -bbox` reads it, in centimetres from the page's top-left
// corner.
struct PdfWord
{
    int page = 0; // from 1
    QString text;
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
};

constexpr double kPointsPerCm = 72.0 / 2.54;

// Every word of every page of `pdf`; empty when the file cannot be read.
inline std::vector<PdfWord> pdfWords(const QString &pdf)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {};
    const QString html = QString::fromUtf8(process.readAllStandardOutput());
    static const QRegularExpression pageOrWord(
        QStringLiteral("<page |<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" "
                       "yMax=\"([0-9.]+)\">([^<]*)</word>"));
    std::vector<PdfWord> words;
    int page = 0;
    for (auto match = pageOrWord.globalMatch(html); match.hasNext();) {
        const auto found = match.next();
        if (found.captured(0).startsWith(QStringLiteral("<page"))) {
            ++page;
            continue;
        }
        words.push_back({page,
                         found.captured(5),
                         found.captured(1).toDouble() / kPointsPerCm,
                         found.captured(2).toDouble() / kPointsPerCm,
                         found.captured(3).toDouble() / kPointsPerCm,
                         found.captured(4).toDouble() / kPointsPerCm});
    }
    return words;
}

// The pages of `pdf`, or -1 when it cannot be read.
inline int pdfPageCount(const QString &pdf)
{
    QProcess process;
    process.start(QStringLiteral("pdfinfo"), {pdf});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return -1;
    static const QRegularExpression pages(QStringLiteral("Pages:\\s+(\\d+)"));
    const auto match = pages.match(QString::fromUtf8(process.readAllStandardOutput()));
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

// The first word that is exactly `text` (or starts with it, when `prefix`), or nullptr.
inline const PdfWord *findWord(const std::vector<PdfWord> &words,
                               const QString &text,
                               bool prefix = false)
{
    for (const PdfWord &word : words) {
        if (prefix ? word.text.startsWith(text) : word.text == text)
            return &word;
    }
    return nullptr;
}

} // namespace lumora::test

/*
 * Writes the words of PDF pages as lines of text and reads them back. The order is fixed: the
 * header, a PAGES line with the count, then for each page a PAGE line with its size and its W
 * lines, and END last. parse() gives nothing at the first line that breaks this order, so a caller
 * does not get part of a document. pageCount() needs only the first two lines and also serves
 * output whose pages are not wanted.
 */
#include "pdf/PdfWords.h"

#include <QList>

#include <cmath>

using namespace Qt::StringLiterals;

namespace tallyfox::pdfwords {

namespace {

const QByteArray headerText = QByteArrayLiteral("TALLYFOX-PDF-WORDS 1");

// Infinity and NaN go out as 0, because readNumber() refuses them and a single one would cost the
// whole document.
QByteArray number(double value)
{
    return QByteArray::number(std::isfinite(value) ? value : 0.0, 'g', 10);
}

// Keeps a word on one line, since a line end closes the record. The backslash is doubled, so that
// a real backslash before an "n" does not come back as a line end. Going byte by byte is sound in
// UTF-8, where the bytes of longer characters do not equal these three.
QByteArray escaped(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    out.reserve(utf8.size());
    for (const char c : utf8) {
        if (c == '\\')
            out.append("\\\\");
        else if (c == '\n')
            out.append("\\n");
        else if (c == '\r')
            out.append("\\r");
        else
            out.append(c);
    }
    return out;
}

// Reverses escaped(): after a backslash, "n" and "r" become line ends and another byte stands for
// itself. A single backslash at the very end is kept. Decoding waits until the bytes are complete.
QString unescaped(QByteArrayView text)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\' && i + 1 < text.size()) {
            const char next = text[++i];
            out.append(next == 'n' ? '\n' : next == 'r' ? '\r' : next);
        } else {
            out.append(c);
        }
    }
    return QString::fromUtf8(out);
}

std::optional<double> readNumber(QByteArrayView text)
{
    bool ok = false;
    const double value = text.toByteArray().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// The first `count` blank-separated fields of a line, and the rest after them.
bool split(QByteArrayView line, int count, QList<QByteArrayView>& fields, QByteArrayView& rest)
{
    fields.clear();
    qsizetype at = 0;
    for (int i = 0; i < count; ++i) {
        const qsizetype blank = line.indexOf(' ', at);
        if (blank < 0) {
            // The line may end with the last field wanted: "PAGE 595 842" with a count of 3 gives
            // three fields and an empty rest. Ending sooner fails.
            if (i + 1 != count)
                return false;
            fields.append(line.sliced(at));
            rest = QByteArrayView();
            return true;
        }
        fields.append(line.sliced(at, blank - at));
        at = blank + 1;
    }
    // The rest keeps its blanks: "W 1 2 3 4 a b" with a count of 5 leaves "a b".
    rest = line.sliced(at);
    return true;
}

} // namespace

QByteArray header()
{
    return headerText + '\n';
}

QByteArray pagesLine(int count)
{
    return "PAGES " + QByteArray::number(count) + '\n';
}

QByteArray pageLine(double width, double height)
{
    return "PAGE " + number(width) + ' ' + number(height) + '\n';
}

QByteArray wordLine(const PdfWord& word)
{
    return "W " + number(word.x) + ' ' + number(word.y) + ' ' + number(word.width) + ' ' +
           number(word.height) + ' ' + escaped(word.text) + '\n';
}

QByteArray endLine()
{
    return QByteArrayLiteral("END\n");
}

// The second line may lack its line end. A negative count, or one too large for an int, gives
// nothing.
std::optional<int> pageCount(QByteArrayView output)
{
    const qsizetype headerEnd = output.indexOf('\n');
    if (headerEnd < 0 || output.first(headerEnd) != headerText)
        return std::nullopt;
    const QByteArrayView rest = output.sliced(headerEnd + 1);
    const qsizetype end = rest.indexOf('\n');
    const QByteArrayView line = end < 0 ? rest : rest.first(end);
    if (!line.startsWith("PAGES "))
        return std::nullopt;
    bool ok = false;
    const int count = line.sliced(6).toByteArray().toInt(&ok);
    if (!ok || count < 0)
        return std::nullopt;
    return count;
}

std::optional<std::vector<PdfPage>> parse(QByteArrayView output, int maximumPages)
{
    const std::optional<int> count = pageCount(output);
    // Checked before reserve(), so a huge count cannot ask for memory beyond the limit.
    if (!count || *count > maximumPages)
        return std::nullopt;
    std::vector<PdfPage> pages;
    pages.reserve(static_cast<std::size_t>(*count));
    bool ended = false;
    QList<QByteArrayView> fields;
    QByteArrayView rest;
    qsizetype at = output.indexOf('\n') + 1;
    // Without a line end here indexOf() gives -1 and `at` becomes 0; the loop is skipped, and the
    // missing END gives nothing.
    at = output.indexOf('\n', at) + 1; // after the "PAGES" line
    while (at > 0 && at < output.size()) {
        const qsizetype end = output.indexOf('\n', at);
        if (end < 0)
            return std::nullopt; // cut off
        const QByteArrayView line = output.sliced(at, end - at);
        at = end + 1;
        // Nothing may follow END, not even an empty line.
        if (ended)
            return std::nullopt;
        if (line == "END") {
            ended = true;
        } else if (line.startsWith("PAGE ")) {
            // A fourth field or a page beyond the announced count ends the parsing.
            if (!split(line, 3, fields, rest) || !rest.isEmpty() || static_cast<int>(pages.size()) >= *count)
                return std::nullopt;
            const std::optional<double> width = readNumber(fields[1]);
            const std::optional<double> height = readNumber(fields[2]);
            if (!width || !height)
                return std::nullopt;
            pages.push_back({*width, *height, {}});
        } else if (line.startsWith("W ")) {
            // A word belongs to the last PAGE line, so one before the first page is refused. Its
            // text may be empty.
            if (pages.empty() || !split(line, 5, fields, rest))
                return std::nullopt;
            PdfWord word;
            const std::optional<double> x = readNumber(fields[1]);
            const std::optional<double> y = readNumber(fields[2]);
            const std::optional<double> width = readNumber(fields[3]);
            const std::optional<double> height = readNumber(fields[4]);
            if (!x || !y || !width || !height)
                return std::nullopt;
            word.x = *x;
            word.y = *y;
            word.width = *width;
            word.height = *height;
            word.text = unescaped(rest);
            pages.back().words.push_back(std::move(word));
        } else {
            return std::nullopt;
        }
    }
    // A missing END means that the output stopped early. Too many pages were refused in the loop,
    // so this catches too few.
    if (!ended || static_cast<int>(pages.size()) != *count)
        return std::nullopt;
    return pages;
}

} // namespace tallyfox::pdfwords

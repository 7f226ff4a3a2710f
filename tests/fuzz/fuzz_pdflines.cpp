// Feeds arbitrary word boxes to the line rebuilding of PDF text (pdflines::rebuild), the words
// a hostile or broken PDF may give the reader: any positions and sizes (also not a number,
// infinite, negative, far off the page), any text (control characters, line ends, ligatures),
// on one to four pages; then the rebuilt text to the extraction engine, as the session reads it.
//
// The first byte chooses the page count and their heights; then each word takes nine bytes (its
// page, x and y as 16-bit numbers, width, height, a byte that sometimes makes a value one no page
// has, and its text's length) and its text in UTF-8.
#include "FuzzSupport.h"

#include "core/base/MacRoman.h"
#include "core/informat/Extract.h"
#include "core/informat/PdfLines.h"
#include "core/scan/FormatKeys.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

using namespace tallyfox;

namespace {

double odd(std::uint8_t which, double value)
{
    switch (which % 16) {
    case 1:
        return std::numeric_limits<double>::quiet_NaN();
    case 2:
        return std::numeric_limits<double>::infinity();
    case 3:
        return -value;
    case 4:
        return value * 1e7;
    default:
        return value;
    }
}

std::uint16_t take16(fuzz::Settings& settings)
{
    const std::uint16_t high = settings.take();
    return static_cast<std::uint16_t>(high << 8 | settings.take());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::useOwnStore();
    fuzz::fixClock();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Settings settings{data, size};
    const std::uint8_t shape = settings.take();
    std::vector<PdfPage> pages(1 + shape % 4);
    for (PdfPage& page : pages) {
        page.width = 595;
        page.height = shape & 0x80 ? 842 : 300;
    }
    qsizetype words = 0;
    qsizetype characters = 0;
    while (settings.size >= 9) {
        PdfPage& page = pages[settings.take() % pages.size()];
        const double x = take16(settings) / 64.0;
        const double y = take16(settings) / 64.0;
        const double width = settings.take() / 2.0;
        const double height = settings.take() / 8.0;
        const std::uint8_t which = settings.take();
        const std::size_t length = std::min<std::size_t>(settings.take() % 24, settings.size);
        const QString text =
            QString::fromUtf8(reinterpret_cast<const char*>(settings.data), qsizetype(length));
        settings.data += length;
        settings.size -= length;
        page.words.push_back({text, odd(which, x), odd(which >> 4, y), odd(which >> 2, width), height});
        ++words;
        characters += text.size();
    }

    const QString text = pdflines::rebuild(pages);
    // (Text may still come out empty when every line repeats as a footer does.)
    fuzz::require(pdflines::hasText(pages) || text.isEmpty());
    fuzz::require(text.isEmpty() || text.endsWith(QChar(u'\n')));
    // No character that the engine would take for a separator it was not meant to be: only
    // blanks, tabs (each before at least two blanks, never starting a line) and line ends.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        fuzz::require(c == u'\n' || c == u'\t' || !(c.category() == QChar::Other_Control));
        fuzz::require(c != u'\r');
        if (c == u'\t') {
            fuzz::require(i > 0 && text.at(i - 1) != u'\n');
            fuzz::require(i + 2 < text.size() && text.at(i + 1) == u' ' && text.at(i + 2) == u' ');
        }
    }
    // Bounded by what it was given, whatever the positions say: no gap or indentation is more
    // than a hundred and twenty blanks.
    fuzz::require(text.size() <= 4 * characters + 250 * (words + 1));

    // The text as the session reads it.
    const QByteArray bytes = "\n" + toMacRoman(text);
    for (const QString& kind : {fieldkind::multipleBlanks, fieldkind::columns}) {
        const InputFormatRecord format{{informat::name, QStringLiteral("PDF")},
                                       {informat::fields, kind},
                                       {informat::dateDelimiter, QStringLiteral("/")},
                                       {informat::dateStart, QStringLiteral("\n")},
                                       {informat::dateEnd, QStringLiteral("\t")},
                                       {informat::oneTransactionPerLine, (shape & 0x40) != 0}};
        Extract extract;
        if (!extract.parseTransactionsForCString(bytes.constData(), format))
            continue;
        while (extract.nextTransactionUsingFormat(format, QDate(1900, 1, 1), QDate(2099, 12, 31)))
            ;
    }
    return 0;
}

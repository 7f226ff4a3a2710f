#include "core/informat/PdfLines.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <optional>

namespace tallyfox::pdflines {

namespace {

// Coordinates beyond this are no page's (PDF pages are at most 14,400 points wide).
constexpr double largestCoordinate = 1e6;
// No gap or indentation becomes more blanks than this, whatever the file says.
constexpr int mostBlanks = 120;
// A gap wider than this many characters ends a cell.
constexpr double cellGapInCharacters = 1.5;
// How far (in characters) a wrapped line may start from the cell it continues.
constexpr double wrapAlignment = 0.75;
// Lines on one page whose baselines are this close (in points) are at the same height.
constexpr double sameHeightTolerance = 2.0;
// The parts of a page, from its top and bottom, where headers and footers stand.
constexpr double headerBand = 0.15;
constexpr double footerBand = 0.12;

struct Word {
    QString text;
    double x0 = 0;
    double x1 = 0;
    double base = 0;
    double height = 0;
};

struct Cell {
    QString text;
    double x0 = 0;
    double x1 = 0;
};

struct Line {
    std::vector<Cell> cells;
    double base = 0;
    double bottom = 0; // the baseline of its last wrapped line
    double height = 0; // of its tallest word
};

// A rendered line of a page, with what the repetition check needs.
struct PageLine {
    QString text;
    double base = 0;
    double bottom = 0;
    double height = 0;
    bool severalCells = false;
    bool kept = true;
};

bool usable(double value)
{
    return std::isfinite(value) && std::abs(value) <= largestCoordinate;
}

// A word's text on one line of its own: no line ends, tabs or runs of blanks inside it, which
// would read as separators; and the characters a web page would hold, not the typesetter's
// (the ligature "ﬁ" is "fi", a no-break space a blank).
QString cleanText(const QString& text)
{
    QString clean;
    clean.reserve(text.size());
    for (const QChar c : text.normalized(QString::NormalizationForm_KC)) {
        const bool control = c.category() == QChar::Other_Control || c.category() == QChar::Other_Format;
        clean.append(c.isSpace() || control ? QChar(u' ') : c);
    }
    return clean.simplified();
}

std::vector<Word> usableWords(const PdfPage& page)
{
    std::vector<Word> words;
    words.reserve(page.words.size());
    for (const PdfWord& w : page.words) {
        if (!usable(w.x) || !usable(w.y) || !usable(w.width) || !usable(w.height) || w.width < 0 ||
            w.height < 0)
            continue;
        QString text = cleanText(w.text);
        if (text.isEmpty())
            continue;
        words.push_back({std::move(text), w.x, w.x + w.width, w.y + w.height, w.height});
    }
    return words;
}

double median(std::vector<double> values, double fallback)
{
    if (values.empty())
        return fallback;
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// The width of a character, from the words of every page: the measure of the blanks.
double characterWidth(const std::vector<std::vector<Word>>& pages)
{
    std::vector<double> widths;
    for (const std::vector<Word>& words : pages) {
        for (const Word& w : words) {
            if (w.x1 > w.x0)
                widths.push_back((w.x1 - w.x0) / static_cast<double>(w.text.size()));
        }
    }
    // A file of words without width still gets a measure; one of absurd widths is held to a
    // sensible one, so that no gap becomes more than mostBlanks.
    return std::clamp(median(std::move(widths), 5.0), 0.25, 100.0);
}

// Words on one baseline, each line's words left to right, cut into cells.
std::vector<Line> linesOf(std::vector<Word> words, double charWidth)
{
    std::vector<double> heights;
    heights.reserve(words.size());
    for (const Word& w : words)
        heights.push_back(w.height);
    const double tolerance = std::max(1.0, 0.3 * median(std::move(heights), 10.0));

    std::stable_sort(words.begin(), words.end(),
                     [](const Word& a, const Word& b) { return a.base < b.base; });
    std::vector<Line> lines;
    std::size_t start = 0;
    while (start < words.size()) {
        std::size_t end = start + 1;
        while (end < words.size() && words[end].base - words[start].base <= tolerance)
            ++end;
        std::vector<Word> lineWords(
            std::make_move_iterator(words.begin() + static_cast<std::ptrdiff_t>(start)),
            std::make_move_iterator(words.begin() + static_cast<std::ptrdiff_t>(end)));
        std::stable_sort(lineWords.begin(), lineWords.end(),
                         [](const Word& a, const Word& b) { return a.x0 < b.x0; });
        Line line;
        line.base = lineWords.front().base;
        line.bottom = line.base;
        for (const Word& w : lineWords) {
            line.height = std::max(line.height, w.height);
            if (line.cells.empty() || w.x0 - line.cells.back().x1 > cellGapInCharacters * charWidth) {
                line.cells.push_back({w.text, w.x0, w.x1});
            } else {
                Cell& cell = line.cells.back();
                cell.text += u' ' + w.text;
                cell.x1 = std::max(cell.x1, w.x1);
            }
        }
        lines.push_back(std::move(line));
        start = end;
    }
    return lines;
}

// The cell of `row` that a one-cell line just below continues: not the first (a row's first
// cell, its date, does not wrap), starting where the line starts and leaving room for the next.
std::optional<std::size_t> continuedCell(const Line& row, const Line& line, double charWidth)
{
    if (row.cells.size() < 2 || line.cells.size() != 1 || line.height > 1.2 * row.height)
        return std::nullopt;
    const Cell& piece = line.cells.front();
    for (std::size_t i = 1; i < row.cells.size(); ++i) {
        const Cell& cell = row.cells[i];
        if (std::abs(piece.x0 - cell.x0) > wrapAlignment * charWidth)
            continue;
        if (i + 1 < row.cells.size() && piece.x1 >= row.cells[i + 1].x0)
            return std::nullopt;
        return i;
    }
    return std::nullopt;
}

// Joins wrapped cells to the row they belong to.
std::vector<Line> joinWrappedCells(std::vector<Line> lines, double charWidth)
{
    std::vector<Line> joined;
    joined.reserve(lines.size());
    bool rowOpen = false; // the last line kept can take a wrapped cell
    double lastBase = 0;
    for (Line& line : lines) {
        if (rowOpen) {
            Line& row = joined.back();
            const double distance = line.base - lastBase;
            if (distance > 0 && distance <= 1.5 * row.height) {
                if (const std::optional<std::size_t> cell = continuedCell(row, line, charWidth)) {
                    row.cells[*cell].text += u' ' + line.cells.front().text;
                    lastBase = line.base;
                    row.bottom = line.base;
                    continue;
                }
            }
        }
        rowOpen = line.cells.size() >= 2;
        lastBase = line.base;
        joined.push_back(std::move(line));
    }
    return joined;
}

struct Slot {
    const Cell* cell = nullptr; // none: a column the row leaves empty
    double x0 = 0;
};

struct Interval {
    double x0 = 0;
    double x1 = 0;
};

// The columns of a table: those of its fullest rows, where each of their columns lies clear of
// the next. None when the rows do not line up so.
std::vector<Interval> columnsOf(const std::vector<Line>& lines, std::size_t first, std::size_t last)
{
    std::size_t count = 0;
    for (std::size_t i = first; i < last; ++i)
        count = std::max(count, lines[i].cells.size());
    std::vector<Interval> columns(count, Interval{largestCoordinate, -largestCoordinate});
    for (std::size_t i = first; i < last; ++i) {
        if (lines[i].cells.size() != count)
            continue;
        for (std::size_t c = 0; c < count; ++c) {
            columns[c].x0 = std::min(columns[c].x0, lines[i].cells[c].x0);
            columns[c].x1 = std::max(columns[c].x1, lines[i].cells[c].x1);
        }
    }
    for (std::size_t c = 0; c + 1 < count; ++c) {
        if (columns[c].x1 >= columns[c + 1].x0)
            return {};
    }
    return columns;
}

// The slots of a row: its cells, with an empty slot for each column of the table it leaves
// empty between them. A cell belongs to the column it overlaps most (or the nearest), and a
// column that a cell overlaps is not empty: a long text may run into the next column. Its cells
// alone when they do not fall into the columns in order.
std::vector<Slot> slotsOf(const Line& row, const std::vector<Interval>& columns)
{
    std::vector<Slot> plain;
    for (const Cell& cell : row.cells)
        plain.push_back({&cell, cell.x0});
    if (columns.empty() || row.cells.size() >= columns.size())
        return plain;

    const auto count = static_cast<std::ptrdiff_t>(columns.size());
    const auto overlap = [&columns](const Cell& cell, std::ptrdiff_t c) {
        return std::min(cell.x1, columns[c].x1) - std::max(cell.x0, columns[c].x0);
    };
    std::vector<Slot> slots;
    std::ptrdiff_t previous = -1;
    const Cell* previousCell = nullptr;
    for (const Cell& cell : row.cells) {
        std::ptrdiff_t best = -1;
        double most = 0;
        for (std::ptrdiff_t c = 0; c < count; ++c) {
            if (overlap(cell, c) > most) {
                most = overlap(cell, c);
                best = c;
            }
        }
        if (best < 0) { // between columns, or a word without width: the nearest
            double nearest = largestCoordinate * 4;
            for (std::ptrdiff_t c = 0; c < count; ++c) {
                if (-overlap(cell, c) < nearest) {
                    nearest = -overlap(cell, c);
                    best = c;
                }
            }
        }
        if (best <= previous)
            return plain;
        if (previousCell) {
            for (std::ptrdiff_t c = previous + 1; c < best; ++c) {
                if (overlap(*previousCell, c) <= 0 && overlap(cell, c) <= 0)
                    slots.push_back({nullptr, columns[c].x0});
            }
        }
        slots.push_back({&cell, cell.x0});
        previous = best;
        previousCell = &cell;
    }
    return slots;
}

int columnOf(double x, double left, double charWidth)
{
    return static_cast<int>(std::lround(std::clamp((x - left) / charWidth, 0.0, 1e6)));
}

QString render(const std::vector<Slot>& slots, double left, double charWidth)
{
    QString text;
    int cursor = 0;
    bool first = true;
    for (const Slot& slot : slots) {
        const int target = columnOf(slot.x0, left, charWidth);
        if (first) {
            const int indent = std::min(target, mostBlanks);
            text.append(QString(indent, u' '));
            cursor = indent;
            first = false;
        } else {
            const int blanks = std::clamp(target - cursor - 1, 2, mostBlanks);
            text.append(u'\t');
            text.append(QString(blanks, u' '));
            cursor += 1 + blanks;
        }
        if (slot.cell) {
            text.append(slot.cell->text);
            cursor += static_cast<int>(slot.cell->text.size());
        }
    }
    return text;
}

// A page's lines as text: tables found (runs of lines of several cells, close one below the
// other) and their empty cells kept.
std::vector<PageLine> renderPage(const std::vector<Line>& lines, double left, double charWidth)
{
    std::vector<PageLine> rendered;
    rendered.reserve(lines.size());
    std::size_t i = 0;
    while (i < lines.size()) {
        std::size_t end = i + 1;
        if (lines[i].cells.size() >= 2) {
            while (end < lines.size() && lines[end].cells.size() >= 2 &&
                   lines[end].base - lines[end - 1].base <= 2.5 * std::max(lines[end - 1].height, 1.0))
                ++end;
        }
        const std::vector<Interval> columns =
            end - i >= 2 ? columnsOf(lines, i, end) : std::vector<Interval>();
        for (std::size_t j = i; j < end; ++j) {
            const Line& line = lines[j];
            rendered.push_back({render(slotsOf(line, columns), left, charWidth), line.base, line.bottom,
                                line.height, line.cells.size() >= 2});
        }
        i = end;
    }
    return rendered;
}

// The text by which lines count as the same: blanks and tabs as one blank, and for headers and
// footers every digit alike, so that "Page 1 of 3" and "Page 2 of 3" are one line.
QString sameText(const QString& text)
{
    return text.simplified();
}

QString sameTextButDigits(const QString& text)
{
    QString key = text.simplified();
    for (QChar& c : key) {
        if (c.isDigit())
            c = u'#';
    }
    return key;
}

bool hasDigit(const QString& text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isDigit(); });
}

// Drops the lines that repeat on most pages: headers and footers (the same text, or the same
// but for its numbers near the page's top or bottom, at the same height on most pages) and
// repeated column titles (the same cells, without a number, anywhere on most pages). A header
// stays where it first occurs; a footer goes everywhere.
void dropRepeatedLines(std::vector<std::vector<PageLine>>& pages, const std::vector<double>& pageHeights)
{
    const auto pageCount = static_cast<qsizetype>(std::count_if(
        pages.cbegin(), pages.cend(), [](const std::vector<PageLine>& lines) { return !lines.empty(); }));
    if (pageCount < 2)
        return;
    const qsizetype most = pageCount / 2 + 1;

    struct Place {
        std::size_t page;
        double base;
    };
    QHash<QString, std::vector<Place>> byText;
    QHash<QString, std::vector<Place>> byTextButDigits;
    for (std::size_t p = 0; p < pages.size(); ++p) {
        for (const PageLine& line : pages[p]) {
            byText[sameText(line.text)].push_back({p, line.base});
            byTextButDigits[sameTextButDigits(line.text)].push_back({p, line.base});
        }
    }
    // On how many pages one of `places` lies at the height `base` (any height: `anywhere`).
    const auto pagesWith = [](const std::vector<Place>& places, double base, bool anywhere) {
        std::vector<std::size_t> found;
        for (const Place& place : places) {
            if ((anywhere || std::abs(place.base - base) <= sameHeightTolerance) &&
                std::find(found.cbegin(), found.cend(), place.page) == found.cend())
                found.push_back(place.page);
        }
        return static_cast<qsizetype>(found.size());
    };

    QHash<QString, bool> seen; // headers already kept once
    for (std::size_t p = 0; p < pages.size(); ++p) {
        const double height = pageHeights[p] > 0 ? pageHeights[p] : 842.0;
        for (PageLine& line : pages[p]) {
            const bool inBand = line.base <= headerBand * height || line.base >= (1.0 - footerBand) * height;
            const bool digits = hasDigit(line.text);
            const QString key = sameText(line.text);
            bool repeated = false;
            bool footer = false;
            if (inBand || !digits) {
                if (pagesWith(byText.value(key), line.base, false) >= most ||
                    (inBand && pagesWith(byTextButDigits.value(sameTextButDigits(line.text)), line.base,
                                         false) >= most)) {
                    repeated = true;
                    footer = line.base > height / 2;
                }
            }
            if (!repeated && !digits && line.severalCells &&
                pagesWith(byText.value(key), line.base, true) >= most)
                repeated = true;
            if (!repeated)
                continue;
            const QString seenKey = inBand ? sameTextButDigits(line.text) : key;
            if (footer || seen.contains(seenKey))
                line.kept = false;
            else
                seen.insert(seenKey, true);
        }
    }
}

} // namespace

bool hasText(const std::vector<PdfPage>& pages)
{
    return std::any_of(pages.cbegin(), pages.cend(),
                       [](const PdfPage& page) { return !usableWords(page).empty(); });
}

QString rebuild(const std::vector<PdfPage>& pages)
{
    std::vector<std::vector<Word>> words;
    words.reserve(pages.size());
    double left = largestCoordinate;
    for (const PdfPage& page : pages) {
        words.push_back(usableWords(page));
        for (const Word& w : words.back())
            left = std::min(left, w.x0);
    }
    const double charWidth = characterWidth(words);

    std::vector<std::vector<PageLine>> rendered;
    std::vector<double> heights;
    rendered.reserve(pages.size());
    for (std::size_t p = 0; p < pages.size(); ++p) {
        const std::vector<Line> lines = joinWrappedCells(linesOf(std::move(words[p]), charWidth), charWidth);
        rendered.push_back(renderPage(lines, left, charWidth));
        heights.push_back(usable(pages[p].height) ? pages[p].height : 0.0);
    }
    dropRepeatedLines(rendered, heights);

    QString text;
    for (const std::vector<PageLine>& page : rendered) {
        const PageLine* previous = nullptr;
        for (const PageLine& line : page) {
            if (!line.kept)
                continue;
            if (previous &&
                line.base - previous->bottom > 2.0 * std::max({previous->height, line.height, 1.0}))
                text.append(u'\n');
            text.append(line.text);
            text.append(u'\n');
            previous = &line;
        }
    }
    return text;
}

} // namespace tallyfox::pdflines

/*
 * Runs the dialogue in which a user teaches the program an input format from a sample text,
 * through three windows. The first window's date selection becomes the format's date entries and
 * the sample is split with them; the second window's choices recut the sample table; the third
 * asks a list of questions whose answers are written into the format record kept in m_extract.
 * m_state holds what the view is to show, and show() hands it to the presenter. Steps forward
 * append a snapshot to the back stack, which back() restores. The header row of the sample, read
 * once when the questions begin, supplies proposed answers that the user confirms or overrides.
 */
#include "core/informat/FormatLearning.h"

#include "core/base/InfoPlist.h"
#include "core/base/MacRoman.h"
#include "core/base/TextEncoding.h"
#include "core/base/MessageText.h"
#include "core/informat/Formats.h"
#include "core/scan/find.h"

#include <QSet>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace tallyfox {

namespace q = learning::question;

// The tags of the first window index this list, so its order is bound to the tag constants: moving
// an entry would store another type under the same tag.
QStringList learning::typeTitles()
{
    return {formattype::investment, formattype::bank, formattype::creditCard};
}

namespace {

// A branch whose required answers the header row cannot give.
constexpr int unsupported = -1000;

bool isLineEnd(char c)
{
    // Carriage return and line feed each count alone, so a CR LF pair is two line ends; code that
    // moves from line to line skips whole runs of them.
    return c == '\n' || c == '\r';
}

// The start of the line that holds `position`.
qsizetype lineStartOf(const QByteArray& text, qsizetype position)
{
    // A position on a line end belongs to the line it closes: in "ab\ncd" position 2 answers 0,
    // and position 4 answers 3.
    qsizetype start = position;
    while (start > 0 && !isLineEnd(text.at(start - 1)))
        --start;
    return start;
}

// The line that begins at `start`, without its line end.
QByteArrayView lineAt(const QByteArray& text, qsizetype start)
{
    // The view points into `text` and is empty when `start` is on a line end or at the end of the
    // text. It must not outlive the array or a change to it.
    qsizetype end = start;
    while (end < text.size() && !isLineEnd(text.at(end)))
        ++end;
    return QByteArrayView(text).sliced(start, end - start);
}

// The nearest line before the one that begins at `lineStart` that holds more than blanks, or
// -1 when there is none.
qsizetype previousTextLine(const QByteArray& text, qsizetype lineStart)
{
    qsizetype end = lineStart;
    while (end > 0) {
        // Skips the line end before the line and any empty lines in the same run. In "H\r\n\r\nD"
        // the search from 5 moves back to 1, and the line found starts at 0.
        while (end > 0 && isLineEnd(text.at(end - 1)))
            --end;
        if (end == 0)
            return -1;
        const qsizetype start = lineStartOf(text, end - 1);
        if (!lineAt(text, start).trimmed().isEmpty())
            return start;
        // A line of blanks is passed over, and the search goes on from its start.
        end = start;
    }
    return -1;
}

QVariantList questionList(const QString& key)
{
    // A value that is not a list becomes an empty list, so callers need no check of their own.
    return infoValue(key).toList();
}

bool isYesNo(const QVariantMap& question)
{
    // One of the two answers is enough to make a yes or no question; enterAnswerList treats the
    // one without a list as "go on to the next question".
    return question.contains(q::yes) || question.contains(q::no);
}

// "SharesAfter" reads "Shares After": a blank before the key's last capital letter.
QString spacedKey(const QString& key)
{
    // The loop stops before the first letter, so a key whose one capital begins it is answered
    // unchanged.
    for (qsizetype i = key.size() - 1; i > 0; --i) {
        if (key.at(i).isUpper())
            return key.left(i) + u' ' + key.mid(i);
    }
    return key;
}

// Looks at the presence of a key and not at its value: column 0 or an empty text counts as
// answered too.
bool hasAnyOf(const InputFormatRecord& format, std::initializer_list<QString> keys)
{
    return std::any_of(keys.begin(), keys.end(),
                       [&format](const QString& key) { return format.contains(key); });
}

// arrive() and back() both decide with this whether the question about shares or price is still
// open, so the two agree on when the next OK ends the dialogue.
bool hasSharesOrPrice(const InputFormatRecord& format)
{
    return hasAnyOf(format, {informat::shares, informat::afterKey(informat::shares), informat::sharesBefore,
                             informat::price, informat::priceAfter, informat::priceBefore});
}

// A symbol identifies the security as well as a name does; with either in the format the assumed
// security is not asked for.
bool hasSecurity(const InputFormatRecord& format)
{
    return hasAnyOf(format, {informat::security, informat::securityBefore, informat::securityAfter,
                             informat::symbol, informat::symbolBefore, informat::symbolAfter});
}

// The role of the column a column question asks for, in the format as answered so far.
std::optional<ColumnRole> roleOfField(const QString& field, const InputFormatRecord& format)
{
    // Credit is left out of the table because its role depends on the other answers. Two fields
    // may share a role: both the debit and credit field and the amount field look for the column
    // of amounts.
    static const QHash<QString, ColumnRole> roles{
        {informat::description, ColumnRole::description},
        {informat::memo, ColumnRole::memo},
        {informat::check, ColumnRole::check},
        {informat::category, ColumnRole::category},
        {informat::debit, ColumnRole::debit},
        {informat::indicator, ColumnRole::indicator},
        {informat::debitCredit, ColumnRole::amount},
        {informat::type, ColumnRole::type},
        {informat::security, ColumnRole::security},
        {informat::symbol, ColumnRole::symbol},
        {informat::shares, ColumnRole::shares},
        {informat::price, ColumnRole::price},
        {informat::amount, ColumnRole::amount},
        {learning::commission, ColumnRole::commission},
    };
    if (field == informat::credit) {
        // The credit column of a debit and credit layout; otherwise the one column of amounts.
        return format.contains(informat::debit) ? ColumnRole::credit : ColumnRole::amount;
    }
    const auto found = roles.constFind(field);
    // A field without a role gets no proposal, and branchScore then counts it as one the header
    // row cannot answer.
    if (found == roles.cend())
        return std::nullopt;
    return *found;
}

} // namespace

// Both question lists are read once and kept whole. ok2() works on a copy, so walking through the
// questions does not use them up for the next run.
FormatLearning::FormatLearning(Ports& ports, FormatLearningHost host)
    : m_ports(ports), m_host(std::move(host))
{
    m_extractBankCreditCard = {questionList(learning::bankCreditCardList), 0};
    m_extractInvestment = {questionList(learning::investmentList), 0};
    m_state.first.typeTitles = learning::typeTitles();
}

// ---- Start ----

void FormatLearning::learnFromCString(const char* text, const QString& name, TextEncoding encoding)
{
    // Everything left from an earlier run is reset here, and the sample and an empty format are
    // put into m_extract before the first back entry copies that format.
    m_textEncoding = encoding;
    m_extract.setTextEncoding(encoding);
    m_expectingColumnSelection = false;
    m_questionsStack.clear();
    m_backStack.clear();
    m_formatName = name;
    // The text is copied, and a null pointer becomes an empty sample. The finders' pointers below
    // are turned into offsets in this copy.
    m_sample = QByteArray(text ? text : "");
    m_extract.setInputCsave(m_sample);
    m_extract.setFormat(InputFormatRecord());
    multipleBlankCount = -1;
    m_currentFieldMatchStatusString.clear();
    m_header = HeaderGuess();

    // The date view shows the text from the line end before the line of the earliest date.
    const char* bytes = m_sample.constData();
    long length = 0;
    // The four finders stand for the four ways of writing a date; no delimiter has been chosen
    // yet, so the earliest of all their finds decides. The length is not used here.
    const char* earliest = nonNullMin(nonNullMin(findDateSlash(bytes, &length), findDateDash(bytes, &length)),
                                      nonNullMin(findDateLong(bytes, &length), findDateDot(bytes, &length)));
    // Without a date the view starts at the beginning of the sample, and the user can still look
    // for one.
    const qsizetype datePosition = earliest ? earliest - bytes : 0;
    const qsizetype dateLine = lineStartOf(m_sample, datePosition);
    // The line end is kept in the view because ok1() needs a byte before the date. In
    // "Hdr\n01/02/2024" the date's line begins at 4 and the view at 3, so the date selected at 1
    // in the view is byte 4 of the sample.
    m_dateViewStart = dateLine > 0 ? dateLine - 1 : 0;

    // The run number is the one value carried over the reset of the state. It rises by one with
    // each start, so two runs never show the same number in succession.
    const int run = m_state.run + 1;
    m_state = FormatLearningState();
    m_state.run = run;
    m_state.first.typeTitles = learning::typeTitles();
    // Most texts are bank statements, and this version reads no investment text yet: the
    // choice starts at Bank.
    m_state.first.typeTag = learning::bankTag;
    m_state.first.match = decodeText(m_sample, m_textEncoding);
    m_state.first.date = decodeText(QByteArrayView(m_sample).sliced(m_dateViewStart), m_textEncoding);
    // A header row among the first lines identifies the layout best: it is proposed as the
    // match text.
    qsizetype lineStart = 0;
    // Looks at no more than 60 lines. Runs of line ends are skipped in one go, so empty lines
    // between others do not use up the count.
    for (int line = 0; line < 60 && lineStart < m_sample.size(); ++line) {
        const QByteArrayView text = lineAt(m_sample, lineStart);
        if (HeaderGuess::looksLikeHeaderLine(text)) {
            m_state.first.matchSelection = {lineStart, text.size()};
            break;
        }
        lineStart += text.size();
        while (lineStart < m_sample.size() && isLineEnd(m_sample.at(lineStart)))
            ++lineStart;
    }
    m_state.second = LearnSecondWindowState();
    m_state.window = LearningWindow::first;
    m_state.windowTitle = formatWithArgument(learning::firstWindowTitle, name);
    // The window and its title must be set before this, since the entry copies them. This first
    // entry stays at the bottom of the stack: back() does not remove it.
    pushBackEntry(false);
    show();
}

QString FormatLearning::typeTitle() const
{
    // A tag outside the list reads as Bank. The title answered here goes into the format as its
    // type and into the window titles.
    const QStringList titles = learning::typeTitles();
    const int tag = m_state.first.typeTag;
    return tag >= 0 && tag < titles.size() ? titles.at(tag) : formattype::bank;
}

// ---- The first window ----

void FormatLearning::selectType(int tag)
{
    if (tag < 0 || tag >= m_state.first.typeTitles.size())
        return;
    m_state.first.typeTag = tag;
    show();
}

void FormatLearning::setEuropeanDates(bool on)
{
    // The switch changes nothing in the sample yet. ok1() turns it into the format's
    // day-before-month entry, so a change made after that needs Back and OK again.
    m_state.first.europeanDatesSwitch = on;
    show();
}

void FormatLearning::setFirstLineStartsWithTransactionDate(bool on)
{
    // ok1() writes this into the format, and readHeaderRow() then looks for no header above the
    // first transaction.
    m_state.first.firstLineStartsWithTransactionDateSwitch = on;
    show();
}

// Turns the selected date into a new format, splits the sample with it, guesses the separator and
// opens the second window. A refused selection leaves the first window open and the format in
// m_extract untouched, so the user can select again.
void FormatLearning::ok1(TextSelection match, TextSelection date)
{
    if (m_state.window != LearningWindow::first)
        return;
    // The date view's selection counts characters; the sample is read by bytes, and in UTF-8 a
    // character may be several.
    if (m_textEncoding == TextEncoding::utf8) {
        // The characters before the selection and those in it are encoded again to count their
        // bytes. After "é " a date starts at character 2 but at byte 3. The clamps keep a
        // selection outside the text from reaching past the view.
        const QStringView view(m_state.first.date);
        const qsizetype from = std::clamp<qsizetype>(date.start, 0, view.size());
        const qsizetype length = std::clamp<qsizetype>(date.length, 0, view.size() - from);
        date.start = decltype(date.start)(view.first(from).toUtf8().size());
        date.length = decltype(date.length)(view.sliced(from, length).toUtf8().size());
    }
    // The view begins at m_dateViewStart in the sample, so this offset brings the selection back
    // to a position in the sample.
    const qsizetype start = m_dateViewStart + date.start;
    // Nothing selected is said as such, wherever the cursor stands.
    if (date.length <= 0) {
        sheet(learning::badDateTitle, learning::badDateNothingText);
        return;
    }
    // A date at byte 0 is refused because the byte before it is read below and stored as the
    // date's start mark.
    if (start <= 0) {
        sheet(learning::badDateTitle, learning::badDateAtStartText);
        return;
    }
    // Keeps the finders and the byte after the date within the sample.
    if (start + date.length > m_sample.size()) {
        sheet(learning::badDateTitle, learning::badDateNotJustADateText);
        return;
    }
    // The host is asked for an investment format only, and only when it supplied the check. An
    // answer of false ends the dialogue as Cancel does.
    if (m_state.first.typeTag == learning::investmentTag && m_host.checkSecurities &&
        !m_host.checkSecurities()) {
        cancel();
        return;
    }

    // The record is built from nothing at each OK, so entries from an earlier pass, left by Back,
    // do not linger in it.
    InputFormatRecord format{{informat::name, m_formatName}, {informat::formatType, typeTitle()}};
    QString matchText;
    // A selection that does not fit in the match text counts as none, and the entry is then stored
    // empty.
    if (match.length > 0 && match.start >= 0 && match.start + match.length <= m_state.first.match.size())
        matchText = m_state.first.match.mid(match.start, match.length);
    format.insert(informat::match, matchText);
    if (m_state.first.firstLineStartsWithTransactionDateSwitch)
        format.insert(informat::firstLineStartsWithTransactionDate, true);

    // The selection must be one whole date: a finder reads a date of exactly its length at its
    // first byte (a numeric date without a year has no length), read in the text itself so that
    // a date cut short by the selection is not taken for a whole one.
    const char* const selected = m_sample.constData() + start;
    struct Finder {
        const char* (*find)(const char*, long*);
        const QString& delimiter;
    };
    const Finder finders[] = {{findDateSlash, datedelimiter::slash},
                              {findDateDash, datedelimiter::dash},
                              {findDateLong, datedelimiter::longDate},
                              {findDateDot, datedelimiter::dot}};
    std::optional<QString> delimiter;
    // The first finder that fits decides the delimiter. With "01/02/20" selected out of
    // "01/02/2024" the finder reads 10 bytes against 8 selected, so the selection is refused.
    for (const Finder& finder : finders) {
        long length = 0;
        if (finder.find(selected, &length) == selected && length == date.length) {
            delimiter = finder.delimiter;
            break;
        }
    }
    // A selection that begins with a blank or tab is refused even when a finder accepted it: the
    // byte before `start` must be the one that stands directly before the date.
    if (!delimiter || *selected == ' ' || *selected == '\t') {
        sheet(learning::badDateTitle, learning::badDateNotJustADateText);
        return;
    }

    // The new format has no entry for one transaction per line, so the switch starts off to agree
    // with it and with the split below.
    m_state.second.oneTransactionPerLineSwitch = false;
    const qsizetype lineStart = lineStartOf(m_sample, start);
    // Counted from the line end itself, so a date at the very start of a line has distance 1. With
    // the line end at 20 and the date at 25 the distance is 5. The first line is treated as if a
    // line end stood before byte 0.
    m_distanceFromNewline = lineStart > 0 ? start - (lineStart - 1) : start + 1;
    // Kept for readHeaderRow(), which finds the date's column from it.
    m_dateStart = start;
    // The bytes around the date are kept as the scanners compare them: one byte each, by its
    // Mac OS Roman character, whatever the text's encoding.
    format.insert(informat::dateStart, fromMacRoman(QByteArrayView(m_sample).sliced(start - 1, 1)));
    const qsizetype after = start + date.length;
    // A date that closes the sample has no byte after it, and its end mark is stored empty.
    format.insert(informat::dateEnd, after < m_sample.size()
                                         ? fromMacRoman(QByteArrayView(m_sample).sliced(after, 1))
                                         : QString());
    format.insert(informat::dateDelimiter, *delimiter);
    if (m_state.first.europeanDatesSwitch)
        format.insert(informat::dayBeforeMonth, true);
    // The later steps read and extend the format held in m_extract, not this local record.
    m_extract.setFormat(format);

    m_extract.splitTextIntoLines(m_sample.constData(), format);
    const QList<QByteArray>& transactions = m_extract.transactionsAsLines();
    const qsizetype found = std::count_if(transactions.cbegin(), transactions.cend(),
                                          [](const QByteArray& t) { return !t.isEmpty(); });
    // A single transaction gives nothing to compare columns with, so the dialogue closes before
    // the alert is shown.
    if (found < 2) {
        finish();
        m_ports.statusAlert.title(learning::notEnoughTitle, learning::notEnoughText);
        return;
    }

    // The separator guess: pieces between tabs and line ends, per transaction.
    qsizetype fewest = -1;
    qsizetype most = 0;
    std::optional<qsizetype> commonNonEmpty;
    bool sameNonEmpty = true;
    bool blankAfterSeparator = false;
    // For each transaction this counts all pieces and those that are not empty.
    // "01/02\tShop\t5.00\n" has 4 pieces, the last one empty after the line end, and 3 that are
    // not empty.
    for (const QByteArray& transaction : transactions) {
        qsizetype pieces = 1;
        qsizetype nonEmpty = 0;
        qsizetype pieceLength = 0;
        for (qsizetype i = 0; i < transaction.size(); ++i) {
            const char c = transaction.at(i);
            if (c == '\t' || isLineEnd(c)) {
                nonEmpty += pieceLength > 0;
                pieceLength = 0;
                ++pieces;
                // Remembers a blank directly after a tab or line end in any transaction; it later
                // decides between the two guesses for texts in columns.
                if (i + 1 < transaction.size() && transaction.at(i + 1) == ' ')
                    blankAfterSeparator = true;
            } else {
                ++pieceLength;
            }
        }
        // The last piece has no separator after it, so it is counted here.
        nonEmpty += pieceLength > 0;
        fewest = fewest < 0 ? pieces : std::min(fewest, pieces);
        most = std::max(most, pieces);
        // The first transaction sets the number the others are compared with.
        if (!commonNonEmpty)
            commonNonEmpty = nonEmpty;
        else if (*commonNonEmpty != nonEmpty)
            sameNonEmpty = false;
    }
    m_maxFieldCount = most;
    // Count is guessed when the transactions agree in their non-empty pieces but differ in the
    // total: totals of 4 and 5 with 3 non-empty pieces in each lead there. Otherwise columns is
    // guessed, or initial blanks when a blank followed a separator.
    if (!sameNonEmpty || !commonNonEmpty || *commonNonEmpty == 0 || fewest == most)
        m_guessedSeparator = blankAfterSeparator ? separatortag::initialBlanks : separatortag::columns;
    else
        m_guessedSeparator = separatortag::count;
    m_state.second.fieldsTag = m_guessedSeparator;

    m_state.table.columnTitles.clear();
    // Must run before the back entry is pushed: parseFields writes the layout entries into the
    // format, and the entry copies that format.
    rebuildSampleTable();
    m_state.window = LearningWindow::second;
    m_state.windowTitle = withArguments(learning::windowTitle, {typeTitle(), m_formatName});
    pushBackEntry(false);
    show();
}

// ---- The second window ----

void FormatLearning::rebuildSampleTable()
{
    // Passes the window's choices to parseFields, which updates the format's layout entries and
    // cuts the sample again, then copies the result into the state. Calling this without show()
    // leaves the view with the old table.
    SampleTableControls controls;
    controls.oneTransactionPerLine = m_state.second.oneTransactionPerLineSwitch;
    controls.nonUScharacters = m_state.second.nonUScharactersSwitch;
    controls.separatorTag = m_state.second.fieldsTag;
    controls.distanceFromNewline = m_distanceFromNewline;
    controls.columnCount = Extract::maxShownColumns;
    controls.enclosingWidth = m_tableWidth;
    const SampleTableLayout layout = m_extract.parseFields(controls);
    m_state.table.rows = m_extract.transactionsAsFields();
    // The counter lives outside m_state, so starting a new run does not set it back, and each
    // rebuilt table has a new number.
    m_state.table.revision = ++m_revision;
    // ok3() and proposedColumnFor() refuse columns at or beyond this number.
    m_state.table.shownColumns = layout.sizedColumns;
    m_state.table.columnWidth = layout.columnWidth;
    m_state.table.selectedRow = layout.selectedRow;
}

void FormatLearning::selectSeparator(int tag)
{
    // ssv is the highest separator tag; a tag added after it would be ignored here until this
    // bound moves too.
    if (m_state.window != LearningWindow::second || tag < 0 || tag > separatortag::ssv)
        return;
    m_state.second.fieldsTag = tag;
    rebuildSampleTable();
    show();
}

void FormatLearning::setOneTransactionPerLine(bool on)
{
    if (m_state.window != LearningWindow::second)
        return;
    // Besides the split of the sample, this choice decides whether the question for the date's
    // column is asked at all, since arrive() skips it when the switch is off.
    m_state.second.oneTransactionPerLineSwitch = on;
    rebuildSampleTable();
    show();
}

void FormatLearning::setNonUScharacters(bool on)
{
    if (m_state.window != LearningWindow::second)
        return;
    // The rows are cut again at once because this switch is one of the controls parseFields reads.
    m_state.second.nonUScharactersSwitch = on;
    rebuildSampleTable();
    show();
}

void FormatLearning::setSampleTableWidth(double width)
{
    // An unchanged width is ignored, so a view that reports its width after each drawing does not
    // cause another one.
    if (width <= 0 || width == m_tableWidth)
        return;
    m_tableWidth = width;
    if (m_state.table.shownColumns > 0) {
        // The cells do not depend on the width, so the table is not cut again. A width of 624 with
        // 6 columns gives 600 / 6 = 100 points each; rounding down keeps their sum within the
        // space, and a width below 24 gives 0.
        m_state.table.columnWidth = std::max(0, int(std::floor((width - 24) / m_state.table.shownColumns)));
        show();
    }
}

// Starts the questions from the beginning with the list for the chosen type. The separator and
// layout entries are already in the format from the last rebuild.
void FormatLearning::ok2()
{
    if (m_state.window != LearningWindow::second)
        return;
    m_currentQuestionsInfo =
        m_state.first.typeTag == learning::investmentTag ? m_extractInvestment : m_extractBankCreditCard;
    m_currentQuestionsInfo.index = 0;
    m_questionsStack.clear();
    // An empty list gives an empty question here instead of an access out of range.
    m_currentQuestion = m_currentQuestionsInfo.questions.value(0).toMap();
    // One empty title for every column the table can show, because ok3() writes titles by column
    // index.
    m_state.table.columnTitles = QStringList(Extract::maxShownColumns, QString());
    resetThirdWindowFlags();
    m_state.third.securityText.text.clear();
    m_currentFieldMatchStatusString.clear();
    // Must come before arrive(), which shows the first question together with an answer proposed
    // from the header.
    readHeaderRow();
    m_state.window = LearningWindow::third;
    m_state.windowTitle = withArguments(learning::windowTitle, {typeTitle(), m_formatName});
    arrive();
    if (running())
        pushBackEntry(true);
}

// Collects what the proposals rest on: the date's column, the header's guess of the other columns,
// and the first table row after a header found inside the table. It reads the sample cut with the
// second window's choices, so it belongs after them.
void FormatLearning::readHeaderRow()
{
    m_header = HeaderGuess();
    m_headerFirstRow = 0;
    const InputFormatRecord& format = m_extract.format();
    // One transaction per line: the selected date's place in its line is its field.
    m_dateColumn = -1;
    // This is done before the returns below, so the date's column can be proposed even when no
    // header is found. A line at 100 with the date at 112 asks for the field that holds byte 12.
    if (format.contains(informat::oneTransactionPerLine)) {
        const qsizetype line = lineStartOf(m_sample, m_dateStart);
        m_dateColumn = m_extract.fieldIndexAt(lineAt(m_sample, line), m_dateStart - line);
    }
    if (format.contains(informat::firstLineStartsWithTransactionDate))
        return; // the text begins with a transaction: there is no header above it
    long length = 0;
    // Finds the first date written as the format describes, which may stand above the one the user
    // selected.
    const char* first = findDate(m_sample.constData(), &length, format);
    if (!first)
        return;
    const qsizetype dateLine = lineStartOf(m_sample, first - m_sample.constData());
    // The header row is the nearest line above the first transaction that reads as one (a title
    // or a note may stand between them), or, where dated lines of a statement's heading come
    // first, one of the first rows of the table itself.
    QByteArrayView header;
    qsizetype line = dateLine;
    // Tries up to 20 lines with text, going upwards, and stops early at the top of the sample.
    for (int above = 0; above < 20 && header.isEmpty(); ++above) {
        line = previousTextLine(m_sample, line);
        if (line < 0)
            break;
        if (HeaderGuess::looksLikeHeaderLine(lineAt(m_sample, line)))
            header = lineAt(m_sample, line);
    }
    qsizetype firstRow = 0;
    const bool onePerLine = format.contains(informat::oneTransactionPerLine);
    // Rows of the table can hold a header only when lines are transactions; otherwise every text
    // starts with a date.
    if (header.isEmpty() && onePerLine) {
        const QList<QByteArray>& texts = m_extract.transactionsAsLines();
        for (qsizetype row = 0, nonEmpty = 0; row < texts.size() && nonEmpty < 20; ++row) {
            if (texts.at(row).isEmpty())
                continue;
            ++nonEmpty;
            if (HeaderGuess::looksLikeHeaderLine(texts.at(row))) {
                header = texts.at(row);
                // The count has already been raised for the header itself, so this is the row
                // after it: a header in the third non-empty text gives 3, and rows 0 to 2 are left
                // out.
                firstRow = nonEmpty;
                break;
            }
        }
    }
    if (header.isEmpty()) {
        // Without names the marks of an indicator column still show what it is.
        m_header = HeaderGuess::read({}, m_extract.transactionsAsFields().mid(0, 200));
        return;
    }
    // Without one transaction per line the transactions begin at their dates, so many fields
    // into their lines: the header's columns before the date's describe no field.
    qsizetype offset = 0;
    // A date in the third field of its line gives 2, so the header's third cell describes the
    // table's first column.
    if (!onePerLine)
        offset = m_extract.fieldIndexAt(lineAt(m_sample, dateLine), first - m_sample.constData() - dateLine);
    // The header is cut with the same separator as the transactions, so that its cells line up
    // with their columns.
    const QStringList cells = m_extract.sampleCells(header, Extract::maxShownColumns);
    // The marks of an indicator column show in the first rows already; the rows above a header
    // among them are not transactions.
    const TextTable rows = m_extract.transactionsAsFields().mid(firstRow, 200);
    m_header = HeaderGuess::read(cells, rows, offset);
    // Rows in the guess are counted from here; proposedTextFor() adds this number to get back to
    // rows of the table.
    m_headerFirstRow = firstRow;
}

// ---- The third window ----

void FormatLearning::resetThirdWindowFlags()
{
    // The typed security text is left alone: ok2() empties it for a new round, while back() finds
    // it as the user left it.
    m_doneAfterPrompt = false;
    m_saveAssumedSecurity = false;
    m_okButton3Enabled = true;
    m_state.third.securityLabel.visible = false;
    m_state.third.securityText.visible = false;
}

// Arriving at the current question: the questions that look at the format first, then the
// question itself.
void FormatLearning::arrive()
{
    // Skips questions that the format already answers. A skip goes through nextQuestion(), which
    // calls back here, so several in a row are passed before anything is shown and none of them
    // gets a back entry.
    const InputFormatRecord& format = m_extract.format();
    // Where a transaction runs from one date to the next its text begins with its date.
    if (!format.contains(informat::oneTransactionPerLine) &&
        m_currentQuestion.value(q::field) == informat::date) {
        nextQuestion();
        return;
    }
    if (m_currentQuestion.contains(q::checkSharesOrPrice)) {
        if (hasSharesOrPrice(format)) {
            nextQuestion();
            return;
        }
        // With neither shares nor a price in the format this prompt is the last one: the next OK
        // stores the format instead of asking on.
        m_doneAfterPrompt = true;
    } else if (m_currentQuestion.contains(q::checkSecurity)) {
        if (hasSecurity(format)) {
            nextQuestion();
            return;
        }
        m_state.third.securityLabel.visible = true;
        m_state.third.securityText.visible = true;
        // OK stays off until a security is typed; securityTextChanged() turns it on.
        m_okButton3Enabled = !m_state.third.securityText.text.isEmpty();
        // Tells nextQuestion() to copy the typed text into the format when the user goes on.
        m_saveAssumedSecurity = true;
    }
    displayPrompt();
}

void FormatLearning::displayPrompt()
{
    m_state.table.selectedRow = m_state.table.rows.isEmpty() ? -1 : 0;
    m_state.third.prompt3 = m_currentQuestion.value(q::prompt).toString();
    // chooseColumn() takes a column as an answer only while this is set.
    m_expectingColumnSelection = m_currentQuestion.contains(q::field);
    m_state.third.expectingColumnSelection = m_expectingColumnSelection;
    LearnThirdWindowState& third = m_state.third;
    if (isYesNo(m_currentQuestion)) {
        third.yesButton.visible = third.noButton.visible = true;
        third.okButton3.visible = false;
        third.okButton3.enabled = false;
    } else {
        third.yesButton.visible = third.noButton.visible = false;
        // A field question with an error text must have a column, so OK is hidden and choosing a
        // column answers it. Without an error text OK stays, as the way to pass over the question.
        third.okButton3.visible =
            !(m_currentQuestion.contains(q::field) && m_currentQuestion.contains(q::error));
        third.okButton3.enabled = m_okButton3Enabled;
    }
    // Must follow the button settings above, since a proposed column makes OK visible again.
    proposeAnswer();
    show();
}

void FormatLearning::nextQuestion()
{
    // Checked first: after the last prompt nothing more is asked or saved apart from the format
    // itself.
    if (m_doneAfterPrompt) {
        formatOK();
        return;
    }
    if (m_saveAssumedSecurity) {
        // Has to happen before the next question is fetched, because arrive() looks into the
        // format to decide what it may skip.
        m_extract.format().insert(informat::assumedSecurity, m_state.third.securityText.text);
        // The field belongs to its question only.
        m_saveAssumedSecurity = false;
        m_state.third.securityLabel.visible = false;
        m_state.third.securityText.visible = false;
        m_okButton3Enabled = true;
    }
    getNextQuestion();
    arrive();
}

// Walks nested lists with a stack. When a list opened by a yes or no answer runs out, its parent
// returns with the index of the question that was answered, and the loop raises it: a parent left
// at 2 goes on with 3.
bool FormatLearning::getNextQuestion()
{
    for (;;) {
        ++m_currentQuestionsInfo.index;
        if (m_currentQuestionsInfo.index < m_currentQuestionsInfo.questions.size()) {
            m_currentQuestion = m_currentQuestionsInfo.questions.at(m_currentQuestionsInfo.index).toMap();
            return true;
        }
        if (m_questionsStack.isEmpty()) {
            // A list that ends without "Done": the question asked stays.
            m_currentQuestionsInfo = QuestionListState();
            return false;
        }
        m_currentQuestionsInfo = m_questionsStack.takeLast();
    }
}

void FormatLearning::goOn()
{
    nextQuestion();
    // The step may have ended the dialogue, and finish() has then emptied the back stack; an entry
    // pushed now would remain in it.
    if (running())
        pushBackEntry(true);
}

// A column that so far gave only label texts can still become a field, since labels and values may
// share it. Once a field's name is in the title the column is taken.
bool FormatLearning::columnFree(int column) const
{
    const QString title = m_state.table.columnTitles.value(column);
    return title.isEmpty() || title == learning::labelMark;
}

void FormatLearning::ok3(int selectedColumn, const CellSelection& selectedText)
{
    if (m_state.window != LearningWindow::third)
        return;
    const QVariantMap question = m_currentQuestion;
    // OK has no meaning for these questions; enterAnswerList() handles them.
    if (isYesNo(question))
        return; // answered by Yes or No
    if (question.contains(q::field)) {
        const QString field = question.value(q::field).toString();
        // No usable column is an answer only when the question is optional; a question with an
        // error text shows it and stays.
        if (selectedColumn < 0 || selectedColumn >= m_state.table.shownColumns) {
            if (question.contains(q::error))
                sheet(learning::noColumnSelectedTitle, question.value(q::error).toString());
            else
                goOn();
            return;
        }
        const QString title = m_state.table.columnTitles.value(selectedColumn);
        if (!columnFree(selectedColumn)) {
            sheet(learning::columnAlreadyUsedTitle,
                  formatWithArgument(learning::columnAlreadyUsedText, title));
            return;
        }
        // The number must be stored as a qint64: branchScore() recognises the columns in use by
        // that type.
        m_extract.format().insert(field, qint64(selectedColumn));
        m_state.table.columnTitles[selectedColumn] =
            title == learning::labelMark ? withArguments(learning::joinedTitles, {learning::labelMark, field})
                                         : field;
        goOn();
        return;
    }
    if (question.contains(q::fieldMatch)) {
        const QString key = question.value(q::fieldMatch).toString();
        QString text;
        if (!selectedText.isEmpty() && selectedText.row < m_state.table.rows.size()) {
            const QString cell = m_state.table.rows.at(selectedText.row).text(selectedText.column);
            text = cell.mid(selectedText.start, selectedText.length);
        }
        // Without a text the question remains open, unlike an optional field question, which is
        // passed over.
        if (text.isEmpty()) {
            if (question.contains(q::error))
                sheet(learning::noTextSelectedTitle, question.value(q::error).toString());
            return;
        }
        m_extract.format().insert(key, text);
        if (!m_currentFieldMatchStatusString.isEmpty())
            m_currentFieldMatchStatusString += learning::statusSeparator;
        m_currentFieldMatchStatusString += spacedKey(key) + u": "_s + text;
        // An untitled column gets the mark, and a field's title gets the mark in front. A title
        // that already starts with the mark stays, so several labels from one column do not repeat
        // it.
        if (selectedText.column >= 0 && selectedText.column < m_state.table.columnTitles.size()) {
            QString& title = m_state.table.columnTitles[selectedText.column];
            if (title.isEmpty())
                title = learning::labelMark;
            else if (!title.startsWith(learning::labelMark))
                title = withArguments(learning::joinedTitles, {learning::labelMark, title});
        }
        goOn();
        return;
    }
    // Checked here as well as on the button, so an empty assumed security cannot be stored by
    // another route to this method.
    if (!m_okButton3Enabled)
        return; // the assumed security is still to be typed
    // Reached for questions that ask for neither a column nor a text: a stop gives the format up,
    // a done stores it, and a plain prompt leads on.
    if (question.contains(q::stop)) {
        formatBad();
        return;
    }
    if (question.contains(q::done)) {
        formatOK();
        return;
    }
    goOn();
}

void FormatLearning::chooseColumn(int column)
{
    // Choosing a column answers a field question directly; during other questions it has no
    // effect.
    if (m_state.window == LearningWindow::third && m_expectingColumnSelection)
        ok3(column);
}

void FormatLearning::enterAnswerList(const QString& answer)
{
    if (m_state.window != LearningWindow::third || !isYesNo(m_currentQuestion))
        return;
    // An answer without questions of its own simply goes on in the present list.
    const QVariantList list = m_currentQuestion.value(answer).toList();
    if (list.isEmpty()) {
        goOn();
        return;
    }
    // The parent list is saved with its index on the question just answered, so that
    // getNextQuestion() resumes after it.
    m_questionsStack.append(m_currentQuestionsInfo);
    m_currentQuestionsInfo = {list, 0};
    m_currentQuestion = list.first().toMap();
    // A Yes list that begins with the inversion entry holds an instruction and not a prompt: it is
    // carried out at once and passed over.
    if (answer == q::yes && m_currentQuestion.contains(q::invertAmount)) {
        m_extract.format().insert(informat::invertAmount, true);
        nextQuestion();
    } else {
        arrive();
    }
    if (running())
        pushBackEntry(true);
}

void FormatLearning::yes()
{
    enterAnswerList(q::yes);
}

void FormatLearning::no()
{
    enterAnswerList(q::no);
}

void FormatLearning::securityTextChanged(const QString& text)
{
    // The text is kept in any case, but it controls OK only while the assumed security is being
    // asked for.
    m_state.third.securityText.text = text;
    if (m_saveAssumedSecurity) {
        m_okButton3Enabled = !text.isEmpty();
        m_state.third.okButton3.enabled = m_okButton3Enabled;
    }
    show();
}

// ---- Answers from the header row ----

std::optional<int> FormatLearning::proposedColumnFor(const QString& field,
                                                     const InputFormatRecord& format) const
{
    // The format is a parameter because branchScore() asks with trial answers, which decide, for
    // example, whether credit means its own column or the one column of amounts.
    std::optional<int> column;
    if (field == informat::date) {
        // The column of the date the user selected.
        if (m_dateColumn >= 0)
            column = m_dateColumn;
    } else if (const std::optional<ColumnRole> role = roleOfField(field, format)) {
        column = m_header.column(*role);
        // Every transaction needs a description: a text column named as the memo gives it when
        // none is named as the description; an investment's description names its security.
        if (!column && *role == ColumnRole::description)
            column = m_header.column(ColumnRole::memo);
        else if (!column && *role == ColumnRole::security)
            column = m_header.column(ColumnRole::description);
    }
    // A column the header names but the table does not show cannot be chosen, so it is not
    // proposed.
    if (!column || *column < 0 || *column >= m_state.table.shownColumns)
        return std::nullopt;
    return column;
}

CellSelection FormatLearning::proposedTextFor(const QString& key) const
{
    const bool debit = key == informat::debitIndicator;
    // Marks are known for the debit and credit indicators alone; other texts are left to the user.
    if (!debit && key != informat::creditIndicator)
        return {};
    const QString& mark = debit ? m_header.debitMark() : m_header.creditMark();
    const qsizetype markRow = debit ? m_header.debitMarkRow() : m_header.creditMarkRow();
    // The mark's row is counted from the first row after the header: mark row 4 with first row 3
    // is row 7 of the table.
    const qsizetype row = markRow < 0 ? -1 : markRow + m_headerFirstRow;
    const InputFormatRecord& format = m_extract.format();
    // The indicator column the user has answered goes before the one guessed from the header.
    const int column = format.contains(informat::indicator)
                           ? int(format.value(informat::indicator).toLongLong())
                           : m_header.column(ColumnRole::indicator).value_or(-1);
    if (mark.isEmpty() || row < 0 || row >= m_state.table.rows.size() || column < 0)
        return {};
    const QString cell = m_state.table.rows.at(row).text(column);
    // The mark may be part of a longer cell, so its place is looked up and just the mark is
    // selected.
    const qsizetype start = cell.indexOf(mark);
    if (start < 0)
        return {};
    return CellSelection{row, column, start, mark.size()};
}

// Whether the amounts' signs are turned round, from the signs in the column of amounts: a bank
// statement that writes some with a minus sign and some without writes money out with it; a
// card statement without a single minus sign writes its purchases as plain numbers. Otherwise
// the signs do not tell.
LearningDefaultButton FormatLearning::proposedInversion() const
{
    const InputFormatRecord& format = m_extract.format();
    // Without an amounts column or a real header there is no sound basis for reading the signs,
    // and no button is proposed.
    if (!format.contains(informat::credit) || !m_header.isHeader())
        return LearningDefaultButton::ok;
    const qsizetype column = format.value(informat::credit).toLongLong();
    const TextTable& rows = m_state.table.rows;
    int negative = 0;
    int positive = 0;
    for (qsizetype row = m_headerFirstRow; row < rows.size() && row < m_headerFirstRow + 200; ++row) {
        const QString cell = rows.at(row).cell(column).trimmed().toString();
        // Cells without a digit, such as blanks or words, say nothing about signs.
        if (cell.isEmpty() || !std::any_of(cell.cbegin(), cell.cend(), [](QChar c) { return c.isDigit(); }))
            continue;
        // "-5.00", "(5.00)" and "5.00-" count as negative and other amounts as positive; the
        // conditional picks the counter that is raised.
        ++(cell.startsWith(u'-') || cell.startsWith(u'(') || cell.endsWith(u'-') ? negative : positive);
    }
    const int tag = m_state.first.typeTag;
    if (tag == learning::bankTag && negative > 0 && positive > 0)
        return LearningDefaultButton::no;
    if (tag == learning::creditCardTag && negative == 0 && positive > 0)
        return LearningDefaultButton::yes;
    // As a default button, ok stands for no preference between Yes and No.
    return LearningDefaultButton::ok;
}

// How well the header row answers a question list: the number of answers it gives, or
// `unsupported` when the list asks for an answer it cannot give or stops.
int FormatLearning::branchScore(const QVariantList& questions, InputFormatRecord format, int depth) const
{
    // Limits how deep nested answer lists are followed; anything deeper counts as neither help nor
    // hindrance.
    if (depth > 16)
        return 0;
    // The format is this call's own copy, so trial answers reach neither the real format nor the
    // other branch.
    int score = 0;
    for (const QVariant& entry : questions) {
        const QVariantMap question = entry.toMap();
        if (question.contains(q::stop))
            return unsupported;
        // Questions after a done are never asked, so they do not count.
        if (question.contains(q::done))
            return score;
        if (question.contains(q::field)) {
            const QString field = question.value(q::field).toString();
            // arrive() skips this question under the same condition, so it must not lower the
            // score.
            if (field == informat::date && !format.contains(informat::oneTransactionPerLine))
                continue;
            const std::optional<int> column = proposedColumnFor(field, format);
            bool taken = !column || !columnFree(*column);
            // The column titles know the user's answers but not the trial ones, so the format is
            // searched for the same number too. The distance from the line end has the same type
            // but is no column: a distance of 3 must not make column 3 look taken.
            for (auto it = format.cbegin(); column && !taken && it != format.cend(); ++it)
                taken = it.value().typeId() == QMetaType::LongLong && it.value().toLongLong() == *column &&
                        it.key() != informat::distanceFromNewline;
            if (!taken) {
                format.insert(field, qint64(*column));
                ++score;
            } else if (question.contains(q::error)) {
                return unsupported;
            }
        } else if (question.contains(q::fieldMatch)) {
            const QString key = question.value(q::fieldMatch).toString();
            if (!proposedTextFor(key).isEmpty()) {
                // The presence of the key is enough for a trial; a bool also cannot be mistaken
                // for a column number in the search above.
                format.insert(key, true);
                ++score;
            } else if (question.contains(q::error)) {
                return unsupported;
            }
        } else if (isYesNo(question)) {
            // A missing or empty answer list scores 0, so the question rules the branch out only
            // when both answers do. With 3 for Yes and -1000 for No, 3 is added. Answers tried
            // inside are not carried on to the questions that follow.
            const int yesScore = question.contains(q::yes)
                                     ? branchScore(question.value(q::yes).toList(), format, depth + 1)
                                     : 0;
            const int noScore =
                question.contains(q::no) ? branchScore(question.value(q::no).toList(), format, depth + 1) : 0;
            const int best = std::max(yesScore, noScore);
            if (best == unsupported)
                return unsupported;
            score += best;
        }
    }
    return score;
}

void FormatLearning::proposeAnswer()
{
    LearnThirdWindowState& third = m_state.third;
    // Clears the last question's proposals first; a proposal left over would be shown with the
    // wrong question.
    third.proposedColumn = -1;
    third.proposedText = CellSelection();
    third.defaultButton = LearningDefaultButton::ok;
    const InputFormatRecord& format = m_extract.format();
    if (m_currentQuestion.contains(q::field)) {
        const std::optional<int> column =
            proposedColumnFor(m_currentQuestion.value(q::field).toString(), format);
        // proposedColumnFor() does not look at the titles, so a column already in use is held back
        // here.
        if (column && columnFree(*column)) {
            third.proposedColumn = *column;
            // The proposal is confirmed with OK.
            third.okButton3.visible = true;
        }
    } else if (m_currentQuestion.contains(q::fieldMatch)) {
        // The proposed text is a selection in the table, which the user can change before OK.
        third.proposedText = proposedTextFor(m_currentQuestion.value(q::fieldMatch).toString());
    } else if (m_currentQuestion.value(q::yes).toList().value(0).toMap().contains(q::invertAmount)) {
        // Tested before the general case, because the choice rests on the signs of the amounts and
        // not on how many questions the header can answer.
        third.defaultButton = proposedInversion();
    } else if (isYesNo(m_currentQuestion)) {
        const int yesScore = m_currentQuestion.contains(q::yes)
                                 ? branchScore(m_currentQuestion.value(q::yes).toList(), format, 0)
                                 : 0;
        const int noScore = m_currentQuestion.contains(q::no)
                                ? branchScore(m_currentQuestion.value(q::no).toList(), format, 0)
                                : 0;
        // The branch with more answers wins, and a tie above 0 goes to Yes. Scores of -1000 and 0
        // propose No; two zeros, or two branches that cannot be answered, propose nothing.
        if (yesScore > noScore || (yesScore == noScore && yesScore > 0))
            third.defaultButton = LearningDefaultButton::yes;
        else if (noScore > yesScore)
            third.defaultButton = LearningDefaultButton::no;
    }
}

// ---- Back, Cancel and the end ----

void FormatLearning::pushBackEntry(bool full)
{
    // Describes the step now on screen, so this is called after the step is complete. A full entry
    // also holds the place in the question lists, which exists only in the third window.
    BackEntry entry;
    entry.format = m_extract.format();
    entry.window = m_state.window;
    entry.windowTitle = m_state.windowTitle;
    entry.full = full;
    if (full) {
        entry.columnTitles = m_state.table.columnTitles;
        entry.currentQuestionsInfo = m_currentQuestionsInfo;
        entry.currentQuestion = m_currentQuestion;
        entry.questionsStack = m_questionsStack;
        entry.fieldMatchStatus = m_currentFieldMatchStatusString;
    }
    m_backStack.append(entry);
    // The top entry is the present step, so going back needs a second one below it.
    m_state.backEnabled = m_backStack.size() > 1;
}

void FormatLearning::back()
{
    if (!running() || m_backStack.size() <= 1)
        return;
    // Drops the present step; the entry now on top is the one to show. It stays on the stack, so
    // nothing is pushed again here.
    m_backStack.removeLast();
    const BackEntry& entry = m_backStack.last();
    m_extract.setFormat(entry.format);
    m_state.window = entry.window;
    m_state.windowTitle = entry.windowTitle;
    m_state.backEnabled = m_backStack.size() > 1;
    if (entry.full) {
        m_state.table.columnTitles = entry.columnTitles;
        m_currentQuestionsInfo = entry.currentQuestionsInfo;
        m_currentQuestion = entry.currentQuestion;
        m_questionsStack = entry.questionsStack;
        m_currentFieldMatchStatusString = entry.fieldMatchStatus;
        // The question shown again asks as it did: the assumed security's field, or OK that
        // stores the format.
        resetThirdWindowFlags();
        // Sets the same flags as arrive() but never skips: this question was shown before and must
        // be shown again. The format has to be restored first, since both checks read it.
        if (m_currentQuestion.contains(q::checkSecurity) && !hasSecurity(m_extract.format())) {
            m_state.third.securityLabel.visible = true;
            m_state.third.securityText.visible = true;
            m_okButton3Enabled = !m_state.third.securityText.text.isEmpty();
            m_saveAssumedSecurity = true;
        } else if (m_currentQuestion.contains(q::checkSharesOrPrice) &&
                   !hasSharesOrPrice(m_extract.format())) {
            m_doneAfterPrompt = true;
        }
        displayPrompt();
        return;
    }
    if (entry.window == LearningWindow::second) {
        // The table shows what the window's choices, as they stand, make of the sample.
        m_state.table.columnTitles.clear();
        // The restored format dates from the opening of the window, so the rebuild writes the
        // layout entries for the present choices into it again.
        rebuildSampleTable();
    }
    show();
}

void FormatLearning::cancel()
{
    if (!running())
        return;
    finish();
    // Called after finish(), so the host finds the dialogue already closed.
    if (m_host.abandoned)
        m_host.abandoned();
}

void FormatLearning::formatOK()
{
    const InputFormatRecord format = m_extract.format();
    // The format is stored before the host is told its name, so the host can look it up at once.
    Formats().addFormat(format);
    finish();
    if (m_host.formatLearned)
        m_host.formatLearned(m_formatName);
}

void FormatLearning::formatBad()
{
    // Nothing is stored; the session's window comes back as after Cancel (its menus stay as
    // the session has them).
    finish();
    if (m_host.abandoned)
        m_host.abandoned();
}

void FormatLearning::finish()
{
    // Ends the run without touching the sample or the format in m_extract. With the window set to
    // none, the methods that check it ignore late input from the view.
    m_state.window = LearningWindow::none;
    m_backStack.clear();
    m_questionsStack.clear();
    m_state.backEnabled = false;
    if (m_presenter)
        m_presenter->close();
}

// ---- The view ----

void FormatLearning::sheet(const QString& title, const QString& text)
{
    // The view is brought up to date first, so the message appears over the state it speaks of.
    // The question or window stays as it is.
    show();
    m_ports.prompts.informationalSheet(title, text);
}

void FormatLearning::show()
{
    // The status text is kept apart from the state and copied here, so a method that changes it
    // has to call show() before the view sees it.
    m_state.third.fieldMatchStatus = m_currentFieldMatchStatusString;
    if (m_presenter && running())
        m_presenter->show(m_state);
}

} // namespace tallyfox

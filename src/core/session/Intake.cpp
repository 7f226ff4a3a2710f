#include "core/session/Intake.h"

#include "core/base/ByteScan.h"
#include "core/base/InputFile.h"
#include "core/base/MessageText.h"
#include "core/base/Records.h"
#include "core/base/TextEncoding.h"
#include "core/base/WideText.h"
#include "core/informat/Formats.h"
#include "core/listimport/ImportQuickenExport.h"
#include "core/prefs/Options.h"
#include "core/prefs/Preferences.h"
#include "core/prefs/Settings.h"
#include "core/rules/Accounts.h"
#include "core/rules/Categories.h"
#include "core/scan/find.h"
#include "core/session/ContinuationFile.h"
#include "core/session/PdfInput.h"
#include "core/session/SessionText.h"

#include <QFileInfo>
#include <QStringDecoder>
#include <QVarLengthArray>

#include <cstring>

using namespace Qt::StringLiterals;

namespace tallyfox::intake {

namespace {

constexpr QByteArrayView accountHeader = "!Account";
const QString anchorQIF = u"QIF"_s;
const QString anchorQFX = u"QFX"_s;
const QString anchorText = u"Text"_s;

const QByteArray utf8ByteOrderMark = QByteArrayLiteral("\xEF\xBB\xBF");

bool isOn(const QString& option)
{
    return Preferences::isOn(option);
}

// The limit of the setting "MaximumInputSize" as the messages give it.
QString inputLimitText()
{
    return QString::number(settings::maximumInputMegabytes()) + u" MB"_s;
}

// A refusal text of an input that is too large: its size (%2), the limit (%3).
QString tooLargeText(const QString& format, const QString& size)
{
    return QString(format).replace(u"%2"_s, size).replace(u"%3"_s, inputLimitText());
}

Refusal refusal(const QString& title, const QString& format, const Input& input,
                std::optional<bool> text = std::nullopt)
{
    return {title, format, input.source, text};
}

// Whether the bytes are not text: a NUL byte (other than NULs that pad the end), or control bytes
// that no text holds (all but tab, line feed, form feed, carriage return, and the end-of-file
// mark of old DOS files as the last byte) making up more than one byte in twenty. Read as text,
// such bytes can still show something like a date ("2-3") and be taken for a statement.
bool isBinary(QByteArrayView bytes)
{
    qsizetype end = bytes.size();
    while (end > 0 && bytes.at(end - 1) == '\0')
        --end;
    if (end > 0 && bytes.at(end - 1) == '\x1a')
        --end;
    const char* const data = bytes.data();
    if (end > 0 && std::memchr(data, '\0', std::size_t(end)))
        return true;
    return qsizetype(bytescan::countStrayControls(data, data + end)) * 20 > end;
}

// Reads an input file that is no continuation into the input's text.
std::optional<Refusal> readInputFile(const QString& path, Input& input)
{
    const qint64 limit = settings::maximumInputBytes();
    inputfile::Contents contents = inputfile::read(path, limit);
    switch (contents.status) {
    case inputfile::Contents::Read:
        break;
    case inputfile::Contents::NotRegular:
        return refusal(
            sessiontext::fileNotReadTitle,
            QString(sessiontext::notRegularFileText).replace(u"%2"_s, inputfile::kindText(contents.kind)),
            input);
    case inputfile::Contents::TooLarge:
        return refusal(sessiontext::inputTooLargeTitle,
                       tooLargeText(sessiontext::inputTooLargeText,
                                    contents.grew ? u"more than "_s + inputfile::sizeText(limit)
                                                  : inputfile::sizeText(contents.size)),
                       input);
    case inputfile::Contents::Failed:
        return Refusal{
            sessiontext::fileNotReadTitle,
            formatWithArgument(sessiontext::fileNotReadText, input.source)
                .replace(u"%2"_s, contents.reason.isEmpty() ? u"unknown error"_s : contents.reason),
            std::nullopt};
    }

    QByteArray& bytes = contents.bytes;
    // Read byte by byte, UTF-16 and UTF-32 text would leave a NUL (a blank) between its letters,
    // and the intake would find no date in it. UTF-16 becomes UTF-8, which the byte readers
    // read as they read ASCII; UTF-32 (which no bank writes) is refused by name.
    bool transcoded = false;
    if (const std::optional<WideText> wide = wideTextOf(bytes)) {
        if (wide->encoding != WideEncoding::utf16LE && wide->encoding != WideEncoding::utf16BE) {
            return refusal(sessiontext::wideTextTitle,
                           QString(sessiontext::wideTextText)
                               .replace(u"%2"_s, encodingFamily(wide->encoding))
                               .replace(u"%3"_s, encodingName(wide->encoding)),
                           input);
        }
        QStringDecoder decoder(wide->encoding == WideEncoding::utf16LE ? QStringDecoder::Utf16LE
                                                                       : QStringDecoder::Utf16BE,
                               QStringDecoder::Flag::Stateless);
        const QString text = decoder.decode(QByteArrayView(bytes).sliced(wide->byteOrderMarkSize));
        bytes = text.toUtf8();
        transcoded = true;
    }
    // The byte order mark that Windows programs put before UTF-8 text is no text of the
    // statement: left in, it would hide a QIF file's header from the classification.
    const bool utf8Marked = bytes.startsWith(utf8ByteOrderMark);
    if (utf8Marked)
        bytes.remove(0, utf8ByteOrderMark.size());
    if (isBinary(bytes))
        return refusal(sessiontext::notTextTitle, sessiontext::notTextText, input);
    DetectedEncoding detected;
    if (input.encodingGiven)
        detected.encoding = *input.encodingGiven;
    else if (transcoded || utf8Marked)
        detected.encoding = TextEncoding::utf8;
    else
        detected = detectEncoding(bytes);
    input.setBytes(std::move(bytes), detected.encoding);
    input.mixedEncodings = detected.mixed;
    return std::nullopt;
}

void setAccountType(Classification& classification, qint64 type, const QString& label)
{
    classification.accountType = type;
    classification.accountTypeLabel = label;
}

std::optional<Refusal> checkListsBeforeReading()
{
    if (std::optional<Refusal> refused = checkCategories())
        return refused;
    if (isOn(options::append))
        return checkAccountsForAppend();
    return std::nullopt;
}

Result withSource(std::optional<Refusal> refused, const Input& input, bool text)
{
    refused->argument = input.source;
    refused->text = text;
    return *refused;
}

Result qifBranch(Input& input, qsizetype typeLine, const QString& account)
{
    if (std::optional<Refusal> refused = checkListsBeforeReading())
        return withSource(refused, input, false);

    Classification classification;
    classification.kind = Classification::Kind::QIF;
    classification.account = account;
    const bool continuing = input.continuation.has_value();
    const QByteArrayView type = input.lines.at(typeLine);
    qsizetype removed = typeLine;
    if (type == "!Type:Bank") {
        setAccountType(classification, BankType, sessiontext::bankLabel);
        removed = typeLine + 1;
    } else if (type == "!Type:CCard") {
        setAccountType(classification, CreditCardType, sessiontext::creditCardLabel);
        removed = typeLine + 1;
    } else if (type == "!Type:Invst") {
        if (!continuing)
            return refusal(sessiontext::invalidInputTitle, sessiontext::investmentQIFText, input, false);
        setAccountType(classification, InvestmentType, sessiontext::investmentLabel);
    } else {
        setAccountType(classification, BankOrCreditCardType, sessiontext::bankOrCreditCardLabel);
    }
    input.lines.removeFront(removed);
    input.skippedLines = removed;
    classification.qifReadingOptions = !continuing;
    classification.readAsTextOffered = !continuing;
    classification.helpAnchor = anchorQIF;
    return classification;
}

Result ofxBranch(Input& input)
{
    Classification classification;
    classification.kind = Classification::Kind::OFX;
    const QByteArrayView text = input.view();
    const qsizetype tag = text.indexOf("<ACCTID>");
    if (tag >= 0) {
        const qsizetype start = tag + 8;
        for (qsizetype i = start; i < text.size(); ++i) {
            const char c = text.at(i);
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '<') {
                classification.account = decodeText(text.sliced(start, i - start), input.encoding);
                break;
            }
        }
    }
    if (std::optional<Refusal> refused = checkListsBeforeReading())
        return withSource(refused, input, false);

    if (text.contains("<BANKMSGSRSV"))
        setAccountType(classification, BankType, sessiontext::bankLabel);
    else if (text.contains("<CREDITCARDMSGSRSV"))
        setAccountType(classification, CreditCardType, sessiontext::creditCardLabel);
    else if (text.contains("<INVSTMTMSGSRSV"))
        setAccountType(classification, InvestmentType, sessiontext::investmentLabel);
    else
        return refusal(sessiontext::invalidInputTitle, sessiontext::notStatementOFXText, input, false);
    classification.qfxReadingOptions = true;
    classification.helpAnchor = anchorQFX;
    return classification;
}

// The stored format whose match text occurs in the text: the longest match text, or with
// "formatFirstMatch" the one that occurs first; ties go to the format stored first.
QString matchingInputFormat(QByteArrayView text, TextEncoding encoding)
{
    const bool firstMatch = isOn(options::formatFirstMatch);
    const Formats formats;
    QString chosen;
    qsizetype chosenPosition = 0;
    qsizetype chosenLength = 0;
    bool found = false;
    const qsizetype count = formats.numberOfFormats();
    for (qsizetype i = 0; i < count; ++i) {
        const std::optional<InputFormatRecord> format = formats.formatAtIndex(i);
        if (!format)
            continue;
        const QString matchText = tallyfox::text(*format, informat::match);
        if (matchText.isEmpty())
            continue;
        // A match text with a character outside the input's encoding never occurs in it. One
        // learned while such input was read byte for byte as Mac OS Roman is looked for as
        // those bytes.
        QByteArray match;
        const bool lost = appendEncoded(match, matchText, encoding).has_value();
        qsizetype position = lost ? -1 : text.indexOf(match);
        if (position < 0 && encoding != TextEncoding::macRoman) {
            match.clear();
            if (!appendEncoded(match, matchText, TextEncoding::macRoman))
                position = text.indexOf(match);
        }
        if (position < 0)
            continue;
        const bool better = !found || (firstMatch ? position < chosenPosition : match.size() > chosenLength);
        if (better) {
            chosen = tallyfox::text(*format, informat::name);
            chosenPosition = position;
            chosenLength = match.size();
            found = true;
        }
    }
    return chosen;
}

// Whether a line is a QIF date line: "D" and a date the QIF reader reads.
bool isQIFDateLine(QByteArrayView line)
{
    QVarLengthArray<char, 64> date(line.data() + 1, line.data() + line.size());
    date.append('\0');
    qint64 month = 0;
    qint64 day = 0;
    qint64 year = 0;
    return parseQIFDate(date.constData(), &month, &day, &year, isOn(options::europeanDates));
}

} // namespace

std::optional<Refusal> readFile(const QString& path, Input& input, PdfReading* pdf)
{
    // The input before this one goes first: its text, lines and byte copy are not kept beside
    // the new one.
    input.release();
    input.fromClipboard = false;
    input.path = path;
    input.skippedLines = 0;
    const QFileInfo info(path);
    const QString name = info.fileName();
    input.name = name;

    if (info.suffix() == continuation::extension) {
        input.source = formatWithArgument(sessiontext::continuationSource, name);
        input.continuation.reset();
        // A pipe or a device is refused by what it is; whatever else cannot be read is no
        // continuation.
        const inputfile::Kind kind = inputfile::look(path).kind;
        if (kind != inputfile::Kind::Regular && kind != inputfile::Kind::Missing) {
            return refusal(
                sessiontext::fileNotReadTitle,
                QString(sessiontext::notRegularFileText).replace(u"%2"_s, inputfile::kindText(kind)), input);
        }
        input.continuation = continuationfile::read(path);
        if (!input.continuation)
            return refusal(sessiontext::continuationNotReadTitle, sessiontext::continuationNotReadText,
                           input);
        input.setText(input.continuation->value(continuation::fileAsString).toString());
        return std::nullopt;
    }
    input.continuation.reset();
    input.source = formatWithArgument(sessiontext::fileSource, name);
    // A PDF's text is rebuilt from its words; then it is text as a web page's copy is.
    if (pdfinput::isPdfPath(path))
        return pdfinput::read(path, input, pdf);
    return readInputFile(path, input);
}

std::optional<Refusal> fromClipboard(const std::optional<QString>& text, Input& input)
{
    input.release();
    input.path.clear();
    input.skippedLines = 0;
    input.continuation.reset();
    input.source = sessiontext::clipboardSource;
    input.name = sessiontext::clipboardInputFrom;
    input.fromClipboard = true;
    if (!text)
        return refusal(sessiontext::clipboardEmptyTitle, sessiontext::clipboardEmptyText, input);
    // Its characters are the bytes of the 8-bit text the scanners will read.
    if (text->size() > settings::maximumInputBytes()) {
        return refusal(sessiontext::inputTooLargeTitle,
                       tooLargeText(sessiontext::clipboardTooLargeText, inputfile::sizeText(text->size())),
                       input);
    }
    input.setText(*text);
    return std::nullopt;
}

Result classify(Input& input, Prompts& prompts)
{
    input.blankNuls();
    input.skippedLines = 0;
    input.lines.clear();

    if (input.holdsOFXHeader())
        return ofxBranch(input);

    input.splitLines();
    const TextLines& lines = input.lines;

    qsizetype index = 0;
    ImportQuickenExport importer;
    importer.setTextEncoding(input.encoding);
    const int imported = importer.process(lines, &index, input.source, prompts);
    if (imported == ImportQuickenExport::Damaged)
        return refusal(ImportQuickenExport::alertTitle, ImportQuickenExport::damagedMessage, input);
    if (imported & (ImportQuickenExport::AccountsReplaced | ImportQuickenExport::CategoriesReplaced))
        Categories().updateAccounts();
    if (imported == 0)
        index = 0;

    const qsizetype count = lines.size();
    if (index >= count)
        return refusal(sessiontext::noTransactionsTitle, sessiontext::noTransactionsText, input);
    qsizetype first = index;
    while (first < count && lines.at(first).isEmpty())
        ++first;
    if (first >= count)
        return refusal(sessiontext::noTransactionsTitle, sessiontext::noTransactionsText, input);

    bool terminated = false;
    for (qsizetype i = first; i < count && !terminated; ++i) {
        const QByteArrayView line = lines.at(i);
        terminated = line.isEmpty() || line == "^";
    }

    const bool continuing = input.continuation.has_value();
    qsizetype typeLine = first;
    QString account;
    if (lines.at(first) == accountHeader) {
        if (!continuing) {
            for (qsizetype i = first + 1; i < count; ++i) {
                if (lines.at(i) == accountHeader)
                    return refusal(sessiontext::invalidInputTitle, sessiontext::multipleAccountsText, input);
            }
        }
        if (first + 1 < count && !lines.at(first + 1).isEmpty())
            account = decodeText(lines.at(first + 1).sliced(1), input.encoding);
        typeLine = -1;
        for (qsizetype i = first + 1; i < count; ++i) {
            const QByteArrayView line = lines.at(i);
            if (line.startsWith("!Type") || line.startsWith("!TYPE")) {
                typeLine = i;
                break;
            }
        }
        // The program's own continuations always carry a type line after an account header; a
        // file without one holds nothing to continue either.
        if (typeLine < 0)
            return refusal(sessiontext::invalidInputTitle, sessiontext::noTypeLineText, input);
    }

    const QByteArrayView type = lines.at(typeLine);
    if (terminated && (type.startsWith("!Type") || type.startsWith("!TYPE") || type.startsWith("C*")))
        return qifBranch(input, typeLine, account);
    // A first line that begins with "D" is QIF's date line only when it reads as one: a header
    // row "Date,Description,Amount" does not, and the text is then QIF only when no stored input
    // format knows it.
    if (terminated && type.startsWith('D') &&
        (isQIFDateLine(type) || matchingInputFormat(input.view(), input.encoding).isEmpty()))
        return qifBranch(input, typeLine, account);
    return classifyAsText(input);
}

Result classifyAsText(Input& input)
{
    if (isOn(options::append)) {
        if (std::optional<Refusal> refused = checkAccountsForAppend())
            return withSource(refused, input, true);
    }
    // Text is read from its bytes; its lines were for the classification only.
    input.lines.clear();
    // The lines removed with the white space still count where a message names a line.
    input.skippedLines = input.removeLeadingBlanks();

    const char* bytes = input.bytes() ? input.bytes() : "";
    long length = 0;
    if (!findDateSlash(bytes, &length) && !findDateDash(bytes, &length) && !findDateDot(bytes, &length) &&
        !findDateLong(bytes, &length))
        return refusal(sessiontext::invalidInputTitle, sessiontext::noDateText, input, true);

    Classification classification;
    classification.kind = Classification::Kind::Text;
    classification.helpAnchor = anchorText;
    classification.inputFormat = matchingInputFormat(input.view(), input.encoding);
    applyInputFormat(classification, classification.inputFormat);
    return classification;
}

void applyInputFormat(Classification& classification, const QString& name)
{
    const std::optional<InputFormatRecord> format = Formats().formatForName(name);
    if (!format) {
        setAccountType(classification, UnknownType, sessiontext::unknownLabel);
        return;
    }
    const QString type = text(*format, informat::formatType);
    if (type == formattype::investment)
        setAccountType(classification, InvestmentType, type);
    else
        setAccountType(classification, type == formattype::bank ? BankType : CreditCardType, type);
}

qint64 accountListFilter(qint64 accountType)
{
    // A bank input may go to a credit-card account and the other way round when all names show.
    const bool either = accountType == BankType || accountType == CreditCardType;
    return either && isOn(options::showAllAccountNames) ? BankOrCreditCardType : accountType;
}

std::optional<Refusal> checkCategories()
{
    Categories categories;
    if (categories.exists())
        return std::nullopt;
    categories.createEmpty();
    return Refusal{sessiontext::noCategoriesTitle, sessiontext::noCategoriesText, std::nullopt};
}

std::optional<Refusal> checkAccountsForAppend()
{
    if (Accounts().exists())
        return std::nullopt;
    return Refusal{sessiontext::noAccountsTitle, sessiontext::noAccountsText, std::nullopt};
}

} // namespace tallyfox::intake

/*
 * Carries one conversion from a classified input to a written file, a continuation file or a
 * refusal. `start` settles the output encoding, then `readAndWalk` picks a reader, checks for
 * duplicates and hands the transactions to a walk that may end later through `walkEnded`. That
 * method decides what becomes of the gathered output, and `writeOutput` puts it on disk. Every
 * ending goes through `finish`, whose callback may destroy the run, so code that has called it
 * must return without touching a member. The bank and output-format objects are shared parts, set
 * up anew before each walk.
 */
#include "core/session/Run.h"

#include "core/base/TextEncoding.h"
#include "core/base/MessageText.h"
#include "core/base/Records.h"
#include "core/informat/Formats.h"
#include "core/prefs/Options.h"
#include "core/prefs/Preferences.h"
#include "core/prefs/Settings.h"
#include "core/prefs/TextEncodingSetting.h"
#include "core/prefs/ZuPrefs.h"
#include "core/rules/AccountType.h"
#include "core/rules/Accounts.h"
#include "core/session/ContinuationFile.h"
#include "core/session/EncodingText.h"
#include "core/session/OutputFile.h"
#include "core/session/SessionFiles.h"
#include "core/session/SessionText.h"

#include <QFileInfo>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tallyfox {

namespace {

bool isOn(const QString& option)
{
    return Preferences::isOn(option);
}

// The output format when the run writes OFX; nothing when it writes QIF.
std::optional<OutputFormatRecord> ofxOutputFormat(const OutputFormats& formats, const QString& name)
{
    // All three must hold: QIF is not being produced, the named format is stored, and its record
    // is an OFX one.
    std::optional<OutputFormatRecord> format = formats.formatForName(name);
    if (formats.producesQIF() || !format || !outformat::isOFXRecord(*format))
        return std::nullopt;
    return format;
}

} // namespace

// Settles what stays fixed for the run: the account, the cleared marks and the common date and
// number. The output format is set first, since whether QIF is produced decides which account
// field is offered.
Run::Run(Parts parts, Input& input, intake::Classification classification, RunSettings settings)
    : m_parts(parts), m_input(input), m_classification(std::move(classification)),
      m_settings(std::move(settings))
{
    OutputFormats& outputFormats = m_parts.outputFormats;
    outputFormats.setOutputFormatText(m_settings.outputFormat);

    // With one account offered the empty field stands for it: the account header must name it.
    Accounts accounts;
    accounts.comboBoxIncludeOnly(intake::accountListFilter(m_classification.accountType), QString());
    const AccountOffer offer =
        accountOffer(outputFormats.producesQIF(), isOn(options::append), accounts.numberOfItems(),
                     outputFormats.formatForName(m_settings.outputFormat), m_classification.accountTypeLabel);
    // Fills in the account only when the field is offered, left empty and has a single choice. A
    // continuation is left out, as its settings come from the earlier run.
    if (offer.field && m_settings.account.isEmpty() && accounts.numberOfItems() == 1 && !m_input.continuation)
        m_settings.account = accounts.objectValueForItemAtIndex(0);
    // An account named by the input itself wins over the one in the settings.
    m_account = m_classification.account.isEmpty() ? m_settings.account : m_classification.account;

    switch (m_classification.accountType) {
    case BankType:
        m_markAsCleared = isOn(options::markBankTransactionsAsCleared);
        m_markAsUncleared = isOn(options::markBankTransactionsAsUncleared);
        break;
    case CreditCardType:
        m_markAsCleared = isOn(options::markCreditCardTransactionsAsCleared);
        m_markAsUncleared = isOn(options::markCreditCardTransactionsAsUncleared);
        break;
    case InvestmentType:
        m_markAsCleared = isOn(options::markInvestmentTransactionsAsCleared);
        m_markAsUncleared = isOn(options::markInvestmentTransactionsAsUncleared);
        break;
    default:
        m_markAsCleared = isOn(options::markUnknownTransactionsAsCleared);
        m_markAsUncleared = isOn(options::markUnknownTransactionsAsUncleared);
        break;
    }
    // The text counts only with its switch on; otherwise an empty string is kept, even if the
    // field holds something.
    m_outputDate = m_settings.sameDate ? m_settings.outputDateText : QString();
    m_outputNumber = m_settings.sameNumber ? m_settings.outputNumberText : QString();
}

void Run::setOutputFile(const QString& path, bool chosenInSavePanel)
{
    // Needed before `start`: the path is remembered, and compared with the duplicate history,
    // while the input is being read, well before anything is written.
    m_outputPath = path;
    m_chosenInSavePanel = chosenInSavePanel;
}

QString Run::outputExtension() const
{
    // A separate object, so that asking for the extension leaves the run's own output formats
    // alone.
    OutputFormats formats;
    formats.setOutputFormatText(m_settings.outputFormat);
    if (formats.producesQIF())
        return u"qif"_s;
    return OutputFormats::delimitedExtension(formats.formatForName(m_settings.outputFormat));
}

bool Run::WalkProgress::report(Stage stage, qint64 done, qint64 total)
{
    // Without a progress display the work simply goes on. A false answer from the display means
    // stop, and is kept in `m_stopped` so that `walkEnded` still knows it when the walk returns.
    if (!m_run.m_progress || m_run.m_progress->report(stage, done, total))
        return true;
    m_run.m_stopped = true;
    return false;
}

void Run::WalkProgress::finished()
{
    if (m_run.m_progress)
        m_run.m_progress->finished();
}

bool Run::reportReading(qint64 done, qint64 total)
{
    return m_walkProgress.report(Progress::Stage::Reading, done, total);
}

void Run::finish(const Outcome& outcome)
{
    // The shared bank object outlives this run's progress, so it is detached before the callback
    // can destroy the run.
    m_walking = false;
    m_parts.bank.setProgress(nullptr);
    m_walkProgress.finished();
    // The run may be destroyed by its callback: the callback is taken out first.
    std::function<void(const Outcome&)> done = std::move(m_done);
    // A moved-from function has no specified state. Cleared here, a second call of `finish` finds
    // nothing to call.
    m_done = nullptr;
    if (done)
        done(outcome);
}

void Run::refuse(const QString& title, const QString& text)
{
    // Ends the run through `finish`, so the caller must return straight after it.
    Outcome outcome;
    outcome.kind = Outcome::Kind::Refused;
    outcome.title = title;
    outcome.text = text;
    finish(outcome);
}

void Run::start(std::function<void(const Outcome&)> done)
{
    m_done = std::move(done);
    m_parts.bank.setFormatters();
    // The input's own encoding: what its bytes were read as, or for a continuation what the
    // run it continues wrote in.
    TextEncoding own = m_input.encoding;
    if (m_input.continuation) {
        const std::optional<TextEncoding> kept =
            encodingNamed(m_input.continuation->value(encodingtext::continuationKey).toString());
        // A missing or unknown name means Mac OS Roman. `saveContinuation` relies on this and
        // writes the name only for other encodings.
        own = kept.value_or(TextEncoding::macRoman);
    }
    // An encoding given for this run comes first, then the one chosen in the settings, then the
    // input's own.
    m_outputEncoding =
        m_outputEncodingGiven ? *m_outputEncodingGiven : settings::chosenOutputEncoding().value_or(own);
    m_parts.outputFormats.setTextEncoding(m_outputEncoding);
    m_output.clear();
    m_output.reserve(512);
    readAndWalk();
}

void Run::readAndWalk()
{
    BankingCreditCardQIF& bank = m_parts.bank;
    const auto walkEnd = [this](qint64 count, const std::optional<QVariantMap>& data) {
        walkEnded(count, data);
    };
    // Called only once reading and the duplicate check are over, so a run that ends before then
    // never connects itself to the shared objects as host.
    const auto prepareWalk = [this, &bank] {
        m_walking = true;
        bank.setHost(this);
        bank.setProgress(m_progress ? &m_walkProgress : nullptr);
        m_parts.outputFormats.setAccount(m_account);
        m_parts.outputFormats.setPrompts(&m_parts.ports.prompts);
        bank.setOutputFormats(&m_parts.outputFormats);
    };

    bool investments = m_classification.accountType == InvestmentType;
    if (m_input.continuation) {
        // Bank transactions are saved under this key, so its absence marks an investment
        // continuation.
        investments = !m_input.continuation->contains(continuation::qif);
    } else if (m_classification.kind == intake::Classification::Kind::Text) {
        const std::optional<InputFormatRecord> format = Formats().formatForName(m_settings.inputFormat);
        // An unknown format counts as not investment here; the text branch below looks it up again
        // and ends the run.
        investments = format && text(*format, informat::formatType) == formattype::investment;
    }
    if (investments) {
        readAndWalkInvestments(walkEnd);
        return;
    }

    if (m_input.continuation) {
        // The run reads the transactions not yet reached as those before the break were read.
        const QVariantMap data = *m_input.continuation;
        // Taken from the saved data and not from the current settings, which may have changed
        // since the break.
        bank.qifInputTypeTag = integer(data, continuation::qifInputTypeTag);
        bank.qfxInputTypeIndex = integer(data, continuation::qfxInputTypeIndex);
        m_input.release();
        prepareWalk();
        bank.continueWith(data, OutputText(&m_output, m_outputEncoding), walkEnd);
        return;
    }

    // The reader runs in one piece: the progress is told before and after it.
    const qint64 inputSize = m_input.size();
    // The reader cannot be interrupted, so a stop is noticed only here or once it is through.
    if (!reportReading(0, inputSize)) {
        finish({});
        return;
    }
    const auto readReported = [this, inputSize] {
        if (reportReading(inputSize, inputSize))
            return true;
        finish({});
        return false;
    };
    bank.qifInputTypeTag = m_settings.qifInputTypeTag;
    bank.qfxInputTypeIndex = m_settings.qfxInputTypeIndex;
    m_fromDate = m_settings.fromDate();
    m_toDate = m_settings.toDate();
    m_settings.remember(m_outputPath);
    bank.qif.setEncoding(m_input.encoding);

    // The header goes in ahead of all transactions, so the output is not empty even when none
    // follow. That is why `walkEnded` goes by the count and not by the size.
    if (m_parts.outputFormats.producesQIF())
        m_parts.outputFormats.appendText(
            m_output,
            outputfile::qifHeader(isOn(options::append), m_settings.account, m_classification.accountType));

    const QString& source = m_input.source;
    if (m_classification.kind == intake::Classification::Kind::Text) {
        std::optional<InputFormatRecord> format = Formats().formatForName(m_settings.inputFormat);
        if (!format) {
            finish({});
            return;
        }
        // The date order given for this run, where the front end gave one, reads the dates.
        if (m_settings.dateOrder)
            format->insert(informat::dayBeforeMonth, *m_settings.dateOrder == dateorder::Order::DayFirst);
        // From here on each reader has the one form of the input it reads, and the walk none: a
        // run ends the session, so nothing of the input is wanted once it has been read.
        m_input.lines.clear();
        // The pointer leads into the input's own storage, so the input may be released only after
        // the reader has returned.
        const char* bytes =
            text(*format, informat::dateStart) == u"\n"_s ? m_input.bytesAfterNewline() : m_input.bytes();
        const bool read = bank.fromFormattedText(bytes, *format, m_fromDate, m_toDate);
        m_input.release();
        if (!read) {
            refuse(sessiontext::invalidFormatTitle, sessiontext::invalidFormatText);
            return;
        }
        // Both checks call `finish` themselves before answering false, so nothing more may be done
        // here. The order matters too: after a stop the duplicate question is not asked.
        if (!readReported() || !checkDuplicates())
            return;
        prepareWalk();
        bank.processInstructionsAndAppend(OutputText(&m_output, m_outputEncoding), walkEnd);
        return;
    }
    if (m_input.holdsOFXHeader()) {
        // The OFX reader reads the bytes; the statement's own data, which only OFX output
        // writes, is read from their text.
        if (ofxOutputFormat(m_parts.outputFormats, m_settings.outputFormat))
            m_statement = ofxoutput::readStatement(m_input.text());
        // False means an incomplete statement, not a failure; the transactions read so far are
        // kept.
        const bool whole = bank.fromOFX(m_input.view(), m_input.encoding, m_fromDate, m_toDate);
        m_input.release();
        // Checked before the alert, so a user who has stopped the run is not shown a message about
        // the statement.
        if (!readReported())
            return;
        if (!whole) {
            // A statement cut short: said, and the whole transactions converted all the same.
            m_parts.ports.prompts.alert(ofxerror::incompleteTitle,
                                        formatWithArgument(ofxerror::incompleteText, source));
        }
        if (!checkDuplicates())
            return;
        prepareWalk();
        bank.processInstructionsAndAppend(OutputText(&m_output, m_outputEncoding), walkEnd);
        return;
    }
    // The date order given for this run reads the dates; the option is put back as it was.
    const bool european = isOn(options::europeanDates);
    // The QIF reader takes the date order from a stored option, not from an argument. With the
    // option off and day first given, it is switched on, the lines are read, and it is switched
    // off again.
    const bool readEuropean =
        m_settings.dateOrder ? *m_settings.dateOrder == dateorder::Order::DayFirst : european;
    const auto setEuropean = [](bool on) {
        if (on)
            Preferences::add(options::europeanDates);
        else
            Preferences::remove(options::europeanDates);
    };
    if (readEuropean != european)
        setEuropean(readEuropean);
    const qint64 line = bank.fromQIFLines(m_input.lines, m_fromDate, m_toDate, m_input.skippedLines);
    // Put back at once, before any return below, so the change cannot outlast the reading.
    if (readEuropean != european)
        setEuropean(european);
    // Fetched before the input is released, as the message below still needs it.
    const qsizetype skipped = m_input.skippedLines;
    m_input.release();
    if (line != 0) {
        const QString message =
            QString(sessiontext::corruptedQIFText).replace(u"%ld"_s, QString::number(line + skipped));
        refuse(sessiontext::invalidInputTitle, formatWithArgument(message, source));
        return;
    }
    if (!readReported() || !checkDuplicates())
        return;
    prepareWalk();
    bank.processInstructionsAndAppend(OutputText(&m_output, m_outputEncoding), walkEnd);
}

void Run::readAndWalkInvestments(const WalkDidEnd& walkEnd)
{
    InvestmentQIF* invest = m_parts.invest;
    // A front end may supply no investment converter; such input is then refused before any of it
    // is read.
    if (!invest) {
        refuse(sessiontext::investmentTitle, formatWithArgument(sessiontext::investmentText, m_input.source));
        return;
    }
    invest->setTextEncoding(m_input.encoding);
    const auto prepareWalk = [this, invest] {
        m_walking = true;
        invest->setHost(this);
        m_parts.outputFormats.setAccount(m_account);
        m_parts.outputFormats.setPrompts(&m_parts.ports.prompts);
        invest->setOutputFormats(&m_parts.outputFormats);
    };
    if (m_input.continuation) {
        // Copied out first, since the walk goes on using the data after the input has been
        // released.
        const QVariantMap data = *m_input.continuation;
        m_input.release();
        prepareWalk();
        invest->continueWith(data, &m_investText, walkEnd);
        return;
    }
    // Asked only for a fresh run; a continuation has already left through the branch above.
    checkSecurities(m_parts.ports.prompts);
    m_fromDate = m_settings.fromDate();
    m_toDate = m_settings.toDate();
    m_settings.remember(m_outputPath);
    // This walk gathers text, not bytes, so the header joins that text and is encoded together
    // with it in `walkEnded`.
    if (m_parts.outputFormats.producesQIF())
        m_investText +=
            outputfile::qifHeader(isOn(options::append), m_settings.account, m_classification.accountType);

    if (m_classification.kind == intake::Classification::Kind::Text) {
        const std::optional<InputFormatRecord> format = Formats().formatForName(m_settings.inputFormat);
        if (!format) {
            finish({});
            return;
        }
        m_input.lines.clear();
        const char* bytes =
            text(*format, informat::dateStart) == u"\n"_s ? m_input.bytesAfterNewline() : m_input.bytes();
        const bool read = invest->fromFormattedText(bytes, *format, m_fromDate, m_toDate);
        m_input.release();
        if (!read) {
            refuse(sessiontext::invalidFormatTitle, sessiontext::invalidFormatText);
            return;
        }
    } else {
        const InputFormatRecord format = installOFXFormat();
        // The investment reader takes decoded text where the bank reader takes bytes, so the text
        // is made before the input is let go.
        const QString text = m_input.text();
        m_input.release();
        const bool read = invest->fromOFX(text, format, m_fromDate, m_toDate);
        if (!read) {
            refuse(investtext::invalidOFXTitle, investtext::invalidOFXText);
            return;
        }
    }
    prepareWalk();
    invest->processInstructionsAndAppendToString(&m_investText, walkEnd);
}

void Run::walkEnded(qint64 count, const std::optional<QVariantMap>& continuationData)
{
    // The checks below run in a fixed order: a stop comes before all else, a broken-off walk is
    // saved even with no transaction output yet, and characters that cannot be encoded are refused
    // before the user is asked about the output.
    m_walking = false;
    // The investment walk writes text: it joins the run's output as the file will hold it.
    std::optional<qsizetype> investLost;
    QString investText;
    if (!m_investText.isEmpty()) {
        // Gives the position of a character the encoding lacks, or nothing. The text is kept in
        // that case alone, to quote the line in the refusal.
        investLost = appendEncoded(m_output, m_investText, m_outputEncoding);
        if (investLost)
            investText = m_investText;
        m_investText.clear();
    }
    if (m_stopped) {
        finish({}); // stopped by the user: nothing is written
        return;
    }
    if (continuationData) {
        saveContinuation(*continuationData);
        return;
    }
    // Counts transactions, so output that holds nothing but a header is not written.
    if (count < 1) {
        finish({Outcome::Kind::NothingOutput, 0, QString(), sessiontext::finishedTitle,
                sessiontext::noTransactionsOutput});
        return;
    }
    if (const std::optional<QString> refused = unencodableText(investLost, investText)) {
        refuse(encodingtext::unencodableTitle, *refused);
        return;
    }
    // The callback is optional; without one the output is written unasked.
    if (outputWanted && !outputWanted(count)) {
        finish({});
        return;
    }
    writeOutput(count);
}

std::optional<QString> Run::unencodableText(const std::optional<qsizetype>& investLost,
                                            const QString& investText) const
{
    QString text;
    qsizetype position = 0;
    QString place;
    // A loss recorded by the output formats comes first, as it names the transaction; the
    // investment text can only name a line.
    if (const std::optional<OutputFormats::Unencodable>& lost = m_parts.outputFormats.unencodable()) {
        text = lost->text;
        position = lost->position;
        place = encodingtext::transactionPlace.arg(lost->transaction);
    } else if (investLost) {
        // The investment walk's text: named by its line.
        const qsizetype lineStart = investText.lastIndexOf(u'\n', *investLost) + 1;
        qsizetype lineEnd = investText.indexOf(u'\n', *investLost);
        // The last line may have no break after it, so it runs to the end of the text.
        if (lineEnd < 0)
            lineEnd = investText.size();
        text = investText.sliced(lineStart, lineEnd - lineStart);
        position = *investLost - lineStart;
        place = encodingtext::linePlace.arg(investText.first(lineStart).count(u'\n') + 1);
    } else {
        return std::nullopt;
    }
    return QString(encodingtext::unencodableText)
        .replace(u"%2"_s, characterDescription(text, position))
        .replace(u"%3"_s, text.trimmed())
        .replace(u"%4"_s, place)
        .replace(u"%5"_s, encodingTitle(m_outputEncoding));
}

void Run::writeOutput(qint64 count)
{
    outputfile::Target target;
    target.path = m_outputPath;
    target.chosenInSavePanel = m_chosenInSavePanel;
    target.append = m_settings.append;
    // Delimited output may be appended without the option, having no account header to depend on;
    // QIF needs the option.
    target.appendAllowed = isOn(options::append) || !m_parts.outputFormats.producesQIF();
    // An OFX file is one statement: never appended to.
    if (const std::optional<OutputFormatRecord> format =
            m_parts.outputFormats.formatForName(m_settings.outputFormat);
        format && outformat::isOFXRecord(*format))
        target.appendAllowed = false;
    // Built once, so that a second attempt in another file writes exactly the same bytes.
    const QByteArray bytes = outputBytes();
    const outputfile::Written written = outputfile::write(target, bytes, count, m_input.path);
    QString path = m_outputPath;
    if (!written.ok) {
        const QString extension = outputExtension();
        // Offers the name that failed, or a default name with the right extension when there was
        // no path at all.
        const QString proposed =
            m_outputPath.isEmpty() ? u"Tallyfox."_s + extension : sessionfiles::fileNameOf(m_outputPath);
        const std::optional<QString> elsewhere = outputfile::saveElsewhere(
            written.failure, bytes, count, extension, proposed, m_input.path, m_parts.ports);
        if (!elsewhere) {
            finish(
                {Outcome::Kind::Discarded, count, QString(), sessiontext::outputDiscardedTitle,
                 QString(sessiontext::outputDiscardedText).replace(u"%1"_s, sessionfiles::countText(count))});
            return;
        }
        path = *elsewhere;
        m_outputPath = path;
        sessionfiles::rememberFolderOf(path);
        // The settings were remembered with the first path before reading. Only the path in that
        // record is replaced, so the other values stay as stored.
        if (gPrefs) {
            QVariantMap record = gPrefs->objectForKey(settings::controlSettings).toMap();
            record.insert(runsettings::outputFilePath, path);
            gPrefs->setObject(record, settings::controlSettings);
        }
    }
    // Reached only after a successful write, so discarded output never enters the history. The
    // path is made absolute because `checkDuplicates` compares it in that form.
    if (historyKept)
        duplicates::record(m_account, m_parts.bank.qif, writtenEntries(), QFileInfo(path).absoluteFilePath());
    const QString message = sessiontext::transactionsOutput.arg(count)
                                .arg(count == 1 ? QString() : u"s"_s)
                                .arg(sessionfiles::fileNameOf(path));
    finish({Outcome::Kind::Written, count, path, sessiontext::finishedTitle, message});
}

bool Run::checkDuplicates()
{
    const TransactionList& list = m_parts.bank.qif;
    // Eight bytes a transaction, not its entry: the entries are made only where they are looked
    // up, and for the history at the end only for the transactions it keeps.
    m_descriptionsAsRead.clear();
    m_descriptionsAsRead.reserve(std::size_t(list.size()));
    // Taken before the walk, while the descriptions are still those of the input; `writtenEntries`
    // pairs them with the transactions by index.
    for (const Transaction& transaction : list)
        m_descriptionsAsRead.push_back(transaction.description);
    const std::optional<OutputFormatRecord> format =
        m_parts.outputFormats.formatForName(m_settings.outputFormat);
    const bool ofx = !m_parts.outputFormats.producesQIF() && format && outformat::isOFXRecord(*format);
    // An earlier file matters only if its text will stay: the switch is on, the file was not
    // picked in the save panel, and it exists.
    const bool appending = m_settings.append && !m_chosenInSavePanel && QFileInfo(m_outputPath).isFile();
    if (!ofx && !appending)
        return true;
    // Appended to, a file holds what was written to it; an OFX statement is one of the account's.
    QList<duplicates::Entry> earlier = duplicates::history(m_account);
    if (!ofx) {
        const QString file = QFileInfo(m_outputPath).absoluteFilePath();
        // When appending, entries for other files are dropped: the same transaction written
        // elsewhere is no duplicate in this file.
        earlier.removeIf([&file](const duplicates::Entry& entry) { return entry.file != file; });
    }
    qint64 total = 0;
    std::vector<qsizetype> found;
    {
        std::vector<std::optional<duplicates::Entry>> entries;
        entries.reserve(std::size_t(list.size()));
        for (qsizetype i = 0; i < list.size(); ++i) {
            // A transaction without an entry still takes its place in the vector, so the positions
            // in `found` are also positions in the list. `total` counts only those with an entry.
            entries.push_back(duplicates::entryOf(list, i));
            total += entries.back() ? 1 : 0;
        }
        found = duplicates::find(entries, earlier, duplicates::dateWindow());
    }
    // Without a callback nobody can choose, so all transactions are kept.
    if (found.empty() || !duplicatesFound)
        return true;
    switch (duplicatesFound({list, found, total})) {
    case DuplicateChoice::Keep:
        return true;
    case DuplicateChoice::Stop:
        finish({});
        return false;
    case DuplicateChoice::LeaveOut:
        break;
    }
    m_parts.bank.qif.remove(found);
    // Must follow the removal, or the index would still reach past the shortened list.
    m_parts.bank.maxTransactionIndex = m_parts.bank.qif.size();
    std::vector<TextRef> kept;
    // The sizes are unsigned; the minimum keeps the difference from wrapping round to a huge
    // number.
    kept.reserve(m_descriptionsAsRead.size() - std::min(m_descriptionsAsRead.size(), found.size()));
    std::size_t next = 0;
    for (std::size_t i = 0; i < m_descriptionsAsRead.size(); ++i) {
        // Drops the same positions here as in the list, so that both still match by index. With
        // four descriptions and `found` holding 1 and 3, those at 0 and 2 stay. The single pass
        // needs `found` in rising order.
        if (next < found.size() && std::size_t(found[next]) == i)
            ++next;
        else
            kept.push_back(m_descriptionsAsRead[i]);
    }
    m_descriptionsAsRead = std::move(kept);
    return true;
}

std::vector<duplicates::Written> Run::writtenEntries() const
{
    // A transaction was written when its output is not empty: it ends where the next one
    // reached begins, or at the end of the output.
    const TransactionList& list = m_parts.bank.qif;
    // Descriptions are gathered in `checkDuplicates`, which a continued or investment run does not
    // pass through. The count is then 0 and no entry results.
    const qsizetype count = std::min<qsizetype>(list.size(), qsizetype(m_descriptionsAsRead.size()));
    // Backwards, so that the end of each output is the start of the one after it; the history
    // keeps the newest `historyLimit`, and only theirs are taken.
    std::vector<duplicates::Written> written;
    // With 300 bytes of output and marks at 40, 120 and 120, the last transaction spans 120 to 300
    // and was written, the middle one is empty, and the first spans 40 to 120. The result is 0 and
    // 2.
    qint64 end = m_output.size();
    for (qsizetype i = list.size() - 1; i >= 0 && qsizetype(written.size()) < duplicates::historyLimit; --i) {
        const std::optional<qint64> start = list.marks(i).outputLength;
        // No mark means the walk did not reach this transaction; `end` stays where it is for the
        // one before.
        if (!start)
            continue;
        const Transaction& transaction = list.at(i);
        // The transactions entryOf makes no entry of.
        const bool kept = !transaction.isError() && transaction.hasValue && transaction.parsedDate.isValid();
        if (i < count && kept && end > *start)
            written.push_back({i, m_descriptionsAsRead[std::size_t(i)]});
        // Moved even for a transaction that is not recorded, or its bytes would be credited to the
        // one before it.
        end = *start;
    }
    // Gathered from the newest back, and turned round to give the order of the list again.
    std::reverse(written.begin(), written.end());
    return written;
}

QByteArray Run::outputBytes() const
{
    const std::optional<OutputFormatRecord> format =
        ofxOutputFormat(m_parts.outputFormats, m_settings.outputFormat);
    // QIF and delimited output are ready as they stand; only OFX needs a document built around the
    // transactions.
    if (!format)
        return m_output;
    // A bank-or-card input is written as the format's type says.
    const bool creditCard = m_classification.accountType == CreditCardType ||
                            (m_classification.accountType != BankType &&
                             text(*format, outformat::type) == outformat::creditCardType);
    // The output was already encoded during the walk, so it is decoded with the same encoding
    // before it goes into the document.
    return ofxoutput::document(*format, creditCard, m_statement, m_account,
                               decodeText(m_output, m_outputEncoding));
}

void Run::saveContinuation(const QVariantMap& given)
{
    QVariantMap data = given;
    // Values the walk has saved itself are kept; the bank reader's are filled in only where they
    // are missing.
    if (!data.contains(continuation::qifInputTypeTag))
        data.insert(continuation::qifInputTypeTag, m_parts.bank.qifInputTypeTag);
    if (!data.contains(continuation::qfxInputTypeIndex))
        data.insert(continuation::qfxInputTypeIndex, m_parts.bank.qfxInputTypeIndex);
    if (m_outputEncoding != TextEncoding::macRoman)
        data.insert(encodingtext::continuationKey, encodingKey(m_outputEncoding));
    const continuationfile::Saved saved =
        continuationfile::save(data, QFileInfo(m_input.name).completeBaseName(), m_input.path, m_parts.ports);
    // The count is 0 and the path empty, as no output file was written; title and text come from
    // the attempt to save.
    finish({saved.saved ? Outcome::Kind::ContinuationSaved : Outcome::Kind::ContinuationNotSaved, 0,
            QString(), saved.title, saved.text});
}

QVariantMap Run::continuationSettings() const
{
    // The two input types are read from the bank object, which holds the values in use, whether
    // they came from the settings or from an earlier continuation.
    return {
        {continuation::outputFormatText, m_settings.outputFormat},
        {continuation::sameDateSwitch, m_settings.sameDate},
        {continuation::sameNumberSwitch, m_settings.sameNumber},
        {continuation::outputDateString, m_settings.outputDateText},
        {continuation::outputNumberString, m_settings.outputNumberText},
        {continuation::account, m_settings.shownAccount},
        {continuation::qifInputTypeTag, m_parts.bank.qifInputTypeTag},
        {continuation::qfxInputTypeIndex, m_parts.bank.qfxInputTypeIndex},
    };
}

} // namespace tallyfox

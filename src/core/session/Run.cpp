#include "core/session/Run.h"

#include "core/base/MessageText.h"
#include "core/base/Records.h"
#include "core/informat/Formats.h"
#include "core/prefs/Options.h"
#include "core/prefs/Preferences.h"
#include "core/prefs/Settings.h"
#include "core/prefs/ZuPrefs.h"
#include "core/rules/Accounts.h"
#include "core/session/ContinuationFile.h"
#include "core/session/OutputFile.h"
#include "core/session/SessionFiles.h"
#include "core/session/SessionText.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace tallyfox {

namespace {

constexpr QByteArrayView ofxHeader = "OFXHEADER";

bool isOn(const QString& option)
{
    return Preferences::isOn(option);
}

} // namespace

Run::Run(Parts parts, Input& input, intake::Classification classification, RunSettings settings)
    : m_parts(parts), m_input(input), m_classification(std::move(classification)), m_settings(std::move(settings))
{
    OutputFormats& outputFormats = m_parts.outputFormats;
    outputFormats.setOutputFormatText(m_settings.outputFormat);

    // With one account offered the empty field stands for it: the account header must name it.
    Accounts accounts;
    accounts.comboBoxIncludeOnly(intake::accountListFilter(m_classification.accountType), QString());
    const AccountOffer offer =
        accountOffer(outputFormats.producesQIF(), isOn(options::append), accounts.numberOfItems(),
                     outputFormats.formatForName(m_settings.outputFormat), m_classification.accountTypeLabel);
    if (offer.field && m_settings.account.isEmpty() && accounts.numberOfItems() == 1 && !m_input.continuation)
        m_settings.account = accounts.objectValueForItemAtIndex(0);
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
    m_outputDate = m_settings.sameDate ? m_settings.outputDateText : QString();
    m_outputNumber = m_settings.sameNumber ? m_settings.outputNumberText : QString();
}

void Run::setOutputFile(const QString& path, bool chosenInSavePanel)
{
    m_outputPath = path;
    m_chosenInSavePanel = chosenInSavePanel;
}

QString Run::outputExtension() const
{
    OutputFormats formats;
    formats.setOutputFormatText(m_settings.outputFormat);
    if (formats.producesQIF())
        return u"qif"_s;
    return OutputFormats::delimitedExtension(formats.formatForName(m_settings.outputFormat));
}

void Run::finish(const Outcome& outcome)
{
    m_walking = false;
    // The run may be destroyed by its callback: the callback is taken out first.
    std::function<void(const Outcome&)> done = std::move(m_done);
    m_done = nullptr;
    if (done)
        done(outcome);
}

void Run::refuse(const QString& title, const QString& text)
{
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
    m_output.clear();
    m_output.reserve(512);
    readAndWalk();
}

void Run::readAndWalk()
{
    BankingCreditCardQIF& bank = m_parts.bank;
    const auto walkEnd = [this](qint64 count, const std::optional<QVariantMap>& data) { walkEnded(count, data); };
    const auto prepareWalk = [this, &bank] {
        m_walking = true;
        bank.setHost(this);
        m_parts.outputFormats.setAccount(m_account);
        m_parts.outputFormats.setPrompts(&m_parts.ports.prompts);
        bank.setOutputFormats(&m_parts.outputFormats);
    };

    if (m_input.continuation) {
        // The run reads the transactions not yet reached as those before the break were read.
        const QVariantMap data = *m_input.continuation;
        bank.qifInputTypeTag = integer(data, continuation::qifInputTypeTag);
        bank.qfxInputTypeIndex = integer(data, continuation::qfxInputTypeIndex);
        m_input.release();
        prepareWalk();
        bank.continueWith(data, OutputText(&m_output), walkEnd);
        return;
    }

    bank.qifInputTypeTag = m_settings.qifInputTypeTag;
    bank.qfxInputTypeIndex = m_settings.qfxInputTypeIndex;
    m_fromDate = m_settings.fromDate();
    m_toDate = m_settings.toDate();
    m_settings.remember(m_outputPath);

    if (m_parts.outputFormats.producesQIF())
        m_output += toMacRoman(
            outputfile::qifHeader(isOn(options::append), m_settings.account, m_classification.accountType));

    const QString& source = m_input.source;
    if (m_classification.kind == intake::Classification::Kind::Text) {
        const std::optional<InputFormatRecord> format = Formats().formatForName(m_settings.inputFormat);
        if (!format) {
            finish({});
            return;
        }
        // From here on each reader has the one form of the input it reads, and the walk none: a
        // run ends the session, so nothing of the input is wanted once it has been read.
        m_input.lines.clear();
        const char* bytes =
            text(*format, informat::dateStart) == u"\n"_s ? m_input.bytesAfterNewline() : m_input.bytes();
        const bool read = bank.fromFormattedText(bytes, *format, m_fromDate, m_toDate);
        m_input.release();
        if (!read) {
            refuse(sessiontext::invalidFormatTitle, sessiontext::invalidFormatText);
            return;
        }
        prepareWalk();
        bank.processInstructionsAndAppend(OutputText(&m_output), walkEnd);
        return;
    }
    if (m_input.view().contains(ofxHeader)) {
        // The OFX reader reads text: the bytes go as soon as it is made, and the text once read.
        bool whole = false;
        {
            const QString text = m_input.text();
            m_input.release();
            whole = bank.fromOFX(text, m_fromDate, m_toDate);
        }
        if (!whole) {
            // A statement cut short: said, and the whole transactions converted all the same.
            m_parts.ports.prompts.alert(ofxerror::incompleteTitle,
                                        formatWithArgument(ofxerror::incompleteText, source));
        }
        prepareWalk();
        bank.processInstructionsAndAppend(OutputText(&m_output), walkEnd);
        return;
    }
    const qint64 line = bank.fromQIFLines(m_input.lines, m_fromDate, m_toDate, m_input.skippedLines);
    const qsizetype skipped = m_input.skippedLines;
    m_input.release();
    if (line != 0) {
        const QString message =
            QString(sessiontext::corruptedQIFText).replace(u"%ld"_s, QString::number(line + skipped));
        refuse(sessiontext::invalidInputTitle, formatWithArgument(message, source));
        return;
    }
    prepareWalk();
    bank.processInstructionsAndAppend(OutputText(&m_output), walkEnd);
}

void Run::walkEnded(qint64 count, const std::optional<QVariantMap>& continuationData)
{
    m_walking = false;
    if (continuationData) {
        saveContinuation(*continuationData);
        return;
    }
    if (count < 1) {
        finish({Outcome::Kind::NothingOutput, 0, QString(), sessiontext::finishedTitle,
                sessiontext::noTransactionsOutput});
        return;
    }
    if (outputWanted && !outputWanted(count)) {
        finish({});
        return;
    }
    writeOutput(count);
}

void Run::writeOutput(qint64 count)
{
    outputfile::Target target;
    target.path = m_outputPath;
    target.chosenInSavePanel = m_chosenInSavePanel;
    target.append = m_settings.append;
    target.appendAllowed = isOn(options::append) || !m_parts.outputFormats.producesQIF();
    const outputfile::Written written = outputfile::write(target, m_output, count, m_input.path);
    QString path = m_outputPath;
    if (!written.ok) {
        const QString extension = outputExtension();
        const QString proposed =
            m_outputPath.isEmpty() ? u"Tallyfox."_s + extension : sessionfiles::fileNameOf(m_outputPath);
        const std::optional<QString> elsewhere = outputfile::saveElsewhere(
            written.failure, m_output, count, extension, proposed, m_input.path, m_parts.ports);
        if (!elsewhere) {
            finish({Outcome::Kind::Discarded, count, QString(), sessiontext::outputDiscardedTitle,
                    QString(sessiontext::outputDiscardedText).replace(u"%1"_s, sessionfiles::countText(count))});
            return;
        }
        path = *elsewhere;
        m_outputPath = path;
        sessionfiles::rememberFolderOf(path);
        if (gPrefs) {
            QVariantMap record = gPrefs->objectForKey(settings::controlSettings).toMap();
            record.insert(runsettings::outputFilePath, path);
            gPrefs->setObject(record, settings::controlSettings);
        }
    }
    const QString message = sessiontext::transactionsOutput.arg(count)
                                .arg(count == 1 ? QString() : u"s"_s)
                                .arg(sessionfiles::fileNameOf(path));
    finish({Outcome::Kind::Written, count, path, sessiontext::finishedTitle, message});
}

void Run::saveContinuation(const QVariantMap& given)
{
    QVariantMap data = given;
    if (!data.contains(continuation::qifInputTypeTag))
        data.insert(continuation::qifInputTypeTag, m_parts.bank.qifInputTypeTag);
    if (!data.contains(continuation::qfxInputTypeIndex))
        data.insert(continuation::qfxInputTypeIndex, m_parts.bank.qfxInputTypeIndex);
    const continuationfile::Saved saved = continuationfile::save(
        data, QFileInfo(m_input.name).completeBaseName(), m_input.path, m_parts.ports);
    finish({saved.saved ? Outcome::Kind::ContinuationSaved : Outcome::Kind::ContinuationNotSaved, 0, QString(),
            saved.title, saved.text});
}

QVariantMap Run::continuationSettings() const
{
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

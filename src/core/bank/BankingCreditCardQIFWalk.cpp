// The instruction walk of the bank and credit-card converter: each record of the run's list is
// prepared, matched with the instructions and written, or shown in a dialogue.
#include "core/bank/BankingCreditCardQIF.h"

#include "core/base/MacRoman.h"
#include "core/prefs/CancelConfirm.h"
#include "core/informat/ErrorWarning.h"
#include "core/bank/DialogFeedback.h"
#include "core/bank/WalkOptions.h"
#include "core/prefs/Options.h"
#include "core/prefs/Preferences.h"
#include "core/rules/Amounts.h"
#include "core/rules/Categories.h"
#include "core/rules/Instructions.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tallyfox {

namespace {

bool isEmptyText(const QVariantMap& record, const QString& key)
{
    return text(record, key).isEmpty();
}

// An absent text is empty too.
bool isEmpty(TextRef ref)
{
    return !ref.present() || ref.size == 0;
}

} // namespace

// ---- Records and the session ----

const Transaction& BankingCreditCardQIF::currentRecord() const
{
    static const Transaction none;
    if (currentTransactionIndex < 0 || currentTransactionIndex >= qif.size())
        return none;
    return qif.at(currentTransactionIndex);
}

RecordList BankingCreditCardQIF::splitRecords(const Transaction& record) const
{
    RecordList entries;
    for (const SplitEntry& entry : qif.splitsOf(record)) {
        QVariantMap part;
        if (entry.category.present())
            part.insert(split::category, field(entry.category));
        if (entry.memo.present())
            part.insert(split::memo, field(entry.memo));
        if (entry.amount.present())
            part.insert(split::amount, field(entry.amount));
        if (entry.amountAlreadyConverted)
            part.insert(split::amountAlreadyConverted, true);
        entries.append(part);
    }
    return entries;
}

QString BankingCreditCardQIF::sessionOutputDate() const
{
    return m_host ? m_host->outputDate() : QString();
}

QString BankingCreditCardQIF::sessionOutputNumber() const
{
    return m_host ? m_host->outputNumber() : QString();
}

std::optional<QString> BankingCreditCardQIF::clearedFor(const Transaction& record) const
{
    if (m_host && m_host->markAsCleared())
        return u"*"_s;
    if (m_host && m_host->markAsUncleared())
        return QString();
    return optionalField(record.cleared);
}

void BankingCreditCardQIF::write(const Transaction& record, OutputValue description, OutputValue memo,
                                 OutputValue amount, OutputValue number, OutputValue category)
{
    if (!fileAsString)
        return;
    const std::optional<QString> cleared = clearedFor(record);
    const OutputFormats::SourceValues source{OutputValue::of(qif, record.fitid),
                                             OutputValue::of(qif, record.ofxType), record.parsedDate};
    if (QByteArray* bytes = fileAsString.bytes()) {
        outputFormats().produceBankCCOutput(*bytes, changedDate, description, memo, amount, number, category,
                                            cleared, splits, source);
        return;
    }
    // Text output: the characters of the bytes as the output formats encoded them.
    QString piece;
    outputFormats().produceBankCCOutput(piece, changedDate, description, memo, amount, number, category,
                                        cleared, splits, source);
    fileAsString.appendText(piece);
}

// ---- Starting, resuming, ending ----

void BankingCreditCardQIF::processInstructionsAndAppendToString(QString* output, WalkDidEnd walkDidEnd)
{
    processInstructionsAndAppend(OutputText(output), std::move(walkDidEnd));
}

void BankingCreditCardQIF::processInstructionsAndAppend(OutputText output, WalkDidEnd walkDidEnd)
{
    fileAsString = output;
    didEnd = std::move(walkDidEnd);
    stoppedWithLeft = 0;
    numberOfTransactionsAppended = 0;
    extractedCheckNumber.reset();
    cancelReturnsToConfirm = false;
    doSwap = false;
    releaseWhatTheWalkReads();
    m_walking = true;
    m_waiting = Waiting::Nothing;
    startNewTransaction(false);
}

void BankingCreditCardQIF::continueWith(const QVariantMap& continuationData, QString* output,
                                        WalkDidEnd walkDidEnd)
{
    continueWith(continuationData, OutputText(output), std::move(walkDidEnd));
}

void BankingCreditCardQIF::continueWith(const QVariantMap& continuationData, OutputText output,
                                        WalkDidEnd walkDidEnd)
{
    fileAsString = output;
    didEnd = std::move(walkDidEnd);
    stoppedWithLeft = 0;
    fileAsString.setText(text(continuationData, continuationkey::fileAsString));
    qif = transactioncodec::fromDictionaries(array(continuationData, continuationkey::qif));
    maxTransactionIndex = qif.size();
    // A position or count outside what the data can hold is brought into it.
    numberOfTransactionsAppended =
        std::max<qint64>(0, integer(continuationData, continuationkey::numberOfTransactionsAppended));
    currentTransactionIndex = std::clamp<qint64>(
        integer(continuationData, continuationkey::currentTransactionIndex), 0, maxTransactionIndex);
    extractedCheckNumber.reset();
    cancelReturnsToConfirm = false;
    doSwap = false;
    splits.reset();
    mustConfirm = Preferences::isOn(options::confirmAllTransactions);
    doingInvestmentBankingTransaction = false;
    releaseWhatTheWalkReads();
    m_walking = true;
    m_waiting = Waiting::Nothing;
    startNewTransaction(false);
}

void BankingCreditCardQIF::endWalk(qint64 count, const std::optional<QVariantMap>& continuation)
{
    closeDialogues();
    releaseWhatTheWalkReads();
    m_walking = false;
    m_waiting = Waiting::Nothing;
    // The session may start another run from its callback: the callback is taken out first.
    WalkDidEnd callback = std::move(didEnd);
    didEnd = nullptr;
    if (callback)
        callback(count, continuation);
}

QVariantMap BankingCreditCardQIF::continuationData() const
{
    QVariantMap data = m_host ? m_host->continuationSettings() : QVariantMap();
    data.insert(continuationkey::qif, transactioncodec::toDictionaries(qif));
    data.insert(continuationkey::fileAsString, fileAsString.text());
    data.insert(continuationkey::currentTransactionIndex, currentTransactionIndex);
    data.insert(continuationkey::numberOfTransactionsAppended, numberOfTransactionsAppended);
    return data;
}

// ---- The walk ----

const WalkOptions& BankingCreditCardQIF::holdWhatTheWalkReads()
{
    if (!m_heldOptions) {
        m_heldOptions = std::make_shared<const WalkOptions>();
        // The output's templates and options, like the walk's, hold until it waits for a person.
        outputFormats().holdSettings();
    }
    return *m_heldOptions;
}

void BankingCreditCardQIF::releaseWhatTheWalkReads()
{
    m_heldOptions.reset();
    outputFormats().releaseSettings();
}

void BankingCreditCardQIF::startNewTransaction(bool redisplay)
{
    changedDescription.reset();
    m_editedDescription.clear();
    // A record started afresh was not reached from the confirmation: a Cancel in its
    // new-instruction dialogue must not return to the confirmation of another record.
    if (!redisplay)
        cancelReturnsToConfirm = false;
    processCurrentInstructionAndLoop(redisplay);
}

void BankingCreditCardQIF::processCurrentInstructionAndLoop(bool redisplay, qint64 /*index*/)
{
    if (!m_walking)
        return;
    if (redisplay) {
        showConfirmation(true);
        return;
    }
    m_waiting = Waiting::Nothing;
    const WalkOptions& on = holdWhatTheWalkReads();
    const QString sameDate = sessionOutputDate();
    const QString sameNumber = sessionOutputNumber();
    // Records come in runs of one date: a date's text is made once for its run. (The text of
    // the date before is found again by its place: the storage grows as the walk stores texts.)
    TextRef lastDateRef;
    QString lastDate;

    while (currentTransactionIndex < maxTransactionIndex) {
        const qsizetype index = currentTransactionIndex;
        // How far the walk has come; the user may stop it here.
        if (m_progress && index > 0 && index % progressInterval == 0 &&
            !m_progress->report(Progress::Stage::Converting, index, maxTransactionIndex)) {
            endWalk(0, std::nullopt);
            return;
        }
        Transaction& record = qif[index];

        // 1. A record the reader could not read.
        if (record.isError()) {
            if (!m_errorWarning.format(std::nullopt, field(record.errorMessage), field(record.errorText),
                                       walktext::skipTransaction)) {
                endWalk(numberOfTransactionsAppended, std::nullopt);
                return;
            }
            ++currentTransactionIndex;
            continue;
        }
        WalkMarks& marks = qif.marks(index);

        // 2. Where this record's output begins: a record reached again loses what it wrote
        // before and everything after it.
        if (marks.outputLength) {
            const qint64 length = *marks.outputLength;
            if (length >= 0 && length < fileAsString.size())
                fileAsString.truncate(length);
        } else {
            marks.outputLength = qint64(fileAsString.size());
        }

        // 3. Back buttons.
        m_backVisible = mustConfirm;
        m_backEnabled = mustConfirm && currentTransactionIndex > 0;

        // 4. The date to write.
        if (!sameDate.isEmpty()) {
            changedDate = sameDate;
        } else {
            if (!record.date.present() || !lastDateRef.present() ||
                qif.bytes(record.date) != qif.bytes(lastDateRef)) {
                lastDate = field(record.date);
                lastDateRef = record.date;
            }
            changedDate = lastDate;
        }

        // 5. Swap, decided once per record unless the user asks for it.
        const bool swap =
            doSwap || (!marks.alreadySwapped && ((qifInputTypeTag & swapDescriptionAndMemoTag) ||
                                                 qfxInputTypeIndex == swapDescriptionAndMemoQFXIndex));
        if (swap) {
            if (!isEmpty(record.memo)) {
                const TextRef description = record.description;
                record.description = record.memo;
                // A missing description becomes an empty memo, not a missing one.
                record.memo = description.present() ? description : qif.store(QStringView());
            }
            doSwap = false;
            marks.alreadySwapped = true;
        } else if (isEmpty(record.description) && on.treatMemoAsDescription && record.memo.present()) {
            // 6. The memo as description.
            record.description = record.memo;
        }

        // 7. A blank description.
        if (isEmpty(record.description)) {
            record.description = qif.store(
                on.leaveBlankDescriptionsBlank ? QStringView() : QStringView(walktext::noDescription));
        }

        // 8. Initial capitals.
        if (on.initialCaps) {
            // The dialogues show the description as read.
            if (!marks.descriptionAsRead.present())
                marks.descriptionAsRead = record.description;
            record.description = qif.store(initialCapitals(field(record.description)));
            if (record.memo.present())
                record.memo = qif.store(initialCapitals(field(record.memo)));
        }

        // 9. The amount, normalised in the record; made a text only where one is asked for (a
        // written amount goes from its bytes).
        normalizeAmountAt(index, on.outputEuropeanAmounts);
        std::optional<std::optional<QString>> amountText;
        const auto amount = [&]() -> const std::optional<QString>& {
            if (!amountText)
                amountText = optionalField(record.amount);
            return *amountText;
        };
        instruction.clear();

        const bool useCategoriesIfPresent = on.useCategoriesIfPresent;

        // 10. Transactions that pass through without instructions.
        if (on.dontAddCategories ||
            (useCategoriesIfPresent && (record.category.present() || record.hasSplits))) {
            installOwnSplits(record);
            if (mustConfirm) {
                beginConfirmDialog();
                return;
            }
            writeAsRead(record, amount(), sameNumber);
            ++currentTransactionIndex;
            ++numberOfTransactionsAppended;
            continue;
        }

        // 11. The instruction.
        Instructions instructions;
        // The record's description as text, decoded where it is needed: ASCII bytes match as
        // they are.
        std::optional<QString> decodedDescription;
        const auto recordDescription = [&]() -> const QString& {
            if (!decodedDescription)
                decodedDescription = field(record.description);
            return *decodedDescription;
        };
        const auto matching = [&](TextRef ref, const QString& with) {
            const QByteArrayView bytes = qif.bytes(ref);
            if (isAscii(bytes))
                return instructions.compiledMatching(QLatin1StringView(bytes), with, on.matching);
            if (ref.offset == record.description.offset && ref.size == record.description.size)
                return instructions.compiledMatching(recordDescription(), with, on.matching);
            return instructions.compiledMatching(field(ref), with, on.matching);
        };
        // The description matched and shown: the one the user edited, where it counts.
        const bool edited = !(on.baseCategoriesOnCategories && record.category.present()) &&
                            on.updateCategoryWhenDescriptionChanged && !m_editedDescription.isEmpty();
        const auto description = [&]() -> const QString& {
            return edited ? m_editedDescription : recordDescription();
        };
        std::optional<QString> prompt;
        std::shared_ptr<const CompiledInstruction> match;
        if (on.baseCategoriesOnCategories && record.category.present()) {
            match = matching(record.category, instr::categoryMatch);
        } else {
            const auto matchingDescription = [&] {
                return edited ? instructions.compiledMatching(description(), instr::descriptionMatch,
                                                              on.matching)
                              : matching(record.description, instr::descriptionMatch);
            };
            if (on.matchDescriptionThenMemo) {
                match = matchingDescription();
                if (!match)
                    match = matching(record.memo, instr::descriptionMatch);
            } else if (on.matchMemoThenDescription) {
                match = matching(record.memo, instr::descriptionMatch);
                if (!match)
                    match = matchingDescription();
            } else {
                match = matchingDescription();
            }
            // An instruction made while such input was read byte for byte as Mac OS Roman
            // matches the description as it was shown then (ASCII reads the same either way).
            if (!match && qif.encoding() != TextEncoding::macRoman && m_editedDescription.isEmpty() &&
                !isAscii(qif.bytes(record.description))) {
                const QString shownBefore = fromMacRoman(qif.bytes(record.description));
                if (shownBefore != description())
                    match = instructions.compiledMatching(shownBefore, instr::descriptionMatch, on.matching);
            }
            prompt = walktext::noMatchPrompt;
        }

        // 12. No instruction: the user makes one.
        if (!match) {
            addNewInstructionForAmount(amount(), prompt, false, description(),
                                       optionalField(record.category));
            return;
        }
        instruction = match->record;

        // 13. The amount instruction.
        const CompiledAmount* amountInstruction =
            match->amounts.empty() ? nullptr : Amounts::amountMatching(amount().value_or(QString()), *match);

        // 14. The splits in effect.
        if (marks.userSplits) {
            processSplits(record.hasSplits ? std::optional<QVariantList>(splitRecords(record))
                                           : std::nullopt);
        } else if (amountInstruction) {
            processSplits(amountInstruction->splits);
        } else {
            processSplits(match->splits);
        }

        // 15. The number taken from the description.
        extractedCheckNumber.reset();
        if (match->number)
            extractedCheckNumber = firstDigitRun(field(record.description));

        // 16. Confirm, or write.
        if (mustConfirm) {
            beginConfirmDialog();
            return;
        }
        const std::optional<QString> number =
            !sameNumber.isEmpty()
                ? std::optional<QString>(sameNumber)
                : (extractedCheckNumber ? extractedCheckNumber : optionalField(record.number));
        const bool ownCategory = useCategoriesIfPresent && record.category.present();
        if (amountInstruction) {
            if (amountInstruction->confirm) {
                beginConfirmDialog();
                return;
            }
            write(record, amountInstruction->description,
                  amountInstruction->memo ? amountInstruction->memo : optionalField(record.memo),
                  amountInstruction->amountText, number,
                  ownCategory ? optionalField(record.category) : amountInstruction->category);
        } else {
            if (match->categoryConfirm) {
                beginConfirmDialog();
                return;
            }
            write(record, match->newDescription ? match->newDescription : optionalField(record.description),
                  match->newMemo ? match->newMemo : optionalField(record.memo),
                  OutputValue::of(qif, record.amount), number,
                  ownCategory ? optionalField(record.category) : match->category);
        }

        // 17. Written: on with the next record.
        ++currentTransactionIndex;
        ++numberOfTransactionsAppended;
    }

    endWalk(numberOfTransactionsAppended, std::nullopt);
}

void BankingCreditCardQIF::processSplits(const std::optional<QVariantList>& splitList)
{
    if (!splitList || splitList->isEmpty()) {
        splits.reset();
        return;
    }
    const QString recordAmount = field(currentRecord().amount);
    RecordList inEffect;
    inEffect.reserve(splitList->size());
    for (qsizetype i = 0; i < splitList->size(); ++i) {
        QVariantMap entry = splitList->at(i).toMap();
        if (i == 0 && isEmptyText(entry, split::amount))
            entry.insert(split::amount, recordAmount);
        normalizeQIFAmountIn(entry);
        inEffect.append(entry);
    }
    splits = inEffect;
}

bool BankingCreditCardQIF::addCategoriesForSplits(const QVariantList& splitList)
{
    Categories categories;
    for (const QVariant& entry : splitList) {
        if (!categories.addCategory(text(entry.toMap(), split::category), &m_prompts))
            return false;
    }
    return true;
}

// ---- The actions both dialogues offer ----

void BankingCreditCardQIF::skipTransaction()
{
    if (!m_walking || m_waiting == Waiting::Nothing)
        return;
    if (doingInvestmentBankingTransaction) {
        endInvestmentBanking(&InvestmentBankingCalls::skip);
        return;
    }
    ++currentTransactionIndex;
    extractedCheckNumber.reset();
    startNewTransaction(false);
}

void BankingCreditCardQIF::passTransaction()
{
    if (!m_walking || m_waiting == Waiting::Nothing || doingInvestmentBankingTransaction)
        return;
    // The record as the walk prepared it (its amount already normalised), written with the
    // fields of a record that passes through.
    const Transaction& record = currentRecord();
    installOwnSplits(record);
    writeAsRead(record, optionalField(record.amount), sessionOutputNumber());
    ++currentTransactionIndex;
    ++numberOfTransactionsAppended;
    extractedCheckNumber.reset();
    startNewTransaction(false);
}

void BankingCreditCardQIF::installOwnSplits(const Transaction& record)
{
    if (record.hasSplits)
        processSplits(splitRecords(record));
    else
        processSplits(std::nullopt);
}

void BankingCreditCardQIF::writeAsRead(const Transaction& record, const std::optional<QString>& amount,
                                       const QString& sameNumber)
{
    // The record's own texts go to output production as the bytes they are.
    write(record, OutputValue::of(qif, record.description), OutputValue::of(qif, record.memo), amount,
          sameNumber.isEmpty() ? OutputValue::of(qif, record.number) : OutputValue(sameNumber),
          OutputValue::of(qif, record.category));
}

void BankingCreditCardQIF::skipRemaining()
{
    if (!m_walking || m_waiting == Waiting::Nothing || doingInvestmentBankingTransaction)
        return;
    endWalk(numberOfTransactionsAppended, std::nullopt);
}

void BankingCreditCardQIF::back()
{
    if (doingInvestmentBankingTransaction) {
        if (m_walking && m_backEnabled)
            endInvestmentBanking(&InvestmentBankingCalls::back);
        return;
    }
    if (!m_walking || m_waiting == Waiting::Nothing || currentTransactionIndex <= 0)
        return;
    WalkMarks& marks = qif.marks(currentTransactionIndex);
    const qint64 start = marks.outputLength.value_or(fileAsString.size());
    marks.outputLength.reset();
    --currentTransactionIndex;
    // The count falls only when the earlier record's output is in the text: a skipped record
    // (or one the reader could not read) began where this one begins, or has no start at all.
    const std::optional<qint64> earlier = qif.marks(currentTransactionIndex).outputLength;
    if (earlier && *earlier < start && numberOfTransactionsAppended > 0)
        --numberOfTransactionsAppended;
    extractedCheckNumber.reset();
    startNewTransaction(false);
}

void BankingCreditCardQIF::cancel()
{
    if (!m_walking || m_waiting == Waiting::Nothing)
        return;
    if (doingInvestmentBankingTransaction) {
        endInvestmentBanking(&InvestmentBankingCalls::cancelled);
        return;
    }
    if (cancelReturnsToConfirm) {
        cancelReturnsToConfirm = false;
        startNewTransaction(true);
        return;
    }
    switch (CancelConfirm::cancelConfirm(m_prompts)) {
    case CancelAnswer::Stop:
        stoppedWithLeft =
            std::max<qint64>(maxTransactionIndex - std::max<qint64>(currentTransactionIndex, 0), 0);
        endWalk(0, std::nullopt);
        return;
    case CancelAnswer::FinishLater:
        endWalk(0, continuationData());
        return;
    case CancelAnswer::FinishNow:
        return;
    }
}

// ---- Showing the dialogues ----

void BankingCreditCardQIF::showConfirmation(bool again)
{
    if (m_progress)
        m_progress->finished(); // the user has the walk in hand
    if (!m_confirmationPresenter) {
        endWalk(0, std::nullopt);
        return;
    }
    if (m_newInstructionShown && m_newInstructionPresenter) {
        m_newInstructionShown = false;
        m_newInstructionPresenter->close();
    }
    // While a person answers, the store may change: what is written next reads it anew. A
    // presenter that displays nothing answers at once, and what was read still holds.
    if (m_confirmationPresenter->displays())
        releaseWhatTheWalkReads();
    m_waiting = Waiting::Confirmation;
    m_confirmationShown = true;
    if (again)
        m_confirmationPresenter->showAgain();
    else
        m_confirmationPresenter->show(m_confirmation);
}

void BankingCreditCardQIF::showNewInstruction()
{
    if (m_progress)
        m_progress->finished();
    if (!m_newInstructionPresenter) {
        endWalk(0, std::nullopt);
        return;
    }
    if (m_confirmationShown && m_confirmationPresenter) {
        m_confirmationShown = false;
        m_confirmationPresenter->close();
    }
    if (m_newInstructionPresenter->displays())
        releaseWhatTheWalkReads();
    m_waiting = Waiting::NewInstruction;
    m_newInstructionShown = true;
    m_newInstructionPresenter->show(m_newInstruction);
}

void BankingCreditCardQIF::closeDialogues()
{
    if (m_confirmationShown && m_confirmationPresenter)
        m_confirmationPresenter->close();
    if (m_newInstructionShown && m_newInstructionPresenter)
        m_newInstructionPresenter->close();
    m_confirmationShown = false;
    m_newInstructionShown = false;
}

QString BankingCreditCardQIF::shownAmount(const QString& amount, const NumberFormatter& formatter)
{
    const std::optional<double> value = formatter.parse(amount);
    return value ? formatter.format(*value) : amount;
}

} // namespace tallyfox

// The instruction walk of the bank and credit-card converter: each record of the run's list is
// prepared, matched with the instructions and written, or shown in a dialogue.
#include "core/bank/BankingCreditCardQIF.h"

#include "core/prefs/CancelConfirm.h"
#include "core/informat/ErrorWarning.h"
#include "core/bank/DialogFeedback.h"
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

// The options the walk reads for every record, taken once each time it sets out: nothing the
// walk does between two dialogues changes the option list.
struct WalkOptions {
    bool treatMemoAsDescription = Preferences::isOn(options::treatMemoAsDescription);
    bool leaveBlankDescriptionsBlank = Preferences::isOn(options::leaveBlankDescriptionsBlank);
    bool initialCaps = Preferences::isOn(options::initialCaps);
    bool useCategoriesIfPresent = Preferences::isOn(options::useCategoriesIfPresent);
    bool dontAddCategories = Preferences::isOn(options::dontAddCategories);
    bool baseCategoriesOnCategories = Preferences::isOn(options::baseCategoriesOnCategories);
    bool updateCategoryWhenDescriptionChanged =
        Preferences::isOn(options::updateCategoryWhenDescriptionChanged);
    bool matchDescriptionThenMemo = Preferences::isOn(options::matchDescriptionThenMemo);
    bool matchMemoThenDescription = Preferences::isOn(options::matchMemoThenDescription);
};

} // namespace

// ---- Records and the session ----

TransactionRecord BankingCreditCardQIF::currentRecord() const
{
    if (currentTransactionIndex < 0 || currentTransactionIndex >= qif.size())
        return {};
    return qif.at(currentTransactionIndex).toMap();
}

void BankingCreditCardQIF::setCurrentRecord(const TransactionRecord& record)
{
    if (currentTransactionIndex >= 0 && currentTransactionIndex < qif.size())
        qif[currentTransactionIndex] = record;
}

QString BankingCreditCardQIF::sessionOutputDate() const
{
    return m_host ? m_host->outputDate() : QString();
}

QString BankingCreditCardQIF::sessionOutputNumber() const
{
    return m_host ? m_host->outputNumber() : QString();
}

std::optional<QString> BankingCreditCardQIF::clearedFor(const TransactionRecord& record) const
{
    if (m_host && m_host->markAsCleared())
        return u"*"_s;
    if (m_host && m_host->markAsUncleared())
        return QString();
    return optionalText(record, txn::cleared);
}

void BankingCreditCardQIF::write(const TransactionRecord& record, const std::optional<QString>& description,
                                 const std::optional<QString>& memo, const std::optional<QString>& amount,
                                 const std::optional<QString>& number, const std::optional<QString>& category)
{
    if (!fileAsString)
        return;
    outputFormats().produceBankCCOutput(*fileAsString, changedDate, description, memo, amount, number,
                                        category, clearedFor(record), splits);
}

// ---- Starting, resuming, ending ----

void BankingCreditCardQIF::processInstructionsAndAppendToString(QString* output, WalkDidEnd walkDidEnd)
{
    fileAsString = output;
    didEnd = std::move(walkDidEnd);
    numberOfTransactionsAppended = 0;
    extractedCheckNumber.reset();
    cancelReturnsToConfirm = false;
    doSwap = false;
    m_walking = true;
    m_waiting = Waiting::Nothing;
    startNewTransaction(false);
}

void BankingCreditCardQIF::continueWith(const QVariantMap& continuationData, QString* output,
                                        WalkDidEnd walkDidEnd)
{
    fileAsString = output;
    didEnd = std::move(walkDidEnd);
    if (fileAsString)
        *fileAsString = text(continuationData, continuationkey::fileAsString);
    qif = array(continuationData, continuationkey::qif);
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
    m_walking = true;
    m_waiting = Waiting::Nothing;
    startNewTransaction(false);
}

void BankingCreditCardQIF::endWalk(qint64 count, const std::optional<QVariantMap>& continuation)
{
    closeDialogues();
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
    data.insert(continuationkey::qif, qif);
    data.insert(continuationkey::fileAsString, fileAsString ? *fileAsString : QString());
    data.insert(continuationkey::currentTransactionIndex, currentTransactionIndex);
    data.insert(continuationkey::numberOfTransactionsAppended, numberOfTransactionsAppended);
    return data;
}

// ---- The walk ----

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
    const WalkOptions on;
    const QString sameDate = sessionOutputDate();
    const QString sameNumber = sessionOutputNumber();

    while (currentTransactionIndex < maxTransactionIndex) {
        TransactionRecord record = currentRecord();

        // 1. A record the reader could not read.
        if (isErrorRecord(record)) {
            if (!m_errorWarning.format(std::nullopt, text(record, txn::errorMessage),
                                       text(record, txn::errorText), walktext::skipTransaction)) {
                endWalk(numberOfTransactionsAppended, std::nullopt);
                return;
            }
            ++currentTransactionIndex;
            continue;
        }
        // The record is changed below and put back at step 9: the list lets go of its share
        // first, so that the changes do not copy the whole record.
        qif[currentTransactionIndex] = QVariant();

        // 2. Where this record's output begins: a record reached again loses what it wrote
        // before and everything after it.
        if (record.contains(txn::outputLength)) {
            const qint64 length = integer(record, txn::outputLength);
            if (fileAsString && length >= 0 && length < fileAsString->size())
                fileAsString->truncate(length);
        } else {
            record.insert(txn::outputLength, qint64(fileAsString ? fileAsString->size() : 0));
        }

        // 3. Back buttons.
        m_backVisible = mustConfirm;
        m_backEnabled = mustConfirm && currentTransactionIndex > 0;

        // 4. The date to write.
        changedDate = sameDate.isEmpty() ? text(record, txn::date) : sameDate;

        // 5. Swap, decided once per record unless the user asks for it.
        const bool swap = doSwap || (!mark(record, txn::alreadySwapped) &&
                                     ((qifInputTypeTag & swapDescriptionAndMemoTag) ||
                                      qfxInputTypeIndex == swapDescriptionAndMemoQFXIndex));
        if (swap) {
            if (!isEmptyText(record, txn::memo)) {
                const QString description = text(record, txn::description);
                record.insert(txn::description, text(record, txn::memo));
                record.insert(txn::memo, description);
            }
            doSwap = false;
            record.insert(txn::alreadySwapped, true);
        } else if (isEmptyText(record, txn::description) && on.treatMemoAsDescription &&
                   record.contains(txn::memo)) {
            // 6. The memo as description.
            record.insert(txn::description, text(record, txn::memo));
        }

        // 7. A blank description.
        if (isEmptyText(record, txn::description)) {
            record.insert(txn::description,
                          on.leaveBlankDescriptionsBlank ? QString() : walktext::noDescription);
        }

        // 8. Initial capitals.
        if (on.initialCaps) {
            record.insert(txn::description, initialCapitals(text(record, txn::description)));
            if (record.contains(txn::memo))
                record.insert(txn::memo, initialCapitals(text(record, txn::memo)));
        }

        // 9. The amount.
        const std::optional<QString> amount = normalizeQIFAmountIn(record);
        instruction.clear();
        setCurrentRecord(record);

        const bool useCategoriesIfPresent = on.useCategoriesIfPresent;

        // 10. Transactions that pass through without instructions.
        if (on.dontAddCategories ||
            (useCategoriesIfPresent && (record.contains(txn::category) || record.contains(txn::splits)))) {
            installOwnSplits(record);
            if (mustConfirm) {
                beginConfirmDialog();
                return;
            }
            writeAsRead(record, amount, sameNumber);
            ++currentTransactionIndex;
            ++numberOfTransactionsAppended;
            continue;
        }

        // 11. The instruction.
        Instructions instructions;
        QString description = text(record, txn::description);
        std::optional<QString> prompt;
        std::optional<InstructionRecord> match;
        if (on.baseCategoriesOnCategories && record.contains(txn::category)) {
            match = instructions.instructionMatching(text(record, txn::category), instr::categoryMatch);
        } else {
            if (on.updateCategoryWhenDescriptionChanged && !m_editedDescription.isEmpty())
                description = m_editedDescription;
            const QString memo = text(record, txn::memo);
            if (on.matchDescriptionThenMemo) {
                match = instructions.instructionMatching(description, instr::descriptionMatch);
                if (!match)
                    match = instructions.instructionMatching(memo, instr::descriptionMatch);
            } else if (on.matchMemoThenDescription) {
                match = instructions.instructionMatching(memo, instr::descriptionMatch);
                if (!match)
                    match = instructions.instructionMatching(description, instr::descriptionMatch);
            } else {
                match = instructions.instructionMatching(description, instr::descriptionMatch);
            }
            prompt = walktext::noMatchPrompt;
        }

        // 12. No instruction: the user makes one.
        if (!match) {
            addNewInstructionForAmount(amount, prompt, false, description,
                                       optionalText(record, txn::category));
            return;
        }
        instruction = *match;

        // 13. The amount instruction.
        const std::optional<AmountInstruction> amountInstruction =
            Amounts::amountMatching(amount.value_or(QString()), instruction);

        // 14. The splits in effect.
        if (mark(record, txn::userSplits)) {
            processSplits(record.contains(txn::splits)
                              ? std::optional<QVariantList>(array(record, txn::splits))
                              : std::nullopt);
        } else if (amountInstruction) {
            processSplits(amountInstruction->contains(amt::splits)
                              ? std::optional<QVariantList>(array(*amountInstruction, amt::splits))
                              : std::nullopt);
        } else {
            processSplits(instruction.contains(instr::splits)
                              ? std::optional<QVariantList>(array(instruction, instr::splits))
                              : std::nullopt);
        }

        // 15. The number taken from the description.
        extractedCheckNumber.reset();
        if (flag(instruction, instr::number))
            extractedCheckNumber = firstDigitRun(text(record, txn::description));

        // 16. Confirm, or write.
        if (mustConfirm) {
            beginConfirmDialog();
            return;
        }
        const std::optional<QString> number =
            !sameNumber.isEmpty()
                ? std::optional<QString>(sameNumber)
                : (extractedCheckNumber ? extractedCheckNumber : optionalText(record, txn::number));
        const bool ownCategory = useCategoriesIfPresent && record.contains(txn::category);
        if (amountInstruction) {
            if (flag(*amountInstruction, amt::amountConfirm)) {
                beginConfirmDialog();
                return;
            }
            const std::optional<QString> memo = amountInstruction->contains(amt::amountMemo)
                                                    ? optionalText(*amountInstruction, amt::amountMemo)
                                                    : optionalText(record, txn::memo);
            write(record, optionalText(*amountInstruction, amt::amountDescription), memo,
                  optionalText(*amountInstruction, amt::amount), number,
                  ownCategory ? optionalText(record, txn::category)
                              : optionalText(*amountInstruction, amt::amountCategory));
        } else {
            if (flag(instruction, instr::categoryConfirm)) {
                beginConfirmDialog();
                return;
            }
            const std::optional<QString> newDescription =
                instruction.contains(instr::newDescription) ? optionalText(instruction, instr::newDescription)
                                                            : optionalText(record, txn::description);
            const std::optional<QString> memo = instruction.contains(instr::newMemo)
                                                    ? optionalText(instruction, instr::newMemo)
                                                    : optionalText(record, txn::memo);
            write(record, newDescription, memo, amount, number,
                  ownCategory ? optionalText(record, txn::category)
                              : optionalText(instruction, instr::category));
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
    const TransactionRecord record = currentRecord();
    RecordList inEffect;
    inEffect.reserve(splitList->size());
    for (qsizetype i = 0; i < splitList->size(); ++i) {
        SplitEntry entry = splitList->at(i).toMap();
        if (i == 0 && isEmptyText(entry, split::amount))
            entry.insert(split::amount, text(record, txn::amount));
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
    ++currentTransactionIndex;
    extractedCheckNumber.reset();
    startNewTransaction(false);
}

void BankingCreditCardQIF::passTransaction()
{
    if (!m_walking || m_waiting == Waiting::Nothing)
        return;
    // The record as the walk prepared it (its amount already normalised), written with the
    // fields of a record that passes through.
    const TransactionRecord record = currentRecord();
    installOwnSplits(record);
    writeAsRead(record, optionalText(record, txn::amount), sessionOutputNumber());
    ++currentTransactionIndex;
    ++numberOfTransactionsAppended;
    extractedCheckNumber.reset();
    startNewTransaction(false);
}

void BankingCreditCardQIF::installOwnSplits(const TransactionRecord& record)
{
    if (record.contains(txn::splits))
        processSplits(array(record, txn::splits));
    else
        processSplits(std::nullopt);
}

void BankingCreditCardQIF::writeAsRead(const TransactionRecord& record, const std::optional<QString>& amount,
                                       const QString& sameNumber)
{
    write(record, optionalText(record, txn::description), optionalText(record, txn::memo), amount,
          sameNumber.isEmpty() ? optionalText(record, txn::number) : sameNumber,
          optionalText(record, txn::category));
}

void BankingCreditCardQIF::skipRemaining()
{
    if (!m_walking || m_waiting == Waiting::Nothing)
        return;
    endWalk(numberOfTransactionsAppended, std::nullopt);
}

void BankingCreditCardQIF::back()
{
    if (!m_walking || m_waiting == Waiting::Nothing || currentTransactionIndex <= 0)
        return;
    TransactionRecord record = currentRecord();
    const qint64 start = record.contains(txn::outputLength) ? integer(record, txn::outputLength)
                                                            : (fileAsString ? fileAsString->size() : 0);
    record.remove(txn::outputLength);
    setCurrentRecord(record);
    --currentTransactionIndex;
    // The count falls only when the earlier record's output is in the text: a skipped record
    // (or one the reader could not read) began where this one begins, or has no start at all.
    const TransactionRecord earlier = currentRecord();
    if (earlier.contains(txn::outputLength) && integer(earlier, txn::outputLength) < start &&
        numberOfTransactionsAppended > 0)
        --numberOfTransactionsAppended;
    extractedCheckNumber.reset();
    startNewTransaction(false);
}

void BankingCreditCardQIF::cancel()
{
    if (!m_walking || m_waiting == Waiting::Nothing)
        return;
    if (cancelReturnsToConfirm) {
        cancelReturnsToConfirm = false;
        startNewTransaction(true);
        return;
    }
    switch (CancelConfirm::cancelConfirm(m_prompts)) {
    case CancelAnswer::Stop:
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
    if (!m_confirmationPresenter) {
        endWalk(0, std::nullopt);
        return;
    }
    if (m_newInstructionShown && m_newInstructionPresenter) {
        m_newInstructionShown = false;
        m_newInstructionPresenter->close();
    }
    m_waiting = Waiting::Confirmation;
    m_confirmationShown = true;
    if (again)
        m_confirmationPresenter->showAgain();
    else
        m_confirmationPresenter->show(m_confirmation);
}

void BankingCreditCardQIF::showNewInstruction()
{
    if (!m_newInstructionPresenter) {
        endWalk(0, std::nullopt);
        return;
    }
    if (m_confirmationShown && m_confirmationPresenter) {
        m_confirmationShown = false;
        m_confirmationPresenter->close();
    }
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

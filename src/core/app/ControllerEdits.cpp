/*
 * Takes the user's typing, picks and switch clicks in the main window and works out from them what
 * the window shows and whether a run may start. Handlers write into m_window, and most end in
 * checkEverythingFilledIn, which sets the process button and the tab order. They call each other
 * freely, since each nested Update only raises the depth and the window is rendered when the
 * outermost one ends. The fill-in methods load remembered run settings into the same state. Date
 * texts are tied to the formatter that wrote them, kept in m_fieldsDateFormat, so a change of date
 * order can convert them.
 */
#include "core/app/Controller.h"

#include "core/app/ControllerUpdate.h"
#include "core/base/Clock.h"
#include "core/base/MessageText.h"
#include "core/prefs/Options.h"
#include "core/prefs/Preferences.h"
#include "core/prefs/Settings.h"
#include "core/prefs/ZuPrefs.h"
#include "core/rules/Categories.h"
#include "core/rules/Instructions.h"
#include "core/session/SessionFiles.h"

#include <QFileInfo>

#include <algorithm>

// The main window's edits and the run settings they make: the presenter's other half.

using namespace Qt::StringLiterals;

namespace tallyfox {

namespace {

bool isOn(const QString& option)
{
    return Preferences::isOn(option);
}

} // namespace

// ---- The window's edits ----

namespace {

// Finds the state of a plain text field. Combo boxes give null here and are found by comboOf; no
// field is known to both.
FieldState* fieldOf(MainWindowState& window, MainWindowField field)
{
    switch (field) {
    case MainWindowField::dateFromString:
        return &window.dateFromString;
    case MainWindowField::dateToString:
        return &window.dateToString;
    case MainWindowField::outputDateString:
        return &window.outputDateString;
    case MainWindowField::outputNumberString:
        return &window.outputNumberString;
    default:
        return nullptr;
    }
}

ComboBoxState* comboOf(MainWindowState& window, MainWindowField field)
{
    switch (field) {
    case MainWindowField::inputFormatText:
        return &window.inputFormatText;
    case MainWindowField::quickenAccountText:
        return &window.quickenAccountText;
    case MainWindowField::outputFormatText:
        return &window.outputFormatText;
    default:
        return nullptr;
    }
}

} // namespace

void Controller::controlTextDidChange(MainWindowField field, const QString& newText)
{
    Update update(*this);
    // Typing in either date field makes the pair count as the user's own dates, no longer as ones
    // taken from the span.
    if (field == MainWindowField::dateFromString || field == MainWindowField::dateToString)
        m_datesFromSpan = false;
    if (ComboBoxState* combo = comboOf(m_window, field))
        combo->text = newText;
    else if (FieldState* plain = fieldOf(m_window, field))
        plain->text = newText;

    switch (field) {
    case MainWindowField::inputFormatText:
        inputFormatSet();
        break;
    case MainWindowField::outputFormatText:
        m_outputFormats.setOutputFormatText(newText);
        outputFormatSet();
        fillInAccountAndOutputPartOfDialog();
        checkEverythingFilledIn();
        break;
    default:
        checkEverythingFilledIn();
        break;
    }
}

void Controller::controlTextDidBeginEditing(MainWindowField field)
{
    if (field == MainWindowField::inputFormatText)
        m_formats.comboBoxEntered();
    else if (field == MainWindowField::outputFormatText)
        m_outputFormats.comboBoxEntered();
}

// Picking an item is handled as if its text had been typed, so both ways share one path. A field
// that is no combo box, or an index outside the items (-1, or 3 in a list of three), changes
// nothing.
void Controller::comboBoxSelectionDidChange(MainWindowField field, qsizetype index)
{
    Update update(*this);
    const ComboBoxState* combo = comboOf(m_window, field);
    if (!combo || index < 0 || index >= combo->items.size())
        return;
    controlTextDidChange(field, combo->items.at(index));
}

void Controller::selectWhichTransactions(qint64 tag)
{
    Update update(*this);
    m_window.whichTransactions = tag;
    // The choice is held here and in the window state. Code that sets one has to set the other, as
    // the fill-in and the continue command also do.
    m_whichTransactionsTag = tag;
    if (tag == dateRange)
        radioButtonDateRange();
    else
        radioButtonNotDateRange();
}

// Only hides the date fields and keeps their texts, so going back to a date range brings the same
// dates up again. The warning goes too, because the range is not in use.
void Controller::radioButtonNotDateRange()
{
    Update update(*this);
    m_window.dateFromString.shown = false;
    m_window.toLabel = false;
    m_window.dateToString.shown = false;
    m_window.invalidRangeWarning = false;
    checkEverythingFilledIn();
}

void Controller::radioButtonDateRange()
{
    Update update(*this);
    m_window.dateToString.shown = true;
    m_window.dateFromString.shown = true;
    m_window.toLabel = true;
    // Has to run when the fields come into view: it fills empty ones and sets m_dateRangeOK, which
    // the check of the process button reads.
    checkDateRange();
    checkEverythingFilledIn();
    m_firstResponder = MainWindowField::dateFromString;
}

void Controller::setDateField(FieldState& field, const QDate& date)
{
    field.text = gOutputDateLongFormat.format(date);
    // Remembers which formatter wrote the text; dateFormattersChanged needs it to read the text
    // back after the order has changed.
    m_fieldsDateFormat = gOutputDateLongFormat;
}

// Gives no date for a text the long pattern can't parse. It may also rewrite the field: if the
// long pattern reads a year of 24, the short pattern tries the same text, and its date replaces
// the first one and is written out in the long form. If the short pattern fails, the year 24
// stands.
std::optional<QDate> Controller::readDateField(FieldState& field)
{
    std::optional<QDate> date = gOutputDateLongFormat.parse(field.text);
    if (date && date->year() <= 999) {
        // A two-digit year typed into the four-digit pattern: read it as one, and show it whole.
        if (const std::optional<QDate> shortYear = gOutputDateShortFormat.parse(field.text)) {
            date = shortYear;
            setDateField(field, *date);
        }
    }
    return date;
}

void Controller::checkDateRange()
{
    Update update(*this);
    const QDate today = clock::today();
    // Empty fields get today before anything is read, so two empty fields become a valid range of
    // one day.
    if (m_window.dateFromString.text.isEmpty())
        setDateField(m_window.dateFromString, today);
    if (m_window.dateToString.text.isEmpty())
        setDateField(m_window.dateToString, today);
    const std::optional<QDate> from = readDateField(m_window.dateFromString);
    const std::optional<QDate> to = readDateField(m_window.dateToString);
    // Both texts have to parse before the dates are compared. Equal dates are a valid range; a
    // start one day after the end is not, and brings up the warning.
    m_dateRangeOK = from && to && *from <= *to;
    m_window.invalidRangeWarning = !m_dateRangeOK;
    checkEverythingFilledIn();
}

void Controller::setSameDateSwitch(bool on)
{
    Update update(*this);
    // A disabled switch keeps its state, even if a click still reaches this method.
    if (!m_window.sameDateSwitch.enabled)
        return;
    m_window.sameDateSwitch.on = on;
    checkOutputDate();
}

void Controller::setSameNumberSwitch(bool on)
{
    Update update(*this);
    if (!m_window.sameNumberSwitch.enabled)
        return;
    m_window.sameNumberSwitch.on = on;
    checkOutputNumber();
}

// Switching on moves the focus to the output date, ready for typing; switching off leaves the
// focus alone. checkOutputNumber does the same for the number.
void Controller::checkOutputDate()
{
    if (m_window.sameDateSwitch.on)
        focus(MainWindowField::outputDateString);
}

void Controller::checkOutputNumber()
{
    if (m_window.sameNumberSwitch.on)
        focus(MainWindowField::outputNumberString);
}

void Controller::setAppendSwitch(bool on)
{
    Update update(*this);
    m_window.appendSwitch.on = on;
    checkEverythingFilledIn();
}

namespace {

// Selects an item of a pop-up; an index outside its items changes nothing.
void selectItem(PopUpState& popUp, qsizetype index)
{
    if (index >= 0 && index < popUp.items.size())
        popUp.selected = index;
}

} // namespace

void Controller::selectAppendPopUp(qsizetype index)
{
    Update update(*this);
    selectItem(m_window.appendPopUp, index);
}

void Controller::selectInputQIFType(qsizetype index)
{
    Update update(*this);
    selectItem(m_window.inputQIFType, index);
}

void Controller::selectQFXInputType(qsizetype index)
{
    Update update(*this);
    selectItem(m_window.qfxInputType, index);
}

// Three cases follow from the name in the input format box: an empty one only gets the focus, a
// stored one may start the run on Return, and an unknown one is handed to the learning dialogue.
void Controller::learn(bool returnKey)
{
    Update update(*this);
    const QString name = m_window.inputFormatText.text;
    if (name.isEmpty()) {
        focus(MainWindowField::inputFormatText);
        return;
    }
    if (m_formats.formatForName(name)) {
        // Return runs what the window allows; the account field, when shown, has to name one.
        if (returnKey && m_window.processTheTransactionsButton &&
            (!m_window.quickenAccountText.shown || !m_window.quickenAccountText.text.isEmpty()))
            processTheTransactions();
        else
            focus(MainWindowField::inputFormatText);
        return;
    }
    // The hook is empty unless a SessionDialogues object is installed; without it the user is told
    // that the format does not exist.
    if (learnFormat) {
        learnFormat(name);
        return;
    }
    refuse(sessiontext::noInputFormatTitle, formatWithArgument(sessiontext::noInputFormatText, name));
}

void Controller::defineOutputFormat(bool returnKey)
{
    Update update(*this);
    const QString name = m_window.outputFormatText.text;
    if (name.isEmpty()) {
        focus(MainWindowField::outputFormatText);
        return;
    }
    if (!m_outputFormats.formatForName(name)) {
        if (editOutputFormat) {
            editOutputFormat(name, m_session.type);
            // The editor may have stored the name as a new format, so everything that looks the
            // format up by name is worked out again: the list, the prompts, the output file and
            // account part, and the process button.
            fillOutputFormatList();
            outputFormatSet();
            fillInAccountAndOutputPartOfDialog();
            checkEverythingFilledIn();
        } else {
            m_renderFirst.alert(sessiontext::noOutputFormatTitle,
                                formatWithArgument(sessiontext::noOutputFormatText, name), {});
            focus(MainWindowField::outputFormatText);
        }
        return;
    }
    if (returnKey && m_window.processTheTransactionsButton)
        processTheTransactions();
    else
        focus(MainWindowField::outputFormatText);
}

// The second prompt appears only for a name that is typed but not stored. An empty field gets the
// first prompt, just like a stored name.
void Controller::outputFormatSet()
{
    Update update(*this);
    const QString& name = m_window.outputFormatText.text;
    if (m_outputFormats.formatForName(name)) {
        m_window.outputFormatPrompt1 = true;
        m_window.outputFormatPrompt2 = false;
    } else if (!name.isEmpty()) {
        m_window.outputFormatPrompt1 = false;
        m_window.outputFormatPrompt2 = true;
    } else {
        m_window.outputFormatPrompt1 = true;
        m_window.outputFormatPrompt2 = false;
    }
    checkEverythingFilledIn();
    fillOutputFormatList();
}

void Controller::continueFromWhereIStoppedLastTime()
{
    Update update(*this);
    if (!validateMenuItem(MenuCommand::continueFromWhereIStoppedLastTime))
        return;
    const QDate today = clock::today();
    QDate last = runsettings::dateOf(runsettings::rememberedRecord().value(runsettings::dateTo));
    // With no usable end date remembered, or one at or beyond distantFuture, the last run counts
    // as having ended today.
    if (!last.isValid() || last >= runsettings::distantFuture)
        last = today;
    // The new range starts the day after the old one ended, so no day is taken twice: with a last
    // date of 10 March and today 15 March it runs from 11 to 15 March. If the last date is today,
    // the next day would lie after the end, so the range is today alone.
    const QDate from = last == today ? last : last.addDays(1);
    m_window.whichTransactions = dateRange;
    m_whichTransactionsTag = dateRange;
    setDateField(m_window.dateFromString, from);
    setDateField(m_window.dateToString, today);
    m_datesFromSpan = false;
    // Comes after the dates are written, because it checks them and sets the process button by the
    // result.
    radioButtonDateRange();
}

void Controller::cancel()
{
    Update update(*this);
    doneWithFile();
}

void Controller::showHelp(const QString& anchor)
{
    if (m_port)
        m_port->showHelp(anchor == controlHelpAnchorTitle ? m_controlHelpAnchor : anchor);
}

// ---- Run settings ----

void Controller::fillInTransactionPartOfDialog()
{
    Update update(*this);
    const RunSettings settings = RunSettings::remembered();
    // A remembered index may lie beyond the present items: 5 with only four items selects item 0.
    m_window.inputQIFType.selected =
        settings.inputQIFTypeItem < m_window.inputQIFType.items.size() ? settings.inputQIFTypeItem : 0;
    m_window.whichTransactions = settings.whichTransactions;
    m_whichTransactionsTag = settings.whichTransactions;
    m_window.dateFromString.text = settings.dateFromText;
    m_window.dateToString.text = settings.dateToText;
    // One missing date is enough for the pair to count as taken from the span.
    m_datesFromSpan = settings.dateFromText.isEmpty() || settings.dateToText.isEmpty();
    m_window.outputDateString.text = settings.outputDateText;
    m_fieldsDateFormat = gOutputDateLongFormat;
    showSpanInDateFields();
    m_window.outputNumberString.text = settings.outputNumberText;
    // Runs once the date texts are in place, because choosing the date range puts today into a
    // field that is still empty.
    if (settings.whichTransactions == dateRange)
        radioButtonDateRange();
    else
        radioButtonNotDateRange();
    m_window.outputFormatText.text = settings.outputFormat;
    m_outputFormats.setOutputFormatText(m_window.outputFormatText.text);
}

void Controller::fillInAccountAndOutputPartOfDialog()
{
    Update update(*this);
    const QString path = text(runsettings::rememberedRecord(), runsettings::outputFilePath);
    m_outputFilePath = path.isEmpty() ? std::nullopt : std::optional<QString>(path);
    const qsizetype accountCount = m_accounts.numberOfItems();
    const bool append = isOn(options::append);
    // producesQIF takes no name, so the output formats have to be given the current text before it
    // is asked.
    m_outputFormats.setOutputFormatText(m_window.outputFormatText.text);
    const bool qif = m_outputFormats.producesQIF();
    const std::optional<OutputFormatRecord> format =
        m_outputFormats.formatForName(m_window.outputFormatText.text);

    // The output file part.
    const AppendOffer offer = appendOffer(qif, append, accountCount, path, format);
    m_doAppend = offer.doAppend;
    m_window.outputFileName = {offer.fileNameShown,
                               offer.fileNameShown ? offer.fileNameText : m_window.outputFileName.text};
    m_window.outputFileMessage = offer.fileMessageShown;
    m_window.appendSwitch.shown = offer.switchShown;
    // When the offer says to keep the switch, the user's own setting survives this refill.
    if (!offer.keepSwitch)
        m_window.appendSwitch.on = offer.switchOn;
    m_window.appendPopUp.shown = offer.popUpShown;
    if (offer.popUpShown) {
        m_window.appendPopUp.items = {offer.previousFileName, sessiontext::appendFileSelectedLater};
        m_window.appendPopUp.selected = 0;
    }

    // The account part.
    const AccountOffer account = accountOffer(qif, append, accountCount, format, m_window.inputAccountType);
    if (account.field) {
        m_window.quickenAccountText.shown = true;
        // The old name is dropped, since the accounts may have changed. A single account is filled
        // in at once; with none or several the field stays empty.
        m_window.quickenAccountText.text.clear();
        if (accountCount == 1)
            m_window.quickenAccountText.text = m_accounts.objectValueForItemAtIndex(0);
        m_accounts.allowAnyName(account.anyName);
        m_window.quickenAccountFixed.shown = false;
    } else {
        m_window.quickenAccountText.shown = false;
        m_window.quickenAccountFixed = {true, account.fixedText};
    }
    // An account set in the session wins over what was filled in above, so this has to stay after
    // the clearing.
    if (!m_session.account.isEmpty())
        m_window.quickenAccountText.text = m_session.account;
}

// Uses m_dateRangeOK as checkDateRange last left it and does not read the date texts itself. A
// caller that changes the dates has to run checkDateRange for the button to follow.
void Controller::checkEverythingFilledIn()
{
    Update update(*this);
    // A continuation can always be started; the tab order stays as it was.
    if (m_continuationLayout) {
        m_window.processTheTransactionsButton = true;
        return;
    }
    const RunCheck check =
        checkRunSettings(runSettings(), m_doingExtract, m_accounts.numberOfItems(), m_dateRangeOK);
    m_window.processTheTransactionsButton = check.canStart();

    // The order of the appends is the order of tabbing. Output date and number join when editable,
    // the other fields when shown.
    QList<MainWindowField> order;
    if (m_window.inputFormatText.shown)
        order.append(MainWindowField::inputFormatText);
    if (m_window.quickenAccountText.shown)
        order.append(MainWindowField::quickenAccountText);
    if (m_window.transactionsNormal && m_window.dateFromString.shown) {
        order.append(MainWindowField::dateFromString);
        order.append(MainWindowField::dateToString);
    }
    if (m_window.outputFormatText.shown)
        order.append(MainWindowField::outputFormatText);
    if (m_window.outputDateString.editable)
        order.append(MainWindowField::outputDateString);
    if (m_window.outputNumberString.editable)
        order.append(MainWindowField::outputNumberString);
    m_window.tabOrder = order;
}

void Controller::setDateFormatters(const QString& order)
{
    Update update(*this);
    // The qualifier picks the free function; without it this method would call itself without end.
    tallyfox::setDateFormatters(order);
    dateFormattersChanged();
}

void Controller::dateFormattersChanged()
{
    Update update(*this);
    // The fields hold dates in the order they were written with.
    const DateFormatter written = m_fieldsDateFormat;
    for (FieldState* field : {&m_window.dateFromString, &m_window.dateToString, &m_window.outputDateString}) {
        if (const std::optional<QDate> date = written.parse(field->text))
            setDateField(*field, *date);
    }
    m_fieldsDateFormat = gOutputDateLongFormat;
}

} // namespace tallyfox

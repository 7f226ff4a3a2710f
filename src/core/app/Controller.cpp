/*
 * Drives one conversion session at a time, from taking a file or the clipboard's text to writing
 * the output. What the window shows is kept as plain state in m_window, and render() hands it to
 * the port when it has changed. The intake paths fill m_input and meet in processInput(), which
 * classifies it and leads to showText() for text or commonEnd() for the other kinds.
 * processTheTransactions() then makes its checks and builds m_run, the output file is settled, and
 * startRun() and runEnded() carry the run through. Questions go through m_renderFirst, which
 * counts them in m_asking, and a session closes in doneWithFile().
 */
#include "core/app/Controller.h"

#include "core/app/ControllerUpdate.h"

#include "core/base/Clock.h"
#include "core/base/MacRoman.h"
#include "core/base/MessageText.h"
#include "core/base/Records.h"
#include "core/invest/SecurityKeys.h"
#include "core/prefs/Options.h"
#include "core/prefs/Preferences.h"
#include "core/prefs/Settings.h"
#include "core/prefs/ZuPrefs.h"
#include "core/rules/Categories.h"
#include "core/rules/InstructionFile.h"
#include "core/rules/Instructions.h"
#include "core/scan/find.h"
#include "core/session/EncodingText.h"
#include "core/session/SessionFiles.h"

#include <QFileInfo>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tallyfox {

namespace {

// The extensions the open panel offers.
const QStringList inputExtensions = {u"txt"_s,
                                     u"qif"_s,
                                     u"QIF"_s,
                                     u"csv"_s,
                                     u"jsp"_s,
                                     u"asp"_s,
                                     u"qfx"_s,
                                     u"QFX"_s,
                                     u"ofx"_s,
                                     u"OFX"_s,
                                     u"pdf"_s,
                                     u"PDF"_s,
                                     continuation::extension};

// The most rows a combo box opens with: a list of 3 shows 3 rows, a list of 40 shows 10 and
// scrolls.
constexpr int maxVisibleItems = 10;

bool isOn(const QString& option)
{
    return Preferences::isOn(option);
}

} // namespace

// ---- Rendering ----

void Controller::render()
{
    // The combo boxes' lists as the stores now offer them.
    QStringList formatNames;
    const qsizetype formatCount = m_formats.numberOfFormats();
    formatNames.reserve(formatCount);
    for (qsizetype i = 0; i < formatCount; ++i)
        formatNames.append(m_formats.objectValueForItemAtIndex(i));
    m_window.inputFormatText.items = formatNames;
    m_window.quickenAccountText.items = m_accounts.filteredNames();
    QStringList outputNames;
    for (qsizetype i = 0; i < m_outputFormats.numberOfItems(); ++i)
        outputNames.append(m_outputFormats.objectValueForItemAtIndex(i));
    m_window.outputFormatText.items = outputNames;
    for (ComboBoxState* combo :
         {&m_window.inputFormatText, &m_window.quickenAccountText, &m_window.outputFormatText})
        combo->numberOfVisibleItems = int(std::min<qsizetype>(combo->items.size(), maxVisibleItems));

    // With no window attached the lists above are still brought up to date in m_window; only the
    // drawing is left out.
    if (!m_port)
        return;
    // render() is called freely, often several times in one operation, so the port is bothered
    // only when the state differs from the last one drawn. The copy is made before the port is
    // called: a render() entered again from the port finds nothing new to draw.
    if (!m_rendered || !(*m_rendered == m_window)) {
        m_rendered = m_window;
        m_port->render(m_window);
    }
    // These are the four values validateMenuItem() decides by. A further condition there needs its
    // value here too, or the menus keep their old state when it changes.
    const MenuSignature signature{m_session.processing, m_sessionWindowShown, m_continuationLayout,
                                  running()};
    if (signature != m_menuSignature) {
        m_menuSignature = signature;
        m_port->menusChanged();
    }
}

// ---- Construction ----

Controller::Controller(MainWindowPort* window, Prompts& prompts, FilePanels& filePanels)
    : m_port(window), m_prompts(prompts), m_panels(filePanels), m_renderFirst(*this, prompts, filePanels),
      m_statusAlert(m_renderFirst, [this] { doneWithFile(); }), m_ports{m_renderFirst, m_renderFirst,
                                                                        m_statusAlert},
      m_bank(m_renderFirst), m_invest(m_renderFirst)
{
    // The items must stand in the order of qifReadingOptions(), because runSettings() uses the
    // selected index to look up the option's tag there.
    m_window.inputQIFType.items.clear();
    for (const ReadingOption& option : qifReadingOptions())
        m_window.inputQIFType.items.append(option.title);
    for (const ReadingOption& option : qfxReadingOptions())
        m_window.qfxInputType.items.append(option.title);
    // The first item stands for the previous output file and the second for a file chosen later;
    // runSettings() and processTheTransactions() test for index 0, so the order matters.
    m_window.appendPopUp.items = {QString(), sessiontext::appendFileSelectedLater};
    // Cash transactions of investment runs get their instructions in the bank's dialogue.
    m_invest.setCashInstructions(&m_bank);

    // The timer puts a second between finding a text on the clipboard and taking it. A file opened
    // in that second stops the timer and wins.
    m_clipboardTimer.setSingleShot(true);
    m_clipboardTimer.setInterval(1000);
    QObject::connect(&m_clipboardTimer, &QTimer::timeout, &m_clipboardTimer,
                     [this] { clipboardTimerFired(); });

    m_formats.setControllerMenus([this] { disableMenuItems(); }, [this] { enableMenuItems(); });
}

Controller::~Controller() = default;

// Attaches another window, or none when null. Forgetting the last drawn state and menu signature
// makes render() draw everything for the new port, even though m_window itself has not changed.
void Controller::setWindow(MainWindowPort* window)
{
    m_port = window;
    m_rendered.reset();
    m_menuSignature.reset();
    render();
}

// ---- The ports, rendering first ----

// While a question waits for the user, nothing else may start: the clipboard scan in particular
// would put a session in front of the question and end it.
class Controller::Asking {
public:
    explicit Asking(Controller& controller) : m_controller(controller)
    {
        // Drawing comes first, so the window behind the question already shows the state the
        // question is about.
        m_controller.render();
        // A count and not a flag: when one question opens a second, closing the inner one takes
        // the count from 2 to 1 and waitingForUser() still holds.
        ++m_controller.m_asking;
    }
    ~Asking() { --m_controller.m_asking; }
    // A copy would lower the count a second time for one raise, and waitingForUser() would then
    // miss a question that is still open.
    Asking(const Asking&) = delete;
    Asking& operator=(const Asking&) = delete;

private:
    Controller& m_controller;
};

// The Asking object lives until the prompt has returned, so waitingForUser() is true for the whole
// time the alert is open. The result is the index of the chosen button in buttons, as
// confirmDateOrder() and startRun() rely on.
int Controller::RenderFirst::alert(const QString& message, const QString& informativeText,
                                   const QStringList& buttons)
{
    const Asking asking(m_controller);
    return m_prompts.alert(message, informativeText, buttons);
}

TransactionWarningAnswer Controller::RenderFirst::transactionWarning(const TransactionWarningState& state)
{
    const Asking asking(m_controller);
    return m_prompts.transactionWarning(state);
}

CancelSheetAnswer Controller::RenderFirst::cancelSheet()
{
    const Asking asking(m_controller);
    return m_prompts.cancelSheet();
}

void Controller::RenderFirst::informationalSheet(const QString& title, const QString& text)
{
    // Rendered like the questions, but not counted in m_asking: there is no answer to wait for.
    m_controller.render();
    m_prompts.informationalSheet(title, text);
}

std::optional<QString> Controller::RenderFirst::openFile(const OpenPanelRequest& request)
{
    const Asking asking(m_controller);
    return m_panels.openFile(request);
}

std::optional<QString> Controller::RenderFirst::saveFile(const SavePanelRequest& request)
{
    const Asking asking(m_controller);
    return m_panels.saveFile(request);
}

// Two sources are joined here: questions asked through m_renderFirst, which are counted, and modal
// windows that only the port knows about. Without a port the count alone decides.
bool Controller::waitingForUser() const
{
    return m_asking > 0 || (m_port && m_port->modalWindowShown());
}

// Uses the present input's source as the message's argument. m_statusAlert was built with
// doneWithFile() as its follow-up, so callers return straight after a refusal and do no closing of
// their own.
void Controller::refuse(const QString& title, const QString& format)
{
    m_statusAlert.title(title, format, m_input.source);
}

// The same path for a refusal that brings its own argument in place of the input's source.
void Controller::refuse(const intake::Refusal& refusal)
{
    m_statusAlert.title(refusal.title, refusal.format, refusal.argument);
}

void Controller::display()
{
    // Set before render(), because the flag is part of the menu signature: the command to continue
    // from the last stop is offered only once the session's window counts as shown.
    m_sessionWindowShown = true;
    render();
    if (m_port)
        m_port->display();
}

// Renders first, so that a field this session has only just made visible exists in the window
// before it is given the focus.
void Controller::focus(MainWindowField field)
{
    render();
    if (m_port)
        m_port->focus(field);
}

// ---- Intake ----

void Controller::processFile()
{
    Update update(*this);
    m_session.justActivated = false;
    OpenPanelRequest request;
    request.directory = sessionfiles::lastRootDirectory();
    request.allowedExtensions = inputExtensions;
    request.allowNoExtension = true;
    // Without a chosen path nothing is taken in, and a clipboard text waiting for its timer keeps
    // waiting.
    if (const std::optional<QString> path = m_renderFirst.openFile(request))
        actuallyProcessFile(*path);
}

// An open session gives way to the new file only while m_session.justActivated is set, which
// applicationDidBecomeActive() does and processInput() undoes. The result false means the file was
// not taken; true means only that it was handed on, not that it could be read.
bool Controller::application(const QString& openFile)
{
    Update update(*this);
    // A file can arrive before applicationDidFinishLaunching(). The one-time setup has to come
    // before the session opens, since it clears m_session.processing.
    initializeOnce();
    // A run in progress owns the session's input until its walk ends: a new input must not
    // replace it under the walk.
    if (running() || (m_session.processing && !m_session.justActivated))
        return false;
    actuallyProcessFile(openFile);
    return true;
}

void Controller::actuallyProcessFile(const QString& path)
{
    Update update(*this);
    // A clipboard text found moments ago must not be taken on top of this file.
    m_clipboardTimer.stop();
    sessionfiles::rememberFolderOf(path);
    // A file with this extension is imported into the format list and is no statement: no session
    // is opened for it, and m_input stays as it was.
    if (QFileInfo(path).suffix() == lxef::extension) {
        m_formats.importFile(path, m_renderFirst);
        return;
    }
    // False means the reading was stopped; intakeReported() has then closed the session already,
    // so there is nothing left to do here.
    if (!intakeReported(0, QFileInfo(path).size()))
        return;
    const std::optional<intake::Refusal> refused = intake::readFile(path, m_input, m_pdf);
    m_window.inputFrom = m_input.name;
    if (refused) {
        refuse(*refused);
        return;
    }
    // Reached only when the file could be read, so a refused file does not enter the recent files.
    sessionfiles::rememberRecentFile(path);
    // Mixed encodings are a warning and no refusal: once the alert is closed the intake goes on
    // with the encoding it names.
    if (m_input.mixedEncodings)
        m_renderFirst.alert(encodingtext::mixedTitle,
                            formatWithArgument(encodingtext::mixedText, m_input.source)
                                .replace(u"%2"_s, encodingTitle(m_input.encoding)),
                            {});
    processInput();
}

void Controller::processClipboard()
{
    Update update(*this);
    m_clipboardTimer.stop();
    const std::optional<QString> text = m_port ? m_port->clipboardText() : std::nullopt;
    if (const std::optional<intake::Refusal> refused = intake::fromClipboard(text, m_input)) {
        refuse(*refused);
        return;
    }
    // Reading the text here relies on intake::fromClipboard() having refused a missing one. It is
    // noted before the classification, so a text that turns out to be unusable is not brought up
    // again by the scan.
    m_lastTakenClipboard = *text;
    m_window.inputFrom = m_input.name;
    processInput();
}

void Controller::applicationDidBecomeActive()
{
    Update update(*this);
    // Set before the early return below, because application() needs it in just that case: with a
    // session open, a file that comes along with the activation may replace the session's input.
    m_session.justActivated = true;
    if (m_session.processing || running() || !m_port || waitingForUser())
        return;
    const std::optional<QString> text = m_port->clipboardText();
    // A text larger than any input is read is not looked at, nor kept.
    if (!text || text->size() > settings::maximumInputBytes())
        return;
    // The text is the session's input from now on, though it may not be taken.
    m_input.setText(*text);
    // Text taken once (by the scan or the clipboard command) is not offered again by itself.
    if (text->isEmpty() || *text == m_lastProcessedClipboard || *text == m_lastTakenClipboard)
        return;
    // The date search works on single bytes. A text with a character that Mac Roman lacks, such as
    // a Cyrillic letter, is therefore left alone by the scan.
    bool lossy = false;
    const QByteArray bytes = toMacRoman(*text, &lossy);
    if (lossy)
        return;
    // One date in any of the three shapes is enough to take the text for a statement. The finders
    // also report a length, which plays no part here.
    long length = 0;
    if (!findDateSlash(bytes.constData(), &length) && !findDateDash(bytes.constData(), &length) &&
        !findDateLong(bytes.constData(), &length))
        return;
    m_window.inputFrom = sessiontext::clipboardInputFrom;
    m_input.source = sessiontext::clipboardSource;
    // commonEnd() chooses the layout by this value, so data left by an earlier continuation would
    // lock the fields for a plain clipboard text.
    m_input.continuation.reset();
    // A copy is kept because the clipboard may hold something else when the timer fires. Starting
    // a timer that is already running begins its second anew, so two quick activations lead to one
    // scan, with the later text.
    m_pendingClipboard = *text;
    m_clipboardTimer.start();
}

void Controller::clipboardTimerFired()
{
    Update update(*this);
    // Something else may have opened a session in the meantime (a file handed to the
    // application as it became active); that input stays. A question waiting for the user is
    // never put behind a new session: the text is looked at again at the next activation.
    const QString text = m_pendingClipboard;
    m_pendingClipboard.clear();
    if (m_session.processing || running() || waitingForUser())
        return;
    // Noted only past the check above. A text that was held back is not marked as taken, so the
    // next activation can find it again.
    m_lastTakenClipboard = text;
    intake::fromClipboard(text, m_input);
    m_window.inputFrom = m_input.name;
    processInput();
}

// Takes back the hiding and locking done by setContinuationLayout(). A field locked there needs
// its line here, or it stays locked for the next input. The texts and switch positions that a
// continuation put in are not reset.
void Controller::setNormalLayout()
{
    m_continuationLayout = false;
    m_window.helpButtonInput = true;
    m_window.helpButtonAccount = true;
    m_window.helpButtonTransactions = true;
    m_window.helpButtonOutput = true;
    m_window.helpButtonContinuation = false;
    m_window.continuationWarning = false;
    m_window.transactionsNormal = true;
    m_window.transactionsContinuation = false;
    m_window.outputFormatText.shown = true;
    m_window.outputFormatFixed.shown = false;
    m_window.outputFormatPrompt1 = true;
    m_window.outputDateString.editable = true;
    m_window.outputNumberString.editable = true;
    m_window.sameDateSwitch.enabled = true;
    m_window.sameNumberSwitch.enabled = true;
    m_window.quickenAccountFixed.shown = false;
    m_window.quickenAccountText.shown = true;
}

void Controller::setContinuationLayout()
{
    // The continuation must be present: commonEnd() tests it before calling. The reference points
    // into m_input, so the input must not be replaced or released while this method runs.
    const QVariantMap& data = *m_input.continuation;
    m_continuationLayout = true;
    m_window.helpButtonInput = false;
    m_window.helpButtonAccount = false;
    m_window.helpButtonTransactions = false;
    m_window.helpButtonOutput = false;
    m_window.helpButtonContinuation = true;
    m_window.outputFormatPrompt1 = false;
    m_window.outputFormatPrompt2 = false;
    m_window.continuationWarning = true;
    // The account appears as a fixed label in place of the combo box; runSettings() looks at which
    // of the two is shown and takes shownAccount from it.
    m_window.quickenAccountFixed = {true, text(data, continuation::account)};
    m_window.quickenAccountText.shown = false;
    m_window.transactionsContinuation = true;
    m_window.transactionsNormal = false;
    const QString outputFormat = text(data, continuation::outputFormatText);
    // The hidden combo box gets the format as well, because runSettings() and outputExtension()
    // read it from there and not from the fixed label.
    m_window.outputFormatText.text = outputFormat;
    m_window.outputFormatText.shown = false;
    m_outputFormats.setOutputFormatText(outputFormat);
    m_window.outputFormatFixed = {true, outputFormat};
    m_window.outputDateString.text = text(data, continuation::outputDateString);
    m_window.outputDateString.editable = false;
    m_window.outputNumberString.text = text(data, continuation::outputNumberString);
    m_window.outputNumberString.editable = false;
    m_window.sameDateSwitch.on = data.value(continuation::sameDateSwitch).toBool();
    m_window.sameDateSwitch.enabled = false;
    m_window.sameNumberSwitch.on = data.value(continuation::sameNumberSwitch).toBool();
    m_window.sameNumberSwitch.enabled = false;
    m_window.dontTreatAsQIFButton = false;
    // The fields come from the stopped run and cannot be edited, so the button is simply switched
    // on. commonEnd() calls this method after checkEverythingFilledIn(), whose verdict would
    // otherwise replace this one.
    m_window.processTheTransactionsButton = true;
    m_window.tabOrder.clear();
}

// Expects m_input to be filled by one of the intake paths. Clears what the last input left,
// classifies the new one, and ends in a refusal, in a stop through the progress report, or in
// showClassification().
void Controller::processInput()
{
    Update update(*this);
    m_session.justActivated = false;
    m_firstResponder.reset();
    // Every intake starts from the normal layout: a continuation switches to its own at the end
    // of the QIF branch, and one that takes the text branch keeps the normal one.
    setNormalLayout();
    m_window.dontTreatAsQIFButton = false;
    m_session.account.clear();

    // Progress is reported as none and then as all of this size, once on each side of the
    // classification; those are the two points where this step can be stopped.
    const qint64 inputSize = m_input.size();
    if (!intakeReported(0, inputSize))
        return;
    intake::Result result = intake::classify(m_input, m_renderFirst);
    const bool stopped = !intakeReported(inputSize, inputSize);
    if (m_progress)
        m_progress->finished();
    // The session was closed by intakeReported() already, so the classification is dropped,
    // whether it succeeded or not.
    if (stopped)
        return;
    if (const intake::Refusal* refused = std::get_if<intake::Refusal>(&result)) {
        // Some refusals also settle whether the input counts as text. When one leaves that open,
        // m_doingExtract keeps the value it had.
        if (refused->text) {
            m_doingExtract = *refused->text;
            if (m_doingExtract) {
                m_window.extractFormatPrompt = true;
                m_controlHelpAnchor = u"Text"_s;
            }
        }
        refuse(*refused);
        return;
    }
    m_classification = std::get<intake::Classification>(result);
    showClassification();
}

// Without a progress receiver the answer is always to go on. When the receiver asks to stop, the
// session is closed here, and a caller that gets false must return without touching the input
// again.
bool Controller::intakeReported(qint64 done, qint64 total)
{
    if (!m_progress || m_progress->report(Progress::Stage::Reading, done, total))
        return true;
    m_progress->finished();
    doneWithFile();
    return false;
}

void Controller::showClassification()
{
    const intake::Classification& c = m_classification;
    m_session.account = c.account;
    m_controlHelpAnchor = c.helpAnchor;
    if (c.kind == intake::Classification::Kind::Text) {
        showText();
        return;
    }
    m_doingExtract = false;
    if (c.accountType == InvestmentType && c.kind == intake::Classification::Kind::QIF)
        m_session.type = InvestmentType; // a continued investment run: its list is not refilled
    else
        setAccountType(c.accountType);
    m_window.inputAccountType = c.accountTypeLabel;
    // The list is narrowed by m_session.type, so this has to follow the lines above that set the
    // type.
    fillOutputFormatList();
    showReadingOptions(c.qifReadingOptions, c.qfxReadingOptions);
    m_window.dontTreatAsQIFButton = c.readAsTextOffered;
    // The preview has to be read before commonEnd(), which may start the run at once:
    // rangeHoldsNothing() compares the chosen dates with it.
    readPreview();
    commonEnd();
}

void Controller::setAccountFilter(qint64 filter)
{
    // When the filtering answers true, the account entered is cleared and not carried over to an
    // input of another type.
    if (m_accounts.comboBoxIncludeOnly(filter, m_window.quickenAccountText.text))
        m_window.quickenAccountText.text.clear();
}

// Sets the type and narrows the accounts to it, but leaves the output formats alone; the callers
// follow up with fillOutputFormatList().
void Controller::setAccountType(qint64 type)
{
    m_session.type = type;
    setAccountFilter(intake::accountListFilter(type));
}

void Controller::showReadingOptions(bool qifOptions, bool qfxOptions)
{
    m_window.extractFormatPrompt = false;
    m_window.extractFormatPrompt2 = false;
    m_window.inputFormatText.shown = false;
    m_window.qifTypePopUp = qifOptions;
    // Both choices go back to their first item, so that an option picked for the previous file is
    // not applied to this one.
    m_window.inputQIFType.selected = 0;
    m_window.qfxTypePopUp = qfxOptions;
    m_window.qfxInputType.selected = 0;
}

void Controller::fillOutputFormatList()
{
    // The format entered goes in before the list is narrowed to the session's type. If the
    // narrowing answers true, the format to use is read back from m_outputFormats, as it may no
    // longer be the one entered.
    m_outputFormats.setOutputFormatText(m_window.outputFormatText.text);
    if (m_outputFormats.comboBoxIncludeOnly(m_session.type))
        m_window.outputFormatText.text = m_outputFormats.outputFormatText();
}

void Controller::commonEnd()
{
    // Besides locking the menus this marks the session as open. processTheTransactions() returns
    // at once without that mark, so the automatic run below depends on it.
    disableMenuItems();
    fillInTransactionPartOfDialog();
    // The remembered output format stays only when it is offered for this input's type.
    fillOutputFormatList();
    fillInAccountAndOutputPartOfDialog();
    m_window.outputFormatPrompt2 = false;
    m_window.extractFormatPrompt2 = false;
    checkEverythingFilledIn();
    if (m_input.continuation)
        setContinuationLayout();

    // Runs without showing the window only when nothing is left for the user to settle: appending
    // is off, since it may need a file to be chosen, and the button is enabled. display() is then
    // skipped, so this path does not mark the window as shown, which saveAs() takes into account.
    if (isOn(options::runAutomatically) && !isOn(options::append) && m_window.processTheTransactionsButton) {
        processTheTransactions();
        return;
    }
    display();
    if (m_window.quickenAccountText.shown)
        focus(MainWindowField::quickenAccountText);
    else if (m_firstResponder)
        focus(*m_firstResponder);
}

void Controller::showText()
{
    Update update(*this);
    m_doingExtract = true;
    disableMenuItems();
    m_window.qifTypePopUp = false;
    m_window.qfxTypePopUp = false;
    m_window.dontTreatAsQIFButton = false;
    m_window.inputFormatText.shown = true;
    m_window.extractFormatPrompt = true;
    fillInTransactionPartOfDialog();
    m_window.outputFormatPrompt2 = false;
    m_window.extractFormatPrompt2 = false;

    // With a format name known, inputFormatSet() reads the preview, sets the type and fills the
    // output formats. Without one those steps are done here, with the type left unknown.
    if (m_classification.inputFormat.isEmpty()) {
        m_window.inputFormatText.text.clear();
        readPreview();
        setAccountType(UnknownType);
        fillOutputFormatList();
        m_window.inputAccountType = sessiontext::unknownLabel;
    } else {
        m_window.inputFormatText.text = m_classification.inputFormat;
        inputFormatSet();
    }

    fillInAccountAndOutputPartOfDialog();
    display();
    focus(MainWindowField::inputFormatText);
    checkEverythingFilledIn();
}

// Takes the input now open as text after all. It is not read from its file again: classifyAsText()
// works on m_input, and its classification replaces the earlier one before showText() builds the
// window from it.
void Controller::dontTreatAsQIF()
{
    Update update(*this);
    if (running())
        return;
    m_doingExtract = true;
    m_controlHelpAnchor = u"Text"_s;
    intake::Result result = intake::classifyAsText(m_input);
    if (const intake::Refusal* refused = std::get_if<intake::Refusal>(&result)) {
        refuse(*refused);
        return;
    }
    m_classification = std::get<intake::Classification>(result);
    showText();
}

void Controller::inputFormatSet()
{
    Update update(*this);
    const QString& name = m_window.inputFormatText.text;
    // Changes m_classification in place, and the steps below take the type and its label from
    // there, so this has to come first.
    intake::applyInputFormat(m_classification, name);
    m_window.inputAccountType = m_classification.accountTypeLabel;
    // One of the two prompts is shown, never both. An empty name or a format with a known type
    // gets the first; a name that leads to no type, such as one just made up, gets the second.
    const bool stored = m_classification.accountType != UnknownType;
    m_window.extractFormatPrompt = stored || name.isEmpty();
    m_window.extractFormatPrompt2 = !stored && !name.isEmpty();
    setAccountType(m_classification.accountType);
    // Must come before showSpanInDateFields(), which takes its first and last date from the
    // preview read here.
    readPreview();
    showSpanInDateFields();
    fillOutputFormatList();
    fillInAccountAndOutputPartOfDialog();
    checkEverythingFilledIn();
}

void Controller::learningEnded(const std::optional<QString>& learnedFormat)
{
    Update update(*this);
    // No value means that no format was learned: the format entered before stays, and the window
    // comes back as it was.
    if (learnedFormat) {
        m_window.inputFormatText.text = *learnedFormat;
        inputFormatSet();
    }
    display();
    focus(MainWindowField::inputFormatText);
}

// ---- Menus ----

bool Controller::validateMenuItem(MenuCommand command) const
{
    // The range can be continued only where it is shown: in an open session's window that is
    // not resuming a continuation.
    if (command == MenuCommand::continueFromWhereIStoppedLastTime)
        return m_session.processing && m_sessionWindowShown && !m_continuationLayout && !running();
    // Without a session the remaining commands are all available. During one, only the reading
    // options and help are, so that no import, export or second intake starts beside it.
    if (!m_session.processing)
        return true;
    return command == MenuCommand::readingOption || command == MenuCommand::help;
}

// Both take effect at once: they are also called around modal windows, while the operation that
// opened them is still running.
void Controller::disableMenuItems()
{
    // The same flag marks an open session. The clipboard scan tests it, so locking the menus
    // around a modal window also keeps the scan from opening a session.
    m_session.processing = true;
    render();
}

void Controller::enableMenuItems()
{
    m_session.processing = false;
    render();
}

void Controller::exportFormat(const QString& title)
{
    Update update(*this);
    render();
    m_formats.exportFormat(title, m_ports);
}

void Controller::importFormat()
{
    Update update(*this);
    render();
    m_formats.import(m_ports);
}

void Controller::importInstructions()
{
    // Without this check, a command that arrives while a session is open would change the
    // instructions in the middle of it. It is dropped without a message.
    if (!validateMenuItem(MenuCommand::importInstructions))
        return;
    Update update(*this);
    render();
    OpenPanelRequest request;
    request.directory = sessionfiles::lastRootDirectory();
    request.allowedExtensions = {instructionfile::extension};
    // m_ports holds m_renderFirst, so the panel is counted as a question and the clipboard scan
    // waits until it is closed.
    const std::optional<QString> path = m_ports.filePanels.openFile(request);
    if (!path)
        return;
    const instructionfile::Read read = instructionfile::readFile(*path);
    // The file is read completely before the store is touched, so one that cannot be read leaves
    // the user's instructions as they were.
    if (!read.ok()) {
        m_ports.prompts.alert(u"Instructions Not Imported"_s, instructionfile::refusalText(*path, read), {});
        return;
    }
    Instructions instructions;
    // The stored list is read, merged with the file's and put back as a whole;
    // instructionfile::merged() decides what becomes of instructions found in both.
    instructions.setInstructionsArray(
        instructionfile::merged(instructions.getInstructionsArray(), read.instructions));
    // The number is that of the instructions in the file, not of those new to the store. Both
    // places are filled in one call, so a file named with a %1 in it does not upset the text.
    m_ports.prompts.alert(
        u"Instructions Imported"_s,
        (read.instructions.size() == 1 ? u"%1 instruction was imported from \"%2\"."_s
                                       : u"%1 instructions were imported from \"%2\"."_s)
            .arg(QString::number(read.instructions.size()), sessionfiles::fileNameOf(*path)),
        {});
}

void Controller::exportInstructions()
{
    if (!validateMenuItem(MenuCommand::exportInstructions))
        return;
    Update update(*this);
    render();
    SavePanelRequest request;
    request.directory = sessionfiles::lastRootDirectory();
    request.proposedName = u"Instructions."_s + instructionfile::extension;
    request.allowedExtensions = {instructionfile::extension};
    const std::optional<QString> path = m_ports.filePanels.saveFile(request);
    if (!path)
        return;
    // The result is the reason for a failure and is empty when the file was written. Success is
    // not announced.
    if (const std::optional<QString> failed = instructionfile::exportTo(*path)) {
        m_ports.prompts.alert(u"Instructions Not Exported"_s,
                              u"The instructions could not be written to \"%1\" (%2)."_s.arg(
                                  sessionfiles::fileNameOf(*path), *failed),
                              {});
    }
}

// ---- List checks ----

bool Controller::checkCategories()
{
    if (const std::optional<intake::Refusal> refused = intake::checkCategories()) {
        refuse(refused->title, refused->format);
        return false;
    }
    return true;
}

bool Controller::checkAccountsForAppend()
{
    if (const std::optional<intake::Refusal> refused = intake::checkAccountsForAppend()) {
        refuse(refused->title, refused->format);
        return false;
    }
    return true;
}

// Returns true in both cases: a missing list of securities, or no preferences at all, leads to an
// alert but does not stop the caller. The alert goes through m_renderFirst and not through
// refuse(), so the session stays open.
bool Controller::checkSecurities()
{
    if (gPrefs && gPrefs->objectForKey(listKey::securities).isValid())
        return true;
    m_renderFirst.alert(sessiontext::needSecuritiesTitle, sessiontext::needSecuritiesText, {});
    return true;
}

// ---- The run ----

QString Controller::outputExtension() const
{
    // The extension follows the chosen output format: QIF has its own, and the others get the one
    // of their delimited format. saveAs() and chooseFileToAppendTo() both limit their panels by
    // it.
    if (m_outputFormats.producesQIF())
        return u"qif"_s;
    return OutputFormats::delimitedExtension(m_outputFormats.formatForName(m_window.outputFormatText.text));
}

// Copies what the window holds at this moment. Later changes to the fields do not reach settings
// already made, so processTheTransactions() calls this for the run only after it has filled in the
// account.
RunSettings Controller::runSettings() const
{
    RunSettings settings;
    settings.inputFormat = m_window.inputFormatText.text;
    const qsizetype qifItem = m_window.inputQIFType.selected;
    settings.inputQIFTypeItem = qifItem;
    // The reading options the window shows; a hidden choice reads as its first item.
    settings.qifInputTypeTag = m_window.qifTypePopUp && qifItem >= 0 && qifItem < qifReadingOptions().size()
                                   ? qifReadingOptions().at(qifItem).tag
                                   : 0;
    settings.qfxInputTypeIndex = m_window.qfxTypePopUp ? m_window.qfxInputType.selected : 0;
    settings.account = m_window.quickenAccountText.text;
    // In the continuation layout the combo box is hidden and the account stands in the fixed
    // label, so shownAccount can differ from account above.
    settings.shownAccount = m_window.quickenAccountText.shown ? m_window.quickenAccountText.text
                                                              : m_window.quickenAccountFixed.text;
    settings.whichTransactions = m_whichTransactionsTag;
    settings.dateFromText = m_window.dateFromString.text;
    settings.dateToText = m_window.dateToString.text;
    settings.outputFormat = m_window.outputFormatText.text;
    settings.sameDate = m_window.sameDateSwitch.on;
    settings.outputDateText = m_window.outputDateString.text;
    settings.sameNumber = m_window.sameNumberSwitch.on;
    settings.outputNumberText = m_window.outputNumberString.text;
    settings.append = m_window.appendSwitch.on;
    settings.appendToPrevious = m_window.appendPopUp.shown && m_window.appendPopUp.selected == 0;
    settings.previousOutputFile = m_outputFilePath.value_or(QString());
    return settings;
}

// Makes its checks one after the other and builds the run only when all have passed. Declining the
// date order or choosing an empty range leaves the session open, so that the user can correct the
// fields and start again.
void Controller::processTheTransactions()
{
    Update update(*this);
    if (running() || !m_session.processing)
        return;
    if (!checkCategories())
        return;
    if (!confirmDateOrder())
        return;
    // With one account offered the empty field stands for it (the button allows that): the
    // account header must name it.
    if (m_window.quickenAccountText.shown && m_window.quickenAccountText.text.isEmpty() &&
        m_accounts.numberOfItems() == 1)
        m_window.quickenAccountText.text = m_accounts.objectValueForItemAtIndex(0);
    // An account named by the input itself has precedence; the window's is used when the input
    // named none. This follows the filling of the empty field above, or a single offered account
    // would be missed.
    if (m_session.account.isEmpty())
        m_session.account = m_window.quickenAccountText.text;

    if (rangeHoldsNothing())
        return;

    // The run is given the account through the classification, so this has to be set before the
    // run is built.
    m_classification.account = m_session.account;
    m_run = std::make_unique<Run>(Run::Parts{m_ports, m_bank, m_outputFormats, &m_invest}, m_input,
                                  m_classification, runSettings());
    m_run->setProgress(m_progress);

    // Only saveAs() sets this. A value left from an earlier run would send a refused append file
    // back to the save panel.
    m_outputChosenInSavePanel = false;
    const bool appending = m_doAppend && m_window.appendSwitch.on;
    if (!appending) {
        saveAs();
        return;
    }
    // A panel is needed only to append to a delimited file that is still to be chosen. For QIF,
    // and for the popup's first item, the run goes on with the path already in m_outputFilePath.
    if (m_outputFormats.producesQIF() || (m_window.appendPopUp.shown && m_window.appendPopUp.selected == 0)) {
        startRun();
        return;
    }
    chooseFileToAppendTo();
}

PanelRefusal Controller::outputRefusal() const
{
    const QString inputPath = m_input.path;
    // The path is captured by value, so the check keeps working for as long as a panel holds it,
    // even if m_input is released meanwhile.
    return [inputPath](const QString& path) { return sessionfiles::whyNotForOutput(path, inputPath); };
}

// Compares the date order in force with the dates in the input. On a conflict it offers the
// opposite order; true means the run may go on, either because there was no conflict or because
// the offer was accepted.
bool Controller::confirmDateOrder()
{
    const RunSettings settings = runSettings();
    const intake::Classification::Kind kind =
        m_doingExtract ? intake::Classification::Kind::Text : m_classification.kind;
    const RunCheck check = checkDateOrder(settings, m_input, kind);
    if (check.canStart())
        return true;
    // The check has failed, so the order in force is the wrong one and the other must hold. With
    // month first in force, a date such as 25/12/2024 has no month 25, and proven becomes
    // DayFirst.
    const dateorder::Order proven = dateOrderOf(settings, kind) == dateorder::Order::DayFirst
                                        ? dateorder::Order::MonthFirst
                                        : dateorder::Order::DayFirst;
    const QString order = dateorder::orderText(proven);
    const QString offer = kind == intake::Classification::Kind::Text
                              ? dateorder::offerFormatText.arg(m_input.source, order, settings.inputFormat)
                              : dateorder::offerQIFText.arg(m_input.source, order);
    const QString button = proven == dateorder::Order::DayFirst ? dateorder::offerDayFirstButton
                                                                : dateorder::offerMonthFirstButton;
    // Index 0 is the button that accepts the offered order; any other answer keeps the stored
    // order and stops the start.
    if (m_renderFirst.alert(check.text, offer, {button, dateorder::offerCancelButton}) != 0)
        return false;
    // runSettings() sets no date order, so the accepted one reaches the run by being stored. That
    // has to happen before processTheTransactions() builds the run.
    storeDateOrder(proven, settings, kind);
    return true;
}

void Controller::chooseFileToAppendTo()
{
    OpenPanelRequest request;
    request.prompt = sessiontext::appendPanelPrompt;
    request.directory = sessionfiles::outputDirectory();
    request.accessory = PanelAccessory::AppendView;
    request.refusal = outputRefusal();
    // Only a csv format asks for a csv file. Any other delimited format is appended to a txt file
    // or to one without an extension.
    if (outputExtension() == u"csv"_s) {
        request.allowedExtensions = {u"csv"_s};
    } else {
        request.allowedExtensions = {u"txt"_s};
        request.allowNoExtension = true;
    }
    filePanelDidEnd(m_renderFirst.openFile(request));
}

void Controller::saveAs()
{
    Update update(*this);
    const QString extension = outputExtension();
    SavePanelRequest request;
    // The output's own folder, not the input's: a panel that opens among the bank's files offers
    // them to be replaced.
    request.directory = sessionfiles::outputDirectory();
    request.allowedExtensions = {extension};
    request.refusal = outputRefusal();
    if (extension == u"qif"_s || !m_sessionWindowShown) {
        // The date's slashes cannot stand in a file name.
        const QString date = gOutputDateLongFormat.format(clock::today()).replace(u'/', u'-');
        request.proposedName = u"QIF Import %1.qif"_s.arg(date);
    } else {
        request.proposedName = u"Tallyfox."_s + extension;
    }
    const std::optional<QString> path = m_renderFirst.saveFile(request);
    // Set before filePanelDidEnd(), which uses it to tell which panel to open again after a
    // refused path; startRun() passes it on to the run.
    m_outputChosenInSavePanel = true;
    filePanelDidEnd(path);
}

void Controller::filePanelDidEnd(const std::optional<QString>& path)
{
    Update update(*this);
    // Closing the panel without a file gives up the whole session and does not lead back to its
    // window.
    if (!path) {
        doneWithFile();
        return;
    }
    // The panels were given the same check through outputRefusal(). It is made again here, so that
    // the input's file is guarded whatever a panel did with it.
    if (const QString reason = sessionfiles::whyNotForOutput(*path, m_input.path); !reason.isEmpty()) {
        m_renderFirst.alert(sessiontext::outputRefusedTitle,
                            sessionfiles::fileFailureText(sessiontext::outputRefusedText,
                                                          sessionfiles::fileNameOf(*path), reason, 0),
                            {});
        // The panel that was used opens again, and its answer comes back through this method. That
        // repeats until a path is accepted or the panel is cancelled.
        if (m_outputChosenInSavePanel)
            saveAs();
        else
            chooseFileToAppendTo();
        return;
    }
    // The folder is remembered once the output is written there: a folder where the write fails
    // (a folder of the kernel's, one that is full) is not proposed again.
    m_outputFilePath = *path;
    startRun();
}

void Controller::readPreview()
{
    Update update(*this);
    const bool text = m_classification.kind == intake::Classification::Kind::Text;
    const QString format = text ? m_window.inputFormatText.text : QString();
    // Only a text input needs a format name to be read; the other kinds pass an empty one. The
    // result also serves showSpanInDateFields() and rangeHoldsNothing(), so it has to be read
    // again whenever the input or the format changes.
    m_preview = Preview::of(m_input, m_classification, format);
    m_window.transactionsTable = {m_preview.read, m_preview.rows, m_preview.summary()};
}

void Controller::showSpanInDateFields()
{
    Update update(*this);
    if (!m_datesFromSpan)
        return;
    // Without a preview, or without a valid date in it, both fields get today's date. With
    // transactions from January 3 to January 28, the range becomes just those two days.
    const bool span = m_preview.read && m_preview.first.isValid();
    const QDate today = clock::today();
    setDateField(m_window.dateFromString, span ? m_preview.first : today);
    setDateField(m_window.dateToString, span ? m_preview.last : today);
    if (m_window.dateFromString.shown)
        checkDateRange();
}

bool Controller::rangeHoldsNothing()
{
    // A continuation takes the transactions the stopped run had; all transactions hold every one.
    if (m_input.continuation || !m_preview.read || !m_preview.first.isValid() ||
        m_whichTransactionsTag == allTransactions)
        return false;
    const RunSettings settings = runSettings();
    const QDate from = settings.fromDate();
    const QDate to = settings.toDate();
    // A range with an invalid end is not judged here and counts as not empty. With transactions
    // from January 3 to January 28 and a range of February 1 to 28, countIn() gives 0 and the
    // start is called off.
    if (!from.isValid() || !to.isValid() || m_preview.countIn(from, to) > 0)
        return false;
    const bool one = m_preview.count == 1;
    const QString text =
        QString(one ? sessiontext::emptyRangeTextOne : sessiontext::emptyRangeText)
            .arg(gOutputDateLongFormat.format(from), gOutputDateLongFormat.format(to),
                 sessionfiles::countText(m_preview.count), gOutputDateLongFormat.format(m_preview.first),
                 gOutputDateLongFormat.format(m_preview.last));
    // The input's name goes in after the numbered places have been filled, so a percent sign in a
    // file name cannot be taken for one of them.
    m_renderFirst.alert(sessiontext::emptyRangeTitle, formatWithArgument(text, m_input.source), {});
    return true;
}

void Controller::startRun()
{
    Update update(*this);
    if (!m_run)
        return;
    // The output file and the handler for duplicates have to be in place before start() is called.
    m_run->setOutputFile(m_outputFilePath.value_or(QString()), m_outputChosenInSavePanel);
    // Transactions output before are left out unless the user keeps them.
    m_run->duplicatesFound = [this](const Run::DuplicatesFound& found) {
        const int answer =
            m_ports.prompts.alert(u"%1 of %2 transactions were output before"_s.arg(
                                      QString::number(found.indices.size()), QString::number(found.total)),
                                  u"They were written to an earlier output of this account. Leave them out "
                                  u"of this output, or write "
                                  u"them again?"_s,
                                  {u"Leave Them Out"_s, u"Keep Them"_s});
        // Only the second button keeps the duplicates. Any other answer leaves them out, which is
        // the choice that cannot write a transaction twice.
        return answer == 1 ? Run::DuplicateChoice::Keep : Run::DuplicateChoice::LeaveOut;
    };
    m_run->start([this](const Outcome& outcome) { runEnded(outcome); });
}

void Controller::runEnded(const Outcome& outcome)
{
    Update update(*this);
    // Only a run that wrote its output changes what is remembered. The path kept here is the one
    // that a later append to the previous file uses.
    if (outcome.kind == Outcome::Kind::Written) {
        m_outputFilePath = outcome.path;
        sessionfiles::rememberOutputFolderOf(outcome.path);
        // For a clipboard run, what the clipboard holds now counts as processed, so
        // applicationDidBecomeActive() does not offer it again.
        if (m_input.fromClipboard && m_port) {
            if (const std::optional<QString> clipboard = m_port->clipboardText())
                m_lastProcessedClipboard = *clipboard;
        }
    }
    // An outcome without a title has nothing to tell the user and closes the session at once.
    // Otherwise the alert at the end is shown first, with doneWithFile() as its follow-up.
    if (outcome.title.isEmpty()) {
        doneWithFile();
        return;
    }
    QString text = outcome.text;
    // Stopped before its end: how many transactions the run did not reach.
    if (outcome.kind == Outcome::Kind::NothingOutput && m_bank.stoppedWithLeft > 0)
        text += sessiontext::stoppedWithLeft.arg(QString::number(m_bank.stoppedWithLeft),
                                                 sessionfiles::countText(m_bank.maxTransactionIndex));
    m_statusAlert.title(outcome.title, text);
}

// ---- Life cycle ----

void Controller::applicationDidFinishLaunching()
{
    Update update(*this);
    initializeOnce();
}

void Controller::initializeOnce()
{
    // Both application() and applicationDidFinishLaunching() call this, in whichever order they
    // come. A second pass would clear m_session.processing under a session that a file had already
    // opened.
    if (m_initialized)
        return;
    enableMenuItems();
    m_initialized = true;
}

// Closes the session after success, refusal, cancelling or a stop alike. The input is released,
// but m_outputFilePath stays, so that the next session can append to the same file.
void Controller::doneWithFile()
{
    Update update(*this);
    m_input.release();
    // Cleared before the menus are enabled, so that the menu signature drawn there already counts
    // the window as closed.
    m_sessionWindowShown = false;
    if (m_port)
        m_port->orderOut();
    enableMenuItems();
    render();
}

} // namespace tallyfox

/*
 * Builds the main window and passes what the user does on to the Controller, which makes the
 * decisions. The constructor makes a welcome page, a session page and the menus once. After that
 * render() writes a complete state into the widgets, display() and orderOut() switch between the
 * pages, and menusChanged() greys commands. User input is taken from signals that a change made by
 * the program does not send, such as textEdited, clicked and activated, so that rendering is not
 * mistaken for typing. Closing and quitting take separate paths, told apart by m_quitting.
 */
#include "gui/app/MainWindow.h"

#include "core/app/Controller.h"
#include "core/session/SessionFiles.h"
#include "gui/app/QtSupportMailHost.h"
#include "gui/bank/BankDialogueWindows.h"
#include "gui/bank/ConfirmationWindow.h"
#include "gui/invest/InvestmentWindow.h"
#include "gui/bank/NewInstructionWindow.h"
#include "gui/prefs/PreferencesWindow.h"
#include "gui/informat/InputFormatEditorWindows.h"
#include "gui/invest/SecuritiesWindow.h"
#include "gui/outformat/OutputFormatWindows.h"
#include "gui/rules/Editors.h"
#include "gui/widgets/HelpButton.h"
#include "gui/widgets/ZuNSComboBoxPlus.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

using namespace Qt::StringLiterals;

namespace tallyfox {

namespace {

// Common base of the window's texts. An empty object name leaves the label unnamed, which is what
// the fixed captions use; labels that are looked up by name need one.
QLabel* label(const QString& objectName, const QString& text, QWidget* parent, bool wrap = false)
{
    auto* shown = new QLabel(text, parent);
    if (!objectName.isEmpty())
        shown->setObjectName(objectName);
    shown->setWordWrap(wrap);
    // File names and account names are shown here too: as plain text, a name with "<b>" in it
    // appears letter for letter instead of being read as markup.
    shown->setTextFormat(Qt::PlainText);
    return shown;
}

// A grey, wrapping hint. It borrows the colour of disabled text but stays enabled, and setColor()
// without a colour group sets it for the active, inactive and disabled states alike.
QLabel* prompt(const QString& objectName, const QString& text, QWidget* parent)
{
    QLabel* shown = label(objectName, text, parent, true);
    QPalette palette = shown->palette();
    palette.setColor(QPalette::WindowText, palette.color(QPalette::Disabled, QPalette::WindowText));
    shown->setPalette(palette);
    return shown;
}

// Asks isHidden(), the widget's own flag, and not isVisible(), which is also false while the page
// or the window around it is hidden. A field that is on but lies on the page behind would
// otherwise look as if it needed showing. The two values being equal means that they disagree:
// hidden and wanted, or not hidden and not wanted.
void setShown(QWidget* widget, bool shown)
{
    if (widget->isHidden() == shown)
        widget->setHidden(!shown);
}

// An unchanged text is left alone, so a render that brings nothing new does not touch the label.
void setText(QLabel* shown, const QString& text)
{
    if (shown->text() != text)
        shown->setText(text);
}

void renderLabel(QLabel* shown, const LabelState& state)
{
    setShown(shown, state.shown);
    setText(shown, state.text);
}

void renderField(QLineEdit* field, const FieldState& state)
{
    setShown(field, state.shown);
    field->setReadOnly(!state.editable);
    // setText() puts the cursor at the end. When the state only returns what the user has just
    // typed, the field must keep its cursor, or typing in the middle of a date would jump to its
    // end after one character.
    if (field->text() != state.text)
        field->setText(state.text);
}

void renderSwitch(QCheckBox* box, const SwitchState& state)
{
    setShown(box, state.shown);
    box->setEnabled(state.enabled);
    if (box->isChecked() != state.on) {
        // The window listens to clicked(), which setChecked() does not send; the blocker holds
        // back toggled() as well.
        const QSignalBlocker blocker(box);
        box->setChecked(state.on);
    }
}

// Fills the list and selects an entry, but ignores state.shown: the visibility of the menu, or of
// the row around it, is set by render().
void renderPopUp(QComboBox* popUp, const PopUpState& state)
{
    // Clearing, filling and selecting all change the current index. The blocker covers the whole
    // function, so these steps in between are not reported.
    const QSignalBlocker blocker(popUp);
    QStringList items;
    for (int i = 0; i < popUp->count(); ++i)
        items.append(popUp->itemText(i));
    // The list is rebuilt only when its entries differ. The selection comes after it, because
    // filling an empty menu makes its first entry current.
    if (items != state.items) {
        popUp->clear();
        popUp->addItems(state.items);
    }
    // An index of -1 leaves the menu without a selected entry.
    if (popUp->currentIndex() != state.selected)
        popUp->setCurrentIndex(int(state.selected));
}

// The text is written last, after the list, so that the field ends up with state.text whatever
// entry the list would suggest.
void renderCombo(ZuNSComboBoxPlus* combo, const ComboBoxState& state)
{
    setShown(combo, state.shown);
    combo->setItems(state.items);
    combo->setNumberOfVisibleItems(state.numberOfVisibleItems, false);
    combo->setText(state.text);
}

} // namespace

MainWindow::MainWindow(Controller& controller, QWidget* parent) : ZuNSWindow(parent), m_controller(controller)
{
    // The base window comes with the welcome page as its central widget. It has to be taken out
    // first, because setCentralWidget() deletes the widget it replaces; m_pages becomes its owner
    // when it is added.
    m_welcome = takeCentralWidget();
    buildWelcomeStart();
    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(u"pages"_s);
    m_pages->addWidget(m_welcome);
    // Needs m_pages, which is the parent of the page being built.
    m_session = buildSession();
    m_pages->addWidget(m_session);
    m_pages->setCurrentWidget(m_welcome);
    setCentralWidget(m_pages);
    setAcceptDrops(true);
    // Must come before the instruction editor is installed: confirmationWindow() reads through
    // m_dialogues, which is null until here.
    m_dialogues = std::make_unique<BankDialogueWindows>(m_controller.bankingCreditCardQIF(), this);
    m_investmentWindow = new InvestmentWindow(m_controller.investmentQIF(), this);
    editors::installInstructionEditor(m_controller.bankingCreditCardQIF(), confirmationWindow(),
                                      m_controller.prompts());
    // The controller gets the address of a member of this window; the destructor takes it back.
    m_controller.setProgress(&m_progress);
    // Comes after buildSession(), because it ends in menusChanged(), which enables or disables the
    // two reading menus made there.
    buildMenus();

    // Every activation of the application looks at the clipboard.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            m_controller.applicationDidBecomeActive();
    });

    // These callbacks link the preferences to the controller: openPreferences() passes this object
    // on and no controller with it. They capture this window, so they may not be called after it
    // is gone.
    m_preferences.disableMenuItems = [this] { m_controller.disableMenuItems(); };
    m_preferences.enableMenuItems = [this] { m_controller.enableMenuItems(); };
    m_preferences.dateFormattersChanged = [this](const QString&) { m_controller.dateFormattersChanged(); };
    resize(720, 640);
}

// The controller is only referenced here and lives on after the window. Without this call it would
// keep a pointer to m_progress, which is destroyed together with the window.
MainWindow::~MainWindow()
{
    m_controller.setProgress(nullptr);
}

ConfirmationWindow* MainWindow::confirmationWindow() const
{
    return m_dialogues->confirmationWindow();
}

NewInstructionWindow* MainWindow::newInstructionWindow() const
{
    return m_dialogues->newInstructionWindow();
}

// ---- Building ----

QToolButton* MainWindow::helpButton(const QString& objectName, const QString& anchor, QWidget* parent)
{
    // The click goes through the controller instead of opening the help here. The button is also
    // entered in m_helpButtons under its object name, where render() looks it up. A name that
    // render() uses must be registered this way: a missing one gives a null pointer, which
    // setShown() would dereference.
    QToolButton* button = makeHelpButton(objectName, anchor, parent);
    connect(button, &QToolButton::clicked, this, [this, anchor] { m_controller.showHelp(anchor); });
    m_helpButtons.insert(objectName, button);
    return button;
}

// Makes a combo field whose events all reach the controller with the same field identifier. Typed
// text is passed as text, a choice from the list as its index, and the start of editing on its
// own.
ZuNSComboBoxPlus* MainWindow::comboField(const QString& objectName, MainWindowField field, QWidget* parent)
{
    auto* combo = new ZuNSComboBoxPlus(parent);
    combo->setObjectName(objectName);
    connect(combo, &ZuNSComboBoxPlus::textEditedByUser, this,
            [this, field](const QString& text) { m_controller.controlTextDidChange(field, text); });
    // The index is read from the combo itself when the signal arrives; the chosen text alone could
    // not tell two equal entries apart.
    connect(combo, &ZuNSComboBoxPlus::itemChosen, this, [this, field, combo](const QString&) {
        m_controller.comboBoxSelectionDidChange(field, combo->currentIndex());
    });
    combo->setEditingBegins([this, field] { m_controller.controlTextDidBeginEditing(field); });
    return combo;
}

// textEdited is sent for the user's typing and not for setText(), so renderField() can write into
// the field without the controller hearing its own value again.
QLineEdit* MainWindow::textField(const QString& objectName, MainWindowField field, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(objectName);
    connect(edit, &QLineEdit::textEdited, this,
            [this, field](const QString& text) { m_controller.controlTextDidChange(field, text); });
    return edit;
}

// Builds the widgets for all kinds of input at once: rows 1 to 3 for the input format, row 4 for
// QIF and row 5 for OFX. Nothing is created later; render() shows the rows that the state asks
// for, and hidden rows take no height for their widgets.
QWidget* MainWindow::buildInputPart(QWidget* parent)
{
    auto* box = new QGroupBox(tr("Input"), parent);
    box->setObjectName(u"inputBox"_s);
    auto* grid = new QGridLayout(box);
    grid->addWidget(label({}, tr("From:"), box), 0, 0);
    m_inputFrom = label(u"inputFrom"_s, QString(), box);
    // Lets the user select and copy the source of the input with the mouse.
    m_inputFrom->setTextInteractionFlags(Qt::TextSelectableByMouse);
    grid->addWidget(m_inputFrom, 0, 1);
    grid->addWidget(label({}, tr("Account type:"), box), 0, 2, Qt::AlignRight);
    m_inputAccountType = label(u"inputAccountType"_s, QString(), box);
    grid->addWidget(m_inputAccountType, 0, 3);
    grid->addWidget(helpButton(u"helpButtonInput"_s, u"controlHelpAnchor"_s, box), 0, 4, Qt::AlignRight);

    m_inputFormatLabel = label(u"inputFormatLabel"_s, tr("Input format:"), box);
    grid->addWidget(m_inputFormatLabel, 1, 0);
    m_inputFormatText = comboField(u"inputFormatText"_s, MainWindowField::inputFormatText, box);
    // The controller's formats judge an edit from the text and selection before and after it. The
    // account and output format fields do the same with their own lists.
    m_inputFormatText->setPartialStringFilter([this](const QString& proposed, TextRange proposedSelection,
                                                     const QString& original, TextRange originalSelection) {
        return m_controller.formats().isPartialStringValid(proposed, proposedSelection, original,
                                                           originalSelection);
    });
    // This is the Return that the second prompt below speaks of. It goes to learn() and, unlike
    // Return in the account field, does not start the processing.
    connect(m_inputFormatText->field(), &QLineEdit::returnPressed, this,
            [this] { m_controller.learn(true); });
    grid->addWidget(m_inputFormatText, 1, 1, 1, 3);
    m_extractFormatPrompt =
        prompt(u"extractFormatPrompt"_s,
               tr("Choose the input format of this text, or type a name for a new one."), box);
    grid->addWidget(m_extractFormatPrompt, 2, 1, 1, 4);
    m_extractFormatPrompt2 = prompt(u"extractFormatPrompt2"_s,
                                    tr("No input format has this name yet: press Return to learn it."), box);
    grid->addWidget(m_extractFormatPrompt2, 3, 1, 1, 4);

    // A plain container despite its name: the caption, the menu and the button share it, so that
    // hiding this one widget hides the whole row. The menu itself is m_inputQIFType.
    m_qifTypePopUp = new QWidget(box);
    m_qifTypePopUp->setObjectName(u"qifTypePopUp"_s);
    auto* qifRow = new QHBoxLayout(m_qifTypePopUp);
    qifRow->setContentsMargins(0, 0, 0, 0);
    qifRow->addWidget(label({}, tr("Read QIF:"), m_qifTypePopUp));
    m_inputQIFType = new QComboBox(m_qifTypePopUp);
    m_inputQIFType->setObjectName(u"inputQIFType"_s);
    // activated is sent for a choice by the user, even when the same entry is chosen again, and
    // not when renderPopUp() sets the index.
    connect(m_inputQIFType, &QComboBox::activated, this,
            [this](int index) { m_controller.selectInputQIFType(index); });
    qifRow->addWidget(m_inputQIFType, 1);
    m_dontTreatAsQIFButton = new QPushButton(tr("Read as Text"), m_qifTypePopUp);
    m_dontTreatAsQIFButton->setObjectName(u"dontTreatAsQIFButton"_s);
    m_dontTreatAsQIFButton->setAutoDefault(false);
    m_dontTreatAsQIFButton->setToolTip(tr("The input is not QIF: read it as text with an input format."));
    connect(m_dontTreatAsQIFButton, &QPushButton::clicked, this, [this] { m_controller.dontTreatAsQIF(); });
    qifRow->addWidget(m_dontTreatAsQIFButton);
    grid->addWidget(m_qifTypePopUp, 4, 0, 1, 4);

    m_qfxTypePopUp = new QWidget(box);
    m_qfxTypePopUp->setObjectName(u"qfxTypePopUp"_s);
    auto* qfxRow = new QHBoxLayout(m_qfxTypePopUp);
    qfxRow->setContentsMargins(0, 0, 0, 0);
    qfxRow->addWidget(label({}, tr("Read OFX:"), m_qfxTypePopUp));
    m_qfxInputType = new QComboBox(m_qfxTypePopUp);
    m_qfxInputType->setObjectName(u"qfxInputType"_s);
    connect(m_qfxInputType, &QComboBox::activated, this,
            [this](int index) { m_controller.selectQFXInputType(index); });
    qfxRow->addWidget(m_qfxInputType, 1);
    grid->addWidget(m_qfxTypePopUp, 5, 0, 1, 4);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    return box;
}

// Offers the account in two forms side by side, a field to edit and a fixed text. The field is a
// direct child of the box, and render() depends on that: it hides the whole part through the
// field's parent.
QWidget* MainWindow::buildAccountPart(QWidget* parent)
{
    auto* box = new QGroupBox(tr("Account"), parent);
    box->setObjectName(u"accountBox"_s);
    auto* grid = new QGridLayout(box);
    grid->addWidget(label({}, tr("Account:"), box), 0, 0);
    m_quickenAccountText = comboField(u"quickenAccountText"_s, MainWindowField::quickenAccountText, box);
    m_quickenAccountText->setPartialStringFilter([this](const QString& proposed, TextRange proposedSelection,
                                                        const QString& original,
                                                        TextRange originalSelection) {
        return m_controller.accounts().isPartialStringValid(proposed, proposedSelection, original,
                                                            originalSelection);
    });
    // Return here is a shortcut for the Process Transactions button and follows the same
    // conditions.
    connect(m_quickenAccountText->field(), &QLineEdit::returnPressed, this,
            &MainWindow::pressReturnToProcess);
    grid->addWidget(m_quickenAccountText, 0, 1);
    m_quickenAccountFixed = label(u"quickenAccountFixed"_s, QString(), box, true);
    grid->addWidget(m_quickenAccountFixed, 0, 2);
    grid->addWidget(helpButton(u"helpButtonAccount"_s, u"Account"_s, box), 0, 3, Qt::AlignRight);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(2, 1);
    return box;
}

// Holds two alternatives in one row: the choice of transactions for a normal run and an
// explanation for a continued one. render() sets the visibility of each from its own flag, while
// the help buttons stand in a column beside them.
QWidget* MainWindow::buildTransactionsPart(QWidget* parent)
{
    auto* box = new QGroupBox(tr("Transactions"), parent);
    box->setObjectName(u"transactionsBox"_s);
    auto* outer = new QHBoxLayout(box);

    m_transactionsNormal = new QWidget(box);
    m_transactionsNormal->setObjectName(u"transactionsNormal"_s);
    auto* grid = new QGridLayout(m_transactionsNormal);
    grid->setContentsMargins(0, 0, 0, 0);
    m_whichTransactions = new QButtonGroup(m_transactionsNormal);
    m_whichTransactions->setObjectName(u"whichTransactions"_s);
    // The third value is the button's number in the group. It is what the controller receives on a
    // click and what render() uses to find the button again, so it must agree with
    // whichTransactions in the state. The position in the list is only the row.
    const QList<std::tuple<QString, QString, int>> cells = {
        {u"allTransactionsCell"_s, tr("All transactions"), allTransactions},
        {u"lastMonthCell"_s, tr("Last month"), lastMonth},
        {u"dateRangeCell"_s, tr("Date range from"), dateRange},
    };
    for (int row = 0; row < cells.size(); ++row) {
        const auto& [name, title, tag] = cells.at(row);
        auto* cell = new QRadioButton(title, m_transactionsNormal);
        cell->setObjectName(name);
        m_whichTransactions->addButton(cell, tag);
        grid->addWidget(cell, row, 0);
    }
    // idClicked reports clicks only; a button checked by render() does not come back as a choice.
    connect(m_whichTransactions, &QButtonGroup::idClicked, this,
            [this](int tag) { m_controller.selectWhichTransactions(tag); });
    m_dateFromString = textField(u"dateFromString"_s, MainWindowField::dateFromString, m_transactionsNormal);
    m_toLabel = label(u"toLabel"_s, tr("to"), m_transactionsNormal);
    m_dateToString = textField(u"dateToString"_s, MainWindowField::dateToString, m_transactionsNormal);
    for (QLineEdit* date : {m_dateFromString, m_dateToString}) {
        date->setMaximumWidth(120);
        // The range is checked when a field is left or Return is pressed. The typing itself is
        // already reported letter by letter through textField(), but a half-written date should
        // not be judged as a range.
        connect(date, &QLineEdit::editingFinished, this, [this] { m_controller.checkDateRange(); });
    }
    auto* range = new QHBoxLayout;
    range->addWidget(m_dateFromString);
    range->addWidget(m_toLabel);
    range->addWidget(m_dateToString);
    range->addStretch(1);
    // Row 2 is the row of the "Date range from" button, the third entry of cells. Whoever reorders
    // that list must move the two date fields as well.
    grid->addLayout(range, 2, 1);
    m_invalidRangeWarning =
        label(u"invalidRangeWarning"_s,
              tr("The range is not valid: a date cannot be read, or the first is after the last."),
              m_transactionsNormal, true);
    QPalette warning = m_invalidRangeWarning->palette();
    // Set for all colour groups, so the warning stays red while the window is in the background.
    warning.setColor(QPalette::WindowText, QColor(0xb0, 0x20, 0x20));
    m_invalidRangeWarning->setPalette(warning);
    grid->addWidget(m_invalidRangeWarning, 3, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    outer->addWidget(m_transactionsNormal, 1);

    m_transactionsContinuation = new QWidget(box);
    m_transactionsContinuation->setObjectName(u"transactionsContinuation"_s);
    auto* continuation = new QVBoxLayout(m_transactionsContinuation);
    continuation->setContentsMargins(0, 0, 0, 0);
    continuation->addWidget(
        label({},
              tr("The transactions of the continuation file, from the one where the run was "
                 "stopped; those processed before the break are kept as they were."),
              m_transactionsContinuation, true));
    outer->addWidget(m_transactionsContinuation, 1);

    auto* helps = new QVBoxLayout;
    helps->addWidget(helpButton(u"helpButtonTransactions"_s, u"Transactions"_s, box));
    helps->addWidget(helpButton(u"helpButtonContinuation"_s, u"Continuation"_s, box));
    helps->addStretch(1);
    outer->addLayout(helps);
    return box;
}

// Lays out the output format, the two "same value" switches with their fields, and the row for
// appending to a file. Format field and fixed text share one grid cell, so the state should show
// one of them at a time.
QWidget* MainWindow::buildOutputPart(QWidget* parent)
{
    auto* box = new QGroupBox(tr("Output"), parent);
    box->setObjectName(u"outputBox"_s);
    auto* grid = new QGridLayout(box);
    grid->addWidget(label({}, tr("Output format:"), box), 0, 0);
    m_outputFormatText = comboField(u"outputFormatText"_s, MainWindowField::outputFormatText, box);
    m_outputFormatText->setPartialStringFilter([this](const QString& proposed, TextRange proposedSelection,
                                                      const QString& original, TextRange originalSelection) {
        return m_controller.outputFormats().isPartialStringValid(proposed, proposedSelection, original,
                                                                 originalSelection);
    });
    // Return offers to define the format; as in the input format field, it does not start the
    // processing.
    connect(m_outputFormatText->field(), &QLineEdit::returnPressed, this,
            [this] { m_controller.defineOutputFormat(true); });
    grid->addWidget(m_outputFormatText, 0, 1, 1, 2);
    // In the field's place when the format is fixed (a continuation), not pushed aside.
    m_outputFormatFixed = label(u"outputFormatFixed"_s, QString(), box);
    grid->addWidget(m_outputFormatFixed, 0, 1, 1, 2);
    grid->addWidget(helpButton(u"helpButtonOutput"_s, u"Output"_s, box), 0, 4, Qt::AlignRight);
    m_outputFormatPrompt1 =
        prompt(u"outputFormatPrompt1"_s, tr("QIF, or one of your delimited formats."), box);
    grid->addWidget(m_outputFormatPrompt1, 1, 1, 1, 4);
    m_outputFormatPrompt2 = prompt(u"outputFormatPrompt2"_s, tr("No output format has this name."), box);
    grid->addWidget(m_outputFormatPrompt2, 2, 1, 1, 4);

    m_sameDateSwitch = new QCheckBox(tr("Give every transaction the date"), box);
    m_sameDateSwitch->setObjectName(u"sameDateSwitch"_s);
    // As with the other switches, clicked carries the new state and is sent for the user's action
    // alone.
    connect(m_sameDateSwitch, &QCheckBox::clicked, this,
            [this](bool on) { m_controller.setSameDateSwitch(on); });
    grid->addWidget(m_sameDateSwitch, 3, 0, 1, 2);
    m_outputDateString = textField(u"outputDateString"_s, MainWindowField::outputDateString, box);
    m_outputDateString->setMaximumWidth(120);
    connect(m_outputDateString, &QLineEdit::returnPressed, this, &MainWindow::pressReturnToProcess);
    grid->addWidget(m_outputDateString, 3, 2);
    m_sameNumberSwitch = new QCheckBox(tr("Give every transaction the number"), box);
    m_sameNumberSwitch->setObjectName(u"sameNumberSwitch"_s);
    connect(m_sameNumberSwitch, &QCheckBox::clicked, this,
            [this](bool on) { m_controller.setSameNumberSwitch(on); });
    grid->addWidget(m_sameNumberSwitch, 4, 0, 1, 2);
    m_outputNumberString = textField(u"outputNumberString"_s, MainWindowField::outputNumberString, box);
    m_outputNumberString->setMaximumWidth(120);
    connect(m_outputNumberString, &QLineEdit::returnPressed, this, &MainWindow::pressReturnToProcess);
    grid->addWidget(m_outputNumberString, 4, 2);

    // Groups what concerns the output file in one row across the grid. render() shows or hides the
    // parts inside it one by one and leaves the row itself alone.
    m_appendView = new QWidget(box);
    m_appendView->setObjectName(u"appendView"_s);
    auto* append = new QHBoxLayout(m_appendView);
    append->setContentsMargins(0, 0, 0, 0);
    m_appendSwitch = new QCheckBox(tr("Append to"), m_appendView);
    m_appendSwitch->setObjectName(u"appendSwitch"_s);
    connect(m_appendSwitch, &QCheckBox::clicked, this, [this](bool on) { m_controller.setAppendSwitch(on); });
    append->addWidget(m_appendSwitch);
    m_appendPopUp = new QComboBox(m_appendView);
    m_appendPopUp->setObjectName(u"appendPopUp"_s);
    connect(m_appendPopUp, &QComboBox::activated, this,
            [this](int index) { m_controller.selectAppendPopUp(index); });
    append->addWidget(m_appendPopUp, 1);
    m_outputFileName = label(u"outputFileName"_s, QString(), m_appendView);
    append->addWidget(m_outputFileName, 1);
    m_outputFileMessage =
        prompt(u"outputFileMessage"_s,
               tr("You choose the output file after \u201cProcess Transactions\u201d."), m_appendView);
    append->addWidget(m_outputFileMessage, 1);
    grid->addWidget(m_appendView, 5, 0, 1, 5);
    grid->setColumnStretch(3, 1);
    return box;
}

// Builds a table that is for reading only: rows can be selected but not edited. The description
// takes the width that the date and amount columns leave.
QWidget* MainWindow::buildTablePart(QWidget* parent)
{
    auto* box = new QGroupBox(tr("Transactions Read"), parent);
    box->setObjectName(u"transactionsTableBox"_s);
    m_tableBox = box;
    auto* layout = new QVBoxLayout(box);
    m_transactionsTable = new QTableWidget(0, 3, box);
    m_transactionsTable->setObjectName(u"transactionsTable"_s);
    m_transactionsTable->setHorizontalHeaderLabels({tr("Date"), tr("Description"), tr("Amount")});
    m_transactionsTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_transactionsTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Keeps the table out of the Tab order, which render() sets for the input fields alone.
    m_transactionsTable->setFocusPolicy(Qt::NoFocus);
    m_transactionsTable->verticalHeader()->setVisible(false);
    m_transactionsTable->setWordWrap(false);
    QHeaderView* header = m_transactionsTable->horizontalHeader();
    header->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(1, QHeaderView::Stretch);
    header->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    // A few rows at least; the rest of the window's height goes to the table.
    const int rowHeight = m_transactionsTable->verticalHeader()->defaultSectionSize();
    // With rows of 30 pixels, a header of 25 and a frame of 1, the least height is 90 + 25 + 2 =
    // 117 pixels.
    m_transactionsTable->setMinimumHeight(rowHeight * 3 + header->sizeHint().height() +
                                          2 * m_transactionsTable->frameWidth());
    layout->addWidget(m_transactionsTable, 1);
    m_transactionsSummary = label(u"transactionsSummary"_s, QString(), box, true);
    layout->addWidget(m_transactionsSummary);
    return box;
}

// Visibility and summary are written before the comparison, because they can change while the rows
// stay the same. The rows last shown are kept in m_tableRows; when they are equal, the table is
// not rebuilt, which also keeps its selection and scroll position.
void MainWindow::renderTable(const TransactionsTableState& state)
{
    setShown(m_tableBox, state.shown);
    setText(m_transactionsSummary, state.summary);
    if (state.rows == m_tableRows)
        return;
    m_tableRows = state.rows;
    // Holds back painting while the cells are replaced, so that a long list is drawn once at the
    // end. It must be switched on again on the way out.
    m_transactionsTable->setUpdatesEnabled(false);
    m_transactionsTable->clearContents();
    // The row count has to be set before the cells: setItem() has no place for an item in a row
    // that does not exist. The table owns the items and deletes the old ones in clearContents().
    m_transactionsTable->setRowCount(int(state.rows.size()));
    for (int row = 0; row < state.rows.size(); ++row) {
        const TransactionRow& shown = state.rows.at(row);
        m_transactionsTable->setItem(row, 0, new QTableWidgetItem(shown.date));
        m_transactionsTable->setItem(row, 1, new QTableWidgetItem(shown.description));
        auto* amount = new QTableWidgetItem(shown.amount);
        amount->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_transactionsTable->setItem(row, 2, amount);
    }
    m_transactionsTable->setUpdatesEnabled(true);
}

// Adds an open button and the recent files to the welcome page that the base window made. This
// depends on that page having a vertical layout. Without one nothing is added and m_recentFiles
// stays null, which fillRecentFiles() allows for.
void MainWindow::buildWelcomeStart()
{
    auto* layout = qobject_cast<QVBoxLayout*>(m_welcome->layout());
    if (!layout)
        return;
    auto* open = new QPushButton(tr("Open a Statement…"), m_welcome);
    open->setObjectName(u"welcomeOpenButton"_s);
    connect(open, &QPushButton::clicked, this, [this] { m_controller.processFile(); });
    auto* row = new QHBoxLayout;
    row->addWidget(open);
    row->addStretch(1);
    auto* recentLabel = label(u"recentFilesLabel"_s, tr("Recent files:"), m_welcome);
    m_recentFiles = new QListWidget(m_welcome);
    m_recentFiles->setObjectName(u"recentFiles"_s);
    m_recentFiles->setMinimumHeight(m_recentFiles->fontMetrics().height() * 4);
    // The full path is taken from the item's data, since its text is only the file name.
    connect(m_recentFiles, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        m_controller.application(item->data(Qt::UserRole).toString());
    });
    // Before the stretch at the end.
    const int end = layout->count() - 1;
    layout->insertLayout(end, row);
    layout->insertWidget(end + 1, recentLabel);
    layout->insertWidget(end + 2, m_recentFiles, 1);
    // Comes last, because it looks for the list and its label in the finished page.
    fillRecentFiles();
}

// Reads the stored list afresh and replaces the entries. It runs when the page is built and
// whenever orderOut() returns to it, so files opened in between can appear. With no recent files,
// both the list and its title are hidden.
void MainWindow::fillRecentFiles()
{
    if (!m_recentFiles)
        return;
    m_recentFiles->clear();
    const QStringList files = sessionfiles::recentFiles();
    for (const QString& path : files) {
        // Two files in different folders can have the same name, so the path is kept in the item
        // and shown as its tooltip. Giving the list as parent also adds the item to it.
        auto* item = new QListWidgetItem(QFileInfo(path).fileName(), m_recentFiles);
        item->setData(Qt::UserRole, path);
        item->setToolTip(path);
    }
    const bool any = !files.isEmpty();
    setShown(m_recentFiles, any);
    // The title is not kept as a member; it is found by the object name given in
    // buildWelcomeStart(), and the two must match.
    if (QWidget* title = m_welcome->findChild<QWidget*>(u"recentFilesLabel"_s))
        setShown(title, any);
}

// Stacks the parts of a session from input to table, with the buttons below. Only the table has a
// stretch factor, so it takes the height that is left over when the window is enlarged.
QWidget* MainWindow::buildSession()
{
    auto* page = new QWidget(m_pages);
    page->setObjectName(u"session"_s);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(18, 14, 18, 14);
    layout->addWidget(buildInputPart(page));
    layout->addWidget(buildAccountPart(page));
    layout->addWidget(buildTransactionsPart(page));
    layout->addWidget(buildOutputPart(page));
    layout->addWidget(buildTablePart(page), 1);
    m_continuationWarning = label(u"continuationWarning"_s,
                                  tr("This run continues a continuation file: its account and output "
                                     "settings are those of the run that "
                                     "was stopped and cannot be changed."),
                                  page, true);
    layout->addWidget(m_continuationWarning);

    auto* buttons = new QHBoxLayout;
    m_cancelButton = new QPushButton(tr("Cancel"), page);
    m_cancelButton->setObjectName(u"cancelButton"_s);
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { m_controller.cancel(); });
    m_processTheTransactionsButton = new QPushButton(tr("Process Transactions"), page);
    m_processTheTransactionsButton->setObjectName(u"processTheTransactionsButton"_s);
    m_processTheTransactionsButton->setDefault(true);
    connect(m_processTheTransactionsButton, &QPushButton::clicked, this,
            [this] { m_controller.processTheTransactions(); });
    buttons->addWidget(m_cancelButton);
    buttons->addStretch(1);
    buttons->addWidget(m_processTheTransactionsButton);
    layout->addLayout(buttons);
    return page;
}

// Makes a menu entry and records it with the command that decides whether it is enabled. Entries
// made another way have to be appended to m_commands by hand, or menusChanged() does not grey
// them.
QAction* MainWindow::command(QMenu* menu, const QString& objectName, const QString& title,
                             MenuCommand validation)
{
    auto* action = new QAction(title, this);
    action->setObjectName(objectName);
    menu->addAction(action);
    m_commands.append({action, validation});
    return action;
}

// Extends the File and Help menus of the base window and puts an Edit menu between them. Nearly
// all entries are recorded in m_commands; the last call then sets their enabled state for the
// first time.
void MainWindow::buildMenus()
{
    QMenu* file = fileMenu();
    QAction* quit = quitMenuItem();

    QAction* open = command(file, u"processFileMenuItem"_s, tr("&Open…"), MenuCommand::processFile);
    open->setShortcut(QKeySequence::Open);
    connect(open, &QAction::triggered, this, [this] { m_controller.processFile(); });
    QAction* clipboard =
        command(file, u"processClipboardMenuItem"_s, tr("Process &Clipboard"), MenuCommand::processClipboard);
    clipboard->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V));
    connect(clipboard, &QAction::triggered, this, [this] { m_controller.processClipboard(); });
    file->addSeparator();
    QAction* import = command(file, u"importExtractFormatMenuItem"_s, tr("&Import Input Format…"),
                              MenuCommand::importExtractFormat);
    connect(import, &QAction::triggered, this, [this] { m_controller.importFormat(); });
    m_exportMenu = new QMenu(tr("&Export Input Format"), this);
    m_exportMenu->setObjectName(u"exportExtractFormatMenu"_s);
    QAction* exportItem = m_exportMenu->menuAction();
    exportItem->setObjectName(u"exportExtractFormatMenuItem"_s);
    file->addMenu(m_exportMenu);
    // A submenu is greyed through its own action, so that is what is recorded here; it did not
    // come from command().
    m_commands.append({exportItem, MenuCommand::exportExtractFormat});
    // The stored formats can change while the program runs, so the entries are made afresh just
    // before the submenu opens.
    connect(m_exportMenu, &QMenu::aboutToShow, this, &MainWindow::rebuildExportMenu);
    file->addSeparator();
    QAction* importInstructions = command(file, u"importInstructionsMenuItem"_s, tr("Import Instruc&tions…"),
                                          MenuCommand::importInstructions);
    connect(importInstructions, &QAction::triggered, this, [this] { m_controller.importInstructions(); });
    QAction* exportInstructions = command(file, u"exportInstructionsMenuItem"_s, tr("Export Instructio&ns…"),
                                          MenuCommand::exportInstructions);
    connect(exportInstructions, &QAction::triggered, this, [this] { m_controller.exportInstructions(); });
    file->addSeparator();
    // Quit stays last.
    file->removeAction(quit);
    file->addAction(quit);

    auto* edit = new QMenu(tr("&Edit"), this);
    edit->setObjectName(u"editMenu"_s);
    // Inserted before the Help menu, which thereby stays the last in the bar.
    menuBar()->insertMenu(helpMenu()->menuAction(), edit);
    using FieldCommand = std::function<void(QLineEdit*)>;
    // These entries act on the field that has the focus and are not recorded in m_commands, so
    // they stay enabled whatever the controller allows.
    const QList<std::tuple<QString, QString, QKeySequence::StandardKey, FieldCommand>> clipboardCommands = {
        {u"cutMenuItem"_s, tr("Cu&t"), QKeySequence::Cut, [](QLineEdit* field) { field->cut(); }},
        {u"copyMenuItem"_s, tr("&Copy"), QKeySequence::Copy, [](QLineEdit* field) { field->copy(); }},
        {u"pasteMenuItem"_s, tr("&Paste"), QKeySequence::Paste, [](QLineEdit* field) { field->paste(); }},
        {u"selectAllMenuItem"_s, tr("Select &All"), QKeySequence::SelectAll,
         [](QLineEdit* field) { field->selectAll(); }},
    };
    for (const auto& [name, title, key, act] : clipboardCommands) {
        QAction* action = edit->addAction(title);
        action->setObjectName(name);
        action->setShortcut(key);
        // The field in front handles these keys itself; the menu works on it as well.
        action->setShortcutContext(Qt::WidgetShortcut);
        connect(action, &QAction::triggered, this, [act] {
            // With the focus on another kind of widget, or on none, the cast gives null and the
            // command does nothing.
            if (auto* field = qobject_cast<QLineEdit*>(QApplication::focusWidget()))
                act(field);
        });
    }
    edit->addSeparator();
    QAction* continueDates = command(edit, u"continueFromWhereIStoppedLastTimeMenuItem"_s,
                                     tr("Continue From Where I Stopped Last Time"),
                                     MenuCommand::continueFromWhereIStoppedLastTime);
    continueDates->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    connect(continueDates, &QAction::triggered, this,
            [this] { m_controller.continueFromWhereIStoppedLastTime(); });
    edit->addSeparator();
    // The list editors; the alerts about missing lists send the user to them.
    const QList<std::tuple<QString, QString, MenuCommand, std::function<void()>>> listEditors = {
        {u"editInstructionsMenuItem"_s, tr("&Instructions…"), MenuCommand::editInstructions,
         [this] { editors::editInstructions(this, m_controller); }},
        {u"editDescriptionsMenuItem"_s, tr("&Descriptions…"), MenuCommand::editDescriptions,
         [this] { editors::editDescriptions(this, m_controller); }},
        {u"editAccountsMenuItem"_s, tr("Acco&unts…"), MenuCommand::editAccounts,
         [this] { editors::editAccounts(this, m_controller); }},
        {u"editCategoriesMenuItem"_s, tr("Cate&gories…"), MenuCommand::editCategories,
         [this] { editors::editCategories(this, m_controller); }},
        {u"editOutputFormatsMenuItem"_s, tr("&Output Formats…"), MenuCommand::editOutputFormats,
         [this] { OutputFormatListWindow::run(this, m_controller); }},
        {u"editSecuritiesMenuItem"_s, tr("&Securities…"), MenuCommand::editSecurities,
         [this] { SecuritiesWindow::run(this, m_controller); }},
        {u"editFormatsMenuItem"_s, tr("I&nput Formats…"), MenuCommand::editFormats,
         [this] { InputFormatListWindow::run(this, m_controller); }},
    };
    for (const auto& [name, title, validation, open] : listEditors) {
        QAction* item = command(edit, name, title, validation);
        connect(item, &QAction::triggered, this, [this, validation, open] {
            // Asked again at the moment of the click: the greying is only as recent as the last
            // menusChanged(), and an editor must not open in a state that has since forbidden it.
            if (m_controller.validateMenuItem(validation))
                open();
        });
    }
    edit->addSeparator();
    QAction* preferences =
        command(edit, u"preferencesMenuItem"_s, tr("Pre&ferences…"), MenuCommand::preferences);
    preferences->setShortcut(QKeySequence::Preferences);
    // On macOS this role moves the entry to the application menu, where users expect it.
    preferences->setMenuRole(QAction::PreferencesRole);
    connect(preferences, &QAction::triggered, this, &MainWindow::openPreferences);

    QMenu* help = helpMenu();
    QAction* helpItem = new QAction(tr("Tallyfox Help"), this);
    helpItem->setObjectName(u"helpMenuItem"_s);
    helpItem->setShortcut(QKeySequence::HelpContents);
    // All four insertions go directly before the About entry, so each lands below the one before
    // it. The result is help, separator, mail, separator, About.
    help->insertAction(aboutMenuItem(), helpItem);
    help->insertSeparator(aboutMenuItem());
    // Recorded by hand, as it did not come from command(). The mail entry below is not recorded
    // and stays enabled.
    m_commands.append({helpItem, MenuCommand::help});
    connect(helpItem, &QAction::triggered, this, [this] { showHelp(QString()); });
    QAction* mail = new QAction(tr("Email Tallyfox Support…"), this);
    mail->setObjectName(u"emailTheAuthorMenuItem"_s);
    help->insertAction(aboutMenuItem(), mail);
    help->insertSeparator(aboutMenuItem());
    connect(mail, &QAction::triggered, this, [this] {
        // The system may answer after this returns: the host stays with the window.
        if (!m_mailHost)
            m_mailHost = std::make_unique<QtSupportMailHost>(m_controller.prompts());
        supportmail::emailTheAuthor(*m_mailHost);
    });

    // Must follow the last entry added to m_commands, or a later entry would keep its default of
    // enabled until the next call.
    menusChanged();
}

// clear() deletes the old entries, which the menu owns, together with their connections. The
// format is identified by its title, copied into the lambda because the list of titles ends with
// this function.
void MainWindow::rebuildExportMenu()
{
    m_exportMenu->clear();
    const QStringList titles = m_controller.exportMenuItems();
    for (const QString& title : titles) {
        QAction* item = m_exportMenu->addAction(title);
        connect(item, &QAction::triggered, this, [this, title] { m_controller.exportFormat(title); });
    }
    // An empty submenu would not explain itself, so a disabled entry says that there is nothing to
    // export.
    if (titles.isEmpty()) {
        QAction* none = m_exportMenu->addAction(tr("No Input Formats Stored"));
        none->setEnabled(false);
    }
}

void MainWindow::openPreferences()
{
    // Repeats the check made for the menu entry, since the state may have changed after it was
    // last greyed.
    if (!m_controller.validateMenuItem(MenuCommand::preferences))
        return;
    PreferencesWindow::display(this, m_preferences);
}

// Return in a field may do no more than the button could. isVisibleTo() looks at the button and
// the pages around it but not at whether the window itself is on screen; while the welcome page is
// in front, the session page is hidden and Return does nothing.
void MainWindow::pressReturnToProcess()
{
    if (m_processTheTransactionsButton->isEnabled() && m_processTheTransactionsButton->isVisibleTo(this))
        m_controller.processTheTransactions();
}

// ---- MainWindowPort ----

void MainWindow::render(const MainWindowState& s)
{
    // Writes the whole state on each call, without knowing what changed; the helpers compare where
    // rewriting would disturb the user. The size comes after all changes of visibility, and the
    // Tab order last.
    setText(m_inputFrom, s.inputFrom);
    setText(m_inputAccountType, s.inputAccountType);
    renderCombo(m_inputFormatText, s.inputFormatText);
    // The caption has no flag of its own in the state: it follows the field it stands beside.
    setShown(m_inputFormatLabel, s.inputFormatText.shown);
    setShown(m_extractFormatPrompt, s.extractFormatPrompt);
    setShown(m_extractFormatPrompt2, s.extractFormatPrompt2);
    setShown(m_qifTypePopUp, s.qifTypePopUp);
    renderPopUp(m_inputQIFType, s.inputQIFType);
    setShown(m_dontTreatAsQIFButton, s.dontTreatAsQIFButton);
    setShown(m_qfxTypePopUp, s.qfxTypePopUp);
    renderPopUp(m_qfxInputType, s.qfxInputType);

    renderCombo(m_quickenAccountText, s.quickenAccountText);
    renderLabel(m_quickenAccountFixed, s.quickenAccountFixed);
    // "Account:" never stands alone: the part is shown with a field or a text beside it.
    const bool fixedText = s.quickenAccountFixed.shown && !s.quickenAccountFixed.text.isEmpty();
    setShown(m_quickenAccountText->parentWidget(), s.quickenAccountText.shown || fixedText);

    setShown(m_transactionsNormal, s.transactionsNormal);
    setShown(m_transactionsContinuation, s.transactionsContinuation);
    // The number in the state is the one given to the button in buildTransactionsPart(); an
    // unknown number gives null and leaves the choice as it is. Checking one button unchecks the
    // others, as the group is exclusive.
    if (QAbstractButton* cell = m_whichTransactions->button(int(s.whichTransactions));
        cell && !cell->isChecked()) {
        const QSignalBlocker blocker(m_whichTransactions);
        cell->setChecked(true);
    }
    renderField(m_dateFromString, s.dateFromString);
    setShown(m_toLabel, s.toLabel);
    renderField(m_dateToString, s.dateToString);
    setShown(m_invalidRangeWarning, s.invalidRangeWarning);
    renderTable(s.transactionsTable);

    renderCombo(m_outputFormatText, s.outputFormatText);
    renderLabel(m_outputFormatFixed, s.outputFormatFixed);
    setShown(m_outputFormatPrompt1, s.outputFormatPrompt1);
    setShown(m_outputFormatPrompt2, s.outputFormatPrompt2);
    renderField(m_outputDateString, s.outputDateString);
    renderSwitch(m_sameDateSwitch, s.sameDateSwitch);
    renderField(m_outputNumberString, s.outputNumberString);
    renderSwitch(m_sameNumberSwitch, s.sameNumberSwitch);

    renderLabel(m_outputFileName, s.outputFileName);
    setShown(m_outputFileMessage, s.outputFileMessage);
    renderSwitch(m_appendSwitch, s.appendSwitch);
    // Set here because renderPopUp() does not look at the flag.
    setShown(m_appendPopUp, s.appendPopUp.shown);
    renderPopUp(m_appendPopUp, s.appendPopUp);

    m_processTheTransactionsButton->setEnabled(s.processTheTransactionsButton);
    setShown(m_helpButtons.value(u"helpButtonInput"_s), s.helpButtonInput);
    setShown(m_helpButtons.value(u"helpButtonAccount"_s), s.helpButtonAccount);
    setShown(m_helpButtons.value(u"helpButtonTransactions"_s), s.helpButtonTransactions);
    setShown(m_helpButtons.value(u"helpButtonOutput"_s), s.helpButtonOutput);
    setShown(m_helpButtons.value(u"helpButtonContinuation"_s), s.helpButtonContinuation);
    setShown(m_continuationWarning, s.continuationWarning);

    // Has to wait until the parts above are shown or hidden, as the least size depends on them.
    fitToContent();

    // Links neighbours in pairs: for the fields a, b, c it sets a before b and then b before c. A
    // field without a widget breaks the chain at that place, and it starts again with the next
    // one.
    QWidget* previous = nullptr;
    for (MainWindowField field : s.tabOrder) {
        QWidget* next = widgetOf(field);
        if (previous && next)
            QWidget::setTabOrder(previous, next);
        previous = next;
    }
}

void MainWindow::display()
{
    // The page is changed before the size is fitted, because fitToContent() measures the wrapped
    // texts of the page in front.
    m_pages->setCurrentWidget(m_session);
    fitToContent();
    ZuNSWindow::displayWithTitle();
}

void MainWindow::fitToContent()
{
    // The table takes whatever height the fields leave: the window keeps the size the user gave
    // it, and grows only where what it shows would not fit.
    for (QWidget* page : {m_session, m_welcome}) {
        if (QLayout* inner = page->layout())
            inner->activate();
    }
    if (QLayout* outer = layout())
        outer->activate();
    QSize least = minimumSizeHint();
    // Texts that wrap need more lines at a narrower width than the least height counts.
    if (QLayout* shown = m_pages->currentWidget()->layout(); shown && shown->hasHeightForWidth()) {
        // The height outside the pages, such as the menu bar, is the difference between window and
        // page area. With a window of 640, pages of 610 and a need of 620 at the present width,
        // the least height is 620 + 640 - 610 = 650.
        const int pageHeight = shown->totalHeightForWidth(m_pages->width());
        least.setHeight(std::max(least.height(), pageHeight + height() - m_pages->height()));
    }
    if (width() < least.width() || height() < least.height())
        resize(size().expandedTo(least));
}

void MainWindow::orderOut()
{
    // Going back to the welcome page is how a session leaves the screen. The recent files are read
    // again before the size is fitted, as the list may appear or disappear with them.
    m_pages->setCurrentWidget(m_welcome);
    fillRecentFiles();
    fitToContent();
    // On this desktop the window is also where the menus are: it stays, with its welcome.
    if (!isVisible())
        show();
}

bool MainWindow::sessionShown() const
{
    return m_pages->currentWidget() == m_session;
}

// Ties the controller's names for the fields to the widgets; render() uses it for the Tab order
// and focus() for the keyboard. There is no default case, so a compiler that checks enum switches
// can point out a field that was added and forgotten here. Both callers accept null.
QWidget* MainWindow::widgetOf(MainWindowField field) const
{
    switch (field) {
    case MainWindowField::inputFormatText:
        return m_inputFormatText;
    case MainWindowField::quickenAccountText:
        return m_quickenAccountText;
    case MainWindowField::dateFromString:
        return m_dateFromString;
    case MainWindowField::dateToString:
        return m_dateToString;
    case MainWindowField::outputFormatText:
        return m_outputFormatText;
    case MainWindowField::outputDateString:
        return m_outputDateString;
    case MainWindowField::outputNumberString:
        return m_outputNumberString;
    }
    return nullptr;
}

void MainWindow::focus(MainWindowField field)
{
    if (QWidget* widget = widgetOf(field))
        widget->setFocus(Qt::OtherFocusReason);
}

// Asks the controller about each recorded command anew. It has to be called after a change that
// affects what is allowed, since nothing here watches for one.
void MainWindow::menusChanged()
{
    for (const auto& [action, validation] : std::as_const(m_commands))
        action->setEnabled(m_controller.validateMenuItem(validation));
    // The two reading menus are part of the page and not of the menu bar, but they follow a
    // command check too, so they are switched here and not in render().
    const bool optionsAllowed = m_controller.validateMenuItem(MenuCommand::readingOption);
    m_inputQIFType->setEnabled(optionsAllowed);
    m_qfxInputType->setEnabled(optionsAllowed);
}

// Having no text is a different answer from having an empty one: nullopt stands for a clipboard
// without text, such as a picture, while an empty string is passed on as it is.
std::optional<QString> MainWindow::clipboardText() const
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasText())
        return std::nullopt;
    return data->text();
}

bool MainWindow::modalWindowShown() const
{
    return QApplication::activeModalWidget() != nullptr;
}

void MainWindow::showHelp(const QString& anchor)
{
    openHelp(anchor);
}

// ---- Files dropped on the window, closing ----

namespace {

// Takes the first item of a drop and ignores the rest. Something that is not a local file, such as
// a web link, gives nullopt, even when local files follow it.
std::optional<QString> droppedFile(const QMimeData* data)
{
    if (!data || !data->hasUrls())
        return std::nullopt;
    const QList<QUrl> urls = data->urls();
    if (urls.isEmpty() || !urls.first().isLocalFile())
        return std::nullopt;
    return urls.first().toLocalFile();
}

} // namespace

void MainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    // Without this acceptance Qt does not deliver the drop. Whether the file can be used is not
    // known yet; dropEvent() finds out.
    if (droppedFile(event->mimeData()))
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event)
{
    const std::optional<QString> path = droppedFile(event->mimeData());
    // The controller may refuse the file. The drop is then ignored, so the program it came from
    // learns that it was not taken.
    if (path && m_controller.application(*path))
        event->acceptProposedAction();
    else
        event->ignore();
}

void MainWindow::quitRequested()
{
    // A run in progress is asked about as its Cancel asks: finishing now keeps the run (and the
    // program); stopping, or keeping the run for later, ends it and then the program.
    if (m_controller.running()) {
        // The answer is not read from the call but from its effect: a run still going afterwards
        // means that the user chose to go on, and the quit is dropped.
        m_controller.bankingCreditCardQIF().cancel();
        if (m_controller.running())
            return;
    }
    // An open session is ended first, whether it was waiting for input or is left over from the
    // run just stopped.
    if (m_controller.session().processing)
        m_controller.cancel();
    // Set only around the call below. It tells closeEvent() that a close now belongs to quitting
    // and must go through.
    m_quitting = true;
    ZuNSWindow::quitRequested();
    // Still here: the program did not end (a window refused to close).
    m_quitting = false;
}

// Decides between four cases, and the order matters. Quitting comes first, as the later checks
// would refuse the close and keep the program open. A running run comes before the session, since
// the session page is normally in front during a run and would be cancelled from under it.
void MainWindow::closeEvent(QCloseEvent* event)
{
    if (m_quitting) {
        ZuNSWindow::closeEvent(event);
        return;
    }
    // Closing the window of an open session ends the session; a run in progress is ended by its
    // own dialogues; without a session, closing the window quits.
    if (m_controller.running()) {
        event->ignore();
        return;
    }
    if (sessionShown()) {
        // The close is turned into a cancel of the session and then ignored, so the window itself
        // stays.
        m_controller.cancel();
        event->ignore();
        return;
    }
    ZuNSWindow::closeEvent(event);
}

} // namespace tallyfox

/*
 * Shows the converter's state for one transaction and hands the user's actions back to it. The
 * constructor builds the widgets once; show() then fills them, and an action that changes the form
 * gathers the fields with input(), calls the converter and renders the state that comes back.
 * Split rows are not part of input(): the tables report them by their own signals, so an open cell
 * must be ended before an action that relies on it. m_rendering keeps the tables' selection
 * signals from calling the converter while the window itself changes them, and m_shownFocus
 * remembers the last focus rendered. OK and Cancel do not hide the window themselves; close()
 * does.
 */
#include "gui/bank/NewInstructionWindow.h"

#include "core/bank/BankingCreditCardQIF.h"
#include "gui/bank/DialogRendering.h"
#include "gui/widgets/SplitTableView.h"
#include "gui/widgets/HelpButton.h"
#include "gui/widgets/ZuFilteredLineEdit.h"
#include "gui/widgets/ZuNSComboBoxPlus.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeySequence>
#include <QShortcut>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tallyfox {

using namespace dialogrendering;

// Builds every widget that render() and input() touch, since both use the member pointers without
// checking them. No state is shown yet; that waits for show().
NewInstructionWindow::NewInstructionWindow(BankingCreditCardQIF& converter, QWidget* parent)
    : QDialog(parent), m_converter(converter)
{
    setObjectName(u"newInstructionWindow"_s);
    setWindowTitle(newinstructiontext::createTitle);
    // The dialogue is shown and hidden, not run in a loop of its own, so its outcome reaches the
    // converter by calls and not by a result code.
    setModal(false);
    setSizeGripEnabled(true);

    m_newInstructionPrompt = valueLabel(u"newInstructionPrompt"_s, this);
    // The prompt is a sentence to read and not a value to copy, so the selectable text that
    // valueLabel gives is switched off.
    m_newInstructionPrompt->setTextInteractionFlags(Qt::NoTextInteraction);
    m_newInstructionPrompt->setMinimumWidth(540);

    m_instructionTabView = new QTabWidget(this);
    m_instructionTabView->setObjectName(u"instructionTabView"_s);
    m_instructionTabView->addTab(buildInstructionTab(), tr("Instruction"));
    m_instructionTabView->addTab(buildAmountTab(), tr("For This Amount"));
    // Connected only after both tabs are added: the first addTab moves the current index from -1
    // to 0 and emits currentChanged, and switchAction would then call input() while fields such as
    // m_descriptionMatchText do not exist yet.
    connect(m_instructionTabView, &QTabWidget::currentChanged, this,
            [this] { switchAction(&BankingCreditCardQIF::selectInstructionTab); });

    m_instructionAddRemoveSplitsButton =
        button(u"instructionAddRemoveSplitsButton"_s, newinstructiontext::addSplits, this);
    m_instructionAddRemoveSplitsButton->setAutoDefault(false);
    connect(m_instructionAddRemoveSplitsButton, &QPushButton::clicked, this, [this] {
        // Ends editing in both tables, as this button stands outside the tabs and belongs to
        // neither. It comes before the converter call because input() carries no split rows.
        m_instructionSplitsTable->endEditing(true);
        m_amountInstructionSplitsTable->endEditing(true);
        splitAnswer(m_converter.instructionAddRemoveSplits(input()));
    });
    auto* splitRow = new QHBoxLayout;
    splitRow->addWidget(m_instructionAddRemoveSplitsButton);
    splitRow->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 12);
    layout->setSpacing(10);
    // The prompt speaks of the transaction shown above it.
    layout->addWidget(buildTransactionBox());
    layout->addWidget(m_newInstructionPrompt);
    layout->addWidget(buildMatchViews());
    // The stretch of 1 gives extra height to the tabs when the user enlarges the window.
    layout->addWidget(m_instructionTabView, 1);
    layout->addLayout(splitRow);
    layout->addWidget(buildButtons());
}

NewInstructionWindow::~NewInstructionWindow() = default;

// Builds the rows that describe the transaction. The captions of amount, number and memo are kept
// in members because render() passes them to applyRow, which can hide a whole row; date and
// description have captions that stay, so those are not kept.
QWidget* NewInstructionWindow::buildTransactionBox()
{
    auto* box = new QGroupBox(tr("Transaction"), this);
    m_transactionForm = formIn(box);

    m_dateText = valueLabel(u"dateText"_s, box);
    m_transactionForm->addRow(captionLabel(tr("Date:"), box), m_dateText);
    m_amountLabel = captionLabel(tr("Amount:"), box, u"amountLabel"_s);
    m_amountText = valueLabel(u"amountText"_s, box);
    m_transactionForm->addRow(m_amountLabel, m_amountText);
    m_numberLabel = captionLabel(tr("Number:"), box, u"numberLabel"_s);
    m_numberText = valueLabel(u"numberText"_s, box);
    m_transactionForm->addRow(m_numberLabel, m_numberText);
    m_descriptionText = valueLabel(u"descriptionText"_s, box);
    m_transactionForm->addRow(captionLabel(tr("Description:"), box), m_descriptionText);
    m_memoLabel = captionLabel(tr("Memo:"), box, u"memoLabel"_s);
    m_memoText = valueLabel(u"memoText"_s, box);
    m_transactionForm->addRow(m_memoLabel, m_memoText);
    return box;
}

// Builds two views in one box, one for matching by description and one for matching by category.
// render() shows or hides each view as a whole from its own control, and with it the labels
// inside.
QWidget* NewInstructionWindow::buildMatchViews()
{
    auto* box = new QGroupBox(tr("Future transactions"), this);
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->setSpacing(4);

    m_matchDescriptionView = new QWidget(box);
    m_matchDescriptionView->setObjectName(u"matchDescriptionView"_s);
    auto* grid = new QGridLayout(m_matchDescriptionView);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(2);
    grid->setColumnStretch(1, 1);
    m_matchLabel = captionLabel(newinstructiontext::startsWithLabel, m_matchDescriptionView, u"matchLabel"_s);
    m_descriptionMatchText = new ZuFilteredLineEdit(m_matchDescriptionView);
    m_descriptionMatchText->setObjectName(u"descriptionMatchText"_s);
    // The filter judges each proposed edit by the rule m_matchFormatter holds at that moment.
    // render() sets that rule from the state, so the filter is installed once and still follows
    // every new state.
    m_descriptionMatchText->setPartialStringFilter(
        [this](const QString& proposed, TextRange proposedSelection, const QString& original,
               TextRange originalSelection) {
            return m_matchFormatter.isPartialStringValid(proposed, proposedSelection, original,
                                                         originalSelection);
        });
    connect(m_descriptionMatchText, &ZuFilteredLineEdit::textEditedByUser, this,
            [this] { typed(NewInstructionField::DescriptionMatchText); });
    m_matchDescriptionHelp = hintLabel(u"matchDescriptionHelp"_s, m_matchDescriptionView);
    m_notContainedLabel = warningLabel(u"notContainedLabel"_s, m_matchDescriptionView,
                                       tr("WARNING: the description does not contain this text"));
    // Help, warning and proposal stand under the field in column 1, each in a row of its own, so
    // any of them can be hidden without moving the field.
    grid->addWidget(m_matchLabel, 0, 0);
    grid->addWidget(m_descriptionMatchText, 0, 1);
    grid->addWidget(m_matchDescriptionHelp, 1, 1);
    grid->addWidget(m_notContainedLabel, 2, 1);
    m_proposalText = hintLabel(u"proposalText"_s, m_matchDescriptionView);
    grid->addWidget(m_proposalText, 3, 1);
    // The shortcut belongs to the window, so it works whichever field has the focus.
    auto* acceptProposal = new QShortcut(QKeySequence(newinstructiontext::proposalKey), this);
    connect(acceptProposal, &QShortcut::activated, this, [this] {
        // A proposal can be accepted only while the user sees it. isVisible() is also false when
        // the whole description view is hidden, so the key does nothing then.
        if (m_proposalText->isVisible())
            render(m_converter.acceptProposal(input()));
    });
    boxLayout->addWidget(m_matchDescriptionView);

    m_matchCategoryView = new QWidget(box);
    m_matchCategoryView->setObjectName(u"matchCategoryView"_s);
    auto* categoryRow = new QHBoxLayout(m_matchCategoryView);
    categoryRow->setContentsMargins(0, 0, 0, 0);
    categoryRow->setSpacing(12);
    m_matchCategoryText = valueLabel(u"matchCategoryText"_s, m_matchCategoryView);
    QFont bold = m_matchCategoryText->font();
    bold.setBold(true);
    m_matchCategoryText->setFont(bold);
    categoryRow->addWidget(captionLabel(tr("When the category is:"), m_matchCategoryView));
    categoryRow->addWidget(m_matchCategoryText, 1);
    boxLayout->addWidget(m_matchCategoryView);
    return box;
}

// Lays out switches and captions in column 0 and their fields in column 1. The new description,
// the memo and the confirm switch have no connection of their own: what the user enters there
// reaches the converter with the next action that sends input().
QWidget* NewInstructionWindow::buildInstructionTab()
{
    auto* page = new QWidget(this);
    page->setObjectName(u"instructionTab"_s);
    QGridLayout* grid = tabGrid(page);

    m_useDescriptionSwitch = switchBox(u"useDescriptionSwitch"_s, tr("Change the description to:"), page);
    // Uses clicked and not toggled: setChecked does not emit clicked, so rendering a state into
    // the switch does not call the converter back. The other switches of this window that report a
    // change do the same.
    connect(m_useDescriptionSwitch, &QCheckBox::clicked, this,
            [this] { switchAction(&BankingCreditCardQIF::useDescription); });
    m_newDescriptionText = new ZuNSComboBoxPlus(page);
    m_newDescriptionText->setObjectName(u"newDescriptionText"_s);
    // The box is given the address of a store that belongs to the window, not a list of its own.
    // Each of the four list fields has a separate store.
    m_newDescriptionText->setStore(&m_newDescriptions);
    grid->addWidget(m_useDescriptionSwitch, 0, 0);
    grid->addWidget(m_newDescriptionText, 0, 1);

    m_useMemoSwitch = switchBox(u"useMemoSwitch"_s, tr("Set the memo to:"), page);
    connect(m_useMemoSwitch, &QCheckBox::clicked, this,
            [this] { switchAction(&BankingCreditCardQIF::useMemo); });
    m_newMemoText = new QLineEdit(page);
    m_newMemoText->setObjectName(u"newMemoText"_s);
    grid->addWidget(m_useMemoSwitch, 1, 0);
    grid->addWidget(m_newMemoText, 1, 1);

    m_categoryText = new ZuNSComboBoxPlus(page);
    m_categoryText->setObjectName(u"categoryText"_s);
    m_categoryText->setStore(&m_categories);
    // Typing and choosing from the list are separate signals, and both must lead to typed(), or a
    // category picked from the list would not be reported until a later action.
    connect(m_categoryText, &ZuNSComboBoxPlus::textEditedByUser, this,
            [this] { typed(NewInstructionField::CategoryText); });
    connect(m_categoryText, &ZuNSComboBoxPlus::itemChosen, this,
            [this] { typed(NewInstructionField::CategoryText); });
    m_categoryNewLabel = warningLabel(u"categoryNewLabel"_s, page);
    m_categoryCaption = captionLabel(tr("Category:"), page);
    grid->addWidget(m_categoryCaption, 2, 0);
    grid->addWidget(m_categoryText, 2, 1);
    grid->addWidget(m_categoryNewLabel, 3, 1);

    m_categoryConfirmSwitch =
        switchBox(u"categoryConfirmSwitch"_s, tr("Confirm each transaction this instruction converts"), page);
    grid->addWidget(m_categoryConfirmSwitch, 4, 0, 1, 2);
    m_extractNumberSwitch =
        switchBox(u"extractNumberSwitch"_s, tr("Take the check number from the description"), page);
    connect(m_extractNumberSwitch, &QCheckBox::clicked, this,
            [this] { switchAction(&BankingCreditCardQIF::extractNumberSwitchChanged); });
    grid->addWidget(m_extractNumberSwitch, 5, 0, 1, 2);

    // The split view spans both columns below the fields. Row 7 stays empty and takes the spare
    // height, which keeps the rows above it together at the top.
    grid->addWidget(buildSplitView(InstructionTabIndex, page), 6, 0, 1, 2);
    grid->setRowStretch(7, 1);
    return page;
}

// Builds the page with the values for one exact amount. It mirrors the instruction tab, but here
// the description field reports each edit as well, and the page is headed by the switch that turns
// its fields on.
QWidget* NewInstructionWindow::buildAmountTab()
{
    auto* page = new QWidget(this);
    page->setObjectName(u"amountInstructionTab"_s);
    QGridLayout* grid = tabGrid(page);

    m_matchAmountView = new QWidget(page);
    m_matchAmountView->setObjectName(u"matchAmountView"_s);
    auto* switchRow = new QHBoxLayout(m_matchAmountView);
    switchRow->setContentsMargins(0, 0, 0, 4);
    switchRow->setSpacing(4);
    // The switch has no title because its wording is a separate label beside it. A second, bold
    // label offers a wording for a heading without a choice; the state says which of the three are
    // shown.
    m_amountSwitch = switchBox(u"amountSwitch"_s, QString(), m_matchAmountView);
    m_amountSwitch->setToolTip(tr("Give transactions of exactly this amount values of their own"));
    connect(m_amountSwitch, &QCheckBox::clicked, this,
            [this] { switchAction(&BankingCreditCardQIF::amountSwitchChanged); });
    m_amountSwitchLabel = captionLabel(tr("Transactions of exactly this amount get other values:"),
                                       m_matchAmountView, u"amountSwitchLabel"_s);
    // The label is the switch's title: a click on it toggles the switch.
    m_amountSwitchLabel->installEventFilter(this);
    m_amountSwitchFixed = captionLabel(tr("Transactions of exactly this amount get these values:"),
                                       m_matchAmountView, u"amountSwitchFixed"_s);
    QFont bold = m_amountSwitchFixed->font();
    bold.setBold(true);
    m_amountSwitchFixed->setFont(bold);
    switchRow->addWidget(m_amountSwitch);
    switchRow->addWidget(m_amountSwitchLabel);
    switchRow->addWidget(m_amountSwitchFixed);
    switchRow->addStretch(1);
    grid->addWidget(m_matchAmountView, 0, 0, 1, 2);

    m_amountDescriptionText = new ZuNSComboBoxPlus(page);
    m_amountDescriptionText->setObjectName(u"amountDescriptionText"_s);
    m_amountDescriptionText->setStore(&m_amountDescriptions);
    connect(m_amountDescriptionText, &ZuNSComboBoxPlus::textEditedByUser, this,
            [this] { typed(NewInstructionField::AmountDescriptionText); });
    connect(m_amountDescriptionText, &ZuNSComboBoxPlus::itemChosen, this,
            [this] { typed(NewInstructionField::AmountDescriptionText); });
    grid->addWidget(captionLabel(tr("Description:"), page), 1, 0);
    grid->addWidget(m_amountDescriptionText, 1, 1);

    m_amountCategoryText = new ZuNSComboBoxPlus(page);
    m_amountCategoryText->setObjectName(u"amountCategoryText"_s);
    m_amountCategoryText->setStore(&m_amountCategories);
    connect(m_amountCategoryText, &ZuNSComboBoxPlus::textEditedByUser, this,
            [this] { typed(NewInstructionField::AmountCategoryText); });
    connect(m_amountCategoryText, &ZuNSComboBoxPlus::itemChosen, this,
            [this] { typed(NewInstructionField::AmountCategoryText); });
    m_amountCategoryNewLabel = warningLabel(u"amountCategoryNewLabel"_s, page);
    m_amountCategoryCaption = captionLabel(tr("Category:"), page);
    grid->addWidget(m_amountCategoryCaption, 2, 0);
    grid->addWidget(m_amountCategoryText, 2, 1);
    grid->addWidget(m_amountCategoryNewLabel, 3, 1);

    m_amountUseMemoSwitch = switchBox(u"amountUseMemoSwitch"_s, tr("Set the memo to:"), page);
    connect(m_amountUseMemoSwitch, &QCheckBox::clicked, this,
            [this] { switchAction(&BankingCreditCardQIF::amountUseMemo); });
    m_amountMemoText = new QLineEdit(page);
    m_amountMemoText->setObjectName(u"amountMemoText"_s);
    grid->addWidget(m_amountUseMemoSwitch, 4, 0);
    grid->addWidget(m_amountMemoText, 4, 1);

    m_amountConfirmSwitch =
        switchBox(u"amountConfirmSwitch"_s, tr("Confirm each transaction of this amount"), page);
    grid->addWidget(m_amountConfirmSwitch, 5, 0, 1, 2);

    grid->addWidget(buildSplitView(AmountInstructionTabIndex, page), 6, 0, 1, 2);
    grid->setRowStretch(7, 1);
    return page;
}

// Builds one tab's split table with its add and delete buttons, and stores them in that tab's
// members at the end. The slots capture `tab` by value, so each table tells the converter which
// list of splits it means. Both tabs need one call each, because render() uses both tables.
QWidget* NewInstructionWindow::buildSplitView(int tab, QWidget* page)
{
    const bool amountTab = tab == AmountInstructionTabIndex;
    auto* view = new QWidget(page);
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* table =
        new SplitTableView(amountTab ? u"amountInstructionSplitsTable"_s : u"instructionSplitsTable"_s, view);
    connect(table, &SplitTableView::cellEdited, this,
            [this, tab](qsizetype row, const QString& key, const QString& value) {
                splitAnswer(m_converter.instructionSplitCellEdited(input(), tab, row, key, value));
            });
    connect(table, &SplitTableView::rowsSelected, this, [this, tab](const QList<qsizetype>& rows) {
        // Rendering a table can change its selection. Without this test the signal would call the
        // converter and render again from inside a render.
        if (!m_rendering)
            splitAnswer(m_converter.instructionSplitSelectionChanged(tab, rows));
    });
    auto* add = button(amountTab ? u"amountInstructionAddSplitButton"_s : u"instructionAddSplitButton"_s,
                       tr("Add Split"), view);
    auto* remove = button(amountTab ? u"amountInstructionDeleteSelectedSplitButton"_s
                                    : u"instructionDeleteSelectedSplitButton"_s,
                          tr("Delete Split"), view);
    for (QPushButton* splitButton : {add, remove})
        splitButton->setAutoDefault(false);
    connect(add, &QPushButton::clicked, this, [this, table, tab] {
        table->endEditing(true);
        splitAnswer(m_converter.instructionAddSplit(input(), tab));
    });
    connect(remove, &QPushButton::clicked, this, [this, table, tab] {
        table->endEditing(true);
        // The selection is read after the open cell has ended, because a cell's edit can itself
        // lead to a new render of the table through cellEdited.
        splitAnswer(m_converter.instructionDeleteSelectedSplits(input(), tab, table->selectedRows()));
    });
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(add);
    buttons->addWidget(remove);
    buttons->addStretch(1);
    layout->addWidget(table);
    layout->addLayout(buttons);
    // These members are what splitTable() and deleteSplitButton() choose from later.
    if (amountTab) {
        m_amountInstructionSplitsTable = table;
        m_amountInstructionAddSplitButton = add;
        m_amountInstructionDeleteSelectedSplitButton = remove;
    } else {
        m_instructionSplitsTable = table;
        m_instructionAddSplitButton = add;
        m_instructionDeleteSelectedSplitButton = remove;
    }
    return view;
}

// Any index other than the amount tab's gives the instruction tab's table; deleteSplitButton()
// chooses in the same way.
SplitTableView* NewInstructionWindow::splitTable(int tab) const
{
    return tab == AmountInstructionTabIndex ? m_amountInstructionSplitsTable : m_instructionSplitsTable;
}

QPushButton* NewInstructionWindow::deleteSplitButton(int tab) const
{
    return tab == AmountInstructionTabIndex ? m_amountInstructionDeleteSelectedSplitButton
                                            : m_instructionDeleteSelectedSplitButton;
}

// Renders an answer that may change the splits, makes room for it, and then opens the category
// cell the converter asks for. The order matters: the table must hold its new rows before one of
// them can be edited. Plain typing goes through typed() instead, which leaves the window's size
// alone.
void NewInstructionWindow::splitAnswer(const NewInstructionDialogState& state)
{
    render(state);
    // A split table shown takes more room than the category field it replaces, on either tab.
    refreshLayouts(this);
    // Activating now lays the window out at once, where Qt would otherwise wait for a later event,
    // so the resize below works from the present contents.
    if (layout())
        layout()->activate();
    // Takes the larger value in each direction, so the window grows but does not shrink. At 700 by
    // 500 with a hint of 620 by 560 it becomes 700 by 560.
    resize(size().expandedTo(sizeHint()));
    for (const int tab : {int(InstructionTabIndex), int(AmountInstructionTabIndex)}) {
        const SplitTableControl& control = tab == AmountInstructionTabIndex
                                               ? state.amountInstructionSplitsTable
                                               : state.instructionSplitsTable;
        // The test is whether a row is given, not what its number is: row 0 is a valid request. A
        // hidden table is passed over, as there is no cell to edit in view.
        if (!control.editCategoryOfRow || !control.visible)
            continue;
        {
            // Opening the cell may move the selection. The guard keeps that signal from starting
            // another splitAnswer inside this one; the call after the block then reports the
            // selection once.
            const QScopedValueRollback rendering(m_rendering, true);
            splitTable(tab)->editCategory(*control.editCategoryOfRow);
        }
        // The row being edited is the selection the delete button follows.
        const NewInstructionDialogState& selected =
            m_converter.instructionSplitSelectionChanged(tab, splitTable(tab)->selectedRows());
        // Only the delete button is taken from this second answer. A full render would fill the
        // table again while its cell has just been opened for editing.
        apply(deleteSplitButton(tab), tab == AmountInstructionTabIndex
                                          ? selected.amountInstructionDeleteSelectedSplitButton
                                          : selected.instructionDeleteSelectedSplitButton);
    }
}

// Builds the foot of the window. The row has to come from buttonRow first, because it is the
// parent of the buttons made after it.
QWidget* NewInstructionWindow::buildButtons()
{
    QWidget* row = nullptr;
    QHBoxLayout* layout = buttonRow(this, row);

    m_instructionBackButton = button(u"instructionBackButton"_s, tr("&Back"), row);
    m_instructionBackButton->setToolTip(tr("Go back to the transaction before this one"));
    // Back and Skip call the converter without input(), so what stands in the fields is not handed
    // over with them.
    connect(m_instructionBackButton, &QPushButton::clicked, this, [this] { m_converter.back(); });
    auto* skip = button(u"instructionSkipButton"_s, tr("S&kip"), row);
    skip->setToolTip(tr("Leave this transaction out of the output without making an instruction"));
    connect(skip, &QPushButton::clicked, this, [this] { m_converter.skipTransaction(); });
    m_newInstructionCancelButton = button(u"newInstructionCancelButton"_s, tr("Cancel"), row);
    // Cancel goes through reject(), which Escape also calls in a QDialog, so both end in the same
    // converter call.
    connect(m_newInstructionCancelButton, &QPushButton::clicked, this, &NewInstructionWindow::reject);
    m_okButton = button(u"okButton"_s, tr("OK"), row);
    // Makes Return press OK, and so run accept().
    m_okButton->setDefault(true);
    m_okButton->setToolTip(tr("Keep this instruction and convert the transaction with it (Return)"));
    connect(m_okButton, &QPushButton::clicked, this, &NewInstructionWindow::accept);

    layout->addWidget(helpButtonFor(u"instructionHelpButton"_s, u"NewInstruction"_s, row));
    layout->addWidget(m_instructionBackButton);
    layout->addWidget(skip);
    layout->addStretch(1);
    layout->addWidget(m_newInstructionCancelButton);
    layout->addWidget(m_okButton);

    cancelOnCommandPeriod(this);
    return row;
}

// Brings all widgets in line with one state, for the first showing as well as after each action.
// It may run at every keystroke, so it neither moves the focus nor resizes the window; callers do
// that where it is wanted. Some steps depend on order: the match rule goes before the match text,
// and the amount fields are disabled after their own controls are applied.
void NewInstructionWindow::render(const NewInstructionDialogState& state)
{
    // Kept for switchAction, which compares the focus of the state shown before with that of the
    // new one.
    m_shownFocus = state.initialFocus;
    setWindowTitle(state.windowTitle.isEmpty() ? newinstructiontext::createTitle : state.windowTitle);
    apply(m_newInstructionPrompt, state.newInstructionPrompt);

    apply(m_dateText, state.dateText);
    apply(m_descriptionText, state.descriptionText);
    applyRow(m_transactionForm, m_numberLabel, state.numberLabel, m_numberText, state.numberText);
    applyRow(m_transactionForm, m_memoLabel, state.memoLabel, m_memoText, state.memoText);
    applyRow(m_transactionForm, m_amountLabel, state.amountLabel, m_amountText, state.amountText);

    apply(m_matchDescriptionView, state.matchDescriptionView);
    apply(m_matchLabel, state.matchLabel);
    // With shortenOnly set, the formatter gets the text the match must begin with; otherwise
    // nullopt lifts the limit left by an earlier state. This happens before the text is set, so
    // rule and text belong to the same state.
    m_matchFormatter.shortenOnly(state.descriptionMatchShortenOnly
                                     ? std::optional<QString>(state.descriptionMatchMustBegin)
                                     : std::nullopt);
    apply(m_descriptionMatchText, state.descriptionMatchText);
    apply(m_matchDescriptionHelp, state.matchDescriptionHelp);
    apply(m_notContainedLabel, state.notContainedLabel);
    apply(m_proposalText, state.proposalText);
    apply(m_matchCategoryView, state.matchCategoryView);
    apply(m_matchCategoryText, state.matchCategoryText);
    apply(m_matchAmountView, state.matchAmountView);

    apply(m_useDescriptionSwitch, state.useDescriptionSwitch);
    apply(m_newDescriptionText, state.newDescriptionText);
    apply(m_useMemoSwitch, state.useMemoSwitch);
    apply(m_newMemoText, state.newMemoText);
    apply(m_categoryText, state.categoryText);
    apply(m_categoryNewLabel, state.categoryNewLabel);
    apply(m_categoryConfirmSwitch, state.categoryConfirmSwitch);
    apply(m_extractNumberSwitch, state.extractNumberSwitch);

    {
        // Without the block, changing the tab would emit currentChanged and run switchAction in
        // the middle of this render. The page still changes, because the tab bar inside the tab
        // view is not blocked.
        const QSignalBlocker blocker(m_instructionTabView);
        m_instructionTabView->setCurrentIndex(state.instructionTabView.selectedIndex);
    }

    apply(m_amountSwitch, state.amountSwitch);
    apply(m_amountSwitchLabel, state.amountSwitchLabel);
    apply(m_amountSwitchFixed, state.amountSwitchFixed);
    apply(m_amountDescriptionText, state.amountDescriptionText);
    apply(m_amountCategoryText, state.amountCategoryText);
    apply(m_amountCategoryNewLabel, state.amountCategoryNewLabel);
    apply(m_amountUseMemoSwitch, state.amountUseMemoSwitch);
    apply(m_amountMemoText, state.amountMemoText);
    apply(m_amountConfirmSwitch, state.amountConfirmSwitch);
    // The amount's fields take input only while their switch is on: they look it too.
    if (!state.amountSwitch.on) {
        for (QWidget* field :
             std::initializer_list<QWidget*>{m_amountDescriptionText, m_amountCategoryText,
                                             m_amountUseMemoSwitch, m_amountMemoText, m_amountConfirmSwitch})
            field->setEnabled(false);
    }

    // The captions have no control of their own and follow their fields; otherwise "Category:"
    // would remain alone when the field is hidden.
    m_categoryCaption->setVisible(state.categoryText.visible);
    m_amountCategoryCaption->setVisible(state.amountCategoryText.visible);
    apply(m_instructionAddRemoveSplitsButton, state.instructionAddRemoveSplitsButton);
    {
        // Keeps selection changes made by filling the tables from being reported as the user's.
        // The rollback restores the value it found and not plain false, so a render inside an
        // already guarded step does not lift the outer guard.
        const QScopedValueRollback rendering(m_rendering, true);
        m_instructionSplitsTable->render(state.instructionSplitsTable);
        m_amountInstructionSplitsTable->render(state.amountInstructionSplitsTable);
    }
    apply(m_instructionAddSplitButton, state.instructionAddSplitButton);
    apply(m_instructionDeleteSelectedSplitButton, state.instructionDeleteSelectedSplitButton);
    apply(m_amountInstructionAddSplitButton, state.amountInstructionAddSplitButton);
    apply(m_amountInstructionDeleteSelectedSplitButton, state.amountInstructionDeleteSelectedSplitButton);

    apply(m_okButton, state.okButton);
    apply(m_newInstructionCancelButton, state.newInstructionCancelButton);
    apply(m_instructionBackButton, state.instructionBackButton);
}

// Takes a snapshot of the fields on both tabs, including those hidden or disabled, so the
// converter has to judge by the switches which of them count. The texts are passed as they stand,
// without trimming.
NewInstructionInput NewInstructionWindow::input() const
{
    NewInstructionInput in;
    in.descriptionMatchText = m_descriptionMatchText->text();
    in.useDescriptionSwitch = m_useDescriptionSwitch->isChecked();
    in.newDescriptionText = m_newDescriptionText->text();
    in.useMemoSwitch = m_useMemoSwitch->isChecked();
    in.newMemoText = m_newMemoText->text();
    in.categoryText = m_categoryText->text();
    in.categoryConfirmSwitch = m_categoryConfirmSwitch->isChecked();
    in.extractNumberSwitch = m_extractNumberSwitch->isChecked();
    // When currentChanged leads here, this is already the tab the user has moved to.
    in.instructionTab = m_instructionTabView->currentIndex();
    in.amountSwitch = m_amountSwitch->isChecked();
    in.amountDescriptionText = m_amountDescriptionText->text();
    in.amountCategoryText = m_amountCategoryText->text();
    in.amountUseMemoSwitch = m_amountUseMemoSwitch->isChecked();
    in.amountMemoText = m_amountMemoText->text();
    in.amountConfirmSwitch = m_amountConfirmSwitch->isChecked();
    return in;
}

// Fills the window before presenting it, because present() sizes it to what it shows and places
// the cursor by the same state. The list sizes are set here, as render() leaves them out.
void NewInstructionWindow::show(const NewInstructionDialogState& state)
{
    render(state);
    applyListSize(m_newDescriptionText, state.newDescriptionText);
    applyListSize(m_categoryText, state.categoryText);
    applyListSize(m_amountDescriptionText, state.amountDescriptionText);
    applyListSize(m_amountCategoryText, state.amountCategoryText);
    present(this, state.initialFocus);
}

// Hides the window directly. QWidget::close() would send a close event, which a visible QDialog
// answers with reject(), and that would tell the converter to cancel.
void NewInstructionWindow::close()
{
    hide();
}

// Reached by the OK button. It does not call QDialog::accept(), so the window stays as it is until
// the converter closes it or shows another state.
void NewInstructionWindow::accept()
{
    // A split cell being typed into counts as typed.
    m_instructionSplitsTable->endEditing(true);
    m_amountInstructionSplitsTable->endEditing(true);
    // Tested only after the cells have ended, because that can bring a new state which enables or
    // disables OK. With OK disabled nothing is saved.
    if (m_okButton->isEnabled())
        m_converter.saveNewInstruction(input());
}

// Only tells the converter; QDialog::reject() is not called, so hiding the window is left to
// close().
void NewInstructionWindow::reject()
{
    m_converter.cancel();
}

// Runs a converter action given as a member pointer, for switches and tab changes, then renders
// its answer and moves the cursor if the answer calls for it. If the focus was on field A and the
// answer names B, B gets the cursor. If it names A again, A gets it only when this render has just
// made it visible, so the cursor is not pulled back after every click.
void NewInstructionWindow::switchAction(
    const NewInstructionDialogState& (BankingCreditCardQIF::*action)(const NewInstructionInput&))
{
    // A copy, because render() below overwrites m_shownFocus before the comparison is made.
    const FocusControl before = m_shownFocus;
    const NewInstructionDialogState& after = (m_converter.*action)(input());
    // An action that gives a field the cursor names it: a field it names anew, or one it has
    // just shown, receives the cursor.
    QWidget* target = outlet(this, after.initialFocus.outlet);
    // Must be read before render(), which may show the field. isHidden() looks at the field's own
    // flag, so a field on the tab not on top does not count as hidden for that reason alone.
    const bool wasHidden = target && target->isHidden();
    render(after);
    if (target && (after.initialFocus != before || (wasHidden && !target->isHidden())))
        focus(target, after.initialFocus.selectWholeText);
}

// Passes on which field was edited, so the converter can tell them apart, and renders the answer
// without moving the focus: the user is still typing there.
void NewInstructionWindow::typed(NewInstructionField field)
{
    render(m_converter.newInstructionTextDidChange(input(), field));
}

// Makes the label act as the switch's title. It is installed on m_amountSwitchLabel only; other
// events go on to QDialog.
bool NewInstructionWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The type is tested before the cast, which is valid only for a mouse event. The switch must
    // also be visible, since click() would work on a hidden one too.
    if (watched == m_amountSwitchLabel && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && m_amountSwitch->isVisible() &&
        m_amountSwitch->isEnabled()) {
        // click() toggles the switch and emits clicked, so the converter is called just as for a
        // click on the box itself; setChecked would change the mark without telling it.
        m_amountSwitch->click();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace tallyfox

/*
 * Shows one instruction in a modal window and leaves the decisions to InstructionDialog. A user
 * action normally takes one round: the handler reads the controls with input(), calls the logic,
 * and showAnswer renders the state that comes back and moves the cursor if needed. While render
 * runs, m_rendering is set, so that signals caused by the window's own changes are not taken for
 * user actions. Split rows are not part of input(); they reach the logic through the tables'
 * cellEdited signal, which is why an open cell is closed before actions such as saving.
 */
#include "gui/rules/InstructionWindow.h"

#include "gui/bank/DialogRendering.h"
#include "gui/widgets/SplitTableView.h"
#include "gui/widgets/ZuFilteredLineEdit.h"
#include "gui/widgets/ZuNSComboBoxPlus.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tallyfox {

using namespace dialogrendering;

namespace {

ZuNSComboBoxPlus* listField(const QString& outlet, QWidget* parent)
{
    auto* box = new ZuNSComboBoxPlus(parent);
    box->setObjectName(outlet);
    return box;
}

// A view of a tab that shows or hides as one: no margins of its own.
QWidget* view(const QString& outlet, QWidget* parent, QGridLayout*& grid)
{
    auto* shown = new QWidget(parent);
    shown->setObjectName(outlet);
    grid = new QGridLayout(shown);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(4);
    grid->setColumnStretch(1, 1);
    return shown;
}

} // namespace

// Returns when the modal session is over. The caller learns the outcome through `didEnd`, which is
// handed to the logic, and not through a return value.
void InstructionWindow::run(QWidget* parent, Prompts& prompts, const InstructionRecord& instruction,
                            const std::optional<QString>& mustMatch, InstructionDialog::DidEnd didEnd)
{
    // The logic is declared before the window because the window keeps a reference to it: locals
    // are destroyed in reverse order, so the window goes first.
    InstructionDialog logic(prompts);
    InstructionWindow window(logic, parent);
    // The logic ends the modal session before it stores anything and calls the completion.
    logic.closeWindow = [&window] { window.done(QDialog::Accepted); };
    const InstructionDialogState& opened = logic.begin(instruction, mustMatch, std::move(didEnd));
    window.render(opened);
    applyListSize(window.m_newDescriptionText, opened.newDescriptionText);
    applyListSize(window.m_categoryText, opened.categoryText);
    applyListSize(window.m_amountDescriptionText, opened.amountDescriptionText);
    applyListSize(window.m_amountCategoryText, opened.amountCategoryText);
    // One amount is offered at once, selected.
    window.m_amountText->setNumberOfVisibleItems(10, true);
    window.m_amountText->setText(opened.amountText.text);
    // The width is at least 600 and the height is the one the layout asks for: a hint of 540 by
    // 430 becomes 600 by 430, and one of 720 by 430 stays as it is.
    window.resize(window.sizeHint().expandedTo(QSize(600, 0)));
    // The window is shown before the cursor is placed, and exec then starts the modal loop on the
    // window already on the screen.
    window.show();
    window.raise();
    window.activateWindow();
    focus(outlet(&window, opened.focus.outlet), opened.focus.selectWholeText);
    window.exec();
    // The loop is over, so the hook that would end it a second time is removed. If the loop ended
    // in some way that did not go through the logic, the logic is still open and is cancelled
    // here, so that no session is left hanging.
    logic.closeWindow = nullptr;
    if (logic.isOpen())
        logic.cancel();
}

InstructionWindow::InstructionWindow(InstructionDialog& logic, QWidget* parent)
    : QDialog(parent), m_logic(logic)
{
    setObjectName(u"instructionWindow"_s);
    setModal(true);
    setSizeGripEnabled(true);

    m_instructionTabView = new QTabWidget(this);
    m_instructionTabView->setObjectName(u"instructionTabView"_s);
    m_instructionTab = buildInstructionTab();
    m_amountTab = buildAmountTab();
    m_instructionTabView->addTab(m_instructionTab, tr("Instruction"));
    m_instructionTabView->addTab(m_amountTab, tr("For Amounts"));
    // Connected only after both tabs are added, because adding the first page to an empty tab
    // widget already emits currentChanged. At that point input() would read the match field, which
    // buildMatchPart creates further down. The m_rendering test keeps out tab changes that render
    // makes itself.
    connect(m_instructionTabView, &QTabWidget::currentChanged, this, [this] {
        if (!m_rendering)
            showAnswer(m_logic.selectTab(input()));
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 12);
    layout->setSpacing(10);
    layout->addWidget(buildMatchPart());
    layout->addWidget(m_instructionTabView, 1);
    layout->addWidget(buildButtons());
}

InstructionWindow::~InstructionWindow() = default;

QWidget* InstructionWindow::buildMatchPart()
{
    auto* box = new QGroupBox(tr("Transactions"), this);
    auto* grid = new QGridLayout(box);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(2);
    grid->setColumnStretch(1, 1);
    m_matchLabel = captionLabel(QString(), box, u"matchLabel"_s);
    m_matchText = new ZuFilteredLineEdit(box);
    m_matchText->setObjectName(u"matchText"_s);
    // The formatter is asked about a proposed edit with the text and selection before and after
    // it. What it permits is set by render through shortenOnly, so the filter follows the state
    // without being installed again.
    m_matchText->setPartialStringFilter([this](const QString& proposed, TextRange proposedSelection,
                                               const QString& original, TextRange originalSelection) {
        return m_matchFormatter.isPartialStringValid(proposed, proposedSelection, original,
                                                     originalSelection);
    });
    connect(m_matchText, &ZuFilteredLineEdit::textEditedByUser, this,
            [this] { typed(InstructionField::MatchText); });
    m_matchDescriptionHelp = hintLabel(u"matchDescriptionHelp"_s, box);
    m_notContainedLabel = warningLabel(u"notContainedLabel"_s, box);
    grid->addWidget(m_matchLabel, 0, 0);
    grid->addWidget(m_matchText, 0, 1);
    grid->addWidget(m_matchDescriptionHelp, 1, 1);
    grid->addWidget(m_notContainedLabel, 2, 1);
    return box;
}

QWidget* InstructionWindow::buildInstructionTab()
{
    auto* page = new QWidget(this);
    page->setObjectName(u"instructionTab"_s);
    QGridLayout* grid = tabGrid(page);

    // The check boxes are connected through clicked, which setChecked does not emit. Setting them
    // from code therefore does not call the logic, and the handlers need no m_rendering test.
    m_useDescriptionSwitch = switchBox(u"useDescriptionSwitch"_s, tr("Change the description to:"), page);
    connect(m_useDescriptionSwitch, &QCheckBox::clicked, this,
            [this] { showAnswer(m_logic.useDescription(input())); });
    m_newDescriptionText = listField(u"newDescriptionText"_s, page);
    m_newDescriptionText->setStore(&m_newDescriptions);
    // Typing a text and choosing one from the list count as the same change, so both signals
    // report the same field to the logic.
    connect(m_newDescriptionText, &ZuNSComboBoxPlus::textEditedByUser, this,
            [this] { typed(InstructionField::NewDescriptionText); });
    connect(m_newDescriptionText, &ZuNSComboBoxPlus::itemChosen, this,
            [this] { typed(InstructionField::NewDescriptionText); });
    grid->addWidget(m_useDescriptionSwitch, 0, 0);
    grid->addWidget(m_newDescriptionText, 0, 1);

    m_useMemoSwitch = switchBox(u"useMemoSwitch"_s, tr("Set the memo to:"), page);
    connect(m_useMemoSwitch, &QCheckBox::clicked, this, [this] { showAnswer(m_logic.useMemo(input())); });
    m_newMemoText = new QLineEdit(page);
    m_newMemoText->setObjectName(u"newMemoText"_s);
    // textEdited is emitted for the user's edits but not for setText, so rendering the memo does
    // not come back as typing.
    connect(m_newMemoText, &QLineEdit::textEdited, this, [this] { typed(InstructionField::NewMemoText); });
    grid->addWidget(m_useMemoSwitch, 1, 0);
    grid->addWidget(m_newMemoText, 1, 1);

    QGridLayout* categoryGrid = nullptr;
    // The single category and the table of splits are both built now, in rows 2 and 3 of the grid.
    // Changing between them is a matter of the state render applies to the two views; no control
    // is created or destroyed for it.
    m_nonSplitsView = view(u"nonSplitsView"_s, page, categoryGrid);
    m_categoryText = listField(u"categoryText"_s, m_nonSplitsView);
    m_categoryText->setStore(&m_categories);
    connect(m_categoryText, &ZuNSComboBoxPlus::textEditedByUser, this,
            [this] { typed(InstructionField::CategoryText); });
    // The focus is set after typed(), because showAnswer inside it may move the cursor elsewhere.
    // In this order the cursor ends up in the category field once an item has been chosen.
    connect(m_categoryText, &ZuNSComboBoxPlus::itemChosen, this, [this] {
        typed(InstructionField::CategoryText);
        m_categoryText->setFocus();
    });
    m_categoryNewLabel = warningLabel(u"categoryNewLabel"_s, m_nonSplitsView);
    categoryGrid->addWidget(captionLabel(tr("Category:"), m_nonSplitsView), 0, 0);
    categoryGrid->addWidget(m_categoryText, 0, 1);
    categoryGrid->addWidget(m_categoryNewLabel, 1, 1);
    grid->addWidget(m_nonSplitsView, 2, 0, 1, 2);

    QGridLayout* splitsGrid = nullptr;
    m_splitsView = view(u"splitsView"_s, page, splitsGrid);
    m_splitsTable = new SplitTableView(u"splitsTable"_s, m_splitsView);
    // The changed value is passed along separately because input() has no split rows. RegularTab
    // tells the logic which of the two split tables was edited.
    connect(m_splitsTable, &SplitTableView::cellEdited, this,
            [this](qsizetype row, const QString& key, const QString& value) {
                showAnswer(m_logic.splitCellEdited(input(), RegularTab, row, key, value));
            });
    // Rendering the table can change its selection, so a selection signal counts only outside
    // render.
    connect(m_splitsTable, &SplitTableView::rowsSelected, this, [this](const QList<qsizetype>& rows) {
        if (!m_rendering)
            showAnswer(m_logic.splitSelectionChanged(RegularTab, rows));
    });
    auto* addSplit = button(u"addSplitButton"_s, tr("Add Split"), m_splitsView);
    // Closing the open cell first lets its value reach the logic before the row is added.
    // Otherwise the table would be rendered anew with an edit the logic had not yet heard of.
    connect(addSplit, &QPushButton::clicked, this, [this] {
        endCellEditing();
        showAnswer(m_logic.addSplit(input(), RegularTab));
    });
    m_splitsDeleteSelectedSplitButton =
        button(u"splitsDeleteSelectedSplitButton"_s, tr("Delete Split"), m_splitsView);
    // The selected rows are read only after the open cell is closed, since closing it can lead to
    // a new rendering of the table.
    connect(m_splitsDeleteSelectedSplitButton, &QPushButton::clicked, this, [this] {
        endCellEditing();
        showAnswer(m_logic.deleteSelectedSplits(input(), RegularTab, m_splitsTable->selectedRows()));
    });
    auto* splitButtons = new QHBoxLayout;
    splitButtons->addWidget(addSplit);
    splitButtons->addWidget(m_splitsDeleteSelectedSplitButton);
    splitButtons->addStretch(1);
    splitsGrid->addWidget(m_splitsTable, 0, 0, 1, 2);
    splitsGrid->addLayout(splitButtons, 1, 0, 1, 2);
    grid->addWidget(m_splitsView, 3, 0, 1, 2);

    m_categoryConfirmSwitch =
        switchBox(u"categoryConfirmSwitch"_s, tr("Confirm each transaction this instruction converts"), page);
    connect(m_categoryConfirmSwitch, &QCheckBox::clicked, this,
            [this] { showAnswer(m_logic.switchChanged(input())); });
    grid->addWidget(m_categoryConfirmSwitch, 4, 0, 1, 2);
    m_extractNumberSwitch =
        switchBox(u"extractNumberSwitch"_s, tr("Take the check number from the description"), page);
    connect(m_extractNumberSwitch, &QCheckBox::clicked, this,
            [this] { showAnswer(m_logic.switchChanged(input())); });
    grid->addWidget(m_extractNumberSwitch, 5, 0, 1, 2);
    // Row 6 is empty and takes the spare height, so that rows 0 to 5 stay together at the top when
    // the window grows.
    grid->setRowStretch(6, 1);
    return page;
}

// Follows the instruction tab in its layout and handlers, with AmountTab as the tab passed for
// split actions. What differs is the amount at the top, which selects the instruction the fields
// below belong to.
QWidget* InstructionWindow::buildAmountTab()
{
    auto* page = new QWidget(this);
    page->setObjectName(u"amountTab"_s);
    QGridLayout* grid = tabGrid(page);

    // Only the instruction's amounts can be typed or chosen.
    m_amountText = listField(u"amountText"_s, page);
    // The lambdas below capture the object this reference is bound to, not the local name, so they
    // work after the method has returned. That requires amounts() to keep returning a reference to
    // an object that outlives the amount field. The field reads through it when asked and gets no
    // copy of the list here.
    const Amounts& amounts = m_logic.amounts();
    m_amountText->setDataSource({
        [&amounts] { return amounts.numberOfItems(); },
        [&amounts](qsizetype index) { return amounts.objectValueForItemAtIndex(index); },
        [&amounts](const QString& value) { return amounts.indexOfItemWithStringValue(value); },
        [&amounts](const QString& typed) { return amounts.completedString(typed); },
    });
    // Proposed edits are checked against the same Amounts object that supplies the list, so what
    // can be typed and what is offered follow one source.
    m_amountText->setPartialStringFilter([&amounts](const QString& proposed, TextRange proposedSelection,
                                                    const QString& original, TextRange originalSelection) {
        return amounts.isPartialStringValid(proposed, proposedSelection, original, originalSelection);
    });
    connect(m_amountText, &ZuNSComboBoxPlus::textEditedByUser, this,
            [this] { showAnswer(m_logic.amountChosen(input())); });
    // An open split cell is closed before the logic turns to the chosen amount, because the fields
    // and the split table below may then be filled with that amount's values.
    connect(m_amountText, &ZuNSComboBoxPlus::itemChosen, this, [this] {
        endCellEditing();
        showAnswer(m_logic.amountChosen(input()));
    });
    auto* deleteAmount = button(u"deleteAmountButton"_s, tr("Delete This Amount"), page);
    deleteAmount->setToolTip(tr("Remove the instruction for this amount"));
    connect(deleteAmount, &QPushButton::clicked, this, [this] {
        endCellEditing();
        showAnswer(m_logic.deleteAmount(input()));
    });
    auto* amountRow = new QHBoxLayout;
    amountRow->addWidget(m_amountText, 1);
    amountRow->addWidget(deleteAmount);
    grid->addWidget(captionLabel(tr("Amount:"), page), 0, 0);
    grid->addLayout(amountRow, 0, 1);

    m_amountDescriptionText = listField(u"amountDescriptionText"_s, page);
    m_amountDescriptionText->setStore(&m_amountDescriptions);
    connect(m_amountDescriptionText, &ZuNSComboBoxPlus::textEditedByUser, this,
            [this] { typed(InstructionField::AmountDescriptionText); });
    connect(m_amountDescriptionText, &ZuNSComboBoxPlus::itemChosen, this,
            [this] { typed(InstructionField::AmountDescriptionText); });
    grid->addWidget(captionLabel(tr("Description:"), page), 1, 0);
    grid->addWidget(m_amountDescriptionText, 1, 1);

    QGridLayout* categoryGrid = nullptr;
    m_amountNonSplitsView = view(u"amountNonSplitsView"_s, page, categoryGrid);
    m_amountCategoryText = listField(u"amountCategoryText"_s, m_amountNonSplitsView);
    m_amountCategoryText->setStore(&m_amountCategories);
    connect(m_amountCategoryText, &ZuNSComboBoxPlus::textEditedByUser, this,
            [this] { typed(InstructionField::AmountCategoryText); });
    // As on the instruction tab, the focus is set last, so that a cursor move made while showing
    // the answer does not win.
    connect(m_amountCategoryText, &ZuNSComboBoxPlus::itemChosen, this, [this] {
        typed(InstructionField::AmountCategoryText);
        m_amountCategoryText->setFocus();
    });
    m_amountCategoryNewLabel = warningLabel(u"amountCategoryNewLabel"_s, m_amountNonSplitsView);
    categoryGrid->addWidget(captionLabel(tr("Category:"), m_amountNonSplitsView), 0, 0);
    categoryGrid->addWidget(m_amountCategoryText, 0, 1);
    categoryGrid->addWidget(m_amountCategoryNewLabel, 1, 1);
    grid->addWidget(m_amountNonSplitsView, 2, 0, 1, 2);

    QGridLayout* splitsGrid = nullptr;
    m_amountSplitsView = view(u"amountSplitsView"_s, page, splitsGrid);
    m_amountSplitsTable = new SplitTableView(u"amountSplitsTable"_s, m_amountSplitsView);
    connect(m_amountSplitsTable, &SplitTableView::cellEdited, this,
            [this](qsizetype row, const QString& key, const QString& value) {
                showAnswer(m_logic.splitCellEdited(input(), AmountTab, row, key, value));
            });
    // As with the other split table, selection changes made by render are ignored.
    connect(m_amountSplitsTable, &SplitTableView::rowsSelected, this, [this](const QList<qsizetype>& rows) {
        if (!m_rendering)
            showAnswer(m_logic.splitSelectionChanged(AmountTab, rows));
    });
    auto* addSplit = button(u"amountAddSplitButton"_s, tr("Add Split"), m_amountSplitsView);
    connect(addSplit, &QPushButton::clicked, this, [this] {
        endCellEditing();
        showAnswer(m_logic.addSplit(input(), AmountTab));
    });
    m_amountDeleteSelectedSplitButton =
        button(u"amountDeleteSelectedSplitButton"_s, tr("Delete Split"), m_amountSplitsView);
    // The cell is closed before the selection is read, and AmountTab makes the logic delete from
    // this tab's splits.
    connect(m_amountDeleteSelectedSplitButton, &QPushButton::clicked, this, [this] {
        endCellEditing();
        showAnswer(m_logic.deleteSelectedSplits(input(), AmountTab, m_amountSplitsTable->selectedRows()));
    });
    auto* splitButtons = new QHBoxLayout;
    splitButtons->addWidget(addSplit);
    splitButtons->addWidget(m_amountDeleteSelectedSplitButton);
    splitButtons->addStretch(1);
    splitsGrid->addWidget(m_amountSplitsTable, 0, 0, 1, 2);
    splitsGrid->addLayout(splitButtons, 1, 0, 1, 2);
    grid->addWidget(m_amountSplitsView, 3, 0, 1, 2);

    m_amountUseMemoSwitch = switchBox(u"amountUseMemoSwitch"_s, tr("Set the memo to:"), page);
    connect(m_amountUseMemoSwitch, &QCheckBox::clicked, this,
            [this] { showAnswer(m_logic.amountUseMemo(input())); });
    m_amountMemoText = new QLineEdit(page);
    m_amountMemoText->setObjectName(u"amountMemoText"_s);
    connect(m_amountMemoText, &QLineEdit::textEdited, this,
            [this] { typed(InstructionField::AmountMemoText); });
    grid->addWidget(m_amountUseMemoSwitch, 4, 0);
    grid->addWidget(m_amountMemoText, 4, 1);

    m_amountConfirmSwitch =
        switchBox(u"amountConfirmSwitch"_s, tr("Confirm each transaction of this amount"), page);
    // This switch shares switchChanged with the two on the instruction tab. The logic gets all the
    // controls' values and is not told which switch was clicked.
    connect(m_amountConfirmSwitch, &QCheckBox::clicked, this,
            [this] { showAnswer(m_logic.switchChanged(input())); });
    grid->addWidget(m_amountConfirmSwitch, 5, 0, 1, 2);
    grid->setRowStretch(6, 1);
    return page;
}

QWidget* InstructionWindow::buildButtons()
{
    QWidget* row = nullptr;
    QHBoxLayout* layout = buttonRow(this, row);
    m_addRemoveSplitsButton = button(u"addRemoveSplitsButton"_s, instructiontext::addSplits, row);
    // Turning splits on or off can hide the table being edited, so an open cell is closed before
    // the logic is asked.
    connect(m_addRemoveSplitsButton, &QPushButton::clicked, this, [this] {
        endCellEditing();
        showAnswer(m_logic.addRemoveSplits(input()));
    });
    auto* deleteInstruction = button(u"deleteInstructionButton"_s, tr("Delete Instruction"), row);
    deleteInstruction->setToolTip(tr("Remove this instruction"));
    // Deleting reads no controls and renders no answer. What happens to the window is up to the
    // logic, through the closeWindow hook set in run.
    connect(deleteInstruction, &QPushButton::clicked, this, [this] { m_logic.deleteInstruction(); });
    auto* cancel = button(u"cancelButton"_s, tr("Cancel"), row);
    connect(cancel, &QPushButton::clicked, this, &InstructionWindow::reject);
    m_saveChangesButton = button(u"saveChangesButton"_s, tr("Save"), row);
    // The default button is the one Enter presses in a dialogue, so Enter saves from an ordinary
    // text field.
    m_saveChangesButton->setDefault(true);
    connect(m_saveChangesButton, &QPushButton::clicked, this, &InstructionWindow::accept);

    layout->addWidget(m_addRemoveSplitsButton);
    layout->addWidget(deleteInstruction);
    layout->addStretch(1);
    layout->addWidget(cancel);
    layout->addWidget(m_saveChangesButton);
    cancelOnCommandPeriod(this);
    return row;
}

// Sets the controls from `state` and can be called repeatedly. It also calls the logic back when a
// split's category is opened for typing, so it is not purely a one-way copy.
void InstructionWindow::render(const InstructionDialogState& state)
{
    // The rollback restores the former value and does not simply clear the flag. If a render runs
    // inside another, the flag stays set until the outer one has finished, also when a return is
    // added in between.
    const QScopedValueRollback<bool> rollback(m_rendering, true);
    // Remembered for the next showAnswer, which compares it with the focus the new state names.
    m_shownFocus = state.focus;
    setWindowTitle(state.windowTitle);

    apply(m_matchLabel, state.matchLabel);
    // The formatter gets its rule before the match text is applied, so text and rule belong to the
    // same state. An empty optional lifts the restriction.
    m_matchFormatter.shortenOnly(state.matchShortenOnly ? std::optional<QString>(state.matchMustBegin)
                                                        : std::nullopt);
    apply(m_matchText, state.matchText);
    apply(m_matchDescriptionHelp, state.matchDescriptionHelp);
    apply(m_notContainedLabel, state.notContainedLabel);

    apply(m_useDescriptionSwitch, state.useDescriptionSwitch);
    apply(m_newDescriptionText, state.newDescriptionText);
    apply(m_useMemoSwitch, state.useMemoSwitch);
    apply(m_newMemoText, state.newMemoText);
    apply(m_nonSplitsView, state.nonSplitsView);
    apply(m_categoryText, state.categoryText);
    apply(m_categoryNewLabel, state.categoryNewLabel);
    apply(m_splitsView, state.splitsView);
    m_splitsTable->render(state.splitsTable.table);
    apply(m_splitsDeleteSelectedSplitButton, state.splitsTable.deleteButton);
    apply(m_categoryConfirmSwitch, state.categoryConfirmSwitch);
    apply(m_extractNumberSwitch, state.extractNumberSwitch);

    // indexOf gives -1 when the page is not in the tab widget, so the page is added or removed
    // only when its presence really changes. removeTab does not delete the page: its controls live
    // on, and the lines below and input() can go on using them.
    const int amountTabIndex = m_instructionTabView->indexOf(m_amountTab);
    if (state.amountTabPresent && amountTabIndex < 0)
        m_instructionTabView->addTab(m_amountTab, tr("For Amounts"));
    else if (!state.amountTabPresent && amountTabIndex >= 0)
        m_instructionTabView->removeTab(amountTabIndex);
    // The index from the state is used as a tab position, so the tab constants must match the
    // order of the pages: the instruction page first, the amounts page appended after it. Without
    // the amounts page there is nothing but the regular tab to select.
    m_instructionTabView->setCurrentIndex(state.amountTabPresent ? state.instructionTabView.selectedIndex
                                                                 : int(RegularTab));

    apply(m_amountText, state.amountText);
    apply(m_amountDescriptionText, state.amountDescriptionText);
    apply(m_amountNonSplitsView, state.amountNonSplitsView);
    apply(m_amountCategoryText, state.amountCategoryText);
    apply(m_amountCategoryNewLabel, state.amountCategoryNewLabel);
    apply(m_amountSplitsView, state.amountSplitsView);
    m_amountSplitsTable->render(state.amountSplitsTable.table);
    apply(m_amountDeleteSelectedSplitButton, state.amountSplitsTable.deleteButton);
    apply(m_amountUseMemoSwitch, state.amountUseMemoSwitch);
    apply(m_amountMemoText, state.amountMemoText);
    apply(m_amountConfirmSwitch, state.amountConfirmSwitch);

    apply(m_addRemoveSplitsButton, state.addRemoveSplitsButton);
    apply(m_saveChangesButton, state.saveChangesButton);

    // Both requests are copied before anything below calls the logic again, since `state` may be
    // the logic's own object and could change under the reference. The cells are opened last, when
    // the tables already have their rows.
    const std::optional<qsizetype> editSplit = state.splitsTable.editCategoryOfRow;
    const std::optional<qsizetype> editAmountSplit = state.amountSplitsTable.editCategoryOfRow;
    if (editSplit)
        m_splitsTable->editCategory(*editSplit);
    if (editAmountSplit)
        m_amountSplitsTable->editCategory(*editAmountSplit);
    // The row whose category is being typed in is selected: the logic is told, for Delete.
    if (editSplit)
        apply(m_splitsDeleteSelectedSplitButton,
              m_logic.splitSelectionChanged(RegularTab, m_splitsTable->selectedRows())
                  .splitsTable.deleteButton);
    // The rowsSelected handler is silent while m_rendering is set, so the logic is told of the
    // selection directly. Only the delete button is taken from its answer; a full render here
    // would start over inside this one.
    if (editAmountSplit)
        apply(m_amountDeleteSelectedSplitButton,
              m_logic.splitSelectionChanged(AmountTab, m_amountSplitsTable->selectedRows())
                  .amountSplitsTable.deleteButton);
}

// Takes a snapshot of the controls, including those on the tab not shown at the moment. Split rows
// and the selection in the split tables are missing from it and have to be passed separately.
InstructionInput InstructionWindow::input() const
{
    InstructionInput in;
    in.matchText = m_matchText->text();
    in.categoryText = m_categoryText->text();
    in.useDescriptionSwitch = m_useDescriptionSwitch->isChecked();
    in.newDescriptionText = m_newDescriptionText->text();
    in.useMemoSwitch = m_useMemoSwitch->isChecked();
    in.newMemoText = m_newMemoText->text();
    in.categoryConfirmSwitch = m_categoryConfirmSwitch->isChecked();
    in.extractNumberSwitch = m_extractNumberSwitch->isChecked();
    // The page is compared, not its index, so the answer is also right while the amounts page is
    // removed: the current page is then not m_amountTab and the result is RegularTab.
    in.selectedTab = m_instructionTabView->currentWidget() == m_amountTab ? int(AmountTab) : int(RegularTab);
    in.amountText = m_amountText->text();
    in.amountDescriptionText = m_amountDescriptionText->text();
    in.amountCategoryText = m_amountCategoryText->text();
    in.amountConfirmSwitch = m_amountConfirmSwitch->isChecked();
    in.amountUseMemoSwitch = m_amountUseMemoSwitch->isChecked();
    in.amountMemoText = m_amountMemoText->text();
    return in;
}

// Renders the logic's answer and moves the cursor only when there is cause. If the state named the
// match field before and names the category field now, the category gets the focus. If it names
// the same, still visible field again, the cursor stays where the user is typing.
void InstructionWindow::showAnswer(const InstructionDialogState& state)
{
    // An action that gives a field the cursor names it anew, or shows it just now.
    const FocusControl before = m_shownFocus;
    // The field and its visibility are looked up before render, which overwrites both m_shownFocus
    // and the visibility. isHidden reports the widget's own setting, not whether the view around
    // it is hidden. If no field is found, the cursor is left alone.
    QWidget* target = outlet(this, state.focus.outlet);
    const bool wasHidden = target && target->isHidden();
    render(state);
    if (target && (state.focus != before || (wasHidden && !target->isHidden())))
        focus(target, state.focus.selectWholeText);
}

// Common path for text changes. The field is named because input() holds all the texts and does
// not show which of them the user changed.
void InstructionWindow::typed(InstructionField field)
{
    if (!m_rendering)
        showAnswer(m_logic.textDidChange(input(), field));
}

// Both tables are covered, whichever tab is in front, so callers need not know where a cell is
// open. Call it before input() or selectedRows(), because closing a cell can lead to a new
// rendering.
void InstructionWindow::endCellEditing()
{
    m_splitsTable->endEditing(true);
    m_amountSplitsTable->endEditing(true);
}

// The button is tested after the cell is closed, because that last value can change whether saving
// is possible. QDialog::accept is not called: the window closes only when the logic uses
// closeWindow, so it can stay open if the logic does not finish the save.
void InstructionWindow::accept()
{
    endCellEditing();
    if (m_saveChangesButton->isEnabled())
        m_logic.save(input());
}

// Escape and the window's close button also arrive here, as QDialog sends both to reject. The
// logic ends the session through closeWindow, so the result code is Accepted even after Cancel;
// run does not look at it.
void InstructionWindow::reject()
{
    m_logic.cancel();
}

} // namespace tallyfox

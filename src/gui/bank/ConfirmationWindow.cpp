/*
 * Shows one transaction at a time and passes the user's decisions to the converter. State flows
 * one way: the converter computes a ConfirmationDialogState, show() or render() copies it into the
 * controls, and the buttons call converter actions, taking the typed text from input() where the
 * action needs it. Actions on the date and the splits return a fresh state, from which just the
 * affected controls are updated, so text typed elsewhere survives. Nothing here hides the window
 * after a button press; that happens when the converter calls close().
 */
#include "gui/bank/ConfirmationWindow.h"

#include "core/bank/BankingCreditCardQIF.h"
#include "core/bank/DialogFeedback.h"
#include "gui/bank/DialogRendering.h"
#include "gui/widgets/HelpButton.h"
#include "gui/widgets/SplitTableView.h"
#include "gui/widgets/ZuNSComboBoxPlus.h"
#include "gui/widgets/ZuStepper.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tallyfox {

using namespace dialogrendering;

ConfirmationWindow::ConfirmationWindow(BankingCreditCardQIF& converter, QWidget* parent)
    : QDialog(parent), m_converter(converter)
{
    setObjectName(u"confirmInstructionWindow"_s);
    setWindowTitle(confirmtext::windowTitle);
    setModal(false);
    setSizeGripEnabled(true);

    m_matchDescriptionPrompt = valueLabel(u"matchDescriptionPrompt"_s, this);
    m_matchCategoryPrompt = valueLabel(u"matchCategoryPrompt"_s, this);
    // valueLabel makes text selectable by mouse; the two prompts are plain messages, so that is
    // switched off again. The minimum width keeps their wrapped lines from becoming very short.
    for (QLabel* prompt : {m_matchDescriptionPrompt, m_matchCategoryPrompt}) {
        prompt->setTextInteractionFlags(Qt::NoTextInteraction);
        prompt->setMinimumWidth(440);
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 12);
    layout->setSpacing(10);
    layout->addWidget(m_matchDescriptionPrompt);
    layout->addWidget(m_matchCategoryPrompt);
    layout->addWidget(buildTransactionBox());
    // The stretch factor gives this box the extra height when the window is enlarged, so the
    // splits table's box grows while the rest keeps its size.
    layout->addWidget(buildWriteBox(), 1);
    layout->addWidget(buildButtons());

    // The keyboard order of the fields, until a state gives its own.
    m_keyViewLoop = {m_confirmedDescriptionText->objectName(), m_confirmedMemoText->objectName(),
                     m_confirmedCategoryText->objectName()};
    setTabOrder(m_confirmedDescriptionText, m_confirmedMemoText);
    setTabOrder(m_confirmedMemoText, m_confirmedCategoryText);
}

ConfirmationWindow::~ConfirmationWindow() = default;

QWidget* ConfirmationWindow::buildTransactionBox()
{
    auto* box = new QGroupBox(tr("Transaction"), this);
    m_readForm = formIn(box);

    m_confirmDateText = valueLabel(u"confirmDateText"_s, box);
    m_dateStepper = new ZuStepper(box);
    m_dateStepper->setObjectName(u"dateStepper"_s);
    m_dateStepper->setToolTip(tr("One day later or earlier"));
    // Only the date text and the stepper are refreshed from the answer. A full render() here would
    // overwrite the description, memo and category the user may have typed but not yet confirmed.
    connect(m_dateStepper, &ZuStepper::stepped, this, [this](int steps) {
        const ConfirmationDialogState& state = m_converter.stepDate(steps);
        apply(m_confirmDateText, state.confirmDateText);
        m_dateStepper->setVisible(state.dateStepper.visible);
    });
    auto* dateRow = new QHBoxLayout;
    dateRow->setSpacing(6);
    dateRow->addWidget(m_confirmDateText);
    dateRow->addWidget(m_dateStepper);
    dateRow->addStretch(1);
    // The date's text sits in the middle of the stepper's height.
    m_confirmDateText->setWordWrap(false);
    m_readForm->addRow(captionLabel(tr("Date:"), box), dateRow);

    m_confirmAmountLabel = captionLabel(tr("Amount:"), box, u"confirmAmountLabel"_s);
    m_confirmAmountText = valueLabel(u"confirmAmountText"_s, box);
    m_readForm->addRow(m_confirmAmountLabel, m_confirmAmountText);
    m_confirmNumberLabel = captionLabel(tr("Number:"), box, u"confirmNumberLabel"_s);
    m_confirmNumberText = valueLabel(u"confirmNumberText"_s, box);
    m_readForm->addRow(m_confirmNumberLabel, m_confirmNumberText);
    m_confirmDescriptionText = valueLabel(u"confirmDescriptionText"_s, box);
    m_readForm->addRow(captionLabel(tr("Description:"), box), m_confirmDescriptionText);
    m_confirmMemoLabel = captionLabel(tr("Memo:"), box, u"confirmMemoLabel"_s);
    m_confirmMemoText = valueLabel(u"confirmMemoText"_s, box);
    m_readForm->addRow(m_confirmMemoLabel, m_confirmMemoText);
    m_confirmCategoryCaption = captionLabel(tr("Category:"), box);
    m_confirmCategoryText = valueLabel(u"confirmCategoryText"_s, box);
    m_readForm->addRow(m_confirmCategoryCaption, m_confirmCategoryText);
    return box;
}

QWidget* ConfirmationWindow::buildWriteBox()
{
    auto* box = new QGroupBox(tr("Write as"), this);
    m_writeForm = formIn(box);
    m_writeForm->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    m_confirmedDescriptionText = new ZuNSComboBoxPlus(box);
    m_confirmedDescriptionText->setObjectName(u"confirmedDescriptionText"_s);
    m_confirmedDescriptionText->setStore(&m_descriptions);
    // The filter sits on the inner line edit, because that is the widget that receives the key
    // presses. There eventFilter sees Return before it travels up to the dialogue and presses the
    // default button.
    m_confirmedDescriptionText->field()->installEventFilter(this);
    connect(m_confirmedDescriptionText, &ZuNSComboBoxPlus::itemChosen, this,
            &ConfirmationWindow::descriptionChanged);
    auto* swapButton = button(u"swapDescriptionAndMemoButton"_s, tr("S&wap Description and Memo"), box);
    swapButton->setToolTip(tr("Use the memo as the description and the description as the memo"));
    connect(swapButton, &QPushButton::clicked, this, [this] { m_converter.swapDescriptionAndMemo(); });
    auto* descriptionRow = new QHBoxLayout;
    descriptionRow->setSpacing(8);
    descriptionRow->addWidget(m_confirmedDescriptionText, 1);
    descriptionRow->addWidget(swapButton);
    m_writeForm->addRow(captionLabel(tr("Description:"), box), descriptionRow);

    m_confirmedMemoText = new QLineEdit(box);
    m_confirmedMemoText->setObjectName(u"confirmedMemoText"_s);
    m_writeForm->addRow(captionLabel(tr("Memo:"), box), m_confirmedMemoText);

    // The splits take the category's place; the category warning speaks of the last split then.
    m_splitsTable = new SplitTableView(u"splitsTable"_s, box);
    // The converter may change other rows to keep the splits balanced, so the whole table is
    // rendered from its answer and not just the edited cell.
    connect(m_splitsTable, &SplitTableView::cellEdited, this,
            [this](qsizetype row, const QString& key, const QString& value) {
                renderSplits(m_converter.confirmSplitCellEdited(row, key, value));
            });
    // Rendering the table can change its selection too. The m_rendering flag keeps those changes
    // from being reported to the converter as if the user had made them; editRequestedSplit
    // reports its own selection explicitly.
    connect(m_splitsTable, &SplitTableView::rowsSelected, this, [this](const QList<qsizetype>& rows) {
        if (!m_rendering)
            apply(m_deleteSelectedSplitButton,
                  m_converter.confirmSplitSelectionChanged(rows).deleteSelectedSplitButton);
    });
    m_writeForm->addRow(m_splitsTable);

    m_confirmedCategoryCaption = captionLabel(tr("Category:"), box);
    m_confirmedCategoryText = new ZuNSComboBoxPlus(box);
    m_confirmedCategoryText->setObjectName(u"confirmedCategoryText"_s);
    m_confirmedCategoryText->setStore(&m_categories);
    // Typing and choosing from the list arrive as separate signals. Both are connected, or the
    // warning would go stale after one of them.
    connect(m_confirmedCategoryText, &ZuNSComboBoxPlus::textEditedByUser, this,
            &ConfirmationWindow::categoryTyped);
    connect(m_confirmedCategoryText, &ZuNSComboBoxPlus::itemChosen, this, &ConfirmationWindow::categoryTyped);
    m_writeForm->addRow(m_confirmedCategoryCaption, m_confirmedCategoryText);

    m_confirmCategoryNewLabel = warningLabel(u"confirmCategoryNewLabel"_s, box);
    // The empty caption puts the warning in the field column, directly below the category field it
    // speaks of.
    m_writeForm->addRow(QString(), m_confirmCategoryNewLabel);

    m_addRemoveSplitsButton = button(u"addRemoveSplitsButton"_s, confirmtext::addSplits, box);
    m_addSplitButton = button(u"addSplitButton"_s, tr("Add Split"), box);
    m_deleteSelectedSplitButton = button(u"deleteSelectedSplitButton"_s, tr("Delete Split"), box);
    for (QPushButton* splitButton : {m_addRemoveSplitsButton, m_addSplitButton, m_deleteSelectedSplitButton})
        splitButton->setAutoDefault(false);
    connect(m_addRemoveSplitsButton, &QPushButton::clicked, this, [this] {
        // An edit still open in a cell is ended first, as in accept(), so that its value is
        // counted before the splits are switched on or off. The other fields go along as input()
        // because the window is filled anew afterwards and would otherwise lose what was typed.
        m_splitsTable->endEditing(true);
        m_converter.confirmAddRemoveSplits(input());
    });
    connect(m_addSplitButton, &QPushButton::clicked, this, [this] {
        m_splitsTable->endEditing(true);
        // The new row has to be in the table before its category cell can be opened, hence
        // rendering first and editing second.
        const ConfirmationDialogState& state = m_converter.confirmAddSplit();
        renderSplits(state);
        editRequestedSplit(state);
    });
    connect(m_deleteSelectedSplitButton, &QPushButton::clicked, this, [this] {
        // Ending the edit can render the table again through cellEdited, so the selected rows are
        // read after it and not before.
        m_splitsTable->endEditing(true);
        renderSplits(m_converter.confirmDeleteSelectedSplits(m_splitsTable->selectedRows()));
    });
    auto* splitButtons = new QHBoxLayout;
    splitButtons->setSpacing(8);
    splitButtons->addWidget(m_addRemoveSplitsButton);
    splitButtons->addStretch(1);
    splitButtons->addWidget(m_addSplitButton);
    splitButtons->addWidget(m_deleteSelectedSplitButton);
    m_writeForm->addRow(splitButtons);
    return box;
}

QWidget* ConfirmationWindow::buildButtons()
{
    QWidget* row = nullptr;
    QHBoxLayout* layout = buttonRow(this, row);

    // A pull-down menu: its title is the neutral first item, its other items act at once.
    m_confirmInstructionPopUp = button(u"confirmInstructionPopUp"_s, confirmtext::instructionMenu, row);
    m_confirmInstructionPopUp->setToolTip(tr("Add or edit the instruction behind this transaction"));
    // setMenu does not take ownership, so the menu is given the button as its parent and is
    // deleted with it. render() refills this same menu for each state.
    m_confirmInstructionPopUp->setMenu(new QMenu(m_confirmInstructionPopUp));
    layout->addWidget(helpButtonFor(u"confirmHelpButton"_s, u"ConfirmTransaction"_s, row));
    layout->addWidget(m_confirmInstructionPopUp);
    layout->addStretch(1);

    m_confirmBackButton = button(u"confirmBackButton"_s, tr("&Back"), row);
    m_confirmBackButton->setToolTip(tr("Go back to the transaction before this one"));
    connect(m_confirmBackButton, &QPushButton::clicked, this, [this] { m_converter.back(); });
    auto* skip = button(u"confirmSkipButton"_s, tr("S&kip"), row);
    skip->setToolTip(tr("Leave this transaction out of the output"));
    connect(skip, &QPushButton::clicked, this, [this] { m_converter.skipTransaction(); });
    auto* skipRemaining = button(u"confirmSkipRemainingButton"_s, tr("Skip &Remaining"), row);
    skipRemaining->setToolTip(tr("Leave this and every later transaction out, and finish the output"));
    connect(skipRemaining, &QPushButton::clicked, this, [this] { m_converter.skipRemaining(); });
    auto* cancel = button(u"confirmCancelButton"_s, tr("Cancel"), row);
    cancel->setToolTip(tr("Stop processing the transactions (Esc)"));
    // Cancel goes through reject(), the slot that Escape, the Ctrl+. shortcut and closing the
    // window also reach, so each of these ways out ends in the same converter call.
    connect(cancel, &QPushButton::clicked, this, &ConfirmationWindow::reject);
    m_okButton = button(u"confirmOKButton"_s, tr("OK"), row);
    m_okButton->setDefault(true);
    m_okButton->setToolTip(tr("Write this transaction as shown and go on (Return)"));
    connect(m_okButton, &QPushButton::clicked, this, &ConfirmationWindow::accept);
    for (QPushButton* b : {m_confirmBackButton, skip, skipRemaining, cancel, m_okButton})
        layout->addWidget(b);

    cancelOnCommandPeriod(this);
    return row;
}

// Overwrites every control, including the editable fields, so whatever was typed is lost unless
// the converter has put it into the state. It neither shows the window nor moves the focus; show()
// does that.
void ConfirmationWindow::render(const ConfirmationDialogState& state)
{
    setWindowTitle(state.windowTitle.isEmpty() ? confirmtext::windowTitle : state.windowTitle);
    apply(m_matchDescriptionPrompt, state.matchDescriptionPrompt);
    apply(m_matchCategoryPrompt, state.matchCategoryPrompt);

    apply(m_confirmDateText, state.confirmDateText);
    m_dateStepper->setVisible(state.dateStepper.visible);
    applyRow(m_readForm, m_confirmAmountLabel, state.confirmAmountLabel, m_confirmAmountText,
             state.confirmAmountText);
    applyRow(m_readForm, m_confirmNumberLabel, state.confirmNumberLabel, m_confirmNumberText,
             state.confirmNumberText);
    apply(m_confirmDescriptionText, state.confirmDescriptionText);
    applyRow(m_readForm, m_confirmMemoLabel, state.confirmMemoLabel, m_confirmMemoText,
             state.confirmMemoText);
    apply(m_confirmCategoryText, state.confirmCategoryText);
    // The caption has no control of its own in the state and follows its value. Its visibility
    // must be set before showRow, which reads the hidden flags of both widgets to decide about the
    // row.
    m_confirmCategoryCaption->setVisible(state.confirmCategoryText.visible);
    showRow(m_readForm, m_confirmCategoryCaption, m_confirmCategoryText);

    apply(m_confirmedDescriptionText, state.confirmedDescriptionText);
    apply(m_confirmedMemoText, state.confirmedMemoText);
    apply(m_confirmedCategoryText, state.confirmedCategoryText);
    m_confirmedCategoryCaption->setVisible(state.confirmedCategoryText.visible);
    showRow(m_writeForm, m_confirmedCategoryCaption, m_confirmedCategoryText);
    apply(m_confirmCategoryNewLabel, state.confirmCategoryNewLabel);
    // Hiding the label alone would leave the row in the form; hiding the row also removes its
    // spacing.
    m_writeForm->setRowVisible(m_confirmCategoryNewLabel, state.confirmCategoryNewLabel.visible);

    renderSplits(state);

    const QList<PopUpItem>& items = state.confirmInstructionPopUp.items;
    QMenu* menu = m_confirmInstructionPopUp->menu();
    // The actions of the last state go later: one of them may be what refilled the window.
    for (QAction* old : menu->actions()) {
        menu->removeAction(old);
        old->deleteLater();
    }
    for (qsizetype i = 0; i < items.size(); ++i) {
        // The neutral item becomes the button's title and is left out of the menu. The other
        // actions still carry their index in the full list, which is what instructionItemChosen
        // compares with its constants; counting menu entries instead would shift them.
        if (i == NeutralInstructionItem) {
            m_confirmInstructionPopUp->setText(items.at(i).title);
            continue;
        }
        QAction* action = menu->addAction(items.at(i).title);
        action->setEnabled(items.at(i).enabled);
        connect(action, &QAction::triggered, this, [this, i] { instructionItemChosen(int(i)); });
    }
    // With nothing but the neutral item the menu is empty, and a button that opens nothing is
    // hidden even if the state calls it visible.
    m_confirmInstructionPopUp->setVisible(state.confirmInstructionPopUp.visible && !menu->isEmpty());
    apply(m_confirmBackButton, state.confirmBackButton);

    // A state without a loop keeps the order last set, at first the description, memo and category
    // order from the constructor.
    if (!state.keyViewLoop.isEmpty())
        m_keyViewLoop = state.keyViewLoop;
}

ConfirmationInput ConfirmationWindow::input() const
{
    return {m_confirmedDescriptionText->text(), m_confirmedMemoText->text(), m_confirmedCategoryText->text()};
}

// The order matters: the controls are filled before present() sizes the window to its contents and
// sets the focus. The split cell is opened last, since present() would otherwise move the focus
// away from its editor.
void ConfirmationWindow::show(const ConfirmationDialogState& state)
{
    render(state);
    applyListSize(m_confirmedDescriptionText, state.confirmedDescriptionText);
    applyListSize(m_confirmedCategoryText, state.confirmedCategoryText);
    present(this, state.initialFocus);
    editRequestedSplit(state);
}

// Updates the splits table, its buttons and the category warning and leaves the text fields alone,
// so it can follow a split action while the user is in the middle of typing. render() uses it as
// well for the same controls.
void ConfirmationWindow::renderSplits(const ConfirmationDialogState& state)
{
    // The rollback restores the former value on leaving the scope, so an early return cannot leave
    // the flag set and a nested use does not clear it too soon.
    const QScopedValueRollback rendering(m_rendering, true);
    m_splitsTable->render(state.splitsTable);
    m_writeForm->setRowVisible(m_splitsTable, state.splitsTable.visible);
    apply(m_addRemoveSplitsButton, state.addRemoveSplitsButton);
    apply(m_addSplitButton, state.addSplitButton);
    apply(m_deleteSelectedSplitButton, state.deleteSelectedSplitButton);
    apply(m_confirmCategoryNewLabel, state.confirmCategoryNewLabel);
    m_writeForm->setRowVisible(m_confirmCategoryNewLabel, state.confirmCategoryNewLabel.visible);
}

void ConfirmationWindow::editRequestedSplit(const ConfirmationDialogState& state)
{
    // The row is optional and is dereferenced further down only after this check. A hidden table
    // has no cell to edit.
    if (!state.splitsTable.editCategoryOfRow || !state.splitsTable.visible)
        return;
    {
        // Opening the cell moves the selection. The flag holds back the signal's handler, and the
        // selection is then reported once, after the scope has ended.
        const QScopedValueRollback rendering(m_rendering, true);
        m_splitsTable->editCategory(*state.splitsTable.editCategoryOfRow);
    }
    // The row being edited is the selection the delete button follows.
    apply(m_deleteSelectedSplitButton,
          m_converter.confirmSplitSelectionChanged(m_splitsTable->selectedRows()).deleteSelectedSplitButton);
}

// Brings the window back with its contents, size and typed text untouched; nothing is rendered.
void ConfirmationWindow::showAgain()
{
    presentAgain(this);
}

// Hides the window directly. QDialog answers a real close event by calling reject(), which here
// means cancelling, so going through QWidget::close would make the converter's own request look
// like the user's Cancel.
void ConfirmationWindow::close()
{
    hide();
}

void ConfirmationWindow::accept()
{
    // A split cell being typed into counts as typed.
    m_splitsTable->endEditing(true);
    // QDialog::accept is not called, because it would hide the window even when the converter
    // refuses the input. The window stays until the converter closes it or shows another state.
    m_converter.confirmOK(input());
}

// The base class is not called here either: the window remains on screen while the converter
// decides how to stop.
void ConfirmationWindow::reject()
{
    m_converter.cancel();
}

// Takes an index into the state's item list, as captured when render() built the menu. An index
// without a case is ignored.
void ConfirmationWindow::instructionItemChosen(int index)
{
    switch (index) {
    case AddInstructionItem:
        m_converter.confirmAddInstruction();
        break;
    case AddInstructionForAmountItem:
        m_converter.confirmAddInstructionForAmount();
        break;
    case EditInstructionItem:
        m_converter.confirmEditInstruction();
        break;
    default:
        break;
    }
}

// Refreshes the warning from the text alone, without a round trip through the converter, so each
// keystroke updates it and no other control is touched.
void ConfirmationWindow::categoryTyped(const QString& text)
{
    const TextControl warning = categoryWarningLabel(text);
    apply(m_confirmCategoryNewLabel, warning);
    m_writeForm->setRowVisible(m_confirmCategoryNewLabel, warning.visible);
}

// The answer, whether the transaction was re-matched, is not needed here: choosing from the list
// involves no pending Return that would have to be swallowed, unlike in eventFilter.
void ConfirmationWindow::descriptionChanged()
{
    m_converter.confirmDescriptionTextChanged(m_confirmedDescriptionText->text());
}

bool ConfirmationWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_confirmedDescriptionText->field() && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // While the list is open, Return belongs to it and picks an item, which arrives through
        // itemChosen. Both the main Return key and the keypad's Enter count.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            !m_confirmedDescriptionText->view()->isVisible()) {
            // A re-matched transaction is shown anew; the same Return must not accept it.
            if (m_converter.confirmDescriptionTextChanged(m_confirmedDescriptionText->text()))
                return true;
        }
    }
    // Return without a re-match passes through here unconsumed, so it still reaches the default
    // button and presses OK.
    return QDialog::eventFilter(watched, event);
}

bool ConfirmationWindow::focusNextPrevChild(bool next)
{
    // Tab goes round the editable fields in the key view loop, skipping hidden ones.
    QWidget* current = focusWidget();
    qsizetype at = -1;
    for (qsizetype i = 0; i < m_keyViewLoop.size(); ++i) {
        QWidget* field = outlet(this, m_keyViewLoop.at(i));
        // The focus is often on a child of the listed field, such as the line edit inside a combo
        // box, so an ancestor counts as the current field too.
        if (field && current && (field == current || field->isAncestorOf(current))) {
            at = i;
            break;
        }
    }
    // From a widget outside the loop, such as a button, Tab follows Qt's usual order.
    if (at < 0)
        return QDialog::focusNextPrevChild(next);
    const qsizetype count = m_keyViewLoop.size();
    // Tries each other field once, starting with the nearest in the direction of travel. With
    // three fields and the last one hidden, Tab from index 1 tries 2, skips it, and lands on 0.
    for (qsizetype step = 1; step < count; ++step) {
        // In C++ the remainder of a negative number is negative, hence the added count. Going back
        // from index 0 of three: -1 % 3 is -1, plus 3 is 2, and 2 % 3 is 2, the last field.
        const qsizetype i = ((at + (next ? step : -step)) % count + count) % count;
        QWidget* field = outlet(this, m_keyViewLoop.at(i));
        if (field && field->isVisible() && field->isEnabled()) {
            focus(field, true);
            return true;
        }
    }
    // With no other usable field the focus stays put. Returning true keeps Tab from leaving the
    // loop for the buttons.
    return true;
}

} // namespace tallyfox

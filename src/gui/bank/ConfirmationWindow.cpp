#include "gui/bank/ConfirmationWindow.h"

#include "core/bank/BankingCreditCardQIF.h"
#include "core/bank/DialogFeedback.h"
#include "gui/bank/DialogWidgets.h"
#include "gui/widgets/ZuNSComboBoxPlus.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <tuple>

using namespace Qt::StringLiterals;

namespace tallyfox {

using namespace dialogwidgets;

class ConfirmationWindow::Presenter final : public ConfirmationDialogPresenter {
public:
    explicit Presenter(ConfirmationWindow& window) : m_window(window) {}
    void show(const ConfirmationDialogState& state) override { m_window.showState(state); }
    void showAgain() override { m_window.showAgain(); }
    void close() override { m_window.takeAway(); }

private:
    ConfirmationWindow& m_window;
};

namespace {

QLabel* valueLabel(const QString& objectName, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

QStringList itemsOf(const StringListStore& store)
{
    QStringList items;
    const qsizetype count = store.numberOfItems();
    items.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        items.append(store.objectValueForItemAtIndex(i));
    return items;
}

} // namespace

ConfirmationWindow::ConfirmationWindow(BankingCreditCardQIF& converter, QWidget* parent)
    : QDialog(parent), m_converter(converter), m_presenter(std::make_unique<Presenter>(*this))
{
    setObjectName(u"confirmInstructionWindow"_s);
    setWindowModality(Qt::ApplicationModal);

    m_matchDescriptionPrompt = valueLabel(u"matchDescriptionPrompt"_s, this);
    m_matchDescriptionPrompt->setWordWrap(true);
    m_matchDescriptionPrompt->setMinimumWidth(520);
    m_matchCategoryPrompt = valueLabel(u"matchCategoryPrompt"_s, this);
    m_matchCategoryPrompt->setWordWrap(true);
    m_matchCategoryPrompt->setMinimumWidth(520);
    m_confirmCategoryText = valueLabel(u"confirmCategoryText"_s, this);

    auto* read = new QGroupBox(tr("The transaction"), this);
    auto* readForm = new QFormLayout(read);
    m_confirmDateText = valueLabel(u"confirmDateText"_s, read);
    // The stepper: a day earlier or later for the date to write.
    m_dateStepper = new QWidget(read);
    m_dateStepper->setObjectName(u"dateStepper"_s);
    auto* stepper = new QHBoxLayout(m_dateStepper);
    stepper->setContentsMargins(0, 0, 0, 0);
    stepper->setSpacing(2);
    for (const auto& [name, title, steps] : {std::tuple{u"dateStepperDown"_s, tr("\u2212 Day"), -1},
                                             std::tuple{u"dateStepperUp"_s, tr("+ Day"), 1}}) {
        auto* button = new QToolButton(m_dateStepper);
        button->setObjectName(name);
        button->setText(title);
        connect(button, &QToolButton::clicked, this, [this, steps = steps] {
            dialogwidgets::render(m_confirmDateText, m_converter.stepDate(steps).confirmDateText);
        });
        stepper->addWidget(button);
    }
    auto* dateRow = new QHBoxLayout;
    dateRow->addWidget(m_confirmDateText, 1);
    dateRow->addWidget(m_dateStepper);
    readForm->addRow(tr("Date:"), dateRow);
    m_confirmAmountLabel = new QLabel(tr("Amount:"), read);
    m_confirmAmountLabel->setObjectName(u"confirmAmountLabel"_s);
    m_confirmAmountText = valueLabel(u"confirmAmountText"_s, read);
    readForm->addRow(m_confirmAmountLabel, m_confirmAmountText);
    m_confirmNumberLabel = new QLabel(tr("Number:"), read);
    m_confirmNumberLabel->setObjectName(u"confirmNumberLabel"_s);
    m_confirmNumberText = valueLabel(u"confirmNumberText"_s, read);
    readForm->addRow(m_confirmNumberLabel, m_confirmNumberText);
    m_confirmDescriptionText = valueLabel(u"confirmDescriptionText"_s, read);
    readForm->addRow(tr("Description:"), m_confirmDescriptionText);
    m_confirmMemoLabel = new QLabel(tr("Memo:"), read);
    m_confirmMemoLabel->setObjectName(u"confirmMemoLabel"_s);
    m_confirmMemoText = valueLabel(u"confirmMemoText"_s, read);
    readForm->addRow(m_confirmMemoLabel, m_confirmMemoText);

    auto* written = new QGroupBox(tr("Write it as"), this);
    auto* writtenForm = new QFormLayout(written);
    m_confirmedDescriptionText = new ZuNSComboBoxPlus(written);
    m_confirmedDescriptionText->setObjectName(u"confirmedDescriptionText"_s);
    m_confirmedDescriptionText->setFormatter([this](const QString& proposed, TextRange proposedSelection,
                                                    const QString& original, TextRange originalSelection) {
        return m_descriptions.isPartialStringValid(proposed, proposedSelection, original, originalSelection);
    });
    connect(m_confirmedDescriptionText, &ZuNSComboBoxPlus::editingBegan, this,
            [this] { m_descriptions.comboBoxEntered(); });
    // The category may follow a changed description: asked when the user leaves the field.
    connect(m_confirmedDescriptionText->lineEdit(), &QLineEdit::editingFinished, this, [this] {
        if (isVisible())
            m_converter.confirmDescriptionTextChanged(m_confirmedDescriptionText->text());
    });
    writtenForm->addRow(tr("Description:"), m_confirmedDescriptionText);
    m_confirmedMemoText = new QLineEdit(written);
    m_confirmedMemoText->setObjectName(u"confirmedMemoText"_s);
    writtenForm->addRow(tr("Memo:"), m_confirmedMemoText);
    m_confirmedCategoryLabel = new QLabel(tr("Category:"), written);
    m_confirmedCategoryText = new ZuNSComboBoxPlus(written);
    m_confirmedCategoryText->setObjectName(u"confirmedCategoryText"_s);
    m_confirmedCategoryText->setFormatter([this](const QString& proposed, TextRange proposedSelection,
                                                 const QString& original, TextRange originalSelection) {
        return m_categories.isPartialStringValid(proposed, proposedSelection, original, originalSelection);
    });
    connect(m_confirmedCategoryText, &ZuNSComboBoxPlus::editingBegan, this,
            [this] { m_categories.comboBoxEntered(); });
    connect(m_confirmedCategoryText, &ZuNSComboBoxPlus::textEdited, this, [this](const QString& text) {
        dialogwidgets::render(m_confirmCategoryNewLabel, categoryWarningLabel(text));
    });
    writtenForm->addRow(m_confirmedCategoryLabel, m_confirmedCategoryText);
    m_confirmCategoryNewLabel = warningLabel(u"confirmCategoryNewLabel"_s, written);
    writtenForm->addRow(m_confirmCategoryNewLabel);
    m_splitsTable = splitTable(u"splitsTable"_s, written);
    writtenForm->addRow(m_splitsTable);

    m_confirmInstructionPopUp = new QComboBox(this);
    m_confirmInstructionPopUp->setObjectName(u"confirmInstructionPopUp"_s);
    connect(m_confirmInstructionPopUp, &QComboBox::activated, this, &ConfirmationWindow::instructionChosen);
    auto* swap = new QPushButton(tr("Swap Description and Memo"), this);
    swap->setObjectName(u"confirmSwapButton"_s);
    swap->setAutoDefault(false);
    connect(swap, &QPushButton::clicked, this, [this] { m_converter.swapDescriptionAndMemo(); });
    auto* actions = new QHBoxLayout;
    actions->addWidget(m_confirmInstructionPopUp);
    actions->addStretch(1);
    actions->addWidget(swap);

    m_confirmBackButton = new QPushButton(tr("Back"), this);
    m_confirmBackButton->setObjectName(u"confirmBackButton"_s);
    auto* skip = new QPushButton(tr("Skip"), this);
    skip->setObjectName(u"confirmSkipButton"_s);
    auto* skipRemaining = new QPushButton(tr("Skip Remaining"), this);
    skipRemaining->setObjectName(u"confirmSkipRemainingButton"_s);
    auto* cancel = new QPushButton(tr("Cancel"), this);
    cancel->setObjectName(u"confirmCancelButton"_s);
    cancel->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Period));
    m_okButton = new QPushButton(tr("OK"), this);
    m_okButton->setObjectName(u"confirmOKButton"_s);
    m_okButton->setDefault(true);
    for (QPushButton* button : {m_confirmBackButton, skip, skipRemaining, cancel})
        button->setAutoDefault(false);
    connect(m_confirmBackButton, &QPushButton::clicked, this, [this] { m_converter.back(); });
    connect(skip, &QPushButton::clicked, this, [this] { m_converter.skipTransaction(); });
    connect(skipRemaining, &QPushButton::clicked, this, [this] { m_converter.skipRemaining(); });
    connect(cancel, &QPushButton::clicked, this, [this] { m_converter.cancel(); });
    connect(m_okButton, &QPushButton::clicked, this, [this] { m_converter.confirmOK(input()); });
    for (ZuNSComboBoxPlus* combo : {m_confirmedDescriptionText, m_confirmedCategoryText})
        connect(combo, &ZuNSComboBoxPlus::returnPressed, m_okButton, &QPushButton::click);
    connect(m_confirmedMemoText, &QLineEdit::returnPressed, m_okButton, &QPushButton::click);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_confirmBackButton);
    buttons->addWidget(skip);
    buttons->addWidget(skipRemaining);
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(m_okButton);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_matchDescriptionPrompt);
    layout->addWidget(m_matchCategoryPrompt);
    layout->addWidget(m_confirmCategoryText);
    layout->addWidget(read);
    layout->addWidget(written);
    layout->addLayout(actions);
    layout->addLayout(buttons);
    // Exactly as large as the parts shown for the transaction need.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

ConfirmationWindow::~ConfirmationWindow() = default;

ConfirmationDialogPresenter& ConfirmationWindow::presenter()
{
    return *m_presenter;
}

ConfirmationInput ConfirmationWindow::input() const
{
    return {m_confirmedDescriptionText->text(), m_confirmedMemoText->text(), m_confirmedCategoryText->text()};
}

void ConfirmationWindow::render(const ConfirmationDialogState& state)
{
    setWindowTitle(state.windowTitle);
    dialogwidgets::render(m_matchDescriptionPrompt, state.matchDescriptionPrompt);
    dialogwidgets::render(m_matchCategoryPrompt, state.matchCategoryPrompt);
    dialogwidgets::render(m_confirmCategoryText, state.confirmCategoryText);
    dialogwidgets::render(m_confirmDateText, state.confirmDateText);
    setShown(m_dateStepper, state.dateStepper.visible);
    dialogwidgets::render(m_confirmAmountLabel, state.confirmAmountLabel);
    dialogwidgets::render(m_confirmAmountText, state.confirmAmountText);
    dialogwidgets::render(m_confirmNumberLabel, state.confirmNumberLabel);
    dialogwidgets::render(m_confirmNumberText, state.confirmNumberText);
    dialogwidgets::render(m_confirmDescriptionText, state.confirmDescriptionText);
    dialogwidgets::render(m_confirmMemoLabel, state.confirmMemoLabel);
    dialogwidgets::render(m_confirmMemoText, state.confirmMemoText);
    dialogwidgets::render(m_confirmedDescriptionText, state.confirmedDescriptionText,
                          itemsOf(m_descriptions));
    dialogwidgets::render(m_confirmedMemoText, state.confirmedMemoText);
    dialogwidgets::render(m_confirmedCategoryText, state.confirmedCategoryText, itemsOf(m_categories));
    setShown(m_confirmedCategoryLabel, state.confirmedCategoryText.visible);
    dialogwidgets::render(m_confirmCategoryNewLabel, state.confirmCategoryNewLabel);
    dialogwidgets::render(m_splitsTable, state.splitsTable);
    dialogwidgets::render(m_confirmInstructionPopUp, state.confirmInstructionPopUp);
    dialogwidgets::render(m_confirmBackButton, state.confirmBackButton, tr("Back"));

    QWidget* previous = nullptr;
    for (const QString& outlet : state.keyViewLoop) {
        auto* next = findChild<QWidget*>(outlet);
        if (previous && next)
            QWidget::setTabOrder(previous, next);
        previous = next;
    }
}

void ConfirmationWindow::focusInitially(const ConfirmationDialogState& state)
{
    auto* target = findChild<QWidget*>(state.initialFocus.outlet);
    if (!target)
        return;
    target->setFocus(Qt::OtherFocusReason);
    QLineEdit* edit = qobject_cast<QLineEdit*>(target);
    if (auto* combo = qobject_cast<QComboBox*>(target))
        edit = combo->lineEdit();
    if (edit) {
        if (state.initialFocus.selectWholeText)
            edit->selectAll();
        else
            edit->end(false);
    }
}

void ConfirmationWindow::showState(const ConfirmationDialogState& state)
{
    render(state);
    QDialog::show();
    raise();
    activateWindow();
    focusInitially(state);
}

void ConfirmationWindow::showAgain()
{
    QDialog::show();
    raise();
    activateWindow();
}

void ConfirmationWindow::takeAway()
{
    hide();
}

void ConfirmationWindow::instructionChosen(int index)
{
    {
        const QSignalBlocker blocker(m_confirmInstructionPopUp);
        m_confirmInstructionPopUp->setCurrentIndex(NeutralInstructionItem);
    }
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

void ConfirmationWindow::reject()
{
    // Escape or the window's close box: Cancel, whose answer may keep the window.
    m_converter.cancel();
}

} // namespace tallyfox

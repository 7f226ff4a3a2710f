#include "gui/bank/NewInstructionWindow.h"

#include "core/bank/BankingCreditCardQIF.h"
#include "gui/bank/DialogWidgets.h"
#include "gui/widgets/ZuNSComboBoxPlus.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tallyfox {

using namespace dialogwidgets;

class NewInstructionWindow::Presenter final : public NewInstructionDialogPresenter {
public:
    explicit Presenter(NewInstructionWindow& window) : m_window(window) {}
    void show(const NewInstructionDialogState& state) override { m_window.showState(state); }
    void close() override { m_window.takeAway(); }

private:
    NewInstructionWindow& m_window;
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

TextRange selectionOf(const QLineEdit* edit)
{
    if (edit->hasSelectedText())
        return {edit->selectionStart(), edit->selectedText().size()};
    return {edit->cursorPosition(), 0};
}

} // namespace

ZuNSComboBoxPlus* NewInstructionWindow::listField(const QString& objectName, StringListStore& store,
                                                  NewInstructionField field, QWidget* parent)
{
    auto* combo = new ZuNSComboBoxPlus(parent);
    combo->setObjectName(objectName);
    combo->setFormatter([&store](const QString& proposed, TextRange proposedSelection,
                                 const QString& original, TextRange originalSelection) {
        return store.isPartialStringValid(proposed, proposedSelection, original, originalSelection);
    });
    connect(combo, &ZuNSComboBoxPlus::editingBegan, this, [&store] { store.comboBoxEntered(); });
    connect(combo, &ZuNSComboBoxPlus::textEdited, this, [this, field] { edited(field); });
    connect(combo, &ZuNSComboBoxPlus::itemChosen, this, [this, field] { edited(field); });
    return combo;
}

QLineEdit* NewInstructionWindow::textField(const QString& objectName, NewInstructionField field,
                                           QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(objectName);
    connect(edit, &QLineEdit::textEdited, this, [this, field] { edited(field); });
    return edit;
}

QCheckBox* NewInstructionWindow::switchBox(const QString& objectName, const QString& title, QWidget* parent)
{
    auto* box = new QCheckBox(title, parent);
    box->setObjectName(objectName);
    return box;
}

NewInstructionWindow::NewInstructionWindow(BankingCreditCardQIF& converter, QWidget* parent)
    : QDialog(parent), m_converter(converter), m_presenter(std::make_unique<Presenter>(*this))
{
    setObjectName(u"newInstructionWindow"_s);
    setWindowModality(Qt::ApplicationModal);

    m_newInstructionPrompt = valueLabel(u"newInstructionPrompt"_s, this);
    m_newInstructionPrompt->setWordWrap(true);

    // The transaction.
    auto* transaction = new QGroupBox(tr("The transaction"), this);
    auto* grid = new QGridLayout(transaction);
    m_dateText = valueLabel(u"dateText"_s, transaction);
    m_descriptionText = valueLabel(u"descriptionText"_s, transaction);
    m_numberLabel = new QLabel(tr("Number:"), transaction);
    m_numberLabel->setObjectName(u"numberLabel"_s);
    m_numberText = valueLabel(u"numberText"_s, transaction);
    m_memoLabel = new QLabel(tr("Memo:"), transaction);
    m_memoLabel->setObjectName(u"memoLabel"_s);
    m_memoText = valueLabel(u"memoText"_s, transaction);
    m_amountLabel = new QLabel(tr("Amount:"), transaction);
    m_amountLabel->setObjectName(u"amountLabel"_s);
    m_amountText = valueLabel(u"amountText"_s, transaction);
    grid->addWidget(new QLabel(tr("Date:"), transaction), 0, 0);
    grid->addWidget(m_dateText, 0, 1);
    grid->addWidget(m_amountLabel, 0, 2);
    grid->addWidget(m_amountText, 0, 3);
    grid->addWidget(new QLabel(tr("Description:"), transaction), 1, 0);
    grid->addWidget(m_descriptionText, 1, 1, 1, 3);
    grid->addWidget(m_memoLabel, 2, 0);
    grid->addWidget(m_memoText, 2, 1);
    grid->addWidget(m_numberLabel, 2, 2);
    grid->addWidget(m_numberText, 2, 3);
    grid->setColumnStretch(1, 1);

    // What the instruction matches: a description's text, or a category.
    m_matchDescriptionView = new QWidget(this);
    m_matchDescriptionView->setObjectName(u"matchDescriptionView"_s);
    auto* matchLayout = new QVBoxLayout(m_matchDescriptionView);
    matchLayout->setContentsMargins(0, 0, 0, 0);
    m_matchLabel = valueLabel(u"matchLabel"_s, m_matchDescriptionView);
    m_descriptionMatchText = new QLineEdit(m_matchDescriptionView);
    m_descriptionMatchText->setObjectName(u"descriptionMatchText"_s);
    connect(m_descriptionMatchText, &QLineEdit::textEdited, this, [this](const QString& proposed) {
        // The match formatter: in prefix mode the text can only be shortened from its end.
        const QString original = m_descriptionMatchText->property("lastText").toString();
        const TextRange originalSelection{m_descriptionMatchText->property("lastStart").toLongLong(),
                                          m_descriptionMatchText->property("lastLength").toLongLong()};
        const PartialStringCheck check = m_converter.descriptionMatchFormatter().isPartialStringValid(
            proposed, selectionOf(m_descriptionMatchText), original, originalSelection);
        if (check.verdict != PartialStringCheck::Verdict::Accepted) {
            m_descriptionMatchText->setText(check.text);
            const int start = int(std::clamp<qsizetype>(check.selection.start, 0, check.text.size()));
            const int length =
                int(std::clamp<qsizetype>(check.selection.length, 0, check.text.size() - start));
            if (length > 0)
                m_descriptionMatchText->setSelection(start, length);
            else
                m_descriptionMatchText->setCursorPosition(start);
        }
        edited(NewInstructionField::DescriptionMatchText);
    });
    const auto rememberMatch = [this] {
        const TextRange selection = selectionOf(m_descriptionMatchText);
        m_descriptionMatchText->setProperty("lastText", m_descriptionMatchText->text());
        m_descriptionMatchText->setProperty("lastStart", qint64(selection.start));
        m_descriptionMatchText->setProperty("lastLength", qint64(selection.length));
    };
    connect(m_descriptionMatchText, &QLineEdit::cursorPositionChanged, this, rememberMatch);
    connect(m_descriptionMatchText, &QLineEdit::selectionChanged, this, rememberMatch);
    connect(m_descriptionMatchText, &QLineEdit::textChanged, this, rememberMatch);
    m_matchDescriptionHelp = valueLabel(u"matchDescriptionHelp"_s, m_matchDescriptionView);
    m_notContainedLabel = warningLabel(u"notContainedLabel"_s, m_matchDescriptionView);
    m_notContainedLabel->setText(
        tr("The description does not contain this text: the instruction would not match it."));
    matchLayout->addWidget(m_matchLabel);
    matchLayout->addWidget(m_descriptionMatchText);
    matchLayout->addWidget(m_matchDescriptionHelp);
    matchLayout->addWidget(m_notContainedLabel);

    m_matchCategoryView = new QWidget(this);
    m_matchCategoryView->setObjectName(u"matchCategoryView"_s);
    auto* categoryMatch = new QHBoxLayout(m_matchCategoryView);
    categoryMatch->setContentsMargins(0, 0, 0, 0);
    categoryMatch->addWidget(new QLabel(tr("When the category is:"), m_matchCategoryView));
    m_matchCategoryText = valueLabel(u"matchCategoryText"_s, m_matchCategoryView);
    categoryMatch->addWidget(m_matchCategoryText, 1);

    // Tab 1: what matching transactions get.
    m_instructionTabView = new QTabWidget(this);
    m_instructionTabView->setObjectName(u"instructionTabView"_s);
    auto* instructionTab = new QWidget(m_instructionTabView);
    auto* form = new QFormLayout(instructionTab);
    m_useDescriptionSwitch = switchBox(u"useDescriptionSwitch"_s, tr("New description:"), instructionTab);
    m_newDescriptionText =
        listField(u"newDescriptionText"_s, m_descriptions, NewInstructionField::None, instructionTab);
    form->addRow(m_useDescriptionSwitch, m_newDescriptionText);
    m_useMemoSwitch = switchBox(u"useMemoSwitch"_s, tr("New memo:"), instructionTab);
    m_newMemoText = textField(u"newMemoText"_s, NewInstructionField::None, instructionTab);
    form->addRow(m_useMemoSwitch, m_newMemoText);
    m_categoryText =
        listField(u"categoryText"_s, m_categories, NewInstructionField::CategoryText, instructionTab);
    form->addRow(tr("Category:"), m_categoryText);
    m_categoryNewLabel = warningLabel(u"categoryNewLabel"_s, instructionTab);
    form->addRow(m_categoryNewLabel);
    m_categoryConfirmSwitch =
        switchBox(u"categoryConfirmSwitch"_s, tr("Confirm transactions that match"), instructionTab);
    form->addRow(m_categoryConfirmSwitch);
    m_extractNumberSwitch =
        switchBox(u"extractNumberSwitch"_s, tr("Take the number from the description"), instructionTab);
    form->addRow(m_extractNumberSwitch);
    m_instructionSplitsTable = splitTable(u"instructionSplitsTable"_s, instructionTab);
    form->addRow(m_instructionSplitsTable);
    m_instructionTabView->addTab(instructionTab, tr("Instruction"));

    // Tab 2: an instruction for this amount only.
    auto* amountTab = new QWidget(m_instructionTabView);
    auto* amountForm = new QFormLayout(amountTab);
    m_matchAmountView = new QWidget(amountTab);
    m_matchAmountView->setObjectName(u"matchAmountView"_s);
    auto* amountRow = new QHBoxLayout(m_matchAmountView);
    amountRow->setContentsMargins(0, 0, 0, 0);
    m_amountSwitch = switchBox(u"amountSwitch"_s, tr("Something else for this amount"), m_matchAmountView);
    m_amountSwitchLabel =
        new QLabel(tr("(transactions of the same description and exactly this amount)"), m_matchAmountView);
    m_amountSwitchLabel->setObjectName(u"amountSwitchLabel"_s);
    m_amountSwitchFixed = new QLabel(tr("For this amount:"), m_matchAmountView);
    m_amountSwitchFixed->setObjectName(u"amountSwitchFixed"_s);
    amountRow->addWidget(m_amountSwitch);
    amountRow->addWidget(m_amountSwitchFixed);
    amountRow->addWidget(m_amountSwitchLabel, 1);
    amountForm->addRow(m_matchAmountView);
    m_amountDescriptionText = listField(u"amountDescriptionText"_s, m_descriptions,
                                        NewInstructionField::AmountDescriptionText, amountTab);
    amountForm->addRow(tr("Description:"), m_amountDescriptionText);
    m_amountCategoryText =
        listField(u"amountCategoryText"_s, m_categories, NewInstructionField::AmountCategoryText, amountTab);
    amountForm->addRow(tr("Category:"), m_amountCategoryText);
    m_amountCategoryNewLabel = warningLabel(u"amountCategoryNewLabel"_s, amountTab);
    amountForm->addRow(m_amountCategoryNewLabel);
    m_amountUseMemoSwitch = switchBox(u"amountUseMemoSwitch"_s, tr("New memo:"), amountTab);
    m_amountMemoText = textField(u"amountMemoText"_s, NewInstructionField::None, amountTab);
    amountForm->addRow(m_amountUseMemoSwitch, m_amountMemoText);
    m_amountConfirmSwitch =
        switchBox(u"amountConfirmSwitch"_s, tr("Confirm transactions of this amount"), amountTab);
    amountForm->addRow(m_amountConfirmSwitch);
    m_amountInstructionSplitsTable = splitTable(u"amountInstructionSplitsTable"_s, amountTab);
    amountForm->addRow(m_amountInstructionSplitsTable);
    m_instructionTabView->addTab(amountTab, tr("For This Amount"));
    connect(m_instructionTabView, &QTabWidget::currentChanged, this, [this] {
        if (!m_rendering)
            switched(&BankingCreditCardQIF::selectInstructionTab);
    });

    connect(m_useDescriptionSwitch, &QCheckBox::clicked, this,
            [this] { switched(&BankingCreditCardQIF::useDescription); });
    connect(m_useMemoSwitch, &QCheckBox::clicked, this, [this] { switched(&BankingCreditCardQIF::useMemo); });
    connect(m_amountUseMemoSwitch, &QCheckBox::clicked, this,
            [this] { switched(&BankingCreditCardQIF::amountUseMemo); });
    connect(m_amountSwitch, &QCheckBox::clicked, this,
            [this] { switched(&BankingCreditCardQIF::amountSwitchChanged); });
    connect(m_extractNumberSwitch, &QCheckBox::clicked, this,
            [this] { switched(&BankingCreditCardQIF::extractNumberSwitchChanged); });

    // The buttons.
    m_backButton = new QPushButton(tr("Back"), this);
    m_backButton->setObjectName(u"instructionBackButton"_s);
    auto* skip = new QPushButton(tr("Skip"), this);
    skip->setObjectName(u"newInstructionSkipButton"_s);
    m_cancelButton = new QPushButton(tr("Cancel"), this);
    m_cancelButton->setObjectName(u"newInstructionCancelButton"_s);
    m_cancelButton->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Period));
    m_okButton = new QPushButton(tr("Save"), this);
    m_okButton->setObjectName(u"okButton"_s);
    m_okButton->setDefault(true);
    for (QPushButton* button : {m_backButton, skip, m_cancelButton})
        button->setAutoDefault(false);
    connect(m_backButton, &QPushButton::clicked, this, [this] { m_converter.back(); });
    connect(skip, &QPushButton::clicked, this, [this] { m_converter.skipTransaction(); });
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { m_converter.cancel(); });
    connect(m_okButton, &QPushButton::clicked, this, [this] {
        if (m_okButton->isEnabled())
            m_converter.saveNewInstruction(input());
    });
    for (ZuNSComboBoxPlus* combo :
         {m_newDescriptionText, m_categoryText, m_amountDescriptionText, m_amountCategoryText})
        connect(combo, &ZuNSComboBoxPlus::returnPressed, m_okButton, &QPushButton::click);
    for (QLineEdit* edit : {m_descriptionMatchText, m_newMemoText, m_amountMemoText})
        connect(edit, &QLineEdit::returnPressed, m_okButton, &QPushButton::click);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_backButton);
    buttons->addWidget(skip);
    buttons->addStretch(1);
    buttons->addWidget(m_cancelButton);
    buttons->addWidget(m_okButton);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_newInstructionPrompt);
    layout->addWidget(transaction);
    layout->addWidget(m_matchDescriptionView);
    layout->addWidget(m_matchCategoryView);
    layout->addWidget(m_instructionTabView);
    layout->addLayout(buttons);
    resize(600, sizeHint().height());
}

NewInstructionWindow::~NewInstructionWindow() = default;

NewInstructionDialogPresenter& NewInstructionWindow::presenter()
{
    return *m_presenter;
}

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
    in.instructionTab = m_instructionTabView->currentIndex();
    in.amountSwitch = m_amountSwitch->isChecked();
    in.amountDescriptionText = m_amountDescriptionText->text();
    in.amountCategoryText = m_amountCategoryText->text();
    in.amountUseMemoSwitch = m_amountUseMemoSwitch->isChecked();
    in.amountMemoText = m_amountMemoText->text();
    in.amountConfirmSwitch = m_amountConfirmSwitch->isChecked();
    return in;
}

void NewInstructionWindow::render(const NewInstructionDialogState& state)
{
    m_rendering = true;
    setWindowTitle(state.windowTitle);
    dialogwidgets::render(m_newInstructionPrompt, state.newInstructionPrompt);
    dialogwidgets::render(m_dateText, state.dateText);
    dialogwidgets::render(m_descriptionText, state.descriptionText);
    dialogwidgets::render(m_numberLabel, state.numberLabel);
    dialogwidgets::render(m_numberText, state.numberText);
    dialogwidgets::render(m_memoLabel, state.memoLabel);
    dialogwidgets::render(m_memoText, state.memoText);
    dialogwidgets::render(m_amountLabel, state.amountLabel);
    dialogwidgets::render(m_amountText, state.amountText);

    dialogwidgets::render(m_matchDescriptionView, state.matchDescriptionView);
    dialogwidgets::render(m_matchLabel, state.matchLabel);
    dialogwidgets::render(m_descriptionMatchText, state.descriptionMatchText);
    dialogwidgets::render(m_matchDescriptionHelp, state.matchDescriptionHelp);
    dialogwidgets::render(m_notContainedLabel, state.notContainedLabel);
    dialogwidgets::render(m_matchCategoryView, state.matchCategoryView);
    dialogwidgets::render(m_matchCategoryText, state.matchCategoryText);
    dialogwidgets::render(m_matchAmountView, state.matchAmountView);

    const QStringList descriptions = itemsOf(m_descriptions);
    const QStringList categories = itemsOf(m_categories);
    dialogwidgets::render(m_useDescriptionSwitch, state.useDescriptionSwitch);
    dialogwidgets::render(m_newDescriptionText, state.newDescriptionText, descriptions);
    dialogwidgets::render(m_useMemoSwitch, state.useMemoSwitch);
    dialogwidgets::render(m_newMemoText, state.newMemoText);
    dialogwidgets::render(m_categoryText, state.categoryText, categories);
    dialogwidgets::render(m_categoryNewLabel, state.categoryNewLabel);
    dialogwidgets::render(m_categoryConfirmSwitch, state.categoryConfirmSwitch);
    dialogwidgets::render(m_extractNumberSwitch, state.extractNumberSwitch);
    dialogwidgets::render(m_instructionSplitsTable, state.instructionSplitsTable);
    if (m_instructionTabView->currentIndex() != state.instructionTabView.selectedIndex)
        m_instructionTabView->setCurrentIndex(state.instructionTabView.selectedIndex);

    dialogwidgets::render(m_amountSwitch, state.amountSwitch);
    dialogwidgets::render(m_amountSwitchLabel, state.amountSwitchLabel);
    dialogwidgets::render(m_amountSwitchFixed, state.amountSwitchFixed);
    dialogwidgets::render(m_amountDescriptionText, state.amountDescriptionText, descriptions);
    dialogwidgets::render(m_amountCategoryText, state.amountCategoryText, categories);
    dialogwidgets::render(m_amountCategoryNewLabel, state.amountCategoryNewLabel);
    dialogwidgets::render(m_amountUseMemoSwitch, state.amountUseMemoSwitch);
    dialogwidgets::render(m_amountMemoText, state.amountMemoText);
    dialogwidgets::render(m_amountConfirmSwitch, state.amountConfirmSwitch);
    dialogwidgets::render(m_amountInstructionSplitsTable, state.amountInstructionSplitsTable);

    dialogwidgets::render(m_okButton, state.okButton, tr("Save"));
    dialogwidgets::render(m_cancelButton, state.newInstructionCancelButton, tr("Cancel"));
    dialogwidgets::render(m_backButton, state.instructionBackButton, tr("Back"));
    m_rendering = false;
}

void NewInstructionWindow::focus(const FocusControl& focus)
{
    m_focused = focus;
    auto* target = findChild<QWidget*>(focus.outlet);
    if (!target)
        return;
    target->setFocus(Qt::OtherFocusReason);
    QLineEdit* edit = qobject_cast<QLineEdit*>(target);
    if (auto* combo = qobject_cast<QComboBox*>(target))
        edit = combo->lineEdit();
    if (edit) {
        if (focus.selectWholeText)
            edit->selectAll();
        else
            edit->end(false);
    }
}

void NewInstructionWindow::edited(NewInstructionField field)
{
    if (m_rendering)
        return;
    render(m_converter.newInstructionTextDidChange(input(), field));
}

void NewInstructionWindow::switched(
    const NewInstructionDialogState& (BankingCreditCardQIF::*action)(const NewInstructionInput&))
{
    const NewInstructionDialogState& state = (m_converter.*action)(input());
    render(state);
    if (!(state.initialFocus == m_focused))
        focus(state.initialFocus);
}

void NewInstructionWindow::showState(const NewInstructionDialogState& state)
{
    render(state);
    // As tall as the shown parts need at this width (the prompts wrap).
    resize(width(), hasHeightForWidth() ? heightForWidth(width()) : sizeHint().height());
    QDialog::show();
    raise();
    activateWindow();
    focus(state.initialFocus);
}

void NewInstructionWindow::takeAway()
{
    hide();
}

void NewInstructionWindow::reject()
{
    // Escape or the window's close box: Cancel, whose answer may keep the window.
    m_converter.cancel();
}

} // namespace tallyfox

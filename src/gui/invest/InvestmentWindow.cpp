/*
 * Puts the converter's questions about one transaction to the user and hands back the answers. The
 * converter calls `onWaiting` with a state, `show` renders it and opens the page for its view; a
 * button then calls the converter, and `followWalk` hides the window once nothing more is asked.
 * `m_rendering` is shared by both directions: it silences the change slots while fields are
 * filled, and when a switch or the date stepper sets it, the next render updates the values but
 * keeps what was typed. The edit sheet at the end collects corrected input values and returns them
 * through the same converter.
 */
#include "gui/invest/InvestmentWindow.h"

#include "gui/bank/DialogRendering.h"
#include "gui/widgets/HelpButton.h"
#include "gui/widgets/ZuNSComboBoxPlus.h"
#include "gui/widgets/ZuStepper.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tallyfox {

using namespace dialogrendering;
using View = InvestmentWindowState::View;

namespace {

void setText(QLabel* label, const QString& text)
{
    // An unchanged text is not set again, which spares the layout a new pass on each render.
    if (label->text() != text)
        label->setText(text);
}

void setText(QLineEdit* field, const QString& text)
{
    // Setting an equal text would still move the caret and drop the selection, so it is left
    // alone. After a real change the caret stands at the end with nothing selected.
    if (field->text() != text) {
        field->setText(text);
        field->end(false);
    }
}

QLineEdit* lineField(const QString& outlet, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    // The outlet name becomes the object name, by which the field can be found from outside.
    field->setObjectName(outlet);
    field->setMinimumWidth(260);
    return field;
}

// The views, as tall as the one shown: a plain stacked widget asks for the height of its
// tallest page at any width.
class ViewStack final : public QStackedWidget {
public:
    using QStackedWidget::QStackedWidget;
    // Without a current page the hint is an invalid size, which layouts take as no wish. As the
    // answer follows the current page, a page change must be followed by `updateGeometry`, as
    // `render` does.
    QSize sizeHint() const override { return currentWidget() ? currentWidget()->sizeHint() : QSize(); }
    QSize minimumSizeHint() const override
    {
        return currentWidget() ? currentWidget()->minimumSizeHint() : QSize();
    }
    bool hasHeightForWidth() const override
    {
        return currentWidget() && currentWidget()->hasHeightForWidth();
    }
    int heightForWidth(int width) const override
    {
        // -1 is Qt's answer for a widget whose height does not depend on its width.
        return currentWidget() ? currentWidget()->heightForWidth(width) : -1;
    }
};

} // namespace

InvestmentWindow::InvestmentWindow(InvestmentQIF& converter, QWidget* parent)
    : QDialog(parent), m_converter(converter)
{
    setObjectName(u"investmentWindow"_s);
    setWindowTitle(tr("Investment Transaction"));
    // The window does not block the others, so the converter's state may change while it is open;
    // each answer therefore ends by asking the converter where it stands.
    setModal(false);
    setSizeGripEnabled(true);

    m_windowPrompt = valueLabel(u"investPrompt"_s, this);
    m_windowPrompt->setTextInteractionFlags(Qt::NoTextInteraction);
    m_windowPrompt->setMinimumWidth(460);

    // The stack must exist before the pages are built, since the builders pass it as the parent of
    // their pages.
    m_views = new ViewStack(this);
    m_views->setObjectName(u"investViews"_s);
    m_typePage = buildTypePage();
    m_cannotDefinePage = promptPage(u"cannotDefineView"_s, nullptr);
    m_alwaysSkipPage = buildAlwaysSkipPage();
    m_securityPage = buildSecurityPage();
    m_missingFieldPage = promptPage(u"missingFieldView"_s, &m_missingFieldPrompt);
    m_investmentPage = buildInvestmentPage();
    m_bankingPage = buildBankingPage();
    // The order has no meaning: `render` picks a page by its pointer, not by its index.
    for (QWidget* page : {m_typePage, m_cannotDefinePage, m_alwaysSkipPage, m_securityPage,
                          m_missingFieldPage, m_investmentPage, m_bankingPage})
        m_views->addWidget(page);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 12);
    layout->setSpacing(10);
    layout->addWidget(buildTransactionBox());
    layout->addWidget(m_windowPrompt);
    layout->addWidget(m_views, 1);
    layout->addWidget(buildButtons());

    // The window is driven from here: the converter reports each wait, and the handler decides
    // between showing and stepping aside. It uses `hide()`, not `close()`, because closing a
    // dialog runs `reject`, which would cancel the whole run.
    m_converter.onWaiting = [this](const InvestmentWindowState& state) {
        // The bank's new-instruction window has the transaction: this one steps aside.
        if (m_converter.waiting() == InvestmentQIF::Waiting::NewInstruction)
            hide();
        else
            show(state);
    };
    m_converter.onEnded = [this] { hide(); };
}

InvestmentWindow::~InvestmentWindow()
{
    // Both handlers capture `this`. The converter must outlive the window, and it must not keep a
    // handler that would call into a destroyed one.
    m_converter.onWaiting = nullptr;
    m_converter.onEnded = nullptr;
}

// ---- Building ----

QWidget* InvestmentWindow::buildTransactionBox()
{
    auto* box = new QGroupBox(tr("Transaction"), this);
    // Kept as a member because `render` shows and hides whole rows of this form, finding each by
    // its label or switch.
    m_valueForm = formIn(box);

    m_dateText = valueLabel(u"investDateText"_s, box);
    m_dateText->setWordWrap(false);
    m_dateStepper = new ZuStepper(box);
    m_dateStepper->setObjectName(u"investDateStepper"_s);
    m_dateStepper->setToolTip(tr("One day later or earlier"));
    // With the flag set, a state reported during this call is rendered without refilling the entry
    // fields, moving the focus or raising the window. The rollback puts the old value back however
    // the slot is left.
    connect(m_dateStepper, &ZuStepper::stepped, this, [this](int days) {
        const QScopedValueRollback keep(m_rendering, true);
        m_converter.stepDate(days);
    });
    auto* dateRow = new QHBoxLayout;
    dateRow->setSpacing(6);
    dateRow->addWidget(m_dateText);
    dateRow->addWidget(m_dateStepper);
    dateRow->addStretch(1);
    m_valueForm->addRow(captionLabel(tr("Date:"), box), dateRow);

    m_typeText = valueLabel(u"investTypeText"_s, box);
    // One line each: the window widens for a long name rather than cutting its second line.
    m_typeText->setWordWrap(false);
    m_redefineTypeButton = button(u"redefineTypeButton"_s, tr("Redefine &Type"), box);
    m_redefineTypeButton->setToolTip(tr("Choose the type of transactions like this one again"));
    // The pattern of the answering buttons: the converter is called first and may report its next
    // question during the call; `followWalk` afterwards only hides the window if there is none.
    connect(m_redefineTypeButton, &QPushButton::clicked, this, [this] {
        m_converter.redefineType();
        followWalk();
    });
    auto* typeRow = new QHBoxLayout;
    typeRow->setSpacing(8);
    typeRow->addWidget(m_typeText, 1);
    typeRow->addWidget(m_redefineTypeButton);
    m_valueForm->addRow(captionLabel(tr("Type:"), box), typeRow);

    // The label is a member since it stands for its row when `render` hides the row, caption, text
    // and button together.
    m_securityLabel = captionLabel(tr("Security:"), box, u"investSecurityLabel"_s);
    m_securityText = valueLabel(u"investSecurityText"_s, box);
    m_securityText->setWordWrap(false);
    m_redefineSecurityButton = button(u"redefineSecurityButton"_s, tr("Redefine Sec&urity"), box);
    m_redefineSecurityButton->setToolTip(
        tr("Forget which security this name stands for, and choose it again"));
    connect(m_redefineSecurityButton, &QPushButton::clicked, this, [this] {
        m_converter.redefineSecurity();
        followWalk();
    });
    auto* securityRow = new QHBoxLayout;
    securityRow->setSpacing(8);
    securityRow->addWidget(m_securityText, 1);
    securityRow->addWidget(m_redefineSecurityButton);
    m_valueForm->addRow(m_securityLabel, securityRow);

    m_amountLabel = captionLabel(tr("Amount:"), box, u"investAmountLabel"_s);
    m_amountText = valueLabel(u"investAmountText"_s, box);
    m_valueForm->addRow(m_amountLabel, m_amountText);
    m_sharesLabel = captionLabel(tr("Shares:"), box, u"investSharesLabel"_s);
    m_sharesText = valueLabel(u"investSharesText"_s, box);
    m_valueForm->addRow(m_sharesLabel, m_sharesText);
    m_priceLabel = captionLabel(tr("Price:"), box, u"investPriceLabel"_s);
    m_priceText = valueLabel(u"investPriceText"_s, box);
    m_valueForm->addRow(m_priceLabel, m_priceText);
    m_commissionLabel = captionLabel(tr("Commission:"), box, u"investCommissionLabel"_s);
    m_commissionText = valueLabel(u"investCommissionText"_s, box);
    m_valueForm->addRow(m_commissionLabel, m_commissionText);

    m_adjustSharesSwitch = switchBox(u"adjustSharesSwitch"_s, tr("S&hares are given in hundredths"), box);
    m_adjustSharesSwitch->setToolTip(tr("Divide the shares by 100"));
    // `clicked` comes only from the user, while `toggled` would also come from the `setChecked` in
    // `render` and send the converter its own value back. The flag keeps typed text, as for the
    // date stepper.
    connect(m_adjustSharesSwitch, &QCheckBox::clicked, this, [this](bool on) {
        const QScopedValueRollback keep(m_rendering, true);
        m_converter.adjustShares(on);
    });
    m_valueForm->addRow(QString(), m_adjustSharesSwitch);
    m_assumeDollarSwitch = switchBox(u"assumeDollarSwitch"_s, tr("Assume a &price of 1"), box);
    m_assumeDollarSwitch->setToolTip(tr("The shares are units worth 1 each, as in a money market fund"));
    connect(m_assumeDollarSwitch, &QCheckBox::clicked, this, [this](bool on) {
        const QScopedValueRollback keep(m_rendering, true);
        m_converter.assumeDollar(on);
        // Which types can be chosen may depend on the assumed price, so the menu entries and the
        // OK button are worked out again even if the converter reports no new state. The call is
        // direct, so the flag set above does not stop it.
        updateTypeControls();
    });
    m_valueForm->addRow(QString(), m_assumeDollarSwitch);

    auto* editButton = button(u"editInputButton"_s, tr("&Edit Input…"), box);
    editButton->setToolTip(tr("Correct the values read from the input"));
    connect(editButton, &QPushButton::clicked, this, &InvestmentWindow::openEditSheet);
    m_valueForm->addRow(QString(), editButton);
    return box;
}

// Builds a page that has at most a text of its own. With a null `prompt` the page stays empty and
// the window prompt above the views does the explaining; otherwise the new label is handed back
// through the pointer. For the outlet `missingFieldView` the label is named
// `missingFieldViewPrompt`.
QWidget* InvestmentWindow::promptPage(const QString& outlet, QLabel** prompt)
{
    auto* page = new QWidget(m_views);
    page->setObjectName(outlet);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    if (prompt) {
        *prompt = valueLabel(outlet + u"Prompt"_s, page);
        (*prompt)->setTextInteractionFlags(Qt::NoTextInteraction);
        layout->addWidget(*prompt);
    }
    // The stretch takes spare height, so that the text stays at the top of the page.
    layout->addStretch(1);
    return page;
}

QWidget* InvestmentWindow::buildTypePage()
{
    auto* page = new QGroupBox(tr("Type"), m_views);
    page->setObjectName(u"typeView"_s);
    QFormLayout* form = formIn(page);

    m_typeField = lineField(u"typeTextField"_s, page);
    m_typeField->setToolTip(
        tr("Shorten the text to use the type for every transaction whose type begins with it"));
    auto* typeCaption = captionLabel(tr("T&ype text:"), page);
    typeCaption->setBuddy(m_typeField);
    form->addRow(typeCaption, m_typeField);

    m_typeMenu = new QComboBox(page);
    m_typeMenu->setObjectName(u"typeMenu"_s);
    // `render` and `updateTypeControls` cast the menu's model to QStandardItemModel in order to
    // fill it and to disable single entries. A model of another class set here would make those
    // casts invalid.
    m_typeMenu->setModel(new QStandardItemModel(m_typeMenu));
    m_typeMenu->setMaxVisibleItems(20);
    // Clearing and refilling the menu in `render` also changes the current index. Those changes
    // are ignored while entries and tags may not match yet; `render` updates the controls itself
    // at its end.
    connect(m_typeMenu, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_rendering)
            updateTypeControls();
    });
    auto* menuCaption = captionLabel(tr("&Write as:"), page);
    menuCaption->setBuddy(m_typeMenu);
    form->addRow(menuCaption, m_typeMenu);

    m_assumeSecuritySwitch = switchBox(u"assumeSecuritySwitch"_s, tr("Assume the &security:"), page);
    m_assumeSecuritySwitch->setToolTip(tr("Use this security for every transaction of this type"));
    m_assumedSecurityField = lineField(u"assumedSecurityField"_s, page);
    // Here `toggled` is used, so `setChecked(false)` in `render` arrives as well and has to be
    // stopped by the flag. Without that, a render would clear the field and refit the window
    // halfway through its work.
    connect(m_assumeSecuritySwitch, &QCheckBox::toggled, this, [this](bool on) {
        if (m_rendering)
            return;
        // Cleared in both directions: switching off leaves no old name behind for `typeAnswer`,
        // which reads the field whatever the switch says, and switching on starts from nothing.
        m_assumedSecurityField->clear();
        m_assumedSecurityField->setVisible(on);
        if (on)
            m_assumedSecurityField->setFocus();
        // Needed although clearing the field may have run it already: clearing an empty field
        // sends no signal. Switched on with an empty field, the type is not ready and OK goes off.
        updateTypeControls();
        // The field that appeared or vanished can change the height the row needs.
        fitHeight();
    });
    // Runs at each keystroke, so that OK and the once button turn on with the first character and
    // off with the last one deleted.
    connect(m_assumedSecurityField, &QLineEdit::textChanged, this, [this] {
        if (!m_rendering)
            updateTypeControls();
    });
    auto* assumeRow = new QHBoxLayout;
    assumeRow->setSpacing(8);
    assumeRow->addWidget(m_assumeSecuritySwitch);
    assumeRow->addWidget(m_assumedSecurityField, 1);
    form->addRow(assumeRow);

    m_useTypeButton = button(u"useTypeButton"_s, tr("Use Type &Once"), page);
    m_useTypeButton->setToolTip(tr("Use the chosen type for this transaction only, without remembering it"));
    // Sends the same answer as OK does in this view, but through `useType` instead of
    // `defineType`.
    connect(m_useTypeButton, &QPushButton::clicked, this, [this] {
        m_converter.useType(typeAnswer());
        followWalk();
    });
    form->addRow(QString(), m_useTypeButton);
    return page;
}

QWidget* InvestmentWindow::buildAlwaysSkipPage()
{
    auto* page = new QGroupBox(tr("Always skip"), m_views);
    page->setObjectName(u"alwaysSkipView"_s);
    QFormLayout* form = formIn(page);
    // Filled from the same state text as the type field of the type page, but read separately:
    // `accept` passes this one to `confirmAlwaysSkip`.
    m_skipTypeField = lineField(u"skipTypeTextField"_s, page);
    m_skipTypeField->setToolTip(tr("Every transaction whose type begins with this text is left out"));
    auto* caption = captionLabel(tr("T&ype text:"), page);
    caption->setBuddy(m_skipTypeField);
    form->addRow(caption, m_skipTypeField);
    auto* dont = button(u"dontAlwaysSkipButton"_s, tr("&Don't Always Skip"), page);
    // Takes the question back without reading the text field; the converter decides what is asked
    // next.
    connect(dont, &QPushButton::clicked, this, [this] {
        m_converter.dontAlwaysSkip();
        followWalk();
    });
    form->addRow(QString(), dont);
    return page;
}

QWidget* InvestmentWindow::buildSecurityPage()
{
    auto* page = new QGroupBox(tr("Security"), m_views);
    page->setObjectName(u"securityView"_s);
    QFormLayout* form = formIn(page);
    m_securityCombo = new ZuNSComboBoxPlus(page);
    m_securityCombo->setObjectName(u"securityComboBox"_s);
    m_securityCombo->setMinimumWidth(260);
    // The callbacks capture this pointer, not a copy, so the combo box sees the list as it is at
    // the moment of each call.
    Securities* securities = &m_securities;
    m_securityCombo->setDataSource({
        [securities] { return securities->numberOfItemsInComboBox(); },
        [securities](qsizetype index) { return securities->objectValueForItemAtIndex(index); },
        [securities](const QString& value) { return securities->indexOfItemWithStringValue(value); },
        [securities](const QString& typed) { return securities->completedString(typed); },
    });
    // Judges each edit before it is accepted. It gets the text and selection both as proposed and
    // as they were, so the list can compare the two.
    m_securityCombo->setPartialStringFilter([securities](const QString& proposed, TextRange proposedSelection,
                                                         const QString& original,
                                                         TextRange originalSelection) {
        return securities->isPartialStringValid(proposed, proposedSelection, original, originalSelection);
    });
    // Tells the list that editing starts, before it is asked to complete or check what is typed.
    m_securityCombo->setEditingBegins([securities] { securities->comboBoxEntered(); });
    // Filled once, OK stays enabled: the user may be retyping the name.
    const auto filled = [this] {
        // Only turns OK on. An emptied field leaves it as it was, so `defineSecurity` can be given
        // an empty name.
        if (!m_securityCombo->text().isEmpty())
            m_okButton->setEnabled(true);
    };
    // Typing and picking from the list arrive as separate signals, and either may be the one that
    // fills the field.
    connect(m_securityCombo, &ZuNSComboBoxPlus::textEditedByUser, this, filled);
    connect(m_securityCombo, &ZuNSComboBoxPlus::itemChosen, this, filled);
    auto* caption = captionLabel(tr("&Name in your finance program:"), page);
    // One line: a wrapped caption would ask the window for the height of its narrowest form.
    caption->setWordWrap(false);
    caption->setBuddy(m_securityCombo);
    form->addRow(caption, m_securityCombo);

    auto* useShown = button(u"useSecurityNameShownAboveButton"_s, tr("Use the &Name Shown Above"), page);
    useShown->setToolTip(tr("Your finance program knows the security by the name or symbol in the input"));
    connect(useShown, &QPushButton::clicked, this, [this] {
        // The name wins over the symbol: with an empty name and the symbol `ABC`, the field gets
        // `ABC`. With neither, the field is emptied and OK goes off.
        const QString name = m_converter.originalValues().security.isEmpty()
                                 ? m_converter.originalValues().symbol
                                 : m_converter.originalValues().security;
        m_securityCombo->setText(name);
        m_securityCombo->field()->setFocus();
        // OK is set here directly rather than left to the edit signals, as the text comes from the
        // program. The name is only filled in; it is not sent until OK is pressed.
        m_okButton->setEnabled(!name.isEmpty());
    });
    form->addRow(QString(), useShown);
    return page;
}

QWidget* InvestmentWindow::buildInvestmentPage()
{
    auto* page = new QGroupBox(tr("Write as"), m_views);
    page->setObjectName(u"investmentView"_s);
    QFormLayout* form = formIn(page);
    // The one field of this page. `accept` reads it instead of the banking memo when the
    // investment view is shown, though `render` fills both with the same text.
    m_investmentMemo = lineField(u"investmentMemoText"_s, page);
    auto* caption = captionLabel(tr("&Memo:"), page);
    caption->setBuddy(m_investmentMemo);
    form->addRow(caption, m_investmentMemo);
    return page;
}

QWidget* InvestmentWindow::buildBankingPage()
{
    auto* page = new QGroupBox(tr("Write as"), m_views);
    page->setObjectName(u"bankingView"_s);
    // A member, like the form of the values, because the number row and the instruction button
    // come and go with the state.
    m_bankingForm = formIn(page);
    m_bankingDescription = lineField(u"bankingDescriptionText"_s, page);
    auto* description = captionLabel(tr("&Description:"), page);
    description->setBuddy(m_bankingDescription);
    m_bankingForm->addRow(description, m_bankingDescription);
    m_bankingMemo = lineField(u"bankingMemoText"_s, page);
    auto* memo = captionLabel(tr("&Memo:"), page);
    memo->setBuddy(m_bankingMemo);
    m_bankingForm->addRow(memo, m_bankingMemo);
    m_bankingCategory = new ZuNSComboBoxPlus(page);
    m_bankingCategory->setObjectName(u"bankingCategoryText"_s);
    // The category list is a store owned by the window; the box is given its address, so the two
    // work on the same list.
    m_bankingCategory->setStore(&m_categories);
    auto* category = captionLabel(tr("&Category:"), page);
    category->setBuddy(m_bankingCategory);
    m_bankingForm->addRow(category, m_bankingCategory);
    m_bankingNumber = lineField(u"bankingNumberText"_s, page);
    m_numberLabel = captionLabel(tr("&Number:"), page, u"bankingNumberLabel"_s);
    m_numberLabel->setBuddy(m_bankingNumber);
    m_bankingForm->addRow(m_numberLabel, m_bankingNumber);
    m_addInstructionForAmountButton =
        button(u"addInstructionForAmountButton"_s, tr("Add New Instruction For This &Amount…"), page);
    m_addInstructionForAmountButton->setToolTip(
        tr("Give transactions of this description and this amount a description and category of their own"));
    // No `followWalk` here: when the converter reports that it waits for a new instruction, the
    // `onWaiting` handler hides the window.
    connect(m_addInstructionForAmountButton, &QPushButton::clicked, this,
            [this] { m_converter.addInstructionForAmount(); });
    m_bankingForm->addRow(QString(), m_addInstructionForAmountButton);
    return page;
}

QWidget* InvestmentWindow::buildButtons()
{
    QWidget* row = nullptr;
    // Comes first because it also sets `row`, the parent of the buttons below.
    QHBoxLayout* layout = buttonRow(this, row);
    layout->addWidget(helpButtonFor(u"investHelpButton"_s, u"InvestmentWindow"_s, row));
    // Pushes the buttons to the right, leaving Help alone on the left.
    layout->addStretch(1);

    m_backButton = button(u"investBackButton"_s, tr("&Back"), row);
    m_backButton->setToolTip(tr("Go back to the transaction before this one"));
    connect(m_backButton, &QPushButton::clicked, this, [this] {
        m_converter.back();
        followWalk();
    });
    m_skipButton = button(u"investSkipButton"_s, tr("S&kip"), row);
    m_skipButton->setToolTip(tr("Leave this transaction out of the output"));
    connect(m_skipButton, &QPushButton::clicked, this, [this] {
        m_converter.skipTransaction();
        followWalk();
    });
    m_alwaysSkipButton = button(u"investAlwaysSkipButton"_s, tr("&Always Skip"), row);
    m_alwaysSkipButton->setToolTip(tr("Leave every transaction of this type out, now and later"));
    connect(m_alwaysSkipButton, &QPushButton::clicked, this, [this] {
        m_converter.alwaysSkipTransactionType();
        followWalk();
    });
    auto* skipRemaining = button(u"investSkipRemainingButton"_s, tr("Skip &Remaining"), row);
    skipRemaining->setToolTip(tr("Leave this and every later transaction out, and finish the output"));
    connect(skipRemaining, &QPushButton::clicked, this, [this] {
        // Ends the walk rather than moving to the next question, so `followWalk` normally finds
        // nothing to wait for.
        m_converter.skipRemaining();
        followWalk();
    });
    auto* cancel = button(u"investCancelButton"_s, tr("Cancel"), row);
    cancel->setToolTip(tr("Stop processing the transactions (Esc)"));
    // Goes through `reject`, as Esc and the window's close box do in a QDialog, so that each of
    // them cancels in the same way.
    connect(cancel, &QPushButton::clicked, this, &InvestmentWindow::reject);
    m_okButton = button(u"investOKButton"_s, tr("OK"), row);
    // Return presses the default button; while OK is disabled, it does nothing.
    m_okButton->setDefault(true);
    connect(m_okButton, &QPushButton::clicked, this, &InvestmentWindow::accept);
    // The order here is the order from left to right.
    for (QPushButton* b : {m_backButton, m_skipButton, m_alwaysSkipButton, skipRemaining, cancel, m_okButton})
        layout->addWidget(b);
    cancelOnCommandPeriod(this);
    return row;
}

// ---- Showing ----

void InvestmentWindow::fitHeight()
{
    // As tall as the contents need at the width the window has: the wrapped prompts take the
    // lines they take at that width, not at the width their size hint guesses.
    if (QLayout* box = layout())
        box->activate();
    // The window is widened when its contents ask for more but not narrowed: at 500 wide with a
    // hint of 540 it becomes 540, while at 700 it stays 700, and the height is then measured for
    // that width.
    const int width = std::max(this->width(), sizeHint().width());
    // Contents without wrapped text have no height for a width, so the plain hint serves instead.
    const int height = layout() && layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width)
                                                                 : sizeHint().height();
    // The height may shrink as well as grow, for example after a change to a page with fewer rows,
    // but not below the minimum the layout allows.
    resize(width, std::max(height, minimumSizeHint().height()));
}

void InvestmentWindow::show(const InvestmentWindowState& state)
{
    // False when the call comes from within a slot that set the flag, such as a date step. The
    // values are then rendered and nothing else: moving the focus would pull the user away from
    // the field being typed in.
    const bool fresh = !m_rendering;
    render(state);
    if (!fresh)
        return;
    // Fitted before showing so that the window does not open at an old size, and again afterwards,
    // since size hints can change once the widgets are really shown.
    fitHeight();
    // Named in full because this class's own `show` takes a state and hides the one it inherits.
    QDialog::show();
    fitHeight();
    raise();
    activateWindow();
    switch (state.view) {
    case View::Type:
        // The caret at the end of the type text, which the user may shorten; Tab leads on to
        // the type menu.
        focus(m_typeField, false);
        break;
    case View::AlwaysSkip:
        focus(m_skipTypeField, false);
        break;
    case View::Security:
        focus(m_securityCombo, false);
        break;
    case View::Investment:
        focus(m_investmentMemo, true);
        break;
    case View::Banking:
        focus(m_bankingMemo, true);
        break;
    default:
        // The pages for a transaction that cannot be defined and for a missing field have nothing
        // to type in, so the focus goes to Skip.
        focus(m_skipButton, false);
        break;
    }
}

void InvestmentWindow::render(const InvestmentWindowState& state)
{
    // A switch or the stepper changed only the values above: what was typed below stays.
    const bool fillFields = !m_rendering;
    // Must come after `fillFields` has been read, or that would be false each time and no field
    // would ever be filled. A nested call puts back true, not false, so the outer slot keeps its
    // protection.
    const QScopedValueRollback rendering(m_rendering, true);
    // Stored before any control is set, because `updateTypeControls`, called below, and later
    // `accept` go by this copy and not by the argument.
    m_state = state;
    // In this wait the window only asks for a confirmation, so it supplies what the state may
    // lack: a title if there is none, and an OK button that is shown and enabled with the extract
    // title.
    const bool noInstruction = m_converter.waiting() == InvestmentQIF::Waiting::NoInstruction;
    setWindowTitle(state.windowTitle.isEmpty() && noInstruction ? investtext::confirmTitle
                                                                : state.windowTitle);

    setText(m_dateText, state.dateText);
    m_dateStepper->setVisible(state.dateStepperShown);
    setText(m_typeText, state.typeText);
    m_redefineTypeButton->setVisible(state.redefineTypeShown);
    setText(m_securityText, state.securityText);
    // The row first: showing it shows everything in it.
    const bool security = state.securityShown && !state.securityText.isEmpty();
    m_valueForm->setRowVisible(m_securityLabel, security);
    m_redefineSecurityButton->setVisible(security && state.redefineSecurityShown);
    // Text and visibility go together, so a hidden row does not keep the value of the transaction
    // before. The label identifies the row for the form.
    const auto row = [this](QLabel* label, QLabel* value, bool shown, const QString& text) {
        setText(value, text);
        m_valueForm->setRowVisible(label, shown);
    };
    row(m_amountLabel, m_amountText, state.amountShown, state.amountText);
    row(m_sharesLabel, m_sharesText, state.sharesShown, state.sharesText);
    row(m_priceLabel, m_priceText, state.priceShown, state.priceText);
    row(m_commissionLabel, m_commissionText, state.commissionShown, state.commissionText);
    // `setChecked` does not send `clicked`, so this does not go back to the converter as an
    // answer.
    m_adjustSharesSwitch->setChecked(state.adjustSharesSwitch);
    // The row also stays while the switch is on. If it went with the commission, a user who had
    // switched it on might have no way to switch it off.
    m_valueForm->setRowVisible(m_adjustSharesSwitch, state.commissionShown || state.adjustSharesSwitch);
    m_assumeDollarSwitch->setChecked(state.assumeDollarSwitch);
    // The switch answers the type question only; later views keep the type's own price.
    m_valueForm->setRowVisible(m_assumeDollarSwitch, state.assumeDollarShown && state.view == View::Type);

    QString prompt;
    // Chooses the page, and the window prompt where the view has one. For the other views the
    // prompt stays empty and its label is hidden below, so it leaves no gap.
    switch (state.view) {
    case View::Type:
        prompt = tr("Tallyfox does not know this type of transaction. Choose how your finance program should "
                    "record it; the type is remembered for every transaction whose type begins with the type "
                    "text.");
        m_views->setCurrentWidget(m_typePage);
        break;
    case View::CannotDefine:
        prompt =
            tr("This transaction has neither an amount nor shares, so it cannot be given a type. Skip it, "
               "or edit the input to give it the missing values.");
        m_views->setCurrentWidget(m_cannotDefinePage);
        break;
    case View::AlwaysSkip:
        prompt = tr("Every transaction whose type begins with the type text below will be left out without a "
                    "question, now and in later conversions.");
        m_views->setCurrentWidget(m_alwaysSkipPage);
        break;
    case View::Security:
        prompt = tr("Tallyfox does not know which of your securities this is. Choose or type the name your "
                    "finance program uses; it is remembered for this name or symbol.");
        m_views->setCurrentWidget(m_securityPage);
        break;
    case View::MissingField:
        // This text depends on the transaction, so it comes with the state and goes into the
        // page's own label rather than the window prompt.
        setText(m_missingFieldPrompt, state.prompt);
        m_views->setCurrentWidget(m_missingFieldPage);
        break;
    case View::Investment:
        m_views->setCurrentWidget(m_investmentPage);
        break;
    case View::Banking:
    case View::None:
        // A state without a view shows the banking page too.
        m_views->setCurrentWidget(m_bankingPage);
        break;
    }
    // The stack's size hints follow the current page, and a layout keeps old hints until it is
    // told that they changed.
    m_views->updateGeometry();
    setText(m_windowPrompt, prompt);
    m_windowPrompt->setVisible(!prompt.isEmpty());

    // Skipped for a date step or a switch. Anything here would overwrite what the user has typed,
    // chosen or switched since the question was put.
    if (fillFields) {
        setText(m_typeField, state.editableTypeText);
        // Empties the model but keeps it in place, so the cast on the next line still holds. The
        // entries are then added in the order of the state, which is what ties entry i to tag i in
        // `updateTypeControls`.
        m_typeMenu->clear();
        auto* model = static_cast<QStandardItemModel*>(m_typeMenu->model());
        for (const QString& item : state.typeMenuItems)
            model->appendRow(new QStandardItem(item));
        // Entry 0 does not count as a type there, so OK stays off until the user picks another
        // one.
        m_typeMenu->setCurrentIndex(0);
        // The slot of this switch returns at once during a render, so the field that belongs to it
        // is cleared and hidden here by hand.
        m_assumeSecuritySwitch->setChecked(false);
        m_assumedSecurityField->clear();
        m_assumedSecurityField->hide();
        setText(m_skipTypeField, state.editableTypeText);
        // Done for its own view only, as the list is not needed in the others.
        if (state.view == View::Security) {
            // A list of one offers that one, but the field starts empty: the user says.
            m_securityCombo->setNumberOfVisibleItems(10, true);
            m_securityCombo->setText(QString());
        }
        setText(m_investmentMemo, state.memo);
        // The tooltip shows a text that is too long for the field.
        m_investmentMemo->setToolTip(state.memo);
        setText(m_bankingDescription, state.description);
        m_bankingDescription->setToolTip(state.description);
        setText(m_bankingMemo, state.memo);
        // The category is set whatever the view; it is read only when `accept` does not find the
        // investment view.
        m_bankingCategory->setText(state.category);
        setText(m_bankingNumber, state.number);
    }
    m_bankingForm->setRowVisible(m_numberLabel, state.numberShown);
    m_bankingForm->setRowVisible(m_addInstructionForAmountButton, state.instructionActionsShown);
    m_addInstructionForAmountButton->setEnabled(state.addInstructionForAmountEnabled);

    m_okButton->setVisible(state.okShown || noInstruction);
    m_okButton->setText(noInstruction || state.okTitle.isEmpty() ? investtext::extractButton : state.okTitle);
    // For a security, a name in the field is enough. After a fresh question the field has just
    // been emptied, so the state decides; after a date step the name typed so far keeps OK on.
    m_okButton->setEnabled(state.okEnabled || noInstruction ||
                           (state.view == View::Security && !m_securityCombo->text().isEmpty()));
    // Built from the button's text, so it has to follow the line that sets the title.
    m_okButton->setToolTip(m_okButton->text() + tr(" (Return)"));
    m_backButton->setVisible(state.backShown);
    m_backButton->setEnabled(state.backEnabled);
    m_skipButton->setVisible(state.skipButtonsShown);
    m_alwaysSkipButton->setVisible(state.skipButtonsShown);
    // Replaces the OK state set just above: in the type view it depends on the menu and the
    // assumed security, not on the state. Moved up, it would be overwritten.
    if (state.view == View::Type)
        updateTypeControls();
    // A row that came or went (the commission, a switch) changes the height the window needs.
    if (isVisible())
        fitHeight();
}

// Called after an answer. It never shows the window, since that is left to `onWaiting`; it hides
// it when the walk is over or the converter waits for nothing.
void InvestmentWindow::followWalk()
{
    if (!m_converter.walking() || m_converter.waiting() == InvestmentQIF::Waiting::Nothing)
        hide();
}

// Collects the type page as it stands, with nothing checked. The position is -1 for an empty menu,
// and the security text is passed along even when the switch is off, so `assumeSecurity` has to be
// looked at first.
InvestmentQIF::TypeAnswer InvestmentWindow::typeAnswer() const
{
    InvestmentQIF::TypeAnswer answer;
    answer.menuPosition = m_typeMenu->currentIndex();
    answer.typeText = m_typeField->text();
    answer.assumeSecurity = m_assumeSecuritySwitch->isChecked();
    answer.assumedSecurity = m_assumedSecurityField->text();
    return answer;
}

void InvestmentWindow::updateTypeControls()
{
    // In another view this would set OK by fields that are not shown, and could turn off a button
    // that `render` has just turned on.
    if (m_state.view != View::Type)
        return;
    const InvestmentQIF::TypeAnswer answer = typeAnswer();
    auto* model = static_cast<QStandardItemModel*>(m_typeMenu->model());
    // Entries and tags are paired by position, and the loop ends with the shorter list: with 5
    // entries and 4 tags, the last entry is left as it is.
    for (int i = 0; i < model->rowCount() && i < m_state.typeMenuTags.size(); ++i)
        model->item(i)->setEnabled(m_converter.typeItemEnabled(m_state.typeMenuTags.at(i), answer));
    const int at = m_typeMenu->currentIndex();
    // The current entry is tested again, as the loop above may just have disabled it. Position 0
    // is not a type, and -1 means an empty menu.
    const bool chosen = at > 0 && at < model->rowCount() && model->item(at)->isEnabled();
    // With entry 3 chosen and enabled and the security switch on, an empty security field still
    // gives false; its first character gives true.
    const bool ready = chosen && (!answer.assumeSecurity || !answer.assumedSecurity.isEmpty());
    m_okButton->setEnabled(ready);
    m_useTypeButton->setEnabled(ready);
}

// ---- Answers ----

void InvestmentWindow::accept()
{
    // `accept` can be called without a click on the button, so the button's own conditions are
    // tested again. While the edit sheet is open, the values may be about to change and no answer
    // is taken.
    if (!m_okButton->isVisible() || !m_okButton->isEnabled() || m_editSheet)
        return;
    const bool noInstruction = m_converter.waiting() == InvestmentQIF::Waiting::NoInstruction;
    InvestmentQIF::ConfirmedFields fields;
    // Just the fields of the page in use are read; for an investment the description, category and
    // number stay empty. In the type, security and skip views the fields are collected but not
    // used.
    if (m_state.view == View::Investment) {
        fields.memo = m_investmentMemo->text();
    } else {
        fields.description = m_bankingDescription->text();
        fields.memo = m_bankingMemo->text();
        fields.category = m_bankingCategory->text();
        fields.number = m_bankingNumber->text();
    }
    // Tested before the view, because such a transaction goes to `passCashTransaction` whichever
    // page is shown.
    if (noInstruction) {
        m_converter.passCashTransaction(fields);
    } else {
        switch (m_state.view) {
        case View::Type:
            m_converter.defineType(typeAnswer());
            break;
        case View::Security:
            m_converter.defineSecurity(m_securityCombo->text());
            break;
        case View::AlwaysSkip:
            m_converter.confirmAlwaysSkip(m_skipTypeField->text());
            break;
        default:
            // Takes the investment and banking views, where the fields are the answer, and the
            // views without a case of their own.
            m_converter.extract(fields);
            break;
        }
    }
    followWalk();
}

void InvestmentWindow::reject()
{
    // The walk must not end under an open edit sheet, which would still send its values when it
    // closes.
    if (m_editSheet)
        return;
    // The base class's `reject` is not called, so the dialog sends no `finished`; hiding is left
    // to `followWalk` or to `onEnded`.
    m_converter.cancel();
    followWalk();
}

void InvestmentWindow::openEditSheet()
{
    if (m_editSheet)
        return;
    // The sheet starts from the values the converter holds as read from the input, and is told
    // whether the date may change at all.
    m_editSheet = new InvestmentEditSheet(m_converter.originalValues(), m_converter.dateCanChange(), this);
    // The member is cleared first, since `accept` and `reject` do nothing while it is set. The
    // sheet itself is deleted only when control is back in the event loop, because this runs
    // inside its own signal; until then its values can still be read.
    connect(m_editSheet, &QDialog::finished, this, [this](int result) {
        InvestmentEditSheet* sheet = m_editSheet;
        m_editSheet = nullptr;
        sheet->deleteLater();
        if (result == QDialog::Accepted) {
            // Unlike the switches, this does not set `m_rendering`: a state reported now counts as
            // a fresh question, and the entry fields are filled anew.
            m_converter.editInput(sheet->values());
            followWalk();
        }
    });
    // Returns at once; the result arrives in the `finished` handler above.
    m_editSheet->open();
}

// ---- The edit-input sheet ----

InvestmentEditSheet::InvestmentEditSheet(const InvestmentQIF::EditedValues& original, bool dateCanChange,
                                         QWidget* parent)
    : QDialog(parent), m_original(original), m_dateCanChange(dateCanChange)
{
    setObjectName(u"editInputSheet"_s);
    setWindowTitle(tr("Edit Input"));
    // Blocks the investment window only, not the rest of the program.
    setWindowModality(Qt::WindowModal);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 12);
    auto* hint =
        new QLabel(tr("Correct the values read from the input. The input file itself is not changed."), this);
    hint->setWordWrap(true);
    layout->addWidget(hint);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->addWidget(new QLabel(tr("<b>Use</b>"), this), 0, 1);
    grid->addWidget(new QLabel(tr("<b>Read from the input</b>"), this), 0, 2);
    // The order of these rows is a contract: `values` maps the fields to its targets by position,
    // and `revert` takes the first seven. A row added or moved here needs the same change there.
    // The member pointers let one loop read each value.
    const struct {
        const char* caption;
        const char* outlet;
        QString InvestmentQIF::EditedValues::*value;
    } rows[] = {
        {QT_TR_NOOP("&Date:"), "editDate", &InvestmentQIF::EditedValues::date},
        {QT_TR_NOOP("&Type:"), "editType", &InvestmentQIF::EditedValues::type},
        {QT_TR_NOOP("&Security:"), "editSecurity", &InvestmentQIF::EditedValues::security},
        {QT_TR_NOOP("S&ymbol:"), "editSymbol", &InvestmentQIF::EditedValues::symbol},
        {QT_TR_NOOP("&Amount:"), "editAmount", &InvestmentQIF::EditedValues::amount},
        {QT_TR_NOOP("S&hares:"), "editShares", &InvestmentQIF::EditedValues::shares},
        {QT_TR_NOOP("&Price:"), "editPrice", &InvestmentQIF::EditedValues::price},
        {QT_TR_NOOP("&Memo:"), "editMemo", &InvestmentQIF::EditedValues::memo},
        {QT_TR_NOOP("D&escription:"), "editDescription", &InvestmentQIF::EditedValues::description},
        {QT_TR_NOOP("&Category:"), "editCategory", &InvestmentQIF::EditedValues::category},
        {QT_TR_NOOP("Check &number:"), "editCheck", &InvestmentQIF::EditedValues::check},
    };
    int line = 1;
    for (const auto& r : rows) {
        auto* field = new QLineEdit(original.*(r.value), this);
        field->setObjectName(QString::fromLatin1(r.outlet));
        field->setMinimumWidth(200);
        // The captions in the table are only marked for translation; they are looked up here.
        auto* caption = new QLabel(tr(r.caption), this);
        caption->setBuddy(field);
        const bool isDate = r.value == &InvestmentQIF::EditedValues::date;
        // A fixed date shows this note in place of its value, next to a field that is hidden
        // below.
        auto* originalText =
            new QLabel(isDate && !dateCanChange ? tr("(Can't Change)") : original.*(r.value), this);
        originalText->setObjectName(QString::fromLatin1(r.outlet) + u"Original"_s);
        originalText->setTextInteractionFlags(Qt::TextSelectableByMouse);
        grid->addWidget(caption, line, 0);
        grid->addWidget(field, line, 1);
        grid->addWidget(originalText, line, 2);
        field->setVisible(!isDate || dateCanChange);
        // The hidden date field is added as well, so that the positions stay the same whether or
        // not the date can change.
        m_fields.append(field);
        ++line;
    }
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    QPushButton* revertButton = buttons->addButton(tr("&Revert"), QDialogButtonBox::ResetRole);
    revertButton->setObjectName(u"editRevertButton"_s);
    revertButton->setToolTip(tr("Put back the date, type, security, symbol and numbers read from the input"));
    buttons->button(QDialogButtonBox::Ok)->setObjectName(u"editOKButton"_s);
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(u"editCancelButton"_s);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(revertButton, &QPushButton::clicked, this, &InvestmentEditSheet::revert);
    layout->addWidget(buttons);
    for (QLineEdit* field : m_fields) {
        // `isVisible` would be false for each field here, as the sheet is not on screen yet;
        // `isVisibleTo` tells whether the field will show with it. The focus goes to the date, or
        // to the type when the date is hidden.
        if (field->isVisibleTo(this)) {
            field->setFocus();
            break;
        }
    }
}

InvestmentQIF::EditedValues InvestmentEditSheet::values() const
{
    InvestmentQIF::EditedValues v;
    // In the order of the rows in the constructor: field 0 is the date, field 10 the check number.
    // There must be at least as many targets as fields.
    QString* targets[] = {&v.date,  &v.type, &v.security,    &v.symbol,   &v.amount, &v.shares,
                          &v.price, &v.memo, &v.description, &v.category, &v.check};
    for (qsizetype i = 0; i < m_fields.size(); ++i)
        *targets[i] = m_fields.at(i)->text();
    // A date that cannot change is returned as it came, whatever the hidden field holds.
    if (!m_dateCanChange)
        v.date = m_original.date;
    return v;
}

void InvestmentEditSheet::revert()
{
    // The first seven rows only, date to price. Memo, description, category and check number keep
    // what was typed, and the sheet stays open.
    const QString originals[] = {m_original.date,   m_original.type,   m_original.security, m_original.symbol,
                                 m_original.amount, m_original.shares, m_original.price};
    for (qsizetype i = 0; i < qsizetype(std::size(originals)); ++i)
        m_fields.at(i)->setText(originals[i]);
}

} // namespace tallyfox

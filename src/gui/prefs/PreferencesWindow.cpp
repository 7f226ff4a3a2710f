/*
 * Builds the modal preferences dialog as four tabs and moves its contents to and from a
 * PreferencesState, leaving the meaning of the values to PreferencesDialog. The constructor
 * creates the controls and files the check boxes and menus under their outlet names; render()
 * writes a state into them and collect() reads one back. In between, the pending values are held
 * by the widgets themselves. A click on a linked control collects the state, lets the logic change
 * it and renders the result, while OK collects once more and hands the state over. The pages must
 * be built before signals are connected or a state is rendered, because both look the controls up.
 */
#include "gui/prefs/PreferencesWindow.h"

#include "gui/widgets/HelpButton.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tallyfox {

namespace {

using State = PreferencesState;

QGroupBox* group(const QString& title, QWidget* parent)
{
    auto* box = new QGroupBox(title, parent);
    box->setFlat(false);
    return box;
}

// A quieter line of explanation under a control, indented to the control's text.
QLabel* hint(const QString& text, QWidget* parent, int indent)
{
    auto* label = new QLabel(text, parent);
    // Plain text keeps Qt from guessing that a hint is rich text and interpreting characters in it
    // as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setContentsMargins(indent, 0, 0, 2);
    QFont font = label->font();
    // The size follows the label's own font instead of being fixed: a 10 point font gives a 9
    // point hint.
    font.setPointSizeF(font.pointSizeF() * 0.9);
    label->setFont(font);
    return label;
}

// The indent of a check box's text from its left edge.
int checkBoxTextIndent(const QWidget* widget)
{
    const QStyle* style = widget->style();
    // Both widths are asked of the widget's style, so the indent follows the platform's look. An
    // indicator 16 pixels wide with a spacing of 6 gives an indent of 22.
    return style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, widget) +
           style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, widget);
}

// Passing the page to the layout's constructor installs the layout on it, so a page can have this
// called only once. The page then owns the layout.
QVBoxLayout* pageLayout(QWidget* page)
{
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(12);
    return layout;
}

QVBoxLayout* groupLayout(QGroupBox* box)
{
    auto* layout = new QVBoxLayout(box);
    layout->setSpacing(6);
    return layout;
}

// For groups of labelled fields. The fields stay at their natural width here; a group whose fields
// should fill the row has to change the growth policy afterwards, as the description and memo
// group does.
QFormLayout* formLayout(QGroupBox* box)
{
    auto* layout = new QFormLayout(box);
    layout->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    layout->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    layout->setHorizontalSpacing(12);
    layout->setVerticalSpacing(6);
    return layout;
}

} // namespace

// The window lives on the stack for one run, and it holds `logic` by reference, so `logic` has to
// outlive the call. The answer is true only when the dialog was closed through accept().
bool PreferencesWindow::display(QWidget* parent, PreferencesDialog& logic)
{
    PreferencesWindow window(logic, parent);
    // The constructor leaves the controls without values, so the state must be rendered before
    // exec() shows them to the user.
    window.render(logic.display());
    window.raise();
    window.activateWindow();
    return window.exec() == QDialog::Accepted;
}

PreferencesWindow::PreferencesWindow(PreferencesDialog& logic, QWidget* parent)
    : QDialog(parent), m_logic(logic)
{
    setObjectName(u"preferencesWindow"_s);
    setWindowTitle(tr("Preferences"));
    setModal(true);

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(u"preferencesView"_s);
    m_tabs->setDocumentMode(false);
    // Each builder also fills the lookup tables and sets the group and field pointers as a side
    // effect. The connections further down and render() depend on all four having run.
    m_tabs->addTab(buildGeneralPage(), tr("General"));
    m_tabs->addTab(buildInstructionsPage(), tr("Instructions"));
    m_tabs->addTab(buildOutputPage(), tr("Output"));
    m_tabs->addTab(buildInvestmentsPage(), tr("Investments"));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    QPushButton* okButton = buttons->button(QDialogButtonBox::Ok);
    okButton->setObjectName(u"okButton"_s);
    // Makes Enter press OK when no other button takes the key.
    okButton->setDefault(true);
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(u"cancelButton"_s);
    // The box's signals go to this class's overrides, which tell the logic about the outcome
    // before the dialog closes.
    connect(buttons, &QDialogButtonBox::accepted, this, &PreferencesWindow::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &PreferencesWindow::reject);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(12);
    layout->addWidget(m_tabs);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addWidget(helpButtonFor(u"preferencesHelpButton"_s, u"Preferences"_s, this));
    // The stretch of 1 gives the button box all the width the help button leaves, so OK and Cancel
    // keep their usual place in the row.
    buttonRow->addWidget(buttons, 1);
    layout->addLayout(buttonRow);

    // The linked controls: only the user's clicks reach the logic (the signals below are not
    // sent when render() sets a control).
    connect(m_checkBoxes.value(u"append"_s), &QCheckBox::clicked, this,
            [this](bool on) { linkedControlChanged([this, on](State& s) { m_logic.append(s, on); }); });
    // The two QIF date boxes, on the General and Output pages, each have their own handler. The
    // logic changes the collected state and the render that follows updates whatever it changed,
    // so neither handler touches the other box directly.
    connect(m_checkBoxes.value(u"europeanDates"_s), &QCheckBox::clicked, this, [this](bool on) {
        linkedControlChanged([on](State& s) { PreferencesDialog::europeanDates(s, on); });
    });
    connect(m_checkBoxes.value(u"secondQIFEuropeanDates"_s), &QCheckBox::clicked, this, [this](bool on) {
        linkedControlChanged([on](State& s) { PreferencesDialog::secondQIFEuropeanDates(s, on); });
    });
    // The id that arrives is the tag given to the radio button when the Instructions page was
    // built, that is, its position in the list of titles.
    connect(m_categoryRadioButtons, &QButtonGroup::idClicked, this, [this](int tag) {
        linkedControlChanged([tag](State& s) { PreferencesDialog::categoriesRadioChanged(s, tag); });
    });
}

// The outlet name serves as both object name and lookup key, so it must be unique among the check
// boxes: a second box under the same name would replace the first in the table, and render() and
// collect() would no longer reach the first one.
QCheckBox* PreferencesWindow::checkBox(const QString& outlet, const QString& title, QWidget* parent)
{
    auto* box = new QCheckBox(title, parent);
    box->setObjectName(outlet);
    m_checkBoxes.insert(outlet, box);
    return box;
}

// Menus have a table of their own, separate from the check boxes. A state holds the position of
// the chosen item and not its text, so the order of `items` is part of the meaning of the stored
// value, while the wording can be translated freely.
QComboBox* PreferencesWindow::menu(const QString& outlet, const QStringList& items, QWidget* parent)
{
    auto* popup = new QComboBox(parent);
    popup->setObjectName(outlet);
    popup->addItems(items);
    m_menus.insert(outlet, popup);
    return popup;
}

// Both limits are included, so there are maximum - minimum + 1 items. The value exchanged with the
// state is the item's index, not the number it shows: were the limits 2 and 5, the items would be
// 2, 3, 4 and 5, and index 1 would show 3.
QComboBox* PreferencesWindow::precisionMenu(const QString& outlet, QWidget* parent)
{
    QStringList items;
    for (int precision = State::minimumPrecision; precision <= State::maximumPrecision; ++precision)
        items.append(QString::number(precision));
    return menu(outlet, items, parent);
}

// Unlike check boxes and menus, text fields go into no lookup table; the caller must keep the
// pointer for render() and collect() to use.
QLineEdit* PreferencesWindow::textField(const QString& outlet, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(outlet);
    field->setMinimumWidth(220);
    return field;
}

QWidget* PreferencesWindow::buildGeneralPage()
{
    auto* page = new QWidget(this);
    QVBoxLayout* layout = pageLayout(page);

    QGroupBox* reading = group(tr("Reading input"), page);
    QVBoxLayout* readingLayout = groupLayout(reading);
    readingLayout->addWidget(checkBox(u"runAutomatically"_s,
                                      tr("Start converting as soon as an input is read (when not appending)"),
                                      reading));
    readingLayout->addWidget(checkBox(u"qifConfirmAllTransactions"_s,
                                      tr("Confirm every transaction read from QIF and OFX files"), reading));
    readingLayout->addWidget(
        checkBox(u"textConfirmAllTransactions"_s, tr("Confirm every transaction read from text"), reading));
    readingLayout->addWidget(
        checkBox(u"europeanDates"_s, tr("Read dates in QIF files as day before month"), reading));
    readingLayout->addWidget(
        checkBox(u"useOFXTRNTYPE"_s, tr("Keep the OFX transaction type with each transaction"), reading));
    readingLayout->addWidget(
        checkBox(u"formatFirstMatch"_s,
                 tr("When several input formats match, use the one whose match text comes first"), reading));
    layout->addWidget(reading);

    QGroupBox* appending = group(tr("Output file"), page);
    QVBoxLayout* appendingLayout = groupLayout(appending);
    appendingLayout->addWidget(
        checkBox(u"append"_s, tr("Add the output to the end of an existing output file"), appending));
    QCheckBox* showAll = checkBox(u"showAllAccountNames"_s, tr("Offer all accounts"), appending);
    const int indent = checkBoxTextIndent(showAll);
    // The second box belongs to the first: indent it under the first one's text.
    auto* showAllRow = new QHBoxLayout;
    showAllRow->setContentsMargins(indent, 0, 0, 0);
    showAllRow->addWidget(showAll);
    showAllRow->addStretch(1);
    appendingLayout->addLayout(showAllRow);
    // The help text takes two indents because its box is already moved in by one. With an indent
    // of 22 the box starts at 22 and its text at 44, which is where the help starts as well.
    m_showAllAccountNamesHelp =
        hint(tr("The account menu lists every account, not only those of the input's account type. "
                "Available when appending."),
             appending, 2 * indent);
    m_showAllAccountNamesHelp->setObjectName(u"showAllAccountNamesHelp"_s);
    appendingLayout->addWidget(m_showAllAccountNamesHelp);
    layout->addWidget(appending);

    QGroupBox* cancelling = group(tr("When a conversion is cancelled"), page);
    cancelling->setObjectName(u"cancelRadioBox"_s);
    QVBoxLayout* cancellingLayout = groupLayout(cancelling);
    m_cancelRadioButtons = new QButtonGroup(this);
    m_cancelRadioButtons->setObjectName(u"cancelRadioButtons"_s);
    const QStringList cancelTitles{tr("Just stop"), tr("Save the rest to finish later"), tr("Ask each time")};
    for (int row = 0; row < cancelTitles.size(); ++row) {
        auto* radio = new QRadioButton(cancelTitles.at(row), cancelling);
        radio->setObjectName(u"cancelRadio%1"_s.arg(row));
        // The row is given as the button's id, and it is the value that the state carries. Without
        // an explicit id QButtonGroup would assign negative ones, and render() would find no
        // button for row 0, 1 or 2. Inserting a title in the middle would shift the meaning of the
        // later values.
        m_cancelRadioButtons->addButton(radio, row);
        cancellingLayout->addWidget(radio);
    }
    layout->addWidget(cancelling);

    QGroupBox* updates = group(tr("Updates"), page);
    updates->setObjectName(u"checkForUpdatesBox"_s);
    QVBoxLayout* updatesLayout = groupLayout(updates);
    updatesLayout->addWidget(
        checkBox(u"checkForUpdates"_s, tr("Check for program updates automatically"), updates));
    layout->addWidget(updates);
    // Hidden until a state asks for it: render() shows the group when `checkForUpdatesShown` is
    // set. The explicit hide() is also what collect() detects through isHidden().
    updates->hide();
    m_updates = updates;

    // The stretch takes up the spare height, so the groups stay together at the top when another
    // page makes the window taller.
    layout->addStretch(1);
    return page;
}

QWidget* PreferencesWindow::buildInstructionsPage()
{
    auto* page = new QWidget(this);
    QVBoxLayout* layout = pageLayout(page);

    QGroupBox* matching = group(tr("Matching instructions"), page);
    QVBoxLayout* matchingLayout = groupLayout(matching);
    auto* matchRow = new QHBoxLayout;
    auto* matchLabel = new QLabel(tr("Match instructions on:"), matching);
    QComboBox* matchMenu = menu(u"descriptionMemoMatchPopup"_s,
                                {tr("The description only"), tr("The description, then the memo"),
                                 tr("The memo, then the description")},
                                matching);
    // A form layout ties a label to its field by itself; in this hand-made row the link has to be
    // set explicitly.
    matchLabel->setBuddy(matchMenu);
    matchRow->addWidget(matchLabel);
    matchRow->addWidget(matchMenu);
    matchRow->addStretch(1);
    matchingLayout->addLayout(matchRow);
    matchingLayout->addWidget(
        checkBox(u"longestMatch"_s,
                 tr("When several instructions match, use the longest match (else the first)"), matching));
    matchingLayout->addWidget(
        checkBox(u"matchDescriptionWithContains"_s,
                 tr("New instructions match descriptions that contain their text (else that start with it)"),
                 matching));
    layout->addWidget(matching);

    QGroupBox* descriptions = group(tr("Descriptions"), page);
    QVBoxLayout* descriptionsLayout = groupLayout(descriptions);
    descriptionsLayout->addWidget(
        checkBox(u"treatMemoAsDescription"_s, tr("Take an empty description from the memo"), descriptions));
    descriptionsLayout->addWidget(checkBox(u"leaveBlankDescriptionsBlank"_s,
                                           tr("Leave an empty description empty instead of writing "
                                              "\u201CNO DESCRIPTION\u201D"),
                                           descriptions));
    descriptionsLayout->addWidget(checkBox(
        u"initialCaps"_s, tr("Start each word of descriptions and memos with a capital"), descriptions));
    layout->addWidget(descriptions);

    QGroupBox* categories = group(tr("Categories"), page);
    categories->setObjectName(u"categoryRadioBox"_s);
    QVBoxLayout* categoriesLayout = groupLayout(categories);
    m_categoryRadioButtons = new QButtonGroup(this);
    m_categoryRadioButtons->setObjectName(u"categoryRadioButtons"_s);
    const QStringList categoryTitles{
        tr("Add categories from the instructions"),
        tr("Choose the instructions by the category in the input"),
        tr("Keep a category that the input has; otherwise take it from the instructions"),
        tr("Do not add categories (just convert)"),
    };
    for (int tag = 0; tag < categoryTitles.size(); ++tag) {
        auto* radio = new QRadioButton(categoryTitles.at(tag), categories);
        radio->setObjectName(u"categoryRadio%1"_s.arg(tag));
        // As with the cancel choices, the position is the id. Here it is also what
        // categoriesRadioChanged() receives, so the order of the titles must agree with the
        // logic's reading of the tags.
        m_categoryRadioButtons->addButton(radio, tag);
        categoriesLayout->addWidget(radio);
    }
    QCheckBox* update = checkBox(u"updateCategoryWhenDescriptionChanged"_s,
                                 tr("Look the instruction up again when a description is edited while "
                                    "confirming"),
                                 categories);
    auto* updateRow = new QHBoxLayout;
    // Under the first choice, to which it belongs.
    updateRow->setContentsMargins(checkBoxTextIndent(update), 4, 0, 0);
    updateRow->addWidget(update);
    categoriesLayout->addLayout(updateRow);
    layout->addWidget(categories);

    layout->addStretch(1);
    return page;
}

QWidget* PreferencesWindow::buildOutputPage()
{
    auto* page = new QWidget(this);
    QVBoxLayout* layout = pageLayout(page);

    QGroupBox* numbers = group(tr("Dates and amounts"), page);
    QVBoxLayout* numbersLayout = groupLayout(numbers);
    numbersLayout->addWidget(
        checkBox(u"outputEuropeanDates"_s, tr("Write and show dates day before month"), numbers));
    // Worded like the `europeanDates` box on the General page but registered under a separate
    // outlet name, since one name can lead to one box only.
    numbersLayout->addWidget(
        checkBox(u"secondQIFEuropeanDates"_s, tr("Read dates in QIF files as day before month"), numbers));
    numbersLayout->addWidget(
        checkBox(u"outputEuropeanAmounts"_s, tr("Write and enter amounts with a decimal comma"), numbers));
    auto* precisionRow = new QHBoxLayout;
    auto* precisionLabel = new QLabel(tr("Decimals of bank and credit-card amounts:"), numbers);
    QComboBox* bccPrecision = precisionMenu(u"bccAmountsPrecision"_s, numbers);
    precisionLabel->setBuddy(bccPrecision);
    precisionRow->addWidget(precisionLabel);
    precisionRow->addWidget(bccPrecision);
    precisionRow->addStretch(1);
    numbersLayout->addLayout(precisionRow);
    layout->addWidget(numbers);

    QGroupBox* qif = group(tr("QIF output"), page);
    QVBoxLayout* qifLayout = groupLayout(qif);
    qifLayout->addWidget(checkBox(u"outputDashDates"_s, tr("Write dates with dashes (12-31-2024)"), qif));
    qifLayout->addWidget(
        checkBox(u"removeLongNumber"_s, tr("Leave out check numbers of six or more characters"), qif));
    layout->addWidget(qif);

    QGroupBox* cleared = group(tr("Mark written transactions as cleared"), page);
    QFormLayout* clearedLayout = formLayout(cleared);
    // The four menus share one list, so an index means the same status in each: 0 is no marking, 1
    // cleared and 2 not cleared.
    const QStringList clearedItems{tr("No marking"), tr("Cleared"), tr("Not cleared")};
    clearedLayout->addRow(tr("Bank:"), menu(u"clearedStatusBankTransactions"_s, clearedItems, cleared));
    clearedLayout->addRow(tr("Credit card:"),
                          menu(u"clearedStatusCreditCardTransactions"_s, clearedItems, cleared));
    clearedLayout->addRow(tr("Investment:"),
                          menu(u"clearedStatusInvestmentTransactions"_s, clearedItems, cleared));
    clearedLayout->addRow(tr("Unknown account type:"),
                          menu(u"clearedStatusUnknownTransactions"_s, clearedItems, cleared));
    layout->addWidget(cleared);

    QGroupBox* texts = group(tr("Written description and memo"), page);
    QFormLayout* textsLayout = formLayout(texts);
    // Replaces the policy set by formLayout(), so that the two text fields widen with the window.
    textsLayout->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    m_descriptionOutput = textField(u"descriptionOutput"_s, texts);
    m_memoOutput = textField(u"memoOutput"_s, texts);
    textsLayout->addRow(tr("Description:"), m_descriptionOutput);
    textsLayout->addRow(tr("Memo:"), m_memoOutput);
    // A row added without a label spans both columns, which gives the wrapped hint the full width
    // of the group.
    textsLayout->addRow(
        hint(tr("%d stands for the transaction's description and %m for its memo."), texts, 0));
    layout->addWidget(texts);

    QGroupBox* encoding = group(tr("Text encoding"), page);
    QFormLayout* encodingLayout = formLayout(encoding);
    // The items come from the logic, which also supplies the index that render() selects, so this
    // page does not need to know the encodings or their order.
    encodingLayout->addRow(
        tr("Output text encoding:"),
        menu(u"outputTextEncoding"_s, PreferencesDialog::outputTextEncodingItems(), encoding));
    encodingLayout->addRow(
        hint(tr("The input's own writes every character as the input holds it. A character "
                "the chosen encoding cannot hold is named, and nothing is written."),
             encoding, 0));
    layout->addWidget(encoding);

    layout->addStretch(1);
    return page;
}

QWidget* PreferencesWindow::buildInvestmentsPage()
{
    auto* page = new QWidget(this);
    QVBoxLayout* layout = pageLayout(page);

    QGroupBox* types = group(tr("Transaction types"), page);
    QVBoxLayout* typesLayout = groupLayout(types);
    QCheckBox* quicken =
        checkBox(u"quicken2003"_s, tr("Use the transaction types of Quicken 2003 and later"), types);
    typesLayout->addWidget(quicken);
    typesLayout->addWidget(
        hint(tr("Cash actions such as deposits, withdrawals and fees in investment accounts."), types,
             checkBoxTextIndent(quicken)));
    layout->addWidget(types);

    QGroupBox* decimals = group(tr("Decimals shown"), page);
    QFormLayout* decimalsLayout = formLayout(decimals);
    decimalsLayout->addRow(
        hint(tr("Used when investment transactions are shown for confirmation."), decimals, 0));
    decimalsLayout->addRow(tr("Amounts:"), precisionMenu(u"amountsPrecision"_s, decimals));
    decimalsLayout->addRow(tr("Shares:"), precisionMenu(u"sharesPrecision"_s, decimals));
    decimalsLayout->addRow(tr("Prices:"), precisionMenu(u"pricesPrecision"_s, decimals));
    layout->addWidget(decimals);

    layout->addStretch(1);
    return page;
}

// Overwrites the value and the enabled flag of the controls, so edits not yet collected are lost
// unless `state` already contains them. A new control needs a matching read in collect(), or its
// value never reaches the logic.
void PreferencesWindow::render(const PreferencesState& state)
{
    const auto showBox = [this](const QString& outlet, const CheckBoxControl& control) {
        // An outlet that no page registered yields a null pointer here, and the next line would
        // dereference it. Every name in the logic's tables therefore needs a control built under
        // exactly that name.
        QCheckBox* box = m_checkBoxes.value(outlet);
        box->setChecked(control.value);
        box->setEnabled(control.enabled);
    };
    const auto showMenu = [this](const QString& outlet, const MenuControl& control) {
        QComboBox* popup = m_menus.value(outlet);
        // An index with no item leaves the menu without a choice, and collect() then reads it back
        // as -1.
        popup->setCurrentIndex(control.value);
        popup->setEnabled(control.enabled);
    };
    const auto showGroup = [](QButtonGroup* radios, const MenuControl& control) {
        // A value with no matching button is skipped and the earlier choice stays. With nothing
        // chosen yet, checkedId() gives -1, and rendering that -1 again changes nothing.
        if (QAbstractButton* radio = radios->button(control.value))
            radio->setChecked(true);
        for (QAbstractButton* radio : radios->buttons())
            radio->setEnabled(control.enabled);
    };
    const auto showText = [](QLineEdit* field, const TextFieldControl& control) {
        field->setText(control.value);
        field->setEnabled(control.enabled);
    };

    // Each table entry pairs an outlet name with a pointer to a member of the state, so
    // `state.*box.control` picks the field belonging to that box. collect() walks the same tables,
    // which keeps both directions in step.
    for (const OptionCheckBox& box : PreferencesDialog::optionCheckBoxes())
        showBox(box.outlet, state.*box.control);
    showBox(u"secondQIFEuropeanDates"_s, state.secondQIFEuropeanDates);
    showBox(u"checkForUpdates"_s, state.checkForUpdates);
    m_updates->setVisible(state.checkForUpdatesShown);
    // Grey is the look of a disabled label in the current palette.
    m_showAllAccountNamesHelp->setEnabled(state.showAllAccountNamesHelp == HelpTextColour::Black);

    for (const ClearedStatusMenu& menu : PreferencesDialog::clearedStatusMenus())
        showMenu(menu.outlet, state.*menu.control);
    for (const PrecisionMenu& menu : PreferencesDialog::precisionMenus())
        showMenu(menu.outlet, state.*menu.control);
    showMenu(u"descriptionMemoMatchPopup"_s, state.descriptionMemoMatchPopup);
    showMenu(u"outputTextEncoding"_s, state.outputTextEncoding);

    showGroup(m_categoryRadioButtons, state.categoryRadioButtons);
    showGroup(m_cancelRadioButtons, state.cancelRadioButtons);
    showText(m_descriptionOutput, state.descriptionOutput);
    showText(m_memoOutput, state.memoOutput);
}

// Starts from a new State, not from the one last rendered. A field that is not filled in below
// therefore keeps its default value, whatever it held when the window opened.
PreferencesState PreferencesWindow::collect() const
{
    State state;
    const auto readBox = [this](const QString& outlet, CheckBoxControl& control) {
        const QCheckBox* box = m_checkBoxes.value(outlet);
        // isEnabled() is also false when a parent widget is disabled. Disabling a whole group or
        // page would thus be recorded in each control inside it, and the next render() would make
        // it permanent there.
        control = {box->isChecked(), box->isEnabled()};
    };
    const auto readMenu = [this](const QString& outlet, MenuControl& control) {
        const QComboBox* popup = m_menus.value(outlet);
        control = {popup->currentIndex(), popup->isEnabled()};
    };
    const auto readGroup = [](const QButtonGroup* radios, MenuControl& control) {
        control.value = radios->checkedId();
        const QList<QAbstractButton*> buttons = radios->buttons();
        // One button can answer for the group because render() enables or disables them all alike.
        // An empty group counts as enabled.
        control.enabled = buttons.isEmpty() || buttons.first()->isEnabled();
    };
    const auto readText = [](const QLineEdit* field, TextFieldControl& control) {
        control = {field->text(), field->isEnabled()};
    };

    for (const OptionCheckBox& box : PreferencesDialog::optionCheckBoxes())
        readBox(box.outlet, state.*box.control);
    readBox(u"secondQIFEuropeanDates"_s, state.secondQIFEuropeanDates);
    readBox(u"checkForUpdates"_s, state.checkForUpdates);
    // isVisible() would not do: it is false for anything on a tab that is not in front. A click on
    // the Output page would then collect false, and render() would hide the group on the General
    // page for good.
    state.checkForUpdatesShown = !m_updates->isHidden();
    // The colour is not stored anywhere else; it is recovered from the enabled flag that render()
    // set.
    state.showAllAccountNamesHelp =
        m_showAllAccountNamesHelp->isEnabled() ? HelpTextColour::Black : HelpTextColour::Grey;

    for (const ClearedStatusMenu& menu : PreferencesDialog::clearedStatusMenus())
        readMenu(menu.outlet, state.*menu.control);
    for (const PrecisionMenu& menu : PreferencesDialog::precisionMenus())
        readMenu(menu.outlet, state.*menu.control);
    readMenu(u"descriptionMemoMatchPopup"_s, state.descriptionMemoMatchPopup);
    readMenu(u"outputTextEncoding"_s, state.outputTextEncoding);

    readGroup(m_categoryRadioButtons, state.categoryRadioButtons);
    readGroup(m_cancelRadioButtons, state.cancelRadioButtons);
    readText(m_descriptionOutput, state.descriptionOutput);
    readText(m_memoOutput, state.memoOutput);
    return state;
}

// The click has already changed its control by the time this runs, so collect() sees the new
// value. It also picks up what is pending elsewhere: a memo text typed before ticking `append` is
// collected, passed through `change` and written back.
void PreferencesWindow::linkedControlChanged(const std::function<void(PreferencesState&)>& change)
{
    PreferencesState state = collect();
    change(state);
    render(state);
}

void PreferencesWindow::accept()
{
    // The state is collected and handed over while the dialog is still open; QDialog::accept()
    // then ends exec() and makes display() answer true.
    m_logic.ok(collect());
    QDialog::accept();
}

// Escape and the window's close button arrive here too, so the logic hears of those as a cancel.
// The contents of the controls are not collected.
void PreferencesWindow::reject()
{
    m_logic.cancel();
    QDialog::reject();
}

} // namespace tallyfox

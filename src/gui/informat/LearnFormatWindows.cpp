/*
 * Puts the state of a FormatLearning dialogue on screen as three application-modal windows and
 * hands the user's answers back to it. LearnFormatWindows registers as the presenter; its show()
 * hides the windows not wanted, brings up the one the state names and calls that window's
 * render(). Switches, radio buttons and typed text go to the dialogue as they change, while text
 * selections are read when OK is pressed. Rendering sets the controls without setting off those
 * handlers, so state flows one way and user actions the other. Cancel, Escape and closing a window
 * all end in reject(), which only tells the dialogue.
 */
#include "gui/informat/LearnFormatWindows.h"

#include "core/informat/FormatLearning.h"
#include "gui/informat/SampleTable.h"
#include "gui/widgets/HelpButton.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tallyfox {

namespace {

QPushButton* button(const QString& objectName, const QString& title, QWidget* parent)
{
    auto* pushButton = new QPushButton(title, parent);
    pushButton->setObjectName(objectName);
    // Push buttons in a QDialog are auto-default, so the focused one would take over Return. With
    // that off, only the button given setDefault(true) answers it.
    pushButton->setAutoDefault(false);
    return pushButton;
}

QLabel* explanation(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

// Covers both the main Return key and the keypad's Enter. The type is checked before the cast,
// since event filters pass in events of every kind.
bool isReturn(const QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<const QKeyEvent*>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

void present(QDialog* window, const QString& title)
{
    window->setWindowTitle(title);
    // A window already up gets only its new title. Raising and activating it on every state change
    // would disturb the user in the middle of an answer.
    if (!window->isVisible()) {
        window->show();
        window->raise();
        window->activateWindow();
    }
}

} // namespace

// ---- The sample's text views ----

SampleTextView::SampleTextView(const QString& objectName, QWidget* parent) : QObject(parent)
{
    m_view = new QPlainTextEdit(parent);
    m_view->setObjectName(objectName);
    m_view->setReadOnly(true);
    m_view->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_view->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_view->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
}

// Rebuilds the view and its position map only when the text changes, but sets the selection and
// scroll position on each call. For "a\r\nb" the view holds "a\nb" and m_source becomes 0, 1, 3,
// 4: one entry for each shown character, then the text's size for the position after the last one.
void SampleTextView::show(const QString& text, TextSelection selection)
{
    // m_text starts out empty, so a first call with an empty text would look unchanged. The empty
    // map gives that case away, because a built map holds at least the end entry.
    if (text != m_text || m_source.isEmpty()) {
        m_text = text;
        QString shown;
        shown.reserve(text.size());
        m_source.clear();
        m_source.reserve(text.size() + 1);
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text.at(i);
            if (c == u'\r') {
                shown += u'\n';
                // A line end is recorded at its "\r", so the "\n" of a pair has no entry of its
                // own and the next shown character maps past both.
                m_source.append(i);
                if (i + 1 < text.size() && text.at(i + 1) == u'\n')
                    ++i; // "\r\n" is one line end
                continue;
            }
            shown += c;
            m_source.append(i);
        }
        // A selection's end may lie behind the last character; this entry gives that position a
        // place in the sample too.
        m_source.append(text.size());
        m_view->setPlainText(shown);
    }
    // A new cursor stands at position 0 with nothing selected, so a selection of length 0 clears
    // the one before.
    QTextCursor cursor(m_view->document());
    if (selection.length > 0) {
        // The shown position of each end.
        const auto shownAt = [this](qsizetype source) {
            // The map rises strictly, which the binary search depends on. With 0, 1, 3, 4 the
            // sample position 3 is found at shown position 2; position 2, the "\n" of a pair, has
            // no entry and also moves on to 2.
            const auto found = std::lower_bound(m_source.cbegin(), m_source.cend(), source);
            return int(found - m_source.cbegin());
        };
        cursor.setPosition(shownAt(selection.start));
        cursor.setPosition(shownAt(selection.start + selection.length), QTextCursor::KeepAnchor);
    }
    m_view->setTextCursor(cursor);
    // Comes after setTextCursor(), which may scroll to bring the cursor into view.
    m_view->verticalScrollBar()->setValue(0);
    m_view->horizontalScrollBar()->setValue(0);
}

// The reverse of the lookup in show(), by index. Positions outside the map are clamped to its
// ends, and before the first show() the answer is 0.
qsizetype SampleTextView::sourcePosition(qsizetype shown) const
{
    if (m_source.isEmpty())
        return 0;
    return m_source.at(std::clamp<qsizetype>(shown, 0, m_source.size() - 1));
}

// Both ends are mapped before the length is taken, so the length counts sample characters. In
// "a\r\nb", selecting just the shown line break (1 to 2) gives start 1 and length 2, both
// characters of the pair. Without a selection the length is 0.
TextSelection SampleTextView::selection() const
{
    const QTextCursor cursor = m_view->textCursor();
    const qsizetype start = sourcePosition(cursor.selectionStart());
    const qsizetype end = sourcePosition(cursor.selectionEnd());
    return {start, end - start};
}

// ---- The first window ----

LearnFirstWindow::LearnFirstWindow(FormatLearning& dialogue, QWidget* parent)
    : QDialog(parent), m_dialogue(dialogue)
{
    setObjectName(u"window1"_s);
    setWindowModality(Qt::ApplicationModal);
    resize(760, 640);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(explanation(
        tr("Tallyfox learns to read text of this layout from a few answers about this sample. First "
           "select, in the upper view, a piece of text that every text of this layout holds (its column "
           "headings, for example): the layout is recognised by it from now on. Then select, in the lower "
           "view, one transaction's date, exactly the date and no blank around it."),
        this));
    layout->addWidget(new QLabel(tr("Text that identifies the layout:"), this));
    m_match = new SampleTextView(u"match"_s, this);
    layout->addWidget(m_match->widget(), 1);
    layout->addWidget(new QLabel(tr("The date of a transaction:"), this));
    m_date = new SampleTextView(u"date"_s, this);
    layout->addWidget(m_date->widget(), 1);

    auto* typeBox = new QGroupBox(tr("The transactions are from"), this);
    auto* typeLayout = new QHBoxLayout(typeBox);
    m_type = new QButtonGroup(this);
    m_type->setObjectName(u"type"_s);
    const QList<std::pair<int, QString>> types{{learning::bankTag, tr("a bank account")},
                                               {learning::creditCardTag, tr("a credit card")},
                                               {learning::investmentTag, tr("an investment account")}};
    // Looked up by tag, not by the order in which the buttons appear, so the names must stay in
    // the order of the tag values.
    const QStringList names{u"typeInvestment"_s, u"typeBank"_s, u"typeCreditCard"_s};
    for (const auto& [tag, title] : types) {
        auto* cell = new QRadioButton(title, typeBox);
        cell->setObjectName(names.value(tag));
        m_type->addButton(cell, tag);
        typeLayout->addWidget(cell);
    }
    typeLayout->addStretch();
    layout->addWidget(typeBox);
    m_europeanDates = new QCheckBox(tr("Dates are written day first (31/12/2024)"), this);
    m_europeanDates->setObjectName(u"europeanDatesSwitch"_s);
    layout->addWidget(m_europeanDates);
    m_firstLine = new QCheckBox(tr("The text begins with a transaction's date"), this);
    m_firstLine->setObjectName(u"firstLineStartsWithTransactionDateSwitch"_s);
    layout->addWidget(m_firstLine);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(helpButtonFor(u"learnHelpButton1"_s, u"LearnDate"_s, this));
    buttons->addStretch();
    QPushButton* cancel = button(u"cancelButton1"_s, tr("Cancel"), this);
    QPushButton* ok = button(u"okButton1"_s, tr("OK"), this);
    ok->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    layout->addLayout(buttons);

    // The clicked signals are used rather than toggled because setChecked() does not emit them;
    // otherwise render() would send the state it shows back to the dialogue as new choices.
    connect(m_type, &QButtonGroup::idClicked, this, [this](int tag) { m_dialogue.selectType(tag); });
    connect(m_europeanDates, &QCheckBox::clicked, this, [this](bool on) { m_dialogue.setEuropeanDates(on); });
    connect(m_firstLine, &QCheckBox::clicked, this,
            [this](bool on) { m_dialogue.setFirstLineStartsWithTransactionDate(on); });
    connect(cancel, &QPushButton::clicked, this, &LearnFirstWindow::reject);
    connect(ok, &QPushButton::clicked, this, &LearnFirstWindow::ok);
    // Key presses go to the text view that has the focus, so the window has to watch both views
    // for Return to work as OK there.
    m_match->widget()->installEventFilter(this);
    m_date->widget()->installEventFilter(this);
}

void LearnFirstWindow::render(const FormatLearningState& state)
{
    const LearnFirstWindowState& first = state.first;
    // A new sample is shown from its top with the proposed match; after Back the selections
    // stay as the user left them.
    const bool fresh = state.run != m_run;
    // m_run starts at 0, so the first sample counts as new only if its run number is something
    // else. Later renders of the same run, such as after a switch is clicked, leave texts,
    // selections and focus alone.
    m_run = state.run;
    if (fresh) {
        m_match->show(first.match, first.matchSelection);
        m_date->show(first.date);
    }
    // button() answers null for a tag that no radio button has; the present choice then stays.
    if (QAbstractButton* cell = m_type->button(first.typeTag))
        cell->setChecked(true);
    m_europeanDates->setChecked(first.europeanDatesSwitch);
    m_firstLine->setChecked(first.firstLineStartsWithTransactionDateSwitch);
    if (fresh)
        m_date->widget()->setFocus();
}

// Reads both selections only now, in the sample's positions. The views do not report selection
// changes, so the dialogue first learns of them here.
void LearnFirstWindow::ok()
{
    m_dialogue.ok1(m_match->selection(), m_date->selection());
}

// Stands in for QDialog's own reject(), which would hide the window. Here the window stays up
// until the presenter hides it, through close() or by showing another.
void LearnFirstWindow::reject()
{
    m_dialogue.cancel();
}

bool LearnFirstWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (isReturn(event)) {
        // Returning true keeps the key from the text view and from the default button, so one key
        // press answers once.
        ok();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// ---- The second window ----

LearnSecondWindow::LearnSecondWindow(FormatLearning& dialogue, QWidget* parent)
    : QDialog(parent), m_dialogue(dialogue)
{
    setObjectName(u"window2"_s);
    setWindowModality(Qt::ApplicationModal);
    resize(860, 600);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(explanation(
        tr("Each row of the table is one transaction of the sample. Choose how its fields are separated "
           "until every column holds one kind of value: dates, descriptions, amounts."),
        this));
    m_table = new SampleTable(u"table2"_s, this);
    // The columns have no titles yet.
    m_table->horizontalHeader()->hide();
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Watched for its size: the dialogue is told the table's width through eventFilter().
    m_table->installEventFilter(this);
    layout->addWidget(m_table, 1);

    auto* fieldsBox = new QGroupBox(tr("Fields are separated by"), this);
    auto* grid = new QGridLayout(fieldsBox);
    m_fields = new QButtonGroup(this);
    m_fields->setObjectName(u"fields"_s);
    // In the order a reader looks for them; the tags are the stored choices'.
    const QList<std::pair<int, QString>> choices{
        {separatortag::csv, tr("Commas (CSV)")},
        {separatortag::ssv, tr("Semicolons")},
        {separatortag::tabsOnly, tr("Tabs only")},
        {separatortag::multipleBlanks, tr("Two or more blanks")},
        {separatortag::columns, tr("Tabs and line ends")},
        {separatortag::count, tr("Tabs and line ends, several as one")},
        {separatortag::columnsAtDistance, tr("Tabs and line ends, dates where the selected one is")},
        {separatortag::initialBlanks, tr("Line ends where the indentation changes")},
    };
    for (qsizetype i = 0; i < choices.size(); ++i) {
        auto* cell = new QRadioButton(choices.at(i).second, fieldsBox);
        // The name carries the tag and not the place in the list, so reordering the choices does
        // not rename the buttons.
        cell->setObjectName(u"fieldsTag%1"_s.arg(choices.at(i).first));
        m_fields->addButton(cell, choices.at(i).first);
        // Fills the grid column by column, four rows to each: choice 5 (counted from 0) lands in
        // row 1 of column 1.
        grid->addWidget(cell, int(i % 4), int(i / 4));
    }
    layout->addWidget(fieldsBox);
    m_oneTransactionPerLine = new QCheckBox(tr("Each line is one transaction"), this);
    m_oneTransactionPerLine->setObjectName(u"oneTransactionPerLineSwitch"_s);
    layout->addWidget(m_oneTransactionPerLine);
    m_nonUScharacters = new QCheckBox(tr("Letters with accents (é, ü, å) are part of the text"), this);
    m_nonUScharacters->setObjectName(u"nonUScharactersSwitch"_s);
    layout->addWidget(m_nonUScharacters);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(helpButtonFor(u"learnHelpButton2"_s, u"LearnSeparator"_s, this));
    buttons->addStretch();
    QPushButton* back = button(u"backButton2"_s, tr("Back"), this);
    QPushButton* cancel = button(u"cancelButton2"_s, tr("Cancel"), this);
    QPushButton* ok = button(u"okButton2"_s, tr("OK"), this);
    ok->setDefault(true);
    buttons->addWidget(back);
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    layout->addLayout(buttons);

    connect(m_fields, &QButtonGroup::idClicked, this, [this](int tag) { m_dialogue.selectSeparator(tag); });
    connect(m_oneTransactionPerLine, &QCheckBox::clicked, this,
            [this](bool on) { m_dialogue.setOneTransactionPerLine(on); });
    connect(m_nonUScharacters, &QCheckBox::clicked, this,
            [this](bool on) { m_dialogue.setNonUScharacters(on); });
    connect(back, &QPushButton::clicked, this, [this] { m_dialogue.back(); });
    connect(cancel, &QPushButton::clicked, this, &LearnSecondWindow::reject);
    connect(ok, &QPushButton::clicked, this, [this] { m_dialogue.ok2(); });
}

void LearnSecondWindow::render(const FormatLearningState& state)
{
    if (QAbstractButton* cell = m_fields->button(state.second.fieldsTag))
        cell->setChecked(true);
    m_oneTransactionPerLine->setChecked(state.second.oneTransactionPerLineSwitch);
    m_nonUScharacters->setChecked(state.second.nonUScharactersSwitch);
    m_table->render(state.table);
    // The row is selected after the table has been rendered, since it must exist by then. A
    // negative row or an empty table selects nothing.
    if (state.table.selectedRow >= 0 && m_table->model()->rowCount() > 0)
        m_table->selectRow(int(state.table.selectedRow));
}

void LearnSecondWindow::reject()
{
    m_dialogue.cancel();
}

bool LearnSecondWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Only observes: the event goes on to the base class, and the table still handles its own
    // resize.
    if (watched == m_table && event->type() == QEvent::Resize)
        m_dialogue.setSampleTableWidth(m_table->width());
    return QDialog::eventFilter(watched, event);
}

// ---- The third window ----

LearnThirdWindow::LearnThirdWindow(FormatLearning& dialogue, QWidget* parent)
    : QDialog(parent), m_dialogue(dialogue)
{
    setObjectName(u"window3"_s);
    setWindowModality(Qt::ApplicationModal);
    resize(860, 600);
    auto* layout = new QVBoxLayout(this);
    m_prompt = new QLabel(this);
    m_prompt->setObjectName(u"prompt3"_s);
    m_prompt->setWordWrap(true);
    // Keeps the table below from moving when a short question follows one that wraps onto a second
    // line.
    m_prompt->setMinimumHeight(3 * m_prompt->fontMetrics().height());
    m_prompt->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QFont promptFont = m_prompt->font();
    promptFont.setPointSizeF(promptFont.pointSizeF() * 1.15);
    m_prompt->setFont(promptFont);
    layout->addWidget(m_prompt);

    m_table = new SampleTable(u"table3"_s, this);
    m_table->setSelectionBehavior(QAbstractItemView::SelectColumns);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(m_table, 1);

    auto* security = new QHBoxLayout;
    m_securityLabel = new QLabel(tr("Security:"), this);
    m_securityLabel->setObjectName(u"securityLabel"_s);
    m_securityText = new QLineEdit(this);
    m_securityText->setObjectName(u"securityText"_s);
    security->addWidget(m_securityLabel);
    security->addWidget(m_securityText, 1);
    layout->addLayout(security);
    m_proposalHint = explanation(QString(), this);
    m_proposalHint->setObjectName(u"proposalHint"_s);
    layout->addWidget(m_proposalHint);
    m_fieldMatchStatus = new QLabel(this);
    m_fieldMatchStatus->setObjectName(u"fieldMatchStatus"_s);
    // Plain text, so that characters such as "<" in the labels are shown and not read as markup.
    m_fieldMatchStatus->setTextFormat(Qt::PlainText);
    layout->addWidget(m_fieldMatchStatus);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(helpButtonFor(u"learnHelpButton3"_s, u"LearnQuestions"_s, this));
    buttons->addStretch();
    m_back = button(u"backButton3"_s, tr("Back"), this);
    QPushButton* cancel = button(u"cancelButton3"_s, tr("Cancel"), this);
    m_no = button(u"noButton"_s, tr("No"), this);
    m_yes = button(u"yesButton"_s, tr("Yes"), this);
    m_ok = button(u"okButton3"_s, tr("OK"), this);
    // No default button is set here; render() picks it anew for each state.
    for (QPushButton* b : {m_back, cancel, m_no, m_yes, m_ok})
        buttons->addWidget(b);
    layout->addLayout(buttons);

    // A click on a cell and a click on a column title arrive through different signals, and both
    // count as choosing that column.
    connect(m_table, &QAbstractItemView::clicked, this,
            [this](const QModelIndex& index) { columnClicked(index.column()); });
    connect(m_table->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &LearnThirdWindow::columnClicked);
    connect(m_securityText, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_dialogue.securityTextChanged(text); });
    connect(m_yes, &QPushButton::clicked, this, [this] { m_dialogue.yes(); });
    connect(m_no, &QPushButton::clicked, this, [this] { m_dialogue.no(); });
    connect(m_ok, &QPushButton::clicked, this, &LearnThirdWindow::ok);
    connect(m_back, &QPushButton::clicked, this, [this] { m_dialogue.back(); });
    connect(cancel, &QPushButton::clicked, this, &LearnThirdWindow::reject);
}

// Controls are updated on every call, but selection and focus only for a new question, meaning
// another prompt or a window that was hidden until now. Otherwise each letter typed into the
// security field could cost the user the focus or the selection.
void LearnThirdWindow::render(const FormatLearningState& state, bool shownNow)
{
    const LearnThirdWindowState& third = state.third;
    const bool newQuestion = third.prompt3 != m_shownPrompt || shownNow;
    m_shownPrompt = third.prompt3;
    m_expectingColumn = third.expectingColumnSelection;
    m_prompt->setText(third.prompt3);
    m_yes->setVisible(third.yesButton.visible);
    m_yes->setEnabled(third.yesButton.enabled);
    m_no->setVisible(third.noButton.visible);
    m_no->setEnabled(third.noButton.enabled);
    m_ok->setVisible(third.okButton3.visible);
    m_ok->setEnabled(third.okButton3.enabled);
    m_back->setEnabled(state.backEnabled);
    m_securityLabel->setVisible(third.securityLabel.visible);
    m_securityText->setVisible(third.securityText.visible);
    // setText() moves the cursor to the end, so it is skipped while the field already holds the
    // text; typing in the middle of a word would suffer otherwise.
    if (m_securityText->text() != third.securityText.text)
        m_securityText->setText(third.securityText.text);
    m_fieldMatchStatus->setText(third.fieldMatchStatus);
    m_table->render(state.table);
    // While a column is asked for, clicks choose columns; at other questions cells can be opened
    // so that text can be selected in them.
    m_table->setCellsEditable(!third.expectingColumnSelection);

    // Stays null when neither Yes nor No is the default and OK is hidden. Return then finds no
    // button to press and is dealt with in keyPressEvent().
    QPushButton* defaultButton = third.defaultButton == LearningDefaultButton::yes  ? m_yes
                                 : third.defaultButton == LearningDefaultButton::no ? m_no
                                 : third.okButton3.visible                          ? m_ok
                                                                                    : nullptr;
    for (QPushButton* b : {m_yes, m_no, m_ok})
        b->setDefault(b == defaultButton);
    // What the column headings propose, and how to take it.
    QString hint;
    // A proposed column comes before a proposed text, and both before a proposed Yes or No, so at
    // most one hint shows.
    if (third.proposedColumn >= 0)
        hint = tr("The column headings point to the selected column: press Return to take it, or click "
                  "another.");
    else if (!third.proposedText.isEmpty())
        hint = tr("The column's marks point to the selected text: press Return to take it, or select "
                  "another.");
    else if (third.defaultButton != LearningDefaultButton::ok)
        hint = tr("The column headings point to \"%1\": press Return to answer so.")
                   .arg(third.defaultButton == LearningDefaultButton::yes ? m_yes->text() : m_no->text());
    m_proposalHint->setText(hint);
    m_proposalHint->setVisible(!hint.isEmpty());
    if (!newQuestion)
        return;
    m_table->clearCellSelection();
    m_table->clearSelection();
    if (third.proposedColumn >= 0) {
        // Selecting the proposed column is what lets Return take it: ok() hands on whichever
        // column is selected.
        m_table->selectColumn(third.proposedColumn);
        m_table->scrollTo(m_table->model()->index(0, third.proposedColumn));
    }
    if (third.securityText.visible)
        m_securityText->setFocus();
    else if (defaultButton)
        defaultButton->setFocus();
    else
        m_table->setFocus();
    // Follows the focus changes above, which could otherwise take the focus away from the text
    // just selected.
    if (!third.proposedText.isEmpty())
        m_table->showTextSelected(third.proposedText);
}

// Clicks at other questions are ignored here, as they may only be meant to open a cell or select
// text.
void LearnThirdWindow::columnClicked(int column)
{
    if (m_expectingColumn)
        m_dialogue.chooseColumn(column);
}

// Hands on both the selected column and the text selected in a cell, whatever kind of question is
// open.
void LearnThirdWindow::ok()
{
    m_dialogue.ok3(m_table->selectedColumn(), m_table->cellSelection());
}

void LearnThirdWindow::reject()
{
    m_dialogue.cancel();
}

void LearnThirdWindow::keyPressEvent(QKeyEvent* event)
{
    // Return without a button to press answers a column question with the column selected:
    // none is said to be missing.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_expectingColumn &&
        !m_ok->isVisible()) {
        ok();
        return;
    }
    // The base class presses the default button on Return and calls reject() on Escape.
    QDialog::keyPressEvent(event);
}

// ---- The presenter ----

LearnFormatWindows::LearnFormatWindows(FormatLearning& dialogue, QWidget* parent) : m_dialogue(dialogue)
{
    m_first = new LearnFirstWindow(dialogue, parent);
    m_second = new LearnSecondWindow(dialogue, parent);
    m_third = new LearnThirdWindow(dialogue, parent);
    // Registered last, when all three windows exist, because the dialogue may call show() from
    // then on.
    m_dialogue.setPresenter(this);
}

LearnFormatWindows::~LearnFormatWindows()
{
    // Withdrawn before the windows go, so the dialogue cannot call a presenter half taken down.
    // The dialogue must still be alive here. A window its parent has already deleted leaves a null
    // QPointer, and deleting null does nothing.
    m_dialogue.setPresenter(nullptr);
    delete m_first;
    delete m_second;
    delete m_third;
}

// Answers null for `none`, and also for a window already deleted with its parent, so callers check
// the result.
QDialog* LearnFormatWindows::window(LearningWindow which) const
{
    switch (which) {
    case LearningWindow::first:
        return m_first;
    case LearningWindow::second:
        return m_second;
    case LearningWindow::third:
        return m_third;
    case LearningWindow::none:
        break;
    }
    return nullptr;
}

void LearnFormatWindows::show(const FormatLearningState& state)
{
    QDialog* shown = window(state.window);
    // Taken before present(), which makes the window visible. The third window needs it to treat a
    // question it returns to as new, even with the same prompt.
    const bool shownNow = shown && !shown->isVisible();
    // The window shown takes the place of the one before, as the dialogue goes on or back.
    for (QDialog* other :
         {window(LearningWindow::first), window(LearningWindow::second), window(LearningWindow::third)}) {
        // With no window to show, `shown` is null and every visible window is hidden.
        if (other && other != shown && other->isVisible())
            other->hide();
    }
    // Shown first, so that a proposed label can be selected in an open cell.
    if (shown)
        present(shown, state.windowTitle);
    switch (state.window) {
    case LearningWindow::first:
        if (m_first)
            m_first->render(state);
        break;
    case LearningWindow::second:
        if (m_second)
            m_second->render(state);
        break;
    case LearningWindow::third:
        if (m_third)
            m_third->render(state, shownNow);
        break;
    case LearningWindow::none:
        break;
    }
}

void LearnFormatWindows::close()
{
    for (QDialog* window :
         {static_cast<QDialog*>(m_first), static_cast<QDialog*>(m_second), static_cast<QDialog*>(m_third)}) {
        // hide() and not close(): closing a visible QDialog goes through reject(), which here
        // would cancel the dialogue. The windows are kept and can be shown again.
        if (window)
            window->hide();
    }
}

} // namespace tallyfox

#pragma once

#include "core/base/TextTable.h"
#include "core/ports/DialogControls.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace tallyfox {

// The three windows of the format-learning dialogue.
enum class LearningWindow {
    none,
    first,  // window1: the match text and a transaction date, the account type, two switches
    second, // window2: the separator choice over the sample table, two switches
    third,  // window3: the questions, answered on the sample table
};

// A selection in one of the first window's text views, in characters from the view's start.
struct TextSelection {
    qsizetype start = 0;
    qsizetype length = 0;

    bool operator==(const TextSelection&) const = default;
};

// Text selected inside one cell of the sample table: the row, the column, and the selection in
// the cell's text.
struct CellSelection {
    qsizetype row = -1;
    int column = -1;
    qsizetype start = 0;
    qsizetype length = 0;

    bool isEmpty() const { return row < 0 || column < 0 || length <= 0; }
    bool operator==(const CellSelection&) const = default;
};

// The sample table of the second and third windows: one row per sample transaction, its cells
// the fields' texts by column. `rows` shares its data with the engine's table; `revision`
// changes whenever the rows do, so a view rebuilds only then.
struct SampleTableState {
    TextTable rows;
    quint64 revision = 0;
    int shownColumns = 0; // the first columns, all of `columnWidth` points
    int columnWidth = 0;  // in whole points
    qsizetype selectedRow = -1;
    QStringList columnTitles; // the third window's titles: the fields given to each column

    bool operator==(const SampleTableState&) const = default;
};

// The first window: the whole sample (`match`), the sample from the line of its first date
// (`date`), the account type choice (`type`) and the two switches.
struct LearnFirstWindowState {
    QString match;
    QString date;
    QStringList typeTitles; // by tag: 0 "Investment", 1 "Bank", 2 "Credit Card"
    int typeTag = 1;
    bool europeanDatesSwitch = false;
    bool firstLineStartsWithTransactionDateSwitch = false;
    // What `match` shows selected when it opens: the header row, when the sample has one.
    TextSelection matchSelection;

    bool operator==(const LearnFirstWindowState&) const = default;
};

// The second window's controls: the separator choice (`fields`, tags 0 to 7) and two switches.
struct LearnSecondWindowState {
    int fieldsTag = 0;
    bool oneTransactionPerLineSwitch = false;
    bool nonUScharactersSwitch = false;

    bool operator==(const LearnSecondWindowState&) const = default;
};

// Which button Return presses in the third window.
enum class LearningDefaultButton { ok, yes, no };

// The third window: the question, its buttons, the assumed-security field, the status line of
// labels chosen so far, and the answer proposed from the sample's header row (shown selected, so
// that one key confirms it).
struct LearnThirdWindowState {
    QString prompt3;
    ButtonControl yesButton;
    ButtonControl noButton;
    ButtonControl okButton3;
    ViewControl securityLabel;
    TextControl securityText;
    QString fieldMatchStatus;
    bool expectingColumnSelection = false;
    int proposedColumn = -1;    // selected in the table; -1 for none
    CellSelection proposedText; // selected inside a cell for a label question
    LearningDefaultButton defaultButton = LearningDefaultButton::ok;

    bool operator==(const LearnThirdWindowState&) const = default;
};

// Everything the learning dialogue shows: which window, its title, and each window's controls.
struct FormatLearningState {
    LearningWindow window = LearningWindow::none;
    QString windowTitle;
    LearnFirstWindowState first;
    LearnSecondWindowState second;
    LearnThirdWindowState third;
    SampleTableState table;
    bool backEnabled = false; // Back does something: an earlier step is on the back stack
    int run = 0;              // counts the dialogue's starts: a new sample to show

    bool operator==(const FormatLearningState&) const = default;
};

// The learning dialogue's view: the desktop implements it with three windows, tests drive the
// dialogue directly. Every call returns at once; the view later calls the dialogue's actions
// with what the user selected, chose and typed.
class FormatLearningPresenter {
public:
    virtual ~FormatLearningPresenter() = default;
    // Shows `state.window` filled from the state, the other two off the screen.
    virtual void show(const FormatLearningState& state) = 0;
    // Takes the dialogue off the screen: it has ended.
    virtual void close() = 0;
};

} // namespace tallyfox

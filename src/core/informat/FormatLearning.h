#pragma once

#include "core/informat/Extract.h"
#include "core/informat/HeaderNames.h"
#include "core/ports/FormatLearningPort.h"
#include "core/ports/Ports.h"
#include "core/scan/FormatKeys.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace tallyfox {

// The learning dialogue's own words, the question lists' keys and the marks of the third
// window's column titles.
namespace learning {
inline const QString firstWindowTitle = QStringLiteral("Create Input Format: %@");
// The type's title, then the name.
inline const QString windowTitle = QStringLiteral("Create %@ Input Format: %@");

inline const QString badDateTitle = QStringLiteral("Bad Date");
inline const QString badDateAtStartText = QStringLiteral(
    "The text you selected starts at the beginning of the input text.  Please try again to select a date "
    "that starts a transaction, but not the start of the input text.  You can hit CANCEL to start over.");
inline const QString badDateNothingText = QStringLiteral(
    "You have not selected a date.  Please try again to select a date that starts a transaction.  If you "
    "cannot find a date by scrolling, then perhaps the input text does not contain transactions.  You can "
    "hit CANCEL to start over.");
inline const QString badDateNotJustADateText = QStringLiteral(
    "The text you selected does not appear to contain just a date.  Don't select any blanks around the "
    "date.  Please try again to select a date that starts a transaction.  If you cannot find a date by "
    "scrolling, then perhaps the input text does not contain transactions.  You can hit CANCEL to start "
    "over.");
inline const QString notEnoughTitle = QStringLiteral("Not Enough Transactions");
inline const QString notEnoughText = QStringLiteral(
    "The input text does not appear to contain at least 2 transactions.  Try again with at least 2 "
    "transactions.");
inline const QString noColumnSelectedTitle = QStringLiteral("No Column Selected");
inline const QString columnAlreadyUsedTitle = QStringLiteral("Column Already Used");
inline const QString columnAlreadyUsedText = QStringLiteral(
    "The column you selected is already used for \"%@\".  If that is wrong, you need to press CANCEL and "
    "start over.  Or, you can select a different column and proceed.");
inline const QString noTextSelectedTitle = QStringLiteral("No Text Selected");

// The mark of a column in which a label was chosen, and how it joins a field's name.
inline const QString labelMark = QStringLiteral("\u2B07\uFE0E");
inline const QString joinedTitles = QStringLiteral("%@ & %@");
// Between the labels of the status line.
inline const QString statusSeparator = QStringLiteral("  |  ");

// The column of commissions the investment questions ask for; the readers of this version do
// not read it.
inline const QString commission = QStringLiteral("Commission");

// The question lists in the information property list.
inline const QString bankCreditCardList = QStringLiteral("ZuExtractBankCreditCard");
inline const QString investmentList = QStringLiteral("ZuExtractInvestment");

// The keys of a question.
namespace question {
inline const QString prompt = QStringLiteral("Prompt");
inline const QString field = QStringLiteral("Field");
inline const QString fieldMatch = QStringLiteral("FieldMatch");
inline const QString error = QStringLiteral("Error");
inline const QString yes = QStringLiteral("Yes");
inline const QString no = QStringLiteral("No");
inline const QString invertAmount = QStringLiteral("InvertAmount");
inline const QString checkSharesOrPrice = QStringLiteral("CheckSharesOrPrice");
inline const QString checkSecurity = QStringLiteral("CheckSecurity");
inline const QString stop = QStringLiteral("Stop");
inline const QString done = QStringLiteral("Done");
} // namespace question

// The type choice's tags: 0 selects the investment questions, the others the bank and
// credit-card questions. Each title is the "FormatType" a learned format is stored with.
inline constexpr int investmentTag = 0;
inline constexpr int bankTag = 1;
inline constexpr int creditCardTag = 2;
QStringList typeTitles();
} // namespace learning

// A question list being asked: the questions and the position of the one asked.
struct QuestionListState {
    QVariantList questions;
    qsizetype index = 0;

    bool operator==(const QuestionListState&) const = default;
};

// What the learning dialogue needs from the session that starts it.
struct FormatLearningHost {
    // The investment choice checks that a securities list exists (it may inform the user);
    // false cancels the dialogue.
    std::function<bool()> checkSecurities;
    // The format of that name was stored: the session reads its text with it.
    std::function<void(const QString& name)> formatLearned;
    // The dialogue ended without a format (Cancel, or a question that stops): the session's
    // window comes back with its input format field.
    std::function<void()> abandoned;
};

// The format-learning dialogue: in three windows the user shows on a sample of text where a
// transaction's date is and what identifies the layout, chooses how fields are separated while
// watching a table of the sample's transactions, and answers the question list of the account
// type by clicking columns and selecting labels in cells. Each answer goes into a new input
// format, stored when the list says it is done; a back stack undoes one step at a time.
//
// It computes the whole FormatLearningState and hands it to its presenter; the view calls the
// actions below. Wrong selections are pointed out in sheets (the prompts' informational sheet);
// a sample without enough transactions ends the session with the information alert. Beyond the
// questions' own rules, a sample whose first lines name its columns (a header row) gets each
// question it can answer from them answered in advance: the answer shows selected, and the user
// confirms it with one key or gives another. The session creates one and starts it for text no
// stored format reads; main thread only.
class FormatLearning {
public:
    FormatLearning(Ports& ports, FormatLearningHost host);

    void setPresenter(FormatLearningPresenter* presenter) { m_presenter = presenter; }
    const FormatLearningState& state() const { return m_state; }
    bool running() const { return m_state.window != LearningWindow::none; }

    // Starts the dialogue on `text` (a NUL-terminated byte string in `encoding`, the session's
    // byte copy) for a format named `name`.
    void learnFromCString(const char* text, const QString& name,
                          TextEncoding encoding = TextEncoding::macRoman);

    // ---- The first window ----

    void selectType(int tag);
    void setEuropeanDates(bool on);
    void setFirstLineStartsWithTransactionDate(bool on);
    // OK: `match` and `date` are the selections in the two text views.
    void ok1(TextSelection match, TextSelection date);

    // ---- The second window ----

    void selectSeparator(int tag);
    void setOneTransactionPerLine(bool on);
    void setNonUScharacters(bool on);
    // The width of the view enclosing the sample table, in points; the columns share it.
    void setSampleTableWidth(double width);
    void ok2();

    // ---- The third window ----

    // OK, with the column selected in the table (-1 for none) and the text selected inside a
    // cell.
    void ok3(int selectedColumn, const CellSelection& selectedText = {});
    // A column was clicked: while a column question is shown it answers it.
    void chooseColumn(int column);
    void yes();
    void no();
    void securityTextChanged(const QString& text);

    // ---- Every window ----

    void back();
    void cancel();

    // ---- State, for tests ----

    const InputFormatRecord& format() const { return m_extract.format(); }
    const QVariantMap& currentQuestion() const { return m_currentQuestion; }
    qsizetype backStackSize() const { return m_backStack.size(); }
    // The separator guess of the first step, and the most pieces of one transaction.
    int guessedSeparator() const { return m_guessedSeparator; }
    qsizetype maxFieldCount() const { return m_maxFieldCount; }
    // The sample's header row as read with the chosen separator.
    const HeaderGuess& headerGuess() const { return m_header; }

private:
    struct BackEntry {
        InputFormatRecord format;
        LearningWindow window = LearningWindow::none;
        QString windowTitle;
        bool full = false; // a third-window step: the entries below are kept too
        QStringList columnTitles;
        QuestionListState currentQuestionsInfo;
        QVariantMap currentQuestion;
        QList<QuestionListState> questionsStack;
        QString fieldMatchStatus;
    };

    void show();
    void sheet(const QString& title, const QString& text);
    void pushBackEntry(bool full);
    void rebuildSampleTable();
    void readHeaderRow();
    QString typeTitle() const;

    // The question flow.
    void displayPrompt();
    void arrive();
    void nextQuestion();
    bool getNextQuestion();
    void goOn();
    void enterAnswerList(const QString& answer);
    void formatOK();
    void formatBad();
    void finish();
    void resetThirdWindowFlags();

    // Answers proposed from the header row.
    void proposeAnswer();
    std::optional<int> proposedColumnFor(const QString& fieldKey, const InputFormatRecord& format) const;
    CellSelection proposedTextFor(const QString& labelKey) const;
    int branchScore(const QVariantList& questions, InputFormatRecord format, int depth) const;
    bool columnFree(int column) const;
    LearningDefaultButton proposedInversion() const;

    Ports& m_ports;
    FormatLearningHost m_host;
    FormatLearningPresenter* m_presenter = nullptr;
    FormatLearningState m_state;

    Extract m_extract; // the sample, the format being learned and the sample table
    QString m_formatName;
    QByteArray m_sample;
    TextEncoding m_textEncoding = TextEncoding::macRoman; // of m_sample
    qsizetype m_dateViewStart = 0;                        // where the date view's text begins in the sample
    qsizetype m_dateStart = 0;                            // where the selected date begins in the sample
    int m_dateColumn = -1;                                // its field, with one transaction per line
    qint64 m_distanceFromNewline = 0;
    qsizetype m_maxFieldCount = 0;
    int m_guessedSeparator = 0;
    double m_tableWidth = 600;
    quint64 m_revision = 0;
    HeaderGuess m_header;
    qsizetype m_headerFirstRow = 0; // the sample table's row the header's rows start at

    QuestionListState m_extractBankCreditCard;
    QuestionListState m_extractInvestment;
    QuestionListState m_currentQuestionsInfo;
    QVariantMap m_currentQuestion;
    QList<QuestionListState> m_questionsStack;
    QList<BackEntry> m_backStack;
    bool m_expectingColumnSelection = false;
    bool m_doneAfterPrompt = false;
    bool m_saveAssumedSecurity = false;
    bool m_okButton3Enabled = true;
    QString m_currentFieldMatchStatusString;
};

} // namespace tallyfox

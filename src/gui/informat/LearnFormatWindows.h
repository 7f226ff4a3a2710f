#pragma once

#include "core/ports/FormatLearningPort.h"

#include <QDialog>
#include <QList>
#include <QPointer>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace tallyfox {

class FormatLearning;
class SampleTable;

// A text view of the sample: the text shown with every line end as one line break, and where
// each shown character stands in the sample, so that a selection is handed on in the sample's
// own positions ("\r\n" and a lone "\r" end a line as "\n" does).
class SampleTextView final : public QObject {
public:
    SampleTextView(const QString& objectName, QWidget* parent);

    QPlainTextEdit* widget() const { return m_view; }
    // Shows `text` (when it is not shown already) from its top, with `selection` selected.
    void show(const QString& text, TextSelection selection = {});
    // The selection, in the sample's positions.
    TextSelection selection() const;

private:
    qsizetype sourcePosition(qsizetype shown) const;

    QPlainTextEdit* m_view = nullptr;
    QString m_text;
    QList<qsizetype> m_source; // for each shown position, the sample's; one more for the end
};

// The first window ("window1"): the sample twice, to select the text that identifies the layout
// (`match`) and one transaction's date (`date`), the account type (`type`: `typeInvestment`,
// `typeBank`, `typeCreditCard`), `europeanDatesSwitch`, `firstLineStartsWithTransactionDateSwitch`,
// `okButton1` (Return, also in the text views) and `cancelButton1`.
class LearnFirstWindow final : public QDialog {
public:
    LearnFirstWindow(FormatLearning& dialogue, QWidget* parent);
    void render(const FormatLearningState& state);
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ok();

    FormatLearning& m_dialogue;
    SampleTextView* m_match = nullptr;
    SampleTextView* m_date = nullptr;
    QButtonGroup* m_type = nullptr;
    QCheckBox* m_europeanDates = nullptr;
    QCheckBox* m_firstLine = nullptr;
    int m_run = 0;
};

// The second window ("window2"): the sample table `table2` over the separator choice (`fields`,
// its cells `fieldsTag0` to `fieldsTag7`), `oneTransactionPerLineSwitch`,
// `nonUScharactersSwitch`, `okButton2` (Return), `backButton2` and `cancelButton2`. Every change
// rebuilds the table.
class LearnSecondWindow final : public QDialog {
public:
    LearnSecondWindow(FormatLearning& dialogue, QWidget* parent);
    void render(const FormatLearningState& state);
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    FormatLearning& m_dialogue;
    SampleTable* m_table = nullptr;
    QButtonGroup* m_fields = nullptr;
    QCheckBox* m_oneTransactionPerLine = nullptr;
    QCheckBox* m_nonUScharacters = nullptr;
};

// The third window ("window3"): the question (`prompt3`) over the sample table `table3`, whose
// column titles show the fields given so far; `yesButton`, `noButton`, `okButton3`, the assumed
// security (`securityLabel`, `securityText`), the labels chosen (`fieldMatchStatus`), a line
// that says how to take the proposed answer (`proposalHint`),
// `backButton3` and `cancelButton3`. A column question is answered by clicking a column (its
// header or a cell), a label question by selecting text in a cell opened with a double click.
// The answer proposed from the header row shows selected and Return takes it.
class LearnThirdWindow final : public QDialog {
public:
    LearnThirdWindow(FormatLearning& dialogue, QWidget* parent);
    void render(const FormatLearningState& state, bool shownNow);
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ok();
    void columnClicked(int column);

    FormatLearning& m_dialogue;
    QLabel* m_prompt = nullptr;
    SampleTable* m_table = nullptr;
    QPushButton* m_yes = nullptr;
    QPushButton* m_no = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_back = nullptr;
    QLabel* m_securityLabel = nullptr;
    QLineEdit* m_securityText = nullptr;
    QLabel* m_fieldMatchStatus = nullptr;
    QLabel* m_proposalHint = nullptr;
    QString m_shownPrompt;
    bool m_expectingColumn = false;
};

// The desktop's windows of the format-learning dialogue, installed as its presenter: they show
// the state the dialogue computes and hand every choice to its actions. Application-modal while
// the dialogue runs (the session's window waits behind them); shown without blocking, the
// dialogue going on when the user acts. Made once beside the dialogue, deleted before it.
class LearnFormatWindows final : public FormatLearningPresenter {
public:
    LearnFormatWindows(FormatLearning& dialogue, QWidget* parent = nullptr);
    ~LearnFormatWindows() override;

    LearnFormatWindows(const LearnFormatWindows&) = delete;
    LearnFormatWindows& operator=(const LearnFormatWindows&) = delete;

    void show(const FormatLearningState& state) override;
    void close() override;

    QDialog* window(LearningWindow which) const;

private:
    FormatLearning& m_dialogue;
    QPointer<LearnFirstWindow> m_first;
    QPointer<LearnSecondWindow> m_second;
    QPointer<LearnThirdWindow> m_third;
};

} // namespace tallyfox

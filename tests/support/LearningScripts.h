#pragma once

#include "core/informat/FormatLearning.h"
#include "core/scan/FormatKeys.h"

#include <QString>
#include <QVariantMap>

#include <span>

namespace tallyfox::test {

// How a user who knows a statement answers the learning dialogue for it.
struct LearningScript {
    const char* name;
    const char* file; // under tests/data/corpus/ (a file of our own under tests/data/ when it says so)
    // The first window: the date selected in the date view (its n-th occurrence there), the text
    // selected in the match view (none: the proposed selection is kept), the type and switches.
    QString date;
    int dateOccurrence = 1;
    QString match;
    int typeTag = learning::bankTag;
    bool european = false;
    bool firstLine = false;
    // The second window.
    int separatorTag = 0;
    bool oneTransactionPerLine = false;
    // The answers: what the questions put into the format (column positions, label texts,
    // "InvertAmount", "AssumedSecurity").
    QVariantMap answers;
    // What reading the file with the learned format gives, counted and derived by hand: the
    // transactions, the first and last amounts as the reader writes them, and the transactions
    // named as unreadable instead.
    int transactions = 0;
    QString firstAmount;
    QString lastAmount;
    int unreadable = 0;
    bool fromCorpus = true;
    // The text's first line begins as a QIF line does ("D..."): it is read as text on request
    // (the main window's Read as Text, the batch converter's --input-format).
    bool readAsTextOnRequest = false;
};

// Statements of the corpus (and one web-page copy of our own) learned end to end, each of a
// different layout.
std::span<const LearningScript> learningScripts();

// The corpus CSVs that begin with a header row, with the answers a user gives for each: the
// measure of the header row's proposals.
std::span<const LearningScript> headerRowScripts();

QString scriptPath(const LearningScript& script);

// What the user does with the question shown.
struct LearningAnswer {
    enum class Kind { column, text, yes, no, ok, type };
    Kind kind = Kind::ok;
    int column = -1;    // the column clicked (Kind::column), -1 for none (OK without one)
    CellSelection text; // the label selected in a cell (Kind::text)
    QString typed;      // the assumed security typed (Kind::type)

    bool operator==(const LearningAnswer&) const = default;
};

// The answer to the dialogue's current question of a user who wants `answers` in the format.
// A yes/no question is answered so that the branch taken can give those answers; a question
// that cannot be answered so (the script is wrong) adds a test failure and answers OK.
LearningAnswer answerFor(const FormatLearning& dialogue, const QVariantMap& answers);

// The answer the dialogue proposes for its current question, in the same terms (Kind::ok with
// column -1 when it proposes nothing).
LearningAnswer proposedAnswer(const FormatLearning& dialogue);

// The selection of the n-th occurrence of `text` in `in` (length 0 when there is none).
TextSelection selectionOf(const QString& in, const QString& text, int occurrence = 1);

// Drives the core dialogue for `script` from its start to its end (Done), answering every
// question with answerFor. Answers false with a test failure when the dialogue does not end
// with the format stored.
// Gives the dialogue one answer, as a person clicks or types it.
void giveAnswer(FormatLearning& dialogue, const LearningAnswer& answer);

bool learnWithScript(FormatLearning& dialogue, const LearningScript& script, const QByteArray& sample);

} // namespace tallyfox::test

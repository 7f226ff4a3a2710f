#pragma once

#include "cli/BatchOptions.h"
#include "core/rules/Proposal.h"
#include "core/app/StatusAlert.h"
#include "core/bank/BankingCreditCardQIF.h"
#include "core/bank/ConfirmationDialog.h"
#include "core/bank/NewInstructionDialog.h"
#include "core/invest/InvestmentQIF.h"
#include "core/outformat/OutputFormats.h"
#include "core/ports/FilePanels.h"
#include "core/ports/PdfText.h"
#include "core/ports/Ports.h"
#include "core/ports/Progress.h"
#include "core/ports/Prompts.h"
#include "core/session/Input.h"
#include "core/session/Intake.h"
#include "core/session/Run.h"
#include "core/session/RunSettings.h"
#include "pdf/PdfReaderProcess.h"

#include <QString>
#include <QStringList>
#include <QTextStream>
#include <QVariantMap>

#include <memory>

namespace tallyfox {
class FileLock;
class ZuPrefs;
} // namespace tallyfox

namespace tallyfox::batch {

// The conversion of the application, driven without windows. Each input goes through the same
// intake and classification as in the application, gets its run settings from the command line
// (checked as the main window checks them), and is converted by the same run, the bank
// converter's walk included, which writes or appends the output itself, so the file holds the
// same bytes the application would write. Where the application would ask, a fixed policy
// answers:
//  - the open and save panels answer the output file;
//  - confirmations are accepted as shown;
//  - a transaction that matches no instruction is passed, skipped or fails the run
//    (--unmatched);
//  - a transaction that cannot be read is skipped and named on standard error;
//  - the list-import questions answer no unless --import-lists;
//  - start-up's questions: instructions are used, and no update checks asked for;
//  - every alert that ends the session is printed in the program's own words;
//  - the password of an encrypted PDF is the one of --pdf-password-file, given once.
// The run works on a copy of the store in memory; with --learn what it added is written back to
// the store file at the end, and the store's lock is held from its reading to that write.
class BatchConverter final : private Prompts,
                             private FilePanels,
                             private ConfirmationDialogPresenter,
                             private NewInstructionDialogPresenter,
                             private PasswordPrompt {
public:
    BatchConverter(BatchOptions options, QTextStream& out, QTextStream& err);
    ~BatchConverter() override;

    BatchConverter(const BatchConverter&) = delete;
    BatchConverter& operator=(const BatchConverter&) = delete;

    // Converts every input in turn; answers the exit code (the highest of the inputs').
    int run();

private:
    // The store: read, settled as a launch settles it, and (with --learn) written back.
    bool openStore();
    bool saveStore();
    bool lockStore();
    // The instruction files of --import-instructions, --export-instructions and --instructions.
    bool instructionFiles();
    // Why the output must not be written for this input: it is the input, another input of the
    // run, or the store. Empty when it may.
    QString whyNotForOutput(const QString& input) const;
    // One input's conversion: its input and classification, its converter and output formats,
    // and its run.
    struct Session {
        explicit Session(Prompts& prompts) : bank(prompts), invest(prompts) {}
        Input input;
        intake::Classification classification;
        BankingCreditCardQIF bank;
        InvestmentQIF invest;
        OutputFormats outputFormats;
        std::unique_ptr<Run> run;
    };

    int convert(const QString& input);
    // The run settings from the command line, checked as the main window checks its own; false
    // (and said why) when the run cannot start with them. `chosenInSavePanel` is whether the
    // output file is a new one (not appended to).
    bool settingsFor(Session& session, RunSettings& settings, bool& chosenInSavePanel);
    void tellRefusal(const intake::Refusal& refusal);
    void tellOutcome(const Outcome& outcome);
    // Answers the dialogues the walk stops in until it ends.
    void drive();
    void unmatched();
    QString transactionText() const;
    // The transaction at `index` of `list`, as the messages name it.
    static QString transactionText(const TransactionList& list, qsizetype index);
    // The --duplicates policy's answer, each transaction left out named.
    Run::DuplicateChoice duplicatesFound(const Run::DuplicatesFound& found);
    // The investment walk's questions: what the store does not know is refused by name (or left
    // out with --unmatched=skip); what the window would only let the user skip is left out.
    void driveInvestments();
    void investmentUndecided(const QString& why);
    QString investmentText() const;
    QString defaultOutputPath(const QString& input, const QString& extension) const;

    // A message on standard error, after the program's name.
    void tell(const QString& message);

    // Prompts
    int alert(const QString& message, const QString& informativeText, const QStringList& buttons) override;
    TransactionWarningAnswer transactionWarning(const TransactionWarningState& state) override;
    CancelSheetAnswer cancelSheet() override;
    void informationalSheet(const QString& title, const QString& text) override;
    // FilePanels
    std::optional<QString> openFile(const OpenPanelRequest& request) override;
    std::optional<QString> saveFile(const SavePanelRequest& request) override;
    // The dialogues: the walk waits in them; drive() answers.
    void show(const ConfirmationDialogState&) override {}
    void showAgain() override {}
    // Both dialogues: nobody sees them, drive() answers at once.
    bool displays() const override { return false; }
    void show(const NewInstructionDialogState&) override {}
    void close() override {}
    // PasswordPrompt
    std::optional<QString> askPassword(const QString& message, const QString& informativeText) override;
    // --dump-text: the input's text on standard output, as its bytes.
    void dumpText(const Input& input);

    BatchOptions m_options;
    // With --progress on a terminal: how far the input has come, on one line of standard error.
    std::unique_ptr<Progress> m_progress;
    QTextStream& m_out;
    QTextStream& m_err;
    QString m_storePath;
    std::unique_ptr<FileLock> m_storeLock; // with --learn, for the whole run
    std::unique_ptr<ZuPrefs> m_store;
    QVariantMap m_storeAsRead; // to tell whether the run changed the store
    // The entries the run sets for the main window's sake, as the launch left them: put back
    // before the store is written.
    QVariantMap m_runEntries;

    SessionStatusAlert m_status;
    Ports m_ports;
    PdfReaderProcess m_pdfReader;
    PdfReading m_pdf;
    std::optional<QString> m_pdfPassword; // the first line of --pdf-password-file
    bool m_pdfPasswordGiven = false;      // for the input being read

    // The input being converted, and its session.
    std::unique_ptr<Session> m_lastSession;
    QString m_input;          // as given
    QString m_outputPath;     // absolute
    int m_panelsAnswered = 0; // the session's file panels this input
    bool m_finished = false;  // the session told the end of the run
    bool m_imported = false;  // an exported input format was taken into the store
    bool m_failed = false;    // the output could not be written
    QString m_summary;
    qsizetype m_inputsLeft = 0;       // inputs after the one being converted
    int m_undecided = 0;              // transactions that needed a decision (--unmatched=fail)
    bool m_duplicatesRefused = false; // --duplicates=fail found some
    // --unmatched=propose: the proposals of this input, one per match text, and what they come from.
    QVariantList m_proposals;
    std::unique_ptr<proposal::Proposer> m_proposer;
    // Writes the proposals beside the output; false when they cannot be written.
    bool writeProposals();
};

} // namespace tallyfox::batch

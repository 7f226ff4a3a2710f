#pragma once

#include "cli/BatchOptions.h"
#include "core/ports/FilePanels.h"
#include "core/ports/Prompts.h"
#include "core/bank/ConfirmationDialog.h"
#include "core/bank/NewInstructionDialog.h"

#include <QString>
#include <QStringList>
#include <QTextStream>
#include <QVariantMap>

#include <memory>

namespace tallyfox {
class Controller;
class FileLock;
class ZuPrefs;
} // namespace tallyfox

namespace tallyfox::batch {

// The conversion session of the application, driven without windows. Each input goes through
// the session as if the user had opened it: its intake and classification, the main window's
// run settings set from the command line, the run with the bank converter's walk, and the
// output written or appended by the session itself, so the file holds the same bytes the
// application would write. Where the application would open a window, a fixed policy answers:
//  - the open and save panels answer the output file;
//  - confirmations are accepted as shown;
//  - a transaction that matches no instruction is passed, skipped or fails the run
//    (--unmatched);
//  - a transaction that cannot be read is skipped and named on standard error;
//  - the list-import questions answer no unless --import-lists;
//  - start-up's questions: instructions are used, and no update checks asked for;
//  - every alert that ends the session is printed in the program's own words.
// The run works on a copy of the store in memory; with --learn what it added is written back to
// the store file at the end, and the store's lock is held from its reading to that write.
class BatchConverter final : private Prompts,
                             private FilePanels,
                             private ConfirmationDialogPresenter,
                             private NewInstructionDialogPresenter {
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
    // Why the output must not be written for this input: it is the input, another input of the
    // run, or the store. Empty when it may.
    QString whyNotForOutput(const QString& input) const;
    int convert(const QString& input);
    // The run settings from the command line, once the intake has filled the window in.
    bool applySettings(Controller& session);
    bool applyRange(Controller& session);
    bool applyAppend(Controller& session);
    bool explainDisabledRun(const Controller& session);
    // Answers the dialogues the walk stops in until it ends.
    void drive();
    void unmatched();
    QString transactionText() const;
    QString defaultOutputPath(const QString& input, const QString& extension) const;
    QString fieldDate(const QString& given) const;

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
    void show(const NewInstructionDialogState&) override {}
    void close() override {}

    BatchOptions m_options;
    QTextStream& m_out;
    QTextStream& m_err;
    QString m_storePath;
    std::unique_ptr<FileLock> m_storeLock; // with --learn, for the whole run
    std::unique_ptr<ZuPrefs> m_store;
    QVariantMap m_storeAsRead; // to tell whether the run changed the store
    // The entries the run sets for the main window's sake, as the launch left them: put back
    // before the store is written.
    QVariantMap m_runEntries;

    // The input being converted, and its session.
    std::unique_ptr<Controller> m_lastSession;
    Controller* m_session = nullptr;
    QString m_input;          // as given
    QString m_outputPath;     // absolute
    int m_panelsAnswered = 0; // the session's file panels this input
    bool m_finished = false;  // the session told the end of the run
    bool m_imported = false;  // an exported input format was taken into the store
    bool m_failed = false;    // the output could not be written
    QString m_summary;
    int m_undecided = 0; // transactions that needed a decision (--unmatched=fail)
};

} // namespace tallyfox::batch

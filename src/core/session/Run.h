#pragma once

#include "core/bank/BankingCreditCardQIF.h"
#include "core/invest/InvestmentQIF.h"
#include "core/base/TextEncoding.h"
#include "core/outformat/OutputFormats.h"
#include "core/ports/Ports.h"
#include "core/ports/Progress.h"
#include "core/ports/WalkHost.h"
#include "core/session/Duplicates.h"
#include "core/session/Input.h"
#include "core/session/Intake.h"
#include "core/session/RunSettings.h"

#include <QDate>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace tallyfox {

// What a run ended in. The main window turns it into its information alert (`title`, `text`);
// the batch converter into a line and an exit code.
struct Outcome {
    enum class Kind {
        Written,              // `count` transactions written to the file `path`
        NothingOutput,        // the walk wrote no transaction; no file was touched
        Refused,              // the input could not be read as the settings say
        Discarded,            // the output could not be written, and the user gave it up
        ContinuationSaved,    // the run was kept in a continuation file, to be finished later
        ContinuationNotSaved, // the user chose to finish later, but no continuation file was made
        Ended,                // ended without a word (the caller declined the output)
    };
    Kind kind = Kind::Ended;
    qint64 count = 0;
    QString path;
    QString title;
    QString text;
};

// One conversion run without a window: the input read by its converter with the run's settings,
// the instruction walk over what was read, and the output written (or appended) or the run saved
// to continue. The front end makes the input, its classification and the settings, chooses the
// output file (setOutputFile), and starts; the run asks the user through the ports (transactions
// that cannot be read, the walk's dialogues through the converter's presenters, the cancel
// question, another file when the output cannot be written, the continuation's place) and ends
// with exactly one call of its `done` callback, which can come before `start` returns.
//
// It is the walk's host (same date and number, cleared marks, its part of the continuation data).
// The converter and the output formats are the front end's: the dialogues' presenters are
// installed on the converter, and the output formats serve the main window's field too.
class Run final : public WalkHost {
public:
    struct Parts {
        Ports& ports;
        BankingCreditCardQIF& bank;
        OutputFormats& outputFormats;
        // The investment converter; a run without one refuses investment input.
        InvestmentQIF* invest = nullptr;
    };

    Run(Parts parts, Input& input, intake::Classification classification, RunSettings settings);

    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    // The file the output goes to: chosen in the save panel (a new file), or the file appended
    // to (the previous output file, or one chosen in the append panel).
    void setOutputFile(const QString& path, bool chosenInSavePanel);

    // Asked when the walk has ended with transactions to write, before the output file is
    // touched: false leaves the file as it is and ends the run without a word (the batch
    // converter refuses a run in which transactions needed a decision).
    std::function<bool(qint64 count)> outputWanted;

    // Whether the transactions written go into the store's output history (what a later run
    // looks for duplicates in). False where the store is let go unwritten and no later run of
    // the same store reads it: the batch converter's last input without --learn.
    bool historyKept = true;

    // Transactions output before (duplicates::find), found after the input is read and before the
    // walk, when the output is appended to an earlier file or is OFX: asked what to do with them.
    // Without an answer they are kept.
    struct DuplicatesFound {
        const TransactionList& list;
        std::vector<qsizetype> indices; // of `list`, ascending
        qint64 total = 0;               // the transactions that could be looked up
    };
    enum class DuplicateChoice { LeaveOut, Keep, Stop };
    std::function<DuplicateChoice(const DuplicatesFound&)> duplicatesFound;
    // Told how far the run has come: the input read (a report before the reader, one after it)
    // and the transactions walked. A report that answers false stops the run: it ends without a
    // word (Ended) and writes nothing.
    void setProgress(Progress* progress) { m_progress = progress; }

    // The encoding the output is written in whatever the preference says (the batch converter's
    // "--output-encoding"); without it the preference "Output text encoding", whose default is
    // the input's own.
    void setOutputEncoding(std::optional<TextEncoding> encoding) { m_outputEncodingGiven = encoding; }
    TextEncoding outputEncoding() const { return m_outputEncoding; }

    // Reads the input and starts (or resumes) the walk.
    void start(std::function<void(const Outcome&)> done);

    // ---- The walk's host ----

    QString outputDate() const override { return m_outputDate; }
    QString outputNumber() const override { return m_outputNumber; }
    bool markAsCleared() const override { return m_markAsCleared; }
    bool markAsUncleared() const override { return m_markAsUncleared; }
    QVariantMap continuationSettings() const override;

    // ---- What it did ----

    bool walking() const { return m_walking; }
    QString output() const { return decodeText(m_output, m_outputEncoding); }
    QDate fromDate() const { return m_fromDate; }
    QDate toDate() const { return m_toDate; }
    const QString& outputPath() const { return m_outputPath; }
    const RunSettings& settings() const { return m_settings; }
    // The account the output names: the input's own, or the settings' account.
    const QString& account() const { return m_account; }
    // The extension of the output file: "qif", or "csv" or "txt" by the delimited format, "ofx" or "qfx".
    QString outputExtension() const;

private:
    void finish(const Outcome& outcome);
    void refuse(const QString& title, const QString& text);
    void readAndWalk();
    // Investment input: the reader of its kind, then the investment walk.
    void readAndWalkInvestments(const WalkDidEnd& walkEnd);
    void walkEnded(qint64 count, const std::optional<QVariantMap>& continuationData);
    // The message that refuses output holding a character its encoding cannot hold; nothing
    // when every character was written.
    std::optional<QString> unencodableText(const std::optional<qsizetype>& investLost,
                                           const QString& investText) const;
    void writeOutput(qint64 count);
    // Looks the transactions read up in the account's history and leaves out those the user
    // chooses to; false when the run stopped there.
    bool checkDuplicates();
    // What the walk wrote, for the history.
    std::vector<duplicates::Written> writtenEntries() const;
    // The bytes of the output file: the text in the output's encoding, or the OFX statement
    // around it.
    QByteArray outputBytes() const;
    void saveContinuation(const QVariantMap& given);
    // A report on the front end's progress; false when the user stopped the run.
    bool reportReading(qint64 done, qint64 total);

    // What the walk reports goes to the front end's progress; a stop is remembered.
    class WalkProgress final : public Progress {
    public:
        explicit WalkProgress(Run& run) : m_run(run) {}
        bool report(Stage stage, qint64 done, qint64 total) override;
        void finished() override;

    private:
        Run& m_run;
    };

    Parts m_parts;
    Input& m_input;
    intake::Classification m_classification;
    RunSettings m_settings;
    std::function<void(const Outcome&)> m_done;

    QString m_outputPath;
    bool m_chosenInSavePanel = false;
    QByteArray m_output; // in the output's encoding, as the file will hold it
    std::optional<TextEncoding> m_outputEncodingGiven;
    TextEncoding m_outputEncoding = TextEncoding::macRoman;
    QString m_investText; // what the investment walk has written so far
    QString m_account;
    QString m_outputDate;
    QString m_outputNumber;
    bool m_markAsCleared = false;
    bool m_markAsUncleared = false;
    QDate m_fromDate;
    QDate m_toDate;
    bool m_walking = false;
    ofxoutput::Statement m_statement; // what OFX input says of its statement, for OFX output
    // Each transaction's description as read, for the history: the walk may change the record's
    // own (swapped, capitalised), and its other facts there it leaves as read.
    std::vector<TextRef> m_descriptionsAsRead;
    Progress* m_progress = nullptr;
    WalkProgress m_walkProgress{*this};
    bool m_stopped = false; // the user stopped the run in its progress
};

} // namespace tallyfox

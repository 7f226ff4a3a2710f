#pragma once

#include "core/base/TextEncoding.h"
#include "core/ports/Prompts.h"
#include "core/scan/TextLines.h"

#include <QString>
#include <QStringList>

namespace tallyfox {

// Takes the account, category and security lists that the finance program exports as QIF off
// the front of an input. The intake offers every QIF or text input here before classifying it:
// the importer scans the lines for list sections, asks the user for each list found whether it
// should replace the program's own, stores the accepted ones in `gPrefs` (in the order of the
// file) and tells the intake where the rest of the input begins. It keeps no state between
// calls and does not tell the stores: the intake rebuilds the category list's account entries
// (`Categories::updateAccounts`) when accounts or categories were replaced.
class ImportQuickenExport {
public:
    // The result of `process`: Damaged, or the sum of the bits below.
    static constexpr int Damaged = -1;           // the lists are damaged; nothing was stored
    static constexpr int AccountsReplaced = 1;   // stored under "Accounts"
    static constexpr int CategoriesReplaced = 2; // stored under "Categories"
    static constexpr int SecuritiesReplaced = 4; // stored under "Securities"
    static constexpr int StoppedInsideList = 8;  // the scan stopped inside a list section

    // Title of every alert and question of the import, and of the intake's refusal below.
    static const QString alertTitle; // "QIF List Import"
    // The texts, each with "%@" for the input's name.
    static const QString pricesMessage;      // a securities prices list cannot be imported
    static const QString accountsQuestion;   // replace the accounts?
    static const QString categoriesQuestion; // replace the categories?
    static const QString securitiesQuestion; // replace the securities?
    // What the intake shows (through the status alert, which ends the session) on Damaged.
    static const QString damagedMessage;
    static const QString yesButton; // "YES", the first button
    static const QString noButton;  // "NO"

    // Scans `lines` (the input split into lines, empty lines kept) from the top. `fromSource`
    // names the input in messages ("File \"x.qif\"", "The clipboard"). Unless the lists are
    // found damaged in the middle of the scan, `*indexPtr` is set to the line at which the rest
    // begins: the "!Account" line that stopped the scan, or the number of lines when the scan
    // ran to the end; `indexPtr` may be null. The store is written before every answer other
    // than Damaged. With no lines the answer is 0 and the index 0.
    int process(const TextLines& lines, qsizetype* indexPtr, const QString& fromSource,
                Prompts& prompts) const;
    int process(const QStringList& lines, qsizetype* indexPtr, const QString& fromSource,
                Prompts& prompts) const;

    // The encoding of the lines' bytes (Mac OS Roman until set): the names become text in it.
    void setTextEncoding(TextEncoding encoding) { m_textEncoding = encoding; }

private:
    TextEncoding m_textEncoding = TextEncoding::macRoman;
};

} // namespace tallyfox

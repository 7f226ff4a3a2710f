/*
 * Turns the stored instruction list into CSV text and back. An instruction, its amount variants
 * and their splits each take a row, so ownership lives in the row order: write puts an owner above
 * what it owns, and read hangs a row on the last owner it met. Reading stops at the first problem
 * and yields a line and a reason instead of instructions, which refusalText words for the user.
 * merged lays imported instructions over an existing list and returns the result without storing
 * it.
 */
#include "core/rules/InstructionFile.h"

#include "core/base/AtomicFile.h"
#include "core/base/Records.h"
#include "core/rules/Instructions.h"
#include "core/rules/RuleKeys.h"
#include "core/rules/StoredList.h"
#include "core/rules/Transaction.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringConverter>

using namespace Qt::StringLiterals;

namespace tallyfox::instructionfile {

namespace {

// The columns, in the header's order.
enum Column {
    // The values index both a row's cells and header, so a column added or moved here needs the
    // same change there, with columnCount kept last.
    kindColumn,
    matchColumn,
    amountColumn,
    descriptionColumn,
    memoColumn,
    categoryColumn,
    confirmColumn,
    numberColumn,
    // Tells a key present with an empty text from an absent key; both look the same as a bare
    // cell.
    emptyColumn,
    columnCount
};
const QStringList header = {u"kind"_s,     u"match"_s,   u"amount"_s, u"description"_s, u"memo"_s,
                            u"category"_s, u"confirm"_s, u"number"_s, u"empty"_s};

const QString descriptionKind = u"description"_s;
const QString categoryKind = u"category"_s;
const QString amountKind = u"amount"_s;
const QString splitKind = u"split"_s;

// The names the "empty" cell uses for the text columns.
const QString emptyDescription = u"description"_s;
const QString emptyMemo = u"memo"_s;
const QString emptyCategory = u"category"_s;
const QString emptyAmount = u"amount"_s;

// Quotes a field only when a comma, quote or line break in it would split the row. Inner quotes
// are doubled first, so that splitRecords can tell them from the closing one: 5" pipe, steel
// becomes "5"" pipe, steel".
QString quoted(const QString& field)
{
    if (!field.contains(u',') && !field.contains(u'"') && !field.contains(u'\n') && !field.contains(u'\r'))
        return field;
    QString text = field;
    text.replace(u"\""_s, u"\"\""_s);
    return u'"' + text + u'"';
}

// One row of cells, and the keys it keeps with empty texts.
struct Row {
    // Full width from the start, so cells never set are still written as empty ones and the row
    // has the cell count read insists on.
    QStringList cells = QStringList(columnCount);
    QStringList empty;

    // A text of the record into its column: absent leaves the cell empty; an empty text is named
    // in the "empty" cell.
    void put(Column column, const QVariantMap& record, const QString& key, const QString& emptyName)
    {
        if (!record.contains(key))
            return;
        const QString value = record.value(key).toString();
        cells[column] = value;
        if (value.isEmpty())
            empty.append(emptyName);
    }
    // Only the key's presence counts: whatever value it holds is written as ruleFlagOn.
    void flag(Column column, const QVariantMap& record, const QString& key)
    {
        if (record.contains(key))
            cells[column] = ruleFlagOn;
    }
    // Call it after the texts are put, since the "empty" cell is filled from the names collected
    // so far: empty memo and category texts give "memo category".
    QString line()
    {
        cells[emptyColumn] = empty.join(u' ');
        QStringList fields;
        for (const QString& cell : std::as_const(cells))
            fields.append(quoted(cell));
        return fields.join(u',') + u"\r\n"_s;
    }
};

// Repeats the match on each split row, so that read can check the row still stands under the right
// instruction.
void putSplits(QString& out, const QString& match, const QVariantList& splits)
{
    for (const QVariant& entry : splits) {
        const QVariantMap part = entry.toMap();
        Row row;
        row.cells[kindColumn] = splitKind;
        row.cells[matchColumn] = match;
        row.put(amountColumn, part, split::amount, emptyAmount);
        row.put(memoColumn, part, split::memo, emptyMemo);
        row.put(categoryColumn, part, split::category, emptyCategory);
        out += row.line();
    }
}

// RFC 4180 records: each with the line it begins on. A quote inside an unquoted field is taken
// as it stands; a quoted field that never closes is refused.
struct Record {
    // Counted from 1 over the lines of the text, so blank lines and line breaks inside cells make
    // it run ahead of the record's index.
    qint64 line = 0;
    QStringList fields;
};

// Walks the text once; quotedField decides whether commas and line breaks are content or
// separators. Returns nullopt on success, otherwise the reason, with badLine set.
std::optional<QString> splitRecords(const QString& text, std::vector<Record>& records, qint64& badLine)
{
    Record record;
    record.line = 1;
    QString field;
    qint64 line = 1;
    bool quotedField = false;
    bool atFieldStart = true;   // nothing of the current field read yet
    bool recordStarted = false; // anything of the current record read
    const qsizetype size = text.size();
    auto endRecord = [&] {
        // The last field has no comma after it, so it is added here: "a," ends as two fields, a
        // and an empty one.
        record.fields.append(field);
        field.clear();
        // A line with nothing on it is no record.
        if (recordStarted)
            records.push_back(record);
        record = Record();
        atFieldStart = true;
        recordStarted = false;
    };
    qsizetype i = 0;
    while (i < size) {
        const QChar c = text[i];
        if (quotedField) {
            if (c == u'"') {
                // A doubled quote stands for one. Both are stepped over, or the second would be
                // taken as the closing quote.
                if (i + 1 < size && text[i + 1] == u'"') {
                    field += u'"';
                    i += 2;
                    continue;
                }
                // Ends the quoting but not the field: atFieldStart stays false, so "ab"c reads as
                // abc.
                quotedField = false;
                ++i;
                continue;
            }
            // A CR LF pair is counted once, at its LF, and a lone CR by itself. The characters
            // still go into the field, so the cell keeps its line breaks.
            if (c == u'\n' || (c == u'\r' && (i + 1 >= size || text[i + 1] != u'\n')))
                ++line;
            field += c;
            ++i;
            continue;
        }
        if (c == u'\r' || c == u'\n') {
            endRecord();
            // Steps over the LF of a CR LF pair, which would otherwise count as a further line and
            // shift the later line numbers.
            if (c == u'\r' && i + 1 < size && text[i + 1] == u'\n')
                ++i;
            ++i;
            ++line;
            record.line = line;
            continue;
        }
        // Set by a comma or quote too, so a row of empty cells is still a record.
        recordStarted = true;
        if (c == u'"' && atFieldStart) {
            quotedField = true;
            atFieldStart = false;
            ++i;
            continue;
        }
        if (c == u',') {
            record.fields.append(field);
            field.clear();
            atFieldStart = true;
            ++i;
            continue;
        }
        field += c;
        atFieldStart = false;
        ++i;
    }
    if (quotedField) {
        badLine = record.line;
        return u"a quoted cell is not closed before the end of the file"_s;
    }
    // Covers a last row without a line break; after a final line break nothing is started and no
    // record is added.
    if (recordStarted)
        endRecord();
    return std::nullopt;
}

} // namespace

// An instruction's own splits must come before its first amount row, because read gives the splits
// below an amount row to that variant.
QByteArray write(const QVariantList& instructions)
{
    QString out = header.join(u',') + u"\r\n"_s;
    for (const QVariant& item : instructions) {
        const InstructionRecord instruction = item.toMap();
        const bool byCategory = !instruction.contains(instr::descriptionMatch);
        const QString match = Instructions::matchString(instruction);
        Row row;
        row.cells[kindColumn] = byCategory ? categoryKind : descriptionKind;
        row.cells[matchColumn] = match;
        row.put(descriptionColumn, instruction, instr::newDescription, emptyDescription);
        row.put(memoColumn, instruction, instr::newMemo, emptyMemo);
        row.put(categoryColumn, instruction, instr::category, emptyCategory);
        row.flag(confirmColumn, instruction, instr::categoryConfirm);
        row.flag(numberColumn, instruction, instr::number);
        out += row.line();
        putSplits(out, match, array(instruction, instr::splits));
        for (const QVariant& entry : array(instruction, instr::amounts)) {
            const AmountInstruction variant = entry.toMap();
            Row amountRow;
            amountRow.cells[kindColumn] = amountKind;
            amountRow.cells[matchColumn] = match;
            amountRow.put(amountColumn, variant, amt::amount, emptyAmount);
            amountRow.put(descriptionColumn, variant, amt::amountDescription, emptyDescription);
            amountRow.put(memoColumn, variant, amt::amountMemo, emptyMemo);
            amountRow.put(categoryColumn, variant, amt::amountCategory, emptyCategory);
            amountRow.flag(confirmColumn, variant, amt::amountConfirm);
            out += amountRow.line();
            putSplits(out, match, array(variant, amt::splits));
        }
    }
    return out.toUtf8();
}

// One bad row refuses the whole file: the list is built aside and reaches result only after the
// last row has passed, so a caller never gets half of it.
Read read(QByteArrayView bytes)
{
    Read result;
    auto refuse = [&result](qint64 line, const QString& reason) {
        result.instructions.clear();
        result.line = line;
        result.reason = reason;
        return result;
    };
    QByteArrayView body = bytes;
    if (body.startsWith("\xEF\xBB\xBF"))
        body = body.sliced(3); // the mark spreadsheets put before UTF-8
    QStringDecoder decoder(QStringConverter::Utf8);
    const QString text = decoder(body);
    // The decoding itself sets the error state, so it can be asked only once text has been made.
    if (decoder.hasError())
        return refuse(1, u"the file is not UTF-8 text"_s);

    std::vector<Record> records;
    qint64 badLine = 0;
    if (const std::optional<QString> problem = splitRecords(text, records, badLine))
        return refuse(badLine, *problem);
    if (records.empty() || records.front().fields != header)
        return refuse(records.empty() ? 1 : records.front().line,
                      u"the header row must be \"%1\""_s.arg(header.join(u',')));

    QVariantList instructions;
    // Holds the case-folded matches of both kinds together, because merged also tells instructions
    // apart by match alone, letter case aside.
    QSet<QString> matches;
    // The record that split rows go to: the instruction, or its amount variant.
    enum class Last { None, Instruction, Amount } last = Last::None;
    for (std::size_t r = 1; r < records.size(); ++r) {
        const Record& record = records[r];
        const qint64 line = record.line;
        // Must come before the cell accesses below, which index by column without checking the
        // length.
        if (record.fields.size() != columnCount)
            return refuse(
                line, u"the row has %1 cells, the header %2"_s.arg(record.fields.size()).arg(columnCount));
        const QStringList& cells = record.fields;
        const QSet<QString> empty = [&cells] {
            QSet<QString> names;
            for (const QString& name : cells[emptyColumn].split(u' ', Qt::SkipEmptyParts))
                names.insert(name);
            return names;
        }();
        for (const QString& name : empty) {
            if (name != emptyDescription && name != emptyMemo && name != emptyCategory && name != emptyAmount)
                return refuse(line, u"the \"empty\" cell names \"%1\"; it takes description, memo, category "
                                    u"and amount"_s.arg(name));
        }
        // Reverses Row::put. With an empty memo cell, "memo" in the "empty" cell inserts the key
        // with an empty text; without that name the key stays absent.
        auto take = [&](QVariantMap& into, Column column, const QString& key, const QString& emptyName) {
            if (!cells[column].isEmpty())
                into.insert(key, cells[column]);
            else if (empty.contains(emptyName))
                into.insert(key, QString());
        };
        // Checked before the kind is looked at, so it holds for every row; from here on a flag
        // cell that is not empty means on.
        for (const Column column : {confirmColumn, numberColumn}) {
            if (!cells[column].isEmpty() && cells[column] != ruleFlagOn)
                return refuse(line, u"the \"%1\" cell holds \"%2\"; it takes Y or nothing"_s.arg(
                                        header[column], cells[column]));
        }
        const QString kind = cells[kindColumn];
        const QString match = cells[matchColumn];

        if (kind == descriptionKind || kind == categoryKind) {
            if (!cells[amountColumn].isEmpty())
                return refuse(line,
                              u"an instruction row has no amount; give its amount variant a row of kind "
                              u"\"amount\" below it"_s);
            const QString folded = match.toCaseFolded();
            if (matches.contains(folded))
                return refuse(line, u"a second instruction for \"%1\""_s.arg(match));
            matches.insert(folded);
            InstructionRecord instruction;
            instruction.insert(kind == descriptionKind ? instr::descriptionMatch : instr::categoryMatch,
                               match);
            take(instruction, descriptionColumn, instr::newDescription, emptyDescription);
            take(instruction, memoColumn, instr::newMemo, emptyMemo);
            take(instruction, categoryColumn, instr::category, emptyCategory);
            if (!cells[confirmColumn].isEmpty())
                instruction.insert(instr::categoryConfirm, ruleFlagOn);
            if (!cells[numberColumn].isEmpty())
                instruction.insert(instr::number, ruleFlagOn);
            instructions.append(instruction);
            last = Last::Instruction;
            continue;
        }
        if (kind != amountKind && kind != splitKind)
            return refuse(line,
                          u"the kind \"%1\" is none of description, category, amount and split"_s.arg(kind));
        if (last == Last::None)
            return refuse(line,
                          u"a row of kind \"%1\" must follow the instruction it belongs to"_s.arg(kind));
        // This is a copy, so each change must be written back to instructions.last(). The list
        // cannot be empty here: last leaves None only once an instruction has been appended.
        InstructionRecord instruction = instructions.last().toMap();
        // Compared exactly, letter case included, so a row sorted or moved under another
        // instruction is refused rather than attached to it.
        if (match != Instructions::matchString(instruction))
            return refuse(line,
                          u"the row's match \"%1\" is not that of the instruction above it, \"%2\""_s.arg(
                              match, Instructions::matchString(instruction)));

        if (kind == amountKind) {
            if (cells[amountColumn].isEmpty())
                return refuse(line, u"an amount row needs its amount"_s);
            if (!cells[numberColumn].isEmpty())
                return refuse(line, u"an amount row has no \"number\" flag; it belongs to the instruction"_s);
            QVariantList amounts = array(instruction, instr::amounts);
            for (const QVariant& entry : std::as_const(amounts)) {
                // Amounts are compared as text, so 5 and 5.00 count as two variants. The name is
                // qualified because the local `text` hides the function.
                if (tallyfox::text(entry.toMap(), amt::amount) == cells[amountColumn])
                    return refuse(line, u"a second amount variant for %1"_s.arg(cells[amountColumn]));
            }
            AmountInstruction variant{{amt::amount, cells[amountColumn]}};
            take(variant, descriptionColumn, amt::amountDescription, emptyDescription);
            take(variant, memoColumn, amt::amountMemo, emptyMemo);
            take(variant, categoryColumn, amt::amountCategory, emptyCategory);
            if (!cells[confirmColumn].isEmpty())
                variant.insert(amt::amountConfirm, ruleFlagOn);
            amounts.append(variant);
            instruction.insert(instr::amounts, amounts);
            instructions.last() = instruction;
            last = Last::Amount;
            continue;
        }

        // A split of the instruction or of its last amount variant.
        if (!cells[descriptionColumn].isEmpty() || !cells[confirmColumn].isEmpty() ||
            !cells[numberColumn].isEmpty())
            return refuse(line, u"a split row has a category, a memo and an amount only"_s);
        QVariantMap part;
        take(part, categoryColumn, split::category, emptyCategory);
        take(part, memoColumn, split::memo, emptyMemo);
        take(part, amountColumn, split::amount, emptyAmount);
        if (last == Last::Instruction) {
            QVariantList splits = array(instruction, instr::splits);
            splits.append(part);
            instruction.insert(instr::splits, splits);
        } else {
            // Each level is a copy, so the change travels outward: splits into the variant, the
            // variant into amounts, amounts into the instruction.
            QVariantList amounts = array(instruction, instr::amounts);
            QVariantMap variant = amounts.last().toMap();
            QVariantList splits = array(variant, amt::splits);
            splits.append(part);
            variant.insert(amt::splits, splits);
            amounts.last() = variant;
            instruction.insert(instr::amounts, amounts);
        }
        instructions.last() = instruction;
    }
    result.instructions = instructions;
    return result;
}

std::optional<QString> exportTo(const QString& path)
{
    const FileResult written = AtomicFile::write(path, write(storedlist::read(listKey::instructions)));
    if (!written)
        return written.reason;
    return std::nullopt;
}

Read readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Read refused;
        refused.reason = file.errorString();
        // No line applies when the file does not open; the negative value makes refusalText leave
        // the line out.
        refused.line = -1;
        return refused;
    }
    return read(file.readAll());
}

// An instruction with the same match, letter case aside, is replaced as a whole, keeping no field
// of the old one. `stored` must be in case-insensitive order of match, since the search stops at
// the first greater one; `imported` may come in any order.
QVariantList merged(const QVariantList& stored, const QVariantList& imported)
{
    QVariantList list = stored;
    for (const QVariant& item : imported) {
        const QString match = Instructions::matchString(item.toMap());
        // Stands for appending unless a greater match is found. With Bakery and Rent stored, cafe
        // passes Bakery, stops at Rent and goes in at index 1, while Zoo stays at 2, the end.
        qsizetype at = list.size();
        bool replaced = false;
        for (qsizetype i = 0; i < list.size(); ++i) {
            const int order =
                QString::compare(Instructions::matchString(list.at(i).toMap()), match, Qt::CaseInsensitive);
            if (order == 0) {
                list[i] = item;
                replaced = true;
                break;
            }
            if (order > 0) {
                at = i;
                break;
            }
        }
        if (!replaced)
            list.insert(at, item);
    }
    return list;
}

QString refusalText(const QString& path, const Read& read, bool forOneRun)
{
    const QString name = QFileInfo(path).fileName();
    const QString consequence = forOneRun ? u"Nothing was converted."_s : u"No instruction was imported."_s;
    if (read.line < 0)
        return u"The instruction file \"%1\" cannot be read (%2). %3"_s.arg(name, read.reason, consequence);
    // One arg call fills in all the texts, so a "%2" within the file name stays as it is instead
    // of being taken for a placeholder. That form takes strings, hence the converted line number.
    return u"The instruction file \"%1\" cannot be %2: line %3: %4. %5"_s.arg(
        name, forOneRun ? u"used"_s : u"imported"_s, QString::number(read.line), read.reason, consequence);
}

} // namespace tallyfox::instructionfile

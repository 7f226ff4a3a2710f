/*
 * Holds the logic of two windows, one that creates or edits a single output format and one that
 * lists the formats. In the first, open turns a record into tags, texts and an ordered column list
 * in m_state, the user's actions change that state, and ok turns it back into a record and stores
 * it. The second works on m_list, a copy of the stored formats that store writes out and reload
 * fetches again. A format saved by the first window is missing from that copy until reload runs,
 * and a store before then would write the older list over it.
 */
#include "core/outformat/OutputFormatEditor.h"

#include "core/base/Records.h"
#include "core/outformat/OutputFormats.h"

using namespace Qt::StringLiterals;

namespace tallyfox {

namespace {

// Blank columns are told apart by the prefix of their identifier, so the three of them share one
// test.
bool isBlankColumn(const QString& identifier)
{
    return identifier.startsWith(column::blankPrefix);
}

QString separatorTitle(int tag)
{
    return tag == outformattag::comma ? outformat::comma : outformat::tab;
}

QString typeTitle(int tag)
{
    switch (tag) {
    case outformattag::bank:
        return outformat::bankType;
    case outformattag::creditCard:
        return outformat::creditCardType;
    default:
        return outformat::investmentType;
    }
}

// Investment and bank need an exact match; any other text, an empty one included, opens as credit
// card.
int typeTagOf(const QString& type)
{
    if (type == outformat::investmentType)
        return outformattag::investment;
    return type == outformat::bankType ? outformattag::bank : outformattag::creditCard;
}

} // namespace

// Gives the default order that showColumnSet starts from. The sets for Quicken 2003 add the number
// column to the investment ones, and splits appear in the two bank and card sets alone.
QStringList columnsOf(ColumnSet set)
{
    using namespace column;
    switch (set) {
    case ColumnSet::bankCCAmount:
        return {date, number, description, category, amount, memo, account, splits, blank1, blank2, blank3};
    case ColumnSet::bankCC:
        return {date, number,  description, category, debit,  credit,
                memo, account, splits,      blank1,   blank2, blank3};
    case ColumnSet::investmentAmount:
        return {date,        type, security, shares,  price,  fees,   amount,
                description, memo, category, account, blank1, blank2, blank3};
    case ColumnSet::investmentAmountQ2003:
        return {date,        type, security, shares,  price,  fees,   amount, number,
                description, memo, category, account, blank1, blank2, blank3};
    case ColumnSet::investment:
        return {date,        type, security, shares,  price,  fees,   debit, credit,
                description, memo, category, account, blank1, blank2, blank3};
    case ColumnSet::investmentQ2003:
        return {date,   type,        security, shares,   price,   fees,   debit,  credit,
                number, description, memo,     category, account, blank1, blank2, blank3};
    }
    // Reached only by a value outside the enumeration.
    return {};
}

// The Quicken 2003 option matters for investment formats only; bank and card formats get the same
// set with or without it.
ColumnSet columnSetFor(int typeTag, int amountTag, bool quicken2003)
{
    const bool oneAmount = amountTag == outformattag::oneAmount;
    if (typeTag != outformattag::investment)
        return oneAmount ? ColumnSet::bankCCAmount : ColumnSet::bankCC;
    if (oneAmount)
        return quicken2003 ? ColumnSet::investmentAmountQ2003 : ColumnSet::investmentAmount;
    return quicken2003 ? ColumnSet::investmentQ2003 : ColumnSet::investment;
}

// ---- The format window ----

void OutputFormatEditor::open(qsizetype index, const QString& name, bool forceType, bool quicken2003)
{
    // Set before showColumnSet runs below, which reads it to choose the investment set.
    m_quicken2003 = quicken2003;
    m_state = {};
    OutputFormatRecord record;
    const QVariantList formats = m_formats.getOutputFormatsArray();
    if (index >= 0 && index < formats.size()) {
        record = formats.at(index).toMap();
        m_state.okButton.title = outformattext::acceptChanges;
        m_state.windowTitle = outformattext::editTitlePrefix + text(record, outformat::name);
    } else {
        // An index outside the list means a new format. It becomes -1, which tells ok that there
        // is no earlier record to remove and which cancel hands back.
        index = -1;
        record = outformat::newRecord(m_formats.uniqueNameForName(name));
        m_state.okButton.title = outformattext::defineFormat;
        m_state.windowTitle = outformattext::createTitle;
    }
    // ok finds the record to replace by this name, and nameChanged accepts it as the format's own,
    // so it stays as it was on opening while the user types.
    m_originalIndex = index;
    m_originalName = text(record, outformat::name);
    m_state.typeEnabled = !forceType;
    m_state.nameText.text = m_originalName;
    m_state.errorMsg.visible = false;
    m_state.errorMsg.text = outformattext::nameTaken;

    // A separator that does not begin with the comma title is shown as tab.
    m_state.separatorTag = text(record, outformat::separator).startsWith(outformat::comma)
                               ? outformattag::comma
                               : outformattag::tab;
    m_state.typeTag = typeTagOf(text(record, outformat::type));
    m_state.amountTag = text(record, outformat::amount) == outformat::oneAmount ? outformattag::oneAmount
                                                                                : outformattag::debitCredit;
    // A stored number outside the three choices is moved to the nearest one: 7 becomes 2, -1
    // becomes 0.
    m_state.splitsItem = int(std::clamp<qint64>(integer(record, outformat::splitsOutput), 0, 2));
    m_state.reformatDate = flag(record, outformat::reformatDate);
    m_state.reformatDateFormat = has(record, outformat::reformatDateFormat)
                                     ? text(record, outformat::reformatDateFormat)
                                     : outformat::defaultReformatDateFormat;

    // The set with the record's order and marks; a column the record does not list stays after
    // the listed ones, not written.
    showColumnSet();
    // The two lists run in parallel: the mark at an index belongs to the identifier at the same
    // index. The default marks are cleared first, so a column is written only if the record says
    // so.
    const QVariantList order = array(record, outformat::order);
    const QVariantList present = array(record, outformat::present);
    for (OutputColumn& shown : m_state.columns)
        shown.written = false;
    // position counts the columns already placed. With date, number, description shown and
    // description, date stored, description moves to 0 and date to 1, which leaves number behind
    // them.
    int position = 0;
    for (qsizetype i = 0; i < order.size() && i < present.size(); ++i) {
        const QString identifier = order.at(i).toString();
        // The search starts after the placed columns, so an identifier stored twice counts once.
        // One that the current set does not offer is skipped.
        const auto found =
            std::find_if(m_state.columns.begin() + position, m_state.columns.end(),
                         [&](const OutputColumn& shown) { return shown.identifier == identifier; });
        if (found == m_state.columns.end())
            continue;
        // Copied before the erase, which invalidates the iterator. The column found never stands
        // before position, so removing it does not shift the place of insertion.
        OutputColumn moved = *found;
        moved.written = present.at(i).toBool();
        m_state.columns.erase(found);
        m_state.columns.insert(position++, moved);
    }
}

void OutputFormatEditor::openNew(const QString& name, qint64 inputType, bool quicken2003)
{
    // A format fixed to the input's type must be of a type the input is offered formats of.
    const bool known = inputType >= 0 && inputType <= 3;
    // open comes first because it resets the state and takes the type from the new record;
    // typeChosen then replaces that type and its columns. Code 3 is known too and gives a bank
    // format, while an unknown code leaves the type choice free.
    open(-1, name, known, quicken2003);
    if (known)
        typeChosen(inputType == 1   ? outformattag::creditCard
                   : inputType == 2 ? outformattag::investment
                                    : outformattag::bank);
}

// Rebuilds the columns from the type and amount tags, so both have to be set before the call. The
// user's order and marks are lost, and splits are hidden for investment formats.
void OutputFormatEditor::showColumnSet()
{
    m_state.splitsView.visible = m_state.typeTag != outformattag::investment;
    m_state.columnSet = columnSetFor(m_state.typeTag, m_state.amountTag, m_quicken2003);
    m_state.columns.clear();
    for (const QString& identifier : columnsOf(m_state.columnSet))
        m_state.columns.append({identifier, column::writtenByDefault(identifier)});
}

void OutputFormatEditor::nameChanged(const QString& text)
{
    m_state.nameText.text = text;
    // The format's own name passes in any letter case, so Checking can be renamed to CHECKING
    // without clashing with itself.
    const bool taken =
        text.compare(m_originalName, Qt::CaseInsensitive) != 0 && m_formats.formatForName(text);
    // An empty name would store a format the field could never name.
    m_state.errorMsg.visible = taken;
    // A name of blanks disables the button without showing the error, which is kept for names
    // already taken.
    m_state.okButton.enabled = !taken && !text.trimmed().isEmpty();
}

void OutputFormatEditor::typeChosen(int tag)
{
    m_state.typeTag = tag;
    showColumnSet();
}

void OutputFormatEditor::amountChosen(int tag)
{
    m_state.amountTag = tag;
    showColumnSet();
}

// Positions outside the list are ignored. The columns between the two places shift by one, so the
// moved column is looked up at its new position.
void OutputFormatEditor::columnMoved(int from, int to)
{
    if (from < 0 || from >= m_state.columns.size() || to < 0 || to >= m_state.columns.size())
        return;
    m_state.columns.move(from, to);
    if (isBlankColumn(m_state.columns.at(to).identifier))
        m_state.columns[to].written = true;
}

void OutputFormatEditor::columnWrittenChanged(int position, bool written)
{
    if (position >= 0 && position < m_state.columns.size())
        m_state.columns[position].written = written;
}

// Turns the tags back into the titles that open reads. Columns not written are stored as well,
// marked false, so they keep their places when the format is opened again.
OutputFormatRecord OutputFormatEditor::record() const
{
    QVariantList order;
    QVariantList present;
    for (const OutputColumn& shown : m_state.columns) {
        order.append(shown.identifier);
        present.append(shown.written);
    }
    return OutputFormatRecord{
        {outformat::name, m_state.nameText.text},
        {outformat::separator, separatorTitle(m_state.separatorTag)},
        {outformat::type, typeTitle(m_state.typeTag)},
        {outformat::amount,
         m_state.amountTag == outformattag::oneAmount ? outformat::oneAmount : outformat::debitCredit},
        {outformat::order, order},
        {outformat::present, present},
        {outformat::splitsOutput, qint64(m_state.splitsItem)},
        {outformat::reformatDate, m_state.reformatDate},
        {outformat::reformatDateFormat, m_state.reformatDateFormat},
    };
}

std::optional<qsizetype> OutputFormatEditor::ok()
{
    // The state of the button carries the name check, so a taken or blank name from nameChanged
    // stores nothing here.
    if (!m_state.okButton.enabled)
        return std::nullopt;
    const OutputFormatRecord saved = record();
    if (m_originalIndex >= 0) {
        // The edited record goes first, by its name, wherever the QIF record stands.
        for (qsizetype i = 0; i < m_formats.numberOfFormats(); ++i) {
            // formatAtIndex counts the QIF record while m_originalIndex does not: with that record
            // at 0, the window's index 1 is index 2 here. That is why the name is compared
            // instead.
            const std::optional<OutputFormatRecord> at = m_formats.formatAtIndex(i);
            if (at && !outformat::isQIFRecord(*at) && text(*at, outformat::name) == m_originalName) {
                // Removed under the old name before the new record is added; otherwise a renamed
                // format would remain under both names. Leaving the loop at once keeps the shifted
                // indexes from being used.
                m_formats.deleteFormatAtIndex(i);
                break;
            }
        }
    }
    m_formats.addFormat(saved);
    // The position among the formats without the QIF record, found by the name itself: the QIF
    // record is not always in its sorted place.
    const QVariantList formats = m_formats.getOutputFormatsArray();
    const QString name = text(saved, outformat::name);
    // A new name can give the format another place in the list, so its position is looked up after
    // the record is added.
    for (qsizetype i = 0; i < formats.size(); ++i) {
        if (text(formats.at(i).toMap(), outformat::name).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return std::nullopt;
}

// ---- The list window ----

QList<ListTableColumn> EditOutputFormats::columns()
{
    return {{QStringLiteral("UniqueName"), QStringLiteral("Name"), {}}};
}

void EditOutputFormats::beginEditing()
{
    if (disableMenuItems)
        disableMenuItems();
    // Fetches the stored formats, so the table starts from the current list and not from an
    // earlier session's copy.
    reload();
}

void EditOutputFormats::endEditing()
{
    store();
    if (enableMenuItems)
        enableMenuItems();
}

// Replaces the stored formats with the whole of m_list, so the copy has to be current when this
// runs.
void EditOutputFormats::store()
{
    m_formats.setOutputFormatsArray(m_list);
}

void EditOutputFormats::reload()
{
    m_list = m_formats.getOutputFormatsArray();
}

// The functions capture this object, so the delegate must not be used after it is gone.
ListTableDelegate EditOutputFormats::delegate()
{
    ListTableDelegate delegate;
    delegate.addEntry = [this] {
        if (editFormat)
            editFormat(-1, m_formats.uniqueNameForName(outformattext::newName));
        // The format window stores into the formats and not into m_list, so the list is read
        // again, also after a cancel.
        reload();
        return true;
    };
    delegate.editEntryAtIndex = [this](qsizetype row) {
        // Stored first, so that the row means the same format in the list the format window opens.
        store();
        // A rename can move the format, so the answered position is selected and not the row
        // clicked. Without a format window the row stays as it is.
        const qsizetype saved = editFormat ? editFormat(row, {}) : row;
        reload();
        if (table && saved >= 0 && saved < m_list.size()) {
            table->selectRow(saved);
            table->scrollRowToVisible(saved);
        }
    };
    delegate.changed = [this] { store(); };
    // A format renamed "QIF" (in any letters) would be taken for the built-in QIF format.
    delegate.addEntryError = [](const QVariant& entry) -> std::optional<QString> {
        if (text(entry.toMap(), outformat::name).compare(outformat::qifName, Qt::CaseInsensitive) == 0)
            return outformattext::nameTaken;
        return std::nullopt;
    };
    return delegate;
}

// Compares letter for letter, unlike the check for a taken name in the format window.
bool EditOutputFormats::outputFormatExistsWithName(const QString& name) const
{
    return std::any_of(m_list.cbegin(), m_list.cend(),
                       [&](const QVariant& entry) { return text(entry.toMap(), outformat::name) == name; });
}

std::optional<qsizetype> EditOutputFormats::duplicate(qsizetype row)
{
    if (row < 0 || row >= m_list.size())
        return std::nullopt;
    OutputFormatRecord copy = m_list.at(row).toMap();
    const QString original = text(copy, outformat::name);
    QString name = outformattext::copyName.arg(original);
    // With Bank copy already in the list, the next duplicate of Bank is named Bank copy 2, then
    // Bank copy 3.
    for (qint64 n = 2; outputFormatExistsWithName(name); ++n)
        name = outformattext::numberedCopyName.arg(original).arg(n);
    copy.insert(outformat::name, name);
    // Inserted by name; an equal name (in other letters) is replaced.
    qsizetype at = 0;
    // Looks for the first name that sorts after the new one, ignoring case, which relies on the
    // list being in that order. With Bank and Visa listed, Bank copy goes to row 1; if no name
    // sorts after it, the copy goes to the end.
    for (; at < m_list.size(); ++at) {
        const int order = text(m_list.at(at).toMap(), outformat::name).compare(name, Qt::CaseInsensitive);
        if (order == 0) {
            m_list[at] = copy;
            store();
            return at;
        }
        if (order > 0)
            break;
    }
    m_list.insert(at, copy);
    store();
    return at;
}

} // namespace tallyfox

#include "core/outformat/OutputFormats.h"

#include "core/rules/StoredList.h"

#include <algorithm>

namespace tallyfox {

namespace {

QString nameOf(const QVariant& entry)
{
    return entry.toMap().value(outformat::name).toString();
}

bool sameName(const QString& a, const QString& b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

bool offeredFor(const OutputFormatRecord& record, qint64 type)
{
    if (text(record, outformat::name) == outformat::qifName)
        return true;
    // OFX is one statement of a bank or card account, whichever "Type" the record holds.
    if (outformat::isOFXRecord(record))
        return type == 0 || type == 1 || type == 3;
    const QString formatType = text(record, outformat::type);
    if (formatType == outformat::investmentType)
        return type == 2;
    if (formatType == outformat::bankType)
        return type == 0 || type == 3;
    if (formatType == outformat::creditCardType)
        return type == 1 || type == 3;
    return false;
}

} // namespace

void OutputFormats::awakeFromNib()
{
    if (!storedlist::exists(outformat::listKey))
        storedlist::write(outformat::listKey, QVariantList{outformat::qifRecord()});
}

qsizetype OutputFormats::numberOfFormats() const
{
    return storedlist::read(outformat::listKey).size();
}

std::optional<OutputFormatRecord> OutputFormats::formatForName(const QString& name) const
{
    const QVariantList list = storedlist::read(outformat::listKey);
    for (const QVariant& entry : list) {
        if (sameName(nameOf(entry), name))
            return entry.toMap();
    }
    for (const bool xml : {false, true}) {
        if (OutputFormatRecord builtIn = outformat::ofxRecord(xml);
            sameName(text(builtIn, outformat::name), name))
            return builtIn;
    }
    return std::nullopt;
}

std::optional<OutputFormatRecord> OutputFormats::formatAtIndex(qsizetype index) const
{
    const QVariantList list = storedlist::read(outformat::listKey);
    if (index < 0 || index >= list.size())
        return std::nullopt;
    return list.at(index).toMap();
}

qsizetype OutputFormats::addFormat(const OutputFormatRecord& record)
{
    QVariantList list = storedlist::read(outformat::listKey);
    const QString name = text(record, outformat::name);
    qsizetype position = list.size();
    for (qsizetype i = 0; i < list.size(); ++i) {
        const int order = QString::compare(nameOf(list.at(i)), name, Qt::CaseInsensitive);
        if (order == 0) {
            list[i] = record;
            storedlist::write(outformat::listKey, list);
            return i;
        }
        if (order > 0) {
            position = i;
            break;
        }
    }
    list.insert(position, record);
    storedlist::write(outformat::listKey, list);
    return position;
}

void OutputFormats::deleteFormatAtIndex(qsizetype index)
{
    QVariantList list = storedlist::read(outformat::listKey);
    if (index < 0 || index >= list.size())
        return;
    list.removeAt(index);
    storedlist::write(outformat::listKey, list);
}

QString OutputFormats::uniqueNameForName(const QString& name) const
{
    if (!formatForName(name))
        return name;
    for (qint64 n = 2;; ++n) {
        const QString candidate = name + QString::number(n);
        if (!formatForName(candidate))
            return candidate;
    }
}

QVariantList OutputFormats::getOutputFormatsArray() const
{
    QVariantList formats;
    const QVariantList list = storedlist::read(outformat::listKey);
    for (const QVariant& entry : list) {
        if (nameOf(entry) != outformat::qifName)
            formats.append(entry);
    }
    return formats;
}

void OutputFormats::setOutputFormatsArray(const QVariantList& list)
{
    QVariantList stored = list;
    stored.append(outformat::qifRecord());
    storedlist::write(outformat::listKey, stored);
}

bool OutputFormats::QIFOutput() const
{
    return m_outputFormatText == outformat::qifName;
}

bool OutputFormats::producesQIF() const
{
    if (QIFOutput())
        return true;
    if (!sameName(m_outputFormatText, outformat::qifName))
        return false;
    const std::optional<OutputFormatRecord> format = formatForName(m_outputFormatText);
    return format && outformat::isQIFRecord(*format);
}

bool OutputFormats::comboBoxIncludeOnly(qint64 type)
{
    m_filteredOutputFormats.clear();
    bool reset = false;
    const QVariantList list = storedlist::read(outformat::listKey);
    for (const QVariant& entry : list) {
        const OutputFormatRecord record = entry.toMap();
        if (offeredFor(record, type))
            m_filteredOutputFormats.append(record);
        else if (sameName(text(record, outformat::name), m_outputFormatText))
            reset = true;
    }
    rebuildFilteredNames();
    if (reset)
        m_outputFormatText = outformat::qifName;
    return reset;
}

void OutputFormats::rebuildFilteredNames()
{
    m_filteredNames.clear();
    m_filteredNames.reserve(m_filteredOutputFormats.size());
    for (const QVariant& entry : std::as_const(m_filteredOutputFormats))
        m_filteredNames.append(nameOf(entry));
}

QString OutputFormats::objectValueForItemAtIndex(qsizetype index) const
{
    if (index < 0 || index >= m_filteredNames.size())
        return QString();
    return m_filteredNames.at(index).toString();
}

qsizetype OutputFormats::indexOfItemWithStringValue(const QString& value) const
{
    return storedlist::indexOfString(m_filteredNames, value);
}

std::optional<QString> OutputFormats::completedString(const QString& typed) const
{
    const std::optional<qsizetype> index = shortestCompletion(
        m_filteredNames.size(), [this](qsizetype i) { return m_filteredNames.at(i).toString(); }, typed);
    if (!index)
        return std::nullopt;
    return m_filteredNames.at(*index).toString();
}

PartialStringCheck OutputFormats::isPartialStringValid(const QString& proposed, TextRange proposedSelection,
                                                       const QString& original, TextRange originalSelection)
{
    return m_stringAsTyped.isPartialStringValid(m_filteredNames, proposed, proposedSelection, original,
                                                originalSelection);
}

} // namespace tallyfox

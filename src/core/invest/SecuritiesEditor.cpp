#include "core/invest/SecuritiesEditor.h"

#include "core/base/Records.h"
#include "core/informat/Formats.h"
#include "core/invest/InvestmentQIF.h"
#include "core/invest/Securities.h"
#include "core/prefs/ZuPrefs.h"

#include <QHash>
#include <QVariantMap>

using namespace Qt::StringLiterals;

namespace tallyfox {

namespace {

// The name an entry had when the editor opened; kept in the working copy only.
const QString originalName = u"originalName"_s;

// Renames, in every stored input format (the OFX format too), the securities the mappings name.
void renameInFormats(const QHash<QString, QString>& renamed)
{
    if (renamed.isEmpty())
        return;
    const auto renamedRecord = [&renamed](InputFormatRecord record) {
        bool changed = false;
        QVariantList securities = array(record, informat::securityMappings);
        for (QVariant& entry : securities) {
            QVariantMap mapping = entry.toMap();
            const auto to = renamed.constFind(text(mapping, securitymapping::quickenName));
            if (to == renamed.constEnd())
                continue;
            mapping.insert(securitymapping::quickenName, *to);
            entry = mapping;
            changed = true;
        }
        QVariantList types = array(record, informat::typeMappings);
        for (QVariant& entry : types) {
            QVariantMap mapping = entry.toMap();
            const auto to = renamed.constFind(text(mapping, typemapping::assumedSecurity));
            if (!has(mapping, typemapping::assumedSecurity) || to == renamed.constEnd())
                continue;
            mapping.insert(typemapping::assumedSecurity, *to);
            entry = mapping;
            changed = true;
        }
        if (changed) {
            record.insert(informat::securityMappings, securities);
            record.insert(informat::typeMappings, types);
        }
        return std::pair{record, changed};
    };

    Formats formats;
    QVariantList list = formats.getExtractFormatsArray();
    bool anyChanged = false;
    for (QVariant& entry : list) {
        auto [record, changed] = renamedRecord(entry.toMap());
        if (changed) {
            entry = record;
            anyChanged = true;
        }
    }
    if (anyChanged)
        formats.setExtractFormatsArray(list);
    if (const std::optional<InputFormatRecord> ofx = formats.ofxFormat()) {
        auto [record, changed] = renamedRecord(*ofx);
        if (changed)
            formats.addFormat(record);
    }
}

} // namespace

QList<ListTableColumn> SecuritiesEditor::columns()
{
    return {{u"UniqueName"_s, u"Name"_s, {}}, {security::symbol, u"Symbol"_s, {}}};
}

QStringList SecuritiesEditor::keys()
{
    return {security::name, security::symbol};
}

void SecuritiesEditor::beginEditing()
{
    if (disableMenuItems)
        disableMenuItems();
    m_list = Securities().list();
    for (QVariant& entry : m_list) {
        QVariantMap record = entry.toMap();
        record.insert(originalName, text(record, security::name));
        entry = record;
    }
}

void SecuritiesEditor::endEditing(int code)
{
    if (code == 1) {
        QHash<QString, QString> renamed;
        QVariantList securities;
        securities.reserve(m_list.size());
        for (const QVariant& entry : m_list) {
            QVariantMap record = entry.toMap();
            const QString was = text(record, originalName);
            const QString now = text(record, security::name);
            if (has(record, originalName) && !was.isEmpty() && was != now)
                renamed.insert(was, now);
            record.remove(originalName);
            // A row added in the table holds "" for the symbol: unknown, as the list keeps it.
            if (!has(record, security::symbol))
                record.insert(security::symbol, QString());
            securities.append(record);
        }
        // A name given up by one row and taken by another (two securities swapping names, or
        // one renamed to a name that is free again) is not carried into the mappings: which
        // security the mappings meant is no longer certain.
        for (const QVariant& entry : securities) {
            const QString name = text(entry.toMap(), security::name);
            renamed.remove(name);
        }
        const ZuPrefs::WriteBatch batch(gPrefs);
        Securities().setList(securities);
        renameInFormats(renamed);
    }
    m_list.clear();
    if (enableMenuItems)
        enableMenuItems();
}

} // namespace tallyfox

#pragma once

#include "core/bank/TransactionRecord.h"
#include "core/outformat/OutputFormats.h"
#include "core/prefs/Options.h"
#include "core/prefs/Preferences.h"
#include "core/prefs/Settings.h"
#include "core/prefs/ZuPrefs.h"
#include "support/TestEnvironment.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <initializer_list>
#include <optional>
#include <ostream>
#include <utility>

// Readable failure messages for the texts the output tests compare.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace tallyfox::test {

// Writes transaction records as a QIF file's text the way a run does: the type header, then
// each record through output production with the "QIF" output format. The store must exist.
inline QString qifTextFromRecords(const QVariantList& records,
                                  const QString& header = QStringLiteral("!Type:Bank"))
{
    OutputFormats formats;
    formats.setOutputFormatText(outformat::qifName);
    QString output = header + u'\n';
    for (const QVariant& record : records)
        formats.produceBankCCOutput(output, record.toMap());
    return output;
}

// A split entry.
inline QVariantMap splitEntry(const QString& category, const QString& memo, const QString& amount)
{
    return {{split::category, category}, {split::memo, memo}, {split::amount, amount}};
}

// A delimited format from (identifier, written) pairs; further entries can be set afterwards.
inline OutputFormatRecord delimitedFormat(const QString& name, const QString& separator,
                                          std::initializer_list<std::pair<QString, bool>> columns)
{
    OutputFormatRecord record = outformat::newRecord(name);
    QVariantList order;
    QVariantList present;
    for (const auto& [identifier, written] : columns) {
        order.append(identifier);
        present.append(written);
    }
    record[outformat::separator] = separator;
    record[outformat::order] = order;
    record[outformat::present] = present;
    return record;
}

// A fresh store with the settings output production reads at their defaults and an empty
// option list, and an output format store over it.
class OutputTest : public IsolatedTest {
protected:
    void SetUp() override
    {
        IsolatedTest::SetUp();
        freshPrefs();
        gPrefs->setObject(QVariantList(), options::listKey);
        gPrefs->setObject(settings::defaultDescriptionOutput, settings::descriptionOutput);
        gPrefs->setObject(settings::defaultMemoOutput, settings::memoOutput);
        formats.awakeFromNib();
    }

    void turnOn(const QString& option) { Preferences::add(option); }

    // Stores the format and makes it the field's choice.
    void use(const OutputFormatRecord& format)
    {
        formats.addFormat(format);
        formats.setOutputFormatText(text(format, outformat::name));
    }

    OutputFormats formats;
    QString output;
};

} // namespace tallyfox::test

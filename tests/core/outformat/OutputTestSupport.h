#pragma once

#include "QIFWriting.h"
#include "core/rules/TransactionCodec.h"
#include "core/outformat/OutputFormats.h"
#include "core/prefs/Options.h"
#include "core/prefs/Preferences.h"
#include "core/prefs/Settings.h"
#include "core/prefs/ZuPrefs.h"
#include "support/QtPrinters.h"
#include "support/TestEnvironment.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <initializer_list>
#include <optional>
#include <ostream>
#include <utility>

namespace tallyfox::test {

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

/*
 * Gives the investment tests a converter that runs without windows or a real preference store.
 * SetUp fills an in-memory store, points the global preferences at it, then builds the converter
 * and hands it the host, the prompts and the output formats. A test normally calls read to store a
 * format and parse text with it, then start to walk the transactions. The walk writes to output
 * and reports its end through ended, and until then the test answers through the converter.
 */
#pragma once

#include "core/informat/Formats.h"
#include "core/invest/InvestmentQIF.h"
#include "core/invest/Securities.h"
#include "core/outformat/OutputFormats.h"
#include "core/prefs/Options.h"
#include "core/prefs/OutputDates.h"
#include "core/prefs/Settings.h"
#include "core/prefs/ZuPrefs.h"
#include "core/rules/RuleKeys.h"
#include "core/scan/FormatKeys.h"
#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"

#include <QVariantList>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace tallyfox::test {

using namespace Qt::StringLiterals;

// The run's values as a walk asks for them.
class FixedHost final : public WalkHost {
public:
    // Read afresh at each call of the overrides below, so a test can change them between steps of
    // a walk.
    QString date;
    QString number;
    bool cleared = false;
    QString outputDate() const override { return date; }
    QString outputNumber() const override { return number; }
    bool markAsCleared() const override { return cleared; }
    bool markAsUncleared() const override { return false; }
    QVariantMap continuationSettings() const override { return {{u"outputFormatText"_s, u"QIF"_s}}; }
};

// A store of the test's own with what a launch writes that the investment walk reads, the
// converter with scripted prompts, and the walk's end.
class InvestTest : public IsolatedTest {
protected:
    void SetUp() override
    {
        IsolatedTest::SetUp();
        store = ZuPrefs::inMemory({});
        // A plain pointer into store, set before anything below that writes a preference,
        // setOptions included.
        gPrefs = store.get();
        gPrefs->setInteger(settings::defaultAmountsPrecision, settings::amountsPrecision);
        gPrefs->setInteger(settings::defaultPricesPrecision, settings::pricesPrecision);
        gPrefs->setInteger(settings::defaultSharesPrecision, settings::sharesPrecision);
        gPrefs->setObject(settings::defaultDescriptionOutput, settings::descriptionOutput);
        gPrefs->setObject(settings::defaultMemoOutput, settings::memoOutput);
        gPrefs->setObject(QVariantList{u"Fees"_s}, listKey::categories);
        setOptions({options::quicken2003});
        gOutputDateLongFormat = DateFormatter(u"M/d/yyyy"_s);
        // Called on a temporary, not on the member outputFormats, so only what it leaves outside
        // the object can matter to the rest of the test.
        OutputFormats().awakeFromNib();
        converter = std::make_unique<InvestmentQIF>(prompts);
        converter->setHost(&host);
        converter->setOutputFormats(&outputFormats);
        outputFormats.setOutputFormatText(u"QIF"_s);
    }
    void TearDown() override
    {
        // The converter goes while the preferences and the objects it points to still exist. The
        // global is then cleared, because store dies with the fixture and would leave it dangling.
        converter.reset();
        gPrefs = nullptr;
        IsolatedTest::TearDown();
    }

    // Replaces the whole list, so a test that adds an option must name quicken2003 again to keep
    // it.
    void setOptions(const QStringList& on)
    {
        QVariantList list;
        for (const QString& option : on)
            list.append(option);
        gPrefs->setObject(list, options::listKey);
    }

    void setSecurities(const QList<QPair<QString, QString>>& securities)
    {
        QVariantList list;
        for (const auto& [name, symbol] : securities)
            list.append(QVariantMap{{security::name, name}, {security::symbol, symbol}});
        Securities().setList(list);
    }

    // A CSV broker format, one transaction per line: date, type, security, shares, price, amount.
    static InputFormatRecord brokerFormat(const QVariantMap& more = {})
    {
        // Field numbers count from 0: in "1/5/2024,Interest,,0,0,12.5" the date is 0, the type 1,
        // the empty security 2 and the amount 5.
        InputFormatRecord format{
            {informat::name, u"Broker"_s},      {informat::formatType, formattype::investment},
            {informat::fields, fieldkind::csv}, {informat::oneTransactionPerLine, true},
            {informat::dateDelimiter, u"/"_s},  {informat::dateStart, u"\n"_s},
            {informat::dateEnd, u","_s},        {informat::date, qint64(0)},
            {informat::type, qint64(1)},        {informat::security, qint64(2)},
            {informat::shares, qint64(3)},      {informat::price, qint64(4)},
            {informat::amount, qint64(5)}};
        for (auto it = more.cbegin(); it != more.cend(); ++it)
            format.insert(it.key(), it.value());
        return format;
    }

    // Stores the format with its type mappings (type text → number) and reads `text` with it.
    bool read(const QByteArray& text, InputFormatRecord format = brokerFormat(),
              const QList<QPair<QString, int>>& types = {})
    {
        QVariantList mappings;
        for (const auto& [typeText, number] : types)
            mappings.append(
                QVariantMap{{typemapping::formatType, typeText}, {typemapping::quickenType, qint64(number)}});
        // With no types given, mappings already in the caller's format are kept rather than
        // replaced by an empty list.
        if (!types.isEmpty())
            format.insert(informat::typeMappings, mappings);
        Formats().addFormat(format);
        // The format expects a line end before each date, so the first line needs one too.
        const QByteArray withNewline = QByteArray("\n") + text;
        return converter->fromFormattedText(withNewline.constData(), format, QDate(), QDate());
    }

    void start()
    {
        // Cleared before the walk starts, so an earlier end is not taken for this one. The output
        // is not cleared: a test that walks twice does that itself.
        ended.reset();
        converter->processInstructionsAndAppendToString(
            &output, [this](qint64 count, const std::optional<QVariantMap>& data) {
                ended = Ended{count, data};
            });
    }

    struct Ended {
        qint64 count = 0;
        std::optional<QVariantMap> continuation;
    };

    std::unique_ptr<ZuPrefs> store;
    ScriptedPrompts prompts;
    FixedHost host;
    OutputFormats outputFormats;
    // Declared after the prompts, host and output formats it uses, so it is destroyed before them
    // even if TearDown did not reset it.
    std::unique_ptr<InvestmentQIF> converter;
    QString output;
    std::optional<Ended> ended;
};

} // namespace tallyfox::test

#pragma once
// The fixture of the walk's tests: a store with the output templates, a converter with a fixed
// session and a scripted user, the output text of the run, and how the run ended.
#include "BankTestSupport.h"
#include "WalkTestSupport.h"

#include "core/prefs/Settings.h"
#include "core/rules/Instructions.h"

#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <initializer_list>
#include <utility>

namespace tallyfox::test {

// The dialogue the walk waits in.
using Dialogue = BankingCreditCardQIF::Waiting;

// A record of the given keys and values (a later value of a key replaces an earlier one).
inline QVariantMap keys(std::initializer_list<std::pair<QString, QVariant>> list)
{
    QVariantMap map;
    for (const auto& [key, value] : list)
        map.insert(key, value);
    return map;
}

class WalkTest : public BankTest {
protected:
    void SetUp() override
    {
        BankTest::SetUp();
        gPrefs->setObject(settings::defaultDescriptionOutput, settings::descriptionOutput);
        gPrefs->setObject(settings::defaultMemoOutput, settings::memoOutput);
        converter.setFormatters();
        converter.setHost(&session);
    }

    // Starts the walk over `records` with the bank header in the output, and lets the user
    // answer until the walk ends (or waits without an answer).
    void start(const QVariantList& records)
    {
        converter.qif = transactioncodec::fromDictionaries(records);
        converter.currentTransactionIndex = 0;
        converter.maxTransactionIndex = records.size();
        output = header;
        converter.processInstructionsAndAppendToString(&output, end.callback());
    }
    void walk(const QVariantList& records)
    {
        start(records);
        user.answerAll();
    }

    static void addInstruction(const InstructionRecord& record) { Instructions().setInstruction(record); }

    FixedSession session;
    ScriptedUser user{converter};
    QString output;
    WalkEnd end;
    QString header = QStringLiteral("!Type:Bank\n");
};

// A transaction record as a reader leaves it.
inline QVariantMap record(const QString& date, const QString& description, const QString& amount,
                          const QVariantMap& more = {})
{
    QVariantMap r = more;
    r.insert(txn::date, date);
    r.insert(txn::description, description);
    r.insert(txn::amount, amount);
    return r;
}

// One transaction as QIF output writes it.
struct QIF {
    QString date;
    QString description;
    QString memo;
    QString amount;
    std::optional<QString> number = std::nullopt;
    std::optional<QString> category = std::nullopt;
    std::optional<QString> cleared = std::nullopt;

    QString text() const
    {
        QString t = u'D' + date + u"\nP" + description + u"\nM" + memo + u"\nT" + amount + u'\n';
        if (number)
            t += u'N' + *number + u'\n';
        if (category)
            t += u'L' + *category + u'\n';
        if (cleared)
            t += u'C' + *cleared + u'\n';
        return t + QStringLiteral("^\n");
    }
};

inline QString qifText(const QList<QIF>& transactions, const QString& header = QStringLiteral("!Type:Bank\n"))
{
    QString t = header;
    for (const QIF& q : transactions)
        t += q.text();
    return t;
}

} // namespace tallyfox::test

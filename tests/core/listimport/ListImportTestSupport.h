#pragma once

#include "core/base/MacRoman.h"
#include "core/listimport/ImportQuickenExport.h"
#include "core/prefs/ZuPrefs.h"
#include "core/scan/find.h"
#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"

#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

namespace tallyfox::test {

// The lines of a file, read and split as the intake does (Mac OS Roman, `findLines`): empty
// lines kept, so a text ending in a line end gives a final empty line.
inline QStringList fileLines(const QString& path)
{
    QStringList lines;
    findLines(fromMacRoman(readFile(path)), &lines);
    return lines;
}

// What one import did: its answer, the index it left, and what the user was asked.
struct ImportOutcome {
    int result = 0;
    std::optional<qsizetype> index; // none when the importer left it as it was
    QList<ScriptedPrompts::Alert> alerts;
};

// A test with a fresh store in a temporary home and scripted answers to the questions.
class ListImportTest : public IsolatedTest {
protected:
    static constexpr qsizetype untouched = -4242;

    void SetUp() override
    {
        IsolatedTest::SetUp();
        freshPrefs();
    }

    ImportOutcome import(const QStringList& lines,
                         const QString& source = QStringLiteral("File \"lists.qif\""))
    {
        qsizetype index = untouched;
        const int before = int(user.alerts.size());
        ImportOutcome outcome;
        outcome.result = ImportQuickenExport().process(lines, &index, source, user);
        if (index != untouched)
            outcome.index = index;
        outcome.alerts = user.alerts.mid(before);
        return outcome;
    }

    QVariant stored(const QString& key) const { return gPrefs->objectForKey(key); }

    ScriptedPrompts user;
};

// Records as the stores keep them.
inline QVariantMap accountRecord(const QString& name, const QString& type)
{
    return {{QStringLiteral("Name"), name}, {QStringLiteral("Type"), type}};
}

inline QVariantMap securityRecord(const QString& name, const QString& symbol)
{
    return {{QStringLiteral("Name"), name}, {QStringLiteral("Symbol"), symbol}};
}

inline QVariantList stringEntries(const QStringList& strings)
{
    QVariantList list;
    for (const QString& s : strings)
        list.append(s);
    return list;
}

} // namespace tallyfox::test

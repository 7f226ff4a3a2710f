#pragma once

#include "core/base/MacRoman.h"
#include "core/listimport/ImportQuickenExport.h"
#include "core/prefs/ZuPrefs.h"
#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"

#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

namespace tallyfox::test {

// Splits text into lines the way the intake does: at "\r\n" when the text uses it (with bare
// "\n" ends as well, at "\n" with every "\r" removed), else at "\r", else at "\n". Empty lines
// are kept, so a text ending in a line end gives a final empty line.
inline QStringList splitInputLines(const QString& text)
{
    const QStringList crlf = text.split(QStringLiteral("\r\n"));
    if (crlf.size() >= 2) {
        QStringList lf = text.split(u'\n');
        if (lf.size() <= crlf.size())
            return crlf;
        for (QString& line : lf)
            line.remove(u'\r');
        return lf;
    }
    const QStringList cr = text.split(u'\r');
    if (cr.size() >= 2)
        return cr;
    return text.split(u'\n');
}

// The lines of a file, read as the intake reads it (Mac OS Roman).
inline QStringList fileLines(const QString& path)
{
    return splitInputLines(fromMacRoman(readFile(path)));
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
        setPrompts(&user);
    }

    ImportOutcome import(const QStringList& lines,
                         const QString& source = QStringLiteral("File \"lists.qif\""))
    {
        qsizetype index = untouched;
        const int before = int(user.alerts.size());
        ImportOutcome outcome;
        outcome.result = ImportQuickenExport().process(lines, &index, source);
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

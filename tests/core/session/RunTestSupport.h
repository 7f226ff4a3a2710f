#pragma once

#include "core/app/StatusAlert.h"
#include "core/bank/BankingCreditCardQIF.h"
#include "core/bank/WalkTestSupport.h"
#include "core/outformat/OutputFormats.h"
#include "core/ports/Ports.h"
#include "core/prefs/Options.h"
#include "core/prefs/Settings.h"
#include "core/prefs/ZuPrefs.h"
#include "core/rules/RuleKeys.h"
#include "core/session/Input.h"
#include "core/session/Intake.h"
#include "support/ScriptedFilePanels.h"
#include "support/ScriptedPrompts.h"

#include <QFile>
#include <QTemporaryDir>
#include <QVariantList>

#include <gtest/gtest.h>

#include <memory>
#include <variant>

namespace tallyfox::test {

// A store of the test's own, installed for the test's length, with what a launch writes that a run
// reads: the output templates, the amount precision, the QIF output format, a category list.
class ScopedRunStore {
public:
    ScopedRunStore() : m_previous(gPrefs), m_store(ZuPrefs::inMemory({}))
    {
        using namespace Qt::StringLiterals;
        gPrefs = m_store.get();
        gPrefs->setObject(settings::defaultDescriptionOutput, settings::descriptionOutput);
        gPrefs->setObject(settings::defaultMemoOutput, settings::memoOutput);
        gPrefs->setInteger(settings::defaultBccAmountsPrecision, settings::bccAmountsPrecision);
        gPrefs->setObject(QVariantList{u"Food"_s, u"Salary"_s}, listKey::categories);
        gPrefs->setObject(QVariantList{}, options::listKey);
        OutputFormats().awakeFromNib();
    }
    ~ScopedRunStore() { gPrefs = m_previous; }
    ScopedRunStore(const ScopedRunStore&) = delete;
    ScopedRunStore& operator=(const ScopedRunStore&) = delete;

private:
    ZuPrefs* m_previous;
    std::unique_ptr<ZuPrefs> m_store;
};

// What a session's run needs around it in a test: a folder of files, the store, scripted prompts,
// panels and user, the bank converter and the output formats, and the input taken from a file.
class RunFixture : public ::testing::Test {
protected:
    QString file(const QString& name) const { return folder.filePath(name); }
    QString write(const QString& name, const QByteArray& bytes) const
    {
        QFile out(file(name));
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return file(name);
    }
    static QByteArray read(const QString& path)
    {
        QFile in(path);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }

    // The intake of a file, as a front end takes it in.
    intake::Classification take(const QString& path)
    {
        EXPECT_FALSE(intake::readFile(path, input));
        intake::Result result = intake::classify(input, user);
        EXPECT_TRUE(std::holds_alternative<intake::Classification>(result));
        return std::holds_alternative<intake::Classification>(result)
                   ? std::get<intake::Classification>(result)
                   : intake::Classification();
    }

    QTemporaryDir folder;
    ScopedRunStore store;
    ScriptedPrompts user;
    ScriptedFilePanels panels;
    SessionStatusAlert status{user};
    Ports ports{user, panels, status};
    BankingCreditCardQIF bank{user};
    ScriptedUser dialogues{bank};
    OutputFormats outputFormats;
    Input input;
};

} // namespace tallyfox::test

// The support mail from the Help menu, handed to the system's opener as on this desktop.

#include "SessionWindowSupport.h"

#include "core/app/SupportMail.h"
#include "gui/app/QtSupportMailHost.h"
#include "help/ViewerTestSupport.h"

#include <QClipboard>
#include <QFile>
#include <QTemporaryDir>

using namespace tallyfox;
using namespace Qt::StringLiterals;

namespace {

// A stand-in for xdg-open first in the search path: it notes the link and ends as told.
class FakeOpener {
public:
    // The script writes its first argument to the link file before it runs the ending, so the link
    // is noted even when the ending then fails. The '%s' format adds no newline, which lets a test
    // compare the link exactly.
    explicit FakeOpener(const QByteArray& ending)
    {
        QFile script(m_folder.filePath(u"xdg-open"_s));
        EXPECT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nprintf '%s' \"$1\" > '" + QFile::encodeName(linkFile()) + "'\n" + ending +
                     "\n");
        script.close();
        // A file made by QFile has no execute bit, and a search of PATH needs one to run the
        // script.
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // The folder goes in front of the old PATH and does not replace it, because the script
        // itself still has to find sleep.
        m_path = std::make_unique<test::ScopedEnvironment>("PATH", QFile::encodeName(m_folder.path()) + ':' +
                                                                       qgetenv("PATH"));
    }
    QString linkFile() const { return m_folder.filePath(u"link"_s); }
    // Gives an empty string as long as no opener has written the file.
    QString link() const
    {
        QFile file(linkFile());
        return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
    }

private:
    // Members are destroyed in reverse order, so m_path goes before the folder that its value
    // names is deleted.
    QTemporaryDir m_folder;
    std::unique_ptr<test::ScopedEnvironment> m_path;
};

using SupportMailWindowTest = test::SessionWindowTest;

} // namespace

TEST_F(SupportMailWindowTest, aLinkTheOpenerCannotOpenIsOfferedOnTheClipboard)
{
    const FakeOpener opener("exit 3");
    // A known text goes in first, so a clipboard that was never written fails the checks below.
    QGuiApplication::clipboard()->setText(u"before"_s);
    user->answerAlert(supportmail::copyButton);
    action(u"emailTheAuthorMenuItem"_s)->trigger();
    // The opener is a process of its own, and its failure is known only some time after the
    // trigger returns.
    ASSERT_TRUE(test::waitUntil([&] { return !user->alerts.isEmpty(); }, 5000));
    EXPECT_EQ(user->alerts.last().message, supportmail::cannotOpenMessage);
    EXPECT_EQ(user->alerts.last().buttons, (QStringList{u"Copy Message"_s, u"Cancel"_s}));
    EXPECT_TRUE(opener.link().startsWith(u"mailto:support@tallyfox.org?Subject=Tallyfox%20v1.4&body="_s))
        << opener.link().left(80).toStdString();
    const QString copied = QGuiApplication::clipboard()->text();
    EXPECT_TRUE(copied.startsWith(u"\n\nDebugging info is included below."_s))
        << copied.left(60).toStdString();
    EXPECT_TRUE(copied.contains(u"--------------------------   Preferences   --------------------------"_s));
}

TEST_F(SupportMailWindowTest, anOpenerThatTakesTheLinkAsksNothing)
{
    // One opener ends at once with success, the other is still running for three seconds. Both
    // count as having taken the link.
    for (const QByteArray& ending : {QByteArray("exit 0"), QByteArray("sleep 3")}) {
        const FakeOpener opener(ending);
        QtSupportMailHost host(*user, 300);
        // Empty means that no answer has come yet, which a plain bool could not tell from a
        // refusal.
        std::optional<bool> opened;
        host.openMailLink(u"mailto:someone@example.org?Subject=x&body=y"_s,
                          [&](bool taken) { opened = taken; });
        ASSERT_TRUE(test::waitUntil([&] { return opened.has_value(); }, 5000)) << ending.constData();
        EXPECT_TRUE(*opened) << ending.constData();
        EXPECT_EQ(opener.link(), u"mailto:someone@example.org?Subject=x&body=y"_s) << ending.constData();
    }
    EXPECT_TRUE(user->alerts.isEmpty());
}

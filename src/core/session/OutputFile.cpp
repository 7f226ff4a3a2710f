/*
 * Builds the header lines of QIF output and puts finished output bytes on disk, either at the
 * target path or at a place the user picks after a failure. The first write shows nothing itself:
 * it hands back a failure text, which the save-elsewhere loop takes as the message of its first
 * alert. Both ways of saving ask the same path check, which knows the input's path, before they
 * write, and both write through AtomicFile.
 */
#include "core/session/OutputFile.h"

#include "core/base/AtomicFile.h"
#include "core/rules/AccountType.h"
#include "core/rules/Accounts.h"
#include "core/session/SessionFiles.h"
#include "core/session/SessionText.h"

#include <QFile>

using namespace Qt::StringLiterals;

namespace tallyfox::outputfile {

namespace {

// The system's reason for a failed file operation, in the user's words.
QString reasonOf(const QFileDevice& file)
{
    QString reason = file.errorString();
    if (reason.isEmpty())
        reason = u"unknown error"_s;
    return reason;
}

} // namespace

QString qifHeader(bool appendOption, const QString& accountName, qint64 accountType)
{
    // When appending, the header names the account and takes its type from the account list, not
    // from accountType: "Visa" of type "CCard" gives "!Account", "NVisa", "TCCard", "^",
    // "!Type:CCard". "Port" is the exception, as its transactions go under "!Type:Invst".
    if (appendOption) {
        const QString type = Accounts().typeForAccount(accountName);
        if (type == u"Port"_s)
            return u"!Account\nN"_s + accountName + u"\nTPort\n^\n!Type:Invst\n"_s;
        return u"!Account\nN"_s + accountName + u"\nT"_s + type + u"\n^\n!Type:"_s + type + u"\n"_s;
    }
    switch (accountType) {
    case BankType:
        return u"!Type:Bank\n"_s;
    case CreditCardType:
        return u"!Type:CCard\n"_s;
    case InvestmentType:
        return u"!Type:Invst\n"_s;
    default:
        // A type that is none of these three, such as BankOrCreditCardType, gets no header line.
        return QString();
    }
}

Written write(const Target& target, const QByteArray& output, qint64 count, const QString& inputPath)
{
    using sessionfiles::fileFailureText;
    const QString& path = target.path;
    const QString name = sessionfiles::fileNameOf(path);
    if (const QString reason = sessionfiles::whyNotForOutput(path, inputPath); !reason.isEmpty())
        return {false, path, fileFailureText(sessiontext::outputNotWrittenText, name, reason, count)};
    // A path chosen in the save panel is replaced, even with append on.
    const bool keepOld =
        !target.chosenInSavePanel && sessionfiles::isWritableFile(path) && target.append && target.appendAllowed;

    QByteArray bytes;
    if (keepOld) {
        QFile old(path);
        if (old.open(QIODevice::ReadOnly))
            bytes = old.readAll();
        // readAll can return part of the file when a read fails midway, so the error state is
        // checked as well as the open. Otherwise the shortened old text would replace the whole
        // file.
        if (!old.isOpen() || old.error() != QFileDevice::NoError)
            return {false, path, fileFailureText(sessiontext::appendNotReadText, name, reasonOf(old), count)};
    }
    if (bytes.isEmpty())
        bytes = output;
    else
        bytes += output;

    // The old file stays whole until the new one, old text and all, is safely in its place.
    const FileResult written = AtomicFile::write(path, bytes);
    if (!written)
        return {false, path, fileFailureText(sessiontext::outputNotWrittenText, name, written.reason, count)};
    return {true, path, QString()};
}

std::optional<QString> saveElsewhere(QString failure, const QByteArray& output, qint64 count,
                                     const QString& extension, const QString& proposedName,
                                     const QString& inputPath, Ports& ports)
{
    // Ends only with a saved file or a discard; a cancelled panel brings back the alert with the
    // same failure.
    for (;;) {
        const int answer = ports.prompts.alert(sessiontext::outputNotWrittenTitle, failure,
                                               {sessiontext::saveElsewhereButton, sessiontext::discardButton});
        if (answer != 0)
            return std::nullopt;
        SavePanelRequest request;
        // Where outputs went before, never among the bank's files; the input is refused in the panel.
        request.directory = sessionfiles::outputDirectory();
        request.refusal = [inputPath](const QString& chosen) {
            return sessionfiles::whyNotForOutput(chosen, inputPath);
        };
        request.allowedExtensions = {extension};
        request.proposedName = proposedName;
        const std::optional<QString> path = ports.filePanels.saveFile(request);
        if (!path)
            continue;
        QString reason = sessionfiles::whyNotForOutput(*path, inputPath);
        // The chosen file gets this output alone; nothing is appended here.
        const FileResult written = reason.isEmpty() ? AtomicFile::write(*path, output) : FileResult{};
        if (reason.isEmpty() && written)
            return *path;
        if (reason.isEmpty())
            reason = written.reason;
        // The next alert names the path just tried, no longer the first target.
        failure = sessionfiles::fileFailureText(sessiontext::outputNotWrittenText, sessionfiles::fileNameOf(*path),
                                                reason, count);
    }
}

} // namespace tallyfox::outputfile

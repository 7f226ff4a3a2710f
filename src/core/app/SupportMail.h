#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>

namespace tallyfox {

// The support mail: a new message in the user's mail program, addressed to the support address,
// whose body holds the system version, the number of entries of each stored list, the settings
// without the lists, and the start of each recent crash report of the application. The user
// sees it all before sending. Called from the Help menu.
namespace supportmail {

// The support address is the store's "SupportEmailAddress" when it holds one.
inline const QString addressKey = QStringLiteral("SupportEmailAddress");
inline const QString defaultAddress = QStringLiteral("support@tallyfox.org");
inline const QString subject = QStringLiteral("Tallyfox v1.4");

// Mail programs take a mail link of some tens of thousands of characters at most, and some
// (web mail among them) much less; a longer link opens nothing or is cut anywhere.
inline constexpr qsizetype maximumLinkLength = 16000;

inline const QString cannotOpenMessage = QStringLiteral("Your mail program could not be opened.");
inline const QString cannotOpenText = QStringLiteral(
    "Tallyfox can put the message on the clipboard: paste it into a new mail to %1 with the subject "
    "\"%2\".");
inline const QString copyButton = QStringLiteral("Copy Message");
inline const QString cancelButton = QStringLiteral("Cancel");

// What the mail needs of the desktop.
class SupportMailHost {
public:
    virtual ~SupportMailHost() = default;
    // Hands the mail link to the system's mail handler and calls `done` once, now or later, with
    // whether the system took it.
    virtual void openMailLink(const QString& link, std::function<void(bool opened)> done) = 0;
    // Asks the user (message, text, buttons); answers the index of the button pressed.
    virtual int ask(const QString& message, const QString& text, const QStringList& buttons) = 0;
    virtual void setClipboardText(const QString& text) = 0;
};

// "~/Library/Logs/DiagnosticReports", the tilde expanded.
QString crashReportFolder();
// The text of every entry of the folder and its subfolders, in the order the file system lists
// them, whose path relative to the folder begins with "Tallyfox": an empty text for an entry
// that cannot be read. A missing folder has none.
QStringList crashReports(const QString& folder);
// The operating system's name and version.
QString systemVersion();

// The whole body, crash reports as they are.
QString body(const QVariantMap& store, const QString& osVersion, const QStringList& reports);

struct Mail {
    QString address;
    QString body; // as it goes into the link, shortened where the link needed it
    QString link; // percent-encoded, at most `limit` characters when that can be done
};
// The mail link. When the whole body would make it longer than `limit`, the crash reports are
// shortened (equal shares, the short ones whole) and then left out, and only after that is the
// settings dump cut; the body says each time what was left out.
Mail compose(const QString& address, const QVariantMap& store, const QString& osVersion,
             const QStringList& reports, qsizetype limit = maximumLinkLength);
// "mailto:" + address + "?Subject=" + subject + "&body=" + body, each part encoded so that the
// body's own "&", "=" and "#" stay in the body.
QString link(const QString& address, const QString& body);

// The menu command: composes the mail from the installed store and this user's crash reports,
// hands it to the system, and when the system cannot open it offers the whole body on the
// clipboard. The host must outlive the hand-over.
void emailTheAuthor(SupportMailHost& host);

} // namespace supportmail
} // namespace tallyfox

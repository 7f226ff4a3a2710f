/*
 * Builds the support mail and hands it over as a mailto link. emailTheAuthor takes the settings
 * from gPrefs, gathers the crash reports from disk and passes both to compose, which joins a head,
 * a settings dump and the report starts, and shortens them where the link would pass its limit.
 * Sizes are therefore measured on the percent-encoded text. When the link cannot be opened, the
 * uncut body is built again from the same inputs for the clipboard.
 */
#include "core/app/SupportMail.h"

#include "core/base/MacRoman.h"
#include "core/prefs/ZuPrefs.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringConverter>
#include <QStringDecoder>
#include <QSysInfo>
#include <QUrl>

#include <algorithm>
#include <numeric>

using namespace Qt::StringLiterals;

namespace tallyfox::supportmail {

namespace {

const QString introduction =
    u"\n\nDebugging info is included below.  You can delete it if irrelevant to your email, or review it to "
    u"assure that it contains no information that you do not want sent.  It contains configuration counts, "
    u"information from recent crashes (if any), and your OS version.\n\n"_s;
const QString preferencesSeparator =
    u"\n\n--------------------------   Preferences   --------------------------\n\n"_s;
const QString crashReportSeparator =
    u"\n--------------------------   Crash Report   --------------------------\n"_s;
const QString reportCut = u"\n[The rest of this crash report was left out to keep the mail short enough for "
                          u"mail programs.]\n"_s;
const QString reportsLeftOut =
    u"\n[%1 crash report(s) were left out to keep the mail short enough for mail programs. They are in %2.]\n"_s;
const QString settingsCut =
    u"\n[The rest of the settings was left out to keep the mail short enough for mail programs.]\n"_s;

// The lists counted, in the order of the body, with their lines.
struct CountedList {
    QString key;
    QString line;
};
const QList<CountedList> countedLists = {
    {u"Accounts"_s, u"Accounts: %1\n"_s},           {u"Categories"_s, u"Categories: %1\n"_s},
    {u"Instructions"_s, u"Instructions: %1\n"_s},   {u"Formats"_s, u"Input Formats: %1\n"_s},
    {u"OutputFormats"_s, u"Output Formats %1\n"_s}, {u"Descriptions"_s, u"Descriptions: %1\n"_s},
    {u"Securities"_s, u"Securities: %1\n"_s},
};
// The seven counted lists and three more keys that are dropped without a count. A key added to
// countedLists belongs here too, or its entries would be printed in the dump.
const QStringList keysLeftOutOfTheDump = {
    u"Accounts"_s,     u"Categories"_s, u"Instructions"_s, u"Formats"_s,      u"OutputFormats"_s,
    u"Descriptions"_s, u"Securities"_s, u"OFXFormat"_s,    u"TypeMappings"_s, u"SecurityMappings"_s};
const QString crashMarker = u"Thread 1::"_s;
// A crash report larger than this is read only this far: the start is what the mail takes.
constexpr qint64 largestReportRead = 1024 * 1024;

QString decodeReport(const QByteArray& bytes)
{
    if (const auto encoding = QStringConverter::encodingForData(bytes)) {
        QStringDecoder decoder(*encoding);
        return decoder.decode(bytes);
    }
    // Stateless makes a sequence left unfinished at the end count as an error, where a stateful
    // decoder would hold it back for more input.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return fromMacRoman(bytes);
}

// A list missing from the store is counted as 0.
QString head(const QVariantMap& store, const QString& osVersion)
{
    QString text = introduction + u"OS "_s + osVersion + u"\n\n"_s;
    for (const CountedList& list : countedLists)
        text += list.line.arg(store.value(list.key).toList().size());
    return text + preferencesSeparator;
}

QString dump(const QVariantMap& store)
{
    QVariantMap copy = store;
    for (const QString& key : keysLeftOutOfTheDump)
        copy.remove(key);
    return ZuPrefs::inMemory(std::move(copy))->description();
}

// Keeps what comes before the first "Thread 1::"; a report without that marker is kept whole.
QString reportStart(const QString& report)
{
    const qsizetype marker = report.indexOf(crashMarker);
    return marker < 0 ? report : report.left(marker);
}

// Each UTF-8 byte other than letters, digits and "-._~" takes three characters: "a" costs 1, a
// space 3, "é" 6. The costs of whole characters add up, which startWithin and compose rely on.
qsizetype encodedLength(const QString& text)
{
    return QUrl::toPercentEncoding(text).size();
}

// The longest start of `text`, whole characters only, whose encoded form fits in `budget`.
QString startWithin(const QString& text, qsizetype budget)
{
    qsizetype used = 0;
    qsizetype end = 0;
    while (end < text.size()) {
        // A surrogate pair is measured and kept as one unit, since half of it has no UTF-8 form.
        const qsizetype width = text.at(end).isHighSurrogate() && end + 1 < text.size() ? 2 : 1;
        const qsizetype cost = encodedLength(text.mid(end, width));
        // With a budget of 9, "a é" costs 1, 3 and 6: the third character would make 10, so "a "
        // is kept.
        if (used + cost > budget)
            break;
        used += cost;
        end += width;
    }
    return text.left(end);
}

} // namespace

QString crashReportFolder()
{
    return QDir::homePath() + u"/Library/Logs/DiagnosticReports"_s;
}

QStringList crashReports(const QString& folder)
{
    QStringList reports;
    // Names are tested relative to this folder: "Tallyfox.crash" counts, but "Old/Tallyfox.crash"
    // does not, as its relative path begins with "Old".
    const QDir root(folder);
    if (!QFileInfo(folder).isDir())
        return reports;
    QDirIterator it(folder, QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        // Folders hold reports; they are none themselves.
        if (info.isDir() || !root.relativeFilePath(path).startsWith(u"Tallyfox"_s))
            continue;
        // Only plain files are opened: a pipe or a device would never end.
        QFile file(path);
        if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
            // The empty text keeps the entry in the number of reports and gives it a separator in
            // the body.
            reports.append(QString());
            continue;
        }
        reports.append(decodeReport(file.read(largestReportRead)));
    }
    return reports;
}

QString systemVersion()
{
    return QSysInfo::prettyProductName() + u" ("_s + QSysInfo::kernelType() + u' ' +
           QSysInfo::kernelVersion() + u", "_s + QSysInfo::currentCpuArchitecture() + u')';
}

QString body(const QVariantMap& store, const QString& osVersion, const QStringList& reports)
{
    QString text = head(store, osVersion) + dump(store);
    for (const QString& report : reports)
        text += crashReportSeparator + reportStart(report);
    return text;
}

QString link(const QString& address, const QString& text)
{
    return u"mailto:"_s + QString::fromLatin1(QUrl::toPercentEncoding(address, "@")) + u"?Subject="_s +
           QString::fromLatin1(QUrl::toPercentEncoding(subject)) + u"&body="_s +
           QString::fromLatin1(QUrl::toPercentEncoding(text));
}

Mail compose(const QString& address, const QVariantMap& store, const QString& osVersion,
             const QStringList& reports, qsizetype limit)
{
    Mail mail{address, body(store, osVersion, reports), QString()};
    mail.link = link(address, mail.body);
    if (mail.link.size() <= limit)
        return mail;

    // Everything but the crash reports' texts, and what the cut reports add.
    const QString before = head(store, osVersion) + dump(store);
    QStringList starts;
    for (const QString& report : reports)
        starts.append(reportStart(report));
    // Each report is charged for a separator and a cut notice, even one that ends up whole, so the
    // finished link can come out shorter than `limit` but not longer.
    const qsizetype fixed = link(address, before).size() +
                            qsizetype(reports.size()) * encodedLength(crashReportSeparator + reportCut);
    const qsizetype budget = limit - fixed;
    // A budget of 0 still lists the reports, those with text as just a separator and the notice; a
    // negative one leads to leaving them out.
    if (!reports.isEmpty() && budget >= 0) {
        // Shares of what is left: a report shorter than its share keeps all of it, and what it
        // leaves goes to the longer ones.
        QList<qsizetype> lengths;
        for (const QString& start : starts)
            lengths.append(encodedLength(start));
        QList<qsizetype> order(starts.size());
        std::iota(order.begin(), order.end(), 0);
        // Sorting indices rather than texts lets shares be handed out from the shortest up while
        // the body keeps the reports' own order.
        std::sort(order.begin(), order.end(),
                  [&](qsizetype a, qsizetype b) { return lengths[a] < lengths[b]; });
        QList<qsizetype> allowed(starts.size());
        qsizetype remaining = budget;
        for (qsizetype i = 0; i < order.size(); ++i) {
            // With a budget of 900 and lengths 100, 500 and 600, the first share is 300, of which
            // 100 is used; the others then get 800 / 2 = 400 and 400 / 1 = 400. The divisor never
            // falls below 1.
            const qsizetype share = remaining / (order.size() - i);
            allowed[order[i]] = std::min(lengths[order[i]], share);
            remaining -= allowed[order[i]];
        }
        QString text = before;
        for (qsizetype i = 0; i < starts.size(); ++i) {
            text += crashReportSeparator;
            if (allowed[i] >= lengths[i])
                text += starts[i];
            else
                text += startWithin(starts[i], allowed[i]) + reportCut;
        }
        mail.body = text;
        mail.link = link(address, text);
        return mail;
    }

    // No room for the reports: they are left out, and the settings are cut if need be.
    const QString note =
        reports.isEmpty() ? QString() : reportsLeftOut.arg(reports.size()).arg(crashReportFolder());
    mail.body = before + note;
    mail.link = link(address, mail.body);
    if (mail.link.size() <= limit)
        return mail;
    const QString start = head(store, osVersion);
    // The notices are counted before the dump gets its room. When the parts around it already
    // reach `limit`, the dump is dropped, and the link can still be longer than `limit`.
    const qsizetype room = limit - link(address, start + settingsCut + note).size();
    mail.body = start + (room > 0 ? startWithin(dump(store), room) : QString()) + settingsCut + note;
    mail.link = link(address, mail.body);
    return mail;
}

void emailTheAuthor(SupportMailHost& host)
{
    // Without an installed store the mail is still composed, with the default address and counts
    // of 0.
    const QVariantMap store = gPrefs ? gPrefs->prefs() : QVariantMap();
    QString address = store.value(addressKey).toString().trimmed();
    if (address.isEmpty())
        address = defaultAddress;
    const QString osVersion = systemVersion();
    const QStringList reports = crashReports(crashReportFolder());
    const Mail mail = compose(address, store, osVersion, reports);
    // The callback may run after this function has returned, so it holds copies of the body's
    // inputs; mail.body may be the shortened text. Answer 0 is the copy button.
    host.openMailLink(mail.link, [&host, address, store, osVersion, reports](bool opened) {
        if (opened)
            return;
        // On the clipboard the body has no length to keep to: it goes there whole.
        if (host.ask(cannotOpenMessage, cannotOpenText.arg(address, subject), {copyButton, cancelButton}) ==
            0)
            host.setClipboardText(body(store, osVersion, reports));
    });
}

} // namespace tallyfox::supportmail

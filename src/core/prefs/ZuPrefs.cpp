/*
 * Keeps the settings as one map in memory and brings it to a file that other programs may write
 * too. The typed readers convert what is stored on demand, and synchronize writes, unless an open
 * WriteBatch or Draft defers it to its end. Writing goes through mergeAndWrite, which compares the
 * file's stamp with m_stamp and, after a foreign write, joins the two sides against m_base. m_base
 * and m_stamp therefore describe the same file contents, those last read or written, and have to
 * be changed together.
 */
#include "core/prefs/ZuPrefs.h"

#include "core/base/Clock.h"
#include "core/base/PropertyList.h"
#include "core/prefs/KeyedArchive.h"

#include <QDateTime>
#include <QDir>
#include <QMultiHash>
#include <QFileInfo>
#include <QSaveFile>
#include <QTimeZone>

#include <cerrno>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace tallyfox {

// Null until a store is assigned, so code that can run without one has to test it first.
ZuPrefs* gPrefs = nullptr;

namespace {

// A real as an integer the way C converts it, toward zero, but saturating instead of undefined
// outside the range and zero for NaN.
qint64 truncated(double value)
{
    // NaN has to go first: both range tests below are false for it, and the final conversion would
    // be undefined.
    if (std::isnan(value))
        return 0;
    // As a double this literal is 2^63, one above the largest qint64, so >= is needed; the doubles
    // below it fit. Inside the range -2.7 gives -2.
    if (value >= 9223372036854775807.0)
        return std::numeric_limits<qint64>::max();
    if (value <= -9223372036854775808.0)
        return std::numeric_limits<qint64>::min();
    return qint64(value);
}

// The number at the start of a text, as Foundation reads one: leading white space, an optional
// sign, digits with an optional fraction and exponent; anything after it is ignored.
double leadingReal(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    qsizetype end = i;
    if (end < text.size() && (text.at(end) == u'+' || text.at(end) == u'-'))
        ++end;
    const qsizetype digitsStart = end;
    // isDigit also accepts digits of other scripts, hence the limit to ASCII.
    while (end < text.size() && text.at(end).isDigit() && text.at(end).unicode() < 128)
        ++end;
    if (end < text.size() && text.at(end) == u'.') {
        ++end;
        while (end < text.size() && text.at(end).isDigit() && text.at(end).unicode() < 128)
            ++end;
    }
    // No digit was found: "abc", "+" and "." give 0. For ".5" end lies two past digitsStart, so it
    // goes on.
    if (end == digitsStart || (end == digitsStart + 1 && text.at(digitsStart) == u'.'))
        return 0;
    // An exponent counts only with at least one digit: "2e3" gives 2000, while "2e" and "2e+" stop
    // before the e and give 2.
    if (end < text.size() && (text.at(end) == u'e' || text.at(end) == u'E')) {
        qsizetype exp = end + 1;
        if (exp < text.size() && (text.at(exp) == u'+' || text.at(exp) == u'-'))
            ++exp;
        const qsizetype expDigits = exp;
        while (exp < text.size() && text.at(exp).isDigit() && text.at(exp).unicode() < 128)
            ++exp;
        if (exp > expDigits)
            end = exp;
    }
    bool ok = false;
    // Only the matched part is converted, so " 12.5 kg" gives 12.5.
    const double value = text.mid(i, end - i).toDouble(&ok);
    return ok ? value : 0;
}

qint64 leadingInteger(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    bool negative = false;
    // The increment inside the test steps over a plus as well as a minus.
    if (i < text.size() && (text.at(i) == u'+' || text.at(i) == u'-'))
        negative = text.at(i++) == u'-';
    qint64 value = 0;
    for (; i < text.size() && text.at(i).unicode() >= '0' && text.at(i).unicode() <= '9'; ++i) {
        const int digit = text.at(i).unicode() - '0';
        // Tested before multiplying, so value never overflows. At 922337203685477580 a further
        // digit 7 still fits and gives the maximum, while an 8 saturates. With a minus sign that 8
        // gives the minimum, which is the exact value.
        if (value > (std::numeric_limits<qint64>::max() - digit) / 10)
            return negative ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

// YES for a text that starts (after white space, a sign and zeros) with Y, T or a digit 1 to 9.
bool leadingBool(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    if (i < text.size() && (text.at(i) == u'+' || text.at(i) == u'-'))
        ++i;
    // Skipping zeros makes "007" true and "0" false; "0.5" is false too, because the point is what
    // remains.
    while (i < text.size() && text.at(i) == u'0')
        ++i;
    if (i == text.size())
        return false;
    const char16_t c = text.at(i).unicode();
    return c == u'Y' || c == u'y' || c == u'T' || c == u't' || (c >= u'1' && c <= u'9');
}

// ---------------------------------------------------------------------------------------------
// The readable dump: the old-style property-list text, one entry a line.

void appendQuoted(QString& out, const QString& text)
{
    out += u'"';
    for (QChar c : text) {
        switch (c.unicode()) {
        case u'"':
            out += u"\\\"";
            break;
        case u'\\':
            out += u"\\\\";
            break;
        case u'\n':
            out += u"\\n";
            break;
        case u'\r':
            out += u"\\r";
            break;
        case u'\t':
            out += u"\\t";
            break;
        default:
            // Other control characters become a four-digit hex escape: 0x07 is written \U0007 and
            // 0x7F \U007f.
            if (c.unicode() < 0x20 || c.unicode() == 0x7F)
                out += u"\\U" + QString::number(c.unicode(), 16).rightJustified(4, u'0');
            else
                out += c;
        }
    }
    out += u'"';
}

// Appends one value and calls itself for the items of lists and maps. The caller has already
// written the padding or the key, so only inner lines and the closing bracket are padded here, by
// four spaces a level.
void appendValue(QString& out, const QVariant& value, int indent)
{
    const QString pad(indent * 4, u' ');
    const QString inner((indent + 1) * 4, u' ');
    switch (value.typeId()) {
    case QMetaType::QString:
        appendQuoted(out, value.toString());
        break;
    case QMetaType::Bool:
        out += value.toBool() ? u"YES" : u"NO";
        break;
    case QMetaType::LongLong:
        out += QString::number(value.toLongLong());
        break;
    case QMetaType::Double: {
        // The shortest digits that read back as the same double. Only a plain digit string then
        // gets a point: 3 becomes 3.0, while 1e+20, nan and inf stay as they are.
        QString number = QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
        // A real keeps its point, so it never reads as an integer.
        if (!number.contains(u'.') && !number.contains(u'e') && !number.contains(u'n') &&
            !number.contains(u'i'))
            number += u".0";
        out += number;
        break;
    }
    // Given in UTC so that the dump does not depend on the local time zone; milliseconds are left
    // out.
    case QMetaType::QDateTime:
        out += value.toDateTime().toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + u" +0000";
        break;
    case QMetaType::QByteArray: {
        const QByteArray data = value.toByteArray();
        out += u'<';
        // Bytes are grouped by four: 00 01 02 03 04 becomes <00010203 04>. quint8 keeps bytes from
        // 0x80 up from turning negative.
        for (qsizetype i = 0; i < data.size(); ++i) {
            if (i > 0 && i % 4 == 0)
                out += u' ';
            out += QString::number(quint8(data.at(i)), 16).rightJustified(2, u'0');
        }
        out += u'>';
        break;
    }
    case QMetaType::QVariantList: {
        const QVariantList list = value.toList();
        if (list.isEmpty()) {
            out += u"()";
            break;
        }
        out += u"(\n";
        for (qsizetype i = 0; i < list.size(); ++i) {
            out += inner;
            appendValue(out, list.at(i), indent + 1);
            out += i + 1 < list.size() ? u",\n" : u"\n";
        }
        out += pad + u')';
        break;
    }
    case QMetaType::QVariantMap: {
        const QVariantMap map = value.toMap();
        if (map.isEmpty()) {
            out += u"{}";
            break;
        }
        out += u"{\n";
        // QVariantMap runs in key order, so equal contents give equal text.
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            out += inner;
            appendQuoted(out, it.key());
            out += u" = ";
            appendValue(out, it.value(), indent + 1);
            out += u";\n";
        }
        out += pad + u'}';
        break;
    }
    default:
        out += u"<?>";
    }
}

} // namespace

// Follows the store wherever it lies: the former place is answered only while it has a file and
// the platform's place has none. With both present the platform's wins, and a new store starts
// there.
QString ZuPrefs::pathForIdentifier(const QString& applicationID)
{
    const QString platform = platformPathForIdentifier(applicationID);
    const QString former = formerPathForIdentifier(applicationID);
    if (!former.isEmpty() && !QFileInfo::exists(platform) && QFileInfo::exists(former))
        return former;
    return platform;
}

QString ZuPrefs::platformPathForIdentifier(const QString& applicationID)
{
#ifdef Q_OS_MACOS
    // The identifier becomes part of a file name as it stands.
    return QDir::homePath() + u"/Library/Preferences/" + applicationID + u".prefs";
#else
    // The base directory specification: an unset, empty or relative XDG_CONFIG_HOME is ignored.
    QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (configHome.isEmpty() || QDir::isRelativePath(configHome))
        configHome = QDir::homePath() + u"/.config";
    return configHome + u"/tallyfox/" + applicationID + u".prefs";
#endif
}

QString ZuPrefs::formerPathForIdentifier(const QString& applicationID)
{
#ifdef Q_OS_MACOS
    Q_UNUSED(applicationID);
    // Here the former place would be the platform's own, so an empty path says that there is
    // nothing to look for or move.
    return QString();
#else
    return QDir::homePath() + u"/Library/Preferences/" + applicationID + u".prefs";
#endif
}

// Copies the store to the platform's place, then deletes the old file. The old file goes only
// after the commit, so a failure at an earlier step leaves it in place and in use. When there is
// nothing to move, the outcome keeps its initial value.
ZuPrefs::StoreMove ZuPrefs::moveFromFormerPlace(const QString& applicationID)
{
    StoreMove move;
    move.from = formerPathForIdentifier(applicationID);
    move.to = platformPathForIdentifier(applicationID);
    const QFileInfo former(move.from);
    // exists() follows links and is false for one whose target is gone; isSymLink catches that, so
    // such a link is not replaced.
    if (move.from.isEmpty() || !former.isFile() || QFileInfo::exists(move.to) ||
        QFileInfo(move.to).isSymLink())
        return move;

    const auto failed = [&move](const QString& reason) {
        move.outcome = StoreMove::Failed;
        move.reason = reason;
        return move;
    };
    QFile source(move.from);
    if (!source.open(QIODevice::ReadOnly))
        return failed(source.errorString());
    const QString folder = QFileInfo(move.to).absolutePath();
    if (!QDir().mkpath(folder))
        return failed(QStringLiteral("the folder \"%1\" could not be made").arg(folder));
    // Copied in pieces: the old file is read as bytes, whatever it holds, and never whole.
    QSaveFile target(move.to);
    if (!target.open(QIODevice::WriteOnly))
        return failed(target.errorString());
    // Settings that only the user could read stay that way at the new place.
    target.setPermissions(source.permissions());
    QByteArray piece;
    // read gives an empty piece both at the end and on an error, hence the check of source.error()
    // after the loop. Returning before commit discards what QSaveFile has written.
    while (!(piece = source.read(1 << 20)).isEmpty()) {
        if (target.write(piece) != piece.size())
            return failed(target.errorString());
    }
    if (source.error() != QFileDevice::NoError)
        return failed(source.errorString());
    if (!target.commit())
        return failed(target.errorString());
    source.close();

    // The new file is whole: the old one goes, so that it can never come back as the store.
    if (!source.remove()) {
        // The move still counts, since pathForIdentifier prefers the new file when both exist.
        move.outcome = StoreMove::MovedOldFileKept;
        move.reason = source.errorString();
        return move;
    }
    move.outcome = StoreMove::Moved;
    // The folders made for it ("Library/Preferences" in the home folder) go too when empty.
    QDir home(QDir::homePath());
    // rmdir removes only an empty folder, so other programs' files stay; the outer folder is tried
    // only once the inner one is gone.
    if (home.rmdir(QStringLiteral("Library/Preferences")))
        home.rmdir(QStringLiteral("Library"));
    return move;
}

// Loads the file of applicationID. With no file, or an unreadable one, m_base and m_stamp stay
// empty, so a file that turns up before the first write is merged against an empty base.
ZuPrefs::ZuPrefs(const QString& applicationID, const QString& newApplicationID)
    : m_prefsPath(pathForIdentifier(applicationID))
{
    const QFileInfo info(m_prefsPath);
    if (info.exists()) {
        // Stamped before it is read: a change while it is read shows at the next write.
        const std::optional<FileStamp> stamp = fileStamp(m_prefsPath);
        const auto root = KeyedArchive::readFile(m_prefsPath, KeyedArchive::Form::ArchiveOrPropertyList);
        // A file that reads well but holds something other than a map is treated as unreadable
        // too.
        if (root && root->typeId() == QMetaType::QVariantMap) {
            m_prefs = root->toMap();
            m_base = m_prefs;
            m_stamp = stamp;
        } else {
            // Restart empty, but keep what was there: the next synchronize would overwrite it.
            m_prefs.insert(storekey::reconstructedAfterCorruption, true);
            keepUnreadableFileAside();
        }
    }
    // Runs after m_base was taken, so a newly set marker counts as a change of ours and survives a
    // merge.
    markImportDone();
    if (!newApplicationID.isEmpty()) {
        // The settings move under the new name: what is there now gets replaced.
        m_prefsPath = pathForIdentifier(newApplicationID);
        // With the current stamp of the file at the new path, the next write sees no foreign
        // change and replaces that file without merging. Only changes made to it after this point
        // are merged.
        m_base = m_prefs;
        m_stamp = fileStamp(m_prefsPath);
    }
}

// The path stays empty, which makes synchronize succeed without touching a file.
std::unique_ptr<ZuPrefs> ZuPrefs::inMemory(QVariantMap contents)
{
    std::unique_ptr<ZuPrefs> store(new ZuPrefs());
    store->m_prefs = std::move(contents);
    store->markImportDone();
    return store;
}

// synchronize leaves the file alone for such a store, while writeBack still writes it. contents,
// base and stamp have to describe the same state of the file for the later merge.
std::unique_ptr<ZuPrefs> ZuPrefs::heldBack(const QString& path, QVariantMap contents,
                                           std::optional<FileStamp> stamp)
{
    std::unique_ptr<ZuPrefs> store(new ZuPrefs());
    store->m_prefsPath = path;
    // Copied before contents is moved from below.
    store->m_base = contents;
    store->m_stamp = stamp;
    store->m_prefs = std::move(contents);
    store->m_heldBack = true;
    store->markImportDone();
    return store;
}

quint64 ZuPrefs::freshChangeCount()
{
    // Counted across all stores, so that a store made where another was never passes for it.
    static quint64 last = 0;
    // The first count is 1; 0 is never handed out.
    return ++last;
}

void ZuPrefs::markImportDone()
{
    if (!m_prefs.contains(storekey::convertedFromPlist)) {
        // The legacy user-defaults domain of the platform does not exist here, so the one-time
        // import finds nothing to add; the marker records that it has been done.
        m_prefs.insert(storekey::convertedFromPlist, true);
    }
}

// Renames the file within its folder to a name with the current time. If that name is taken, the
// next tries end in "-2", "-3" and so on up to "-100".
void ZuPrefs::keepUnreadableFileAside()
{
    const QString base =
        m_prefsPath + u".unreadable-" + clock::now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    for (int attempt = 1; attempt <= 100; ++attempt) {
        const QString candidate = attempt == 1 ? base : base + u'-' + QString::number(attempt);
        // A link whose target is gone does not exist for exists(), but its name is taken all the
        // same.
        if (QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink())
            continue;
        // Renamed at most once, at the first free name; the path is remembered only when that
        // succeeded.
        if (QDir().rename(m_prefsPath, candidate))
            m_keptAsidePath = candidate;
        return;
    }
}

// An invalid QVariant means the key is missing. The typed readers below cannot tell that from
// false or zero, so a caller that must know asks here.
QVariant ZuPrefs::objectForKey(const QString& key) const
{
    return m_prefs.value(key);
}

// Dates, bytes, lists, maps and a missing key give false. Texts follow leadingBool, so "yes" and
// "1" are true and "on" is false.
bool ZuPrefs::boolForKey(const QString& key) const
{
    const QVariant value = m_prefs.value(key);
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::LongLong:
        return value.toLongLong() != 0;
    case QMetaType::Double:
        return value.toDouble() != 0;
    case QMetaType::QString:
        return leadingBool(value.toString());
    default:
        return false;
    }
}

// A real is cut toward zero and a text read from its start: 2.9 gives 2 and "12 pages" gives 12.
qint64 ZuPrefs::integerForKey(const QString& key) const
{
    const QVariant value = m_prefs.value(key);
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? 1 : 0;
    case QMetaType::LongLong:
        return value.toLongLong();
    case QMetaType::Double:
        return truncated(value.toDouble());
    case QMetaType::QString:
        return leadingInteger(value.toString());
    default:
        return 0;
    }
}

// A stored -1 comes back as 4294967295, and 4294967296 comes back as 0.
quint32 ZuPrefs::uInt32ForKey(const QString& key) const
{
    // As C converts a wider integer: the low 32 bits.
    return quint32(quint64(integerForKey(key)));
}

float ZuPrefs::floatForKey(const QString& key) const
{
    return float(doubleForKey(key));
}

double ZuPrefs::doubleForKey(const QString& key) const
{
    const QVariant value = m_prefs.value(key);
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? 1.0 : 0.0;
    case QMetaType::LongLong:
        return double(value.toLongLong());
    case QMetaType::Double:
        return value.toDouble();
    case QMetaType::QString:
        return leadingReal(value.toString());
    default:
        return 0.0;
    }
}

bool ZuPrefs::empty() const
{
    return m_prefs.isEmpty();
}

// The map is returned by value: changing it leaves the store as it is.
QVariantMap ZuPrefs::prefsMutableDictionary() const
{
    return m_prefs;
}

QString ZuPrefs::description() const
{
    QString out;
    appendValue(out, QVariant(m_prefs), 0);
    return out;
}

// An invalid value removes the key. A value that plist::normalized does not accept changes
// nothing, so the earlier one stays.
void ZuPrefs::setObject(const QVariant& value, const QString& key)
{
    if (!value.isValid()) {
        m_prefs.remove(key);
        changed();
        return;
    }
    if (auto stored = plist::normalized(value)) {
        m_prefs.insert(key, std::move(*stored));
        changed();
    }
}

void ZuPrefs::setBool(bool value, const QString& key)
{
    m_prefs.insert(key, value);
    changed();
}

void ZuPrefs::setInteger(qint64 value, const QString& key)
{
    m_prefs.insert(key, value);
    changed();
}

void ZuPrefs::setUInt32(quint32 value, const QString& key)
{
    // Widened to qint64, one of the kinds the readers know; 4294967295 stays positive.
    m_prefs.insert(key, qint64(value));
    changed();
}

void ZuPrefs::setFloat(float value, const QString& key)
{
    m_prefs.insert(key, double(value));
    changed();
}

void ZuPrefs::setDouble(double value, const QString& key)
{
    m_prefs.insert(key, value);
    changed();
}

void ZuPrefs::removeObjectForKey(const QString& key)
{
    m_prefs.remove(key);
    changed();
}

// Holds back synchronize for as long as the object lives. Batches nest through m_batchDepth, and a
// null store is allowed.
ZuPrefs::WriteBatch::WriteBatch(ZuPrefs* store) : m_store(store)
{
    if (m_store)
        ++m_store->m_batchDepth;
}

ZuPrefs::WriteBatch::~WriteBatch()
{
    // The count goes down for inner batches too; only the outermost one writes, and only when
    // synchronize was called meanwhile.
    if (!m_store || --m_store->m_batchDepth > 0)
        return;
    if (m_store->m_writeDue)
        m_store->synchronize();
}

// Opens a trial period: the store is changed directly, but synchronize is held back until commit
// keeps the changes or the destructor undoes them.
ZuPrefs::Draft::Draft(ZuPrefs* store) : m_store(store)
{
    if (!m_store)
        return;
    m_before = m_store->m_prefs; // shared, not copied, until something changes
    // Set aside and cleared, so that m_writeDue afterwards tells only of writes asked for during
    // the draft.
    m_writeDueBefore = std::exchange(m_store->m_writeDue, false);
    ++m_store->m_batchDepth;
}

// Works once: m_open turns false, after which another commit and the destructor do nothing.
void ZuPrefs::Draft::commit()
{
    if (!m_store || !m_open)
        return;
    m_open = false;
    // A write asked for before or during the draft is due. Inside an outer batch it waits for that
    // batch.
    m_store->m_writeDue = m_writeDueBefore || m_store->m_writeDue;
    if (--m_store->m_batchDepth == 0 && m_store->m_writeDue)
        m_store->synchronize();
}

// Without a commit the whole map goes back to its state at the start, including changes made by
// other code while the draft was open.
ZuPrefs::Draft::~Draft()
{
    if (!m_store || !m_open)
        return;
    m_store->m_prefs = m_before;
    m_store->changed();
    // Write requests made during the draft fall away with its changes, but one from before it is
    // still carried out.
    m_store->m_writeDue = m_writeDueBefore;
    if (--m_store->m_batchDepth == 0 && m_store->m_writeDue)
        m_store->synchronize();
}

// True means that no write failed, not that the file is up to date: a deferred, held-back or
// memory-only store answers true as well.
bool ZuPrefs::synchronize()
{
    if (m_batchDepth > 0) {
        m_writeDue = true;
        return true;
    }
    m_writeDue = false;
    if (m_prefsPath.isEmpty() || m_heldBack)
        return true; // what the store holds stays in memory (for now)
    // Once the lock was not to be had, later changes do not wait for it again: the window
    // stays responsive while another program works with the store.
    return writeLocked(m_writePending ? std::chrono::milliseconds(0) : lockWait);
}

// Repeats a write that failed earlier, with a waiting time of the caller's choice. It is not for
// new changes: with nothing left over it answers true at once.
bool ZuPrefs::writePendingChanges(std::chrono::milliseconds wait)
{
    if (!m_writePending)
        return true;
    return writeLocked(wait);
}

// Makes the folder, takes the lock and writes. A failure at any step sets m_writePending and
// m_lastWrite, so that writePendingChanges can try again and the reason stays known.
bool ZuPrefs::writeLocked(std::chrono::milliseconds wait)
{
    const QString folder = QFileInfo(m_prefsPath).absolutePath();
    // The folder has to exist before the lock, whose file lies beside the store. EACCES stands in
    // when the system gave no error number.
    if (!QDir().mkpath(folder)) {
        m_writePending = true;
        m_lastWrite = FileResult::failure(errno ? errno : EACCES);
        return false;
    }
    // Taken before the stamp is read: otherwise another program that uses the lock could write
    // between the comparison and our own write, and its changes would be lost.
    FileLock lock(lockPathFor(m_prefsPath));
    if (FileResult locked = lock.acquire(wait); !locked) {
        m_writePending = true;
        m_lastWrite = std::move(locked);
        return false;
    }
    return bool(mergeAndWrite());
}

// Writes even when the store is held back or a batch is open. It takes no lock itself, so a caller
// sharing the file has to hold it.
FileResult ZuPrefs::writeBack()
{
    if (m_prefsPath.isEmpty())
        return {};
    return mergeAndWrite();
}

FileResult ZuPrefs::mergeAndWrite()
{
    const std::optional<FileStamp> now = fileStamp(m_prefsPath);
    // Without a file there is nothing to merge and it is written anew. An empty m_stamp differs
    // from any stamp, so a file never read before is merged too.
    if (now && now != m_stamp) {
        // Another program wrote the file since: its changes join ours.
        const auto root = KeyedArchive::readFile(m_prefsPath, KeyedArchive::Form::ArchiveOrPropertyList);
        if (root && root->typeId() == QMetaType::QVariantMap) {
            const QVariantMap theirs = root->toMap();
            m_prefs = merged(m_base, m_prefs, theirs);
            changed();
            // The joined map now builds on their contents. Setting base and stamp here, before the
            // write, keeps a retry after a failed write from merging the same changes twice.
            m_base = theirs;
            m_stamp = now;
        } else {
            // Nothing to merge with, and not to be overwritten unseen.
            keepUnreadableFileAside();
        }
    }
    m_lastWrite = KeyedArchive::writeFile(m_prefsPath, QVariant(m_prefs));
    m_writePending = !m_lastWrite;
    if (m_lastWrite) {
        // Our own write becomes the new starting point, otherwise the next call would take it for
        // a foreign one. After a failure both stay, and the retry compares again.
        m_base = m_prefs;
        m_stamp = m_lastWrite.stamp;
    }
    return m_lastWrite;
}

// Links are resolved first, so that programs reaching the store by different paths share one lock.
// A store "x.prefs" is locked by ".x.prefs.lock" in the same folder.
QString ZuPrefs::lockPathFor(const QString& storePath)
{
    const QFileInfo store(AtomicFile::resolvedPath(storePath));
    return store.absolutePath() + u"/." + store.fileName() + u".lock";
}

// ---- The merge ----

namespace {

// A hash of a value of the record kinds: identical values (plist::identical) hash alike.
size_t fingerprint(const QVariant& value)
{
    // The type goes into the hash, so that the integer 1, the real 1.0 and true start from
    // different values.
    const size_t kind = size_t(value.typeId()) * 0x9E3779B97F4A7C15ULL;
    switch (value.typeId()) {
    case QMetaType::QString:
        return kind ^ qHash(*static_cast<const QString*>(value.constData()));
    case QMetaType::LongLong:
        return kind ^ qHash(value.toLongLong());
    case QMetaType::Bool:
        return kind ^ size_t(value.toBool());
    case QMetaType::Double: {
        const double number = value.toDouble();
        // NaN exists in several bit patterns, which have to hash alike here.
        return std::isnan(number) ? kind : kind ^ qHash(number);
    }
    case QMetaType::QDateTime:
        return kind ^ qHash(value.toDateTime().toMSecsSinceEpoch());
    case QMetaType::QByteArray:
        return kind ^ qHash(value.toByteArray());
    case QMetaType::QVariantList: {
        size_t hash = kind;
        for (const QVariant& item : *static_cast<const QVariantList*>(value.constData()))
            hash = hash * 31 + fingerprint(item);
        return hash;
    }
    case QMetaType::QVariantMap: {
        size_t hash = kind;
        // Read in place through the pointer, without a copy. Keys come in sorted order, so the
        // order of insertion does not affect the hash.
        const auto& map = *static_cast<const QVariantMap*>(value.constData());
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            hash = hash * 31 + (qHash(it.key()) ^ fingerprint(it.value()));
        return hash;
    }
    default:
        return kind;
    }
}

// The name a stored list is sorted by: a text item itself; a record's name, or an
// instruction's match text. Empty for anything else.
QString sortName(const QVariant& item)
{
    if (item.typeId() == QMetaType::QString)
        return item.toString();
    if (item.typeId() != QMetaType::QVariantMap)
        return QString();
    const auto& record = *static_cast<const QVariantMap*>(item.constData());
    for (const QString& key : {u"Name"_s, u"descriptionMatch"_s, u"categoryMatch"_s}) {
        // A key that is missing or holds no text passes the turn to the next one.
        const QVariant name = record.value(key);
        if (name.typeId() == QMetaType::QString)
            return name.toString();
    }
    return QString();
}

// A list with the fingerprint of each item beside it.
struct Printed {
    // list and prints run in parallel: prints[i] belongs to list[i]. Changes go through insert and
    // removeAt, which keep them in step.
    explicit Printed(const QVariantList& items) : list(items)
    {
        prints.reserve(size_t(list.size()));
        for (const QVariant& item : list)
            prints.push_back(fingerprint(item));
    }
    // The first item identical to the given one, or -1. The cheap comparison of hashes comes
    // first.
    qsizetype indexOf(const QVariant& item, size_t print) const
    {
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (prints[size_t(i)] == print && plist::identical(list.at(i), item))
                return i;
        }
        return -1;
    }
    void insert(qsizetype at, const QVariant& item, size_t print)
    {
        list.insert(at, item);
        prints.insert(prints.begin() + at, print);
    }
    void removeAt(qsizetype at)
    {
        list.removeAt(at);
        prints.erase(prints.begin() + at);
    }

    QVariantList list;
    std::vector<size_t> prints;
};

// Starts from their list, takes out what we removed and puts in what we added. With base A B C,
// ours A C D and theirs A B C E, B goes and D comes after C, before E by name: A C D E. An item we
// edited counts as its old form removed and its new form added.
QVariantList mergedLists(const QVariantList& baseList, const QVariantList& oursList,
                         const QVariantList& theirsList)
{
    const Printed base(baseList);
    const Printed ours(oursList);
    Printed result(theirsList);

    // Which of our items stood in the base already (each base item answers for one of ours).
    QMultiHash<size_t, qsizetype> baseByPrint;
    for (qsizetype i = 0; i < base.list.size(); ++i)
        baseByPrint.insert(base.prints[size_t(i)], i);
    std::vector<bool> keptByUs(size_t(base.list.size()), false);
    std::vector<bool> fromBase(size_t(ours.list.size()), false);
    for (qsizetype j = 0; j < ours.list.size(); ++j) {
        for (auto it = baseByPrint.constFind(ours.prints[size_t(j)]);
             it != baseByPrint.cend() && it.key() == ours.prints[size_t(j)]; ++it) {
            // A base item is used up by the first of our items that matches it. With base A A and
            // ours A, the second A therefore counts as removed by us.
            if (!keptByUs[size_t(it.value())] &&
                plist::identical(base.list.at(it.value()), ours.list.at(j))) {
                keptByUs[size_t(it.value())] = true;
                fromBase[size_t(j)] = true;
                break;
            }
        }
    }
    // Looks at result as it stands at the call, since indices shift with each insertion and
    // removal.
    const auto inBase = [&](qsizetype i) {
        return base.indexOf(result.list.at(i), result.prints[size_t(i)]) >= 0;
    };

    // What we removed goes, where the other side left it as it was.
    for (qsizetype i = 0; i < base.list.size(); ++i) {
        if (keptByUs[size_t(i)])
            continue;
        // An item the other side edited is no longer found here, so its new form stays although we
        // removed the old one.
        const qsizetype at = result.indexOf(base.list.at(i), base.prints[size_t(i)]);
        if (at >= 0)
            result.removeAt(at);
    }

    // What we added comes, in our order.
    for (qsizetype j = 0; j < ours.list.size(); ++j) {
        if (fromBase[size_t(j)])
            continue;
        const QVariant& item = ours.list.at(j);
        const size_t print = ours.prints[size_t(j)];
        if (result.indexOf(item, print) >= 0)
            continue; // the other side added it too
        const QString name = sortName(item);
        if (item.typeId() == QMetaType::QVariantMap && !name.isEmpty()) {
            qsizetype same = -1;
            for (qsizetype i = 0; i < result.list.size() && same < 0; ++i) {
                // Leaving out base items matters: a record both sides started from is no rival to
                // a new one of the same name, so both stay. When both sides edited record R, their
                // version is not in the base and gives way to ours.
                if (QString::compare(sortName(result.list.at(i)), name, Qt::CaseInsensitive) == 0 &&
                    !inBase(i))
                    same = i;
            }
            if (same >= 0) {
                // Both sides made a record of this name: ours stands.
                result.removeAt(same);
                result.insert(same, item, print);
                continue;
            }
        }
        // Between the neighbours it has in our list; among the other side's additions there,
        // by name.
        qsizetype after = -1;
        // The nearest item before ours that result also has. Our earlier additions are already in,
        // so several new items in a row keep their order. With none found, -1 leads to position 0.
        for (qsizetype p = j - 1; p >= 0 && after < 0; --p)
            after = result.indexOf(ours.list.at(p), ours.prints[size_t(p)]);
        // The nearest item after ours that result also has, or the end of the list.
        qsizetype before = result.list.size();
        for (qsizetype n = j + 1; n < ours.list.size(); ++n) {
            const qsizetype at = result.indexOf(ours.list.at(n), ours.prints[size_t(n)]);
            if (at >= 0) {
                before = at;
                break;
            }
        }
        qsizetype at = after + 1;
        if (!name.isEmpty()) {
            // Passes names up to and including an equal one. The bound keeps at within the list
            // and stops at our next neighbour; if that neighbour lies before it, the item goes
            // directly behind the previous one.
            while (at < before &&
                   QString::compare(sortName(result.list.at(at)), name, Qt::CaseInsensitive) <= 0)
                ++at;
        }
        result.insert(at, item, print);
    }
    return result.list;
}

} // namespace

// A three-way merge by key. Theirs is the starting point, so keys that only the other side added
// need no step of their own; only keys in the base or in ours are looked at.
QVariantMap ZuPrefs::merged(const QVariantMap& base, const QVariantMap& ours, const QVariantMap& theirs)
{
    QVariantMap result = theirs;
    QStringList keys = base.keys();
    for (auto it = ours.cbegin(); it != ours.cend(); ++it) {
        if (!base.contains(it.key()))
            keys.append(it.key());
    }
    for (const QString& key : std::as_const(keys)) {
        const QVariant was = base.value(key);
        const QVariant mine = ours.value(key);
        // A missing key reads as an invalid value, so additions and removals are found by the same
        // comparison as changes.
        if (plist::identical(mine, was))
            continue; // ours unchanged: the file's value stands
        const QVariant other = theirs.value(key);
        QVariant value = mine;
        // Both sides moved away from the base and not to the same value. Only then are lists
        // joined item by item, with a missing base list taken as empty; otherwise ours stands:
        // base 2, ours 3 and theirs 4 give 3.
        const bool bothChanged = !plist::identical(other, was) && !plist::identical(other, mine);
        if (bothChanged && mine.typeId() == QMetaType::QVariantList &&
            other.typeId() == QMetaType::QVariantList &&
            (!was.isValid() || was.typeId() == QMetaType::QVariantList))
            value = mergedLists(was.toList(), mine.toList(), other.toList());
        // An invalid value means we removed the key; it goes even when the other side changed it.
        if (value.isValid())
            result.insert(key, value);
        else
            result.remove(key);
    }
    return result;
}

QString ZuPrefs::prefsPath() const
{
    return m_prefsPath;
}

QString ZuPrefs::keptAsidePath() const
{
    return m_keptAsidePath;
}

} // namespace tallyfox

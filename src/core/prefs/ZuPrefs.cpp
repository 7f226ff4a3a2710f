#include "core/prefs/ZuPrefs.h"

#include "core/base/Clock.h"
#include "core/base/PropertyList.h"
#include "core/prefs/KeyedArchive.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QTimeZone>

#include <cmath>
#include <limits>

namespace tallyfox {

ZuPrefs* gPrefs = nullptr;

namespace {

// A real as an integer the way C converts it, toward zero, but saturating instead of undefined
// outside the range and zero for NaN.
qint64 truncated(double value)
{
    if (std::isnan(value))
        return 0;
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
    while (end < text.size() && text.at(end).isDigit() && text.at(end).unicode() < 128)
        ++end;
    if (end < text.size() && text.at(end) == u'.') {
        ++end;
        while (end < text.size() && text.at(end).isDigit() && text.at(end).unicode() < 128)
            ++end;
    }
    if (end == digitsStart || (end == digitsStart + 1 && text.at(digitsStart) == u'.'))
        return 0;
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
    const double value = text.mid(i, end - i).toDouble(&ok);
    return ok ? value : 0;
}

qint64 leadingInteger(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == u'+' || text.at(i) == u'-'))
        negative = text.at(i++) == u'-';
    qint64 value = 0;
    for (; i < text.size() && text.at(i).unicode() >= '0' && text.at(i).unicode() <= '9'; ++i) {
        const int digit = text.at(i).unicode() - '0';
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
            if (c.unicode() < 0x20 || c.unicode() == 0x7F)
                out += u"\\U" + QString::number(c.unicode(), 16).rightJustified(4, u'0');
            else
                out += c;
        }
    }
    out += u'"';
}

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
        QString number = QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
        // A real keeps its point, so it never reads as an integer.
        if (!number.contains(u'.') && !number.contains(u'e') && !number.contains(u'n') &&
            !number.contains(u'i'))
            number += u".0";
        out += number;
        break;
    }
    case QMetaType::QDateTime:
        out += value.toDateTime().toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + u" +0000";
        break;
    case QMetaType::QByteArray: {
        const QByteArray data = value.toByteArray();
        out += u'<';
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
    return QString();
#else
    return QDir::homePath() + u"/Library/Preferences/" + applicationID + u".prefs";
#endif
}

ZuPrefs::StoreMove ZuPrefs::moveFromFormerPlace(const QString& applicationID)
{
    StoreMove move;
    move.from = formerPathForIdentifier(applicationID);
    move.to = platformPathForIdentifier(applicationID);
    const QFileInfo former(move.from);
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
    target.setPermissions(source.permissions());
    QByteArray piece;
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
        move.outcome = StoreMove::MovedOldFileKept;
        move.reason = source.errorString();
        return move;
    }
    move.outcome = StoreMove::Moved;
    // The folders made for it ("Library/Preferences" in the home folder) go too when empty.
    QDir home(QDir::homePath());
    if (home.rmdir(QStringLiteral("Library/Preferences")))
        home.rmdir(QStringLiteral("Library"));
    return move;
}

ZuPrefs::ZuPrefs(const QString& applicationID, const QString& newApplicationID)
    : m_prefsPath(pathForIdentifier(applicationID))
{
    const QFileInfo info(m_prefsPath);
    if (info.exists()) {
        const auto root = KeyedArchive::readFile(m_prefsPath, KeyedArchive::Form::ArchiveOrPropertyList);
        if (root && root->typeId() == QMetaType::QVariantMap) {
            m_prefs = root->toMap();
        } else {
            // Restart empty, but keep what was there: the next synchronize would overwrite it.
            m_prefs.insert(storekey::reconstructedAfterCorruption, true);
            keepUnreadableFileAside();
        }
    }
    markImportDone();
    if (!newApplicationID.isEmpty())
        m_prefsPath = pathForIdentifier(newApplicationID);
}

std::unique_ptr<ZuPrefs> ZuPrefs::inMemory(QVariantMap contents)
{
    std::unique_ptr<ZuPrefs> store(new ZuPrefs());
    store->m_prefs = std::move(contents);
    store->markImportDone();
    return store;
}

void ZuPrefs::markImportDone()
{
    if (!m_prefs.contains(storekey::convertedFromPlist)) {
        // The legacy user-defaults domain of the platform does not exist here, so the one-time
        // import finds nothing to add; the marker records that it has been done.
        m_prefs.insert(storekey::convertedFromPlist, true);
    }
}

void ZuPrefs::keepUnreadableFileAside()
{
    const QString base =
        m_prefsPath + u".unreadable-" + clock::now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    for (int attempt = 1; attempt <= 100; ++attempt) {
        const QString candidate = attempt == 1 ? base : base + u'-' + QString::number(attempt);
        if (QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink())
            continue;
        if (QDir().rename(m_prefsPath, candidate))
            m_keptAsidePath = candidate;
        return;
    }
}

QVariant ZuPrefs::objectForKey(const QString& key) const
{
    return m_prefs.value(key);
}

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

void ZuPrefs::setObject(const QVariant& value, const QString& key)
{
    if (!value.isValid()) {
        m_prefs.remove(key);
        return;
    }
    if (auto stored = plist::normalized(value))
        m_prefs.insert(key, std::move(*stored));
}

void ZuPrefs::setBool(bool value, const QString& key)
{
    m_prefs.insert(key, value);
}

void ZuPrefs::setInteger(qint64 value, const QString& key)
{
    m_prefs.insert(key, value);
}

void ZuPrefs::setUInt32(quint32 value, const QString& key)
{
    m_prefs.insert(key, qint64(value));
}

void ZuPrefs::setFloat(float value, const QString& key)
{
    m_prefs.insert(key, double(value));
}

void ZuPrefs::setDouble(double value, const QString& key)
{
    m_prefs.insert(key, value);
}

void ZuPrefs::removeObjectForKey(const QString& key)
{
    m_prefs.remove(key);
}

ZuPrefs::WriteBatch::WriteBatch(ZuPrefs* store) : m_store(store)
{
    if (m_store)
        ++m_store->m_batchDepth;
}

ZuPrefs::WriteBatch::~WriteBatch()
{
    if (!m_store || --m_store->m_batchDepth > 0)
        return;
    if (m_store->m_writeDue)
        m_store->synchronize();
}

bool ZuPrefs::synchronize()
{
    if (m_batchDepth > 0) {
        m_writeDue = true;
        return true;
    }
    m_writeDue = false;
    if (m_prefsPath.isEmpty())
        return true; // a store of no file: what it holds lives in memory only
    const QString folder = QFileInfo(m_prefsPath).absolutePath();
    if (!QDir().mkpath(folder))
        return false;
    return KeyedArchive::writeFile(m_prefsPath, QVariant(m_prefs));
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

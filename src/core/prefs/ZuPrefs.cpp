#include "core/prefs/ZuPrefs.h"

#include "core/base/PropertyList.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace tallyfox {

ZuPrefs* gPrefs = nullptr;

namespace {
const QString kConvertedFromPlist = QStringLiteral("convertedFromPlist");
const QString kReconstructedAfterCorruption = QStringLiteral("reconstructedAfterCorruption");
} // namespace

QString ZuPrefs::pathForIdentifier(const QString& applicationID)
{
    return QDir::homePath() + u"/Library/Preferences/" + applicationID + u".prefs";
}

ZuPrefs::ZuPrefs(const QString& applicationID, const QString& newApplicationID)
    : m_prefsPath(pathForIdentifier(applicationID))
{
    QFile file(m_prefsPath);
    if (file.exists()) {
        std::optional<QVariant> root;
        if (file.open(QIODevice::ReadOnly))
            root = plist::parse(file.readAll());
        if (root && root->typeId() == QMetaType::QVariantMap) {
            m_prefs = root->toMap();
        } else {
            m_prefs.insert(kReconstructedAfterCorruption, true);
        }
    }
    if (!m_prefs.contains(kConvertedFromPlist)) {
        // The platform's legacy settings domain does not exist here: nothing to import.
        m_prefs.insert(kConvertedFromPlist, true);
    }
    if (!newApplicationID.isEmpty())
        m_prefsPath = pathForIdentifier(newApplicationID);
}

QVariant ZuPrefs::objectForKey(const QString& key) const
{
    return m_prefs.value(key);
}

bool ZuPrefs::boolForKey(const QString& key) const
{
    return m_prefs.value(key).toBool();
}

qint64 ZuPrefs::integerForKey(const QString& key) const
{
    return m_prefs.value(key).toLongLong();
}

quint32 ZuPrefs::uInt32ForKey(const QString& key) const
{
    return quint32(m_prefs.value(key).toLongLong());
}

float ZuPrefs::floatForKey(const QString& key) const
{
    return m_prefs.value(key).toFloat();
}

double ZuPrefs::doubleForKey(const QString& key) const
{
    return m_prefs.value(key).toDouble();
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
    return QString::fromUtf8(plist::toXml(m_prefs));
}

void ZuPrefs::setObject(const QVariant& value, const QString& key)
{
    if (!value.isValid())
        m_prefs.remove(key);
    else
        m_prefs.insert(key, value);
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

bool ZuPrefs::synchronize()
{
    const QByteArray bytes = plist::toBinary(m_prefs);
    if (bytes.isEmpty())
        return false;
    QDir().mkpath(QFileInfo(m_prefsPath).absolutePath());
    QSaveFile file(m_prefsPath);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(bytes);
    return file.commit();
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

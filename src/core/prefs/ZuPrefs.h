#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace tallyfox {

// The one persistent store of the application: a string-keyed dictionary of property-list
// values kept whole in memory and written whole to "~/Library/Preferences/<identifier>.prefs"
// as a keyed archive. Every list store, every remembered run setting and every option reads
// from and writes to the one instance `gPrefs`.
class ZuPrefs {
public:
    // Loads the store of `applicationID`. With a new identifier the store is read from the old
    // file and later written under the new name (the old file stays).
    explicit ZuPrefs(const QString& applicationID, const QString& newApplicationID = QString());

    QVariant objectForKey(const QString& key) const;
    bool boolForKey(const QString& key) const;
    qint64 integerForKey(const QString& key) const;
    quint32 uInt32ForKey(const QString& key) const;
    float floatForKey(const QString& key) const;
    double doubleForKey(const QString& key) const;
    bool empty() const;

    // A shallow copy of the whole dictionary; changing it leaves the store alone.
    QVariantMap prefsMutableDictionary() const;
    // A readable dump of the whole dictionary.
    QString description() const;

    // Stores a copy of `value`; an invalid (missing) value removes the key.
    void setObject(const QVariant& value, const QString& key);
    void setBool(bool value, const QString& key);
    void setInteger(qint64 value, const QString& key);
    void setUInt32(quint32 value, const QString& key);
    void setFloat(float value, const QString& key);
    void setDouble(double value, const QString& key);
    void removeObjectForKey(const QString& key);

    // Writes the whole dictionary, atomically. False when the file could not be written; the
    // store in memory stays as it is and the next call tries again.
    bool synchronize();

    QString prefsPath() const;

    // Where an existing but unreadable store file was moved before anything could overwrite
    // it; empty when loading found nothing wrong.
    QString keptAsidePath() const;

    // The dictionary itself (implicitly shared, no copy).
    const QVariantMap& prefs() const { return m_prefs; }

    // The file pattern, with the identifier for the placeholder and the home folder expanded.
    static QString pathForIdentifier(const QString& applicationID);

private:
    QVariantMap m_prefs;
    QString m_prefsPath;
    QString m_keptAsidePath;
};

// The application's store; created at start-up before any list is read.
extern ZuPrefs* gPrefs;

} // namespace tallyfox

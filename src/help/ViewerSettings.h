#pragma once

#include "help/ZuHelpExport.h"

#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

class QSettings;

namespace tallyfox::helpviewer {

// The keys of the viewer's settings file: the request the bridge leaves (the first five) and
// the process number the viewer keeps there while it runs.
namespace key {
inline const QString helpFolderPath = QStringLiteral("Help Folder Path");
inline const QString path = QStringLiteral("Path");
inline const QString anchor = QStringLiteral("Anchor");
inline const QString icon = QStringLiteral("Icon");
inline const QString helpBookFolder = QStringLiteral("Help Book Folder");
inline const QString psnHigh = QStringLiteral("PSNhigh");
inline const QString psnLow = QStringLiteral("PSNlow");
} // namespace key

// The viewer's settings file in the viewer folder, shared by the bridge and the viewer. Each
// process changes only its own keys and a write merges them into what the file holds by then
// (QSettings with its lock file), so the request and the process number never overwrite each
// other. A file that is not trusted (isTrustedFile: another user's, writable by others, not a
// plain file) is never read: opened for reading it reads as empty; opened for writing it is
// removed first and a new file takes its place. The file is kept readable and writable by this
// user only.
class ZUHELP_EXPORT ViewerSettings {
public:
    enum class Access { Read, Write };
    ViewerSettings(const QString& folder, Access access);
    ~ViewerSettings();
    ViewerSettings(const ViewerSettings&) = delete;
    ViewerSettings& operator=(const ViewerSettings&) = delete;

    // Whether there is a trusted file (or, for writing, one could be made).
    bool usable() const { return m_settings != nullptr; }

    QVariant value(const QString& key) const;
    // An integer value, or nothing when the key is missing or holds no integer.
    std::optional<qint64> integer(const QString& key) const;
    // A null or empty text, or an invalid value, removes the key ("nothing").
    void setValue(const QString& key, const QVariant& value);
    void remove(const QString& key);
    // Writes the changes and reads what others wrote; false when the file could not be written.
    bool synchronize();

    // The viewer's process number as two words, high then low; nothing unless both are there.
    std::optional<quint64> processNumber() const;

private:
    QString m_path;
    std::unique_ptr<QSettings> m_settings;
};

} // namespace tallyfox::helpviewer

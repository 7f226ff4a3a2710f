/*
 * Gives access to the shared settings file once its folder and entry have passed the checks. The
 * constructor alone decides whether m_settings exists; without it reads give nothing, writes do
 * nothing and synchronize returns false. Callers set their keys first and then call synchronize,
 * which also brings in what other processes wrote, such as the words processNumber joins.
 */
#include "help/ViewerSettings.h"

#include "help/ViewerFolder.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace tallyfox::helpviewer {

ViewerSettings::ViewerSettings(const QString& folder, Access access) : m_path(settingsPath(folder))
{
    if (!isPrivateFolder(folder))
        return;
    // exists follows links, so a link to a missing target would look absent; the second test
    // counts it as present.
    const bool present = QFile::exists(m_path) || QFileInfo(m_path).isSymLink();
    if (present && !isTrustedFile(m_path)) {
        if (access == Access::Read || !QFile::remove(m_path))
            return;
    }
    if (access == Access::Read && !present)
        return;
    m_settings = std::make_unique<QSettings>(m_path, QSettings::IniFormat);
}

ViewerSettings::~ViewerSettings() = default;

QVariant ViewerSettings::value(const QString& key) const
{
    return m_settings ? m_settings->value(key) : QVariant();
}

std::optional<qint64> ViewerSettings::integer(const QString& key) const
{
    if (!m_settings || !m_settings->contains(key))
        return std::nullopt;
    bool ok = false;
    const qint64 number = m_settings->value(key).toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return number;
}

void ViewerSettings::setValue(const QString& key, const QVariant& value)
{
    if (!m_settings)
        return;
    // Only texts and byte arrays count as empty; a number 0 or a false is stored.
    const bool nothing = !value.isValid() ||
                         (value.typeId() == QMetaType::QString && value.toString().isEmpty()) ||
                         (value.typeId() == QMetaType::QByteArray && value.toByteArray().isEmpty());
    if (nothing)
        m_settings->remove(key);
    else
        m_settings->setValue(key, value);
}

void ViewerSettings::remove(const QString& key)
{
    if (m_settings)
        m_settings->remove(key);
}

bool ViewerSettings::synchronize()
{
    if (!m_settings)
        return false;
    m_settings->sync();
    if (m_settings->status() != QSettings::NoError)
        return false;
    // The sync may have just created the file, so the mode is set after it.
    if (QFile::exists(m_path))
        QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}

std::optional<quint64> ViewerSettings::processNumber() const
{
    const auto high = integer(key::psnHigh);
    const auto low = integer(key::psnLow);
    // Each word must fit in 32 bits, or it would spill into the other half. High 0 and low 4321
    // give 4321; high 1 and low 2 give 4294967298.
    if (!high || !low || *high < 0 || *high > 0xffffffffLL || *low < 0 || *low > 0xffffffffLL)
        return std::nullopt;
    return (quint64(*high) << 32) | quint64(*low);
}

} // namespace tallyfox::helpviewer

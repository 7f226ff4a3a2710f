#pragma once

// What the fuzz targets share: reading their settings bytes, NUL-terminated copies for the
// scanners, stopping on a broken expectation, and a store and clock of their own.

#include "core/base/AppIdentity.h"
#include "core/base/Clock.h"
#include "core/ports/Prompts.h"
#include "core/prefs/ZuPrefs.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace tallyfox::fuzz {

// A user who answers every question with its default button and sees nothing.
class DefaultAnswers final : public Prompts {
public:
    int alert(const QString&, const QString&, const QStringList&) override { return 0; }
    TransactionWarningAnswer transactionWarning(const TransactionWarningState&) override { return {}; }
    CancelSheetAnswer cancelSheet() override { return {}; }
    void informationalSheet(const QString&, const QString&) override {}
};

// The settings bytes at the front of an input: each take() answers the next one (0 once none is
// left) and leaves `data` and `size` at the rest.
struct Settings {
    const std::uint8_t* data;
    std::size_t size;
    std::uint8_t take()
    {
        if (size == 0)
            return 0;
        --size;
        return *data++;
    }
    // The bytes after the settings.
    QByteArrayView rest() const
    {
        return QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size));
    }
};

// A private NUL-terminated copy of the bytes, for scanners that read (and may write) C strings.
inline std::vector<char> copyOf(const std::uint8_t* data, std::size_t size)
{
    std::vector<char> bytes(data, data + size);
    bytes.push_back('\0');
    return bytes;
}

// A broken expectation stops the run with the line that states it.
inline void require(bool condition, int line = __builtin_LINE())
{
    if (condition)
        return;
    std::fprintf(stderr, "expectation on line %d does not hold\n", line);
    std::abort();
}

// Points HOME at a folder of its own, so that no store of the machine is ever read or written,
// and makes a store there the program's `gPrefs`. A target whose every run writes the store asks
// for the folder in memory, where the system has a memory file system.
inline void useOwnStore(bool inMemory = false)
{
    static std::unique_ptr<QTemporaryDir> home;
    static std::unique_ptr<ZuPrefs> store;
    const QString memoryFolder = QStringLiteral("/dev/shm");
    home = inMemory && QFileInfo(memoryFolder).isWritable()
               ? std::make_unique<QTemporaryDir>(memoryFolder + QStringLiteral("/tallyfox-fuzz-XXXXXX"))
               : std::make_unique<QTemporaryDir>();
    require(home->isValid());
    qputenv("HOME", QFile::encodeName(home->path()));
    qunsetenv("XDG_CONFIG_HOME"); // the store follows HOME
    store = std::make_unique<ZuPrefs>(applicationIdentifier());
    gPrefs = store.get();
}

// "Now" fixed on a leap day, so that default years and date ranges are the same on every run.
inline void fixClock()
{
    clock::setNowForTesting(QDateTime(QDate(2024, 2, 29), QTime(12, 0)));
}

} // namespace tallyfox::fuzz

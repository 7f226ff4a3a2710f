#pragma once

#include "core/base/AtomicFile.h"

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <chrono>
#include <memory>
#include <optional>

namespace tallyfox {

// The keys the store keeps for itself.
namespace storekey {
// YES once the one-time import of the legacy settings domain has been done.
inline const QString convertedFromPlist = QStringLiteral("convertedFromPlist");
// YES when the file existed but could not be read and the store started empty.
inline const QString reconstructedAfterCorruption = QStringLiteral("reconstructedAfterCorruption");
} // namespace storekey

// The one persistent store of the application: a string-keyed dictionary of property-list
// values kept whole in memory and written whole to "<identifier>.prefs" (pathForIdentifier)
// as a keyed archive (KeyedArchive.h). Every list store, every remembered run setting and every
// option reads from and writes to the one instance `gPrefs`; the stores follow one pattern: read a
// list with objectForKey, change a copy, setObject, synchronize. Main thread only.
//
// Other programs may write the same file meanwhile (a second copy of the application, the batch
// converter with --learn): every write takes the store's lock (a lock file beside it, see
// lockPathFor) and, when the file changed since this store last read or wrote it, merges what
// changed there into what changed here (see merged) before it writes, so neither side's changes
// are lost.
//
// Values are kept in the record kinds (QString, qint64, double, bool, QDateTime, QByteArray,
// QVariantList, QVariantMap); a value of another Qt kind that maps onto them (int, float,
// QStringList, QDate, ...) is converted when it is stored, so what is read back before and after a
// reload is the same kind.
class ZuPrefs {
public:
    // Loads the store of `applicationID`. With a new identifier the store is read from the old
    // file and later written under the new name (the old file stays). An existing file that
    // cannot be read is renamed aside (see keptAsidePath) and the store starts empty, marked
    // with "reconstructedAfterCorruption". Apart from that move nothing is written while loading.
    explicit ZuPrefs(const QString& applicationID, const QString& newApplicationID = QString());

    // A store over `contents` (the dictionary of a store file read elsewhere) that belongs to no
    // file: it behaves as a loaded store in every way but one, that nothing it holds is ever
    // written (synchronize answers true and leaves the disk alone; prefsPath is empty). The
    // batch converter works on one, so that a run leaves the user's store as it was.
    static std::unique_ptr<ZuPrefs> inMemory(QVariantMap contents);

    // A store over `contents`, read elsewhere from the store file `path` when it had `stamp`
    // (nothing: there was no file), whose changes are held back: synchronize writes nothing,
    // and writeBack writes them all at once. The batch converter works on one.
    static std::unique_ptr<ZuPrefs> heldBack(const QString& path, QVariantMap contents,
                                             std::optional<FileStamp> stamp);

    // The stored value itself; invalid when absent.
    QVariant objectForKey(const QString& key) const;
    // The typed getters convert a stored number (boolean, integer or real) to the asked type,
    // reals toward zero; text is read as Foundation reads it (leading number, "Y"/"T"/digit for
    // YES). Absent keys and other kinds give NO or zero.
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

    // Stores a copy of `value`; an invalid (missing) value removes the key. A value of a kind the
    // file cannot hold (or holding one) is not stored: the key keeps what it had, so one bad
    // value can never stop the whole store from being written.
    void setObject(const QVariant& value, const QString& key);
    void setBool(bool value, const QString& key);
    void setInteger(qint64 value, const QString& key);
    void setUInt32(quint32 value, const QString& key);
    void setFloat(float value, const QString& key);
    void setDouble(double value, const QString& key);
    void removeObjectForKey(const QString& key);

    // Writes the whole dictionary, atomically, holding the store's lock; when another program
    // holds it, waits for it up to `lockWait`. Changes the file got since this store last read
    // or wrote it are merged in first. False when the lock could not be had or the file could
    // not be written: the changes stay in memory, pending, and go with the next call (which
    // then does not wait for the lock again). Inside a WriteBatch it only notes that a write is
    // due and answers true.
    bool synchronize();
    // Writes pending changes, waiting up to `wait` for the lock: the last chance before the
    // program ends. True when nothing is left unwritten.
    bool writePendingChanges(std::chrono::milliseconds wait);
    // Whether changes wait for a write that could not be made, and how the last write went
    // (EWOULDBLOCK: the lock was held elsewhere).
    bool writePending() const { return m_writePending; }
    const FileResult& lastWrite() const { return m_lastWrite; }

    // The held-back changes of a heldBack store written to its file, merged with what the file
    // got since it was read. The caller holds the store's lock.
    FileResult writeBack();

    // How long synchronize waits for the lock.
    static constexpr std::chrono::milliseconds lockWait{1000};
    // The lock file of a store file: hidden beside the file the path names once links are
    // followed, so that every way of naming the store shares one lock.
    static QString lockPathFor(const QString& storePath);

    // The three-way merge of a store's dictionaries: `base` as the file held it when both sides
    // read it, `ours` and `theirs` as each side has it now. For each top-level key: the side
    // that changed it wins; when both did, a list is merged item by item (the other side's
    // additions kept, the items we removed removed, our additions put beside the neighbours
    // they have in our list, among the other side's additions by name, so sorted lists stay
    // sorted; a record we added or changed replaces one of the same name the other side added
    // or changed), and any other value takes ours.
    static QVariantMap merged(const QVariantMap& base, const QVariantMap& ours, const QVariantMap& theirs);

    // Gathers the writes of a series of store changes into one: while a batch lives, synchronize
    // writes nothing; when the outermost batch ends, the store is written once if any change
    // asked for it. Start-up uses it, so that re-saving every list costs one write, not one per
    // record.
    class WriteBatch {
    public:
        explicit WriteBatch(ZuPrefs* store);
        ~WriteBatch();
        WriteBatch(const WriteBatch&) = delete;
        WriteBatch& operator=(const WriteBatch&) = delete;

    private:
        ZuPrefs* m_store;
    };

    // A change of the store that is kept or given up whole: while a draft lives, the store's
    // changes stay in memory (synchronize writes nothing); commit writes them at once, with one
    // write, when any change asked for one; a draft that ends uncommitted puts the store back as
    // it was when the draft began, and nothing is written. Drafts nest in each other and in
    // write batches: an inner draft's commit leaves the write to the outermost. The editors work
    // in one, so that OK saves once and Cancel leaves the store file untouched. Nothing else may
    // change the store while a draft lives (the editors are modal), for giving up undoes that too.
    class Draft {
    public:
        explicit Draft(ZuPrefs* store);
        ~Draft();
        Draft(const Draft&) = delete;
        Draft& operator=(const Draft&) = delete;

        void commit();

    private:
        ZuPrefs* m_store;
        QVariantMap m_before;
        bool m_writeDueBefore = false;
        bool m_open = true;
    };

    QString prefsPath() const;

    // A number that is new after every change of the dictionary and that no other store ever
    // has: what a reader made of a stored value stays right while the number is the same.
    quint64 changeCount() const { return m_changeCount; }

    // Where an existing but unreadable store file was moved before anything could overwrite
    // it: the file name plus ".unreadable-<yyyyMMdd-HHmmss>" (and "-2", "-3", ... should that
    // name be taken). Empty when loading found nothing wrong, or when the move failed.
    QString keptAsidePath() const;

    // The dictionary itself (implicitly shared, no copy).
    const QVariantMap& prefs() const { return m_prefs; }

    // The store file of `applicationID`: "<identifier>.prefs" where the platform keeps settings
    // (platformPathForIdentifier), or at its former place while only that file exists (not moved
    // yet, or it could not be moved), so that a store is never taken for missing.
    static QString pathForIdentifier(const QString& applicationID);
    // Where the platform keeps settings: "$XDG_CONFIG_HOME/tallyfox/" (else "~/.config/tallyfox/")
    // on Linux and other Unix systems, "~/Library/Preferences/" on macOS.
    static QString platformPathForIdentifier(const QString& applicationID);
    // Where this platform's builds kept the store before it followed the platform: in
    // "~/Library/Preferences/" as on macOS. Empty where the place has not changed.
    static QString formerPathForIdentifier(const QString& applicationID);

    // The one-time move of a store file from its former place to the platform's. It happens only
    // when the former file exists and the platform's does not; the copy goes through a temporary
    // file that is renamed into place (with the old file's permissions), and only then is the
    // old file removed, with its folders when that leaves them empty. Start-up calls it before
    // the store is loaded and tells the user.
    struct StoreMove {
        enum Outcome {
            NothingToMove,
            Moved,
            MovedOldFileKept, // the new file is whole, the old one could not be removed
            Failed,           // nothing changed: the store stays at its former place
        };
        Outcome outcome = NothingToMove;
        QString from;
        QString to;
        QString reason; // the system's words for what failed, for Failed and MovedOldFileKept
    };
    static StoreMove moveFromFormerPlace(const QString& applicationID);

private:
    ZuPrefs() = default;
    void markImportDone();
    void keepUnreadableFileAside();
    bool writeLocked(std::chrono::milliseconds wait);
    FileResult mergeAndWrite();
    void changed() { m_changeCount = freshChangeCount(); }
    static quint64 freshChangeCount();

    QVariantMap m_prefs;
    QString m_prefsPath;
    QString m_keptAsidePath;
    int m_batchDepth = 0;
    bool m_writeDue = false;
    // The file as this store last read or wrote it: its dictionary (the merge's base) and stamp.
    QVariantMap m_base;
    std::optional<FileStamp> m_stamp;
    bool m_heldBack = false;
    bool m_writePending = false;
    FileResult m_lastWrite;
    quint64 m_changeCount = freshChangeCount();
};

// The application's store; created at start-up before any list is read.
extern ZuPrefs* gPrefs;

} // namespace tallyfox

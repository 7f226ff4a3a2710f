/*
 * Checks whether a dictionary describes a run that can be resumed, reads such a dictionary back
 * from an archive, and saves one where the user chooses. Reading decodes the archive within fixed
 * limits and returns its root only after the check has passed it. Saving writes the dictionary as
 * given, looping through panel, refusal test, write and alert until a file is written or the user
 * stops.
 */
#include "core/session/ContinuationFile.h"

#include "core/base/AppIdentity.h"
#include "core/base/AtomicFile.h"
#include "core/prefs/KeyedArchive.h"
#include "core/session/SessionFiles.h"
#include "core/session/SessionText.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tallyfox {

plist::Limits continuation::limits()
{
    plist::Limits limits;
    limits.maxBytes = 64 * 1024 * 1024;
    limits.maxDepth = 16;
    limits.maxObjects = 4 * 1024 * 1024;
    return limits;
}

namespace continuationfile {

namespace {

// Tests the stored type, not whether the value converts: the string "3" and the double 3.0 are
// refused, and so is a Bool, which is why the switches test for that separately.
bool isInteger(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

// An empty list passes, because all_of holds for no items.
bool isListOfMaps(const QVariant& value)
{
    if (value.typeId() != QMetaType::QVariantList)
        return false;
    const QVariantList list = value.toList();
    return std::all_of(list.cbegin(), list.cend(),
                       [](const QVariant& item) { return item.typeId() == QMetaType::QVariantMap; });
}

} // namespace

bool isContinuation(const QVariantMap& data)
{
    // With both keys present only the first is checked; with neither, the lookup gives an invalid
    // QVariant, which fails the list test.
    const QString listKey = data.contains(continuation::qif) ? continuation::qif : continuation::iqif;
    if (!isListOfMaps(data.value(listKey)))
        return false;
    // A missing key also yields an invalid QVariant, so this type test makes the key required.
    if (data.value(continuation::fileAsString).typeId() != QMetaType::QString)
        return false;
    const QVariant index = data.value(continuation::currentTransactionIndex);
    const QVariant appended = data.value(continuation::numberOfTransactionsAppended);
    if (!isInteger(index) || !isInteger(appended))
        return false;
    const qint64 count = data.value(listKey).toList().size();
    // The index may equal the count: with 3 transactions, 0 to 3 pass and 4 fails. The appended
    // number has no upper bound here.
    if (index.toLongLong() < 0 || index.toLongLong() > count || appended.toLongLong() < 0)
        return false;
    // These keys may be absent; only a present value of another type refuses the dictionary.
    for (const QString& key : {continuation::outputFormatText, continuation::outputDateString,
                               continuation::outputNumberString, continuation::account}) {
        if (data.contains(key) && data.value(key).typeId() != QMetaType::QString)
            return false;
    }
    for (const QString& key : {continuation::sameDateSwitch, continuation::sameNumberSwitch}) {
        if (data.contains(key) && data.value(key).typeId() != QMetaType::Bool && !isInteger(data.value(key)))
            return false;
    }
    if (data.contains(continuation::format) && data.value(continuation::format).typeId() != QMetaType::QVariantMap)
        return false;
    return true;
}

std::optional<QVariantMap> read(const QString& path)
{
    const std::optional<QVariant> root =
        KeyedArchive::readFile(path, KeyedArchive::Form::ArchiveOnly, continuation::limits());
    if (!root || root->typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    QVariantMap data = root->toMap();
    if (!isContinuation(data))
        return std::nullopt;
    return data;
}

Saved save(const QVariantMap& data, const QString& baseName, const QString& inputPath, Ports& ports)
{
    SavePanelRequest request;
    request.directory = sessionfiles::lastRootDirectory();
    request.allowedExtensions = {continuation::extension};
    request.accessory = PanelAccessory::ContinuationView;
    request.asSheet = true;
    // The parentheses make the extension follow either name; without them the application name
    // would be proposed bare.
    request.proposedName = (baseName.isEmpty() ? applicationName() : baseName) + u'.' + continuation::extension;

    for (;;) {
        const std::optional<QString> path = ports.filePanels.saveFile(request);
        if (!path)
            return {false, continuation::notCreatedTitle, continuation::cancelledText};
        // Runs before the write, so the folder is noted even when the attempt fails.
        sessionfiles::rememberFolderOf(*path);
        // Written beside the target and then put in its place: a failed write leaves whatever
        // was there before. Never over the store or the input, which the run still needs.
        QString reason = sessionfiles::whyNotForOutput(*path, inputPath);
        // An empty reason means the place is allowed. Otherwise the write is skipped and the
        // reason goes into the same alert as a failed write's.
        if (reason.isEmpty()) {
            const FileResult written = KeyedArchive::writeFile(*path, data);
            if (written)
                return {true, continuation::createdTitle, continuation::createdText};
            reason = written.reason;
        }
        const int answer = ports.prompts.alert(continuation::notCreatedTitle,
                                               QString(continuation::notWrittenText)
                                                   .replace(u"%1"_s, sessionfiles::fileNameOf(*path))
                                                   .replace(u"%2"_s, reason),
                                               {continuation::anotherPlaceButton, continuation::giveUpButton});
        // Button 0 is the first one listed, another place; any other answer ends the loop.
        if (answer != 0)
            break;
        request.directory = sessionfiles::lastRootDirectory();
    }
    // Reached only by giving up after a failure; a cancelled panel has already returned with its
    // own text.
    return {false, continuation::notCreatedTitle, continuation::failedText};
}

} // namespace continuationfile

} // namespace tallyfox

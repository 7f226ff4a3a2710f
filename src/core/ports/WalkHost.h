#pragma once

#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace tallyfox {

// What a transaction walk asks of the run that started it: the run-wide values chosen in the
// main window. The run implements it; tests give fixed values.
class WalkHost {
public:
    virtual ~WalkHost() = default;

    // The one date to give every transaction, or "" to keep each transaction's own date.
    virtual QString outputDate() const = 0;
    // The one number to give every transaction, or "" to keep each transaction's own number.
    virtual QString outputNumber() const = 0;
    // Write every transaction as cleared / as not cleared (at most one is true).
    virtual bool markAsCleared() const = 0;
    virtual bool markAsUncleared() const = 0;

    // The main window's part of the continuation data, kept when the user finishes later:
    // "outputFormatText", "sameDateSwitch", "sameNumberSwitch", "outputDateString",
    // "outputNumberString" and "account".
    virtual QVariantMap continuationSettings() const = 0;
};

// The end of a walk: the number of transactions written, and the continuation data when the
// user chose to finish later (nothing otherwise).
using WalkDidEnd =
    std::function<void(qint64 transactionsWritten, const std::optional<QVariantMap>& continuation)>;

} // namespace tallyfox

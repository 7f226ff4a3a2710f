#pragma once

#include <QString>

#include <initializer_list>
#include <optional>

namespace tallyfox {

// A message format with at most one "%@" filled in: the argument takes the place of the first
// "%@" and "%%" becomes "%". With no argument the format is returned unchanged.
QString formatWithArgument(const QString& format, const std::optional<QString>& formatArgument);

// A message format with several "%@", each filled in turn by the next argument (taken as it
// stands); "%@"s beyond the arguments stay.
QString withArguments(const QString& format, std::initializer_list<QString> arguments);

} // namespace tallyfox

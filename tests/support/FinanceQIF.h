#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace tallyfox::test {

// The investment records of a QIF file as Finance::QIF (Debian's libfinance-qif-perl) reads them,
// one line each: action, security, quantity, price and amount ("T"), separated by tabs, without
// grouping commas. None when perl or the module cannot read the file.
std::optional<QStringList> financeQIFInvestmentLines(const QString& path);

} // namespace tallyfox::test

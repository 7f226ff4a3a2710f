/*
 * Runs a short Perl script in a child process to have Finance::QIF parse a file, and returns its
 * output as lines.
 */
#include "support/FinanceQIF.h"

#include <QProcess>

using namespace Qt::StringLiterals;

namespace tallyfox::test {

std::optional<QStringList> financeQIFInvestmentLines(const QString& path)
{
    const QString script = uR"(use Finance::QIF;
my $q = Finance::QIF->new(file => $ARGV[0]);
while (my $r = $q->next) {
  next unless ($r->{header} // '') eq 'Type:Invst';
  my @numbers = map { my $v = $r->{$_} // ''; $v =~ s/,//g; $v } qw(quantity price transaction);
  print join("\t", $r->{action} // '', $r->{security} // '', @numbers), "\n";
})"_s;
    QProcess perl;
    perl.start(u"perl"_s, {u"-e"_s, script, path});
    // A perl that cannot start, or runs past 30 seconds, makes waitForFinished return false.
    if (!perl.waitForFinished(30000) || perl.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(perl.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

} // namespace tallyfox::test

#!/usr/bin/perl
# The Finance::QIF side of the comparison: reads a QIF bank file with Finance::QIF and writes one
# line per transaction (date, payee, amount, tab-separated) to standard output, then the number
# of transactions to standard error.
#
#   perl qif_print.pl FILE.qif > transactions.tsv
use strict;
use warnings;
use Finance::QIF;

@ARGV == 1 or die "usage: qif_print.pl FILE.qif\n";
my $qif = Finance::QIF->new(file => $ARGV[0]);
my $count = 0;
while (my $record = $qif->next) {
    next unless $record->{header} eq 'Type:Bank';
    ++$count;
    print join("\t", $record->{date} // '', $record->{payee} // '', $record->{transaction} // ''), "\n";
}
print STDERR "$count transactions\n";
exit($count > 0 ? 0 : 1);

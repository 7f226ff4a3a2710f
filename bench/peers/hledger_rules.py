#!/usr/bin/env python3
"""The hledger side of the comparison: a CSV rules file equivalent to an instruction list.

    hledger_rules.py instructions-N.tsv > bank-N.rules
    hledger -f bank-M.csv --rules-file bank-N.rules print

Reads the instruction file that generate.py writes and the bank CSV layout it writes (header
row; date MM/DD/YYYY, description, signed amount). Each instruction becomes one `if` block that
matches its text at the start of the description without regard to case (hledger's matchers
ignore case), and sets the new description and the category as the other account; an
instruction's amount variant becomes a second block that also requires the exact amount and,
coming later, overrides the first (in hledger every matching block applies, the last one
winning). Transactions no rule matches keep their description and go to hledger's default
expenses:unknown / income:unknown.
"""

import os
import sys

# POSIX extended regular expressions: these characters mean something, the rest stand for themselves.
ERE_SPECIAL = set(".[]()*+?{}|^$\\")


def ere_literal(text):
    return "".join("\\" + c if c in ERE_SPECIAL else c for c in text)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: hledger_rules.py instructions-N.tsv > bank.rules")
    with open(sys.argv[1], encoding="ascii") as source:
        lines = source.read().splitlines()
    if not lines or lines[0].split("\t")[0] != "descriptionMatch":
        sys.exit(f"{sys.argv[1]}: not an instruction file")
    out = sys.stdout
    out.write(
        "# Generated from %s: one if block per instruction, one more per amount variant.\n"
        "skip 1\n"
        "fields date, description, amount\n"
        "date-format %%m/%%d/%%Y\n"
        "currency $\n"
        "account1 assets:bank:checking\n\n" % os.path.basename(sys.argv[1])
    )
    for number, line in enumerate(lines[1:], start=2):
        fields = line.split("\t")
        if len(fields) != 6 or not fields[0]:
            sys.exit(f"{sys.argv[1]}:{number}: not an instruction")
        match, description, category, amount, amount_description, amount_category = fields
        out.write(f"if %description ^{ere_literal(match)}\n description {description}\n account2 {category}\n\n")
        if amount:
            out.write(
                f"if\n%description ^{ere_literal(match)}\n& %amount ^{ere_literal(amount)}$\n"
                f" description {amount_description}\n account2 {amount_category}\n\n"
            )


if __name__ == "__main__":
    main()

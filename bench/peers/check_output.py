#!/usr/bin/env python3
"""Checks that a tool in the comparison really did the work, against what generate.py wrote.

    check_output.py list     OUTPUT.tsv  EXPECTED.tsv
        libofx_print / qif_print.pl output: one line per transaction (date, payee, amount); the
        payees and amounts must be those of the input, in order.
    check_output.py hledger  JOURNAL     EXPECTED.tsv INSTRUCTIONS.tsv
        hledger print output: every transaction, in order, with the description and the other
        account that its instruction gives (the amount variant's when the amount is its amount),
        and its own description and an ...:unknown account when no instruction covers it.
    check_output.py qif      OUTPUT.qif  EXPECTED.tsv INSTRUCTIONS.tsv
        the batch converter's QIF output: the same, on the records' payee and category lines.

Prints one line saying what was found; exits 1 when the output is not what it should be.
"""

import sys


def read_tsv(path):
    with open(path, encoding="latin-1") as source:
        lines = source.read().splitlines()
    head = lines[0].split("\t")
    return [dict(zip(head, line.split("\t"))) for line in lines[1:]]


def expected_rows(expected_path, instructions_path=None):
    """Per transaction: (description, category or None, amount) as the rules should leave it."""
    rules = {}
    if instructions_path:
        rules = {r["descriptionMatch"].lower(): r for r in read_tsv(instructions_path)}
    rows = []
    for row in read_tsv(expected_path):
        rule = rules.get(row["match"].lower()) if row["match"] else None
        if rule is None:
            rows.append((row["description"], None, row["amount"]))
        elif rule["amount"] and rule["amount"] == row["amount"]:
            rows.append((rule["amountDescription"], rule["amountCategory"], row["amount"]))
        else:
            rows.append((rule["newDescription"], rule["category"], row["amount"]))
    return rows


def money(text):
    return f"{float(text.replace('$', '').replace(',', '')):.2f}"


def report(found, expected, what):
    wrong = [i for i, (f, e) in enumerate(zip(found, expected)) if f != e]
    categorised = sum(1 for e in expected if e[1] is not None)
    if len(found) != len(expected) or wrong:
        print(f"FAILED: {len(found)} of {len(expected)} transactions, {len(wrong)} differ", end="")
        if wrong:
            i = wrong[0]
            print(f"; first at {i + 1}: {found[i]} instead of {expected[i]}", end="")
        print()
        return 1
    print(f"ok: {len(found)} transactions{what.format(categorised=categorised)}")
    return 0


def check_list(output, expected_path):
    found = []
    with open(output, encoding="latin-1") as source:
        for line in source:
            fields = line.rstrip("\n").split("\t")
            found.append((fields[1], money(fields[2])))
    expected = [(d, money(a)) for d, _, a in expected_rows(expected_path)]
    return report_pairs(found, expected)


def report_pairs(found, expected):
    wrong = [i for i, (f, e) in enumerate(zip(found, expected)) if f != e]
    if len(found) != len(expected) or wrong:
        print(f"FAILED: {len(found)} of {len(expected)} transactions, {len(wrong)} differ", end="")
        if wrong:
            print(f"; first at {wrong[0] + 1}: {found[wrong[0]]} instead of {expected[wrong[0]]}", end="")
        print()
        return 1
    print(f"ok: {len(found)} transactions, payees and amounts as in the input")
    return 0


def check_hledger(journal, expected_path, instructions_path):
    found = []
    with open(journal, encoding="utf-8") as source:
        entry = None
        for line in source:
            line = line.rstrip("\n")
            if line and not line[0].isspace():
                entry = [line.split(" ", 1)[1] if " " in line else "", [], None]
                found.append(entry)
            elif line.strip() and entry is not None:
                account, _, amount = line.strip().partition("  ")
                if account == "assets:bank:checking":
                    entry[2] = money(amount.strip())
                else:
                    entry[1].append(account)
    rows = []
    for description, accounts, amount in found:
        other = accounts[0] if len(accounts) == 1 else "/".join(accounts)
        rows.append((description, None if other.endswith(":unknown") else other, amount))
    expected = [(d, c, money(a)) for d, c, a in expected_rows(expected_path, instructions_path)]
    return report(rows, expected, ", {categorised} of them categorised by the rules as their instructions say")


def check_qif(output, expected_path, instructions_path):
    found = []
    with open(output, encoding="latin-1") as source:
        record = {}
        for line in source:
            line = line.rstrip("\r\n")
            if line.startswith("!"):
                continue
            if line == "^":
                found.append((record.get("P", ""), record.get("L") or None, money(record.get("T", "0"))))
                record = {}
            elif line:
                record.setdefault(line[0], line[1:])
    expected = [(d, c, money(a)) for d, c, a in expected_rows(expected_path, instructions_path)]
    return report(found, expected, ", {categorised} of them categorised by the instructions")


def main():
    args = sys.argv[1:]
    if len(args) == 3 and args[0] == "list":
        return check_list(args[1], args[2])
    if len(args) == 4 and args[0] == "hledger":
        return check_hledger(*args[1:])
    if len(args) == 4 and args[0] == "qif":
        return check_qif(*args[1:])
    sys.exit(__doc__)


if __name__ == "__main__":
    sys.exit(main())

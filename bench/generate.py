#!/usr/bin/env python3
"""Generated inputs for comparing the batch converter with other tools.

Writes, under the output folder (bench/out by default):

  instructions-<N>.tsv      the instructions a user of N rules would keep, one per line:
                            descriptionMatch, newDescription, category, and for some an amount
                            variant (amount, amountDescription, amountCategory); read by
                            make_store (the preference store) and by peers/hledger_rules.py
  bank-<M>.csv              M transactions as a bank's CSV download: a header row, then date
                            (MM/DD/YYYY), quoted description, signed amount
  bank-<M>.ofx              the same transactions as an OFX 1.02 (SGML) bank statement, CRLF
  bank-<M>.qif              the same transactions as a QIF bank file
  expected-<M>.tsv          per transaction: the instruction match it must find (empty when none),
                            its description and amount, for checking what the tools did

Every instruction set holds the payees of the smaller ones, and the transactions' payees are the
first 1,000, so they match the same instructions whatever the set: about nine in ten
descriptions begin with an instruction's match text, the rest belong to no rule. Payees are drawn with a skew (a few are
frequent, most are rare), as in a real account. Fixed seed: the same files every time.
"""

import argparse
import contextlib
import datetime
import os
import random
import sys

SEED = 20240917

# Payee families: the text before the payee's number, the output description, the category,
# the range of a usual amount in dollars (negative for money going out), and the recurring amount
# that some of its instructions single out (None when it has none).
FAMILIES = [
    ("AMAZON MKTP US", "Amazon", "Shopping", (-250, -5), "-25.00"),
    ("AMAZON PRIME", "Amazon Prime", "Subscriptions", (-15, -14), "-14.99"),
    ("STARBUCKS STORE", "Starbucks", "Dining:Coffee", (-12, -3), None),
    ("SHELL OIL", "Shell", "Auto:Fuel", (-90, -20), None),
    ("CHEVRON", "Chevron", "Auto:Fuel", (-90, -20), None),
    ("EXXONMOBIL", "Exxon", "Auto:Fuel", (-90, -20), None),
    ("SAFEWAY STORE", "Safeway", "Groceries", (-180, -8), None),
    ("KROGER", "Kroger", "Groceries", (-180, -8), None),
    ("WHOLEFDS MKT", "Whole Foods", "Groceries", (-150, -10), None),
    ("TRADER JOE S", "Trader Joe's", "Groceries", (-120, -10), None),
    ("COSTCO WHSE", "Costco", "Groceries", (-400, -30), "-60.00"),
    ("WAL-MART SUPERCENTER", "Walmart", "Household", (-200, -5), None),
    ("TARGET T-", "Target", "Household", (-200, -5), None),
    ("HOME DEPOT", "Home Depot", "Home:Repairs", (-500, -10), None),
    ("LOWES", "Lowe's", "Home:Repairs", (-400, -10), None),
    ("CVS/PHARMACY", "CVS", "Health:Pharmacy", (-80, -4), None),
    ("WALGREENS", "Walgreens", "Health:Pharmacy", (-80, -4), None),
    ("BEST BUY", "Best Buy", "Electronics", (-900, -15), None),
    ("APPLE.COM/BILL", "Apple", "Subscriptions", (-20, -1), "-9.99"),
    ("NETFLIX.COM", "Netflix", "Subscriptions", (-23, -15), "-15.49"),
    ("SPOTIFY USA", "Spotify", "Subscriptions", (-12, -10), "-10.99"),
    ("UBER TRIP", "Uber", "Travel:Taxi", (-60, -7), None),
    ("LYFT RIDE", "Lyft", "Travel:Taxi", (-60, -7), None),
    ("DELTA AIR", "Delta", "Travel:Air", (-900, -120), None),
    ("MARRIOTT", "Marriott", "Travel:Lodging", (-700, -120), None),
    ("CHIPOTLE", "Chipotle", "Dining", (-30, -9), None),
    ("MCDONALD'S F", "McDonald's", "Dining", (-20, -4), None),
    ("OLIVE GARDEN", "Olive Garden", "Dining", (-90, -25), None),
    ("DOORDASH*", "DoorDash", "Dining", (-70, -15), None),
    ("SQ *", "Square merchant", "Dining", (-60, -4), None),
    ("PAYPAL *", "PayPal", "Shopping", (-300, -5), None),
    ("COMCAST CABLE", "Comcast", "Utilities:Internet", (-130, -80), "-89.99"),
    ("VERIZON WIRELESS", "Verizon", "Utilities:Phone", (-160, -60), "-75.00"),
    ("PGANDE WEB ONLINE", "PG and E", "Utilities:Power", (-250, -40), None),
    ("CITY WATER DEPT", "Water", "Utilities:Water", (-120, -30), None),
    ("GEICO AUTO", "Geico", "Insurance:Auto", (-180, -90), "-132.50"),
    ("STATE FARM INS", "State Farm", "Insurance:Home", (-200, -80), None),
    ("PLANET FITNESS", "Planet Fitness", "Health:Fitness", (-25, -10), "-24.99"),
    ("ACH DEP PAYROLL", "Payroll", "Salary", (1200, 4800), None),
    ("ACH DEP IRS TREAS", "Tax refund", "Taxes:Refund", (100, 3000), None),
    ("ONLINE XFER TO SAV", "Transfer to savings", "Transfers:Savings", (-1000, -50), "-500.00"),
    ("ONLINE XFER FROM SAV", "Transfer from savings", "Transfers:Savings", (50, 1000), None),
    ("MORTGAGE PMT", "Mortgage", "Home:Mortgage", (-2500, -1200), "-1845.22"),
    ("CHASE CARD AUTOPAY", "Credit card payment", "Transfers:Visa", (-3000, -100), None),
    ("VENMO PAYMENT", "Venmo", "Gifts", (-200, -5), None),
    ("ZELLE FROM", "Zelle received", "Income:Other", (20, 800), None),
    ("DIVIDEND CREDIT", "Interest", "Income:Interest", (1, 40), None),
]

# Words that follow the payee's number: where the card was used.
PLACES = [
    "SEATTLE WA", "PORTLAND OR", "AUSTIN TX", "DENVER CO", "CHICAGO IL", "BOSTON MA",
    "ATLANTA GA", "PHOENIX AZ", "MIAMI FL", "SAN JOSE CA", "OAKLAND CA", "TACOMA WA",
    "BOISE ID", "RENO NV", "OMAHA NE", "TULSA OK",
]

# Descriptions that no instruction covers: one-off payees and bank entries.
UNMATCHED = [
    "POS DEBIT {n} CORNER DELI", "ATM WITHDRAWAL {n} MAIN ST", "CHECK {n}", "DEPOSIT {n}",
    "SERVICE FEE", "OVERDRAFT FEE {n}", "WIRE IN REF {n}", "MOBILE DEPOSIT {n}",
    "FARMERS MARKET {n}", "GARAGE SALE {n}", "PARKING METER {n}", "TOLL ROAD {n}",
]

# Descriptions are at most the 32 characters an OFX NAME holds, so all three kinds of file carry
# the same text.
DESCRIPTION_WIDTH = 32

# The transactions' payees with an instruction are the first this many of the sequence.
TRANSACTION_PAYEES = 1000

FIRST_DATE = datetime.date(2023, 1, 1)
LAST_DATE = datetime.date(2024, 12, 31)


def payees(count):
    """The first `count` instructions of one fixed sequence (so a smaller set is always the start
    of a larger one): each family's prefix followed by a five-digit payee number, no two numbers
    alike, so no match text is the beginning of another."""
    numbers = list(range(10000, 100000))
    if count > len(numbers):
        sys.exit(f"at most {len(numbers)} instructions")
    random.Random(SEED).shuffle(numbers)
    rng = random.Random(SEED + 1)
    rules = []
    for i in range(count):
        family = FAMILIES[rng.randrange(len(FAMILIES))]
        prefix, description, category, _, recurring = family
        match = f"{prefix}{'' if prefix.endswith(('*', '-')) else ' '}{numbers[i]}"
        rule = {"match": match, "newDescription": description, "category": category, "family": family}
        # One instruction in four of a family with a recurring charge singles that amount out.
        if recurring is not None and i % 4 == 0:
            rule["amount"] = recurring
            rule["amountDescription"] = f"{description} (recurring)"
            rule["amountCategory"] = "Bills:" + category.split(":")[-1]
        rules.append(rule)
    return rules


def money(cents):
    sign = "-" if cents < 0 else ""
    cents = abs(cents)
    return f"{sign}{cents // 100}.{cents % 100:02d}"


def transactions(count, rules, rng):
    """`count` transactions in date order over two years: nine in ten for a payee of `rules`
    (weighted so that a few payees are frequent), the rest for payees no rule covers."""
    weights = [1.0 / ((rank + 1) ** 0.6) for rank in range(len(rules))]
    chosen = rng.choices(range(len(rules)), weights=weights, k=count)
    span = (LAST_DATE - FIRST_DATE).days + 1
    days = sorted(rng.randrange(span) for _ in range(count))
    result = []
    for i in range(count):
        date = FIRST_DATE + datetime.timedelta(days=days[i])
        if rng.random() < 0.9:
            rule = rules[chosen[i]]
            low, high = rule["family"][3]
            place = PLACES[rng.randrange(len(PLACES))]
            description = f"{rule['match']} {place}"[:DESCRIPTION_WIDTH].rstrip()
            if "amount" in rule and rng.random() < 0.4:
                amount = rule["amount"]
            else:
                amount = money(rng.randint(low * 100, high * 100))
            match = rule["match"]
        else:
            description = UNMATCHED[rng.randrange(len(UNMATCHED))].format(n=rng.randint(1000, 9999))
            amount = money(rng.randint(-40000, 40000))
            match = ""
        result.append({"date": date, "description": description, "amount": amount, "match": match, "id": i + 1})
    return result


@contextlib.contextmanager
def replacing(path, newline):
    """A file written beside `path` that replaces it when complete, so that a run still reading
    the old file keeps reading the old file."""
    part = path + ".part"
    with open(part, "w", encoding="ascii", newline=newline) as out:
        yield out
    os.replace(part, path)


def csv_quote(text):
    return '"' + text.replace('"', '""') + '"'


def write_csv(path, rows):
    with replacing(path, "\n") as out:
        out.write("Date,Description,Amount\n")
        for t in rows:
            out.write(f"{t['date']:%m/%d/%Y},{csv_quote(t['description'])},{t['amount']}\n")


def sgml_text(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def write_ofx(path, rows):
    head = (
        "OFXHEADER:100\r\nDATA:OFXSGML\r\nVERSION:102\r\nSECURITY:NONE\r\nENCODING:USASCII\r\n"
        "CHARSET:1252\r\nCOMPRESSION:NONE\r\nOLDFILEUID:NONE\r\nNEWFILEUID:NONE\r\n\r\n"
        "<OFX>\r\n<SIGNONMSGSRSV1>\r\n<SONRS>\r\n<STATUS>\r\n<CODE>0\r\n<SEVERITY>INFO\r\n</STATUS>\r\n"
        "<DTSERVER>20250101120000.000[-5:EST]\r\n<LANGUAGE>ENG\r\n<FI>\r\n<ORG>Example Bank\r\n<FID>1001\r\n"
        "</FI>\r\n</SONRS>\r\n</SIGNONMSGSRSV1>\r\n"
        "<BANKMSGSRSV1>\r\n<STMTTRNRS>\r\n<TRNUID>1\r\n<STATUS>\r\n<CODE>0\r\n<SEVERITY>INFO\r\n"
        "</STATUS>\r\n<STMTRS>\r\n<CURDEF>USD\r\n<BANKACCTFROM>\r\n<BANKID>121000248\r\n"
        "<ACCTID>12345678\r\n<ACCTTYPE>CHECKING\r\n</BANKACCTFROM>\r\n<BANKTRANLIST>\r\n"
        f"<DTSTART>{FIRST_DATE:%Y%m%d}\r\n<DTEND>{LAST_DATE:%Y%m%d}\r\n"
    )
    tail = (
        "</BANKTRANLIST>\r\n<LEDGERBAL>\r\n<BALAMT>1234.56\r\n<DTASOF>20241231\r\n</LEDGERBAL>\r\n"
        "</STMTRS>\r\n</STMTTRNRS>\r\n</BANKMSGSRSV1>\r\n</OFX>\r\n"
    )
    with replacing(path, "") as out:
        out.write(head)
        for t in rows:
            kind = "DEBIT" if t["amount"].startswith("-") else "CREDIT"
            out.write(
                f"<STMTTRN>\r\n<TRNTYPE>{kind}\r\n<DTPOSTED>{t['date']:%Y%m%d}120000.000[-5:EST]\r\n"
                f"<TRNAMT>{t['amount']}\r\n<FITID>{t['date']:%Y%m%d}{t['id']:07d}\r\n"
                f"<NAME>{sgml_text(t['description'])}\r\n</STMTTRN>\r\n"
            )
        out.write(tail)


def write_qif(path, rows):
    with replacing(path, "\n") as out:
        out.write("!Type:Bank\n")
        for t in rows:
            d = t["date"]
            out.write(f"D{d.month}/{d.day}/{d.year}\nT{t['amount']}\nP{t['description']}\n^\n")


def write_instructions(path, rules):
    with replacing(path, "\n") as out:
        out.write("descriptionMatch\tnewDescription\tcategory\tamount\tamountDescription\tamountCategory\n")
        for r in rules:
            fields = [r["match"], r["newDescription"], r["category"], r.get("amount", ""),
                      r.get("amountDescription", ""), r.get("amountCategory", "")]
            out.write("\t".join(fields) + "\n")


def write_expected(path, rows):
    with replacing(path, "\n") as out:
        out.write("match\tdescription\tamount\n")
        for t in rows:
            out.write(f"{t['match']}\t{t['description']}\t{t['amount']}\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "out"))
    parser.add_argument("--sizes", default="10000,100000", help="transaction counts, comma-separated")
    parser.add_argument("--instructions", default="1000,5000", help="instruction counts, comma-separated")
    args = parser.parse_args()
    sizes = [int(s) for s in args.sizes.split(",")]
    sets = sorted(int(s) for s in args.instructions.split(","))
    os.makedirs(args.out, exist_ok=True)

    pool = payees(max(sets))
    for n in sets:
        write_instructions(os.path.join(args.out, f"instructions-{n}.tsv"), pool[:n])
    # The transactions come from the first payees, which every set holds.
    for size in sizes:
        rows = transactions(size, pool[: min(TRANSACTION_PAYEES, sets[0])], random.Random(SEED + size))
        base = os.path.join(args.out, f"bank-{size}")
        write_csv(base + ".csv", rows)
        write_ofx(base + ".ofx", rows)
        write_qif(base + ".qif", rows)
        write_expected(os.path.join(args.out, f"expected-{size}.tsv"), rows)
        matched = sum(1 for t in rows if t["match"])
        print(f"{size} transactions, {matched} with an instruction ({100.0 * matched / size:.1f} %)",
              file=sys.stderr)


if __name__ == "__main__":
    main()

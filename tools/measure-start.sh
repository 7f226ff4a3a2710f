#!/usr/bin/env bash
# Measures, on a virtual X display, the time from starting Tallyfox to its window on the
# screen: without a file (the welcome), and with a generated QIF file of 10,000 transactions
# (the filled-in session window). Five runs each; a settled user's store (tools/demo-home.sh).
#   tools/measure-start.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-release}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tools/demo-home.sh "$work/home"
python3 - "$work/big.qif" <<'PY'
import sys, random
random.seed(7)
payees = ["BLUE DOOR COFFEE #114", "GREENLEAF MARKET 0042", "ACME CORP PAYROLL", "CITY POWER & LIGHT",
          "STREAMFLIX.COM", "ATM WITHDRAWAL 5531", "FUEL STOP 77", "PAGES & CO BOOKSELLERS"]
with open(sys.argv[1], "w") as out:
    out.write("!Type:Bank\n")
    for i in range(10000):
        month, day = 1 + i % 12, 1 + i % 28
        out.write(f"D{month}/{day}/2024\nT{random.uniform(-500, 500):.2f}\nN{1000 + i}\n"
                  f"P{random.choice(payees)}\nMReference {i}\n^\n")
PY
HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
    measure() {
        for run in 1 2 3 4 5; do
            start=$(date +%s%N)
            "$0"/src/gui/Tallyfox "$@" &
            app=$!
            until xdotool search --onlyvisible --name "^Tallyfox$" >/dev/null 2>&1; do :; done
            end=$(date +%s%N)
            echo "  run $run: $(( (end - start) / 1000000 )) ms"
            kill "$app"; wait "$app" 2>/dev/null || true
        done
    }
    echo "start to the welcome window:"
    measure
    echo "start with a 10,000-transaction QIF file to the filled-in window:"
    measure "$1"' "$build" "$work/big.qif"

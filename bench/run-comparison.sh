#!/usr/bin/env bash
# Tallyfox's batch converter against other tools on the same generated inputs: hledger converting
# the CSV with equivalent if-rules, libofx parsing the OFX statement, Finance::QIF reading the QIF
# file. Every run goes under /usr/bin/time -v; its wall time and peak memory go into
# bench/out/results.tsv (a run replaces the earlier figures of the same tool and input; a run under
# ten seconds is repeated and the median of five kept), and the script ends with a markdown table
# of everything measured so far. Each tool's output is checked against what the generator
# intended (bench/peers/check_output.py), so a tool that quietly did less is seen.
#
#   bench/run-comparison.sh [--no-build] [--table]
#
#   --no-build   use the programs already built in build-bench
#   --table      print the table of the recorded results and stop
#
# What is measured can be narrowed with the environment:
#   TOOLS="tallyfox hledger libofx qif"  SIZES="10000 100000"  SETS="1000 5000"
# (SETS: the instruction counts). The full run takes over an hour, most of it hledger on
# 100,000 transactions and libofx on the large statement.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(dirname "$here")
build=${BUILD_DIR:-$root/build-bench}
out=${OUT_DIR:-$here/out}
results=$out/results.tsv
TOOLS=${TOOLS:-"tallyfox hledger libofx qif"}
SIZES=${SIZES:-"10000 100000"}
SETS=${SETS:-"1000 5000"}
converter=$build/src/cli/tallyfox-convert
csv_format="Bench Bank CSV" # the input format make_store writes

build_wanted=1
case "${1:-}" in
--no-build) build_wanted=0 ;;
--table) table_only=1 ;;
"") ;;
*)
    sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'
    exit 2
    ;;
esac

say() { printf '%s\n' "$*" >&2; }

print_table() {
    python3 - "$results" <<'EOF'
import sys
from collections import defaultdict

# Tallyfox is to be at least this many times faster than each peer.
GOAL = {"hledger": 100, "libofx": 100, "Finance::QIF": 20}
rows = []
with open(sys.argv[1]) as source:
    for line in source.read().splitlines()[1:]:
        tool, kind, size, sets, seconds, kb, check = line.split("\t")
        rows.append((tool, kind, int(size), sets, float(seconds), int(kb), check))
order = {"tallyfox-convert": 0, "hledger": 1, "libofx": 2, "Finance::QIF": 3}
rows.sort(key=lambda r: (r[1], order.get(r[0], 9), r[3], r[2]))
by_key = {(r[0], r[1], r[2], r[3]): r for r in rows}
smallest_set = min((r[3] for r in rows if r[0] == "tallyfox-convert"), key=int, default=None)

def tallyfox(r):
    # Peers that apply no rules are held against the conversion with the smallest instruction set.
    sets = r[3] if r[3] != "-" else smallest_set
    return by_key.get(("tallyfox-convert", r[1], r[2], sets))

print("| tool | input | transactions | instructions | seconds | peak MB | goal: Tallyfox within (s) | times Tallyfox's time | growth 10k→100k | check |")
print("|---|---|---|---|---|---|---|---|---|---|")
for r in rows:
    tool, kind, size, sets, seconds, kb, check = r
    ratio = ""
    t = tallyfox(r) if tool != "tallyfox-convert" else None
    if t and t[4] > 0:
        ratio = f"{seconds / t[4]:,.0f}" if seconds / t[4] >= 10 else f"{seconds / t[4]:.1f}"
        if tool in GOAL:
            ratio += " (goal %d: %s)" % (GOAL[tool], "met" if seconds / t[4] >= GOAL[tool] else "not met")
    elif tool != "tallyfox-convert":
        ratio = "not measured"
    # The longest Tallyfox may take on the same input to meet its goal against this peer.
    budget = f"{seconds / GOAL[tool]:.3g}" if tool in GOAL else ""
    growth = ""
    small = by_key.get((tool, kind, size // 10, sets))
    if small and small[4] > 0:
        growth = f"{seconds / small[4]:.1f}"
    shown_sets = sets if sets == "-" else f"{int(sets):,}"
    print(f"| {tool} | {kind} | {size:,} | {shown_sets} | {seconds:.2f} | {kb / 1024:.0f} | {budget} | {ratio} | {growth} | {check} |")
EOF
}

if [[ ${table_only:-0} == 1 ]]; then
    print_table
    exit 0
fi

# ---- The peers, from the distribution ----
missing=()
command -v hledger >/dev/null || missing+=(hledger)
perl -MFinance::QIF -e 1 2>/dev/null || missing+=(libfinance-qif-perl)
pkg-config --exists libofx 2>/dev/null || missing+=(libofx-dev)
[[ -x /usr/bin/time ]] || missing+=(time)
if ((${#missing[@]})); then
    say "Installing ${missing[*]}"
    sudo=()
    [[ $(id -u) == 0 ]] || sudo=(sudo)
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "${missing[@]}"
fi

# ---- Tallyfox, the store writer and the libofx program: a Release build ----
if ((build_wanted)); then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTALLYFOX_BENCH=ON \
        -DTALLYFOX_TESTS=OFF -DTALLYFOX_GUI=OFF >/dev/null
    cmake --build "$build" -j6
fi
for program in make_store libofx_print; do
    [[ -x $build/bench/$program ]] || { say "$build/bench/$program is missing: build without --no-build"; exit 1; }
done

# ---- Inputs, stores and rules ----
mkdir -p "$out"
python3 "$here/generate.py" --out "$out" --sizes "${SIZES// /,}" --instructions "${SETS// /,}"
for n in $SETS; do
    "$build/bench/make_store" --instructions "$out/instructions-$n.tsv" --output "$out/store-$n.prefs" >&2
    python3 "$here/peers/hledger_rules.py" "$out/instructions-$n.tsv" >"$out/bank-$n.rules.part"
    mv "$out/bank-$n.rules.part" "$out/bank-$n.rules"
done

[[ -f $results ]] || printf 'tool\tinput\ttransactions\tinstructions\tseconds\tpeak_kb\tcheck\n' >"$results"

# measure TOOL KIND SIZE SET STDOUT CHECK... -- COMMAND...: runs COMMAND under /usr/bin/time -v with
# its standard output in STDOUT, checks what it wrote with check_output.py CHECK..., and records
# the figures.
measure() {
    local tool=$1 kind=$2 size=$3 sets=$4 output=$5
    shift 5
    local check=()
    while [[ $1 != -- ]]; do check+=("$1"); shift; done
    shift
    local log=$out/run-${tool//[^A-Za-z]/}-$kind-$size-$sets
    say "== $tool, $kind, $size transactions, instructions: $sets"
    # A run under ten seconds is repeated, five runs in all, and the median counts: short runs
    # vary with the machine's load more than long ones. Wall time is taken here to the
    # millisecond (time's own is to the hundredth), peak memory from time -v.
    local status=0 runs=() kbs=() start end
    while ((${#runs[@]} < 5)); do
        start=$(date +%s%N)
        /usr/bin/time -v -o "$log.time" "$@" >"$output" 2>"$log.err" || status=$?
        end=$(date +%s%N)
        runs+=("$(((end - start) / 1000000))")
        kbs+=("$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$log.time")")
        ((status == 0 && runs[0] < 10000)) || break
    done
    local middle wall kb verdict
    middle=$(printf '%s\n' "${runs[@]}" | sort -n | sed -n "$(((${#runs[@]} + 1) / 2))p")
    wall=$(awk -v ms="$middle" 'BEGIN { printf "%.3f", ms / 1000 }')
    kb=$(printf '%s\n' "${kbs[@]}" | sort -n | tail -1)
    if ((status)); then
        verdict="FAILED (exit $status, see ${log#"$root"/}.err)"
    else
        verdict=$(python3 "$here/peers/check_output.py" "${check[@]}") || true
    fi
    say "   $wall s (median of ${#runs[@]}), $((kb / 1024)) MB: $verdict"
    # Two runs of this script may share the results (one measuring the slow cases, one the rest).
    (
        flock 9
        awk -F'\t' -v k="$tool|$kind|$size|$sets" '$1 "|" $2 "|" $3 "|" $4 != k' "$results" >"$results.new"
        printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$tool" "$kind" "$size" "$sets" "$wall" "$kb" "${verdict%%:*}" \
            >>"$results.new"
        mv "$results.new" "$results"
    ) 9>"$results.lock"
}

wants() { [[ " $TOOLS " == *" $1 "* ]]; }

if wants tallyfox && [[ ! -x $converter ]]; then
    say "tallyfox-convert is missing ($converter): measuring only the peers."
fi
for size in $SIZES; do
    expected=$out/expected-$size.tsv
    input=$out/bank-$size
    if wants tallyfox && [[ -x $converter ]]; then
        for n in $SETS; do
            for kind in csv ofx qif; do
                format=()
                [[ $kind == csv ]] && format=(--input-format "$csv_format")
                result=$out/tallyfox-$size-$n-$kind.qif
                measure tallyfox-convert "$kind" "$size" "$n" "$out/tallyfox-$size-$n-$kind.log" \
                    qif "$result" "$expected" "$out/instructions-$n.tsv" -- \
                    "$converter" --prefs "$out/store-$n.prefs" --output "$result" --unmatched=pass \
                    "${format[@]}" "$input.$kind"
            done
        done
    fi
    if wants hledger; then
        for n in $SETS; do
            measure hledger csv "$size" "$n" "$out/hledger-$size-$n.journal" \
                hledger "$out/hledger-$size-$n.journal" "$expected" "$out/instructions-$n.tsv" -- \
                hledger -f "$input.csv" --rules-file "$out/bank-$n.rules" print
        done
    fi
    if wants libofx; then
        measure libofx ofx "$size" - "$out/libofx-$size.tsv" list "$out/libofx-$size.tsv" "$expected" -- \
            "$build/bench/libofx_print" "$input.ofx"
    fi
    if wants qif; then
        measure Finance::QIF qif "$size" - "$out/financeqif-$size.tsv" \
            list "$out/financeqif-$size.tsv" "$expected" -- \
            perl "$here/peers/qif_print.pl" "$input.qif"
    fi
done

print_table

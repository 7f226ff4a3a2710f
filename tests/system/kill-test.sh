#!/usr/bin/env bash
# Kills `tallyfox-convert --learn --append` runs with SIGKILL at random moments, a few hundred
# times, and checks after each one that no file was torn, emptied or lost: the output holds
# exactly the runs appended before and perhaps the killed one, whole; the store reads and keeps
# everything learned by the runs that finished. At the end a temporary file a kill left behind
# must have been taken over by a later write.
#
#   tests/system/kill-test.sh [path/to/tallyfox-convert] [KILLS]      (default: 300 kills)
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
CONVERT=${1:-$here/../../build/src/cli/tallyfox-convert}
CONVERT=$(cd "$(dirname "$CONVERT")" && pwd)/$(basename "$CONVERT")
kills=${2:-300}
WORK=$(mktemp -d "${TMPDIR:-/tmp}/tallyfox-kill.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
# shellcheck source=common.sh
source "$here/common.sh"
export LANG=C.UTF-8 LC_ALL=C.UTF-8

store=$WORK/store.prefs
output=$WORK/out.qif
header=$'!Account\nNChecking\nTBank\n^\n!Type:Bank\n'
transactions=40

# What one run appends: the account header and its transactions, all of category "Kill N".
block() {
    local i
    printf '%s' "$header"
    for ((i = 0; i < transactions; i++)); do
        printf 'D3/1/2024\nPCOFFEE SHOP\nM\nT-12.50\nLKill %s\n^\n' "$1"
    done
}

learned() { grep -aoE 'Kill [0-9]+' "$store" | sort -u; }

make_store "$store" 150
: >"$WORK/expected.qif"
: >"$WORK/learned"
# Two runs that are not killed: the first makes the store an archive, the second is timed.
for n in 0 00; do
    make_statement "$WORK/in.qif" "Kill $n" "COFFEE SHOP" "$transactions"
    start=$(date +%s%N)
    "$CONVERT" --prefs "$store" --learn --append --account Checking --output "$output" "$WORK/in.qif" >/dev/null
    span_ms=$((($(date +%s%N) - start) / 1000000 + 2))
    block "$n" >>"$WORK/expected.qif"
    echo "Kill $n" >>"$WORK/learned"
done
echo "one run takes about $span_ms ms; killing $kills runs at random moments within that"

torn=0 empty=0 lost=0 unreadable=0 finished=0 killed=0 leftovers=0
for ((n = 1; n <= kills; n++)); do
    make_statement "$WORK/in.qif" "Kill $n" "COFFEE SHOP" "$transactions"
    "$CONVERT" --prefs "$store" --learn --append --account Checking --output "$output" "$WORK/in.qif" \
        >/dev/null 2>"$WORK/run.err" &
    pid=$!
    delay=$((RANDOM % span_ms))
    sleep "$(printf '0.%03d' "$delay")"
    kill -KILL "$pid" 2>/dev/null
    { wait "$pid"; } 2>/dev/null
    status=$?

    # The output: the runs before, and this one whole when it got that far.
    block "$n" >"$WORK/block"
    if cmp -s "$output" <(cat "$WORK/expected.qif" "$WORK/block"); then
        cat "$WORK/block" >>"$WORK/expected.qif"
        appended=1
    elif cmp -s "$output" "$WORK/expected.qif"; then
        appended=0
    else
        if [ ! -s "$output" ]; then empty=$((empty + 1)); else torn=$((torn + 1)); fi
        echo "output torn after kill $n (run status $status)"
        cp "$output" "$WORK/expected.qif" # go on from what is there
        appended=0
    fi

    # The store: whole, and holding everything learned by the runs that finished.
    if [ "$status" -eq 0 ]; then
        finished=$((finished + 1))
        echo "Kill $n" >>"$WORK/learned"
        if [ "$appended" -eq 0 ]; then
            lost=$((lost + 1))
            echo "run $n finished, but its output is not in the file"
        fi
    else
        killed=$((killed + 1))
    fi
    if ! store_reads "$store"; then
        unreadable=$((unreadable + 1))
        echo "store unreadable after kill $n"
    elif [ -n "$(comm -23 <(sort -u "$WORK/learned") <(learned))" ]; then
        lost=$((lost + 1))
        echo "store lost learning after kill $n: $(comm -23 <(sort -u "$WORK/learned") <(learned) | tr '\n' ' ')"
        learned >"$WORK/learned"
    fi
    # What this run had learned when it was killed after writing the store counts from now on.
    learned >"$WORK/learned"
    if ! no_temporaries "$WORK"; then leftovers=$((leftovers + 1)); fi
done

# One more run, not killed: it takes over any temporary file a kill left.
make_statement "$WORK/in.qif" "Kill final" "COFFEE SHOP" 1
"$CONVERT" --prefs "$store" --learn --append --account Checking --output "$output" "$WORK/in.qif" >/dev/null
check "the last run succeeds" [ $? -eq 0 ]
check "no temporary file is left after a write that was not killed" no_temporaries "$WORK"

echo "$kills runs: $killed killed, $finished finished before the kill;" \
    "a temporary file was left by $leftovers of them"
echo "torn files: $torn, empty files: $empty, lost data: $lost, unreadable stores: $unreadable"
check "nothing torn, emptied or lost" [ $((torn + empty + lost + unreadable)) -eq 0 ]
[ "$failures" -eq 0 ]

#!/usr/bin/env bash
# The batch converter where files are easily lost: a disk that is full or nearly full (a small
# tmpfs), outputs that name the store, an input or a named pipe, and two --learn runs on one
# store at once. Every file keeps its old bytes or gets its new ones, nothing learned is lost,
# and the exit code says what happened.
#
#   tests/system/full-disk-and-lock.sh [path/to/tallyfox-convert]
#
# Mounting the tmpfs needs root; without it that part is skipped, with the reason printed.
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
CONVERT=${1:-$here/../../build/src/cli/tallyfox-convert}
CONVERT=$(cd "$(dirname "$CONVERT")" && pwd)/$(basename "$CONVERT")
WORK=$(mktemp -d "${TMPDIR:-/tmp}/tallyfox-system.XXXXXX")
small=$WORK/small
cleanup() {
    if mountpoint -q "$small" 2>/dev/null; then umount "$small"; fi
    rm -rf "$WORK"
}
trap cleanup EXIT
# shellcheck source=common.sh
source "$here/common.sh"
export LANG=C.UTF-8 LC_ALL=C.UTF-8

# run NAME ARGS...: the converter, its exit code in $code and its messages in $WORK/NAME.err.
run() {
    local name=$1
    shift
    "$CONVERT" "$@" >"$WORK/$name.out" 2>"$WORK/$name.err"
    code=$?
}
said() { grep -qF -- "$2" "$WORK/$1.err"; }
same_bytes() { cmp -s "$1" "$2"; }

# ---- A full disk ----

# Fills the small disk; with an argument, leaves that many bytes free.
fill_disk() {
    rm -f "$small/filler"
    dd if=/dev/zero of="$small/filler" bs=4096 2>/dev/null
    if [ "${1:-0}" -gt 0 ]; then truncate -s "-$1" "$small/filler"; fi
}

full_disk() {
    mkdir -p "$small"
    if ! mount -t tmpfs -o size=512k tmpfs "$small" 2>"$WORK/mount.err"; then
        echo "SKIP  full disk: a small tmpfs cannot be mounted here: $(tr '\n' ' ' <"$WORK/mount.err")"
        return
    fi
    # A store of 150 instructions, as the program keeps it (the first run writes it), and an
    # output that two runs appended to.
    make_store "$small/store.prefs" 150
    make_statement "$WORK/first.qif" "First Category"
    # Another payee: the same transaction appended twice would be left out as output before.
    make_statement "$WORK/second.qif" "Second Category" "TEA HOUSE"
    run first --prefs "$small/store.prefs" --learn --append --account Checking --output "$small/out.qif" \
        "$WORK/first.qif"
    run second --prefs "$small/store.prefs" --learn --append --account Checking --output "$small/out.qif" \
        "$WORK/second.qif"
    if [ "$code" -ne 0 ] || ! store_has "$small/store.prefs" "Second Category"; then
        fail "full disk: the store and the output could not be set up"
        cat "$WORK/first.err" "$WORK/second.err"
        return
    fi
    cp "$small/store.prefs" "$WORK/store.before"
    cp "$small/out.qif" "$WORK/out.before"
    # Larger than the space left below, smaller than the buffer of Qt's save file (16 KiB).
    make_statement "$WORK/third.qif" "Third Category" "COFFEE SHOP" 200

    for free in 0 4096; do
        local when="full disk"
        [ "$free" -gt 0 ] && when="disk with $free bytes free"
        fill_disk "$free"

        run append --prefs "$small/store.prefs" --append --account Checking --output "$small/out.qif" \
            "$WORK/third.qif"
        check "$when: appending fails with exit 2" [ "$code" -eq 2 ]
        check "$when: appending says why" said append "No space left on device"
        check "$when: the file appended to keeps its two runs" same_bytes "$small/out.qif" "$WORK/out.before"

        run replace --prefs "$small/store.prefs" --output "$small/out.qif" "$WORK/third.qif"
        check "$when: replacing the output fails with exit 2" [ "$code" -eq 2 ]
        check "$when: the old output stays" same_bytes "$small/out.qif" "$WORK/out.before"

        run new --prefs "$small/store.prefs" --output "$small/new.qif" "$WORK/third.qif"
        check "$when: a new output fails with exit 2" [ "$code" -eq 2 ]
        check "$when: a new output says why" said new "No space left on device"
        check "$when: no empty or cut new output is left" [ ! -e "$small/new.qif" ]

        run learn --prefs "$small/store.prefs" --learn --output "$WORK/learned.qif" "$WORK/third.qif"
        check "$when: a store that cannot be written fails with exit 2" [ "$code" -eq 2 ]
        check "$when: the store's failure says why" said learn "No space left on device"
        check "$when: the store keeps every byte" same_bytes "$small/store.prefs" "$WORK/store.before"
        check "$when: the store still reads" store_reads "$small/store.prefs"
        check "$when: no message speaks of an unknown error" \
            bash -c "! grep -qi 'unknown error' '$WORK'/*.err"
        check "$when: no temporary file is left" no_temporaries "$small"
    done

    # Space again: the next runs write what the failed ones could not.
    rm -f "$small/filler"
    run learn-again --prefs "$small/store.prefs" --learn --append --account Checking --output "$small/out.qif" \
        "$WORK/third.qif"
    check "room again: the run succeeds" [ "$code" -eq 0 ]
    check "room again: the store learns" store_has "$small/store.prefs" "Third Category"
    check "room again: the output holds the earlier runs and this one" \
        bash -c "head -c $(stat -c %s "$WORK/out.before") '$small/out.qif' | cmp -s - '$WORK/out.before'"
    umount "$small"
}

# ---- Files the output must not replace ----

protected_files() {
    local folder=$WORK/protected
    mkdir -p "$folder"
    make_statement "$folder/in.qif" Food
    make_statement "$folder/other.qif" Food "OTHER SHOP"
    ln "$folder/in.qif" "$folder/in-hard.qif"
    # The store as the program keeps it: a run that learns nothing leaves it as it is.
    make_store "$folder/setup.prefs" 3
    run protected-setup --prefs "$folder/setup.prefs" --learn --output "$folder/setup.qif" "$folder/in.qif"
    mv "$folder/setup.prefs" "$WORK/protected-store.before"
    # Each case starts from the same store, named three ways.
    fresh_store() {
        rm -f "$folder/store.prefs" "$folder/store-link.qif" "$folder/store-hard.qif"
        cp "$WORK/protected-store.before" "$folder/store.prefs"
        ln -s store.prefs "$folder/store-link.qif"
        ln "$folder/store.prefs" "$folder/store-hard.qif"
    }

    fresh_store
    run store-named --prefs "$folder/store.prefs" --output "$folder/store.prefs" "$folder/in.qif"
    check "the store named as the output is refused (exit 2)" [ "$code" -eq 2 ]
    check "the store named as the output is untouched" \
        same_bytes "$folder/store.prefs" "$WORK/protected-store.before"
    fresh_store
    run store-link --prefs "$folder/store.prefs" --learn --output "$folder/store-link.qif" "$folder/in.qif"
    check "the store named through a link is refused (exit 2)" [ "$code" -eq 2 ]
    check "the refusal names the store" said store-link "would replace the preference store"
    check "the store named through a link is untouched" \
        same_bytes "$folder/store.prefs" "$WORK/protected-store.before"
    fresh_store
    run store-hard --prefs "$folder/store.prefs" --output "$folder/store-hard.qif" "$folder/in.qif"
    check "the store named through a second name is refused (exit 2)" [ "$code" -eq 2 ]
    check "the store named through a second name is untouched" \
        same_bytes "$folder/store.prefs" "$WORK/protected-store.before"
    fresh_store

    run input-hard --prefs "$folder/store.prefs" --output "$folder/in-hard.qif" "$folder/in.qif"
    check "the input under a second name is refused (exit 2)" [ "$code" -eq 2 ]
    run other-input --prefs "$folder/store.prefs" --append --output "$folder/other.qif" "$folder/in.qif" \
        "$folder/other.qif"
    check "another input of the run is refused (exit 2)" [ "$code" -eq 2 ]
    check "the inputs are untouched" \
        bash -c "grep -q 'POTHER SHOP' '$folder/other.qif' && [ \$(grep -c '^D' '$folder/other.qif') -eq 1 ]"

    mkfifo "$folder/pipe.qif"
    timeout 20 "$CONVERT" --prefs "$folder/store.prefs" --output "$folder/pipe.qif" "$folder/in.qif" \
        >"$WORK/pipe.out" 2>"$WORK/pipe.err"
    code=$?
    check "a named pipe as the output is refused (exit 2), without waiting on it" [ "$code" -eq 2 ]
    check "the refusal says it is a named pipe" said pipe "named pipe"
    check "the named pipe stays a named pipe" [ -p "$folder/pipe.qif" ]
}

# ---- Two --learn runs at once ----

concurrent_learning() {
    local folder=$WORK/concurrent trials=20 lost=0 badexit=0 i
    mkdir -p "$folder"
    make_store "$folder/store.prefs" 150
    make_statement "$folder/setup.qif" "Setup Category"
    run setup --prefs "$folder/store.prefs" --learn --output "$folder/setup-out.qif" "$folder/setup.qif"
    for ((i = 1; i <= trials; i++)); do
        make_statement "$folder/a$i.qif" "Alpha $i"
        make_statement "$folder/b$i.qif" "Beta $i"
        "$CONVERT" --prefs "$folder/store.prefs" --learn --output "$folder/a$i-out.qif" "$folder/a$i.qif" \
            >/dev/null 2>"$folder/a$i.err" &
        local first=$!
        "$CONVERT" --prefs "$folder/store.prefs" --learn --output "$folder/b$i-out.qif" "$folder/b$i.qif" \
            >/dev/null 2>"$folder/b$i.err" &
        local second=$!
        wait "$first" || badexit=$((badexit + 1))
        wait "$second" || badexit=$((badexit + 1))
        store_has "$folder/store.prefs" "Alpha $i" || lost=$((lost + 1))
        store_has "$folder/store.prefs" "Beta $i" || lost=$((lost + 1))
    done
    check "two --learn runs at once: all $((2 * trials)) runs succeed ($badexit did not)" [ "$badexit" -eq 0 ]
    check "two --learn runs at once: nothing learned is lost ($lost of $((2 * trials)) lost)" [ "$lost" -eq 0 ]
    check "two --learn runs at once: the store still reads" store_reads "$folder/store.prefs"

    # A store another program holds: a short hold is waited for, a long one refused.
    local lock=$folder/.store.prefs.lock
    make_statement "$folder/wait.qif" "Waited Category"
    flock "$lock" sleep 1 &
    local holder=$!
    sleep 0.2
    run wait --prefs "$folder/store.prefs" --learn --output "$folder/wait-out.qif" "$folder/wait.qif"
    wait "$holder"
    check "a store held for a moment is waited for (exit 0)" [ "$code" -eq 0 ]
    check "the wait is told" said wait "is in use by another Tallyfox program; waiting"
    check "what was learned after the wait is kept" store_has "$folder/store.prefs" "Waited Category"

    cp "$folder/store.prefs" "$WORK/held.before"
    make_statement "$folder/held.qif" "Held Category"
    flock "$lock" sleep 9 &
    holder=$!
    sleep 0.2
    run held --prefs "$folder/store.prefs" --learn --output "$folder/held-out.qif" "$folder/held.qif"
    kill "$holder" 2>/dev/null
    wait "$holder" 2>/dev/null
    check "a store held all the time refuses the run (exit 2)" [ "$code" -eq 2 ]
    check "the refusal says the store is in use" said held "still in use by another Tallyfox program"
    check "the held store is untouched" same_bytes "$folder/store.prefs" "$WORK/held.before"
    check "the refused run wrote no output" [ ! -e "$folder/held-out.qif" ]
}

full_disk
protected_files
concurrent_learning

if [ "$failures" -gt 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "all checks passed"

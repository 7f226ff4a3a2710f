#!/usr/bin/env bash
# Extracting and converting a PDF statement, the whole batch converter run as a user starts it:
# the reader process on every page, the lines rebuilt, the stored format chosen, every
# transaction read and written as QIF. Measured with /usr/bin/time -v, several runs.
#   bench/pdf-statement.sh BUILD BENCH_BUILD [PAGES] [RUNS]
# BUILD is a build with the tests (the statement generator, tests/pdf) and Poppler (the reader);
# BENCH_BUILD one with -DTALLYFOX_BENCH=ON (make_pdf_store).
set -euo pipefail
build=${1:?usage: pdf-statement.sh BUILD BENCH_BUILD [PAGES] [RUNS]}
bench=${2:?usage: pdf-statement.sh BUILD BENCH_BUILD [PAGES] [RUNS]}
pages=${3:-20}
runs=${4:-5}
source_dir=$(cd "$(dirname "$0")/.." && pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
QT_QPA_PLATFORM=offscreen "$build/tests/tallyfox-statement-pdf" "$source_dir/tests/data/corpus/csv" "$work" "$pages"
statement=$work/statement-$pages-pages.pdf
"$bench/bench/make_pdf_store" --output "$work/store.prefs"

for run in $(seq "$runs"); do
    rm -f "$work/statement.qif"
    /usr/bin/time -v "$build/src/cli/tallyfox-convert" --prefs "$work/store.prefs" \
        --output "$work/statement.qif" "$statement" >"$work/out" 2>"$work/time"
    elapsed=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$work/time")
    user=$(sed -n 's/.*User time (seconds): //p' "$work/time")
    system=$(sed -n 's/.*System time (seconds): //p' "$work/time")
    rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time")
    echo "run $run: $elapsed wall, ${user}s user, ${system}s system, ${rss} kB largest resident set (converter or reader)"
done
echo "$(grep -c '^D' "$work/statement.qif") transactions from $pages pages: $(tail -1 "$work/out")"

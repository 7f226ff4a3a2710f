# Shared by the system tests: a store and statements the batch converter can learn from.
# Sourced; the caller sets CONVERT (the tallyfox-convert program) and WORK (a scratch folder).

failures=0

pass() { echo "ok    $*"; }
fail() {
    echo "FAIL  $*"
    failures=$((failures + 1))
}
# check DESCRIPTION COMMAND...: passes when the command succeeds.
check() {
    local what=$1
    shift
    if "$@"; then pass "$what"; else fail "$what"; fi
}

# make_store FILE [INSTRUCTIONS]: a store in XML property-list form (the converter reads it and
# writes it back as an archive): options that ask no first-run questions and confirm every
# transaction (so that --learn keeps new categories), one account, and that many instructions.
make_store() {
    local file=$1 count=${2:-0} i
    {
        echo '<?xml version="1.0" encoding="UTF-8"?>'
        echo '<plist version="1.0"><dict>'
        echo '<key>Preferences</key><array><string>confirmAllTransactions</string>'
        echo '<string>converted2.2</string><string>accountsInCategories</string></array>'
        echo '<key>CheckForUpdates</key><false/>'
        echo '<key>Categories</key><array><string>Food</string></array>'
        echo '<key>Accounts</key><array><dict><key>Name</key><string>Checking</string>'
        echo '<key>Type</key><string>Bank</string></dict></array>'
        echo '<key>Instructions</key><array>'
        for ((i = 0; i < count; i++)); do
            printf '<dict><key>descriptionMatch</key><string>PAYEE %04d</string>' "$i"
            printf '<key>newDescription</key><string>Payee number %04d</string>' "$i"
            printf '<key>category</key><string>Food</string></dict>\n'
        done
        echo '</array></dict></plist>'
    } >"$file"
}

# make_statement FILE CATEGORY [PAYEE] [COUNT]: bank transactions (one, or COUNT) of a category
# the store does not know yet: a run with --learn adds the category to the store.
make_statement() {
    local i
    {
        printf '!Type:Bank\n'
        for ((i = 0; i < ${4:-1}; i++)); do
            printf 'D3/1/2024\nP%s\nT-12.50\nL%s\n^\n' "${3:-COFFEE SHOP}" "$2"
        done
    } >"$1"
}

# store_has STORE TEXT: the store holds the text (short texts stand in the archive as they are).
store_has() { grep -qaF -- "$2" "$1"; }

# store_reads STORE: the store is a whole archive: the converter reads it.
store_reads() {
    local out
    out=$(mktemp -d "$WORK/read.XXXXXX")
    make_statement "$out/probe.qif" Food
    "$CONVERT" --prefs "$1" --output "$out/probe-out.qif" "$out/probe.qif" >/dev/null 2>&1
    local code=$?
    rm -rf "$out"
    [ "$code" -eq 0 ]
}

# no_temporaries FOLDER: no temporary file of a write is left in the folder.
no_temporaries() { [ -z "$(find "$1" -maxdepth 1 -name '.*.tallyfox-new' -print -quit)" ]; }

#!/usr/bin/env bash
# The installed tree as a desktop reads it: installs the build into a temporary prefix with
# cmake --install and checks what is there, the menu entry (desktop-file-validate), the file types
# (xmllint, against the shared-mime-info schema where one is at hand), and what the desktop's own
# tools make of them once their databases are updated: the type of each kind of file Tallyfox
# reads (xdg-mime query filetype) and the program that opens it (xdg-mime query default).
#   tests/install/check-install.sh BUILD_DIR GUI(ON|OFF)
# Exit 0 when everything holds, 1 when something does not, 77 (skipped) when a desktop tool that
# a check needs is missing (tools/dev.sh test installs them).
set -uo pipefail
build=${1:?usage: check-install.sh BUILD_DIR GUI}
gui=${2:?usage: check-install.sh BUILD_DIR GUI}
source_dir=$(cd "$(dirname "$0")/../.." && pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
failures=0
skipped=()

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
have() { command -v "$1" >/dev/null 2>&1 || { skipped+=("$1"); return 1; }; }
# The desktop tools with nothing of the user's: a home of their own, no desktop session, the
# prefix's share folder first among the data folders.
desktop() {
    env -i PATH="$PATH" HOME="$work/home" XDG_DATA_HOME="$prefix/share" \
        XDG_DATA_DIRS="$prefix/share:/usr/local/share:/usr/share" "$@"
}
mkdir -p "$work/home"

if ! cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1; then
    cat "$work/install.log"
    fail "cmake --install failed"
    exit 1
fi

# --- what is installed, and nothing else -------------------------------------------------------
id=org.tallyfox.Tallyfox
expected=(bin/tallyfox-convert)
if [ "$gui" = ON ]; then
    expected+=(bin/Tallyfox bin/tallyfox "share/applications/$id.desktop" "share/mime/packages/$id.xml"
               "share/icons/hicolor/scalable/apps/$id.svg")
    for size in 16 32 48 64 128 256; do
        expected+=("share/icons/hicolor/${size}x$size/apps/$id.png")
    done
    # The help book, page for page as its sources (its authors' README stays behind).
    while IFS= read -r page; do
        expected+=("share/tallyfox/Tallyfox Help/$page")
    done < <(cd "$(dirname "$0")/../../resources/help" && find . -type f ! -name README.md | sed 's|^\./||')
fi
# The help bridge and its viewer, once they are built, in their own folders.
actual=$(cd "$prefix" && find . \( -type f -o -type l \) | sed 's|^\./||' |
         grep -v -E '^(lib|lib64|lib/[^/]*)/tallyfox/|^libexec/tallyfox/' | sort)
wanted=$(printf '%s\n' "${expected[@]}" | sort)
if [ "$actual" != "$wanted" ]; then
    fail "installed files differ from the layout:"
    diff <(echo "$wanted") <(echo "$actual") | sed 's/^/    /'
fi

if [ "$gui" = ON ]; then
    # The help bridge and its viewer: in their private folders, and each program finds the bridge
    # there through its own run path.
    [ -x "$prefix/libexec/tallyfox/Pagelamp" ] || fail "the help viewer is not in libexec/tallyfox"
    ls "$prefix"/lib*/tallyfox/libZuHelp.so.1 >/dev/null 2>&1 || fail "the help bridge is not in lib/tallyfox"
    for program in "$prefix/bin/Tallyfox" "$prefix/libexec/tallyfox/Pagelamp"; do
        if command -v ldd >/dev/null && ldd "$program" | grep -q "not found"; then
            fail "$program misses a library: $(ldd "$program" | grep "not found" | tr -s ' ')"
        fi
    done
fi

[ -x "$prefix/bin/tallyfox-convert" ] && "$prefix/bin/tallyfox-convert" --version >/dev/null 2>&1 ||
    fail "the installed tallyfox-convert does not run"

# The PDF reader, once it is built (with Poppler): in the helper folder, where the installed
# converter finds it and reads a statement with it.
if [ -x "$build/src/pdf/tallyfox-pdftext" ]; then
    reader=$prefix/libexec/tallyfox/tallyfox-pdftext
    if [ ! -x "$reader" ]; then
        fail "the PDF reader is not in libexec/tallyfox"
    else
        if command -v ldd >/dev/null && ldd "$reader" | grep -q "not found"; then
            fail "$reader misses a library: $(ldd "$reader" | grep "not found" | tr -s ' ')"
        fi
        statement=$build/tests/pdf/one-amount-column.pdf
        if [ -f "$statement" ]; then
            text=$("$prefix/bin/tallyfox-convert" --dump-text "$statement" 2>&1)
            grep -q "Balance" <<<"$text" || fail "the installed tallyfox-convert does not read $statement: $text"
        fi
    fi
fi

if [ "$gui" != ON ]; then
    [ "$failures" -eq 0 ] || exit 1
    echo "installed tree without the application: as expected"
    exit 0
fi

[ "$(readlink "$prefix/bin/tallyfox")" = Tallyfox ] || fail "bin/tallyfox is not a link to Tallyfox"

# --- the menu entry ----------------------------------------------------------------------------
entry=$prefix/share/applications/$id.desktop
if have desktop-file-validate; then
    # Its hints count too: an entry without a main category ends up in a catch-all menu.
    report=$(desktop-file-validate "$entry" 2>&1) && [ -z "$report" ] || fail "desktop-file-validate: $report"
fi
exec_line=$(grep '^Exec=' "$entry")
[ "$exec_line" = "Exec=$prefix/bin/Tallyfox %F" ] || fail "the entry runs \"$exec_line\", not $prefix/bin/Tallyfox"
grep -qx "TryExec=$prefix/bin/Tallyfox" "$entry" || fail "TryExec does not name $prefix/bin/Tallyfox"
grep -qx "Icon=$id" "$entry" || fail "the entry's icon is not $id"

# --- the icons ---------------------------------------------------------------------------------
png_size() { # width x height from the PNG header
    local bytes
    bytes=$(od -An -tu1 -j16 -N8 "$1" | tr -s ' \n' ' ')
    read -r w1 w2 w3 w4 h1 h2 h3 h4 <<<"$bytes"
    echo "$(((w1 << 24) + (w2 << 16) + (w3 << 8) + w4))x$(((h1 << 24) + (h2 << 16) + (h3 << 8) + h4))"
}
for size in 16 32 48 64 128 256; do
    png=$prefix/share/icons/hicolor/${size}x$size/apps/$id.png
    [ "$(head -c 8 "$png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "$png is no PNG"
    [ "$(png_size "$png")" = "${size}x$size" ] || fail "$png is $(png_size "$png"), not ${size}x$size"
done

# --- the file types ----------------------------------------------------------------------------
types=$prefix/share/mime/packages/$id.xml
if have xmllint; then
    xmllint --noout "$types" || fail "xmllint: $types is not well-formed"
    xmllint --noout "$prefix/share/icons/hicolor/scalable/apps/$id.svg" || fail "xmllint: the SVG icon"
    namespace=$(xmllint --xpath 'namespace-uri(/*)' "$types")
    [ "$namespace" = http://www.freedesktop.org/standards/shared-mime-info ] ||
        fail "$types is not in the shared-mime-info namespace ($namespace)"
    # shared-mime-info ships no schema in Debian's packages; one given or found is used.
    schema=${TALLYFOX_MIME_SCHEMA:-}
    for candidate in /usr/share/xml/shared-mime-info/shared-mime-info.xsd \
                     /usr/share/shared-mime-info/shared-mime-info.xsd /usr/share/mime/shared-mime-info.xsd; do
        [ -z "$schema" ] && [ -f "$candidate" ] && schema=$candidate
    done
    if [ -n "$schema" ]; then
        xmllint --noout --schema "$schema" "$types" || fail "xmllint --schema $schema: $types"
    else
        echo "note: no shared-mime-info schema here (TALLYFOX_MIME_SCHEMA names one); $types checked" \
             "for its form and element names"
    fi
    # update-mime-database passes over what it does not know without a word: every element must
    # be one that shared-mime-info defines, in its namespace.
    known='mime-info mime-type comment acronym expanded-acronym icon generic-icon glob glob-deleteall
           magic magic-deleteall match treemagic treematch root-XML alias sub-class-of'
    condition=$(printf 'local-name()="%s" or ' $known)
    strangers=$(xmllint --xpath "count(//*[not(${condition% or }) or namespace-uri()!=\"$namespace\"])" "$types")
    [ "$strangers" = 0 ] || fail "$types has $strangers elements that the shared MIME database does not know"

fi

if have update-mime-database && have update-desktop-database && have xdg-mime && have mimetype; then
    # update-mime-database says what it cannot read, and leaves the type out.
    desktop update-mime-database "$prefix/share/mime" >"$work/mime.log" 2>&1 || fail "update-mime-database failed"
    if [ -s "$work/mime.log" ]; then
        fail "update-mime-database complained:"
        sed 's/^/    /' "$work/mime.log"
    fi
    desktop update-desktop-database "$prefix/share/applications" >"$work/desktop.log" 2>&1 ||
        fail "update-desktop-database failed"
    if [ -s "$work/desktop.log" ]; then
        fail "update-desktop-database complained:"
        sed 's/^/    /' "$work/desktop.log"
    fi

    files=$work/files
    mkdir -p "$files"
    cp "$source_dir/examples/checking.qif" "$files/checking.qif"
    cp "$source_dir/examples/statement.ofx" "$files/statement.ofx"
    cp "$source_dir/examples/statement.ofx" "$files/statement.qfx"
    cp "$source_dir/examples/card-export.csv" "$files/card-export.csv"
    cp "$source_dir/examples/card-export.lxef" "$files/card-export.lxef"
    printf 'bplist00' >"$files/x.qifk"
    # file, its type, and whether Tallyfox is its default program (the types no other program has)
    # or one of its programs.
    while read -r file type opener; do
        got=$(cd "$files" && desktop xdg-mime query filetype "$file")
        [ "$got" = "$type" ] || fail "xdg-mime query filetype $file: $got, not $type"
        if [ "$opener" = default ]; then
            default=$(desktop xdg-mime query default "$type")
            [ "$default" = "$id.desktop" ] || fail "xdg-mime query default $type: \"$default\", not $id.desktop"
        else
            grep -q "^$type=.*$id.desktop" "$prefix/share/applications/mimeinfo.cache" ||
                fail "Tallyfox is not among the programs for $type"
        fi
    done <<EOF
x.qifk application/x-tallyfox-continuation default
card-export.lxef application/x-tallyfox-input-format default
statement.qfx application/vnd.intu.qfx default
statement.ofx application/x-ofx default
checking.qif application/x-qw opener
card-export.csv text/csv opener
EOF
fi

[ "$failures" -eq 0 ] || exit 1
if [ ${#skipped[@]} -gt 0 ]; then
    echo "skipped the checks that need: ${skipped[*]}"
    exit 77
fi
echo "installed tree: as expected"

#!/usr/bin/env bash
# Developer entry point.
#   tools/dev.sh run    install what is missing, build, start Tallyfox
#   tools/dev.sh test   install what is missing, build, run the whole test suite headless
#   tools/dev.sh install [PREFIX]
#                       install what is missing, build Release, install into PREFIX (default
#                       ~/.local) with the menu entry, icon and file types, and update the
#                       desktop's file-type and menu databases there
# Works as root or as a user with sudo on Debian 12.
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(cmake ninja-build g++ pkg-config qt6-base-dev libgl-dev libplist-dev libplist-utils
          libgtest-dev libgmock-dev xvfb xauth libpoppler-qt6-dev)
# The comparison with libofx, and the desktop's tools with which the installed tree is checked.
TEST_PACKAGES=(libofx-dev ofx libfinance-qif-perl desktop-file-utils libxml2-utils shared-mime-info xdg-utils libfile-mimeinfo-perl)
JOBS=$(nproc 2>/dev/null || echo 2)

install_missing() {
    local missing=()
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    echo "Installing: ${missing[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

build() { # build DIR [cmake options...]
    local dir=$1; shift
    cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
    cmake --build "$dir" -j "$JOBS"
}

case "${1:-}" in
run)
    install_missing "${PACKAGES[@]}"
    build build -DCMAKE_BUILD_TYPE=Release -DTALLYFOX_TESTS=OFF
    if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}${QT_QPA_PLATFORM:-}" ]; then
        echo "No display found: starting Tallyfox on a virtual X display (xvfb-run)."
        exec xvfb-run -a build/src/gui/Tallyfox "${@:2}"
    fi
    exec build/src/gui/Tallyfox "${@:2}"
    ;;
test)
    install_missing "${PACKAGES[@]}" "${TEST_PACKAGES[@]}"
    # The whole program with every test, widgets driven offscreen.
    build build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo
    (cd build-test && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$JOBS")
    # The core alone, without widgets, under the address and undefined-behaviour sanitizers:
    # proves the split and catches memory faults in the scanners and readers.
    build build-headless -DCMAKE_BUILD_TYPE=Debug -DTALLYFOX_GUI=OFF -DTALLYFOX_SANITIZE=ON
    (cd build-headless && ctest --output-on-failure -j "$JOBS")
    ;;
install)
    prefix=${2:-$HOME/.local}
    mkdir -p "$prefix" 2>/dev/null || true
    prefix=$(cd "$prefix" 2>/dev/null && pwd) || { echo "cannot make the folder $2" >&2; exit 2; }
    install_missing "${PACKAGES[@]}"
    build build-release -DCMAKE_BUILD_TYPE=Release -DTALLYFOX_TESTS=OFF
    sudo=""
    [ -w "$prefix" ] || [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo cmake --install build-release --prefix "$prefix"
    # The desktop learns of the new file types and of the menu entry's types from these
    # databases; the icon theme looks again when its folder changes.
    if command -v update-mime-database >/dev/null; then
        $sudo update-mime-database "$prefix/share/mime"
    fi
    if command -v update-desktop-database >/dev/null; then
        $sudo update-desktop-database "$prefix/share/applications"
    fi
    [ -d "$prefix/share/icons/hicolor" ] && $sudo touch "$prefix/share/icons/hicolor"
    echo "Tallyfox is installed in $prefix: $prefix/bin/Tallyfox, and in the desktop's menu."
    case ":$PATH:" in
    *":$prefix/bin:"*) ;;
    *) echo "Note: $prefix/bin is not on your PATH (on Debian, ~/.local/bin is from the next login on)." ;;
    esac
    case ":${XDG_DATA_DIRS:-/usr/local/share:/usr/share}:${XDG_DATA_HOME:-$HOME/.local/share}:" in
    *":$prefix/share:"* | *":$prefix/share/:"*) ;;
    *) echo "Note: the desktop does not look in $prefix/share; add it to XDG_DATA_DIRS for the menu" \
            "entry, icon and file types." ;;
    esac
    ;;
*)
    echo "usage: tools/dev.sh run|test|install [PREFIX]" >&2
    exit 2
    ;;
esac

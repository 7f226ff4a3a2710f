#!/usr/bin/env bash
# Takes docs/main-window.png: the main window right after the intake of examples/checking.qif,
# on a virtual X display, with a settled user's store (tools/demo-home.sh).
#   tools/screenshot.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
tools/demo-home.sh "$home"
HOME="$home" XDG_CONFIG_HOME="$home/.config" xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
    "$0"/src/gui/Tallyfox examples/checking.qif &
    app=$!
    for _ in $(seq 200); do
        window=$(xdotool search --onlyvisible --name "^Tallyfox$" 2>/dev/null | head -1) && [ -n "$window" ] && break
        sleep 0.05
    done
    sleep 1.5
    import -window "$window" docs/main-window.png
    kill "$app"' "$build"
echo "docs/main-window.png written"

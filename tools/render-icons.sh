#!/usr/bin/env bash
# Renders the application icon's PNG sizes from its SVG, for the hicolor icon theme and the
# window icon. Run after changing resources/desktop/icons/org.tallyfox.Tallyfox.svg and commit
# the PNGs with it (the build does not need an SVG renderer).
#   tools/render-icons.sh
# Needs rsvg-convert (librsvg2-bin) or ImageMagick.
set -euo pipefail
cd "$(dirname "$0")/../resources/desktop/icons"
svg=org.tallyfox.Tallyfox.svg
for size in 16 32 48 64 128 256; do
    png=org.tallyfox.Tallyfox-$size.png
    if command -v rsvg-convert >/dev/null; then
        rsvg-convert -w "$size" -h "$size" "$svg" -o "$png"
    else
        /usr/bin/convert -background none -density 384 "$svg" -resize "${size}x$size" "$png"
    fi
    echo "$png"
done

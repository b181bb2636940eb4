#!/bin/sh
# Draws the program's icon (a data sheet with a sweeping brush stroke) at 48, 32 and 16 pixels with
# ImageMagick and packs the three sizes into vqclean.ico; renders the same drawing as vqclean.svg (kept by hand
# to match) at 64, 128 and 256 pixels into icons/ with rsvg-convert (librsvg2-bin), for the desktops that ask
# for larger icons. Run from this folder: ./make_icon.sh
set -eu
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
convert -size 48x48 xc:none \
  -fill '#1f5f8b' -draw 'roundrectangle 2,2 45,45 8,8' \
  -fill white -draw 'polygon 12,7 29,7 36,14 36,41 12,41' \
  -fill '#c9d8e4' -draw 'polygon 29,7 29,14 36,14' \
  -stroke '#7a93a8' -strokewidth 2 \
  -draw 'line 16,20 31,20' -draw 'line 16,26 31,26' -draw 'line 16,32 26,32' \
  -stroke '#e8902a' -strokewidth 5 -fill none -draw 'arc 18,16 52,54 200,270' \
  "$work/48.png"
convert "$work/48.png" -resize 32x32 "$work/32.png"
convert "$work/48.png" -resize 16x16 "$work/16.png"
convert "$work/16.png" "$work/32.png" "$work/48.png" vqclean.ico
for size in 64 128 256; do rsvg-convert -w "$size" -h "$size" vqclean.svg -o "icons/vqclean-$size.png"; done

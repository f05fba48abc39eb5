#!/bin/sh
# Draws stickwell.ico (the key mapper's tray picture, a stick on its base) at 256, 48, 32 and
# 16 pixels with ImageMagick; run by hand, the icon is committed.
set -e
cd "$(dirname "$0")"
convert -size 256x256 xc:none \
  -fill '#282830' -draw 'roundrectangle 24,168 232,240 32,32' \
  -fill '#5a5a64' -draw 'rectangle 116,72 140,184' \
  -fill '#dc1e1e' -draw 'circle 128,64 128,8' \
  -fill '#ffffff96' -draw 'circle 116,52 116,32' \
  -define icon:auto-resize=256,48,32,16 stickwell.ico

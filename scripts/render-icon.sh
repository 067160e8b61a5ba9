#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Renders the program's icon resources/corrodat.svg into the PNG sizes the
# program carries as a Qt resource (resources/icons/), and records the SVG's
# checksum beside them so that a test notices a drawing changed without new
# renders. Run it after every change of the SVG; needs rsvg-convert
# (Debian package librsvg2-bin), which the build itself does not.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
svg="$root/resources/corrodat.svg"
out="$root/resources/icons"
command -v rsvg-convert >/dev/null || { echo "rsvg-convert missing: apt-get install librsvg2-bin" >&2; exit 1; }
mkdir -p "$out"
for size in 16 24 32 48 64 128 256; do
  rsvg-convert --width "$size" --height "$size" --keep-aspect-ratio "$svg" -o "$out/corrodat-$size.png"
done
sha256sum "$svg" | cut -d' ' -f1 > "$out/corrodat.svg.sha256"
echo "rendered into $out"

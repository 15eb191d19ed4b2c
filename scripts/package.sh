#!/usr/bin/env bash
# Builds the folder bundle Vantorel.app from a build folder:
#
#   scripts/package.sh <build folder> <output folder> [version]
#
# The bundle holds Contents/Info.plist, Contents/MacOS/vantorel (the launcher)
# with the window program vantorel-shell, its update module vantorel-update.so
# and the exchange helper beside it,
# Contents/MacOS/node copied from this machine's Node.js (never committed)
# and the icons in Contents/Resources. Info.plist carries the version compiled
# into the programs (<build folder>/version, written by CMake); a version given
# as well must be that one, so a bundle never claims another version than it runs.
set -euo pipefail

usage() { echo "usage: $0 <build folder> <output folder> [version]" >&2; exit 2; }
[ $# -ge 2 ] && [ $# -le 3 ] || usage

source_dir="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="$1"
out_dir="$2"
[ -f "$build_dir/version" ] || { echo "missing $build_dir/version: configure the build with CMake first" >&2; exit 1; }
build_version="$(tr -d '[:space:]' < "$build_dir/version")"
version="${3:-$build_version}"
if [ "$version" != "$build_version" ]; then
  echo "version $version is not the version $build_version that $build_dir was built with" >&2
  exit 2
fi

# The version goes into Info.plist as it stands, so it must be a plain semantic version.
semver='^[0-9]+\.[0-9]+\.[0-9]+(-[0-9A-Za-z.-]+)?(\+[0-9A-Za-z.-]+)?$'
[[ "$version" =~ $semver ]] || { echo "not a semantic version: '$version'" >&2; exit 2; }

for program in vantorel vantorel-shell vantorel-exchange vantorel-update.so; do
  [ -f "$build_dir/$program" ] || { echo "missing $build_dir/$program: build it first" >&2; exit 1; }
done
node_path="$(command -v node || true)"
[ -n "$node_path" ] || { echo "no node on PATH to copy into the bundle" >&2; exit 1; }

mkdir -p "$out_dir"
# Assemble beside the result and move it in at the end, so a failed run leaves
# no half-made bundle under the final name.
work="$(mktemp -d "$out_dir/.Vantorel.app.XXXXXX")"
trap 'rm -rf -- "$work"' EXIT
contents="$work/Contents"
mkdir -p "$contents/MacOS" "$contents/Resources"

install -m 0755 "$build_dir/vantorel" "$contents/MacOS/vantorel"
install -m 0755 "$build_dir/vantorel-shell" "$contents/MacOS/vantorel-shell"
install -m 0755 "$build_dir/vantorel-exchange" "$contents/MacOS/vantorel-exchange"
install -m 0644 "$build_dir/vantorel-update.so" "$contents/MacOS/vantorel-update.so"
install -m 0755 "$(readlink -f "$node_path")" "$contents/MacOS/node"
# The web-process extension that carries page commands is loaded from webext/
# beside the program; without it pages get no commands at all.
if [ -d "$build_dir/webext" ]; then
  mkdir -p "$contents/MacOS/webext"
  find "$build_dir/webext" -maxdepth 1 -name '*.so' -exec install -m 0644 {} "$contents/MacOS/webext/" \;
else
  echo "note: $build_dir/webext is missing; the bundle will have no page commands" >&2
fi
if [ -d "$source_dir/app/icons" ]; then
  find "$source_dir/app/icons" -maxdepth 1 -type f -exec install -m 0644 {} "$contents/Resources/" \;
fi

cat > "$contents/Info.plist" <<PLIST
<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
  <key>CFBundleExecutable</key>
  <string>vantorel</string>
  <key>CFBundleIdentifier</key>
  <string>com.quellwick.vantorel</string>
  <key>CFBundleName</key>
  <string>Vantorel</string>
  <key>CFBundleDisplayName</key>
  <string>Vantorel</string>
  <key>CFBundlePackageType</key>
  <string>APPL</string>
  <key>CFBundleIconFile</key>
  <string>icon.icns</string>
  <key>CFBundleShortVersionString</key>
  <string>$version</string>
  <key>CFBundleVersion</key>
  <string>$version</string>
</dict>
</plist>
PLIST

chmod 0755 "$work"
rm -rf -- "$out_dir/Vantorel.app"
mv -T -- "$work" "$out_dir/Vantorel.app"
trap - EXIT
echo "$out_dir/Vantorel.app"

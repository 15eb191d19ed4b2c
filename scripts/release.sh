#!/usr/bin/env bash
# Makes a release of a bundle: its gzip-compressed tar, the minisign signature of
# that archive, and the latest.json manifest the update check reads.
#
#   scripts/release.sh <bundle> <output folder> <version> <download URL> \
#                      <target key> <minisign secret key file> [notes]
#
# The target key is the one the program asks for, e.g. linux-x86_64-app. A key
# made without a password (minisign -G -W) signs without a prompt. The version
# must be the one in the bundle's Info.plist: a release announcing another
# version than the bundle runs would be offered again after every install.
set -euo pipefail

usage() {
  echo "usage: $0 <bundle> <output folder> <version> <download URL> <target key> <secret key> [notes]" >&2
  exit 2
}
[ $# -ge 6 ] && [ $# -le 7 ] || usage

bundle="${1%/}"
out_dir="$2"
version="$3"
url="$4"
target="$5"
secret_key="$6"
notes="${7-}"

semver='^v*[0-9]+\.[0-9]+\.[0-9]+(-[0-9A-Za-z.-]+)?(\+[0-9A-Za-z.-]+)?$'
[[ "$version" =~ $semver ]] || { echo "not a semantic version: '$version'" >&2; exit 2; }
[ -d "$bundle/Contents" ] || { echo "not a bundle: $bundle" >&2; exit 1; }
[ -n "$url" ] && [ -n "$target" ] || usage
[ -f "$secret_key" ] || { echo "no secret key at $secret_key" >&2; exit 1; }
command -v minisign >/dev/null || { echo "minisign is not installed" >&2; exit 1; }
command -v node >/dev/null || { echo "node is needed to write latest.json" >&2; exit 1; }

# The bundle's version, from its Info.plist as scripts/package.sh writes it.
bundle_version="$(node -e '
  const text = require("fs").readFileSync(process.argv[1], "utf8");
  const m = text.match(/<key>CFBundleShortVersionString<\/key>\s*<string>([^<]*)<\/string>/);
  process.stdout.write(m ? m[1] : "");
' "$bundle/Contents/Info.plist")" || { echo "cannot read $bundle/Contents/Info.plist" >&2; exit 1; }
[ -n "$bundle_version" ] || { echo "$bundle/Contents/Info.plist names no version" >&2; exit 1; }
if [ "$(printf '%s' "$version" | sed 's/^v*//')" != "$bundle_version" ]; then
  echo "version $version is not the bundle's version $bundle_version" >&2
  exit 2
fi

name="$(basename "$bundle")"
mkdir -p "$out_dir"
archive="$out_dir/$name.tar.gz"

# Entries start with the bundle's own name; owners are not worth shipping.
tar -C "$(dirname "$bundle")" --sort=name --owner=0 --group=0 --numeric-owner \
    -czf "$archive" -- "$name"

trusted="$(printf 'timestamp:%s\tfile:%s\tversion:%s' "$(date +%s)" "$name.tar.gz" "$version")"
minisign -S -s "$secret_key" -m "$archive" -x "$archive.minisig" -t "$trusted"

# Values travel as arguments, never as code, so any text is written correctly.
node -e '
  const [version, notes, target, url, signature] = process.argv.slice(1);
  const manifest = { version };
  if (notes) manifest.notes = notes;
  manifest.pub_date = new Date().toISOString();
  manifest.platforms = { [target]: { url, signature } };
  process.stdout.write(JSON.stringify(manifest, null, 2) + "\n");
' "$version" "$notes" "$target" "$url" "$(base64 -w0 "$archive.minisig")" > "$out_dir/latest.json"

echo "$archive"
echo "$out_dir/latest.json"

#!/usr/bin/env bash
# Downloads a Debian source package (PACKAGE=VERSION) into DIR/source through a private list of
# Debian's source indexes: the system's apt settings stay as they are. Output goes to stderr.
#   scripts/apt-source.sh DIR PACKAGE=VERSION
set -euo pipefail
apt_dir=$1
package=$2
rm -rf "$apt_dir"
mkdir -p "$apt_dir/parts" "$apt_dir/lists/partial" "$apt_dir/source"
for f in /etc/apt/sources.list.d/*.sources; do
  [ -e "$f" ] && sed 's/^Types:.*/Types: deb-src/' "$f" >"$apt_dir/parts/$(basename "$f")"
done
if [ -f /etc/apt/sources.list ]; then
  sed -n 's/^deb \(.*\)/deb-src \1/p' /etc/apt/sources.list >"$apt_dir/parts/main.list"
fi
apt_opts=(-o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$apt_dir/parts"
  -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache="$apt_dir/cache")
[ "$(id -u)" -eq 0 ] && apt_opts+=(-o APT::Sandbox::User=root)
# A repository without sources costs a warning; the fetch below says whether the package came.
apt-get "${apt_opts[@]}" update -qq >&2 || true
(cd "$apt_dir/source" && apt-get "${apt_opts[@]}" source --download-only -qq "$package" >&2)

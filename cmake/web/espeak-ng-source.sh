#!/bin/sh
# Fetches and unpacks Debian's source package of espeak-ng into
# WORKDIR/espeak-ng-VERSION, and prints that path. The version is the one
# this machine's apt would install; a tree already unpacked for it is taken
# as it is, so a second build fetches nothing.
#
# apt runs with a private configuration under WORKDIR/apt-espeak-ng, as
# debian-source.sh runs it for the -dev packages (espeak-ng has none the page
# build installs, so it goes by apt's candidate instead): source entries made from the machine's own Debian
# package sources, with their own lists and cache. The system's apt
# configuration and state are left as they are.
set -eu

work=${1:?usage: espeak-ng-source.sh WORKDIR}
mkdir -p "$work"
work=$(cd "$work" && pwd)

# The version apt would install (empty when the machine's lists lack it).
version=$(apt-cache policy espeak-ng 2>/dev/null | sed -n 's/^ *Candidate: *//p' | grep -v '(none)' || true)
for tree in "$work"/espeak-ng-*; do
  [ -f "$tree/.debian-version" ] || continue
  if [ -z "$version" ] || [ "$(cat "$tree/.debian-version")" = "$version" ]; then
    echo "$tree"
    exit 0
  fi
done

apt_dir=$work/apt-espeak-ng
rm -rf "$apt_dir"
mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" \
  "$apt_dir/state" "$apt_dir/download"
: > "$apt_dir/sources.list"

# One-line sources: every "deb" entry again as "deb-src".
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
  [ -f "$f" ] || continue
  sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$f" >> "$apt_dir/sources.list"
done
# deb822 sources: each stanza of type deb also as deb-src.
for f in /etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] || continue
  sed 's/^Types:.*/Types: deb-src/I' "$f" > "$apt_dir/sources.list.d/$(basename "$f")"
done

apt_private() {
  apt-get -q \
    -o Dir::Etc::SourceList="$apt_dir/sources.list" \
    -o Dir::Etc::SourceParts="$apt_dir/sources.list.d" \
    -o Dir::State="$apt_dir/state" \
    -o Dir::State::Lists="$apt_dir/lists" \
    -o Dir::State::status=/var/lib/dpkg/status \
    -o Dir::Cache="$apt_dir/cache" \
    -o APT::Sandbox::User=root \
    "$@"
}

apt_private update >&2 || {
  echo "espeak-ng-source: apt could not read the source lists of this machine's Debian sources" >&2
  exit 1
}
(cd "$apt_dir/download" && apt_private source --download-only "espeak-ng${version:+=$version}" >&2) || {
  echo "espeak-ng-source: Debian's source package espeak-ng ${version:-(newest)} could not be fetched" >&2
  exit 1
}
dsc=""
for f in "$apt_dir"/download/espeak-ng_*.dsc; do
  [ -f "$f" ] && { dsc=$f; break; }
done
[ -n "$dsc" ] || { echo "espeak-ng-source: no espeak-ng_*.dsc among what apt fetched" >&2; exit 1; }
[ -n "$version" ] || version=$(sed -n 's/^Version: *//p' "$dsc" | head -n 1)
upstream=${version#*:}
upstream=${upstream%-*}
tree=$work/espeak-ng-$upstream
rm -rf "$tree" "$tree.part"
dpkg-source --no-check -x "$dsc" "$tree.part" >&2
mv "$tree.part" "$tree"
echo "$version" > "$tree/.debian-version"
rm -rf "$apt_dir"
echo "$tree"

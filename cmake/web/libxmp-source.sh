#!/bin/sh
# Fetches and unpacks Debian's source package of libxmp, the same version as
# the installed libxmp-dev, into WORKDIR/libxmp-VERSION, and prints that path.
#
# apt runs with a private configuration under WORKDIR/apt: source entries made
# from the machine's own Debian package sources, with their own lists and
# cache. The system's apt configuration and state are left as they are.
set -eu

work=${1:?usage: libxmp-source.sh WORKDIR}
mkdir -p "$work"
work=$(cd "$work" && pwd)

version=$(dpkg-query -W -f='${Version}' libxmp-dev 2>/dev/null) || {
  echo "libxmp-source: libxmp-dev is not installed (run scripts/setup.sh)" >&2
  exit 1
}
upstream=${version#*:}
upstream=${upstream%-*}
tree=$work/libxmp-$upstream
if [ -f "$tree/.debian-version" ] && [ "$(cat "$tree/.debian-version")" = "$version" ]; then
  echo "$tree"
  exit 0
fi

apt_dir=$work/apt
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
  echo "libxmp-source: apt could not read the source lists of this machine's Debian sources" >&2
  exit 1
}
rm -rf "$tree"
(cd "$apt_dir/download" && apt_private source --download-only "libxmp=$version" >&2) || {
  echo "libxmp-source: Debian's source package libxmp $version could not be fetched" >&2
  exit 1
}
dsc=""
for f in "$apt_dir"/download/libxmp_*.dsc; do
  [ -f "$f" ] && { dsc=$f; break; }
done
[ -n "$dsc" ] || { echo "libxmp-source: no libxmp_*.dsc among what apt fetched" >&2; exit 1; }
dpkg-source --no-check -x "$dsc" "$tree.part" >&2
rm -rf "$tree"
mv "$tree.part" "$tree"
echo "$version" > "$tree/.debian-version"
echo "$tree"

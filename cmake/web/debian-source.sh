#!/bin/sh
# Fetches and unpacks Debian's source packages of installed -dev packages,
# each the version installed (or, when the archive has moved on, its newest
# revision of the same upstream version: security fixes), into
# WORKDIR/SOURCE-UPSTREAM, and prints those paths, one a line, in the order
# asked. A tree already unpacked for the installed version is kept, and then
# nothing is fetched.
#
#   debian-source.sh WORKDIR zlib1g-dev libpng-dev libbrotli-dev
#
# apt runs with a private configuration under WORKDIR/apt-sources: source
# entries made from the machine's own Debian package sources, with their own
# lists and cache. The system's apt configuration and state are left as they
# are.
set -eu

work=${1:?usage: debian-source.sh WORKDIR DEV-PACKAGE...}
shift
mkdir -p "$work"
work=$(cd "$work" && pwd)

# Each package's source name, its version and the tree it unpacks to.
trees=""
wanted=""
for dev in "$@"; do
  line=$(dpkg-query -W -f='${source:Package} ${source:Version}' "$dev" 2>/dev/null) || {
    echo "debian-source: $dev is not installed (run scripts/setup.sh)" >&2
    exit 1
  }
  src=${line% *}
  version=${line#* }
  upstream=${version#*:}
  upstream=${upstream%-*}
  tree=$work/$src-$upstream
  trees="$trees $tree"
  if [ ! -f "$tree/.installed-version" ] || [ "$(cat "$tree/.installed-version")" != "$version" ]; then
    wanted="$wanted $src=$version"
  fi
done

if [ -n "$wanted" ]; then
  apt_dir=$work/apt-sources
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
    echo "debian-source: apt could not read the source lists of this machine's Debian sources" >&2
    exit 1
  }
  for want in $wanted; do
    src=${want%%=*}
    version=${want#*=}
    upstream=${version#*:}
    upstream=${upstream%-*}
    rm -f "$apt_dir"/download/*
    if ! (cd "$apt_dir/download" && apt_private source --download-only "$want" >&2); then
      # The archive keeps the newest revision alone: take it when it is of
      # the same upstream version.
      (cd "$apt_dir/download" && apt_private source --download-only "$src" >&2) || {
        echo "debian-source: Debian's source package $src $version could not be fetched" >&2
        exit 1
      }
    fi
    dsc=""
    for f in "$apt_dir"/download/"${src}"_*.dsc; do
      [ -f "$f" ] && dsc=$f
    done
    [ -n "$dsc" ] || { echo "debian-source: no ${src}_*.dsc among what apt fetched" >&2; exit 1; }
    fetched=$(sed -n 's/^Version: //p' "$dsc")
    fetched_upstream=${fetched#*:}
    fetched_upstream=${fetched_upstream%-*}
    if [ "$fetched_upstream" != "$upstream" ]; then
      echo "debian-source: the archive holds $src $fetched, not $version nor another revision of $upstream" >&2
      exit 1
    fi
    [ "$fetched" = "$version" ] || echo "debian-source: $src $version is no longer in the archive; taking $fetched" >&2
    tree=$work/$src-$upstream
    rm -rf "$tree" "$tree.part"
    # dpkg-source copies the tarballs beside the tree it makes: a folder of
    # their own, removed after.
    mkdir "$tree.part"
    dpkg-source --no-check -x "$dsc" "$tree.part/src" >&2
    mv "$tree.part/src" "$tree"
    rm -rf "$tree.part"
    echo "$fetched" > "$tree/.debian-version"
    echo "$version" > "$tree/.installed-version"
  done
  rm -rf "$apt_dir"
fi

for tree in $trees; do
  echo "$tree"
done

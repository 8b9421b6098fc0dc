#!/bin/sh
# check_install.sh files|validators BUILD_DIR PREFIX APP_ID: installs the build into PREFIX and checks
# it; APP_ID is the desktop id its desktop entry and metainfo are installed under.
#   files       the programs, the manual pages, the desktop entry, the metainfo, the icons, the licence
#               and the changelog, and nothing the program carries inside itself
#   validators  desktop-file-validate and appstreamcli pass (exit 77, skipped, when they are absent)
set -eu
part=$1 build=$2 prefix=$3 id=$4
rm -rf "$prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null

case $part in
files)
  missing=0
  for f in bin/shelflog bin/shelfdb share/man/man1/shelflog.1.gz share/man/man1/shelfdb.1.gz \
           share/applications/$id.desktop share/metainfo/$id.metainfo.xml \
           share/icons/hicolor/32x32/apps/shelflog.png share/icons/hicolor/48x48/apps/shelflog.png \
           share/icons/hicolor/64x64/apps/shelflog.png share/icons/hicolor/128x128/apps/shelflog.png \
           share/icons/hicolor/256x256/apps/shelflog.png share/icons/hicolor/scalable/apps/shelflog.svg \
           share/doc/shelflog/copyright share/doc/shelflog/changelog.gz; do
    if [ ! -s "$prefix/$f" ]; then
      echo "missing from the installed tree: $f"
      missing=1
    fi
  done
  # Each icon is a PNG of the size its folder names (the width and height stand at bytes 16..23).
  for size in 48 64 128 256; do
    png=$prefix/share/icons/hicolor/${size}x${size}/apps/shelflog.png
    [ -s "$png" ] || continue
    got=$(od -An -tu1 -j16 -N8 "$png" | tr -s ' ' | sed 's/^ //')
    want="0 0 $((size / 256)) $((size % 256)) 0 0 $((size / 256)) $((size % 256))"
    if [ "$got" != "$want" ]; then
      echo "the ${size}x${size} icon is not ${size} pixels square: $got"
      missing=1
    fi
  done
  # The version shown everywhere is the one of the build.
  version=$("$prefix/bin/shelfdb" --version | sed 's/.* //')
  grep -q "release version=\"$version\"" "$prefix/share/metainfo/$id.metainfo.xml" ||
    { echo "the metainfo does not name version $version"; missing=1; }
  gzip -dc "$prefix/share/man/man1/shelfdb.1.gz" | grep -q "SHELFLog $version" ||
    { echo "the manual page does not name version $version"; missing=1; }
  grep -aq "Version $version" "$prefix/bin/shelflog" ||
    { echo "the About box of the program does not say Version $version"; missing=1; }
  gzip -dc "$prefix/share/doc/shelflog/changelog.gz" | head -n 1 | grep -q "^shelflog ($version) " ||
    { echo "the changelog does not start with version $version"; missing=1; }
  # The sound and the help pages are compiled into the program; nothing else may be installed.
  for f in share/shelflog share/doc/shelflog/help; do
    if [ -e "$prefix/$f" ]; then
      echo "installed although the program carries its own copy: $f"
      missing=1
    fi
  done
  # Docks tie the window to its launcher by the window's class, the program's name (which the
  # platform layer's tests check the program gives).
  grep -qx "StartupWMClass=SHELFLog" "$prefix/share/applications/$id.desktop" ||
    { echo "the desktop entry's StartupWMClass is not the program's window class SHELFLog"; missing=1; }
  exit $missing
  ;;
validators)
  if ! command -v desktop-file-validate >/dev/null || ! command -v appstreamcli >/dev/null; then
    echo "desktop-file-validate or appstreamcli is not installed: skipped"
    exit 77
  fi
  # Clean means no remark at all, pedantic hints included.
  said=$(desktop-file-validate "$prefix/share/applications/$id.desktop" 2>&1) || { echo "$said"; exit 1; }
  [ -z "$said" ] || { echo "desktop-file-validate: $said"; exit 1; }
  said=$(appstreamcli validate --no-net --pedantic "$prefix/share/metainfo/$id.metainfo.xml" 2>&1) ||
    { echo "$said"; exit 1; }
  if echo "$said" | grep -q '^[EWIP]:'; then
    echo "$said"
    exit 1
  fi
  ;;
*)
  echo "usage: check_install.sh files|validators BUILD_DIR PREFIX APP_ID" >&2
  exit 2
  ;;
esac

#!/usr/bin/env bash
# Installs a build into a scratch prefix and checks what a desktop needs of it: every file in its
# place, the desktop entry and the AppStream data valid (when their validators are installed), and
# the installed reader, started as a menu starts it (in the home folder, no bitmaps there),
# preparing its program directory and staying up.
#   check_install.sh <build-dir> <app-id>
set -euo pipefail
build=$1
app_id=$2
work=$(mktemp -d)
pid=
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" > "$work/install.log"

failed=0
fail() { echo "FAIL: $*"; failed=1; }

expected=(bin/tomelet "share/applications/$app_id.desktop" "share/metainfo/$app_id.metainfo.xml")
for bitmap in open close addlist bookmark index chfont quit; do
  expected+=("share/tomelet/$bitmap.bmp")
done
for size in 16 22 24 32 48 64 128 256 512; do
  expected+=("share/icons/hicolor/${size}x${size}/apps/$app_id.png")
done
for file in "${expected[@]}"; do
  [ -s "$prefix/$file" ] || fail "not installed: $file"
done
[ -x "$prefix/bin/tomelet" ] || fail "bin/tomelet is not executable"
extra=$(cd "$prefix" && find . -type f | sed 's|^\./||' | sort | grep -vxF -f <(printf '%s\n' "${expected[@]}") || true)
[ -z "$extra" ] || fail "installed but not expected: $extra"

if command -v desktop-file-validate > /dev/null; then
  desktop-file-validate "$prefix/share/applications/$app_id.desktop" || fail "desktop-file-validate"
else
  echo "desktop-file-validate is not installed: the desktop entry is not validated"
fi
if command -v appstreamcli > /dev/null; then
  appstreamcli validate --no-net "$prefix/share/metainfo/$app_id.metainfo.xml" || fail "appstreamcli validate"
else
  echo "appstreamcli is not installed: the AppStream data is not validated"
fi

# The AppStream data names every kind of file the desktop entry opens, and no other.
entry_types=$(sed -n 's/^MimeType=//p' "$prefix/share/applications/$app_id.desktop" | tr ';' '\n' | sed '/^$/d' | sort)
listed_types=$(sed -n 's|.*<mediatype>\(.*\)</mediatype>.*|\1|p' "$prefix/share/metainfo/$app_id.metainfo.xml" | sort)
[ -n "$entry_types" ] || fail "the desktop entry names no MimeType"
[ "$entry_types" = "$listed_types" ] ||
  fail "the desktop entry opens $(echo $entry_types) but the AppStream data lists $(echo $listed_types)"
grep -q '^Exec=tomelet %f$' "$prefix/share/applications/$app_id.desktop" || fail "the desktop entry does not hand the reader its file (Exec=tomelet %f)"

# The installed reader, started from the user's home folder with a fresh data directory.
mkdir -p "$work/home"
home_dir=$work/data/tomelet
(cd "$work/home" && exec env -u TOMELET_HOME HOME="$work/home" XDG_DATA_HOME="$work/data" \
  QT_QPA_PLATFORM=offscreen "$prefix/bin/tomelet" > "$work/reader.log" 2>&1) &
pid=$!
# It has started in its program directory once the reader has made its book folder there.
for _ in $(seq 1 300); do
  [ -d "$home_dir/books" ] && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if [ -d "$home_dir/books" ]; then
  for bitmap in "$prefix"/share/tomelet/*.bmp; do
    cmp -s "$bitmap" "$home_dir/$(basename "$bitmap")" || fail "not copied to the program directory: $(basename "$bitmap")"
  done
  sleep 1
  kill -0 "$pid" 2>/dev/null || fail "the installed reader ended at start-up: $(cat "$work/reader.log")"
else
  fail "the installed reader did not start in $home_dir: $(cat "$work/reader.log")"
fi

[ "$failed" -eq 0 ] && echo "installed files, desktop entry, AppStream data and start from a menu: all right"
exit "$failed"

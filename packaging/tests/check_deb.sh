#!/usr/bin/env bash
# Builds the Debian package from the build tree (CPack, as `make package`
# does) into the output folder and checks it: its name and control fields,
# the dependencies of the executable named from Debian's packages, the exact
# list of files, lintian, the desktop entry, the metainfo and the MIME-info
# with their own validators, and the icons against the rendered ones.
# Usage: check_deb.sh <build tree> <rendered icons folder> <output folder> <version>
set -euo pipefail
build=$1
rendered=$2/icons
out=$3
version=$4
packaging=$(cd "$(dirname "$0")/.." && pwd)
rm -rf "$out"
mkdir -p "$out/tmp"
# lintian (and dpkg-deb when it is stopped midway) leave files in the temporary
# folder; here they stay below the build tree.
export TMPDIR="$out/tmp"

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

cpack --config "$build/CPackConfig.cmake" -B "$out" > "$out/cpack.log" || { cat "$out/cpack.log"; fail "cpack"; }
deb="$out/quorvane-desktop_$version-1_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || fail "no $deb; cpack made: $(ls "$out")"
echo "package: $deb"

field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = quorvane-desktop ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version-1" ] || fail "Version: $(field Version)"
[ "$(field Description | head -1)" = "Quorvane desktop — local 835/837 reconciliation and underpayment recovery" ] ||
  fail "Description: $(field Description | head -1)"

# Every library the executable loads comes from a package it depends on.
root="$out/root"
dpkg-deb --extract "$deb" "$root"
echo "Depends: $(field Depends)"
depends=$(field Depends | tr ',' '\n' | sed 's/^ *//; s/[ |].*//')
for library in $(readelf -d "$root/usr/bin/quorvane-desktop" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
  owner=$(dpkg -S "*/$library" | head -1 | cut -d: -f1)
  grep -qxF "$owner" <<< "$depends" || fail "$library ($owner) is not among the dependencies"
done

# Exactly these files, and nothing else.
expected="./usr/bin/quorvane-desktop
./usr/share/applications/com.quorvane.desktop.desktop
./usr/share/doc/quorvane-desktop/changelog.Debian.gz
./usr/share/doc/quorvane-desktop/copyright
./usr/share/icons/hicolor/128x128/apps/com.quorvane.desktop.png
./usr/share/icons/hicolor/128x128@2/apps/com.quorvane.desktop.png
./usr/share/icons/hicolor/256x256/apps/com.quorvane.desktop.png
./usr/share/icons/hicolor/32x32/apps/com.quorvane.desktop.png
./usr/share/icons/hicolor/scalable/apps/com.quorvane.desktop.svg
./usr/share/man/man1/quorvane-desktop.1.gz
./usr/share/metainfo/com.quorvane.desktop.metainfo.xml
./usr/share/mime/packages/com.quorvane.desktop.xml"
files=$(dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ {print $6}' | sort)
[ "$files" = "$expected" ] || fail "the package holds: $files"

# lintian: nothing but the tag below. initial-upload-closes-no-bugs asks the
# first upload of a package to Debian's own archive to close its ITP bug;
# this package is not uploaded there.
lintian --pedantic --display-experimental --info --suppress-tags initial-upload-closes-no-bugs "$deb" \
  2>&1 | grep -v '^running with root privileges' > "$out/lintian.txt" || true
[ ! -s "$out/lintian.txt" ] || { cat "$out/lintian.txt"; fail "lintian"; }

share="$root/usr/share"
grep -qx 'Exec=/usr/bin/quorvane-desktop %F' "$share/applications/com.quorvane.desktop.desktop" || fail "Exec"
desktop-file-validate "$share/applications/com.quorvane.desktop.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net --pedantic "$share/metainfo/com.quorvane.desktop.metainfo.xml" || fail "appstreamcli"
xmllint --noout "$share/mime/packages/com.quorvane.desktop.xml" || fail "MIME-info is not well-formed"
# update-mime-database reports what it does not understand in a package file.
errors=$(XDG_DATA_DIRS="$share:/usr/share" update-mime-database "$share/mime" 2>&1) || fail "update-mime-database: $errors"
[ -z "$errors" ] || fail "update-mime-database: $errors"
for type in edi-x12 x-x12-835 x-x12-837 x-x12-277 x-x12-999; do
  [ -f "$share/mime/application/$type.xml" ] || fail "application/$type is not declared"
done

# The icons are the artwork and the renderings the executable has compiled in.
hicolor="$share/icons/hicolor"
cmp "$hicolor/32x32/apps/com.quorvane.desktop.png" "$rendered/32x32.png"
cmp "$hicolor/128x128/apps/com.quorvane.desktop.png" "$rendered/128x128.png"
cmp "$hicolor/128x128@2/apps/com.quorvane.desktop.png" "$rendered/128x128@2x.png"
cmp "$hicolor/256x256/apps/com.quorvane.desktop.png" "$rendered/128x128@2x.png"
cmp "$hicolor/scalable/apps/com.quorvane.desktop.svg" "$packaging/icons/com.quorvane.desktop.svg"
echo "the package is complete and clean"

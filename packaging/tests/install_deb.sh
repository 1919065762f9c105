#!/usr/bin/env bash
# Installs the package that check_deb.sh built with apt, as an IT person does
# (`apt install ./<package>.deb`), and checks it on this machine: the package
# manager's triggers register the file types and the desktop entry, the
# program starts from /usr/bin under a fresh X server and D-Bus session (as
# the window tests isolate them) and shows its window and About panel, a
# second start hands its file to the running one, and removing the package
# takes every file and registration away again. Needs root (the package
# manager is the system's); others skip. The package is removed at the end
# whatever happens, and a package of this name installed before the test is
# left alone (the test skips). It changes the machine, so it runs only when
# asked: QV_TEST_PACKAGE_INSTALL=1 (continuous integration asks).
# Usage: install_deb.sh <check_deb.sh's output folder>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
folder=$1
app=/usr/bin/quorvane-desktop
entry=/usr/share/applications/com.quorvane.desktop.desktop

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

# What runs under the fresh display and session bus: the installed program.
if [ "${2:-}" = --in-display ]; then
  out=$1
  export XDG_CURRENT_DESKTOP=GNOME
  remit='ISA*00*          *00*          *ZZ*PAYER*ZZ*PROVIDER*260101*1200*^*00501*000000001*0*P*:~ST*835*0001~SE*2*0001~'
  printf '%s' "$remit" > "$out/remit.835"
  printf '%s' "$remit" > "$out/second.835"
  [ "$(xdg-mime query filetype "$out/remit.835")" = application/x-x12-835 ] || fail "the type of a .835 file"
  [ "$(xdg-mime query default application/x-x12-835)" = com.quorvane.desktop.desktop ] || fail "the default application"

  owner() {
    gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
      --method org.freedesktop.DBus.GetNameOwner com.quorvane.desktop 2> /dev/null | sed -n "s/.*'\(.*\)'.*/\1/p"
  }
  activate() {
    gdbus call --session --dest com.quorvane.desktop --object-path /com/quorvane/desktop \
      --method org.freedesktop.Application.ActivateAction "$1" '[]' '{}' > /dev/null
  }
  # Waits for a condition a user would see, while the program runs.
  until_true() {
    until "$@"; do
      kill -0 "$pid" 2> /dev/null || fail "the program ended while waiting for: $*"
      sleep 0.2
    done
  }
  named() { [ -n "$(owner)" ]; }
  window() { xwininfo -root -tree | grep -q "\"$1\""; }

  "$app" "$out/remit.835" &
  pid=$!
  until_true named
  until_true window Quorvane
  [ "$(readlink "/proc/$pid/exe")" = "$app" ] || fail "the running program is not $app"
  first_owner=$(owner)
  # A second start (as the desktop's Exec line runs it) hands the file over and ends.
  "$app" "$out/second.835" || fail "the second start"
  [ "$(owner)" = "$first_owner" ] || fail "another process took the name"
  activate about
  until_true window "About Quorvane"
  activate quit
  status=0
  wait "$pid" || status=$?
  [ "$status" -eq 0 ] || fail "the program ended with status $status"
  echo "started from $app, showed its window and About panel, took a second file, quit"
  exit 0
fi

if [ "${QV_TEST_PACKAGE_INSTALL:-}" != 1 ]; then
  echo "skipped: this test installs the package on this machine and removes it again; set QV_TEST_PACKAGE_INSTALL=1 to run it"
  exit 77
fi
if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: installing a package needs root"
  exit 77
fi
deb=$(ls "$folder"/quorvane-desktop_*.deb)
version=$(dpkg-deb --field "$deb" Version)

# One such test at a time on this machine (other checkouts run theirs too).
exec 9> /run/lock/quorvane-package-test.lock
flock 9
if dpkg-query -W -f='${Status}' quorvane-desktop 2> /dev/null | grep -q 'install ok installed'; then
  echo "skipped: quorvane-desktop is installed on this machine; the test leaves it alone"
  exit 77
fi

apt() {
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 -o Dpkg::Use-Pty=0 -q -y "$@"
}
remove() {
  if dpkg-query -W quorvane-desktop > /dev/null 2>&1; then apt purge quorvane-desktop > /dev/null; fi
}
trap remove EXIT

apt install --no-install-recommends "$deb"
dpkg-query -W -f='${Status} ${Version}\n' quorvane-desktop | grep -qx "install ok installed $version" ||
  fail "not installed"
[ -x "$app" ] && [ -f "$entry" ] || fail "the program or the desktop entry is missing"
# The triggers of shared-mime-info and desktop-file-utils registered the types.
grep -q '^application/x-x12-835:\*\.835$' /usr/share/mime/globs || fail "the MIME database lacks the X12 types"
grep -q '^application/x-x12-835=.*com\.quorvane\.desktop\.desktop' /usr/share/applications/mimeinfo.cache ||
  fail "the desktop database lacks the entry"

(
  out="$folder/install"
  shipped=$app
  . "$here/../../src/tests/window/window_env.sh"
  in_display "$0" "$out" --in-display
)

apt purge quorvane-desktop
! dpkg-query -W quorvane-desktop > /dev/null 2>&1 || fail "still known to dpkg"
for path in "$app" "$entry" /usr/share/mime/packages/com.quorvane.desktop.xml \
  /usr/share/icons/hicolor/128x128/apps/com.quorvane.desktop.png /usr/share/doc/quorvane-desktop; do
  [ ! -e "$path" ] || fail "$path is left behind"
done
! grep -q 'x-x12-835' /usr/share/mime/globs || fail "the X12 types are still registered"
! grep -q 'com\.quorvane\.desktop' /usr/share/applications/mimeinfo.cache || fail "the desktop entry is still registered"
echo "installed, started from $app and removed again"

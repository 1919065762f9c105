# Sourced by the window tests and the window benchmark: fresh XDG folders under
# the output folder, so nothing of the user's own state is read or changed; a
# fake system browser that records each address it is asked to open; and the
# variables the automation build and harness.mjs read. Expects app, shipped and
# out to be set.
rm -rf "$out"
home="$out/home"
mkdir -p "$home/data/applications" "$home/config" "$home/cache" "$home/runtime" "$out/dialogs"
chmod 700 "$home/runtime"
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache"
export XDG_RUNTIME_DIR="$home/runtime" NO_AT_BRIDGE=1 GTK_A11Y=none
unset WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS BROWSER

browser="$out/fake-browser"
printf '#!/bin/sh\nprintf "%%s\\n" "$1" >> "%s/browser.log"\n' "$out" > "$browser"
chmod +x "$browser"
cat > "$home/data/applications/fake-browser.desktop" << DESKTOP
[Desktop Entry]
Type=Application
Name=Fake browser
Exec=$browser %u
MimeType=x-scheme-handler/http;x-scheme-handler/https;x-scheme-handler/mailto;
DESKTOP
cat > "$home/config/mimeapps.list" << LIST
[Default Applications]
x-scheme-handler/http=fake-browser.desktop
x-scheme-handler/https=fake-browser.desktop
x-scheme-handler/mailto=fake-browser.desktop
LIST

export QV_APP="$app" QV_SHIPPED_APP="$shipped" QV_OUTPUT="$out" QV_TEST_DIALOGS="$out/dialogs"
# The automation build describes the drawn main window's menu bar here.
export QV_TEST_WIDGETS="$out/widgets.json"
# ... and describes and photographs an About panel it shows here (.json, .png).
export QV_TEST_ABOUT="$out/about"

# Runs a command under a fresh X server (Xvfb) and a fresh D-Bus session.
in_display() {
  xvfb-run -a -s "-screen 0 1920x1080x24" dbus-run-session -- "$@"
}

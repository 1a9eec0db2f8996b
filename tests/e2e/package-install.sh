#!/usr/bin/env bash
# The Debian package as a user meets it: built from this build tree's programs, installed for
# real with apt-get, run from an unrelated folder in a clean environment (only PATH and HOME,
# nothing of ours): the demo from /usr/share/doc/tervane/examples, an error message in English
# and German, Explore on the temporary folder, the demo over the session bus through the
# installed activation files. Then purged, which must leave nothing behind.
#   package-install.sh BUILD_DIR
# Exit 77 (skipped), with the reason, where the package cannot be installed here: no root, no
# packaging tools, a build for another prefix, or a tervane package installed already (which
# is the user's, not this test's to replace).
set -euo pipefail
build="$1"
skip() {
    echo "SKIPPED: $*"
    exit 77
}
fail() {
    echo "FAILED: $*" >&2
    exit 1
}

for tool in cpack dpkg-deb dpkg-shlibdeps apt-get; do
    command -v "$tool" >/dev/null || skip "$tool is not installed"
done
sudo=()
if [ "$(id -u)" -ne 0 ]; then
    sudo -n true 2>/dev/null || skip "installing a package needs root or sudo without a password"
    sudo=(sudo -n)
fi
prefix=$(grep -m1 'CMAKE_INSTALL_PREFIX:PATH=' "$build/CMakeCache.txt" | cut -d= -f2)
[ "$prefix" = /usr ] || skip "the build is for $prefix; the package is built for /usr (scripts/test does)"
if dpkg-query -W -f='${Status}' tervane 2>/dev/null | grep -q 'installed'; then
    skip "a tervane package is installed already"
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/tervane-package-XXXXXX")
chmod 755 "$work"
installed=
cleanup() {
    if [ -n "$installed" ]; then
        "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq tervane >/dev/null 2>&1 || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log" >&2; exit 1; }
deb=$(ls "$work"/out/tervane_*_amd64.deb)
depends=$(dpkg-deb -f "$deb" Depends)
for needed in libqt6widgets6 libqt6printsupport6 libqt6dbus6 qt6-qpa-plugins libc6; do
    [[ "$depends" == *"$needed"* ]] || fail "the package does not depend on $needed: $depends"
done
dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./conffiles | grep -qx /etc/tervane/settings.reg ||
    fail "/etc/tervane/settings.reg is not a conffile"

# Before: a machine that never had the package.
[ -d /var/tmp/tervane ] && "${sudo[@]}" rmdir /var/tmp/tervane 2>/dev/null || true
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -qq --no-install-recommends "$deb" >"$work/apt.log" 2>&1 ||
    { cat "$work/apt.log" >&2; fail "apt-get install"; }
installed=yes
for file in /usr/bin/tervane-host /usr/bin/tervane-server /usr/bin/tervane-convert \
    /usr/share/man/man1/tervane-convert.1.gz /etc/tervane/settings.reg \
    /usr/share/doc/tervane/examples/demo.prg /usr/share/doc/tervane/examples/bus-convert.py \
    /usr/lib/x86_64-linux-gnu/tervane/Bin/ENU124000.DLL /usr/share/man/man1/tervane-host.1.gz /usr/share/man/man1/tervane-server.1.gz \
    /usr/share/man/man5/tervane-settings.5.gz /usr/share/bash-completion/completions/tervane-convert \
    /usr/share/bash-completion/completions/tervane-host /usr/share/doc/tervane/README \
    /usr/share/dbus-1/services/Tervane.OutputTo.service; do
    [ -e "$file" ] || fail "not installed: $file"
done

# A user's own folder, as the README has it, and a clean environment: the programs must find
# their settings, texts and folders from where they are installed. A recording xdg-open stands
# in for the desktop's file browser.
home="$work/home"
mkdir -p "$home/bin"
cat >"$home/bin/xdg-open" <<'SCRIPT'
#!/bin/sh
printf '%s\n' "$@" >>"$HOME/opened"
SCRIPT
chmod +x "$home/bin/xdg-open"
clean=(env -i "PATH=$home/bin:/usr/bin:/bin" "HOME=$home" SOURCE_DATE_EPOCH=1700000000)
cp -r /usr/share/doc/tervane/examples "$home/tervane-demo"
mkdir "$home/tervane-demo/out"
(cd "$home/tervane-demo" && "${clean[@]}" tervane-host --unattended --summation out/summation \
    play demo.prg >"$work/play.log" 2>&1) || { cat "$work/play.log" >&2; fail "the demo"; }
for out in bore-scan.csv bore-and-block.igs probe-path.csv summation/internal.csv; do
    [ -s "$home/tervane-demo/out/$out" ] || fail "the installed demo wrote no $out"
done
echo "the installed demo plays from /usr/share/doc/tervane/examples"

# The texts come from the installed language libraries, in the host's language.
printf 'AG Tervane.OutputTo a.csv /M,a.csv\n' >"$home/same.prg"
for case in "1033:The input and output files must be different." \
    "1031:Eingabe- und Ausgabedatei müssen verschieden sein."; do
    status=0
    (cd "$home" && "${clean[@]}" tervane-host --unattended --language "${case%%:*}" \
        play same.prg 2>"$work/message.err") || status=$?
    [ $status -eq 1 ] && grep -qF "${case#*:}" "$work/message.err" ||
        { cat "$work/message.err" >&2; fail "language ${case%%:*}: exit $status"; }
done
echo "an unattended message shows its English and German text"

# The converter as installed: a CSV to STEP and back, and its report of a missing file in the
# installed texts.
(cd "$home" && "${clean[@]}" tervane-convert tervane-demo/scans/bore-scan.csv bore.stp &&
    "${clean[@]}" tervane-convert --receipt bore.json bore.stp bore.csv) 2>"$work/convert.err" ||
    { cat "$work/convert.err" >&2; fail "tervane-convert as installed"; }
[ "$(wc -l <"$home/bore.csv")" = "$(wc -l <"$home/tervane-demo/scans/bore-scan.csv")" ] ||
    fail "tervane-convert lost points"
# Its receipt as JSON: the STEP file's own millimetres, and every point.
grep -q '"unitsStated": true' "$home/bore.json" && grep -q '"points": 360' "$home/bore.json" ||
    { cat "$home/bore.json" >&2; fail "tervane-convert's receipt"; }
status=0
(cd "$home" && "${clean[@]}" tervane-convert none.csv none.ply 2>"$work/convert.err") || status=$?
[ $status -eq 1 ] && grep -qF "No such file or directory: " "$work/convert.err" ||
    { cat "$work/convert.err" >&2; fail "tervane-convert's report: exit $status"; }
echo "tervane-convert converts as installed, gives its receipt and names a missing file"

# The converter as a script author meets it: a name with a comma, what a file holds, the
# formats, German messages from the locale, and a receipt on a full disk.
mkdir -p "$home/scans, old"
cp "$home/tervane-demo/scans/bore-scan.csv" "$home/scans, old/bore,v2.csv"
(cd "$home" && "${clean[@]}" tervane-convert --to ply "scans, old/bore,v2.csv" "scans, old" &&
    "${clean[@]}" tervane-convert --info "scans, old/bore,v2.ply" >"$work/info.txt" &&
    "${clean[@]}" tervane-convert --list-formats >"$work/formats.txt") 2>"$work/convert.err" ||
    { cat "$work/convert.err" >&2; fail "tervane-convert with a comma, --info, --list-formats"; }
grep -q "^  points: 360$" "$work/info.txt" && grep -q "^  units: mm, stated by the file$" "$work/info.txt" ||
    { cat "$work/info.txt" >&2; fail "tervane-convert --info"; }
grep -q "^STEP .* stp,step " "$work/formats.txt" || { cat "$work/formats.txt" >&2; fail "--list-formats"; }
status=0
(cd "$home" && "${clean[@]}" LANG=de_DE.UTF-8 tervane-convert none.csv none.ply 2>"$work/convert.err") || status=$?
[ $status -eq 1 ] && grep -qF "Datei oder Verzeichnis nicht gefunden" "$work/convert.err" ||
    { cat "$work/convert.err" >&2; fail "tervane-convert in German: exit $status"; }
# A reader's error from the installed libraries of the readers' errors.
printf '1,2,3\r\n4,abc,6\r\n' >"$home/bad.csv"
status=0
(cd "$home" && "${clean[@]}" LANG=de_DE.UTF-8 tervane-convert --mm bad.csv bad.ply 2>"$work/convert.err") ||
    status=$?
[ $status -eq 1 ] && grep -qF 'Keine Zahl: "abc" (Zeile 2)' "$work/convert.err" ||
    { cat "$work/convert.err" >&2; fail "a reader's error in German: exit $status"; }
# A settings file of broken syntax is told, with its line, and takes no text with it.
printf 'Windows Registry Editor Version 5.00\n[broken\n' >"$home/broken.reg"
(cd "$home" && "${clean[@]}" TERVANE_REGISTRY="$home/broken.reg" tervane-convert none.csv none.ply \
    2>"$work/convert.err") || true
grep -q "broken.reg, line 2: unterminated key" "$work/convert.err" &&
    grep -qF "No such file or directory" "$work/convert.err" &&
    ! grep -q "Resource File Not Found" "$work/convert.err" ||
    { cat "$work/convert.err" >&2; fail "tervane-convert with a broken settings file"; }
full="$work/full"
mkdir "$full"
if "${sudo[@]}" mount -t tmpfs -o size=16k,mode=1777 tervane-full "$full" 2>/dev/null; then
    head -c 16384 /dev/zero >"$full/filler" 2>/dev/null || true
    status=0
    (cd "$home" && "${clean[@]}" tervane-convert --receipt "$full/receipt.json" \
        tervane-demo/scans/bore-scan.csv full.ply 2>"$work/convert.err") || status=$?
    "${sudo[@]}" umount "$full"
    [ $status -eq 1 ] && grep -q "cannot write the receipt to .*receipt.json: No space left" \
        "$work/convert.err" && [ -s "$home/full.ply" ] ||
        { cat "$work/convert.err" >&2; fail "a receipt on a full disk: exit $status"; }
    echo "a receipt on a full disk is an error, and the conversion stands"
fi
echo "tervane-convert takes any name, tells what files hold and the formats, speaks German"

# Explore makes the shared temporary folder on first use and opens it.
printf 'AG Tervane.Explore\n' >"$home/explore.prg"
(cd "$home" && "${clean[@]}" tervane-host --unattended play explore.prg >"$work/explore.log" 2>&1) ||
    { cat "$work/explore.log" >&2; fail "Explore"; }
for _ in $(seq 50); do [ -s "$home/opened" ] && break; sleep 0.1; done
[ "$(cat "$home/opened" 2>/dev/null)" = "file:///var/tmp/tervane" ] ||
    fail "Explore opened: $(cat "$home/opened" 2>/dev/null)"
[ "$(stat -c %a /var/tmp/tervane)" = 1777 ] || fail "/var/tmp/tervane: mode $(stat -c %a /var/tmp/tervane)"
echo "Explore opens /var/tmp/tervane, made on first use"

# Over a session bus as a desktop's, whose activation files are the system's: the installed
# server starts by activation and plays the demo as in process.
if command -v dbus-run-session >/dev/null; then
    cp -r /usr/share/doc/tervane/examples "$home/bus-demo"
    mkdir "$home/bus-demo/out"
    (cd "$home/bus-demo" && "${clean[@]}" dbus-run-session -- tervane-host --bus --unattended \
        --summation out/summation play demo.prg >"$work/bus.log" 2>&1) ||
        { cat "$work/bus.log" >&2; fail "the demo over the bus"; }
    grep -q "Successfully activated service 'Tervane.OutputTo'" "$work/bus.log" ||
        { cat "$work/bus.log" >&2; fail "the server was not started by activation"; }
    diff -r "$home/tervane-demo/out" "$home/bus-demo/out" || fail "the demo over the bus wrote other files"
    echo "the installed server, started by activation, plays the demo over the bus"
fi

"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq tervane >"$work/purge.log" 2>&1 ||
    { cat "$work/purge.log" >&2; fail "apt-get purge"; }
installed=
for left in /etc/tervane /usr/share/doc/tervane /usr/lib/x86_64-linux-gnu/tervane /usr/bin/tervane-host \
    /usr/bin/tervane-convert \
    /var/tmp/tervane; do
    [ ! -e "$left" ] || fail "purge left $left"
done
echo "$(basename "$deb") installs, works as installed and purges clean; Depends: $depends"

#!/usr/bin/env bash
# Builds the Debian package from a build tree, unpacks it into a scratch root, and plays the
# demo with the installed program, language libraries and examples; the package must declare
# its dependencies.
#   package-install.sh BUILD_DIR
# Exit 77 (skipped) only where the Debian packaging tools are missing.
set -euo pipefail
. "$(dirname "$0")/private-bus.sh"
build="$1"

for tool in cpack dpkg-deb dpkg-shlibdeps; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIPPED: $tool is not installed"
        exit 77
    fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/tervane-package-XXXXXX")
trap 'rm -rf "$work"' EXIT

cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log" >&2; exit 1; }
deb=$(ls "$work"/out/tervane_*_amd64.deb)
depends=$(dpkg-deb -f "$deb" Depends)
for needed in libqt6widgets6 libqt6printsupport6 qt6-qpa-plugins libc6; do
    if [[ "$depends" != *"$needed"* ]]; then
        echo "the package does not depend on $needed: $depends" >&2
        exit 1
    fi
done

root="$work/root"
dpkg -x "$deb" "$root"
prefix=$(grep -m1 'CMAKE_INSTALL_PREFIX:PATH=' "$build/CMakeCache.txt" | cut -d= -f2)
host=$(find "$root$prefix/bin" -name tervane-host)
settings=$(find "$root" -name settings.reg)
examples=$(find "$root" -type d -path '*/doc/*/examples')
for file in "$host" "$settings" "$examples/demo.prg"; do
    [ -e "$file" ] || { echo "not installed: $file" >&2; find "$root" >&2; exit 1; }
done
find "$root" -name 'ENU124000.DLL' | grep -q . || { echo "no language library installed" >&2; exit 1; }
for page in tervane-host tervane-server; do
    find "$root" -path "*/man1/$page.1*" | grep -q . || { echo "no manual page $page" >&2; exit 1; }
done
server=$(find "$root$prefix/bin" -name tervane-server)
services=$(find "$root" -type d -path '*/dbus-1/services')
[ -x "$server" ] || { echo "no tervane-server installed" >&2; exit 1; }
for class in OutputTo Import Merge FileViewer Explore; do
    grep -qx "Exec=$prefix/bin/tervane-server" "$services/Tervane.$class.service" ||
        { echo "no activation file for Tervane.$class" >&2; exit 1; }
done

# The installed settings name the installed folders; here they lie under the scratch root.
sed "s|=\"/|=\"$root/|" "$settings" >"$work/settings.reg"
export TERVANE_REGISTRY="$work/settings.reg"
# A pinned IGES date stamp, so that the two plays can be compared byte for byte.
export SOURCE_DATE_EPOCH=1700000000
mkdir "$work/play" "$work/play/out"
cp -r "$examples/scans" "$work/play/scans"
(cd "$work/play" && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \
    "$host" --unattended --summation out/summation play "$examples/demo.prg" >"$work/play.log" 2>&1) ||
    { cat "$work/play.log" >&2; exit 1; }
for out in bore-scan.csv bore-and-block.igs probe-path.csv summation/internal.csv; do
    [ -s "$work/play/out/$out" ] ||
        { echo "the installed demo wrote no $out" >&2; ls -R "$work/play/out" >&2; exit 1; }
done

# Over the session bus, the server started by activation from its installed service files
# (their programs, like the settings, lie under the scratch root here).
if command -v dbus-run-session >/dev/null; then
    mkdir "$work/services" "$work/bus" "$work/bus/out"
    for file in "$services"/*.service; do
        sed "s|^Exec=/|Exec=$root/|" "$file" >"$work/services/$(basename "$file")"
    done
    private_bus_config "$work/bus.conf" "$work" "$work/services"
    cp -r "$examples/scans" "$work/bus/scans"
    # The server beside the host is moved away: only activation can start one.
    mv "$server" "$server.aside"
    sed -i "s|^Exec=.*|Exec=$server.aside|" "$work/services"/*.service
    (cd "$work/bus" && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM         dbus-run-session --config-file="$work/bus.conf" --         "$host" --bus --unattended --summation out/summation play "$examples/demo.prg"         >"$work/bus.log" 2>&1) || { cat "$work/bus.log" >&2; exit 1; }
    grep -q "Successfully activated service 'Tervane.OutputTo'" "$work/bus.log" ||
        { echo "the server was not started by activation" >&2; cat "$work/bus.log" >&2; exit 1; }
    diff -r "$work/play/out" "$work/bus/out" ||
        { echo "the demo over the bus wrote other files" >&2; exit 1; }
    echo "the installed server, started by activation, plays the demo over the bus"
fi
echo "$(basename "$deb") installs and plays the demo; Depends: $depends"

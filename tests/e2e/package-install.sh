#!/usr/bin/env bash
# Builds the Debian package from a build tree, unpacks it into a scratch root, and plays the
# demo with the installed program, language libraries and examples; the package must declare
# its dependencies.
#   package-install.sh BUILD_DIR
# Exit 77 (skipped) only where the Debian packaging tools are missing.
set -euo pipefail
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
find "$root" -path '*/man1/tervane-host.1*' | grep -q . || { echo "no manual page" >&2; exit 1; }

# The installed settings name the installed folders; here they lie under the scratch root.
sed "s|=\"/|=\"$root/|" "$settings" >"$work/settings.reg"
export TERVANE_REGISTRY="$work/settings.reg"
mkdir "$work/play" "$work/play/out"
cp -r "$examples/scans" "$work/play/scans"
(cd "$work/play" && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \
    "$host" --unattended --summation out/summation play "$examples/demo.prg" >"$work/play.log" 2>&1) ||
    { cat "$work/play.log" >&2; exit 1; }
for out in bore-scan.csv bore-and-block.igs probe-path.csv summation/internal.csv; do
    [ -s "$work/play/out/$out" ] ||
        { echo "the installed demo wrote no $out" >&2; ls -R "$work/play/out" >&2; exit 1; }
done
echo "$(basename "$deb") installs and plays the demo; Depends: $depends"

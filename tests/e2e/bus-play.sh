#!/usr/bin/env bash
# The agents over a private session bus, from a build tree:
#  - the demo played with tervane-host --bus (which starts the server beside it) writes the
#    same files, log lines and exit status as the in-process play, byte for byte;
#  - with activation set up, the README's Python client converts a file;
#  - a server killed mid-command is reported, and activation starts it again for the next line;
#  - a host killed mid-command leaves a server that ends its agents and goes idle.
#   bus-play.sh BIN_DIR SOURCE_DIR
# Exit 77 (skipped) only where dbus-run-session is missing.
set -euo pipefail
. "$(dirname "$0")/private-bus.sh"
bin="$1"
src="$2"
command -v dbus-run-session >/dev/null || { echo "SKIPPED: dbus-run-session is missing"; exit 77; }

work=$(mktemp -d "${TMPDIR:-/tmp}/tervane-bus-XXXXXX")
# A server started here leaves when its bus ends; servers of other tests are not ours to touch.
trap 'rm -rf "$work"' EXIT
export SOURCE_DATE_EPOCH=1700000000
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM DBUS_SESSION_BUS_ADDRESS
fail() { echo "FAILED: $*" >&2; exit 1; }

for mode in inproc bus; do
    mkdir -p "$work/$mode/out"
    cp -r "$src/examples/scans" "$work/$mode/scans"
done
play() {  # play MODE [host options...]
    local mode=$1 status=0
    shift
    (cd "$work/$mode" && "$@" --log --summation out/summation play "$src/examples/demo.prg" \
        >"$work/$mode.log" 2>"$work/$mode.err") || status=$?
    echo $status >"$work/$mode.status"
}
# Private buses only, which can see no installed server: this one activates nothing, so the
# host starts the server beside it.
mkdir "$work/no-services"
private_bus_config "$work/plain.conf" "$work" "$work/no-services"
play inproc "$bin/tervane-host"
play bus dbus-run-session --config-file="$work/plain.conf" -- "$bin/tervane-host" --bus
grep -v 'fd limit' "$work/bus.err" >&2 || true
cmp "$work/inproc.status" "$work/bus.status" || fail "exit status differs"
# The host's process number is handed to the common data; nothing else may differ.
normal() { sed 's/common: Initialize([0-9]*,/common: Initialize(PID,/' "$1"; }
diff <(normal "$work/inproc.log") <(normal "$work/bus.log") || fail "log lines differ"
diff -r "$work/inproc/out" "$work/bus/out" || fail "output files differ"
echo "demo over the bus: same files, log and status ($(ls "$work/bus/out" | wc -l) files)"

# An activation file whose program is missing: reported at once, exit 1.
mkdir "$work/broken"
printf '[D-BUS Service]\nName=Tervane.OutputTo\nExec=%s/no-such-server\n' "$work" \
    >"$work/broken/Tervane.OutputTo.service"
private_bus_config "$work/broken.conf" "$work" "$work/broken"
printf 'AG Tervane.OutputTo scans/bore-scan.csv /M,out/never.csv\n' >"$work/broken.prg"
status=0
(cd "$work/bus" && timeout 20 dbus-run-session --config-file="$work/broken.conf" -- \
    "$bin/tervane-host" --bus play "$work/broken.prg" 2>"$work/broken.err") || status=$?
[ $status -eq 1 ] && grep -q 'Tervane.OutputTo: 462 - .*Spawn.ExecFailed' "$work/broken.err" ||
    { cat "$work/broken.err" >&2; fail "a missing server program: exit $status"; }
echo "an activation file without its program is reported"

# Activation: service files naming the built server, with a short idle time so that a server
# left without agents is seen to go, on a bus of our own.
mkdir "$work/services"
for class in OutputTo Import Merge FileViewer Explore; do
    printf '[D-BUS Service]\nName=Tervane.%s\nExec=%s/tervane-server --idle-exit 2\n' "$class" "$bin" \
        >"$work/services/Tervane.$class.service"
done
private_bus_config "$work/bus.conf" "$work" "$work/services"
python3 -c 'import random
random.seed(1)
with open("'"$work"'/many.csv", "w") as f:
    for i in range(20000):
        f.write("%.4f,%.4f,%.4f\n" % (random.uniform(0, 100), random.uniform(0, 100), i / 1000))'
cat >"$work/activated.sh" <<'SCRIPT'
set -euo pipefail
work="$1" bin="$2" src="$3"
# The process that owns the names on this bus (not any other test's server); asking starts none.
server_pid() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.GetConnectionUnixProcessID string:Tervane.Import 2>/dev/null |
        awk '/uint32/ { print $2 }'
}
server_running() { [ -n "$(server_pid)" ]; }
server_gone() { ! server_running; }
wait_for() {  # wait_for SECONDS COMMAND...
    local deadline=$((SECONDS + $1))
    shift
    until "$@"; do
        [ $SECONDS -lt $deadline ] || return 1
        sleep 0.1
    done
}
grows() { [ -s "$1" ]; }
cd "$work"
mkdir -p act/out
cp -r "$src/examples/scans" act/scans
# The README's client, through activation.
(cd act && /usr/bin/python3 "$src/examples/bus-convert.py" scans/bore-scan.csv /M out/client.igs)
mkdir -p ref/out
printf 'AG Tervane.OutputTo scans/bore-scan.csv /M,out/client.igs\n' >ref.prg
cp -r "$src/examples/scans" ref/scans
(cd ref && "$bin/tervane-host" play ../ref.prg)
cmp act/out/client.igs ref/out/client.igs || { echo "the client's file differs" >&2; exit 1; }
echo "python client converted through activation, as in process"
# Its failures: one line and exit 1, no window waiting; wrong arguments: usage and exit 2.
status=0
/usr/bin/python3 "$src/examples/bus-convert.py" act/scans/none.csv /M act/out/none.igs \
    2>client.err || status=$?
[ $status -eq 1 ] && [ "$(cat client.err)" = "bus-convert: 2 - No such file or directory: act/scans/none.csv" ] ||
    { echo "a failed conversion: exit $status" >&2; cat client.err >&2; exit 1; }
status=0
/usr/bin/python3 "$src/examples/bus-convert.py" 2>client.err || status=$?
[ $status -eq 2 ] && grep -q '^usage: bus-convert.py INPUT' client.err ||
    { echo "no arguments: exit $status" >&2; cat client.err >&2; exit 1; }
status=0
env -u DBUS_SESSION_BUS_ADDRESS /usr/bin/python3 "$src/examples/bus-convert.py" a.csv /M b.igs \
    2>client.err || status=$?
[ $status -eq 1 ] && grep -q '^bus-convert: no session bus' client.err ||
    { echo "no bus: exit $status" >&2; cat client.err >&2; exit 1; }
echo "python client: failures in one line, usage without arguments"

# The server activated here has no display: an operator's window is refused at once, and the
# host says so and fails.
status=0
(cd act && QT_QPA_PLATFORM=offscreen timeout 30 "$bin/tervane-host" --bus run OutputTo \
    2>../run.err) || status=$?
[ $status -eq 1 ] && grep -q 'tervane-server has no display' run.err ||
    { echo "a window without a display: exit $status" >&2; cat run.err >&2; exit 1; }
echo "a server without a display refused the operator's window"

# A server killed mid-command: the host reports it; the next line activates a new server.
printf 'AG Tervane.Import %s/many.csv /M,USER\nAG Tervane.OutputTo scans/bore-scan.csv /M,out/after.csv\n' \
    "$work" >kill.prg
status=0
(cd act && "$bin/tervane-host" --bus --summation out/sums play ../kill.prg 2>../kill.err) &
host=$!
wait_for 20 grows act/out/sums/user.csv || { echo "the import never began" >&2; exit 1; }
kill -9 "$(server_pid)"
wait $host || status=$?
[ $status -eq 1 ] || { echo "host exit $status after the server was killed" >&2; cat kill.err >&2; exit 1; }
grep -q 'left the bus' kill.err || { cat kill.err >&2; exit 1; }
[ -s act/out/after.csv ] || { echo "the next line did not run" >&2; exit 1; }
echo "a killed server was reported and started again"

# A host killed mid-command: the server ends its agents and, idle, exits.
wait_for 10 server_gone || true
rm -rf act/out/sums
(cd act && exec "$bin/tervane-host" --bus --summation out/sums play ../kill.prg 2>/dev/null) &
host=$!
wait_for 20 grows act/out/sums/user.csv || { echo "the import never began" >&2; exit 1; }
kill -9 $host
wait $host 2>/dev/null || true
server_running || { echo "the server did not outlive its host" >&2; exit 1; }
wait_for 15 server_gone ||
    { echo "the server kept the dead host's agent" >&2; exit 1; }
echo "a killed host's agent ended and the idle server left"
SCRIPT
dbus-run-session --config-file="$work/bus.conf" -- bash "$work/activated.sh" "$work" "$bin" "$src" \
    2> >(grep -v 'fd limit' >&2)

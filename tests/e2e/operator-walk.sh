#!/usr/bin/env bash
# An operator's walk through Output To on a real X server, with real keys and clicks: type the
# input, leave the box, pick DXF in the list, press OK, answer the units question with inches,
# with "Insert into part program" ticked. The recorded program, played into a second file, must
# write the same bytes. Then through Import and Merge with the keyboard alone: the files, the
# internal array, the tick, Enter; the host must receive the points and the merged file hold
# them, and both instructions be recorded.
#   operator-walk.sh HOST_PROGRAM [HOST_OPTION...]
# The options go to every host started (--bus: the dialogs are the server's, over the bus).
# Exit 77 (skipped) only when no X server can start here.
set -euo pipefail
host="$1"
shift
host_options=("$@")

for tool in Xvfb xdotool; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIPPED: $tool is not installed, so no X server can be driven here"
        exit 77
    fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/tervane-walk-XXXXXX")
xvfb_pid=
host_pid=
cleanup() {
    [ -n "$host_pid" ] && kill "$host_pid" 2>/dev/null || true
    # Waited for: a server still going away removes its socket under the next one on its number.
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

# A display number the server picks itself, told through a pipe.
exec 3<> <(:)
# -noreset: each host is the only client, and a server resetting as one leaves would turn the
# next one away.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
display=
for _ in $(seq 50); do
    if read -r -t 0.2 display <&3 && [ -n "$display" ]; then
        break
    fi
    kill -0 "$xvfb_pid" 2>/dev/null || break
done
if [ -z "$display" ]; then
    echo "SKIPPED: no X server could start here:"
    cat "$work/xvfb.log"
    exit 77
fi
export DISPLAY=":$display"
export QT_QPA_PLATFORM=xcb
# Under the sanitizers: libxkbcommon-x11 hands strndup a length beyond its buffer (it stops at
# the terminating zero), which strict string checks report in a library that is not ours.
export ASAN_OPTIONS="${ASAN_OPTIONS:-}:strict_string_checks=0"

printf '1.5,-2,0.25\r\n10,20,30\r\n' >"$work/scan.csv"
cd "$work"
"$host" "${host_options[@]}" --record "$work/walk.prg" run OutputTo >"$work/host.log" 2>&1 &
host_pid=$!

# Waits for a window titled $1 and prints its id.
window() {
    for _ in $(seq 100); do
        if id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1) &&
            [ -n "$id" ]; then
            echo "$id"
            return 0
        fi
        sleep 0.1
    done
    echo "no window \"$1\"; the host said:" >&2
    cat "$work/host.log" >&2
    return 1
}

# Waits for the host to end, and fails the walk unless it ended well.
wait_for_host() {
    for _ in $(seq 100); do
        kill -0 "$host_pid" 2>/dev/null || break
        sleep 0.1
    done
    local status=0
    wait "$host_pid" || status=$?
    host_pid=
    if [ "$status" -ne 0 ]; then
        echo "the host ended with $status:" >&2
        cat "$work/host.log" >&2
        exit 1
    fi
}

# Fails the walk unless the program file $1 holds exactly the instruction $2.
expect_recorded() {
    if [ "$(cat "$1")" != "$2" ]; then
        echo "recorded: $(cat "$1")" >&2
        echo "expected: $2" >&2
        exit 1
    fi
}

dialog=$(window "Output To")
xdotool windowfocus --sync "$dialog"
sleep 0.3
# The input box has the focus: the path without its extension, which leaving the box adds.
xdotool type --delay 20 "$work/scan"
xdotool key Tab                       # into the output box: the input gains ".csv"
xdotool key Tab                       # into the format list
xdotool key Home Down Down Return     # "AutoCAD DXF (*.dxf)": the output name follows
xdotool key shift+Tab                 # back into the output box ...
xdotool key shift+Tab                 # ... and out of it, which updates OK
sleep 0.2
# Tick "Insert into part program" and press OK, with the mouse (places at 96 dots an inch).
xdotool mousemove --window "$dialog" 40 228 click 1
sleep 0.2
xdotool mousemove --window "$dialog" 284 56 click 1

units=$(window "Units of the File")
xdotool windowfocus --sync "$units"
sleep 0.3
xdotool key alt+i
sleep 0.5                             # a mnemonic clicks its option after a moment
xdotool key Return

wait_for_host

expected="AG Tervane.OutputTo $work/scan.csv /I,$work/scan.dxf"
expect_recorded "$work/walk.prg" "$expected"
grep -q '^38.1000000000' "$work/scan.dxf" || { echo "not read as inches:" >&2; cat "$work/scan.dxf" >&2; exit 1; }

# Played back, into a second file: the same bytes, and no window.
sed "s|scan.dxf\$|again.dxf|" "$work/walk.prg" >"$work/again.prg"
"$host" "${host_options[@]}" --unattended play "$work/again.prg"
cmp "$work/scan.dxf" "$work/again.dxf"
echo "The walk recorded \"$expected\"; played back, it wrote the same $(wc -c <"$work/again.dxf") bytes."

"$host" "${host_options[@]}" --record "$work/import.prg" --summation "$work/sums" run Import >"$work/host.log" 2>&1 &
host_pid=$!
dialog=$(window "Import")
xdotool windowfocus --sync "$dialog"
sleep 0.3
xdotool type --delay 20 "$work/scan.csv"
xdotool key Tab                       # into the array choice, at "User", the option chosen
sleep 0.2
xdotool key alt+i                     # the internal array
sleep 0.2
xdotool key Tab space                 # out of the choice: tick "Insert into part program"
sleep 0.2
xdotool key Return                    # OK, the default button
units=$(window "Units of the File")
xdotool windowfocus --sync "$units"
sleep 0.3
xdotool key Return                    # the host's millimetres, as preset

wait_for_host
expected="AG Tervane.Import $work/scan.csv /M,INTERNAL"
expect_recorded "$work/import.prg" "$expected"
printf '1.5000,-2.0000,0.2500\n10.0000,20.0000,30.0000\n' | cmp - "$work/sums/internal.csv"
echo "The import sent both points to the internal array and recorded \"$expected\"."

# Merge by keyboard: A, B and C in turn, the tick, Enter; each source's units as preset.
printf '7,8,9\r\n' >"$work/second.csv"
"$host" "${host_options[@]}" --record "$work/merge.prg" run Merge >"$work/host.log" 2>&1 &
host_pid=$!
dialog=$(window "Merge")
xdotool windowfocus --sync "$dialog"
sleep 0.3
for file in scan.csv second.csv merged.csv; do
    xdotool type --delay 20 "$work/$file"
    xdotool key Tab                   # leaving the last box makes OK available
    sleep 0.2
done
xdotool key space                     # tick "Insert into part program"
sleep 0.2
xdotool key Return                    # OK, the default button
for source in 1 2; do
    units=$(window "Units of the File")
    xdotool windowfocus --sync "$units"
    sleep 0.3
    xdotool key Return
    # The next question is a window of its own: wait until this one has gone.
    for _ in $(seq 100); do
        xdotool search --onlyvisible --name "^Units of the File\$" 2>/dev/null |
            grep -qx "$units" || break
        sleep 0.1
    done
done
wait_for_host
expected="AG Tervane.Merge $work/scan.csv /M,$work/second.csv /M,$work/merged.csv"
expect_recorded "$work/merge.prg" "$expected"
printf ' 1.5,-2, .25\r\n 10, 20, 30\r\n 7, 8, 9\r\n' | cmp - "$work/merged.csv"
echo "The merge wrote the three points and recorded \"$expected\"."

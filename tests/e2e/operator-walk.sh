#!/usr/bin/env bash
# An operator's walk through Output To on a real X server with a window manager (openbox), with
# real keys and clicks: type the input's bare name (taken in the host's folder), leave the box,
# pick DXF in the list, press OK, answer the units question with inches, with "Insert into part
# program" ticked. The recorded program, played into a second file, must
# write the same bytes. Then through Import and Merge with the keyboard alone: the files, the
# internal array, the tick, Enter; the host must receive the points and the merged file hold
# them, and both instructions be recorded. Each run ends with its receipt, which the walk reads
# in the status window and finds in the host's log. A file that cannot be read is reported in
# the host's language. The file viewer: a file opened through its menu and Qt's file dialog, a
# search in its Find dialog, its points (F5) and Exit; then a print of 2,000,000 lines, asked
# about, shown page by page and cancelled. Last Explore, where no file browser can open the
# folder. Every window is found by its title in the host's language, and every key the walk
# presses is that language's.
#   operator-walk.sh HOST_PROGRAM [HOST_OPTION...]
# The options go to every host started (--bus: the dialogs are the server's, over the bus;
# --language 1031 walks in German, --language -1 in the pseudo-language). With WALK_SHOTS set to
# a folder, each window is kept there as a PNG (xwd and netpbm needed).
# Exit 77 (skipped) only when no X server can start here.
set -euo pipefail
host="$1"
shift
host_options=("$@")

language=1033
for ((i = 0; i + 1 < ${#host_options[@]}; ++i)); do
    if [ "${host_options[i]}" = --language ]; then
        language=${host_options[i + 1]}
    fi
done
# Each language's window titles and the mnemonics the walk presses: inches in the units
# question, Import's internal array, the viewer's File menu and its Open and Exit.
case "$language" in
    1033)
        t_output="Output To" t_units="Units of the File" t_import="Import" t_merge="Merge"
        t_viewer="FileView" t_viewing="FileView - scan.csv (Read Only)" t_find="Find"
        t_converting="Converting Scan File" t_importing="Importing Scan File"
        t_merging="Merging Scan Files"
        k_inches=alt+i k_internal=alt+i k_file=alt+f k_open=o k_exit=x k_print=p
        t_printer="Print" t_print="Print"
        e_not_a_number='Not a number: "abc" (line 2) in' e_explore="could not be opened"
        ;;
    1031)
        t_output="Ausgabe in" t_units="Einheiten der Datei" t_import="Importieren"
        t_merge="Zusammenführen" t_viewer="Dateibetrachter"
        t_viewing="Dateibetrachter - scan.csv (schreibgeschützt)" t_find="Suchen"
        t_converting="Scandatei wird umgewandelt" t_importing="Scandatei wird importiert"
        t_merging="Scandateien werden zusammengeführt"
        k_inches=alt+z k_internal=alt+i k_file=alt+d k_open=f k_exit=b k_print=d
        t_printer="Drucken" t_print="Drucken"
        e_not_a_number='Keine Zahl: "abc" (Zeile 2) in' e_explore="konnte nicht geöffnet werden"
        ;;
    -1)
        t_output="[Óútpút Tó ~~~~]" t_units="[Úníts óf thé Fílé ~~~~~~]" t_import="[Ímpórt ~~~]"
        t_merge="[Mérgé ~~]" t_viewer="[FíléVíéw ~~~]"
        t_viewing="[FíléVíéw - scan.csv (Réád Ónly) ~~~~~~~~~]" t_find="[Fínd ~~]"
        t_converting="[Cónvértíng Scán Fílé ~~~~~~~]" t_importing="[Ímpórtíng Scán Fílé ~~~~~~~]"
        t_merging="[Mérgíng Scán Fílés ~~~~~~~]"
        # Its mnemonics on accented letters would need a key the keyboard map lacks, which
        # xdotool maps for a moment, racing the program's reading of the map: those options
        # are clicked instead (places at 96 dots an inch).
        k_inches=click:30,64 k_internal=click:30,112 k_file=alt+f k_open=Return k_exit=x
        k_print=p
        # Qt's own print dialog has no texts in the pseudo-language.
        t_printer="Print" t_print="[Prínt ~~]"
        e_not_a_number='[Nót á númbér: "abc" ~~~~~~~~] (líné 2) ín'
        e_explore="cóúld nót bé ópénéd"
        ;;
    *)
        echo "no walk for language $language" >&2
        exit 2
        ;;
esac

for tool in Xvfb openbox xprop xdotool xwd xwdtopnm; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIPPED: $tool is not installed, so no X server can be driven here"
        exit 77
    fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/tervane-walk-XXXXXX")
xvfb_pid=
wm_pid=
host_pid=
cleanup() {
    [ -n "$host_pid" ] && kill "$host_pid" 2>/dev/null || true
    [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null || true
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
# A window manager, as on an operator's desktop: it places, frames and focuses the windows.
openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm_pid=$!
for _ in $(seq 50); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
done
# Under the sanitizers: libxkbcommon-x11 hands strndup a length beyond its buffer (it stops at
# the terminating zero), which strict string checks report in a library that is not ours.
export ASAN_OPTIONS="${ASAN_OPTIONS:-}:strict_string_checks=0"

printf '1.5,-2,0.25\r\n10,20,30\r\n' >"$work/scan.csv"
cd "$work"
"$host" "${host_options[@]}" --log --record "$work/walk.prg" run OutputTo >"$work/host.log" 2>&1 &
host_pid=$!

# Presses the key $2 in window $1, or clicks there for "click:X,Y".
press() {
    if [[ "$2" == click:* ]]; then
        local place=${2#click:}
        xdotool mousemove --window "$1" "${place%,*}" "${place#*,}" click 1
    else
        xdotool key "$2"
    fi
}

# The ids of the visible windows titled exactly $1.
titled() {
    local id
    for id in $(xdotool search --onlyvisible --name . 2>/dev/null); do
        if [ "$(xdotool getwindowname "$id" 2>/dev/null)" = "$1" ]; then
            echo "$id"
        fi
    done
}

# Waits for a window titled $1 and prints its id; with $2, keeps a picture of it as $2.png.
window() {
    local id
    for _ in $(seq 100); do
        id=$(titled "$1" | head -n 1)
        if [ -n "$id" ]; then
            if [ -n "${2:-}" ] && [ -n "${WALK_SHOTS:-}" ]; then
                sleep 0.5  # drawn
                xwd -silent -id "$id" | xwdtopnm 2>/dev/null | pnmtopng >"$WALK_SHOTS/$2.png"
            fi
            echo "$id"
            return 0
        fi
        sleep 0.1
    done
    echo "no window \"$1\"; the host said:" >&2
    cat "$work/host.log" >&2
    echo "visible windows:" >&2
    for id in $(xdotool search --onlyvisible --name . 2>/dev/null); do
        xdotool getwindowname "$id" >&2
    done
    return 1
}

# Waits for the host to end, and fails the walk unless it ended with status $1 (0: well; 1: an
# error was shown).
wait_for_host() {
    for _ in $(seq 100); do
        kill -0 "$host_pid" 2>/dev/null || break
        sleep 0.1
    done
    local status=0
    wait "$host_pid" || status=$?
    host_pid=
    if [ "$status" -ne "${1:-0}" ]; then
        echo "the host ended with $status:" >&2
        cat "$work/host.log" >&2
        exit 1
    fi
}

# Waits for the receipt in the status window titled $1, keeps a picture of it as $2.png, and
# closes it with Enter.
acknowledge() {
    local receipt
    receipt=$(window "$1" "$2")
    xdotool windowfocus --sync "$receipt"
    sleep 0.3
    xdotool key Return
}

# Fails the walk unless the receipt in the host's log names the text $1 (numbers, which read
# alike in every language).
expect_logged() {
    if ! grep -A6 -F 'host: Note:' "$work/host.log" | grep -qF -- "$1"; then
        echo "the host's log lacks \"$1\":" >&2
        cat "$work/host.log" >&2
        exit 1
    fi
}

# Fails the walk unless the host's log has a message that says $1.
expect_message() {
    if ! grep -F 'host: Message(' "$work/host.log" | grep -qF -- "$1"; then
        echo "no message said \"$1\":" >&2
        cat "$work/host.log" >&2
        exit 1
    fi
}

# Waits until the window $1 has gone.
gone() {
    for _ in $(seq 100); do
        xdotool getwindowname "$1" >/dev/null 2>&1 || return 0
        xwininfo -id "$1" 2>/dev/null | grep -q 'IsViewable' || return 0
        sleep 0.1
    done
    echo "the window $1 stayed" >&2
    exit 1
}

# Chooses the item of mnemonic $1 in the viewer's File menu.
file_menu() {
    xdotool key "$k_file"
    sleep 0.3
    xdotool key "$1"
}

# Opens the file $1 in the viewer through File > Open and Qt's file dialog; with $2, keeps a
# picture of the dialog as $2.png.
open_in_viewer() {
    file_menu "$k_open"
    sleep 1                           # Qt's file dialog, its name box focused
    if [ -n "${2:-}" ] && [ -n "${WALK_SHOTS:-}" ]; then
        xwd -silent -id "$(xdotool getwindowfocus)" | xwdtopnm 2>/dev/null |
            pnmtopng >"$WALK_SHOTS/$2.png"
    fi
    xdotool type --delay 20 "$1"
    xdotool key Return
}

# Fails the walk unless the program file $1 holds exactly the instruction $2.
expect_recorded() {
    if [ "$(cat "$1")" != "$2" ]; then
        echo "recorded: $(cat "$1")" >&2
        echo "expected: $2" >&2
        exit 1
    fi
}

dialog=$(window "$t_output" output-to)
xdotool windowfocus --sync "$dialog"
sleep 0.3
# The input box has the focus: the name without its extension, which leaving the box adds, and
# without its folder, which is the host's.
xdotool type --delay 20 "scan"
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

units=$(window "$t_units" units)
xdotool windowfocus --sync "$units"
sleep 0.3
press "$units" "$k_inches"
sleep 0.5                             # a mnemonic clicks its option after a moment
xdotool key Return
acknowledge "$t_converting" receipt-output-to

wait_for_host

expected="AG Tervane.OutputTo $work/scan.csv /I,$work/scan.dxf"
expect_recorded "$work/walk.prg" "$expected"
expect_logged "(38.1, -50.8, 6.35) "
expect_logged "(254, 508, 762)"
grep -q '^38.1000000000' "$work/scan.dxf" || { echo "not read as inches:" >&2; cat "$work/scan.dxf" >&2; exit 1; }

# Played back, into a second file: the same bytes, and no window.
sed "s|scan.dxf\$|again.dxf|" "$work/walk.prg" >"$work/again.prg"
"$host" "${host_options[@]}" --unattended play "$work/again.prg"
cmp "$work/scan.dxf" "$work/again.dxf"
echo "The walk recorded \"$expected\"; played back, it wrote the same $(wc -c <"$work/again.dxf") bytes."

# A file that cannot be read: the reader's report in the host's language, then the dialog again.
printf '1,2,3\r\n4,abc,6\r\n' >"$work/bad.csv"
"$host" "${host_options[@]}" --log run OutputTo >"$work/host.log" 2>&1 &
host_pid=$!
dialog=$(window "$t_output")
xdotool windowfocus --sync "$dialog"
sleep 0.3
xdotool type --delay 20 "bad"
xdotool key Tab Tab Home Down Down Return shift+Tab shift+Tab
sleep 0.2
xdotool mousemove --window "$dialog" 284 56 click 1
units=$(window "$t_units")
xdotool windowfocus --sync "$units"
sleep 0.3
xdotool key Return
report=$(window "ReadCSV" read-error)
xdotool windowfocus --sync "$report"
sleep 0.3
xdotool key Return
expect_message "$e_not_a_number $work/bad.csv"
dialog=$(window "$t_output")
xdotool windowfocus --sync "$dialog"
sleep 0.3
xdotool key Escape
wait_for_host 1
echo "A file that could not be read was told in the host's language, and the dialog came back."

"$host" "${host_options[@]}" --log --record "$work/import.prg" --summation "$work/sums" run Import >"$work/host.log" 2>&1 &
host_pid=$!
dialog=$(window "$t_import" import)
xdotool windowfocus --sync "$dialog"
sleep 0.3
xdotool type --delay 20 "$work/scan.csv"
xdotool key Tab                       # into the array choice, at "User", the option chosen
sleep 0.2
press "$dialog" "$k_internal"         # the internal array
sleep 0.2
xdotool key Tab space                 # out of the choice: tick "Insert into part program"
sleep 0.2
xdotool key Return                    # OK, the default button
units=$(window "$t_units")
xdotool windowfocus --sync "$units"
sleep 0.3
xdotool key Return                    # the host's millimetres, as preset
acknowledge "$t_importing" receipt-import

wait_for_host
expected="AG Tervane.Import $work/scan.csv /M,INTERNAL"
expect_recorded "$work/import.prg" "$expected"
expect_logged "(1.5, -2, 0.25) "
printf '1.5000,-2.0000,0.2500\n10.0000,20.0000,30.0000\n' | cmp - "$work/sums/internal.csv"
echo "The import sent both points to the internal array and recorded \"$expected\"."

# Merge by keyboard: A, B and C in turn, the tick, Enter; each source's units as preset. The
# output goes deep into folders: the receipt wraps its path.
printf '7,8,9\r\n' >"$work/second.csv"
deep="measurements-of-the-second-shift/cylinder-heads-of-line-4/left-bank-after-machining"
mkdir -p "$work/$deep"
"$host" "${host_options[@]}" --log --record "$work/merge.prg" run Merge >"$work/host.log" 2>&1 &
host_pid=$!
dialog=$(window "$t_merge" merge)
xdotool windowfocus --sync "$dialog"
sleep 0.3
for file in scan.csv second.csv "$deep/merged.csv"; do
    xdotool type --delay 20 "$work/$file"
    xdotool key Tab                   # leaving the last box makes OK available
    sleep 0.2
done
xdotool key space                     # tick "Insert into part program"
sleep 0.2
xdotool key Return                    # OK, the default button
for source in 1 2; do
    units=$(window "$t_units")
    xdotool windowfocus --sync "$units"
    sleep 0.3
    xdotool key Return
    # The next question is a window of its own: wait until this one has gone.
    for _ in $(seq 100); do
        titled "$t_units" | grep -qx "$units" || break
        sleep 0.1
    done
done
acknowledge "$t_merging" receipt-merge
wait_for_host
expected="AG Tervane.Merge $work/scan.csv /M,$work/second.csv /M,$work/$deep/merged.csv"
expect_recorded "$work/merge.prg" "$expected"
expect_logged "(10, 20, 30)"
printf ' 1.5,-2, .25\r\n 10, 20, 30\r\n 7, 8, 9\r\n' | cmp - "$work/$deep/merged.csv"
echo "The merge wrote the three points and recorded \"$expected\"."

# The viewer: File > Open by its mnemonics, the file typed into Qt's file dialog, then Find.
"$host" "${host_options[@]}" run FileViewer >"$work/host.log" 2>&1 &
host_pid=$!
viewer=$(window "$t_viewer")
xdotool windowfocus --sync "$viewer"
sleep 0.3
open_in_viewer "$work/scan.csv" open-dialog
viewer=$(window "$t_viewing")
xdotool windowfocus --sync "$viewer"
xdotool key ctrl+f
find=$(window "$t_find")
xdotool windowfocus --sync "$find"
sleep 0.3
xdotool type --delay 20 "20"
xdotool key Return                    # found on the second line: the focus goes to Find Next
window "$t_find" find >/dev/null
xdotool key Escape                    # Find's Cancel
for _ in $(seq 50); do
    [ -z "$(titled "$t_find")" ] && break
    sleep 0.1
done
[ -z "$(titled "$t_find")" ] || { echo "Escape left the Find dialog open" >&2; exit 1; }
xdotool windowfocus --sync "$viewer"
window "$t_viewing" file-viewer >/dev/null   # the match stays selected
# F5: the file's points, with their box in its own tint, then the text again.
shows_box() {
    xwd -silent -id "$viewer" | xwdtopnm 2>/dev/null | python3 -c '
import sys
sys.exit(0 if bytes([110, 80, 150]) in sys.stdin.buffer.read() else 1)'
}
! shows_box || { echo "the text shows a box before F5" >&2; exit 1; }
xdotool key F5
sleep 1                               # read on a thread, then drawn
window "$t_viewing" points-view >/dev/null
shows_box || { echo "F5 showed no points" >&2; exit 1; }
xdotool key F5
sleep 0.3
file_menu "$k_exit"
wait_for_host
echo "The viewer showed scan.csv, found a text in it, showed its points and ended by its menu."

# Print a long text: the printer dialog (Qt's, printing to a file in the host's home), the page
# count asked about, then the page being printed, and Cancel, which leaves no file behind.
seq 2000000 | sed 's/^/line /' >"$work/long.txt"
HOME="$work" "$host" "${host_options[@]}" --log run FileViewer >"$work/host.log" 2>&1 &
host_pid=$!
viewer=$(window "$t_viewer")
xdotool windowfocus --sync "$viewer"
sleep 0.3
open_in_viewer "$work/long.txt"
viewer=$(window "${t_viewing/scan.csv/long.txt}")
xdotool windowfocus --sync "$viewer"
sleep 0.3
file_menu "$k_print"
printer=$(window "$t_printer" printer-dialog)
xdotool windowactivate --sync "$printer"
sleep 0.3
xdotool key Return                    # print, to the file the dialog proposes
gone "$printer"
question=$(window "$t_print" print-question)
xdotool windowactivate --sync "$question"
sleep 0.3
xdotool key Return                    # yes, every page
gone "$question"
progress=$(window "$t_print" print-progress)
xdotool windowactivate --sync "$progress"
xdotool key Escape                    # Cancel
gone "$progress"
viewer=$(window "${t_viewing/scan.csv/long.txt}")
grep -q 'host: Message(.*[0-9]\{4\}' "$work/host.log" ||
    { echo "no page count was asked about:" >&2; cat "$work/host.log" >&2; exit 1; }
if ls "$work"/*.pdf >/dev/null 2>&1; then
    echo "a cancelled print left $(ls "$work"/*.pdf)" >&2
    exit 1
fi
xdotool windowfocus --sync "$viewer"
file_menu "$k_exit"
wait_for_host
echo "A long print asked first, showed its pages and stopped on Cancel, leaving no file."

# Explore on a desktop without a file manager: told, with the folder, in the host's language.
"$host" "${host_options[@]}" --log run Explore >"$work/host.log" 2>&1 &
host_pid=$!
report=$(window "frmExplore" explore-error)
xdotool windowfocus --sync "$report"
sleep 0.3
xdotool key Return
expect_message "$e_explore"
wait_for_host 1
echo "Explore said that no file browser could open the folder."

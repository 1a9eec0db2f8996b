#!/usr/bin/env bash
# tervane-convert against the Output To instruction that tervane-host plays: the same bytes for
# every output format, in millimetres and inches, from inputs with and without units; then the
# conventions of a command-line tool: standard input and output, a folder of outputs, exit
# statuses, errors naming the file, and nothing on standard error when all went well.
#   convert.sh CONVERT_PROGRAM HOST_PROGRAM
set -euo pipefail
convert="$1"
host="$2"
work=$(mktemp -d "${TMPDIR:-/tmp}/tervane-convert-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
# The STEP and IGES headers carry the time.
export SOURCE_DATE_EPOCH=1700000000

fail() {
    echo "$*" >&2
    exit 1
}

printf '1.5,-2,0.25\r\n10,20,30\r\n-0.001,1500.123456789,3.25\r\n' >in.csv
for units in mm inches; do
    switch=/M
    [ "$units" = inches ] && switch=/I
    for ext in csv cdl dxf igs nc ncc dat ply stp step xyz pts; do
        # Both write the same path: IGES records it.
        "$convert" --"$units" in.csv "out.$ext" 2>errors || fail "convert to $ext: $(cat errors)"
        [ -s errors ] && fail "convert to $ext said: $(cat errors)"
        mv "out.$ext" "converted.$ext"
        echo "AG Tervane.OutputTo $work/in.csv $switch,$work/out.$ext" >p.prg
        "$host" --"$units" --unattended play p.prg
        cmp "converted.$ext" "out.$ext" || fail "$ext in $units differs from Output To's"
    done
    # Inputs that record their units take no switch.
    for ext in igs ply stp; do
        "$convert" --"$units" "out.$ext" back.csv
        mv back.csv converted-back.csv
        echo "AG Tervane.OutputTo $work/out.$ext,$work/back.csv" >p.prg
        "$host" --"$units" --unattended play p.prg
        cmp converted-back.csv back.csv || fail "$ext back to CSV in $units differs"
    done
done
echo "Every format written as Output To writes it, in millimetres and inches."

# Standard input and output, where the output format is named.
"$convert" in.csv file.ply
"$convert" --from csv --to ply - - <in.csv >piped.ply
cmp file.ply piped.ply || fail "standard input and output give another file"

# Many inputs into a folder.
cp in.csv second.csv
mkdir folder
"$convert" --to stp in.csv second.csv folder
[ -s folder/in.stp ] && [ -s folder/second.stp ] || fail "the folder lacks an output"

# Exit statuses, and errors naming the file.
status=0
"$convert" missing.csv x.ply 2>errors || status=$?
[ "$status" = 1 ] || fail "a missing input gave $status"
grep -q "missing.csv" errors || fail "the error names no file: $(cat errors)"
[ ! -e x.ply ] || fail "a failed conversion left a file"
status=0
"$convert" in.csv out.unknown 2>errors || status=$?
[ "$status" = 1 ] && grep -q "out.unknown" errors || fail "an unknown output gave $status: $(cat errors)"
for arguments in "--bogus in.csv x.ply" "in.csv" "--to nothing in.csv folder" "- x.ply" \
    "in.csv second.csv x.ply"; do
    status=0
    # shellcheck disable=SC2086 # the arguments are split on purpose
    "$convert" $arguments </dev/null 2>/dev/null || status=$?
    [ "$status" = 2 ] || fail "\"$arguments\" gave $status, not 2"
done
"$convert" --help | grep -q "^Usage:" || fail "no usage"
"$convert" --version | grep -q "^tervane-convert [0-9]" || fail "no version"
echo "Standard input and output, a folder, exit statuses and errors as a script expects."

# The receipt: a JSON array for scripts, one entry a conversion; a box too large for a measuring
# machine is warned of on standard error.
printf '0,0,0\r\n3000,10,-5\r\n' >far.csv
"$convert" --inches --to nc --receipt receipt.json in.csv far.csv folder 2>warnings
python3 - receipt.json <<'CHECK' || fail "the receipt is wrong: $(cat receipt.json)"
import json, sys
near, far = json.load(open(sys.argv[1]))
assert [near["sources"][0]["units"], near["output"]["units"]] == ["in", "in"], near
assert near["sources"][0]["points"] == near["output"]["points"] > 0, near
assert near["output"]["format"] == "NC/NCC" and not near["largestChangeIsBound"], near
assert 0 <= near["largestChange"] <= 5e-5 and not near["unitsSuspect"], near
assert far["boundingBox"]["size"] == [3000, 10, 5] and far["unitsSuspect"], far
CHECK
grep -q "far.csv -> folder/far.nc: warning: The points span 3000 in" warnings ||
    fail "no warning of the box: $(cat warnings)"
"$convert" --from csv --to ply --receipt - - folder <in.csv | python3 -c '
import json, sys
(r,) = json.load(sys.stdin)
assert r["sources"][0]["file"] == "-" and r["output"]["file"].endswith("folder/stdin.ply"), r
' || fail "standard input is not named \"-\" in the receipt"
echo "The receipt tells what each conversion read and wrote, and warns of implausible units."

# A spreadsheet's CSV of Europe, with a point's direction and a column no point keeps: read,
# the direction travels into PLY's normals, the receipt names what was left out.
printf '\xef\xbb\xbfX;Y;Z;I;J;K;Intensity\r\n1,5;-2,25;3;0;0;1;7\r\n' >excel.csv
"$convert" --receipt excel.json excel.csv excel.ply || fail "a spreadsheet's CSV was refused"
grep -aq "property double nz" excel.ply || fail "the directions did not reach the PLY file"
python3 - excel.json <<'CHECK' || fail "the receipt does not tell the columns: $(cat excel.json)"
import json, sys
(r,) = json.load(open(sys.argv[1]))
source = r["sources"][0]
assert source["columnsLeftOut"] == ["Intensity"] and source["directions"], source
assert r["boundingBox"]["min"] == [1.5, -2.25, 3], r
CHECK
echo "A spreadsheet's CSV with directions converts; the receipt names the columns left out."

# Nothing destroyed: a receipt may not name a file of the run, a device is written through,
# outputs of a batch may not collide, and "--" ends the options.
cp in.csv keep.csv
for arguments in "--receipt keep.csv keep.csv r.ply" "--receipt r.ply keep.csv r.ply" \
    "--to csv d1/x.csv d2/x.csv folder"; do
    mkdir -p d1 d2 && cp in.csv d1/x.csv && cp far.csv d2/x.csv
    rm -f r.ply folder/x.csv
    status=0
    # shellcheck disable=SC2086 # the arguments are split on purpose
    "$convert" $arguments 2>errors || status=$?
    [ "$status" = 2 ] || fail "\"$arguments\" gave $status, not 2"
    cmp -s keep.csv in.csv || fail "\"$arguments\" changed its input"
    [ ! -e r.ply ] && [ ! -e folder/x.csv ] || fail "\"$arguments\" wrote before it refused"
done
"$convert" --receipt /dev/null in.csv r.ply || fail "a receipt to /dev/null failed"
[ -c /dev/null ] || fail "the receipt replaced /dev/null"
"$convert" -- in.csv -o.ply && [ -s ./-o.ply ] || fail "-- did not end the options"
# A name that is no UTF-8 (Latin-1 here) names the file it names, in and out.
latin=$(printf 'caf\xe9')
cp in.csv "$latin.csv"
mkdir -p "$(printf 'd\xfcr')"
"$convert" "$latin.csv" "$latin.ply" || fail "a Latin-1 name was not converted"
"$convert" --to stp "$latin.csv" "$(printf 'd\xfcr')" || fail "a Latin-1 folder was not taken"
[ -s "$latin.ply" ] && [ -s "$(printf 'd\xfcr')/$latin.stp" ] || fail "no output of its name"
echo "No receipt or batch replaces a file of its run; devices are written through; names keep their bytes."

# Any name converts: commas, blanks and quotes, which an instruction could not hold, and a
# leading dash after "--".
for name in 'scan,v2' 'with blank' "it's \"quoted\""; do
    cp in.csv "$name.csv"
    "$convert" "$name.csv" "$name.ply" 2>errors || fail "\"$name.csv\" was refused: $(cat errors)"
    [ -s "$name.ply" ] && [ ! -s errors ] || fail "\"$name.csv\" gave no file or a word: $(cat errors)"
done
cp in.csv ./-dash.csv
"$convert" --to stp -- -dash.csv 'scan,v2.csv' folder && [ -s folder/-dash.stp ] &&
    [ -s 'folder/scan,v2.stp' ] || fail "a batch of such names was not converted"
# Units in and out in one run; options that disagree are refused, naming both.
printf '1,2,3\n' >inch.csv
"$convert" --input-units in --output-units mm --receipt units.json inch.csv mm.csv
grep -q "25.4, 50.8, 76.2" mm.csv || fail "inches in, millimetres out gave $(cat mm.csv)"
python3 -c 'import json, sys; (r,) = json.load(open(sys.argv[1]));
assert [r["sources"][0]["units"], r["output"]["units"]] == ["in", "mm"], r' units.json ||
    fail "the receipt does not name both units: $(cat units.json)"
for arguments in "--inches --mm" "--input-units in --mm" "--output-units mm --inches" \
    "--input-units cm"; do
    status=0
    # shellcheck disable=SC2086 # the arguments are split on purpose
    "$convert" $arguments inch.csv x.csv 2>errors || status=$?
    [ "$status" = 2 ] || fail "\"$arguments\" gave $status, not 2"
    for option in $arguments; do
        [[ $option == --* ]] || continue
        grep -q -- "$option" errors || fail "\"$arguments\": the message names no $option: $(cat errors)"
    done
done
# A file of no known format is refused with the formats that are known, by the name given.
status=0
"$convert" in.csv out.xyzw 2>errors || status=$?
[ "$status" = 1 ] && grep -q '^tervane-convert: out.xyzw: .*"xyzw".* csv, cdl, .*, pts\.$' errors ||
    fail "an unknown output gave $status: $(cat errors)"
# An input without points is legal: a warning, exit 0.
: >empty.csv
"$convert" empty.csv empty.ply 2>errors && grep -q "warning: empty.csv holds no points" errors ||
    fail "an empty input said nothing: $(cat errors)"
echo "Any name converts; units in and out; unknown formats and empty inputs are told."

# What files hold, without writing; the formats the converter knows.
"$convert" in.csv in.ply
"$convert" --info in.csv in.ply >info.txt
grep -q "^  format: CSV$" info.txt && grep -q "^  points: 3$" info.txt &&
    grep -q "^  units: mm, assumed (the default" info.txt && grep -q "^  units: mm, stated by the file$" info.txt &&
    grep -q "^  largest coordinate: 1500.123456789 mm, 13 significant digits$" info.txt ||
    fail "--info told: $(cat info.txt)"
status=0
"$convert" --info --inches --receipt - in.csv missing.csv >info.json 2>/dev/null || status=$?
[ "$status" = 1 ] || fail "--info of a missing file gave $status"
python3 - info.json <<'CHECK' || fail "--info's JSON is wrong: $(cat info.json)"
import json, sys
found, missing = json.load(open(sys.argv[1]))
assert found["points"] == 3 and found["units"] == "in" and found["unitsAssumedFrom"] == "--inches", found
assert found["boundingBox"]["max"][1] == 1500.123456789 and found["largestCoordinateDigits"] == 13, found
assert missing["file"].endswith("/missing.csv") and "missing.csv" in missing["error"], missing
CHECK
"$convert" --list-formats >formats.txt
for ext in csv cdl dxf igs iges nc ncc trg dat ply stp step xyz txt asc pts; do
    grep -qE "(^| |,)$ext(,| )" formats.txt || fail "--list-formats lacks $ext: $(cat formats.txt)"
done
grep -q "^PLY  .*exact$" formats.txt || fail "--list-formats does not tell PLY's precision"
echo "--info tells what files hold, as text and JSON; --list-formats lists the table."

# German, from --language and from the locale; settings that cannot be used are told.
status=0
"$convert" --language 1031 --to xyzw in.csv folder 2>errors || status=$?
[ "$status" = 2 ] && grep -q 'nennt kein Format' errors && grep -q '^Siehe ' errors ||
    fail "--language 1031 gave: $(cat errors)"
# A reader's error too, its frame included.
printf '1,2,3\r\n4,abc,6\r\n' >bad.csv
status=0
"$convert" --language 1031 --mm bad.csv bad.ply 2>errors || status=$?
[ "$status" = 1 ] && grep -q 'ReadCSV: 1001 - Keine Zahl: "abc" (Zeile 2) in .*bad.csv' errors ||
    fail "a reader's error was not told in German: $(cat errors)"
printf 'Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvath\\Mensaro\\Settings]\n"PlyFormat"="ascci"\n"WorkThread"="2"\n' >typo.reg
LANG=de_DE.UTF-8 TERVANE_REGISTRY=$PWD/typo.reg "$convert" in.csv typo.ply 2>errors ||
    fail "a typo in the settings stopped the conversion"
grep -q '"PlyFormat" ist "ascci"' errors && grep -q '"WorkThread"' errors ||
    fail "the settings' faults were not told in German: $(cat errors)"
status=0
TERVANE_REGISTRY=$PWD/nothing.reg "$convert" missing.csv x.ply 2>errors || status=$?
grep -q "TERVANE_REGISTRY names .*nothing.reg" errors && grep -q "No such file" errors ||
    fail "a missing settings file was not told, or took the texts with it: $(cat errors)"
echo "Messages in German by option and by locale; the settings' faults are told."

# Receipts that never lie: a failed conversion of a batch has its object, with its error; a
# receipt that cannot be written is an error, and the conversions stand.
rm -f folder/in.csv
status=0
"$convert" --to csv --receipt batch.json in.csv missing.csv folder 2>/dev/null || status=$?
[ "$status" = 1 ] && [ -s folder/in.csv ] || fail "a batch with a missing input gave $status"
python3 - batch.json <<'CHECK' || fail "the batch receipt is wrong: $(cat batch.json)"
import json, sys
good, bad = json.load(open(sys.argv[1]))
assert good["output"]["points"] == 3 and "error" not in good, good
assert bad["sources"][0]["file"].endswith("/missing.csv") and "missing.csv" in bad["error"], bad
CHECK
status=0
"$convert" --receipt /dev/full in.csv full.ply 2>errors || status=$?
[ "$status" = 1 ] && grep -q "cannot write the receipt to /dev/full" errors && [ -s full.ply ] ||
    fail "a receipt on a full device gave $status: $(cat errors)"
echo "A batch receipt names the failures; a receipt that cannot be written is an error."

# The progress line on a narrow terminal: one line that fits, the path cut in its middle so
# that the file's name shows.
deep=$(printf 'a-long-folder-name/%.0s' 1 2 3 4 5 6)
mkdir -p "$deep"
python3 -c 'import sys
with open(sys.argv[1], "w") as f:
    f.writelines(f"{i * 1e-4:.4f},{i * 2e-4:.4f},0\n" for i in range(300000))' "${deep}part-123.csv"
python3 - "$convert" "${deep}part-123.csv" <<'CHECK' || fail "the progress line does not fit"
import fcntl, os, pty, struct, subprocess, sys, termios
convert, source = sys.argv[1:]
leader, follower = pty.openpty()
fcntl.ioctl(follower, termios.TIOCSWINSZ, struct.pack("HHHH", 24, 60, 0, 0))
process = subprocess.Popen([convert, source, "deep.ply"], stderr=follower)
os.close(follower)
shown = b""
while True:
    try:
        chunk = os.read(leader, 65536)
    except OSError:
        break
    if not chunk:
        break
    shown += chunk
assert process.wait() == 0, shown
lines = [l.replace(b"\x1b[K", b"") for l in shown.replace(b"\r\n", b"\n").replace(b"\n", b"\r").split(b"\r") if l]
assert lines and not any(b"warning" in l for l in lines), shown
for line in lines:
    text = line.decode()
    assert len(text) <= 59, (len(text), text)
    assert "part-123.csv" in text or "deep.ply" in text, text
assert any("\u2026" in l.decode() for l in lines), lines
CHECK
echo "The progress line fits the terminal and shows the file's name."

# The completion offers every option the usage names.
completion="$(dirname "$0")/../../docs/bash-completion/tervane-convert"
for option in $("$convert" --help | grep -oE '^  --[a-z-]+|, --[a-z-]+' | grep -oE -- '--[a-z-]+'); do
    grep -q -- "$option" "$completion" || fail "the completion lacks $option"
done

# An interrupt leaves nothing behind: no temporary file beside the target, no spooled copy of
# standard input, the target as it was, and the exit status 128 + the signal.
python3 - "$convert" <<'CHECK' || fail "an interrupted conversion left something behind"
import glob, os, signal, subprocess, sys, tempfile, time
convert = sys.argv[1]
with open("big.csv", "w") as f:
    for i in range(1_500_000):
        f.write(f"{i * 0.001:.6f},{i * 0.002:.6f},{i * 0.003:.6f}\n")
with open("target.stp", "w") as f:
    f.write("as it was\n")
scratch = tempfile.gettempdir()
def interrupted(arguments, stdin=None, wait_for=None):
    process = subprocess.Popen([convert] + arguments, stdin=subprocess.PIPE if stdin else None,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if stdin:
        process.stdin.write(stdin)
        process.stdin.flush()
    # Until the run is under way: its temporary file (or spool) exists.
    for _ in range(2000):
        if glob.glob(wait_for):
            break
        time.sleep(0.005)
    else:
        raise SystemExit(f"{arguments}: never saw {wait_for}")
    return process
for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
    # A fast machine may finish the write before the signal lands: then it is tried again.
    for attempt in range(5):
        process = interrupted(["big.csv", "target.stp"], wait_for=".target.stp.*.tmp")
        process.send_signal(sig)
        if process.wait() != 0:
            break
        with open("target.stp", "w") as f:
            f.write("as it was\n")
    assert process.returncode == 128 + sig, (sig, process.returncode)
    assert not glob.glob(".target.stp.*"), os.listdir(".")
    assert open("target.stp").read() == "as it was\n", sig
before = set(glob.glob(os.path.join(scratch, "tervane-convert-*")))
process = interrupted(["--from", "csv", "--to", "stp", "-", "-"], stdin=open("big.csv", "rb").read(1 << 20),
                      wait_for=os.path.join(scratch, "tervane-convert-*", "stdin.csv"))
process.send_signal(signal.SIGTERM)
assert process.wait() == 128 + signal.SIGTERM, process.returncode
assert set(glob.glob(os.path.join(scratch, "tervane-convert-*"))) <= before, "the spool stayed"
os.remove("big.csv")
CHECK
echo "An interrupt removes what the run made and leaves the target as it was."

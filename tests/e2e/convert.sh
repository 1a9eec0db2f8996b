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
    for ext in csv cdl dxf igs nc ncc dat ply stp step; do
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

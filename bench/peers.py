#!/usr/bin/env python3
"""Whole-process conversions of scan points, timed side by side in one run: tervane-convert on
every core and on one, the lean single-threaded converter (LeanConvert), and the peers that are
installed (CloudCompare's command line, numpy, pandas; Debian packages, not project
dependencies). Each figure is the median of three runs, with the peak memory of that process.

  bench/peers.py BUILD_DIR [POINTS...]     (default 1000000; e.g. 1000000 10000000)

BUILD_DIR is a Release build holding bin/tervane-convert and bin/LeanConvert. Prints a Markdown
table."""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

RUNS = 3
FORMATS = ["igs", "dxf", "cdl", "nc", "ply", "stp", "xyz"]
PEER_PYTHON = "/usr/bin/python3"  # Debian's, where its numpy and pandas live


def timed(command, env=None):
    """Seconds and peak resident MiB of one run of `command` (a list), or None if it failed."""
    with tempfile.NamedTemporaryFile("r") as report:
        start = time.perf_counter()
        done = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report.name] + command,
                              env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        seconds = time.perf_counter() - start
        if done.returncode != 0:
            sys.stderr.write(f"{' '.join(command)} failed: {done.stderr.decode()[-400:]}\n")
            return None
        return seconds, int(report.read().split()[-1]) / 1024


def median(command, env=None):
    results = [timed(command, env) for _ in range(RUNS)]
    if any(r is None for r in results):
        return None
    return statistics.median(r[0] for r in results), max(r[1] for r in results)


def write_scan(path, points):
    """A scan of `points` points, each coordinate with four decimals, as measuring software
    writes them."""
    with open(path, "w", newline="") as out:
        chunk = []
        for i in range(points):
            chunk.append(f"{(i % 1000) * 0.0173:.4f},{-(i // 1000) * 0.0311:.4f},"
                         f"{12.5 + (i % 977) * 0.001:.4f}\r\n")
            if len(chunk) == 100000:
                out.write("".join(chunk))
                chunk = []
        out.write("".join(chunk))


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    build = os.path.abspath(sys.argv[1])
    sizes = [int(s) for s in sys.argv[2:]] or [1000000]
    convert = os.path.join(build, "bin", "tervane-convert")
    lean = os.path.join(build, "bin", "LeanConvert")
    work = tempfile.mkdtemp(prefix="tervane-peers-")
    # One core: the settings the build's programs read, with the work threads capped.
    one_core = dict(os.environ)
    settings = os.path.join(work, "one-core.reg")
    with open(os.path.join(build, "support", "settings.reg"), encoding="utf-8") as f:
        text = f.read()
    with open(settings, "w", encoding="utf-8") as f:
        f.write(text.replace('"WorkThreads"="0"', '"WorkThreads"="1"'))
    one_core["TERVANE_REGISTRY"] = settings
    cloudcompare = shutil.which("CloudCompare") or shutil.which("cloudcompare")
    offscreen = dict(os.environ, QT_QPA_PLATFORM="offscreen")

    print(f"{os.cpu_count()} cores. Seconds (peak MiB) of a whole process, median of {RUNS} runs.")
    print()
    header = "| conversion | " + " | ".join(f"{n:,} points" for n in sizes) + " |"
    print(header)
    print("|---" * (len(sizes) + 1) + "|")
    rows = {}

    def add(name, points, result):
        cell = "failed" if result is None else f"{result[0]:.2f} s ({result[1]:.0f} MiB)"
        rows.setdefault(name, {})[points] = cell

    for points in sizes:
        scan = os.path.join(work, f"scan-{points}.csv")
        write_scan(scan, points)
        out = os.path.join(work, "out")
        add("tervane-convert CSV→CSV, every core", points, median([convert, scan, out + ".csv"]))
        add("tervane-convert CSV→CSV, one core", points,
            median([convert, scan, out + ".csv"], one_core))
        add("LeanConvert CSV→CSV (from_chars, to_chars)", points,
            median([lean, scan, out + "-lean.csv"]))
        for ext in FORMATS:
            add(f"tervane-convert CSV→{ext.upper()}", points,
                median([convert, scan, f"{out}.{ext}"]))
            add(f"tervane-convert {ext.upper()}→CSV", points,
                median([convert, f"{out}.{ext}", out + "-back.csv"]))
        if cloudcompare:
            add("CloudCompare CSV→ASCII cloud", points,
                median([cloudcompare, "-SILENT", "-AUTO_SAVE", "OFF", "-O", scan,
                        "-C_EXPORT_FMT", "ASC", "-SAVE_CLOUDS", "FILE", out + ".asc"], offscreen))
        for module, code in [
            ("numpy", "import numpy as np, sys; np.savetxt(sys.argv[2], "
                      "np.loadtxt(sys.argv[1], delimiter=','), delimiter=',')"),
            ("pandas", "import pandas as pd, sys; pd.read_csv(sys.argv[1], header=None)"
                       ".to_csv(sys.argv[2], header=False, index=False)"),
        ]:
            if subprocess.run([PEER_PYTHON, "-c", f"import {module}"],
                              stderr=subprocess.DEVNULL).returncode == 0:
                add(f"{module} CSV→CSV", points,
                    median([PEER_PYTHON, "-c", code, scan, out + f"-{module}.csv"]))
        for f in os.listdir(work):
            if f.startswith("out"):
                os.remove(os.path.join(work, f))
        os.remove(scan)
    for name, cells in rows.items():
        print(f"| {name} | " + " | ".join(cells.get(n, "") for n in sizes) + " |")
    shutil.rmtree(work)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Times several programs on the same work in turns (A B C A B C ...), so that whatever else the
machine does at the time weighs on all of them alike, and reports the medians and their ratios to
one reference program. Reported, never asserted.

    interleave.py PLAN.json

The plan:
  {"runs": 9,
   "groups": [{"title": "...", "reference": "unzip" (or null: no ratios),
               "cases": [{"name": "unzip", "argv": [...], "clean": [folders], "env": {...}}]}]}

Before each timed run the case's clean folders are removed and the file system is synced, outside
the time. A run that fails ends the benchmark with its output. The time is wall-clock time of the
whole process. GNU time, where it is installed, adds the processor time (user and system, which a
busy machine disturbs less than the wall clock) and the peak resident set in kilobytes (Linux keeps
that mark across exec, so it is taken from GNU time's small process, not from this one's).
"""
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

GNU_TIME = "/usr/bin/time" if os.access("/usr/bin/time", os.X_OK) else None


def run_once(case):
    for folder in case.get("clean", []):
        shutil.rmtree(folder, ignore_errors=True)
    os.sync()
    env = dict(os.environ)
    env.update(case.get("env", {}))
    # The output goes to a file, not a pipe: a process that the program leaves behind (Wine's)
    # may hold a pipe open after the program has ended, and the time is the program's alone.
    with tempfile.NamedTemporaryFile("r") as measure_file, tempfile.TemporaryFile() as output:
        argv = case["argv"]
        if GNU_TIME:
            argv = [GNU_TIME, "-f", "%U %S %M", "-o", measure_file.name] + argv
        start = time.monotonic()
        status = subprocess.call(argv, stdin=subprocess.DEVNULL, stdout=output,
                                 stderr=subprocess.STDOUT, env=env)
        seconds = time.monotonic() - start
        if status != 0:
            output.seek(0)
            sys.stderr.write("%s failed (%d): %s\n%s" % (case["name"], status,
                                                         " ".join(case["argv"]),
                                                         output.read().decode(errors="replace")))
            sys.exit(1)
        measured = measure_file.read().split()
    if not GNU_TIME or len(measured) < 3:
        return seconds, None, None
    return seconds, float(measured[-3]) + float(measured[-2]), int(measured[-1])


def median_of(values, form):
    known = [value for value in values if value is not None]
    return form % statistics.median(known) if known else "-"


def run_group(group, runs):
    times = {case["name"]: [] for case in group["cases"]}
    cpus = {case["name"]: [] for case in group["cases"]}
    peaks = {case["name"]: [] for case in group["cases"]}
    for _ in range(runs):
        for case in group["cases"]:
            seconds, cpu, peak = run_once(case)
            times[case["name"]].append(seconds)
            cpus[case["name"]].append(cpu)
            peaks[case["name"]].append(peak)
    reference = group.get("reference")
    reference = statistics.median(times[reference]) if reference else None
    print("%s (median of %d, interleaved)" % (group["title"], runs))
    print("  %-36s %9s %8s %9s %10s" % ("", "seconds", "ratio", "cpu s", "peak KB"))
    for case in group["cases"]:
        median = statistics.median(times[case["name"]])
        ratio = "%.2f" % (median / reference) if reference else "-"
        print("  %-36s %9.3f %8s %9s %10s" % (case["name"], median, ratio,
                                              median_of(cpus[case["name"]], "%.3f"),
                                              median_of(peaks[case["name"]], "%d")))
    sys.stdout.flush()


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    with open(sys.argv[1]) as f:
        plan = json.load(f)
    for group in plan["groups"]:
        run_group(group, plan["runs"])


if __name__ == "__main__":
    main()

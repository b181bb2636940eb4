#!/usr/bin/python3
# The peak memory of a purge of one large folder: D:\Data\Work holding N empty files (none a data file, so the run
# lists them all, reads every header and removes nothing), vqclean run with no windows (or --windows view|model),
# "All files".
#
#   big_folder.py --build BUILD --work DIR [--entries N] [--reps R] [--windows none|model|view] [--wrap COMMAND]
#
# DIR is a folder on the file system to measure on (a tmpfs holds 300,000 empty files in a few seconds). The tree
# is written once; every run must leave the large folder whole (the empty named folders it removes are made again
# before the next run). Each run's peak resident memory is time(1)'s (KiB), as in the
# harness; with --wrap the program runs under COMMAND (split as a shell splits words: a heap profiler, say), once.
# Prints the runs' peaks and, from the program's own output, its peak before the run and after it.
import argparse
import os
import shlex
import shutil
import subprocess
import sys

from harness import Bench


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--entries", type=int, default=300000)
    parser.add_argument("--reps", type=int, default=3)
    parser.add_argument("--windows", default="none", choices=["none", "model", "view"])
    parser.add_argument("--wrap", default="")
    args = parser.parse_args()
    args.files, args.seed, args.reference = 0, 1, 0
    args.loop_image = args.master_image = None
    bench = Bench(args)
    os.makedirs(bench.work, exist_ok=True)
    bench.make_prefix()
    shutil.rmtree(bench.tree, ignore_errors=True)
    subprocess.run([bench.program("vqbench-gen"), "--root", bench.tree, "--files", "0", "--depth", "0"], check=True,
                   stdout=subprocess.DEVNULL)
    os.makedirs(bench.xdg)
    work = os.path.join(bench.tree, "d", "Data", "Work")
    for number in range(args.entries):
        os.close(os.open(os.path.join(work, "e%07d.vqd" % number), os.O_CREAT | os.O_WRONLY, 0o644))
    command = [bench.program("vqbench-vqclean"), "--windows", args.windows, "--mode", "all"]
    if args.wrap:
        command = shlex.split(args.wrap) + command
    sound = True
    for rep in range(1 if args.wrap else args.reps):
        for registered in ("Data", "archive"):
            for name in ("Work", "Temp"):
                os.makedirs(os.path.join(bench.tree, "d", registered, name), exist_ok=True)
        rss = bench.work + ".rss"
        run = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", rss] + command, env=bench.environment(),
                             capture_output=True, text=True)
        with open(rss) as file:
            peak = int(file.read().split()[-1])
        fields = dict(part.split("=", 1) for part in run.stdout.split() if "=" in part)
        left = len(os.listdir(work))
        whole = run.returncode == 0 and left == args.entries
        sound = sound and whole
        print("run %d: peak %.1f MiB (%d KiB); before the run %s KiB, after %s KiB; %d entries left%s" % (
            rep, peak / 1024, peak, fields.get("hwm_before_kib", "?"), fields.get("hwm_after_kib", "?"), left,
            "" if whole else ": PROBLEM " + run.stderr[-300:]), flush=True)
    return 0 if sound else 1


if __name__ == "__main__":
    sys.exit(main())

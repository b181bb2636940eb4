#!/usr/bin/python3
# What a user would write instead: the cleaning job as a plain os.scandir script, for comparison.
#
#   scandir_purge.py [--mode all|previous|notmodified] [--months N] [--reference EPOCH] --names Work,Temp REGISTERED...
#
# Walks REGISTERED/NAME for every name, deletes the data files that the rule selects (identification at
# offset 256 of a 1524-byte header, version stamp at 768), removes folders left empty and REGISTERED/NAME
# when empty. Prints what it did and the time the job took (elapsed_ns).
import argparse
import calendar
import os
import time

IDENTIFICATION = b"VELMORA-Q DATA"
INSTALLED = {b"7.2.0", b"7.1.4"}


def field(header, offset, bound):
    return header[offset:offset + bound].split(b"\0", 1)[0]


def months_before(reference, months):
    t = time.localtime(reference)
    year, month = t.tm_year, t.tm_mon - months
    while month < 1:
        month += 12
        year -= 1
    day = min(t.tm_mday, calendar.monthrange(year, month)[1])
    return time.mktime((year, month, day, t.tm_hour, t.tm_min, t.tm_sec, 0, 0, -1))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--mode", default="all", choices=["all", "previous", "notmodified"])
    parser.add_argument("--months", type=int, default=3)
    parser.add_argument("--reference", type=int, default=int(time.time()))
    parser.add_argument("--names", required=True)
    parser.add_argument("registered", nargs="+")
    args = parser.parse_args()
    cutoff = months_before(args.reference, args.months)
    counts = {"files": 0, "removed": 0}

    def selected(entry):
        if args.mode == "notmodified" and entry.stat(follow_symlinks=False).st_mtime > cutoff:
            return False
        try:
            with open(entry.path, "rb") as f:
                header = f.read(1524)
        except OSError:
            return False
        if len(header) < 1524 or field(header, 256, 512) != IDENTIFICATION:
            return False
        return args.mode != "previous" or field(header, 768, 756) not in INSTALLED

    def clean(folder):
        try:
            entries = list(os.scandir(folder))
        except OSError:
            return
        for entry in entries:
            if entry.name.startswith("."):
                continue
            if entry.is_dir(follow_symlinks=False):
                clean(entry.path)
                try:
                    os.rmdir(entry.path)
                except OSError:
                    pass
            elif entry.is_file(follow_symlinks=False):
                counts["files"] += 1
                if selected(entry):
                    try:
                        os.unlink(entry.path)
                        counts["removed"] += 1
                    except OSError:
                        pass

    start = time.perf_counter_ns()
    for registered in args.registered:
        for name in args.names.split(","):
            clean(os.path.join(registered, name))
            try:
                os.rmdir(os.path.join(registered, name))
            except OSError:
                pass
    elapsed = time.perf_counter_ns() - start
    print("files=%d removed=%d elapsed_ns=%d" % (counts["files"], counts["removed"], elapsed))


main()

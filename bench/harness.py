#!/usr/bin/python3
# Runs the cleaning job side by side: vqclean's own run, the system-call floor, and what a user would write
# instead, each on a fresh copy of the same generated tree, several times, and prints min, median, the
# ratios to the two floors (the minimal one, and the one that looks at every entry with fstatat as a Win32
# search must) and the floor's own system calls a file. Every run's remaining tree is checked against the
# floor's, so a row that does a different job is reported as a failure (exit status 1), not as a figure.
#
#   harness.py --build BUILD --work DIR --raw FILE [--files N] [--seed S] [--reps R] [--trash-put-reps R]
#              [--rows PROGRAM:RULE:perm|trash,...] [--loop-image FILE [--master-image FILE]] [--label TEXT]
#              [--reference EPOCH] [--floor-threads N,N...] [--floor-inode-order] [--alternate] [--cold] [--smoke]
#
# --work is a folder on the file system under test. With --loop-image, --work is the mount point of that
# ext4 image, and every copy starts on a freshly made file system (mkfs, mount); otherwise the previous
# copy is deleted. A copy is written by the generator from the same seed (same names, bytes and times)
# and synced before the timed run, so the run starts with a warm cache and no dirty data. The copy is
# not timed. With --master-image the tree is written once, into that image, and every copy is a copy of the image
# file (holes kept) loop-mounted in place of a new file system: the same file system, byte for byte, in every run,
# made in a fraction of the time. With --cold the page cache is dropped after the copy is written (and synced), so
# that the run reads every folder, inode and header from the disk. With --alternate the rows take turns, one run
# of each a round, in the opposite order every other round, so that a slow spell of the machine falls on all rows.
# The parallel floor is run with each number of threads in --floor-threads, one row each, and the best of them (the
# lowest median of the same rule and kind) is the parallel floor the tables divide by. With --floor-inode-order every
# floor visits a folder's entries by inode number (vqbench-floor --inode-order).
import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)
PYTHON = "/usr/bin/python3"
REGISTERED = ["Data", "archive"]
NAMES = ["Work", "Temp"]
FOLDER_ENTRY_BYTES = 317  # sizeof(FolderEntry): 260 + 4 + 1 + 3 * 16 + 4, packed
LISTING_STEP = 250
LOOP_IMAGE_BYTES = 4 << 30

# Each row: (name, program, rule, to the Trash). The floor rows of the same rule and kind are the yardstick;
# "floor-stat" is the floor with an fstatat of every entry, "floor-parallel" the floor's job done by several
# threads at once (one row for each number of threads in --floor-threads). "vqclean-noreadahead" is vqclean with the
# stand-in's read-ahead switched off.
ALL_ROWS = [
    ("floor", "floor", "all", False),
    ("floor, stat per entry", "floor-stat", "all", False),
    ("floor --atime", "floor-atime", "all", False),
    ("parallel floor", "floor-parallel", "all", False),
    ("vqclean", "vqclean", "all", False),
    ("vqclean, read-ahead off", "vqclean-noreadahead", "all", False),
    ("vqclean, model without view", "vqclean-model", "all", False),
    ("vqclean, no windows", "vqclean-none", "all", False),
    ("python scandir", "python", "all", False),
    ("find + check", "find", "all", False),
    ("floor trash", "floor", "all", True),
    ("floor trash, stat per entry", "floor-stat", "all", True),
    ("parallel floor trash", "floor-parallel", "all", True),
    ("vqclean trash", "vqclean", "all", True),
    ("vqclean trash, read-ahead off", "vqclean-noreadahead", "all", True),
    ("vqclean trash, no windows", "vqclean-none", "all", True),
    ("trash-put", "trash-put", "all", True),
    ("floor", "floor", "previous", False),
    ("floor, stat per entry", "floor-stat", "previous", False),
    ("parallel floor", "floor-parallel", "previous", False),
    ("vqclean", "vqclean", "previous", False),
    ("vqclean, no windows", "vqclean-none", "previous", False),
    ("python scandir", "python", "previous", False),
    ("floor trash", "floor", "previous", True),
    ("floor trash, stat per entry", "floor-stat", "previous", True),
    ("parallel floor trash", "floor-parallel", "previous", True),
    ("vqclean trash", "vqclean", "previous", True),
    ("vqclean trash, no windows", "vqclean-none", "previous", True),
    ("floor", "floor", "notmodified", False),
    ("floor, stat per entry", "floor-stat", "notmodified", False),
    ("parallel floor", "floor-parallel", "notmodified", False),
    ("vqclean", "vqclean", "notmodified", False),
    ("vqclean, no windows", "vqclean-none", "notmodified", False),
    ("python scandir", "python", "notmodified", False),
    ("floor trash", "floor", "notmodified", True),
    ("floor trash, stat per entry", "floor-stat", "notmodified", True),
    ("parallel floor trash", "floor-parallel", "notmodified", True),
    ("vqclean trash", "vqclean", "notmodified", True),
    ("vqclean trash, no windows", "vqclean-none", "notmodified", True),
    # Instructions of the run itself (the worker, from its start to its end) under callgrind: the repeatable figure.
    ("vqclean", "callgrind", "all", False),
    ("vqclean, model without view", "callgrind-model", "all", False),
    ("vqclean, no windows", "callgrind-none", "all", False),
]
# The floors a row's median is divided by in the tables, in the order of their columns.
FLOORS = [("floor", "x floor"), ("floor-parallel", "x parallel floor"), ("floor-stat", "x floor, stat per entry")]
# What vqclean's median aims at, against which floor's: warm, within 1.25 x of the minimal floor, and "All files"
# deleted permanently within 1.10 x; cold, 1.5 x faster than the floor and within 1.3 x of the parallel floor.
WARM_GOALS = [("floor", 1.25, "the minimal floor's")]
WARM_GOAL_OF = {("all", False): 1.10}
COLD_GOALS = [("floor", 1 / 1.5, "the floor's (1.5 x faster)"), ("floor-parallel", 1.3, "the parallel floor's")]
READ_AHEAD = "VQ_READ_AHEAD"
RULE_TEXT = {"all": "All files", "previous": "Previous version files", "notmodified": "Not modified, 3 months"}


PARALLEL = "floor-parallel"


# The rows of the parallel floor, one for each number of threads: "floor-parallel-N".
def expand_parallel(rows, threads):
    expanded = []
    for name, program, rule, trash in rows:
        if program == PARALLEL:
            expanded += [("%s, %d threads" % (name, n), "%s-%d" % (PARALLEL, n), rule, trash) for n in threads]
        else:
            expanded.append((name, program, rule, trash))
    return expanded


# The floor a program stands for in the tables: each parallel floor's row stands for the parallel floor.
def floor_of(program):
    return PARALLEL if program.startswith(PARALLEL + "-") else program


# The median of each floor by (floor, rule, trash), with the program that gave it: of the parallel floor's rows, the
# one with the lowest median.
def floor_medians(results):
    floors = {}
    for name, program, rule, trash, times in results:
        floor = floor_of(program)
        if floor in dict(FLOORS):
            median = statistics.median(r["elapsed_ns"] for r in times)
            key = (floor, rule, trash)
            if key not in floors or median < floors[key][0]:
                floors[key] = (median, program)
    return floors


def log(*parts):
    print(*parts, file=sys.stderr, flush=True)


def run_quiet(command, **kwargs):
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, **kwargs)


class Bench:
    def __init__(self, args):
        self.args = args
        self.build = os.path.abspath(args.build)
        self.work = os.path.abspath(args.work)
        self.tree = os.path.join(self.work, "tree")
        self.xdg = os.path.join(self.tree, "xdg")
        self.prefix = os.path.join(self.work + ".prefix")
        self.reference = args.reference
        self.largest = 0
        self.master_made = False
        self.reference_trees = {}

    def program(self, name):
        return os.path.join(self.build, "bench", name)

    def registered(self):
        return [os.path.join(self.tree, "d", folder) for folder in REGISTERED]

    def named(self):
        return [os.path.join(folder, name) for folder in self.registered() for name in NAMES]

    # The prefix (hive with the example product key, drive D: linked to the tree) lies beside the work folder,
    # outside the copies, and is made once: no run changes the key, since Keep stays in every registered folder.
    def make_prefix(self):
        shutil.rmtree(self.prefix, ignore_errors=True)
        os.makedirs(os.path.join(self.prefix, "dosdevices"))
        os.symlink(os.path.join(self.tree, "d"), os.path.join(self.prefix, "dosdevices", "d:"))
        run_quiet([os.path.join(self.build, "tools", "vqreg", "vqreg"), "import",
                   os.path.join(SOURCE, "examples", "product.reg")], env=self.environment())

    def environment(self, program=""):
        env = dict(os.environ)
        env["VQ_PREFIX"] = self.prefix
        env["XDG_DATA_HOME"] = self.xdg
        env["QT_QPA_PLATFORM"] = "offscreen"
        # Read-ahead is on unless the row is the one without it, whatever the caller's environment says.
        env.pop(READ_AHEAD, None)
        if program == "vqclean-noreadahead":
            env[READ_AHEAD] = "0"
        return env

    # A new, empty file system on the loop image, mounted at the work folder.
    def make_file_system(self, image):
        self.unmount()
        # Room for 200,000 one-block files and their Trash copies, and inodes for all of them.
        with open(image, "ab") as file:
            if os.fstat(file.fileno()).st_size < LOOP_IMAGE_BYTES:
                os.ftruncate(file.fileno(), LOOP_IMAGE_BYTES)
        run_quiet(["mkfs.ext4", "-q", "-F", "-i", "8192", "-E", "lazy_itable_init=0,lazy_journal_init=0,nodiscard",
                   image])
        self.mount(image)

    def mount(self, image):
        os.makedirs(self.work, exist_ok=True)
        run_quiet(["mount", "-o", "loop", image, self.work])

    def generate(self):
        out = subprocess.run([self.program("vqbench-gen"), "--root", self.tree, "--files", str(self.args.files),
                              "--seed", str(self.args.seed), "--now", str(self.reference)],
                             check=True, capture_output=True, text=True).stdout
        self.largest = int(out.split("largest_folder=")[1].split()[0])
        os.makedirs(self.xdg)

    def unmount(self):
        if os.path.ismount(self.work):
            run_quiet(["umount", self.work])

    # The master image: the tree written once onto a new file system, which is then unmounted (and so flushed).
    def make_master(self):
        if os.path.exists(self.args.master_image):
            os.unlink(self.args.master_image)
        self.make_file_system(self.args.master_image)
        self.generate()
        self.unmount()
        self.master_made = True

    def fresh_copy(self):
        remover = None
        if self.args.master_image:
            if not self.master_made:
                self.make_master()
            self.unmount()
            # The last run's copy goes, and the new one is written afresh. cp copies only the master's extents that
            # hold data (SEEK_DATA), so the holes stay; --sparse=always, which also looks for zeros in what it
            # reads, took several times as long here.
            if os.path.exists(self.args.loop_image):
                os.unlink(self.args.loop_image)
            run_quiet(["cp", "--sparse=auto", self.args.master_image, self.args.loop_image])
            self.mount(self.args.loop_image)
            os.sync()
            return
        if self.args.loop_image:
            self.make_file_system(self.args.loop_image)
        else:
            # The last copy is deleted while the next one is written: both are untimed, and on a disk that waits
            # for every freed block the deletion is mostly waiting.
            if os.path.exists(self.tree):
                old = self.tree + ".old"
                shutil.rmtree(old, ignore_errors=True)
                os.rename(self.tree, old)
                remover = subprocess.Popen(["rm", "-rf", old])
        self.generate()
        if remover and remover.wait() != 0:
            raise RuntimeError("the last copy could not be deleted")
        os.sync()
        os.sync()

    # Drops the page cache, dentries and inodes (root only); the copy was synced, so nothing dirty is lost.
    def drop_caches(self):
        os.sync()
        with open("/proc/sys/vm/drop_caches", "w") as caches:
            caches.write("3\n")

    def command(self, program, rule, trash):
        reference = ["--reference", str(self.reference)]
        if program.startswith("vqclean") or program.startswith("callgrind"):
            command = [self.program("vqbench-vqclean"), "--mode", rule, "--months", "3"] + reference
            if trash:
                command.append("--trash")
            if program.endswith("-model"):
                command += ["--windows", "model"]
            elif program.endswith("-none"):
                command += ["--windows", "none"]
            if program.startswith("callgrind"):
                command = ["valgrind", "--tool=callgrind", "--callgrind-out-file=" + self.work + ".callgrind",
                           "--collect-atstart=no", "--toggle-collect=CleaningThread*"] + command
            return command
        if program.startswith("floor"):
            command = [self.program("vqbench-floor"), "--mode", rule, "--months", "3"] + reference
            if trash:
                command += ["--trash", os.path.join(self.xdg, "Trash")]
            if program == "floor-atime":
                command.append("--atime")
            if program == "floor-stat":
                command.append("--stat-every-entry")
            if program.startswith(PARALLEL + "-"):
                command += ["--threads", program[len(PARALLEL) + 1:]]
            if self.args.floor_inode_order:
                command.append("--inode-order")
            return command + ["--names", ",".join(NAMES)] + self.registered()
        if program == "python":
            return [PYTHON, os.path.join(HERE, "baselines", "scandir_purge.py"), "--mode", rule, "--months", "3",
                    "--names", ",".join(NAMES)] + reference + self.registered()
        if program == "find":
            return ["sh", os.path.join(HERE, "baselines", "find_purge.sh")] + self.named()
        if program == "trash-put":
            # trash-put's own code in one process: the paths come on stdin, as no argument list holds them all.
            return [PYTHON, "-c", "import sys; from trashcli.put import main; "
                    "sys.argv = ['trash-put'] + sys.stdin.read().split('\\n')[:-1]; sys.exit(main())"]
        raise ValueError(program)

    # What a run left: every remaining path under the drive (folders end with "/"), and the number of files
    # in the Trash and of .trashinfo files.
    def outcome(self):
        remaining = []
        root = os.path.join(self.tree, "d")
        for folder, folders, files in os.walk(root):
            relative = os.path.relpath(folder, root)
            remaining.append(relative + "/")
            remaining.extend(os.path.join(relative, name) for name in files)
        trash = os.path.join(self.xdg, "Trash")
        trashed = len(os.listdir(os.path.join(trash, "files"))) if os.path.isdir(trash) else 0
        infos = len(os.listdir(os.path.join(trash, "info"))) if os.path.isdir(trash) else 0
        return sorted(remaining), trashed, infos

    def run_once(self, program, rule, trash):
        self.fresh_copy()
        stdin = None
        if program == "trash-put":
            listing = os.path.join(self.work, "trash-put.list")
            run_quiet([self.program("vqbench-floor"), "--mode", rule, "--list", listing, "--names", ",".join(NAMES)]
                      + self.registered())
            stdin = open(listing)
            os.sync()
        command = self.command(program, rule, trash)
        if self.args.cold:
            self.drop_caches()
        if not stdin:
            stdin = open(os.devnull)
        with open(self.work + ".out", "w+b") as out, open(self.work + ".err", "w+b") as err:
            actions = [(os.POSIX_SPAWN_DUP2, stdin.fileno(), 0), (os.POSIX_SPAWN_DUP2, out.fileno(), 1),
                       (os.POSIX_SPAWN_DUP2, err.fileno(), 2)]
            started = time.monotonic_ns()
            # A child of this script carries the script's own peak memory past its exec; a child of time(1)
            # starts small, so time reports the program's own peak (KiB).
            timed = ["/usr/bin/time", "-f", "%M", "-o", self.work + ".rss"] + command
            pid = os.posix_spawn(timed[0], timed, self.environment(program), file_actions=actions)
            _, status, usage = os.wait4(pid, 0)
            wall = time.monotonic_ns() - started
            returncode = os.waitstatus_to_exitcode(status)
            out.seek(0)
            err.seek(0)
            stdout = out.read().decode(errors="replace")
            stderr = err.read().decode(errors="replace")
        with open(self.work + ".rss") as rss:
            maxrss = int(rss.read().split()[-1])
        stdin.close()
        fields = dict(part.split("=", 1) for part in stdout.split() if "=" in part)
        if program.startswith("callgrind"):
            collected = [line for line in stderr.splitlines() if "Collected :" in line]
            fields["instructions"] = collected[-1].split(":")[-1].strip() if collected else "0"
        result = {"command": command, "environment": {READ_AHEAD: self.environment(program).get(READ_AHEAD, "")},
                  "status": returncode, "wall_ns": wall, "stdout": stdout,
                  "stderr": stderr[-2000:], "fields": fields, "maxrss_kib": maxrss,
                  "cpu_user_s": usage.ru_utime, "cpu_sys_s": usage.ru_stime}
        result["elapsed_ns"] = int(fields["elapsed_ns"]) if "elapsed_ns" in fields else wall
        result["timed_by"] = "program" if "elapsed_ns" in fields else "harness"
        return result

    def check(self, program, rule, trash, result):
        remaining, trashed, infos = self.outcome()
        problems = []
        if result["status"] != 0:
            problems.append("exit status %d: %s" % (result["status"], result["stderr"].strip()[-300:]))
        # The first row of a rule (the floor) sets what every other row of that rule must leave.
        expected = self.reference_trees.setdefault(rule, remaining)
        if program == "trash-put":
            # trash-put leaves the emptied folders, so its files alone are compared.
            remaining = [path for path in remaining if not path.endswith("/")]
            expected = [path for path in expected if not path.endswith("/")]
        if remaining != expected:
            problems.append("left %d entries where the floor left %d" % (len(remaining), len(expected)))
        if trash and (trashed != infos or trashed == 0):
            problems.append("Trash holds %d files and %d .trashinfo files" % (trashed, infos))
        result["remaining"] = len(remaining)
        result["trashed"] = trashed
        return problems


# The runs in the order they are made: (row's index, repetition). Row after row, or with `alternate` one run of
# each row a round, the rows in the opposite order every other round. The first run of the first row (the floor of
# each rule, listed first) comes first either way: it sets what the others are checked against.
def schedule(bench, rows, reps, alternate):
    counts = [bench.args.trash_put_reps if program == "trash-put" else 1 if program.startswith("callgrind") else reps
              for name, program, rule, trash in rows]
    if not alternate:
        return [(index, rep) for index, count in enumerate(counts) for rep in range(count)]
    order = []
    for rep in range(max(counts, default=0)):
        indexes = range(len(rows)) if rep % 2 == 0 else reversed(range(len(rows)))
        order += [(index, rep) for index in indexes if rep < counts[index]]
    return order


def measure(bench, rows, reps, raw):
    failures = []
    runs = [[] for _ in rows]
    for index, rep in schedule(bench, rows, reps, bench.args.alternate):
        name, program, rule, trash = rows[index]
        result = bench.run_once(program, rule, trash)
        problems = bench.check(program, rule, trash, result)
        result.update({"row": name, "program": program, "rule": rule, "trash": trash, "rep": rep,
                       "files": bench.args.files, "largest_folder": bench.largest, "label": bench.args.label})
        result["problems"] = problems
        raw.write(json.dumps(result) + "\n")
        raw.flush()
        log("%-30s %-12s %-5s rep %d: %8.3f s%s" % (name, rule, "trash" if trash else "perm", rep,
                                                    result["elapsed_ns"] / 1e9,
                                                    "  PROBLEM: " + "; ".join(problems) if problems else ""))
        if problems:
            failures.append((name, rule, trash, problems))
        runs[index].append(result)
    return [row + (times,) for row, times in zip(rows, runs)], failures


def table(bench, results):
    # The medians of the floors, by program, rule and kind.
    floors = {key: median for key, (median, program) in floor_medians(results).items()}
    lines = []
    lines.append("%s: %d files, largest folder %d entries (listing %.0f KiB)" % (
        bench.args.label, bench.args.files, bench.largest,
        -(-bench.largest // LISTING_STEP) * LISTING_STEP * FOLDER_ENTRY_BYTES / 1024))
    lines.append("")
    lines.append("| rule | row | runs | min s | median s | max s | files/s (median) | %s "
                 "| calls a file | peak RSS MiB | run's growth KiB | longest UI wait ms |"
                 % " | ".join(column for program, column in FLOORS))
    lines.append("|---" * (11 + len(FLOORS)) + "|")
    for name, program, rule, trash, times in results:
        if program.startswith("callgrind"):
            continue
        elapsed = sorted(r["elapsed_ns"] for r in times)
        median = statistics.median(elapsed)
        ratios = ["%.2f" % (median / floors[key]) if key in floors else "-"
                  for key in ((floor, rule, trash) for floor, column in FLOORS)]
        rss = max(r["maxrss_kib"] for r in times)
        fields = [r["fields"] for r in times]
        calls = "-"
        if all("calls" in f for f in fields):
            calls = "%.2f" % (statistics.median(int(f["calls"]) for f in fields) / bench.args.files)
        growth = "-"
        if all("hwm_after_kib" in f for f in fields):
            growth = "%d" % max(int(f["hwm_after_kib"]) - int(f["hwm_before_kib"]) for f in fields)
        gap = "-"
        if all("ui_longest_gap_ns" in f for f in fields):
            gap = "%.1f" % (max(int(f["ui_longest_gap_ns"]) for f in fields) / 1e6)
        lines.append("| %s | %s%s | %d | %.3f | %.3f | %.3f | %.0f | %s | %s | %.1f | %s | %s |" % (
            RULE_TEXT[rule], name, "" if times[0]["timed_by"] == "program" else " (*)", len(elapsed),
            elapsed[0] / 1e9, median / 1e9, elapsed[-1] / 1e9, bench.args.files / (median / 1e9),
            " | ".join(ratios), calls, rss / 1024, growth, gap))
    best = [(rule, trash, program) for (floor, rule, trash), (median, program) in floor_medians(results).items()
            if floor == PARALLEL]
    if best:
        lines.append("")
        lines.append("The parallel floor (x parallel floor): " + "; ".join(
            "%s, %s: %s threads" % (RULE_TEXT[rule], "Trash" if trash else "permanent", program.rsplit("-", 1)[1])
            for rule, trash, program in best) + " (the lowest median of its rows).")
    counted = [(name, times) for name, program, rule, trash, times in results if program.startswith("callgrind")]
    if counted:
        lines.append("")
        lines.append("| run under callgrind (%s, permanent) | instructions | per file |" % RULE_TEXT["all"])
        lines.append("|---|---|---|")
        for name, times in counted:
            count = int(times[0]["fields"]["instructions"])
            lines.append("| %s | %d | %.0f |" % (name, count, count / bench.args.files))
    return "\n".join(lines)


def verdicts(bench, results):
    """The targets that the rows of this table can answer, each with its figure."""
    median = {}
    memory = {}
    for name, program, rule, trash, times in results:
        if not program.startswith("callgrind"):
            median[(program, trash, rule)] = statistics.median(r["elapsed_ns"] for r in times)
        if rule == "all" and not program.startswith("callgrind"):
            median[(program, trash)] = median[(program, trash, rule)]
            memory[(program, trash)] = max(r["maxrss_kib"] for r in times)
    for (floor, rule, trash), (value, program) in floor_medians(results).items():
        median[(floor, trash, rule)] = value
        if rule == "all":
            median[(floor, trash)] = value
    lines = []

    def verdict(text, value, met):
        lines.append("- %s: %s, %s" % (text, value, "met" if met else "MISSED"))

    def have(*keys):
        return all(key in median for key in keys)

    goals = COLD_GOALS if bench.args.cold else WARM_GOALS
    for rule in RULE_TEXT:
        for trash, what in ((False, "permanent run"), (True, "Trash run")):
            for floor, goal, text in goals:
                if not bench.args.cold:
                    goal = WARM_GOAL_OF.get((rule, trash), goal)
                if have(("vqclean", trash, rule), (floor, trash, rule)):
                    ratio = median[("vqclean", trash, rule)] / median[(floor, trash, rule)]
                    verdict("%s at most %.2f x %s time (%s)" % (what, goal, text, RULE_TEXT[rule]),
                            "%.2f x" % ratio, ratio <= goal)
    if have(("vqclean", False), ("python", False)):
        ratio = median[("python", False)] / median[("vqclean", False)]
        verdict("permanent run faster than the Python script", "Python takes %.2f x as long" % ratio, ratio > 1)
    if have(("vqclean", True), ("trash-put", True)):
        ratio = median[("trash-put", True)] / median[("vqclean", True)]
        verdict("Trash run at least 3 x faster than trash-put", "%.1f x faster" % ratio, ratio >= 3)
    for other, what in (("vqclean-model", "the view (same run without it)"),
                        ("vqclean-none", "the view and the window model (same run with no windows)")):
        if have(("vqclean", False), (other, False)):
            share = 1 - median[(other, False)] / median[("vqclean", False)]
            verdict("at most 5 %% of the run for %s" % what, "%.1f %%" % (share * 100), share <= 0.05)
    if ("vqclean", False) in memory:
        listing = -(-bench.largest // LISTING_STEP) * LISTING_STEP * FOLDER_ENTRY_BYTES
        limit = 2 * listing + (32 << 20)
        peak = memory[("vqclean", False)] * 1024
        verdict("peak memory within twice the largest listing + 32 MiB (%.1f MiB)" % (limit / 2**20),
                "%.1f MiB" % (peak / 2**20), peak <= limit)
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--files", type=int, default=20000)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--reps", type=int, default=3)
    parser.add_argument("--trash-put-reps", type=int, default=1)
    parser.add_argument("--rows", default="", help="comma-separated row names to keep (program:rule:trash|perm)")
    parser.add_argument("--loop-image")
    parser.add_argument("--master-image", help="with --loop-image: write the tree once, into this image, and copy it")
    parser.add_argument("--floor-threads", default="8,16,32,64",
                        help="the parallel floor's numbers of threads, one row each; the best is the parallel floor")
    parser.add_argument("--floor-inode-order", action="store_true",
                        help="every floor visits a folder's entries by inode number")
    parser.add_argument("--alternate", action="store_true", help="the rows take turns, one run each a round")
    parser.add_argument("--label", default="")
    parser.add_argument("--raw", required=True)
    parser.add_argument("--reference", type=int, default=int(time.time()))
    parser.add_argument("--smoke", action="store_true", help="check that every row does the job; no verdicts")
    parser.add_argument("--cold", action="store_true", help="drop the page cache before each run (root)")
    args = parser.parse_args()

    rows = ALL_ROWS
    if not shutil.which("valgrind"):
        log("valgrind is not installed: no instruction counts")
        rows = [r for r in rows if not r[1].startswith("callgrind")]
    if args.rows:
        wanted = set(args.rows.split(","))
        rows = [r for r in rows if "%s:%s:%s" % (r[1], r[2], "trash" if r[3] else "perm") in wanted]
    rows = expand_parallel(rows, [int(n) for n in args.floor_threads.split(",")])
    # The floor of each rule comes first, so that the other rows are checked against its result.
    bench = Bench(args)
    os.makedirs(bench.work, exist_ok=True)
    bench.make_prefix()
    with open(args.raw, "a") as raw:
        results, failures = measure(bench, rows, args.reps, raw)
    bench.unmount()
    print(table(bench, results))
    print()
    summary = "" if args.smoke else verdicts(bench, results)
    if summary:
        print("Targets (medians):")
        print(summary)
        print()
    if failures:
        for name, rule, trash, problems in failures:
            print("FAILED: %s, %s, %s: %s" % (name, rule, "trash" if trash else "permanent", "; ".join(problems)))
        return 1
    if args.smoke:
        print("Smoke run: every row left the tree the floor left; the times of so small a tree mean nothing.")
    return 0


if __name__ == "__main__":
    sys.exit(main())

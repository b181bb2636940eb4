#!/usr/bin/env python3
"""Runs generated interaction sequences through the Linux build (the window model shown by the Qt view) and the
Windows build under Wine (the real controls, driven by real input), each on the same registered folders, and
compares the state each printed after every sequence and what Purge would then take.

    compare.py --linux-build DIR --windows-build DIR [--seed S] [--sequences N] [--check-known] [--keep DIR]

Wine comes from the environment (WINELOADER, WINEARCH, PATH), as scripts/wine-ci sets it, and so does the display
(each Windows runner gets an Xvfb display of its own: real input goes to a whole display). Exit status 0 when every difference is a known
one (KNOWN_DIFFERENCES below) and, with --check-known, every known one occurred; 1 otherwise.
"""
import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import generate  # noqa: E402

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def run(command, env, timeout):
    """Output of a program, through a file (under Wine a service may keep a pipe open after the program ends)."""
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        code = subprocess.run(command, env=env, stdout=out, stderr=err, timeout=timeout).returncode
        out.seek(0)
        err.seek(0)
        text = out.read().decode("utf-8", "replace").replace("\r\n", "\n")
        if code != 0:
            text += f"runner failed ({code}): " + err.read().decode("utf-8", "replace")[-2000:]
        return text


def blocks(text):
    """The runner's output by sequence name: each sequence's lines after its "sequence NAME" line."""
    found, current = {}, None
    for line in text.splitlines():
        if line.startswith("sequence "):
            current = found.setdefault(line[9:], [])
        elif current is not None:
            current.append(line)
    return found


def field(lines, name):
    return next((line for line in lines if line.startswith(name + " ")), None)


def steps_of(sequence):
    return [line for line in sequence if line.split()[0] not in ("sequence", "folders", "end")]


def last_clicked_edit(sequence, kind):
    """Whether a step of the kind ("middle" click, "Return" key) went to an edit box: one clicked last before it."""
    box = None
    for line in steps_of(sequence):
        words = line.split()
        if words[0] in ("click", "dclick") and words[1] == "left":
            box = words[3] if words[2:3] == ["control"] and words[3] in ("1176", "1177") else None
        if kind == "middle" and words[:2] == ["click", "middle"] and words[2:] in (["control", "1176"], ["control", "1177"]):
            return True
        if kind == "Return" and words[:2] == ["key", "Return"] and len(words) == 2 and box == "1177":
            return True
    return False


def typed(sequence, text):
    return any(line == "type " + text for line in steps_of(sequence))


def types_in_the_list_between_other_steps(sequence):
    """Whether characters are typed with other steps between them (a search the timeout may or may not end)."""
    typing = [i for i, line in enumerate(steps_of(sequence))
              if line.startswith("type ") or (line.startswith("key ") and len(line.split()[1]) == 1)]
    return any(b - a > 1 for a, b in zip(typing, typing[1:]))


def differs_only_in(lin, win, names):
    """Whether the two blocks differ, and only in lines starting with the given field names."""
    strip = lambda lines: [line for line in lines if line.split(" ", 1)[0] not in names]
    return lin != win and strip(lin) == strip(win)


# Differences between the builds that the comparison allows, each with why the Linux build does otherwise than Wine
# and how to recognise it: from the sequence's steps, and from the fields of the state that differ (the boxes' texts,
# and what Purge then takes, which reads them). One that no longer occurs fails a run with --check-known.
KNOWN_DIFFERENCES = [
    ("middle button in an age box",
     "Wine's edit control pastes the clipboard at the caret on a middle click, an X11 habit; Windows' edit control "
     "gives the middle button no action, and the Linux build follows Windows",
     lambda seq, lin, win: last_clicked_edit(seq, "middle") and differs_only_in(lin, win, ("months", "purge"))),
    ("Return in the days box",
     "Wine's multiline edit control inserts a line break where Microsoft documents that a box without "
     "ES_AUTOVSCROLL and no room for another line beeps and inserts nothing; the Linux build follows the "
     "documentation, so a digit typed after Return is taken and the days read differ",
     lambda seq, lin, win: last_clicked_edit(seq, "Return") and differs_only_in(lin, win, ("months", "purge"))),
    ("the type-ahead time between the runners' steps",
     "not a difference of the builds: characters typed into the list more than a second apart start a new search, "
     "and each step of the Windows runner waits until the program has handled it (up to 400 ms where a control's own "
     "loop, a drag or a menu, takes the input), where the Linux runner's steps take a few milliseconds; characters "
     "typed with other steps between them may therefore fall within one search on one build and in two on the other",
     lambda seq, lin, win: types_in_the_list_between_other_steps(seq) and
     differs_only_in(lin, win, ("ticks", "selected", "purge"))),
    ("a longer type-ahead search in the list",
     "Wine's list view moves to the next row starting with the first character typed, but the characters typed "
     "after it within the timeout move nothing, though a row starts with them all (\"D:\\D\" leaves D:\\archive "
     "chosen); Microsoft documents an incremental search for the string typed (LVM_GETISEARCHSTRING), which the "
     "Linux build does (D:\\Data)",
     lambda seq, lin, win: typed(seq, "D:\\D") and differs_only_in(lin, win, ("ticks", "selected", "purge"))),
]


def compare(sequence, lin, win, occurred):
    """The differences between the builds on one sequence, as lines; counts the known ones in `occurred`."""
    if lin == win:
        return []
    for name, _, allowed in KNOWN_DIFFERENCES:
        if allowed(sequence, lin, win):
            occurred[name] = occurred.get(name, 0) + 1
            return []
    return [f"linux:   {a}\n    windows: {b}" for a, b in zip(lin + [""] * len(win), win + [""] * len(lin))
            if a != b]


class Windows:
    """A Wine prefix and a display of its own (real input goes to the whole display), with drive D: and the server
    kept up for the whole run."""

    def __init__(self, build, root, drive):
        os.makedirs(root, exist_ok=True)
        self.display, reach = start_display(root)
        self.runner = os.path.join(build, "tests", "windows", "interaction_run.exe")
        self.env = dict(os.environ, WINEPREFIX=os.path.join(root, "wine-prefix"), WINEDEBUG="-all", **reach,
                        WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe=")
        quiet = {"env": self.env, "stdout": subprocess.DEVNULL, "stderr": subprocess.DEVNULL}
        if subprocess.run(["wineboot", "-i"], timeout=300, **quiet).returncode != 0:
            raise SystemExit("wineboot failed")
        os.symlink(drive, os.path.join(self.env["WINEPREFIX"], "dosdevices", "d:"))
        # Without a window manager Wine draws its own frames, the same for every window.
        subprocess.run(["wine", "reg", "add", r"HKCU\Software\Wine\X11 Driver", "/v", "Managed", "/d", "N", "/f"],
                       timeout=60, **quiet)
        subprocess.run(["wineserver", "-w"], timeout=60, **quiet)

    def run(self, sequences, timeout):
        return run(["wine", self.runner, "Z:" + sequences.replace("/", "\\")], self.env, timeout)

    def stop(self):
        subprocess.run(["wineserver", "-k"], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.killpg(self.display.pid, signal.SIGKILL)


def linux_run(build, root, drive, sequences, timeout):
    prefix = os.path.join(root, "linux-prefix")
    os.makedirs(os.path.join(prefix, "dosdevices"), exist_ok=True)
    if not os.path.lexists(os.path.join(prefix, "dosdevices", "d:")):
        os.symlink(drive, os.path.join(prefix, "dosdevices", "d:"))
    env = dict(os.environ, VQ_PREFIX=prefix, QT_QPA_PLATFORM="offscreen")
    return run([os.path.join(build, "tests", "interaction_run"), sequences], env, timeout)


def start_display(root):
    """A display of its own (tools/virtual-display: Xvfb on the display number it picks, with a cookie), kept until
    its process group is killed: the process and the environment that reaches the display."""
    shell = subprocess.Popen([os.path.join(SOURCE, "tools", "virtual-display"), os.path.join(root, "xvfb"),
                              "1280x1024x24", "sh", "-c", 'echo "$DISPLAY $XAUTHORITY"; exec sleep 2147483647'],
                             stdout=subprocess.PIPE, text=True, start_new_session=True)
    display, authority = shell.stdout.readline().split()
    return shell, {"DISPLAY": display, "XAUTHORITY": authority}


def windows_run(build, root, drive, paths, timeout):
    """The Windows build on each shard of the sequences at once, each in a prefix and on a display of its own."""
    sides = [None] * len(paths)
    outputs = [""] * len(paths)

    def one(i):
        try:
            sides[i] = Windows(build, os.path.join(root, f"windows-{i}"), drive)
            outputs[i] = sides[i].run(paths[i], timeout)
        except Exception as error:  # reported as the shard's output, so that its sequences show as not run
            outputs[i] = f"shard {i} failed: {error}"

    threads = [threading.Thread(target=one, args=(i,)) for i in range(len(paths))]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    for side in sides:
        if side:
            side.stop()
    return "\n".join(outputs)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--linux-build", required=True)
    parser.add_argument("--windows-build", required=True)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--sequences", type=int, default=20)
    parser.add_argument("--keep", help="keep the sequences and both builds' outputs here")
    parser.add_argument("--jobs", type=int, default=4, help="Windows runners at once, each with its own display")
    parser.add_argument("--check-known", action="store_true",
                        help="fail when a known difference did not occur (for the fixed seeds of CI)")
    options = parser.parse_args()
    root = os.path.abspath(options.keep or tempfile.mkdtemp(prefix="vq-interactions-"))
    os.makedirs(root, exist_ok=True)
    drive = os.path.join(root, "d")
    for name in generate.FOLDERS:
        os.makedirs(os.path.join(drive, name), exist_ok=True)
    sequences = generate.reported()
    sequences.update({str(seed): generate.sequence(seed) for seed in range(options.seed, options.seed + options.sequences)})
    jobs = max(1, min(options.jobs, len(sequences)))
    paths = [os.path.join(root, f"sequences-{i}.txt") for i in range(jobs)]
    for i, path in enumerate(paths):
        with open(path, "w") as f:
            f.write("\n".join(line for sequence in list(sequences.values())[i::jobs] for line in sequence) + "\n")
    start = time.time()
    timeout = 120 + 20 * len(sequences) // jobs
    with open(os.path.join(root, "sequences.txt"), "w") as f:
        f.write("\n".join(line for sequence in sequences.values() for line in sequence) + "\n")
    outputs = {}
    linux = threading.Thread(target=lambda: outputs.update(linux=linux_run(
        os.path.abspath(options.linux_build), root, drive, os.path.join(root, "sequences.txt"), timeout)))
    linux.start()
    outputs["windows"] = windows_run(os.path.abspath(options.windows_build), root, drive, paths, timeout)
    linux.join()
    for name, text in outputs.items():
        with open(os.path.join(root, name + ".txt"), "w") as f:
            f.write(text)
    lin, win = blocks(outputs["linux"]), blocks(outputs["windows"])
    failed = 0
    occurred = {}
    for name, sequence in sequences.items():
        if name not in lin or name not in win:
            failed += 1
            print(f"sequence {name}: not run by {'the Linux build' if name not in lin else 'the Windows build'}")
            continue
        differences = compare(sequence, lin[name], win[name], occurred)
        if differences:
            failed += 1
            print(f"sequence {name}: {len(differences)} differences")
            for line in steps_of(sequence):
                print("  | " + line)
            for line in differences:
                print("  " + line)
    print(f"{len(generate.REPORTED)} reported sequences and {options.sequences} from seed {options.seed} in "
          f"{time.time() - start:.0f} s: {failed} with differences")
    for name, reason, _ in KNOWN_DIFFERENCES:
        print(f"known difference, in {occurred.get(name, 0)} sequences: {name} ({reason})")
        if options.check_known and name not in occurred:
            print("  did not occur: take it off the list if it is gone for good")
            failed += 1
    if not options.keep:
        shutil.rmtree(root, ignore_errors=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Runs generated scenarios through the Linux build and the Windows build under Wine, each on a fresh copy of
the same tree and product key, and compares what each left: the files and folders on drive D:, what went to
the Trash (original path and content), and the runner's text (the folders loaded, the product key afterwards).

    compare.py --linux-build DIR --windows-build DIR [--seed S] [--scenarios N] [--keep DIR]

Wine comes from the environment (WINELOADER, WINEARCH, PATH), as scripts/wine-ci sets it; the comparison uses
a Wine prefix of its own. Exit status 0 when every difference is a known one (known_differences.txt) and every
known one occurred; 1 otherwise.
"""
import argparse
import hashlib
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import generate  # noqa: E402


def state(drive, trash, spellings):
    """What is left on the drive and in the Trash, as sorted lines; a trashed file's original path is given from
    the drive's root, whichever of the drive folder's `spellings` its Trash entry uses."""
    lines = []
    for folder, dirs, files in os.walk(drive):
        for name in sorted(dirs):
            lines.append("folder " + os.path.relpath(os.path.join(folder, name), drive))
        for name in sorted(files):
            path = os.path.join(folder, name)
            with open(path, "rb") as f:
                digest = hashlib.sha1(f.read()).hexdigest()[:12]
            lines.append(f"file {os.path.relpath(path, drive)} {digest}")
    info = os.path.join(trash, "info")
    for name in sorted(os.listdir(info)) if os.path.isdir(info) else []:
        with open(os.path.join(info, name), encoding="utf-8", errors="replace") as f:
            found = re.search(r"^Path=(.*)$", f.read(), re.M)
        original = urllib.parse.unquote(found.group(1)) if found else "?"
        for spelling in spellings:
            if original.startswith(spelling + "/"):
                original = original[len(spelling) + 1:]
        kept = os.path.join(trash, "files", name[: -len(".trashinfo")])
        digest = "?"
        if os.path.isfile(kept):
            with open(kept, "rb") as f:
                digest = hashlib.sha1(f.read()).hexdigest()[:12]
        lines.append(f"trash {original} {digest}")
    return sorted(lines)


def run(command, env, timeout=120):
    """Exit status, output and errors of a program. Its output goes through files, not pipes: under Wine, a
    service the program starts may keep a pipe open long after the program has ended."""
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        code = subprocess.run(command, env=env, stdout=out, stderr=err, timeout=timeout).returncode
        out.seek(0)
        err.seek(0)
        return code, out.read().decode("utf-8", "replace").replace("\r\n", "\n"), err.read().decode("utf-8", "replace")


class Linux:
    def __init__(self, build):
        self.runner = os.path.join(build, "tests", "scenario_run")
        self.vqreg = os.path.join(build, "tools", "vqreg", "vqreg")
        self.drive = None

    def run(self, folder, side, tz):
        prefix = os.path.join(side, "prefix")
        os.makedirs(os.path.join(prefix, "dosdevices"))
        os.symlink(os.path.join(side, "d"), os.path.join(prefix, "dosdevices", "d:"))
        env = dict(os.environ, VQ_PREFIX=prefix, XDG_DATA_HOME=os.path.join(side, "data"), TZ=tz)
        code, out, err = run([self.vqreg, "import", os.path.join(folder, "key.reg")], env)
        if code != 0:
            return f"vqreg import failed ({code}): {err}"
        code, out, err = run([self.runner, os.path.join(folder, "request.txt")], env)
        return out if code == 0 else f"runner failed ({code}): {err}"


class Windows:
    def __init__(self, build, root):
        self.runner = os.path.join(build, "tests", "windows", "scenario_run.exe")
        self.prefix = os.path.join(root, "wine-prefix")
        self.drive = os.path.join(self.prefix, "dosdevices", "d:")
        self.env = dict(os.environ, WINEPREFIX=self.prefix, WINEDEBUG="-all")
        # One Wine start for all scenarios: the server, and the services the first program starts, stay up
        # between them.
        quiet = {"env": self.env, "stdout": subprocess.DEVNULL, "stderr": subprocess.DEVNULL}
        if subprocess.run(["wineboot", "-i"], timeout=300, **quiet).returncode != 0:
            raise SystemExit("wineboot failed")
        subprocess.run(["wineserver", "-k"], **quiet)
        subprocess.run(["wineserver", "-p"], check=True, **quiet)

    def path(self, unix):
        return "Z:" + unix.replace("/", "\\")

    def run(self, folder, side, tz):
        if os.path.lexists(self.drive):
            os.remove(self.drive)
        os.symlink(os.path.join(side, "d"), self.drive)
        env = dict(self.env, XDG_DATA_HOME=os.path.join(side, "data"), TZ=tz)
        # regedit ends with 1 when the file's first line, which deletes the last scenario's key, finds none;
        # the key it imported shows in the runner's output.
        run(["wine", "regedit", "/s", self.path(os.path.join(folder, "key.reg"))], env)
        code, out, err = run(["wine", self.runner, self.path(os.path.join(folder, "request.txt"))], env)
        return out if code == 0 else f"runner failed ({code}): {err}"


def key_in_any_order(lines):
    """The runner's lines with each key's values, and the keys, in name order."""
    head, keys = [], {}
    current = None
    for line in lines:
        if line.startswith("key "):
            current = keys.setdefault(line.lower(), [line])
        elif current is not None and line.startswith("value "):
            current.append(line)
        else:
            head.append(line)
    return head + [line for name in sorted(keys) for line in [keys[name][0]] + sorted(keys[name][1:])]


# Differences between Windows and Wine that the comparison allows, each with its reason and the way it makes
# both sides' lines alike. One that no longer occurs in a full run is reported, so that the list stays true.
KNOWN_DIFFERENCES = [
    ("value and subkey order",
     "Wine enumerates a key's values by name and its subkeys by their names in lower case; Windows, and the "
     "Linux build, give values in the order they were made (the scenarios keep path values in an order both "
     "agree on, so that the folders load in the same order)",
     key_in_any_order),
]


def compare(scene, root, linux, windows, occurred):
    """The differences between the two builds on one scenario, as lines; counts the known ones in `occurred`."""
    folder = os.path.join(root, f"scenario-{scene['seed']}")
    generate.write(scene, folder)
    results = {}
    for name, build in (("linux", linux), ("windows", windows)):
        side = os.path.join(folder, name)
        os.makedirs(os.path.join(side, "data"))
        generate.materialize(scene["tree"], os.path.join(side, "d"))
        text = build.run(folder, side, scene["tz"])
        with open(os.path.join(side, "output.txt"), "w") as f:
            f.write(text)
        drive = os.path.join(side, "d")
        results[name] = text.splitlines() + state(drive, os.path.join(side, "data", "Trash"), [s for s in (drive, build.drive) if s])
    lin, win = results["linux"], results["windows"]
    for name, _, alike in KNOWN_DIFFERENCES:
        if lin != win:
            lin, win = alike(lin), alike(win)
            if lin == win:
                occurred[name] = occurred.get(name, 0) + 1
    differences = ["linux only: " + line for line in sorted(set(lin) - set(win))]
    differences += ["windows only: " + line for line in sorted(set(win) - set(lin))]
    if lin != win and not differences:
        differences.append("the same lines in another order")
    return differences


def each_scenario(options, root, kind, check):
    """Runs `check` on the scenario of each seed the options give, printing the lines it returns as the scenario's
    `kind` (its differences, its problems); the number of scenarios that had some. Each scenario's folder in `root`
    goes afterwards unless the options keep them."""
    failed = 0
    for seed in range(options.seed, options.seed + options.scenarios):
        lines = check(generate.scenario(seed))
        if lines:
            failed += 1
            print(f"scenario {seed}: {len(lines)} {kind}")
            for line in lines[:20]:
                print("  " + line)
        if not options.keep:
            shutil.rmtree(os.path.join(root, f"scenario-{seed}"), ignore_errors=True)
    return failed


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--linux-build", required=True)
    parser.add_argument("--windows-build", required=True)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--scenarios", type=int, default=20)
    parser.add_argument("--keep", help="keep every scenario's folders here")
    parser.add_argument("--check-known", action="store_true",
                        help="fail when a known difference did not occur (for the fixed seeds of CI)")
    options = parser.parse_args()
    root = options.keep or tempfile.mkdtemp(prefix="vq-scenarios-")
    os.makedirs(root, exist_ok=True)
    linux = Linux(os.path.abspath(options.linux_build))
    windows = Windows(os.path.abspath(options.windows_build), root)
    start = time.time()
    occurred = {}
    failed = each_scenario(options, root, "differences",
                           lambda scene: compare(scene, root, linux, windows, occurred))
    print(f"{options.scenarios} scenarios from seed {options.seed} in {time.time() - start:.0f} s: "
          f"{failed} with differences")
    for name, reason, _ in KNOWN_DIFFERENCES:
        print(f"known difference, in {occurred.get(name, 0)} scenarios: {name} ({reason})")
        if options.check_known and name not in occurred:
            print(f"  did not occur: take it off the list if it is gone for good")
            failed += 1
    if not options.keep:
        subprocess.run(["wineserver", "-k"], env=windows.env)
        shutil.rmtree(root, ignore_errors=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

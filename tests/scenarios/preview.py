#!/usr/bin/env python3
"""The preview is the purge: for each generated scenario, `vqpurge purge --dry-run` and then the real purge with
the same options, on a fresh copy of the scenario's tree and product key. The dry run must leave the files and
folders with their times, the Trash and the product key exactly as they were; the actions it prints must be those
the purge prints; and those must be what left the disk, the Trash and the key, as a comparison of before and after
finds it (not as the program says).

    preview.py --linux-build DIR [--seed S] [--scenarios N] [--keep DIR]
    preview.py --windows-build DIR ...      vqpurge.exe under Wine, in a Wine prefix of its own
    preview.py --write SEED FOLDER DRIVE    writes the scenario into FOLDER and its tree into DRIVE, and prints
                                            the purge's command line, an argument a line (for other tests)

Wine comes from the environment (WINELOADER, WINEARCH, PATH), as scripts/wine-ci sets it. Exit status 0 when every
scenario passed; 1 otherwise.
"""
import argparse
import datetime
import hashlib
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.parse
import zoneinfo

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import compare  # noqa: E402
import generate  # noqa: E402

KEY = r"HKEY_LOCAL_MACHINE\Software\Quorvane\Velmora\Q"
CORRUPTION = "vqpurge: Registry Entries For Velmora Q Corrupted. Please reinstall Velmora Q"
RULES = {"all": ["--all"], "previous": ["--previous"], "notaccessed": ["--not-accessed"],
         "notmodified": ["--not-modified"]}


class Linux:
    """vqpurge of the Linux build, with vqreg for the key, in a prefix of each scenario's own."""
    name = "linux"
    # Folders are read without moving their access times, and header reads keep those of files.
    access_times_kept = True
    # The Trash records the files by their Linux paths.
    drive = None

    @staticmethod
    def comparable(tree):
        return tree

    def __init__(self, build):
        self.vqpurge = os.path.join(build, "tools", "vqpurge", "vqpurge")
        self.vqreg = os.path.join(build, "tools", "vqreg", "vqreg")

    def prepare(self, folder, side, tz):
        prefix = os.path.join(side, "prefix")
        os.makedirs(os.path.join(prefix, "dosdevices"))
        os.symlink(os.path.join(side, "d"), os.path.join(prefix, "dosdevices", "d:"))
        self.env = dict(os.environ, VQ_PREFIX=prefix, XDG_DATA_HOME=os.path.join(side, "data"), TZ=tz)
        code, _, err = compare.run([self.vqreg, "import", os.path.join(folder, "key.reg")], self.env)
        return None if code == 0 else f"vqreg import failed ({code}): {err}"

    def purge(self, arguments):
        return compare.run([self.vqpurge, "purge"] + arguments, self.env)

    def key(self):
        code, out, _ = compare.run([self.vqreg, "export", "HKLM\\Software\\Quorvane\\Velmora\\Q"], self.env)
        return out if code == 0 else ""


class Windows(compare.Windows):
    """vqpurge.exe of the Windows build under Wine, with regedit for the key, in one Wine prefix for all."""
    name = "windows"
    # Wine reads folders and headers as any Linux program does: the kernel moves their access times (see
    # docs/windows.md, "Where Wine differs from Windows"). Its Trash records files through the prefix's drive link
    # (self.drive).
    access_times_kept = False

    @staticmethod
    def comparable(tree):
        """The tree without its access and change times."""
        return {path: entry[:-3] + entry[-2:-1] for path, entry in tree.items()}

    def __init__(self, build, root):
        super().__init__(build, root)
        self.vqpurge = os.path.join(build, "vqpurge.exe")

    def prepare(self, folder, side, tz):
        if os.path.lexists(self.drive):
            os.remove(self.drive)
        os.symlink(os.path.join(side, "d"), self.drive)
        self.env = dict(self.env, XDG_DATA_HOME=os.path.join(side, "data"), TZ=tz)
        self.exported = os.path.join(side, "key.reg")
        compare.run(["wine", "regedit", "/s", self.path(os.path.join(folder, "key.reg"))], self.env)
        return None

    def purge(self, arguments):
        return compare.run(["wine", self.vqpurge, "purge"] + arguments, self.env)

    def key(self):
        if os.path.exists(self.exported):
            os.remove(self.exported)
        compare.run(["wine", "regedit", "/e", self.path(self.exported), KEY], self.env)
        if not os.path.exists(self.exported):
            return ""
        with open(self.exported, "rb") as f:
            data = f.read()
        return data.decode("utf-16" if data[:2] == b"\xff\xfe" else "utf-8", "replace").replace("\r\n", "\n")


def tree_state(folder, state=None):
    """Every file and folder below the folder: its kind, content and times (nanoseconds). Read with O_NOATIME, so
    that looking moves no access time."""
    state = {} if state is None else state
    if not os.path.isdir(folder):
        return state
    descriptor = os.open(folder, os.O_RDONLY | os.O_DIRECTORY | os.O_NOATIME)
    try:
        entries = sorted(entry.name for entry in os.scandir(descriptor))
    finally:
        os.close(descriptor)
    for name in entries:
        path = os.path.join(folder, name)
        info = os.lstat(path)
        times = (info.st_atime_ns, info.st_mtime_ns, info.st_ctime_ns)
        if os.path.isdir(path) and not os.path.islink(path):
            state[path] = ("folder",) + times
            tree_state(path, state)
        else:
            descriptor = os.open(path, os.O_RDONLY | os.O_NOATIME | os.O_NOFOLLOW)
            with os.fdopen(descriptor, "rb") as f:
                state[path] = ("file", hashlib.sha1(f.read()).hexdigest()) + times
    return state


def trash_state(trash):
    """The Trash's records, whole, and the files they keep, by content."""
    state = {}
    for part in ("info", "files"):
        folder = os.path.join(trash, part)
        for name in sorted(os.listdir(folder)) if os.path.isdir(folder) else []:
            path = os.path.join(folder, name)
            with open(path, "rb") as f:
                state[part + "/" + name] = f.read() if part == "info" else hashlib.sha1(f.read()).hexdigest()
    return state


def trashed(state, drive, spelling):
    """What each record of a Trash state says went there: (original path, content digest), the path below the drive
    folder whichever `spelling` of it the record uses."""
    entries = []
    for name, record in state.items():
        if not name.startswith("info/"):
            continue
        found = re.search(rb"^Path=(.*)$", record, re.M)
        kept = "files/" + name[len("info/"):-len(".trashinfo")]
        original = urllib.parse.unquote(found.group(1).decode()) if found else "?"
        if spelling and original.startswith(spelling + "/"):
            original = drive + original[len(spelling):]
        entries.append((original, state.get(kept, "?")))
    return sorted(entries)


def path_values(key):
    """The data of the product key's "Path #" values in an exported key, as a sorted list."""
    values = []
    for line in key.splitlines():
        found = re.match(r'^"Path #[^"]*"="((?:[^"\\]|\\.)*)"$', line)
        if found:
            values.append(re.sub(r"\\(.)", r"\1", found.group(1)))
    return sorted(values)


def on_disk(windows_path, drive, before):
    """The Linux file a Windows path on drive D: named before the run, found as Windows finds names: each
    component ignoring case."""
    path = windows_path[4:] if windows_path.startswith("\\\\?\\") else windows_path
    if path[:2].upper() != "D:":
        return None
    by_lower = {p.lower(): p for p in before}
    found = drive
    for part in re.split(r"[\\/]+", path[2:]):
        if part in ("", "."):
            continue
        found = by_lower.get(os.path.join(found, part).lower())
        if found is None:
            return None
    return found


def command_line(scene):
    """The command line of the scenario's request, without the destination."""
    request = dict(line.split(" ", 1) if " " in line else (line, "") for line in scene["request"].splitlines())
    arguments = list(RULES[request["mode"]])
    if request["mode"] in ("notaccessed", "notmodified"):
        arguments[-1] += "=" + request["count"] + request["unit"]
    # The ticked folders, by their place among the registered folders that exist (those start-up keeps).
    folders = {entry["path"].lower() for entry in scene["tree"] if entry["kind"] == "folder"}
    kept = []
    for written in re.findall(r'^"Path #\d+"="(.*)"\r?$', scene["key"], re.M):
        path = written.replace("\\\\", "\\")
        below = path[4:] if path.startswith("\\\\?\\") else path
        if below[3:].rstrip("\\").replace("\\", "/").lower() in folders:
            kept.append(path)
    for index in map(int, request["tick"].split()):
        if index < len(kept):
            arguments += ["--folder", kept[index]]
    zone = zoneinfo.ZoneInfo(scene["tz"])
    local = datetime.datetime.fromtimestamp(int(request["reference"]), zone)
    arguments += ["--reference", local.strftime("%Y-%m-%dT%H:%M:%S"), "--json"]
    return arguments, request["trash"] == "1"


def printed(out):
    """The actions and the summary a run printed as JSON lines."""
    lines = [json.loads(line) for line in out.splitlines() if line.strip()]
    actions = [line for line in lines if "action" in line]
    summaries = [line["summary"] for line in lines if "summary" in line]
    return actions, summaries[0] if len(summaries) == 1 and "summary" in lines[-1] else None


def check(scene, root, side_of, seen):
    """The problems of one scenario, as lines; counts what it compared in `seen`."""
    folder = os.path.join(root, f"scenario-{scene['seed']}")
    generate.write(scene, folder)
    side = os.path.join(folder, side_of.name)
    drive = os.path.join(side, "d")
    trash = os.path.join(side, "data", "Trash")
    os.makedirs(os.path.join(side, "data"))
    generate.materialize(scene["tree"], drive)
    problem = side_of.prepare(folder, side, scene["tz"])
    if problem:
        return [problem]
    arguments, to_trash = command_line(scene)
    problems = []

    before = (tree_state(drive), trash_state(trash), side_of.key())
    dry_code, dry_out, dry_err = side_of.purge(arguments + ["--dry-run"])
    after_dry = (tree_state(drive), trash_state(trash), side_of.key())
    if not side_of.access_times_kept:
        # The access times are put back for the purge, which moves the change times: both are left out.
        for path, entry in before[0].items():
            os.utime(path, ns=(entry[-3], entry[-2]), follow_symlinks=False)
    tree_before, tree_after_dry = side_of.comparable(before[0]), side_of.comparable(after_dry[0])
    for name, was, now in (("tree", tree_before, tree_after_dry), ("Trash", before[1], after_dry[1]),
                           ("key", before[2], after_dry[2])):
        if was != now and isinstance(was, dict):
            changed = sorted(set(was) ^ set(now)) or sorted(p for p in was if was[p] != now.get(p))
            problems.append(f"the dry run changed the {name}: {changed[:5]}")
        elif was != now:
            problems.append(f"the dry run changed the {name}: {now!r}")

    code, out, err = side_of.purge(arguments + ["--trash" if to_trash else "--permanent"])
    after = (tree_state(drive), trash_state(trash), side_of.key())
    if dry_code != code:
        problems.append(f"exit status {dry_code} for the dry run, {code} for the purge: {dry_err} {err}")
    seen[f"exit {code}"] = seen.get(f"exit {code}", 0) + 1
    if code != 0:
        # Refused before anything was done: one line, nothing printed, nothing changed.
        expected_line = {3: [CORRUPTION], 2: ["vqpurge: No Paths Specified To Clean; see vqpurge --help"]}.get(code)
        for name, o, e in (("dry run", dry_out, dry_err), ("purge", out, err)):
            if o or e.splitlines() != expected_line:
                problems.append(f"the {name} ended with {code}, printing {o!r} and {e!r}")
        if side_of.comparable(after[0]) != tree_before or after[1:] != before[1:]:
            problems.append(f"the refused purge changed something")
        return problems

    dry_actions, dry_summary = printed(dry_out)
    actions, summary = printed(out)
    if dry_summary is None or summary is None:
        return problems + ["no summary as the last line"]
    for action in actions:
        seen[action["action"]] = seen.get(action["action"], 0) + 1
    real_action = "trash" if to_trash else "delete"
    previewed = [dict(a, action=real_action) if a["action"] == "purge" else a for a in dry_actions]
    if previewed != actions:
        missing = [a for a in actions if a not in previewed][:3]
        extra = [a for a in previewed if a not in actions][:3]
        problems.append(f"the dry run's actions differ from the purge's: only the purge {missing}, only the dry "
                        f"run {extra}, or in another order")
    counts = ("files", "bytes", "folders_removed", "folders_unregistered", "failures")
    if [dry_summary[c] for c in counts] != [summary[c] for c in counts] or not dry_summary["dry_run"]:
        problems.append(f"summaries differ: {dry_summary} / {summary}")
    if any(not a["ok"] for a in actions):
        problems.append(f"failed actions: {[a for a in actions if not a['ok']][:3]}")

    # What left, from before and after.
    tree, gone_trash = before[0], after[1]
    gone = sorted(p for p in tree if p not in after[0])
    named = []
    for action in actions:
        if action["action"] in ("trash", "delete", "remove"):
            path = action.get("file") or on_disk(action["path"], drive, tree)
            named.append(path)
            kind = "folder" if action["action"] == "remove" else "file"
            if path not in tree or tree[path][0] != kind:
                problems.append(f"{action['action']} {action['path']} names no {kind} that was there ({path})")
    if sorted(named) != gone:
        problems.append(f"gone but not printed: {sorted(set(gone) - set(named))[:5]}; printed but not gone: "
                        f"{sorted(set(named) - set(gone))[:5]}; or printed twice")
    files_gone = sorted((p, tree[p][1]) for p in gone if tree[p][0] == "file")
    new_trash = {k: v for k, v in gone_trash.items() if k not in before[1]}
    expected_trash = files_gone if to_trash else []
    if trashed(new_trash, drive, side_of.drive) != expected_trash:
        problems.append(f"the Trash holds {trashed(new_trash, drive, side_of.drive)[:3]}, not {expected_trash[:3]}")
    unregistered = sorted(a["path"] for a in actions if a["action"] == "unregister")
    left_key = sorted(path_values(before[2]))
    for value in path_values(after[2]):
        left_key.remove(value) if value in left_key else problems.append(f"a new path value {value}")
    if unregistered != sorted(left_key):
        problems.append(f"unregistered {unregistered}, but the key lost {left_key}")
    if summary["files"] != len(files_gone) or summary["folders_unregistered"] != len(unregistered):
        problems.append(f"the summary {summary} does not count what went")
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    build = parser.add_mutually_exclusive_group(required=True)
    build.add_argument("--linux-build")
    build.add_argument("--windows-build")
    build.add_argument("--write", nargs=3, metavar=("SEED", "FOLDER", "DRIVE"))
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--scenarios", type=int, default=20)
    parser.add_argument("--keep", help="keep every scenario's folders here")
    options = parser.parse_args()
    if options.write:
        scene = generate.scenario(int(options.write[0]))
        generate.write(scene, options.write[1])
        generate.materialize(scene["tree"], options.write[2])
        arguments, to_trash = command_line(scene)
        print("\n".join(arguments[:-1] + ["--trash" if to_trash else "--permanent"]))
        return 0
    root = options.keep or tempfile.mkdtemp(prefix="vq-preview-")
    os.makedirs(root, exist_ok=True)
    if options.linux_build:
        side = Linux(os.path.abspath(options.linux_build))
    else:
        side = Windows(os.path.abspath(options.windows_build), root)
    start = time.time()
    seen = {}
    failed = compare.each_scenario(options, root, "problems", lambda scene: check(scene, root, side, seen))
    print(f"{options.scenarios} scenarios from seed {options.seed} on {side.name} in {time.time() - start:.0f} s: "
          f"{failed} with problems; compared: {', '.join(f'{n} {k}' for k, n in sorted(seen.items()))}")
    if not options.keep:
        if options.windows_build:
            subprocess.run(["wineserver", "-k"], env=side.env)
        shutil.rmtree(root, ignore_errors=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

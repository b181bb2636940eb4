#!/usr/bin/env python3
"""Seeded scenarios for comparing the Linux build with the Windows build: a product key, a tree on drive D:,
a request as the options panel fills it, and a time zone. The same seed always gives the same scenario.

    generate.py SEED OUT-FOLDER     writes key.reg, tree.json, request.txt and tz into OUT-FOLDER
"""
import calendar
import datetime
import json
import os
import random
import sys
import zoneinfo

IDENTIFICATION = "VELMORA-Q DATA"
KEY = r"HKEY_LOCAL_MACHINE\Software\Quorvane\Velmora\Q"
EDITIONS = ["UKOVAEval", "UKOVAProPlus", "UKOVAPro", "UKOVADocs", "UKOVARule", "UKOVABase", "UTESKEval",
            "UTESKDocs", "UTESKBase", "UKOVAQMX_preview", "UKOVADravel", "UTESKPro", "UTESKDravel", "KOVA", "TESK"]
# No daylight saving; northern; southern; a half-hour offset; the United States'.
TIME_ZONES = ["Asia/Tokyo", "Europe/Berlin", "Australia/Sydney", "Asia/Kolkata", "America/New_York"]
# Days whose ends or lengths make cut-offs interesting, in any zone.
SPECIAL_DAYS = ["2024-02-29", "2024-03-01", "2028-03-31", "2023-03-31", "2025-01-31", "2025-05-31", "2025-12-31"]
# The days on which each zone's clocks change, forward and back.
CLOCK_CHANGE_DAYS = {"Europe/Berlin": ["2025-03-30", "2025-10-26", "2024-03-31"],
                     "Australia/Sydney": ["2025-10-05", "2025-04-06"], "America/New_York": ["2024-03-10", "2024-11-03"]}
# The cut-off table's rows, each a reference day with its unit and count: 1 March of a common year and of a leap
# year, 5 March, 10 January, 31 March of a common year and of a leap year, 15 January, 29 February.
CUTOFF_ROWS = [("2025-03-01", "days", 30), ("2025-03-01", "days", 29), ("2024-03-01", "days", 29),
               ("2025-03-05", "days", 5), ("2025-01-10", "days", 12), ("2025-03-31", "months", 1),
               ("2028-03-31", "months", 1), ("2025-01-15", "months", 1), ("2024-02-29", "months", 12)]
MODES = ["all", "previous", "notaccessed", "notmodified"]
AGE_MODES = ["notaccessed", "notmodified"]
HEADER_SIZE = 1524
IDENTIFICATION_OFFSET = 256
VERSION_OFFSET = 768


def any_case(rng, text):
    pick = rng.random()
    if pick < 0.5:
        return text
    if pick < 0.7:
        return text.upper()
    if pick < 0.85:
        return text.lower()
    return "".join(c.upper() if rng.random() < 0.5 else c.lower() for c in text)


def changes_clock(zone_name, day):
    """True when the zone's clocks change on the day ("2025-03-30"): its offset at the day's end is not the one at
    its start."""
    start = datetime.datetime.fromisoformat(day).replace(tzinfo=zoneinfo.ZoneInfo(zone_name))
    return start.utcoffset() != (start + datetime.timedelta(hours=23, minutes=59)).utcoffset()


def months_before(moment, n):
    """The same day and time n months earlier, the day cut to the month's last."""
    month = moment.month - 1 - n
    year = moment.year + month // 12
    month = month % 12 + 1
    return moment.replace(year=year, month=month, day=min(moment.day, calendar.monthrange(year, month)[1]))


def reg_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def product_key(rng):
    """The key's .reg text, the versions of executed editions and of the others, and the folder names."""
    editions = rng.sample(EDITIONS, rng.randint(1, 4))
    shapes = ["{a}.{b}.{c}", "{a}.{b}", "{a}", "{a}.{b}.{c}.{d}", "{a}.{b}.{c}b"]
    executed, others = [], []
    lines = ["REGEDIT4", "", "[-HKEY_LOCAL_MACHINE\\Software\\Quorvane]", "", f"[{KEY}]",
             f'"File Identification"={reg_string(IDENTIFICATION)}']
    names = rng.choice([["Work", "Temp"], ["Work"], ["Cache", "Work", "Temp"]])
    pieces = [any_case(rng, n) for n in names]
    if rng.random() < 0.3:
        pieces.insert(rng.randint(0, len(pieces)), "")  # an empty piece
    lines.append(f'"DFPDirName"={reg_string(";".join(pieces))}')
    sub = []
    for edition in editions:
        version = rng.choice(shapes).format(a=rng.randint(5, 12), b=rng.randint(0, 9), c=rng.randint(0, 20),
                                            d=rng.randint(0, 99))
        ran = rng.random() < 0.7
        (executed if ran else others).append(version)
        sub += ["", f"[{KEY}\\{edition}]", f'"Executed"=dword:{1 if ran else 0:08x}', f'"Version"={reg_string(version)}']
    return lines, sub, names, executed, others


# Ways to write a folder nested in another's named folder (D:\Data\Work\Inner), each one that Windows and Wine
# resolve alike to that folder.
NESTED_SPELLINGS = [
    lambda parts: "D:\\" + "\\".join(parts),
    lambda parts: "d:/" + "/".join(parts),
    lambda parts: "D:\\" + "\\".join(parts) + "\\",
    lambda parts: "D:\\" + "\\".join(parts[:1] + ["."] + parts[1:]),
    lambda parts: "D:\\" + "\\".join(parts[:2] + ["..", parts[1]] + parts[2:]),
    lambda parts: "D:\\" + "\\".join(parts) + ".",
    lambda parts: "D:\\" + "\\\\".join(parts),
    lambda parts: "\\\\?\\D:\\" + "\\".join(parts),
]


def registered_folders(rng, names):
    """Registered paths (as written in the key) and the folders they name (None: missing)."""
    bases = rng.sample(["Data", "Archive\\Old", "Projects", "Shared\\Velmora Q Data", "Work Area"], rng.randint(1, 4))
    paths = []
    for base in bases:
        missing = rng.random() < 0.15
        spelled = "D:\\" + any_case(rng, base) + ("\\" if rng.random() < 0.2 else "")
        if rng.random() < 0.05:
            spelled = "\\\\?\\" + spelled  # the long-path prefix
        paths.append((spelled, None if missing else base))
        if rng.random() < 0.1:
            paths.append((any_case(rng, spelled), None if missing else base))  # a duplicate
    if rng.random() < 0.3:
        # A registered folder below another's named folder, which the walk of that one reaches and must keep.
        parts = rng.choice(bases).split("\\") + [rng.choice(names)] + rng.choice([["Inner"], ["Sub", "Inner"]])
        spelled = rng.choice(NESTED_SPELLINGS)([any_case(rng, part) for part in parts])
        paths.append((spelled, None if rng.random() < 0.15 else "\\".join(parts)))
    rng.shuffle(paths)
    return paths


def header(version, identification=IDENTIFICATION, size=2048):
    data = bytearray(b"x" * size)
    stamp = identification.encode() + b"\0"
    data[IDENTIFICATION_OFFSET:IDENTIFICATION_OFFSET + len(stamp)] = stamp
    stamp = version.encode() + b"\0"
    data[VERSION_OFFSET:VERSION_OFFSET + len(stamp)] = stamp
    return bytes(data[:size])


def file_times(rng, cutoffs, reference):
    """Modification and access times in seconds: near a cut-off, or anywhere in the years around."""
    def one():
        pick = rng.random()
        if pick < 0.6:
            return rng.choice(cutoffs) + rng.choice([-86400, -3601, -3600, -1, 0, 1, 3600, 3601, 86400])
        return reference - rng.randint(-86400 * 3, 86400 * 900)
    return one(), one()


def tree(rng, folders, names, executed, others, cutoffs, reference, links):
    """Entries below drive D: as {"path", "kind", ...}, each folder before what it holds. With `links`, a few data
    files get a second name: a hard link, "kind" "link" with "target" the first name."""
    entries = []
    made = {}  # folder paths folded to lower case: their spelling in the tree
    filled = set()  # the registered folders (folded to lower case) whose trees are made

    def folder(path):
        """Makes the folder and its parents; a folder made before keeps its first spelling, which is returned."""
        spelled = ""
        for part in path.split("/"):
            sub = (spelled + "/" if spelled else "") + part
            if sub.lower() not in made:
                made[sub.lower()] = sub
                entries.append({"path": sub, "kind": "folder"})
            spelled = made[sub.lower()]
        return spelled

    versions = executed + others + ["4.0.0", "99.9"]
    count = 0
    for _, base in folders:
        if base is None or base.lower() in filled:
            continue
        filled.add(base.lower())
        root = folder(base.replace("\\", "/"))
        if rng.random() < 0.2:
            continue  # an empty registered folder
        for name in names + ["Other"]:
            below = root + "/" + any_case(rng, name)
            for depth in range(rng.randint(1, 3)):
                where = below + "".join("/" + any_case(rng, f"sub{d}") for d in range(depth))
                if rng.random() < 0.1:
                    # Long paths near MAX_PATH (260): the drive's "D:\" and this path.
                    room = 255 - len(where) - 3
                    if room > 12:
                        where += "/" + "L" * rng.randint(room - 12, room - 5)
                elif rng.random() < 0.05 and len(below) < 240:
                    # A folder whose path fits MAX_PATH but whose "\*.*" search pattern does not: 256 to 259
                    # characters with the drive's "D:\". It holds an old data file, or nothing.
                    long = folder(below + "/" + "P" * (rng.randint(253, 256) - len(below) - 1))
                    if rng.random() < 0.7:
                        old = reference - 86400 * 400
                        content = header(rng.choice(versions)).hex()
                        entries.append({"path": long + "/old.dat", "kind": "file", "content": content, "mtime": old,
                                        "atime": old})
                where = folder(where)
                for _ in range(rng.randint(0, 4)):
                    count += 1
                    kind = rng.random()
                    mtime, atime = file_times(rng, cutoffs, reference)
                    name = any_case(rng, f"file{count}") + rng.choice([".dat", ".DAT", ".txt", ""])
                    path = where + "/" + name
                    if len(path) + 3 > 259:
                        continue
                    version = rng.choice(versions)
                    if kind < 0.55:
                        content = header(version, size=rng.choice([1524, 2048, 1524, 4096]))
                    elif kind < 0.65:
                        content = header(version, size=1523)
                    elif kind < 0.72:
                        content = header(version, identification=IDENTIFICATION.lower())
                    elif kind < 0.79:
                        content = header(version, identification=IDENTIFICATION[:-1])
                    elif kind < 0.85:
                        content = header(version + ".1")
                    else:
                        content = b"plain text\n" * rng.randint(0, 300)
                    entries.append({"path": path, "kind": "file", "content": content.hex(), "mtime": mtime,
                                    "atime": atime})
    files = [entry["path"] for entry in entries if entry["kind"] == "file"]
    places = sorted(set(made.values()))
    for target in rng.sample(files, min(len(files), rng.randint(1, 3))) if links else []:
        # Beside the first name, or in any folder of the drive: one the walk may reach before or after it.
        where = target.rsplit("/", 1)[0] if rng.random() < 0.5 else rng.choice(places)
        count += 1
        path = where + "/" + any_case(rng, f"link{count}") + rng.choice([".dat", ".DAT"])
        if len(path) + 3 <= 259:
            entries.append({"path": path, "kind": "link", "target": target})
    return entries


def scenario(seed):
    rng = random.Random(seed)
    zone_name = rng.choice(TIME_ZONES)
    zone = zoneinfo.ZoneInfo(zone_name)
    pick = rng.random()
    row = rng.choice(CUTOFF_ROWS) if pick < 0.2 else None
    if row:
        day = row[0]
    elif pick < 0.4 and zone_name in CLOCK_CHANGE_DAYS:
        day = rng.choice(CLOCK_CHANGE_DAYS[zone_name])
    elif pick < 0.75:
        day = rng.choice(SPECIAL_DAYS)
    else:
        # A day of 2025 at random, but none on which another zone's clocks change and this one's do not.
        day = f"2025-{rng.randint(1, 12):02d}-{rng.randint(1, 28):02d}"
        while not changes_clock(zone_name, day) and any(changes_clock(other, day) for other in TIME_ZONES):
            day = f"2025-{rng.randint(1, 12):02d}-{rng.randint(1, 28):02d}"
    clock = rng.choice(["00:00:00", "23:59:59", "12:00:00", "02:30:00", "03:30:00",
                        f"{rng.randint(0, 23):02d}:{rng.randint(0, 59):02d}:{rng.randint(0, 59):02d}"])
    local = datetime.datetime.fromisoformat(f"{day}T{clock}").replace(tzinfo=zone)
    reference = int(local.timestamp())
    mode = rng.choice(AGE_MODES if row else MODES)
    unit = row[1] if row else rng.choice(["months", "days"])
    # As the panel accepts them: 1 to 12 months, 1 to 30 days.
    top = 12 if unit == "months" else 30
    count = row[2] if row else rng.choice([1, 2, top - 1, top, rng.randint(1, top)])
    back = months_before(local, count) if unit == "months" else local - datetime.timedelta(days=count)
    # The cut-off as local time in the zone, and as the program's conversions may read it: with the zone's offset
    # in effect when the program runs, winter's or summer's, instead of the one of that day. Both come from the
    # zone's own rules, so that a seed gives the same scenario in every season.
    naive = back.replace(tzinfo=None)
    offsets = sorted({zone.utcoffset(datetime.datetime(back.year, month, 1)) for month in (1, 7)})
    cutoffs = [int(back.timestamp())] + [int((naive - offset).replace(tzinfo=datetime.timezone.utc).timestamp())
                                         for offset in offsets]

    key, editions, names, executed, others = product_key(rng)
    folders = registered_folders(rng, names)
    # Now and then a key that is not sound: a count one off, or no identification.
    size = len(folders) + (rng.choice([-1, 1]) if rng.random() < 0.08 else 0)
    key.append(f'"Path List Size"=dword:{size:08x}')
    if rng.random() < 0.04:
        key = [line for line in key if not line.startswith('"File Identification"')]
    key += [f'"Path #{i + 1}"={reg_string(path)}' for i, (path, _) in enumerate(folders)]
    # Hard links, but not under "Not accessed": under Wine reading a header moves the access time that the file's
    # names share (Wine ignores the request to keep it), which the Linux build keeps.
    links = mode != "notaccessed" and rng.random() < 0.3
    entries = tree(rng, folders, names, executed, others, cutoffs, reference, links)
    ticked = [i for i in range(len(folders)) if rng.random() < 0.75]
    request = [f"mode {mode}", f"unit {unit}", f"count {count}", f"trash {int(rng.random() < 0.5)}",
               f"reference {reference}", "tick " + " ".join(map(str, ticked))]
    return {"seed": seed, "tz": zone_name, "key": "\r\n".join(key + editions) + "\r\n",
            "request": "\n".join(request) + "\n", "tree": entries}


def write(scene, out):
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, "key.reg"), "w", newline="") as f:
        f.write(scene["key"])
    with open(os.path.join(out, "request.txt"), "w") as f:
        f.write(scene["request"])
    with open(os.path.join(out, "tz"), "w") as f:
        f.write(scene["tz"] + "\n")
    with open(os.path.join(out, "tree.json"), "w") as f:
        json.dump(scene["tree"], f, indent=0)


def materialize(entries, drive):
    """Makes the tree under `drive` (drive D:'s folder), times included."""
    for entry in entries:
        path = os.path.join(drive, entry["path"])
        if entry["kind"] == "folder":
            os.makedirs(path, exist_ok=True)
        elif entry["kind"] == "link":
            os.link(os.path.join(drive, entry["target"]), path)
        else:
            with open(path, "wb") as f:
                f.write(bytes.fromhex(entry["content"]))
            os.utime(path, (entry["atime"], entry["mtime"]))


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    write(scenario(int(sys.argv[1])), sys.argv[2])

#!/usr/bin/env python3
"""The scenario generator: a seed always gives the same scenario, whatever the day it is made on, and the seeds
CI runs (1 to 200) reach every kind of case the comparison is there for.

    generate_test.py            the tests
    generate_test.py --counts   how many of the CI seeds reach each kind of case
"""
import collections
import datetime
import json
import os
import re
import sys
import types
import unittest
import zoneinfo
from unittest import mock

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import generate  # noqa: E402

CI_SEEDS = range(1, 201)


def registered(scene):
    """The registered paths, as the key holds them (the .reg file's escapes undone)."""
    return [re.sub(r'\\(.)', r'\1', line.split("=", 1)[1][1:-1]) for line in scene["key"].splitlines()
            if line.startswith('"Path #')]


def canonical(path):
    """The folder below D: a Windows path names, as the tree spells it folded to lower case ("data/work")."""
    if path.startswith("\\\\?\\"):
        path = path[4:]
    parts = []
    for part in re.split(r"[\\/]+", path[2:] if path[1:2] == ":" else path):
        part = part.rstrip(". ") if part not in (".", "..") else part
        if part == "..":
            parts = parts[:-1]
        elif part not in ("", "."):
            parts.append(part.lower())
    return "/".join(parts)


def spelling(path):
    """How a registered path is written, by what it holds."""
    for name, found in (("prefix", path.startswith("\\\\?\\")), ("slashes", "/" in path), ("detour", "\\..\\" in path),
                        ("dot", "\\.\\" in path), ("doubled", "\\\\" in path[2:]), ("trailing dot", path.endswith(".")),
                        ("trailing backslash", path.endswith("\\"))):
        if found:
            return name
    return "plain"


def changes_clock(zone_name, day):
    """True when the zone's offset at the midnight that ends the day differs from the one at the midnight that
    starts it."""
    zone = zoneinfo.ZoneInfo(zone_name)
    start = datetime.datetime.fromisoformat(day)
    return zone.utcoffset(start) != zone.utcoffset(start + datetime.timedelta(days=1))


def kinds(scene):
    """The kinds of case one scenario reaches."""
    seen = set()
    request = dict(line.split(" ", 1) if " " in line else (line, "") for line in scene["request"].splitlines())
    seen |= {"tz " + scene["tz"], "mode " + request["mode"], "unit " + request["unit"], "trash " + request["trash"]}
    count = int(request["count"])
    top = 12 if request["unit"] == "months" else 30
    assert 1 <= count <= top, f"seed {scene['seed']}: {count} {request['unit']}"
    seen |= {"count low"} if count == 1 else {"count high"} if count == top else set()
    zone = zoneinfo.ZoneInfo(scene["tz"])
    day = datetime.datetime.fromtimestamp(int(request["reference"]), zone).date().isoformat()
    if changes_clock(scene["tz"], day):
        seen.add(f"clock change in {scene['tz']} on {day}")
    for other in generate.TIME_ZONES:
        if changes_clock(other, day) and not changes_clock(scene["tz"], day):
            seen.add(f"a clock change of {other} in {scene['tz']}")
    if request["mode"] in generate.AGE_MODES and (day, request["unit"], count) in generate.CUTOFF_ROWS:
        seen.add(f"row {day} {request['unit']} {count}")
    key = scene["key"]
    seen |= {name for name, found in (("long-path prefix", "\\\\\\\\?\\\\" in key),
                                       ("trailing backslash", '\\\\"\r\n' in key),
                                       ("no identification", '"File Identification"' not in key),
                                       ("empty folder-name piece", ';;' in key or '=";' in key or ';"' in key))
             if found}
    paths = registered(scene)
    folders = {canonical(path) for path in paths}
    if len(folders) < len(paths):
        seen.add("duplicate registration")
    names = re.search(r'"DFPDirName"="([^"]*)"', key).group(1).lower().split(";")
    for path in paths:
        if any(canonical(path).startswith(other + "/" + name + "/") for other in folders for name in names if name):
            seen.add("nested registration, " + spelling(path))
    made = {entry["path"].lower() for entry in scene["tree"] if entry["kind"] == "folder"}
    if folders - made:
        seen.add("missing registered folder")
    for entry in scene["tree"]:
        if entry["kind"] == "folder" and 256 <= len("D:\\" + entry["path"]) <= 259:
            seen.add("pattern beyond MAX_PATH")
        if entry["kind"] == "link":
            beside = entry["path"].rsplit("/", 1)[0] == entry["target"].rsplit("/", 1)[0]
            seen.add("hard link " + ("beside its file" if beside else "in another folder"))
        if entry["kind"] != "file":
            continue
        content = bytes.fromhex(entry["content"])
        if len(content) in (1523, 1524):
            seen.add(f"{len(content)} bytes")
        if generate.IDENTIFICATION.lower().encode() + b"\0" in content:
            seen.add("identification in other case")
        if generate.IDENTIFICATION[:-1].encode() + b"\0" in content:
            seen.add("identification cut short")
        if len(entry["path"]) + 3 >= 240:
            seen.add("path near MAX_PATH")
    return seen


def counts():
    """How many CI seeds reach each kind."""
    counted = collections.Counter()
    for seed in CI_SEEDS:
        counted.update(kinds(generate.scenario(seed)))
    return counted


class Frozen(datetime.datetime):
    """A datetime whose now() is `moment`."""
    moment = None

    @classmethod
    def now(cls, tz=None):
        return cls.moment.astimezone(tz)


class GenerateTest(unittest.TestCase):
    def test_a_seed_gives_the_same_scenario_in_every_season(self):
        made = {}
        for moment in ("2026-01-15T12:00:00+00:00", "2026-07-15T12:00:00+00:00"):
            Frozen.moment = datetime.datetime.fromisoformat(moment)
            frozen = types.SimpleNamespace(datetime=Frozen, timedelta=datetime.timedelta, timezone=datetime.timezone)
            with mock.patch.object(generate, "datetime", frozen):
                made[moment] = [json.dumps(generate.scenario(seed)) for seed in CI_SEEDS]
        january, july = made.values()
        self.assertEqual([seed for seed, a, b in zip(CI_SEEDS, january, july) if a != b], [])
        self.assertNotEqual(json.dumps(generate.scenario(1)), json.dumps(generate.scenario(2)))

    def test_clock_change_days_belong_to_their_zones(self):
        for zone, days in generate.CLOCK_CHANGE_DAYS.items():
            for day in days:
                self.assertTrue(changes_clock(zone, day), f"{zone} {day}")

    def test_the_ci_seeds_reach_every_kind_of_case(self):
        seen = set()
        for seed in CI_SEEDS:
            found = kinds(generate.scenario(seed))
            self.assertEqual({kind for kind in found if kind.startswith("a clock change of")}, set(), f"seed {seed}")
            seen |= found
        expected = ({"tz " + zone for zone in generate.TIME_ZONES} | {"mode " + mode for mode in generate.MODES} |
                    {f"clock change in {zone} on {day}" for zone, days in generate.CLOCK_CHANGE_DAYS.items()
                     for day in days} |
                    {f"row {day} {unit} {count}" for day, unit, count in generate.CUTOFF_ROWS} |
                    {"nested registration, " + name for name in ("plain", "prefix", "slashes", "detour", "dot",
                                                                  "doubled", "trailing dot", "trailing backslash")} |
                    {"unit months", "unit days", "trash 0", "trash 1", "count low", "count high", "long-path prefix",
                     "trailing backslash", "no identification", "empty folder-name piece", "duplicate registration",
                     "missing registered folder", "1523 bytes", "1524 bytes", "identification in other case",
                     "identification cut short", "path near MAX_PATH", "pattern beyond MAX_PATH",
                     "hard link beside its file", "hard link in another folder"})
        self.assertEqual(expected - seen, set())


if __name__ == "__main__":
    if sys.argv[1:] == ["--counts"]:
        for kind, number in sorted(counts().items()):
            print(f"{number:4d}  {kind}")
    else:
        unittest.main()

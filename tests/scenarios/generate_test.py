#!/usr/bin/env python3
"""The scenario generator: a seed always gives the same scenario, and the seeds CI runs (1 to 200) reach every
kind of case the comparison is there for."""
import json
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import generate  # noqa: E402

CI_SEEDS = range(1, 201)


class GenerateTest(unittest.TestCase):
    def test_a_seed_gives_the_same_scenario(self):
        for seed in (1, 77, 200):
            self.assertEqual(json.dumps(generate.scenario(seed)), json.dumps(generate.scenario(seed)))
        self.assertNotEqual(json.dumps(generate.scenario(1)), json.dumps(generate.scenario(2)))

    def test_the_ci_seeds_reach_every_kind_of_case(self):
        seen = set()
        for seed in CI_SEEDS:
            scene = generate.scenario(seed)
            request = dict(line.split(" ", 1) if " " in line else (line, "") for line in scene["request"].splitlines())
            seen |= {"tz " + scene["tz"], "mode " + request["mode"], "unit " + request["unit"],
                     "trash " + request["trash"]}
            count = int(request["count"])
            top = 12 if request["unit"] == "months" else 30
            self.assertTrue(1 <= count <= top, f"seed {seed}: {count} {request['unit']}")
            seen |= {"count low"} if count == 1 else {"count high"} if count == top else set()
            key = scene["key"]
            seen |= {name for name, found in (("long-path prefix", "\\\\\\\\?\\\\" in key),
                                               ("trailing backslash", '\\\\"\r\n' in key),
                                               ("no identification", '"File Identification"' not in key),
                                               ("empty folder-name piece", ';;' in key or '=";' in key or ';"' in key))
                     if found}
            paths = [line.split("=", 1)[1].lower().rstrip("\\\"") for line in key.splitlines() if line.startswith('"Path #')]
            if len(paths) != len(set(paths)):
                seen.add("duplicate registration")
            folders = {e["path"].lower() for e in scene["tree"] if e["kind"] == "folder"}
            for path in paths:
                if path.replace("\\\\", "/").split("d:/", 1)[-1] not in folders:
                    seen.add("missing registered folder")
            for entry in scene["tree"]:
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
        expected = ({"tz " + zone for zone in generate.TIME_ZONES} | {"mode " + mode for mode in generate.MODES} |
                    {"unit months", "unit days", "trash 0", "trash 1", "count low", "count high", "long-path prefix",
                     "trailing backslash", "no identification", "empty folder-name piece", "duplicate registration",
                     "missing registered folder", "1523 bytes", "1524 bytes", "identification in other case",
                     "identification cut short", "path near MAX_PATH"})
        self.assertEqual(expected - seen, set())


if __name__ == "__main__":
    unittest.main()

#!/usr/bin/env python3
"""The interaction generator: a seed always gives the same sequence, and the seeds CI runs reach every kind of step
and target the comparison is there for."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import generate  # noqa: E402

CI_SEEDS = range(1, 301)


class GenerateTest(unittest.TestCase):
    def test_a_seed_gives_the_same_sequence(self):
        for seed in (1, 77, 300):
            self.assertEqual(generate.sequence(seed), generate.sequence(seed))
        self.assertNotEqual(generate.sequence(1), generate.sequence(2))

    def test_the_ci_seeds_reach_every_kind_of_step(self):
        seen = set()
        for seed in CI_SEEDS:
            lines = generate.sequence(seed)
            folders = lines[1].split()[1:]
            self.assertTrue(2 <= len(folders) <= 40, f"seed {seed}")
            seen.add(f"folders {len(folders)}")
            for line in lines[2:-1]:
                words = line.split()
                seen.add(words[0])
                if words[0] == "key":
                    seen.add("key " + words[1])
                    seen |= {"held " + held for held in words[2:]}
                    self.assertFalse("alt" in words and words[1] in ("F4", "Space"), line)
                if words[0] in ("click", "dclick"):
                    seen.add(f"{words[0]} {words[1]}")
                    seen.add("target " + words[2])
                    self.assertFalse(words[1] == "left" and words[2:] in (["control", "1195"], ["control", "1000"]), line)
            for i, line in enumerate(lines):
                if line.startswith("click right control 117") and line.split()[-1] in ("1176", "1177"):
                    self.assertEqual(lines[i + 1], "key Escape", f"seed {seed}: the edit box's menu is closed")
        for wanted in ["folders 2", "folders 40", "type", "paste", "wheel", "wait", "key Return", "key PageDown",
                       "key F4", "key d", "held ctrl", "held shift", "held alt", "click left", "click right",
                       "click middle", "dclick left", "dclick right", "target row", "target list", "target arrow",
                       "target item", "target panel", "target status", "target control"]:
            self.assertIn(wanted, seen)


if __name__ == "__main__":
    unittest.main()

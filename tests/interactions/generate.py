#!/usr/bin/env python3
"""Seeded sequences of what a person does with the window, for comparing the Linux build with the Windows build: a
list of registered folders (2 to 40) and a few to a few dozen keys, clicks, double-clicks, wheel turns and pastes.
The same seed always gives the same sequence. Both builds' runners (interaction_run) read the text this writes:

    folders D:\\archive D:\\Data ...     the registered folders, one path value each
    key NAME [ctrl] [shift] [alt]      a key pressed and released with the modifiers held
    type TEXT                          characters typed (letters, digits, ':', '\\', space)
    click|dclick BUTTON TARGET         a click or a double-click of left, right or middle
    wheel NOTCHES TARGET               the wheel turned over a target (positive: away from the person)
    paste TEXT                         TEXT put on the clipboard, then Ctrl+V
    wait                               a pause longer than the double-click and type-ahead times

A target is "control ID" (its middle), "row N tick" or "row N text" (a list row's tick box or text), "list empty"
(the bottom of the list's client area), "arrow up|down ID" (the arrows beside edit box ID), "item N" (an item of the
combo box's open list; skipped while it is closed), "panel empty" (a spot of the panel without a control) or
"status" (the status bar). A line "end" closes each sequence; after it the runner prints the window's state and
what Purge would then take.

    generate.py SEED [COUNT]     prints COUNT sequences from SEED on
"""
import random
import sys

# Registered folders: the two of the example key first, then names that share first letters in either case, so
# that type-ahead has several rows to choose from.
FOLDERS = ["archive", "Data", "Daten", "backup", "Beta", "cache", "Cold", "docs", "Delta", "echo", "Export", "files",
           "Field", "gamma", "Gallery", "home", "Hotel", "india", "Import", "jobs", "Juliet", "kilo", "Keep", "lima",
           "Logs", "media", "Mike", "notes", "November", "oscar", "Old", "papa", "Projects", "quebec", "Queue", "romeo",
           "Reports", "sierra", "Spool", "tango"]

# Keys a person presses here. Alt+F4 and Alt+Space belong to the frame (closing, the system menu) and a lone Alt
# or F10 to the menu bar: the Linux frame is the window manager's, so they are left out.
KEYS = (["Space", "Return", "Escape", "Tab", "Up", "Down", "Left", "Right", "Home", "End", "PageUp", "PageDown", "F4",
         "Delete", "BackSpace"] + list("adkpsz") + list("0123456789"))
MODIFIERS = [["ctrl"], ["shift"], ["alt"], ["ctrl", "shift"]]
TYPED = ["d", "D", "a", "2", "25", "5", "7", "13", "0", "D:\\D", "da", "b", "dd", "1"]
PASTED = ["5", " 5", "ab", "12", "3 ", "0", "123", "7"]
# Controls to click, by id: the rule's radio buttons, the combo box, the age boxes, their labels, the progress bar,
# Stop (disabled while idle). A left click on Purge or Close starts the purge or ends the program: the sequence ends
# with the first, and leaves out the second; their other buttons are in.
CLICKED = [1091, 1002, 1092, 1089, 1090, 1172, 1176, 1177, 1179, 1180, 1178, 4, 1005]
OTHER_BUTTONS = [1195, 1000]
EDIT_BOXES = [1176, 1177]


def target(rng, folders, left):
    pick = rng.random()
    if pick < 0.35:
        row = rng.randrange(min(len(folders), 8)) if rng.random() < 0.8 else rng.randrange(len(folders))
        return f"row {row} {rng.choice(['tick', 'text'])}"
    if pick < 0.42:
        return "list empty"
    if pick < 0.5:
        return f"arrow {rng.choice(['up', 'down'])} {rng.choice(EDIT_BOXES)}"
    if pick < 0.55:
        return f"item {rng.randrange(2)}"
    if pick < 0.6:
        return rng.choice(["panel empty", "status"])
    ids = CLICKED + ([] if left else OTHER_BUTTONS)
    return f"control {rng.choice(ids)}"


def step(rng, folders):
    """One step, or two where the first calls for the second (a right click on an edit box opens its menu: Escape
    closes it)."""
    pick = rng.random()
    if pick < 0.38:
        name = rng.choice(KEYS)
        held = rng.choice(MODIFIERS) if rng.random() < 0.15 else []
        if "alt" in held and name in ("Space", "F4"):
            held = []
        return [" ".join(["key", name] + held)]
    if pick < 0.48:
        return ["type " + rng.choice(TYPED)]
    if pick < 0.8:
        button = rng.choices(["left", "right", "middle"], [6, 3, 1.5])[0]
        where = target(rng, folders, button == "left")
        kind = "dclick" if rng.random() < 0.15 else "click"
        steps = [f"{kind} {button} {where}"]
        if button == "right" and where.startswith("control") and int(where.split()[1]) in EDIT_BOXES:
            steps.append("key Escape")
        return steps
    if pick < 0.9:
        notches = rng.choice([-3, -2, -1, -1, 1, 1, 2, 3])
        return [f"wheel {notches} {target(rng, folders, True)}"]
    if pick < 0.97:
        return ["paste " + rng.choice(PASTED)]
    return ["wait"]


# Interactions people reported as purging other folders or by another rule on the two builds, run before the
# generated ones each time: each starts fresh with the folders ticked.
REPORTED = {
    "typed-d": ("D:\\archive D:\\Data", ["click left list empty", "key d", "key Space"]),
    "typed-path": ("D:\\archive D:\\Data", ["click left list empty", "type D:\\D", "key Space"]),
    "typed-d-d-from-end": ("D:\\archive D:\\Data", ["click left list empty", "key End", "key d", "key d", "key Space"]),
    "right-click-row": ("D:\\archive D:\\Data", ["click right row 1 text", "key Escape", "key Space"]),
    "return-in-days": ("D:\\archive D:\\Data", ["click left control 1092", "click left control 1090", "click left control 1177",
                                                 "key End", "key BackSpace", "type 2", "key Return", "type 5"]),
    "wheel-over-months": ("D:\\archive D:\\Data", ["click left control 1092", "click left control 1172", "key Escape",
                                                    "wheel -1 control 1176"]),
    "page-down-40": (" ".join("D:\\" + name for name in FOLDERS),
                     ["click left row 0 text", "key Down", "key PageDown", "key Space", "key PageDown", "key Space"]),
    "wheel-over-arrows": ("D:\\archive D:\\Data", ["click left control 1092", "wheel 2 arrow up 1176"]),
    "paste-end-backspace": ("D:\\archive D:\\Data", ["click left control 1092", "click left control 1176", "key End",
                                                      "key BackSpace", "paste  5", "key End", "key BackSpace", "type 3"]),
    "middle-click-months": ("D:\\archive D:\\Data", ["click left control 1092", "click left control 1176", "key End",
                                                      "paste 5", "key BackSpace", "click middle control 1176"]),
}


def reported():
    """The reported interactions, as sequences."""
    return {name: ["sequence " + name, "folders " + folders] + steps + ["end"]
            for name, (folders, steps) in REPORTED.items()}


def sequence(seed):
    """The lines of one sequence."""
    rng = random.Random(seed)
    count = 2 if rng.random() < 0.4 else rng.choice([3, 5, 8, 12, 20, 40, rng.randint(2, 40)])
    names = FOLDERS[:2] + rng.sample(FOLDERS[2:], count - 2) if rng.random() < 0.5 else rng.sample(FOLDERS, count)
    folders = ["D:\\" + name for name in names]
    rng.shuffle(folders)  # the key's order; the list sorts them
    lines = ["sequence %d" % seed, "folders " + " ".join(folders)]
    wanted = rng.choice([3, 5, 8, 12, 20, 30])
    while len(lines) - 2 < wanted:
        lines += step(rng, folders)
    return lines + ["end"]


def main():
    seed = int(sys.argv[1]) if len(sys.argv) > 1 else 1
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 1
    for each in range(seed, seed + count):
        print("\n".join(sequence(each)))


if __name__ == "__main__":
    main()

#!/usr/bin/python3
# Reads and uses vqclean's accessibility tree over AT-SPI, as a screen reader does: for the tests and for
# people checking what a screen reader hears. Needs the session's D-Bus and Debian's python3-pyatspi.
#
#   accessibility.py tree [SECONDS]        every object under the program: role|name|states|actions, indented
#   accessibility.py press ROLE NAME [SECONDS]   the first object with that role and name does its first
#                                                action (Press, or Toggle for a list row)
# Each waits up to SECONDS (default 30) for the program, or for the object, to be there; exit status 1 if not.
import sys
import time

import pyatspi

STATES = [("checked", pyatspi.STATE_CHECKED), ("enabled", pyatspi.STATE_SENSITIVE),
          ("editable", pyatspi.STATE_EDITABLE)]


def program():
    for application in pyatspi.Registry.getDesktop(0):
        if application is not None and application.name == "vqclean" and application.childCount > 0:
            return application
    return None


def actions(node):
    try:
        action = node.queryAction()
    except NotImplementedError:
        return []
    return [action.getName(i) for i in range(action.nActions)]


def line(node):
    states = node.getState()
    shown = [name for name, state in STATES if states.contains(state)]
    return "%s|%s|%s|%s" % (node.getRoleName(), node.name, ",".join(shown), ",".join(actions(node)))


def walk(node, depth, out):
    out.append("  " * depth + line(node))
    for child in node:
        if child is not None:
            walk(child, depth + 1, out)


def find(node, role, name):
    if node.getRoleName() == role and node.name == name:
        return node
    for child in node:
        found = find(child, role, name) if child is not None else None
        if found is not None:
            return found
    return None


def until(seconds, look):
    deadline = time.monotonic() + seconds
    while True:
        found = look()
        if found is not None or time.monotonic() > deadline:
            return found
        time.sleep(0.1)


def main(arguments):
    if arguments[:1] == ["tree"]:
        application = until(float(arguments[1]) if len(arguments) > 1 else 30, program)
        if application is None:
            return 1
        out = []
        walk(application, 0, out)
        print("\n".join(out))
        return 0
    if arguments[:1] == ["press"] and len(arguments) in (3, 4):
        role, name = arguments[1], arguments[2]
        seconds = float(arguments[3]) if len(arguments) > 3 else 30

        def target():
            application = program()
            node = find(application, role, name) if application is not None else None
            return node if node is not None and actions(node) else None

        node = until(seconds, target)
        if node is None:
            return 1
        node.queryAction().doAction(0)
        return 0
    sys.stderr.write("usage: accessibility.py tree [SECONDS] | press ROLE NAME [SECONDS]\n")
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

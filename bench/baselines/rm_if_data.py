#!/usr/bin/python3
# The per-file check of the find baseline: deletes each named file whose header carries the identification.
import os
import sys

for path in sys.argv[1:]:
    try:
        with open(path, "rb") as f:
            header = f.read(1524)
        if len(header) == 1524 and header[256:768].split(b"\0", 1)[0] == b"VELMORA-Q DATA":
            os.unlink(path)
    except OSError:
        pass

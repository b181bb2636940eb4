#!/bin/sh
# What a user would write instead: find for the candidates (regular files of at least 1524 bytes), a
# per-file header check that deletes data files, then the folders left empty.
#   find_purge.sh FOLDER...
set -e
here=$(dirname "$0")
find "$@" -type f -size +1523c -exec /usr/bin/python3 "$here/rm_if_data.py" {} +
find "$@" -depth -type d -empty -delete

#!/bin/bash
# Refuses terminal commands that start with rm; everything else may run.
input=$(cat)
if printf '%s' "$input" | grep -Eq '"command":"rm( |")'; then
  echo "rm is not allowed in this project; move files to trash/ instead." >&2
  exit 2
fi
exit 0

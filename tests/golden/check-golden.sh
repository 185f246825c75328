#!/bin/sh
# Runs the renderer for every "# args" line of the golden file and compares
# its hash lines with the lines that follow.
# Usage: check-golden.sh FILE RENDERER [WRAPPED...]
# RENDERER may be a wrapper (cmake/wine-run.sh) followed by the program it
# runs; carriage returns in the output are dropped.
golden=$1
shift
status=0
expected=$(mktemp)
actual=$(mktemp)
raw=$(mktemp)
trap 'rm -f "$expected" "$actual" "$raw"' EXIT
grep '^# ' "$golden" | sed 's/^# //' | while read -r args; do
  awk -v a="# $args" '$0 == a {on = 1; next} /^# / {on = 0} on' "$golden" > "$expected"
  # shellcheck disable=SC2086
  "$@" $args --hash > "$raw" || { echo "renderer failed: $args"; exit 1; }
  tr -d '\r' < "$raw" > "$actual"
  if ! cmp -s "$expected" "$actual"; then
    echo "hash lines differ for: $args"
    diff "$expected" "$actual" | head -5
    exit 1
  fi
  echo "ok: $args ($(wc -l < "$actual") lines)"
done || status=1
exit $status

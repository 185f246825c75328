#!/bin/sh
# Runs the renderer for every "# args" line of the golden file and compares
# its hash lines with the lines that follow. Usage: check-golden.sh RENDERER FILE
renderer=$1
golden=$2
status=0
expected=$(mktemp)
actual=$(mktemp)
trap 'rm -f "$expected" "$actual"' EXIT
grep '^# ' "$golden" | sed 's/^# //' | while read -r args; do
  awk -v a="# $args" '$0 == a {on = 1; next} /^# / {on = 0} on' "$golden" > "$expected"
  # shellcheck disable=SC2086
  "$renderer" $args --hash > "$actual" || { echo "renderer failed: $args"; exit 1; }
  if ! cmp -s "$expected" "$actual"; then
    echo "hash lines differ for: $args"
    diff "$expected" "$actual" | head -5
    exit 1
  fi
done || status=1
exit $status

#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a bounded time.
# Usage: run.sh BUILD_DIR [SECONDS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=${1:?build dir}
seconds=${2:-20}
CXX=clang++ cmake -S "$here" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$out" >/dev/null
status=0
for target in "$out"/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  work=$(mktemp -d)
  corpus="$work/corpus"
  mkdir -p "$corpus"
  [ -d "$here/seeds/$name" ] && cp "$here/seeds/$name"/* "$corpus"/ 2>/dev/null || true
  echo "== $name for ${seconds}s"
  # TMPDIR: the targets' private directories go with $work.
  if (cd "$work" && TMPDIR="$work" "$target" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
        -print_final_stats=1 "$corpus" >"$work/log" 2>&1); then
    grep -E 'stat::number_of_executed_units|Done' "$work/log" | tail -2
  else
    echo "FAILED: $name"; tail -40 "$work/log"; status=1
  fi
  rm -rf "$work"
done
exit $status

#!/usr/bin/env bash
# Builds QUOX for speed (build-bench) and measures it against less in 80 x 25
# pseudo-terminals, and once more with 24-bit colour; prints the tables of
# medians. Arguments go to the driver (--runs N, --dump,
# --only quox|less|truecolour, --quiet-ms MS).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUOX_TESTS=OFF >/dev/null
if ! log=$(cmake --build build-bench 2>&1); then
  echo "$log" >&2
  exit 1
fi
exec /usr/bin/python3 bench/termbench.py --build build-bench "$@"

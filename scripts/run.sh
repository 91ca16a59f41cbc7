#!/usr/bin/env bash
# Builds QUOX and starts it on the bundled sample data (build/QUOX.OVL).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build
cd build
exec ./quox

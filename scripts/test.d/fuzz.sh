#!/usr/bin/env bash
# The fuzz harnesses, briefly: every committed seed and regression input, then a fixed number of mutations
# with a fixed seed (deterministic; longer runs: scripts/fuzz SECONDS).
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
exec bash "$ROOT/scripts/fuzz" --runs "${FUZZ_RUNS:-20000}"

#!/usr/bin/env bash
# The Windows host: cross-compiles tavrinapp_ostra.exe, its engine layer and component DLLs with
# mingw-w64, then runs its tests under wine on a virtual display (CTest in the host's build folder).
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
cd "$ROOT"

bash scripts/install-deps host

BUILD="$ROOT/build-host"
cmake -S host -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$ROOT/host/cmake/mingw-w64-x86_64.cmake" >/dev/null
cmake --build "$BUILD" -j"$(nproc)"

export WINEPREFIX="$BUILD/wineprefix" WINEDEBUG=-all
mkdir -p "$WINEPREFIX"
# One wine server for the whole run keeps each program start short; a large screen for the DPI table.
xvfb-run -a -s "-screen 0 3000x2000x24" bash -c '
  wineserver -p
  status=0
  # Prefix set-up (once) and wine services start here, away from the test programs output pipes.
  ctest --test-dir "$1" -R "^host/wine_prefix$" --output-on-failure >/dev/null || status=1
  ctest --test-dir "$1" --output-on-failure || status=1
  wineserver -k || true
  exit $status' _ "$BUILD"

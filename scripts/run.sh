#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program on the bundled
# sample database (or on the files given as arguments).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
BUILD_DIR=${BUILD_DIR:-build}
if [ ! -x "$BUILD_DIR/bin/tessary" ]; then
    echo "The program $BUILD_DIR/bin/tessary was not built: see the build output above." >&2
    exit 1
fi
if [ $# -eq 0 ]; then
    # The bundled sample, made afresh from its SQL when that is newer; a
    # failed build leaves no half-made file behind.
    sample="$BUILD_DIR/sample.sqlite"
    if [ ! -f "$sample" ] || [ sample/sample.sql -nt "$sample" ]; then
        rm -f "$sample.new"
        sqlite3 -bail "$sample.new" < sample/sample.sql
        mv -f "$sample.new" "$sample"
    fi
    set -- "$PWD/$sample"
fi
exec "$BUILD_DIR/bin/tessary" "$@"

#!/bin/sh
# Builds and runs every test: a release build (gcc), one under AddressSanitizer
# and UndefinedBehaviorSanitizer (clang), then the fuzz targets for a few seconds
# each (tools/fuzz runs them for longer). All three run whatever fails, and the
# end names each one that failed. First installs the Debian packages that are
# missing (tools/install-deps lists them before it installs them).
set -u
cd "$(dirname "$0")"
tools/install-deps tests || exit 1
export ZOR_REQUIRE_ORACLES=1
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
failed=""
for preset in release sanitize fuzz; do
    cmake --workflow --preset "$preset" || failed="$failed $preset"
done
if [ -n "$failed" ]; then
    echo "test.sh: failed:$failed" >&2
    exit 1
fi
echo "test.sh: release, sanitize and fuzz passed"

#!/bin/sh
# Builds and runs every test: a release build, then one under AddressSanitizer and
# UndefinedBehaviorSanitizer, then the fuzz targets for a few seconds each
# (tools/fuzz runs them for longer). First installs the Debian packages that are
# missing (tools/install-deps lists them before it installs them).
set -eu
cd "$(dirname "$0")"
tools/install-deps
export ZOR_REQUIRE_ORACLES=1
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
cmake --workflow --preset release
cmake --workflow --preset sanitize
cmake --workflow --preset fuzz

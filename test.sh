#!/bin/sh
# Builds and runs every test: a release build, then one under AddressSanitizer and
# UndefinedBehaviorSanitizer.
set -eu
cd "$(dirname "$0")"
tools/install-deps
export ZOR_REQUIRE_ORACLES=1
cmake --workflow --preset release
cmake --workflow --preset sanitize

#!/bin/sh
# Builds zorraw, draws the sample screenshots and converts the first one to PCX.
# First installs the Debian packages that are missing (tools/install-deps lists
# them before it installs them).
set -eu
cd "$(dirname "$0")"
tools/install-deps
cmake --preset release -DZOR_TESTS=OFF >/dev/null
cmake --build --preset release -j"$(nproc)" --target zorraw zorrawm zorsample
mkdir -p samples
build/release/zorsample samples 3
cd samples
# zorraw ends with status 1 on success, as DOS batch files expect.
status=0
../build/release/zorraw pic001 /c || status=$?
[ "$status" -eq 1 ] || exit 1
echo
echo "PCX written to samples/pic001.pcx (log in samples/zorraw.log)"
echo "To browse, show and convert the samples interactively: cd samples && ../build/release/zorrawm"

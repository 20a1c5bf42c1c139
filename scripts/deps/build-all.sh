#!/usr/bin/env bash
# Builds every cross-compiled dependency for one architecture (i686 or x86_64)
# that is not cached yet, and prints their prefixes separated by semicolons,
# ready for CMake.
#   build-all.sh ARCH [TESTS]
# TESTS is ON (the default) or OFF: a build tree without the tests does not
# need googletest, which is then left out.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
export KESTRANO_DEPS_ARCH=${1:?architecture: i686 or x86_64}
with_tests=${2:-ON}
: "${KESTRANO_DEPS_DIR:=$HOME/.cache/kestrano-deps}"
export KESTRANO_DEPS_DIR
mkdir -p "$KESTRANO_DEPS_DIR"

prefixes=()
deps=(lzma-sdk protobuf curl jsoncpp jansson zlib pugixml)
[ "$with_tests" = OFF ] || deps=(googletest "${deps[@]}")
for dep in "${deps[@]}"; do
    start=$(date +%s)
    prefix=$("$here/$dep.sh")
    echo "dependency $dep ($KESTRANO_DEPS_ARCH): $prefix ($(( $(date +%s) - start )) s)" >&2
    prefixes+=("$prefix")
done
(IFS=';'; echo "${prefixes[*]}")

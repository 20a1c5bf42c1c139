#!/usr/bin/env bash
# Builds every cross-compiled dependency for one architecture (i686 or x86_64)
# that is not cached yet, and prints their prefixes separated by semicolons,
# ready for CMake.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
export KESTRANO_DEPS_ARCH=${1:?architecture: i686 or x86_64}
: "${KESTRANO_DEPS_DIR:=$HOME/.cache/kestrano-deps}"
export KESTRANO_DEPS_DIR
mkdir -p "$KESTRANO_DEPS_DIR"

prefixes=()
for dep in googletest lzma-sdk protobuf curl jsoncpp jansson zlib pugixml; do
    start=$(date +%s)
    prefix=$("$here/$dep.sh")
    echo "dependency $dep ($KESTRANO_DEPS_ARCH): $prefix ($(( $(date +%s) - start )) s)" >&2
    prefixes+=("$prefix")
done
(IFS=';'; echo "${prefixes[*]}")

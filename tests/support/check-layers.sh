#!/usr/bin/env bash
# The project's layers, checked on its sources: the foundation includes only
# itself; the toolkit, the reporting and the payload libraries include the
# foundation and themselves; the two programs include any library but not each
# other. Inside the setup program the installation procedure (setup/install)
# knows nothing of the installer window (setup/window).
#   check-layers.sh SOURCE_ROOT
set -uo pipefail
root=${1:?source root}
cd "$root" || exit 2

failures=0
# check FOLDER ALLOWED_PREFIXES...: every quoted include of the form
# "name/..." in FOLDER must start with one of the allowed prefixes.
check() {
    local folder=$1
    shift
    [ -d "$folder" ] || return 0
    local allowed="$*"
    while IFS= read -r line; do
        local file=${line%%:*}
        local included
        included=$(sed -n 's/.*#include "\([^"]*\)".*/\1/p' <<<"${line#*:}")
        case $included in */*) ;; *) continue ;; esac
        local prefix=${included%%/*}
        local ok=0
        for a in $allowed; do [ "$prefix" = "$a" ] && ok=1; done
        if [ $ok = 0 ]; then
            echo "$file includes \"$included\", outside its layer ($folder may include: $allowed)"
            failures=$((failures + 1))
        fi
    done < <(grep -rn --include='*.h' --include='*.cpp' --include='*.c' '#include "' "$folder")
}

check foundation foundation
check skinui foundation skinui
check reporting foundation reporting
check payload foundation payload
check setup/install foundation reporting payload install
check setup foundation skinui reporting payload install window
check uninstall foundation skinui
if [ $failures -gt 0 ]; then
    echo "$failures include(s) cross the layers"
    exit 1
fi
echo "layers hold"

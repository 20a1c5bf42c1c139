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
# What both programs rely on of the client is written once, in
# foundation/client_contract.h: no other source of the programs spells its
# registry keys, its data folder or its desktop link.
contract=foundation/include/foundation/client_contract.h
for literal in 'CurrentVersion\\Uninstall\\Kestrano' 'App Paths\\' 'CurrentVersion\\Run\\Kestrano' \
               'Classes\\Kestrano' 'L"KestranoData"' 'L"Kestrano.lnk"'; do
    while IFS= read -r line; do
        [ -n "$line" ] || continue
        echo "$line: names what $contract holds"
        failures=$((failures + 1))
    done < <(grep -rnF --include='*.h' --include='*.cpp' "$literal" foundation setup uninstall reporting payload |
             grep -v "^$contract:" | grep -v 'ShortcutNames k[A-Za-z]*Names = ')
done
if [ $failures -gt 0 ]; then
    echo "$failures place(s) break the layers or the client contract"
    exit 1
fi
echo "layers hold"

#!/usr/bin/env bash
# usage: check_image.sh OBJDUMP DLL     Checks what the library exports and imports, and that it has its sections.
set -euo pipefail
headers=$("$1" -p -h "$2")

expect() {
    [[ $2 == "$3" ]] || { echo "$1: found '$2' instead of '$3'" >&2; exit 1; }
}

expect exports "$(sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/s/.*\] \(\w*\)$/\1/p' <<<"$headers" | grep -vx Table | xargs)" \
    "DllCanUnloadNow DllGetClassObject"
expect imports "$(sed -n 's/.*DLL Name: //p' <<<"$headers" | tr A-Z a-z | sort | xargs)" \
    "bcrypt.dll kernel32.dll msvcrt.dll ole32.dll qel_src.dll rtworkq.dll shlwapi.dll"
expect sections "$(awk '$2 ~ /^RT_/ { print $2 }' <<<"$headers" | sort | xargs)" "RT_CODE RT_CONST RT_DATA"

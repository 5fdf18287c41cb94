#!/usr/bin/env bash
# check_binaries.sh <bin folder> <kolvanelz.h>: checks the Windows build.
#   - kolvanelz.dll exports exactly the functions that kolvanelz.h declares,
#     by their plain names;
#   - cui_kolvanelz.exe is a console program that imports exactly
#     decompress, compressed_size and compress from kolvanelz.dll;
#   - kolvanelz_rom.dll exports exactly the functions that kolvanelz_rom.h
#     (rom/include, found from kolvanelz.h's folder) declares;
#   - none needs a DLL beyond ours and the system's own (the compiler's
#     runtime is linked in);
#   - both version resources, as Windows reads them (version_info.exe under
#     $KOLVANELZ_WINE, default wine), carry the agreed numbers and texts.
# Prints one line per check; exit status 1 when any fails.
set -euo pipefail

bin=${1:?usage: check_binaries.sh <bin folder> <kolvanelz.h>}
header=${2:?usage: check_binaries.sh <bin folder> <kolvanelz.h>}
objdump=${OBJDUMP:-x86_64-w64-mingw32-objdump}
read -r -a wine <<<"${KOLVANELZ_WINE:-wine}"

failures=0
check() {  # check <what> <expected> <actual>
    if [[ "$2" == "$3" ]]; then
        echo "ok:   $1"
    else
        echo "FAIL: $1"
        diff <(echo "$2") <(echo "$3") | sed 's/^/      /' || true
        failures=$((failures + 1))
    fi
}

exports() {  # the export table's names, sorted
    "$objdump" -p "$1" | awk '/^\[Ordinal\/Name Pointer\] Table/ { on = 1; next }
                              on && /^[ \t]*$/ { on = 0 }
                              on { print $NF }' | LC_ALL=C sort
}

imports() {  # "dll:function" per imported function, the DLL name in lower case, sorted
    "$objdump" -p "$1" | awk '/DLL Name:/ { dll = tolower($NF); next }
                              /Hint\/Ord Member-Name/ { on = 1; next }
                              on && /^[ \t]*$/ { on = 0 }
                              on { print dll ":" $NF }' | LC_ALL=C sort
}

foreign_dlls() {  # imported DLLs that are neither ours nor the system's
    imports "$1" | cut -d: -f1 | LC_ALL=C sort -u |
        grep -v -E '^(kolvanelz\.dll|kolvanelz_rom\.dll|kernel32\.dll|msvcrt\.dll|ucrtbase\.dll|api-ms-win-[a-z0-9.-]+\.dll)$' || true
}

version_resource() {  # the lines of version_info.exe, without the console's CR
    "${wine[@]}" "$bin/version_info.exe" "$1" | tr -d '\r'
}

dll=$bin/kolvanelz.dll
exe=$bin/cui_kolvanelz.exe

declared=$(grep -o 'KOLVANELZ_CALL [a-z_]*(' "$header" | sed 's/KOLVANELZ_CALL //; s/($//' | LC_ALL=C sort)
check "kolvanelz.h declares the three original functions" \
    "$(printf '%s\n' compress compressed_size decompress)" \
    "$(grep -x -E 'compress|compressed_size|decompress' <<<"$declared")"
check "kolvanelz.dll exports exactly the functions of kolvanelz.h" "$declared" "$(exports "$dll")"
check "kolvanelz.dll needs no runtime DLL" "" "$(foreign_dlls "$dll")"

rom_dll=$bin/kolvanelz_rom.dll
rom_header=$(dirname "$header")/../../rom/include/kolvanelz_rom.h
rom_declared=$(grep '^KOLVANELZ_ROM_API' "$rom_header" | grep -o 'kolvanelz_rom_[a-z0-9_]*(' | sed 's/($//' |
    LC_ALL=C sort)
check "kolvanelz_rom.dll exports exactly the functions of kolvanelz_rom.h" "$rom_declared" "$(exports "$rom_dll")"
check "kolvanelz_rom.dll needs no runtime DLL" "" "$(foreign_dlls "$rom_dll")"

check "cui_kolvanelz.exe is a console program" "(Windows CUI)" \
    "$("$objdump" -p "$exe" | awk '/^Subsystem/ { print $3, $4 }')"
check "cui_kolvanelz.exe imports exactly decompress, compressed_size and compress from kolvanelz.dll" \
    "$(printf 'kolvanelz.dll:%s\n' compress compressed_size decompress)" \
    "$(imports "$exe" | grep '^kolvanelz\.dll:' || true)"
check "cui_kolvanelz.exe needs no runtime DLL" "" "$(foreign_dlls "$exe")"

check "version resource of kolvanelz.dll" "file_version=1.1.0.0
product_version=1.1.0.0
FileDescription=Kolvane LZ Compression
FileVersion=1.1.0.0
ProductVersion=1.1.0.0" "$(version_resource "$dll")"
check "version resource of cui_kolvanelz.exe" "file_version=1.0.0.0
product_version=1.0.0.0
FileDescription=Kolvane LZ Tool
FileVersion=1.0.0.0
ProductVersion=1.0.0.0" "$(version_resource "$exe")"

if ((failures > 0)); then
    echo "$failures check(s) of the Windows binaries failed"
    exit 1
fi

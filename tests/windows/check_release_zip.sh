#!/usr/bin/env bash
# check_release_zip.sh <mingw build folder> <its bin folder>: the release zip
# (cmake --build --preset mingw --target package) as a user takes it:
# unpacked into a fresh folder, it holds the DLL, its import library and the
# static library, both headers, README.md, LICENSE and every program of the
# build (not the test helpers); the programs run from the unpacked folder
# under wine ($KOLVANELZ_WINE, default wine, in the caller's prefix), and a
# C program built against the unpacked headers and libraries runs too, with
# the DLL and statically.
set -euo pipefail
build=${1:?usage: check_release_zip.sh <mingw build folder> <bin folder>}
bin=${2:?usage: check_release_zip.sh <mingw build folder> <bin folder>}
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
read -r -a wine <<<"${KOLVANELZ_WINE:-wine}"
cc=${KOLVANELZ_MINGW_CC:-x86_64-w64-mingw32-gcc-posix}

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

version=$(sed -n 's/^#define KOLVANELZ_VERSION_STRING "\(.*\)"$/\1/p' "$source_dir/codec/include/kolvanelz.h")
zip=$build/kolvanelz-$version-win64.zip
[[ -f $zip ]] || fail "$zip was not made"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unzip -q "$zip" -d "$work"
top=$work/kolvanelz-$version-win64
for file in README.md LICENSE bin/kolvanelz.dll bin/kolvanelz_rom.dll lib/libkolvanelz.dll.a lib/libkolvanelz.a \
    include/kolvanelz.h include/kolvanelz.hpp include/kolvanelz_rom.h lib/cmake/kolvanelz/kolvanelzConfig.cmake; do
    [[ -f $top/$file ]] || fail "$file missing from the zip"
done
for program in "$bin"/*.exe; do
    name=$(basename "$program")
    case $name in hold_file.exe | version_info.exe) continue ;; esac
    [[ -f $top/bin/$name ]] || fail "$name missing from the zip"
done
for helper in hold_file.exe version_info.exe; do
    [[ ! -e $top/bin/$helper ]] || fail "the test helper $helper is in the zip"
done

# The tool from the unpacked folder unpacks the bundled sample's block.
cp "$source_dir/samples/kolvane_sample.bin" "$work/"
(cd "$work" && "${wine[@]}" "$top/bin/cui_kolvanelz.exe" kolvane_sample.bin 1000 >/dev/null)
cmp "$work/kolvane_sample.1000.bin" "$source_dir/samples/sample_text.txt" || fail "cui_kolvanelz.exe unpacked wrongly"
if [[ -f $top/bin/kolvanelz.exe ]]; then
    "${wine[@]}" "$top/bin/kolvanelz.exe" --help >/dev/null || fail "kolvanelz.exe --help"
fi

# A program built against the zip alone: with the DLL (beside it in bin/)
# and with the static library.
consumer=$source_dir/tests/install/consumer/consumer.c
"$cc" "$consumer" -I"$top/include" -L"$top/lib" -lkolvanelz.dll -o "$top/bin/consumer_dll.exe"
"$cc" "$consumer" -DKOLVANELZ_STATIC -I"$top/include" "$top/lib/libkolvanelz.a" -static -lstdc++ \
    -o "$work/consumer_static.exe"
"${wine[@]}" "$top/bin/consumer_dll.exe" | tr -d '\r' | grep -qx 'round trip ok' || fail "consumer with the DLL"
"${wine[@]}" "$work/consumer_static.exe" | tr -d '\r' | grep -qx 'round trip ok' || fail "consumer, static"
echo "ok:   the release zip holds and runs the DLL, the programs and a program built against it"

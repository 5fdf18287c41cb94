#!/usr/bin/env bash
# Builds the default preset's two programs and runs them on the bundled
# sample (samples/kolvane_sample.bin, one packed block at offset 1000
# hexadecimal), in a temporary folder:
#   - the console tool: unpacks the block, then packs the unpacked file again;
#   - kolvanelz, as a ROM hacker uses it: scans the ROM, unpacks every block
#     into a folder, edits the text, puts it back into a copy of the ROM and
#     shows the result, then makes a patch of the edit when the program has
#     the `patch` command (and applies it when it has `apply`).
set -euo pipefail
cd "$(dirname "$0")/.."

# The demo needs only the build's packages: no Windows toolchain, bindings'
# tools or CI checks unless asked for.
KOLVANELZ_WINDOWS=${KOLVANELZ_WINDOWS:-0} KOLVANELZ_BINDINGS=${KOLVANELZ_BINDINGS:-0} \
    KOLVANELZ_CI_CHECKS=${KOLVANELZ_CI_CHECKS:-0} scripts/install-deps.sh
cmake --preset default
# Only the programs: the demo needs neither the tests nor the benchmarks.
cmake --build --preset default --target cui_kolvanelz kolvanelz_cli

programs=$PWD/build/default
cui_kolvanelz() { "$programs/tool/cui_kolvanelz" "$@"; }
kolvanelz() { "$programs/cli/kolvanelz" "$@"; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp samples/kolvane_sample.bin "$work/"
cd "$work"

show() {  # show COMMAND...: prints the command as typed, then runs it
    echo
    echo "== $*"
    "$@"
}

echo
echo "==== the console tool, cui_kolvanelz"
show cui_kolvanelz kolvane_sample.bin 1000
show cui_kolvanelz kolvane_sample.1000.bin
echo
echo "== files written"
ls -l
echo
echo "== the unpacked block, kolvane_sample.1000.bin (first lines)"
head -n 4 kolvane_sample.1000.bin

echo
echo "==== the scriptable tool, kolvanelz: one edit of a ROM"
cp kolvane_sample.bin game.bin
show kolvanelz scan game.bin
show kolvanelz unpack game.bin --all -d blocks
show ls blocks
echo
echo "== the edit: sed -i 's/We sail at first light/We sail at dawn/' blocks/001000.bin"
sed -i 's/We sail at first light/We sail at dawn/' blocks/001000.bin
show kolvanelz insert game.bin --all -d blocks -o game_edited.bin
show kolvanelz scan game_edited.bin
echo
echo "== kolvanelz unpack game_edited.bin 1000 -o - | head -n 2"
kolvanelz unpack game_edited.bin 1000 -o - | head -n 2

# A translation is shipped as a patch of the original ROM; the commands
# that make and apply one are used when this build has them.
commands=$(kolvanelz --help | sed -n '/^Subcommands:/,/^$/s/^  \([a-z][a-z0-9-]*\) .*/\1/p')
if grep -qx patch <<< "$commands"; then
    show kolvanelz patch game.bin game_edited.bin -o game_edited.bps
    show ls -l game_edited.bps
    if grep -qx apply <<< "$commands"; then
        show kolvanelz apply game.bin game_edited.bps -o game_patched.bin
        cmp game_patched.bin game_edited.bin
        echo "game_patched.bin is game_edited.bin, byte for byte"
    fi
else
    echo
    echo "== (this kolvanelz has no patch command: the patch step is left out)"
fi

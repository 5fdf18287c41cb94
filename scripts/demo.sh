#!/usr/bin/env bash
# Builds the default preset's two programs and runs them on the bundled
# samples, in a temporary folder:
#   - the console tool on samples/kolvane_sample.bin (one packed block at
#     offset 1000 hexadecimal): unpacks the block, then packs the unpacked
#     file again;
#   - kolvanelz, as a ROM hacker uses it: on the same sample it scans the
#     ROM, unpacks every block into a folder, edits the text, puts it back
#     into a copy of the ROM, shows the result, and makes and applies a BPS
#     patch of the edit; on samples/kolvane_md_sample.bin (a Mega Drive ROM
#     with pointers and free space) a translated scene that no longer fits
#     moves to the free space with its pointers, shipped as a BPS patch
#     made straight from the base ROM (insert --patch).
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
cp samples/kolvane_sample.bin samples/kolvane_md_sample.bin "$work/"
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

# A translation is shipped as a patch of the original ROM.
show kolvanelz patch game.bin game_edited.bin -o game_edited.bps
show ls -l game_edited.bps
show kolvanelz apply game.bin game_edited.bps -o game_patched.bin
cmp game_patched.bin game_edited.bin
echo "game_patched.bin is game_edited.bin, byte for byte"

echo
echo "==== kolvanelz: a translated scene that grows, moved with its pointers, shipped as a BPS patch"
cp kolvane_md_sample.bin base.bin
show kolvanelz scan base.bin
show kolvanelz unpack base.bin --all -d work
echo
echo "== the translation of scene 2, work/002354.bin"
cat > work/002354.bin <<'EOF'
[SCENE 02] LE PUITS
TOVA: Alors c'est toi, le naufrage que la mer nous a rendu ce matin.
TOVA: La route de la capitale passe par le Bois Gris, a l'est du village.
TOVA: Personne ne marche dans le Bois Gris la nuit. Pas meme les gardes du roi.
ARIN: Alors j'y marcherai de jour, et sans m'arreter.
TOVA: Prends cette lampe. Dans le Bois Gris, le jour est bien court.
*ARIN a recu la LAMPE.*
EOF
cat work/002354.bin
echo
echo "== kolvanelz insert base.bin 2354 work/002354.bin -o hack.bin   (refused: it no longer fits)"
if kolvanelz insert base.bin 2354 work/002354.bin -o hack.bin; then
    echo "demo: the longer scene was expected not to fit" >&2
    exit 1
fi
show kolvanelz free base.bin
show kolvanelz refs base.bin 2354
show kolvanelz insert base.bin 2354 work/002354.bin --relocate --free 18000-1FFFF \
    --pointer 230 --pointer 1004 --patch hack.bps
show ls -l hack.bps
show kolvanelz apply base.bin hack.bps -o hack.bin
show kolvanelz scan hack.bin
echo
echo "== kolvanelz unpack hack.bin 18000 -o - | head -n 2"
kolvanelz unpack hack.bin 18000 -o - | head -n 2

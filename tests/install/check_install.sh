#!/usr/bin/env bash
# Installs the build into a temporary prefix, moves the tree elsewhere (the
# package files must not depend on where it was installed), then builds a
# program against it through find_package and through pkg-config.
set -euo pipefail
build_dir=$1
consumer=$(cd "$(dirname "$0")/consumer" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$build_dir" --prefix "$work/installed" > /dev/null
mv "$work/installed" "$work/moved"
prefix=$work/moved
libdir=$(dirname "$(find "$prefix" -name 'libkolvanelz.so.1' | head -n 1)")

cmake -S "$consumer" -B "$work/build" -DCMAKE_PREFIX_PATH="$prefix" > /dev/null
cmake --build "$work/build" > /dev/null
LD_LIBRARY_PATH=$libdir "$work/build/consumer"

export PKG_CONFIG_PATH=$libdir/pkgconfig
cc "$consumer/consumer.c" $(pkg-config --cflags --libs kolvanelz) -o "$work/consumer_pc"
LD_LIBRARY_PATH=$libdir "$work/consumer_pc"

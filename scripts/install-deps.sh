#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, when missing.
# Safe to run again: it installs nothing that is already there.
set -euo pipefail

packages=(
  cmake g++ make pkg-config          # build
  zlib1g-dev                         # kolvanelz_rom: the CRC32 of BPS patches (and the benchmarks' yardstick)
  libgtest-dev libgmock-dev          # tests
  libbenchmark-dev liblz4-dev libdeflate-dev hyperfine  # benchmarks (lz4, libdeflate and zlib only as yardsticks)
  clang-format                       # style
  libcli11-dev nlohmann-json3-dev    # kolvanelz: command line and JSON (header-only)
  libpng-dev                         # kolvanelz tiles: PNG
  help2man                           # kolvanelz(1), the manual page, from kolvanelz --help
)
if [[ "${KOLVANELZ_BINDINGS:-1}" == 1 ]]; then
  packages+=(python3-dev python3-venv python3-pip python3-setuptools python3-wheel python3-pytest mypy  # Python binding
             emscripten node-typescript chromium                                                       # wasm, example page
             node-pako)  # the wasm build's CRC-32 of BPS patches: zlib's, as pako ports it
  command -v npm >/dev/null || packages+=(nodejs npm)
fi
if [[ "${KOLVANELZ_CI_CHECKS:-1}" == 1 ]]; then
  packages+=(clang-14 libclang-rt-14-dev llvm-14)  # fuzz targets (libFuzzer), symbolized reports
fi
if [[ "${KOLVANELZ_WINDOWS:-1}" == 1 ]]; then
  packages+=(g++-mingw-w64-x86-64-posix mingw-w64-tools binutils-mingw-w64-x86-64 wine wine64 unzip
             libz-mingw-w64-dev)  # zlib for the Windows kolvanelz_rom.dll, linked in
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]} == 0)); then exit 0; fi

echo "installing: ${missing[*]}"
sudo_cmd=()
if [[ $(id -u) != 0 ]]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"

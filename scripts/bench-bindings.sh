#!/usr/bin/env bash
# The bindings' benchmarks, side by side with the C library in one run: the
# Python module and the WebAssembly build in Node against the native calls
# they wrap, on six 64 KiB inputs, and Python threads packing at once.
# Prints the README's tables.
#
# The C side links the very libkolvanelz.so.2 that the installed Python
# module loads (a Release build), so both sides run the same machine code.
set -euo pipefail
cd "$(dirname "$0")/.."
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

/usr/bin/python3 -m venv --system-site-packages "$work/venv"
"$work/venv/bin/python" -m pip install --quiet --no-index --no-build-isolation ./bindings/python
library_dir=$("$work/venv/bin/python" -c 'import kolvanelz, os; print(os.path.dirname(kolvanelz.__file__))')
for kind in program library; do
  flags=(-o "$work/native_timing")
  [[ $kind == library ]] && flags=(-DNATIVE_TIMING_LIBRARY -shared -fPIC -fvisibility=hidden -o "$work/native_timing.so")
  cc -std=c11 -O2 -Wall -Wextra -Werror -I codec/include bindings/bench/native_timing.c "${flags[@]}" \
    -L "$library_dir" -l:libkolvanelz.so.2 -Wl,-rpath,"$library_dir"
done
(cd bindings/js && npm run --silent build >/dev/null)

"$work/venv/bin/python" bindings/bench/inputs.py "$work/inputs"
inputs=("$work"/inputs/{code,text,tiles,random,one_byte,two_letters})
echo "Python $("$work/venv/bin/python" -c 'import sys; print(sys.version.split()[0])'):"
"$work/venv/bin/python" bindings/bench/bench_python.py "$work/native_timing.so" "${inputs[@]}"
echo
echo "Node $(node --version), WebAssembly:"
node bindings/bench/bench_wasm.mjs "$work/native_timing" "${inputs[@]}"

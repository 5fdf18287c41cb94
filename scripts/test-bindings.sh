#!/usr/bin/env bash
# Tests the Python and JavaScript bindings and the example web page, as a new
# user would meet them:
#   - Python: Debian's python3 (not another python3 that may come first on the
#     PATH), the module installed offline into a fresh venv that sees Debian's
#     pytest, then its tests run from outside the source folder;
#   - JavaScript: npm run build (emscripten), npm test with the native
#     library's bytes to compare with, then npm pack and the tarball installed
#     into an empty project, imported from there and its declarations checked
#     by tsc;
#   - the example page, driven in headless Chromium, with a screenshot
#     (build/bindings/page.png).
# Needs the native build of the `ci` preset (KOLVANELZ_NATIVE_BUILD=build/<name>
# names another), which scripts/test.sh makes first.
set -euo pipefail
export NPM_CONFIG_UPDATE_NOTIFIER=false NPM_CONFIG_FUND=false NPM_CONFIG_AUDIT=false
cd "$(dirname "$0")/.."
repo=$PWD
native_build=${KOLVANELZ_NATIVE_BUILD:-build/ci}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "== Python binding"
/usr/bin/python3 -m venv --system-site-packages "$work/venv"
"$work/venv/bin/python" -m pip install --quiet --no-index --no-build-isolation ./bindings/python
# The scan's blocks are compared with the scriptable tool's JSON where it is built.
tool="$repo/$native_build/cli/kolvanelz"
[[ -x $tool ]] && export KOLVANELZ_TOOL=$tool
(cd "$work" && "$work/venv/bin/python" -m pytest -q -p no:cacheprovider "$repo/bindings/python/tests" &&
  "$work/venv/bin/python" -m mypy --strict --warn-unused-ignores --no-incremental --cache-dir=/dev/null \
    "$repo/bindings/python/tests/typing_check.py")

echo "== JavaScript binding"
cc -std=c11 -Wall -Wextra -Werror -O2 -I codec/include bindings/js/test/native_pack.c \
  -L "$native_build/codec" -lkolvanelz -Wl,-rpath,"$repo/$native_build/codec" -o "$work/native_pack"
# The editing tests compare with the scriptable tool where it is built (KOLVANELZ_TOOL, set above).
(cd bindings/js && npm run --silent build && KOLVANELZ_NATIVE_PACK="$work/native_pack" npm test)
(cd bindings/js && npm pack --silent --pack-destination "$work" >/dev/null)
# The tarball carries the licence that its package.json names.
tar -xzf "$work"/kolvanelz-*.tgz -C "$work" package/LICENSE package/package.json
cmp -s "$work/package/LICENSE" LICENSE || { echo "the npm tarball does not carry LICENSE" >&2; exit 1; }
node -e 'if (require(process.argv[1]).license !== "MIT") process.exit(1)' "$work/package/package.json" ||
  { echo "the npm package's license is not MIT" >&2; exit 1; }
mkdir "$work/consumer"
(cd "$work/consumer" && npm init -y >/dev/null && npm install --silent --offline --no-audit --no-fund "$work"/kolvanelz-*.tgz &&
  node --input-type=module -e '
    import { applyPatch, compress, decompress, makePatch, version } from "kolvanelz";
    const data = new TextEncoder().encode("installed from the tarball ".repeat(20));
    if (decompress(compress(data)).join() !== data.join()) throw new Error("round trip failed");
    const edited = data.map((byte, i) => (i === 7 ? byte ^ 1 : byte));
    if (applyPatch(data, makePatch(data, edited)).join() !== edited.join()) throw new Error("BPS patch failed");
    console.log(`kolvanelz ${version} from the packed tarball: round trip and BPS patch ok`);' &&
  cp "$repo/bindings/js/test/consumer_types.mts" . &&
  tsc --noEmit --strict --module nodenext --moduleResolution nodenext --target es2022 consumer_types.mts &&
  echo "its TypeScript declarations: ok")

if [[ -f examples/web/test/page.test.mjs ]]; then
  echo "== Example page"
  mkdir -p build/bindings  # the screenshot stays there to be looked at
  KOLVANELZ_SCREENSHOT=${KOLVANELZ_SCREENSHOT:-$repo/build/bindings/page.png} node --test examples/web/test/page.test.mjs
fi

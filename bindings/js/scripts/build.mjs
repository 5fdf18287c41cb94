// build.mjs - builds the package's WebAssembly module from the repository's
// library sources (the codec, codec/src, and the ROM-editing library,
// rom/src) and embeds it in dist/wasm_binary.js.
//
// The compiler is Debian's emscripten (em++), making a standalone module: no
// JavaScript glue, only two imports that index.js provides. The library
// catches std::bad_alloc where a pack falls back to a way that needs less
// memory, so the module keeps C++ exceptions, as WebAssembly exception
// handling (-fwasm-exceptions), which Node 17+ and every current browser
// run: the growth of the module's memory can fail like any allocation.
//
// The module is embedded as base64 rather than fetched, so that the package
// works alike in Node, in a browser, from a bundler and from file:// pages.
//
// The ROM library takes the CRC-32 of BPS patches from zlib, which this
// build has no copy of: its crc32() is an import of the module (see
// wasm/zlib/zlib.h), given by zlib's own CRC-32 as pako ports it, copied
// with its notice into dist/zlib_crc32.js (pako: Debian's node-pako, or an
// npm install of it).
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { delimiter, dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const packageDir = join(here, '..');
const sourceDir = process.env.KOLVANELZ_SOURCE_DIR ?? join(packageDir, '..', '..');
const codec = join(sourceDir, 'codec');
const rom = join(sourceDir, 'rom');
const wasmDir = join(packageDir, 'wasm');

// What index.js calls; nothing else is exported.
const exported = [
  'kolvanelz_version', 'kolvanelz_error_text', 'kolvanelz_compress_bound',
  'kolvanelz_alloc_compressor', 'kolvanelz_compressor_compress', 'kolvanelz_compressor_compress_optimal',
  'kolvanelz_decompress_bounded', 'kolvanelz_compressed_size_bounded', 'kolvanelz_unpacked_size', 'kolvanelz_scan',
  'malloc', 'free',
  // The ROM-editing library, and the layout of its structs in this build.
  'kolvanelz_rom_version', 'kolvanelz_rom_bytes_free',
  'kolvanelz_rom_block_at', 'kolvanelz_rom_is_mega_drive', 'kolvanelz_rom_mega_drive_read',
  'kolvanelz_rom_mega_drive_update', 'kolvanelz_rom_find_free', 'kolvanelz_rom_ref_context_name',
  'kolvanelz_rom_find_refs', 'kolvanelz_rom_put_blocks', 'kolvanelz_rom_put_result_free',
  'kolvanelz_rom_make_patch', 'kolvanelz_rom_patch_format', 'kolvanelz_rom_apply_patch',
  'kolvanelz_rom_palette_from_words', 'kolvanelz_rom_palette_grey', 'kolvanelz_rom_tile_sheet_size',
  'kolvanelz_rom_render_tiles', 'kolvanelz_rom_render_tiles_rgba', 'kolvanelz_rom_tiles_from_indices',
  'kolvanelz_rom_indices_from_rgb',
  'kolvanelz_js_struct_layout',
];
// The imports index.js provides; a module that asks for more fails the build.
const provided = new Set([
  'env.emscripten_notify_memory_growth', 'wasi_snapshot_preview1.proc_exit', 'zlib.crc32',
]);

const cppIn = (folder) => readdirSync(folder)
  .filter((name) => name.endsWith('.cpp'))
  .map((name) => join(folder, name));
const sources = [...cppIn(join(codec, 'src')), ...cppIn(join(rom, 'src')), join(wasmDir, 'struct_layout.cpp')];
const buildDir = join(packageDir, 'build');
const wasmPath = join(buildDir, 'kolvanelz.wasm');
mkdirSync(buildDir, { recursive: true });

const compile = (args) => {
  try {
    execFileSync('em++', args, { stdio: 'inherit' });
  } catch (error) {
    if (error.code === 'ENOENT') {
      throw new Error('em++ not found: the build needs emscripten (Debian: apt-get install emscripten)');
    }
    throw error;
  }
};
compile([
  '-O3', '-std=c++20', '-fwasm-exceptions',
  '-include', join(wasmDir, 'libcxx_compat.hpp'),
  '-I', join(codec, 'include'), '-I', join(codec, 'src'), '-I', join(rom, 'include'), '-I', join(rom, 'src'),
  '-I', join(wasmDir, 'zlib'),
  '-DKOLVANELZ_BUILDING', '-DKOLVANELZ_ROM_BUILDING',
  ...sources,
  '--no-entry', '-sSTANDALONE_WASM', '-sALLOW_MEMORY_GROWTH', '-sMAXIMUM_MEMORY=4GB',
  // crc32 is left to the import; the check of the imports below still
  // refuses any other symbol that would be left undefined.
  '-sERROR_ON_UNDEFINED_SYMBOLS=0',
  `-sEXPORTED_FUNCTIONS=${exported.map((name) => `_${name}`).join(',')}`,
  '-o', wasmPath,
]);

const binary = readFileSync(wasmPath);
const module = new WebAssembly.Module(binary);
const unknown = WebAssembly.Module.imports(module)
  .map((entry) => `${entry.module}.${entry.name}`)
  .filter((name) => !provided.has(name));
if (unknown.length > 0) throw new Error(`the module imports what index.js does not provide: ${unknown.join(', ')}`);
// Every function index.js calls must be there: a module built while another
// build shared emscripten's cache once came out without some of them.
const present = new Set(WebAssembly.Module.exports(module).map((entry) => entry.name));
const missing = exported.filter((name) => !present.has(name));
if (missing.length > 0) throw new Error(`the module lacks exports that index.js calls: ${missing.join(', ')}`);

// pako's lib/zlib/crc32.js: found as Node finds a package, then in the
// folders of NODE_PATH, then where Debian's node-pako put it.
function pakoCrc32Path() {
  const request = 'pako/lib/zlib/crc32.js';
  const folders = (process.env.NODE_PATH ?? '').split(delimiter).filter(Boolean);
  try {
    const listed = execFileSync('dpkg', ['-L', 'node-pako'], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] });
    const manifest = listed.split('\n').find((line) => line.endsWith('/pako/package.json'));
    if (manifest) folders.push(dirname(dirname(manifest)));
  } catch {
    // No dpkg, or no node-pako: the other places may still have it.
  }
  const require = createRequire(import.meta.url);
  try {
    return require.resolve(request);
  } catch {
    const found = folders.map((folder) => join(folder, request)).find((path) => existsSync(path));
    if (found) return found;
    throw new Error('pako not found: the build needs zlib\'s CRC-32 from it (Debian: apt-get install node-pako)');
  }
}

mkdirSync(join(packageDir, 'dist'), { recursive: true });
// The CommonJS module as an ES module, its notice kept.
writeFileSync(join(packageDir, 'dist', 'zlib_crc32.js'),
  '// Generated by scripts/build.mjs from pako\'s lib/zlib/crc32.js: zlib\'s CRC-32.\n' +
  'const module = { exports: {} };\n' +
  readFileSync(pakoCrc32Path(), 'utf8').replace(/^\'use strict\';\n/, '') +
  '\nexport default module.exports;\n');
writeFileSync(join(packageDir, 'dist', 'wasm_binary.js'),
  '// Generated by scripts/build.mjs: the library built for WebAssembly, base64.\n' +
  `export default '${binary.toString('base64')}';\n`);
console.log(`kolvanelz.wasm: ${binary.length} bytes`);

// Compiled by tsc (no output) in a project that installed the packed
// tarball: the declarations describe what index.js exports and refuse what
// it refuses. scripts/test-bindings.sh runs it.
import {
  compress, compressOptimal, compressedSize, decompress, errors, KolvanelzError, MAX_UNPACKED_SIZE, scan,
  type Block, type ScanOptions, version,
} from 'kolvanelz';

const rom = new Uint8Array(4096);
const options: ScanOptions = { minSize: 16, checkExact: false };
const blocks: Block[] = scan(rom, options);
const method: '1' | '2' | undefined = blocks[0]?.method;
const exact: boolean | null | undefined = blocks[0]?.exact;
const packed: Uint8Array = compress(new Uint16Array(8));
const smallest: Uint8Array = compressOptimal(packed.buffer);
const unpacked: Uint8Array = decompress(rom, blocks[0]?.offset ?? 0);
const asTheToolWrites: Uint8Array = decompress(rom, 0, { keepOvershoot: true });
const size: number = compressedSize(smallest);
try {
  compress(new Uint8Array(MAX_UNPACKED_SIZE + 1));
} catch (error) {
  if (error instanceof KolvanelzError && error.code === errors.BAD_ARGUMENT) console.log(version, error.message);
}
// @ts-expect-error a string is not bytes
compress('text');
// @ts-expect-error scan's options are an object
scan(rom, 16);
console.log(method, exact, unpacked, asTheToolWrites, size);

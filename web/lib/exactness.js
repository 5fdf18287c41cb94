// exactness.js - whether a block is `exact`, as the library defines it:
// compress() of its unpacked bytes gives the block's own bytes, the pad byte
// (which no packer step writes) not compared.
import { compress } from '../../bindings/js/index.js';

/** Whether the block of `packed` bytes at `offset` of `rom`, which unpacks to `unpacked`, is exact. */
export function isExact(rom, offset, packed, unpacked) {
  const again = compress(unpacked);
  if (again.length < packed) return false;
  for (let i = 0; i < packed; ++i) if (again[i] !== rom[offset + i]) return false;
  return true;
}

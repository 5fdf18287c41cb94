// Inputs the tests pack: small deterministic generators of ROM-like data
// (a xorshift generator per call, so a failure shows the same bytes again).

export function randomBytes(length, salt) {
  let state = (salt * 2654435761) >>> 0 || 1;
  const out = new Uint8Array(length);
  for (let i = 0; i < length; ++i) {
    state ^= state << 13;
    state >>>= 0;
    state ^= state >>> 17;
    state ^= state << 5;
    state >>>= 0;
    out[i] = state & 0xff;
  }
  return out;
}

const words = 'the of and sword castle dragon key door opens you found a an is to not here gold'.split(' ');

/** Words and spaces: what translation patches pack. */
export function text(length, salt = 1) {
  const picks = randomBytes(length, salt);
  let out = '';
  for (let i = 0; out.length < length; ++i) out += words[picks[i] % words.length] + (picks[i] < 25 ? '\n' : ' ');
  return new TextEncoder().encode(out.slice(0, length));
}

/** 4-bit pixels in 32-byte tiles: transparent runs, outlines, repeated tiles. */
export function tiles(length, salt = 2) {
  const picks = randomBytes(length + 64, salt);
  const colours = [0x11, 0x12, 0x21, 0x33, 0x3f, 0xf3];
  const out = new Uint8Array(length);
  for (let at = 0, tile = 0; at < length; at += 32, ++tile) {
    if (tile > 0 && picks[tile] < 77) {
      const earlier = (picks[tile + 1] % tile) * 32;
      out.copyWithin(at, earlier, earlier + 32);
      continue;
    }
    for (let i = 4 + (picks[tile + 2] % 24); i < 32 && at + i < length; ++i) out[at + i] = colours[picks[at + i] % 6];
  }
  return out;
}

/** A random two-letter alphabet: long matches hidden among many candidates. */
export function fewLetters(length, salt = 4) {
  return randomBytes(length, salt).map((b) => 0x61 + (b & 1));
}

export const noise = (length, salt = 3) => randomBytes(length, salt);

export const kinds = { text, tiles, noise, fewLetters };

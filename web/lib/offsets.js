// offsets.js - offsets as the command line reads and shows them:
// hexadecimal, with an optional "0x", "0X" or "$" prefix, either case;
// nothing else (no blanks, no sign, no empty digits). Shown as "0x1A2B".

/** The offset `text` names, or null when it is not one. */
export function parseHexOffset(text) {
  const digits = /^(?:0[xX]|\$)?([0-9A-Fa-f]+)$/.exec(text)?.[1];
  if (!digits) return null;
  const value = Number.parseInt(digits, 16);
  return Number.isSafeInteger(value) ? value : null;
}

/** The command line's words for an offset it cannot read. */
export const badOffsetText = (text) =>
  `bad offset '${text}': hexadecimal digits, optionally after 0x or $ (1A2B, 0x1A2B, $1A2B)`;

/** Upper-case hexadecimal of at least `digits` digits, without a prefix. */
export const hexDigits = (value, digits = 1) => value.toString(16).toUpperCase().padStart(digits, '0');

/** "0x1A2B", as messages show an offset. */
export const offsetText = (value) => `0x${hexDigits(value)}`;

// byte-views.js - the hex and text views of a block's unpacked bytes. Hex:
// 16 bytes a line, the offset within the block, the bytes, and their
// printable ASCII. Text: the bytes as Latin-1, line feeds and tabs kept,
// carriage returns dropped (CR LF is one line end) and every other control
// byte shown as a middle dot, so script text reads as text and the rest
// shows where it is not.

/** Lines shown before the view offers the rest. */
export const HEX_LINE_LIMIT = 1024;

const hex2 = (byte) => byte.toString(16).toUpperCase().padStart(2, '0');
const printable = (byte) => (byte >= 0x20 && byte < 0x7F ? String.fromCharCode(byte) : '.');

export function hexDump(bytes, lineLimit = HEX_LINE_LIMIT) {
  const lines = [];
  const width = Math.max(4, (bytes.length - 1).toString(16).length);
  for (let at = 0; at < bytes.length && lines.length < lineLimit; at += 16) {
    const row = bytes.subarray(at, at + 16);
    const hex = [...row].map(hex2).join(' ').padEnd(47);
    lines.push(`${at.toString(16).toUpperCase().padStart(width, '0')}  ${hex}  ${[...row].map(printable).join('')}`);
  }
  return { text: lines.join('\n'), complete: lines.length * 16 >= bytes.length };
}

export function textView(bytes) {
  let out = '';
  for (const byte of bytes) {
    if (byte === 0x0A || byte === 0x09) out += String.fromCharCode(byte);
    else if (byte === 0x0D) continue;
    else if (byte < 0x20 || (byte >= 0x7F && byte < 0xA0)) out += '·';
    else out += String.fromCharCode(byte);
  }
  return out;
}

// files.js - files in and out of the page, all local: downloads are object
// URLs of bytes made here, and picked or dropped files are read here;
// nothing is sent anywhere. Output names follow the command line's
// (game.1A2B.bin beside game.bin).

/** The name with `extension` put in front of its old extension. */
export function renamed(name, extension) {
  const dot = name.lastIndexOf('.');
  return dot > 0 ? name.slice(0, dot) + extension + name.slice(dot) : name + extension;
}

/** The name with its extension replaced by `extension` (".png"). */
export function withExtension(name, extension) {
  const dot = name.lastIndexOf('.');
  return (dot > 0 ? name.slice(0, dot) : name) + extension;
}

/** Offers bytes (or a Blob) as a download named `name`. */
export function download(bytes, name) {
  const blob = bytes instanceof Blob ? bytes : new Blob([bytes], { type: 'application/octet-stream' });
  const link = document.createElement('a');
  link.href = URL.createObjectURL(blob);
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 10000);
}

export const readBytes = async (file) => new Uint8Array(await file.arrayBuffer());

/** Whether the bytes start with the PNG signature. */
export const isPng = (bytes) => bytes.length >= 8 &&
  [0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A].every((byte, i) => bytes[i] === byte);

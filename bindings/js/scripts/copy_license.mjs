// copy_license.mjs - puts the repository's LICENSE beside package.json, so
// that the tarball carries the licence that its "license" field names
// (npm pack runs it before packing; the copy is not kept in git).
import { copyFileSync, readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const packageDir = join(dirname(fileURLToPath(import.meta.url)), '..');
const source = process.env.KOLVANELZ_SOURCE_DIR
  ? join(process.env.KOLVANELZ_SOURCE_DIR, 'LICENSE')
  : join(packageDir, '..', '..', 'LICENSE');

// The field and the text must agree: "MIT" only over the MIT licence.
const { license } = JSON.parse(readFileSync(join(packageDir, 'package.json'), 'utf8'));
const firstLine = readFileSync(source, 'utf8').split('\n', 1)[0].trim();
if (firstLine !== `${license} License`) {
  throw new Error(`package.json names the licence "${license}", but ${source} begins "${firstLine}"`);
}
copyFileSync(source, join(packageDir, 'LICENSE'));

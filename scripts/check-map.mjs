#!/usr/bin/env node
// Keeps ARCHITECTURE.md true where a machine can tell: every file or folder it names in
// backticks exists, and every test it names (`Suite.Name`, `Suite.*`) is defined.
//
//   node scripts/check-map.mjs [file.md]    prints what the map names and cannot be found
import { readFileSync, readdirSync, statSync, existsSync } from 'node:fs';
import { join, relative } from 'node:path';

const root = new URL('..', import.meta.url).pathname;
const mapFile = process.argv[2] ?? join(root, 'ARCHITECTURE.md');
const text = readFileSync(mapFile, 'utf8');

const skipDirs = new Set(['node_modules', '.git', 'dist', 'dist-h5', 'test-output']);
const files = [];
const dirs = [];
(function walk(dir) {
  for (const name of readdirSync(dir)) {
    if (skipDirs.has(name) || name.startsWith('build')) continue;
    const path = join(dir, name);
    if (statSync(path).isDirectory()) {
      dirs.push(relative(root, path) + '/');
      walk(path);
    } else files.push(relative(root, path));
  }
})(root);

// Short names in the map are relative to one of the trees it describes.
const bases = ['', 'server/src/', 'server/', 'server/tests/', 'packages/client/src/', 'packages/client/', 'desktop/', 'desktop/src/', 'desktop/src/shell/', 'e2e/'];
const pathLike = /^[\w.@-]+(\/[\w.@-]*)*$/;
const fileLike = /\.(cpp|h|ts|tsx|mjs|cjs|md|cmake|json|txt|sh)$/;

function pathExists(token) {
  for (const b of bases) if (existsSync(join(root, b + token))) return true;
  // A file named by its last part(s) alone (`durability_test.cpp`), or a module by its stem
  // (`ai/story_memory` for its .h and .cpp).
  return files.some((f) => ('/' + f).endsWith('/' + token) || ('/' + f.replace(/\.\w+$/, '')).endsWith('/' + token)) ||
    dirs.some((d) => ('/' + d).endsWith('/' + token));
}

const sources = files.filter((f) => /\.(cpp|h)$/.test(f)).map((f) => readFileSync(join(root, f), 'utf8'));
const testDefs = new Set();
for (const src of sources) {
  for (const m of src.matchAll(/\bTEST(?:_F|_P)?\(\s*(\w+)\s*,\s*(\w+)\s*\)/g)) {
    testDefs.add(`${m[1]}.${m[2]}`);
    testDefs.add(`${m[1]}.*`);
    testDefs.add(`*.${m[2]}`);
  }
}

const missing = [];
for (const [, token] of text.matchAll(/`([^`\n]+)`/g)) {
  if (/^[A-Z]\w+\.(\w+|\*)$/.test(token)) {
    if (!testDefs.has(token)) missing.push(`test ${token}`);
  } else if (/^[A-Z][a-z]\w*[A-Z]\w+$/.test(token) && /^(The|A|An|Every|No|Only)[A-Z]/.test(token)) {
    // A test named by its case alone, e.g. `TheKeyNeverAppearsInAnErrorOrReply`.
    if (!testDefs.has(`*.${token}`)) missing.push(`test *.${token}`);
  } else if (pathLike.test(token) && (token.includes('/') || fileLike.test(token)) && !token.includes('*')) {
    if (!pathExists(token)) missing.push(`path ${token}`);
  }
}

if (missing.length) {
  console.error([...new Set(missing)].map((m) => `${relative(root, mapFile)} names ${m}, which does not exist`).join('\n'));
  process.exit(1);
}
console.log(`map: every path and test ${relative(root, mapFile)} names exists`);

#!/usr/bin/env node
// Refuses a C++ include that runs against the folder table: the service's and the shell's
// layers call only downward, as the client's imports do (dependency-cruiser). A folder may
// include itself and the folders listed for it; the table is ARCHITECTURE.md's.
//
//   node scripts/check-layers.mjs        prints every include against the table; exits 1 if any
import { readFileSync, readdirSync, statSync } from 'node:fs';
import { join, relative } from 'node:path';

const root = new URL('..', import.meta.url).pathname;

// The first folder of an include path (`store/db.h` → `store`), by tree.
const trees = [
  {
    dir: 'server/src',
    layers: {
      core: [],
      util: ['core'],
      text: ['core', 'util'],
      platform: ['core', 'util'],
      templates: ['core', 'util'],
      store: ['core', 'util', 'text', 'templates'],
      stats: ['core', 'util', 'store'],
      backup: ['core', 'util', 'store', 'platform'],
      ai: ['core', 'util', 'text', 'store', 'templates', 'platform'],
      http: ['core', 'util', 'text', 'platform'],
      actions: ['core', 'util', 'text', 'platform', 'templates', 'store', 'stats', 'backup', 'ai', 'http'],
      app: ['core', 'util', 'text', 'platform', 'templates', 'store', 'stats', 'backup', 'ai', 'http', 'actions'],
    },
  },
  {
    dir: 'desktop/src',
    // The shell's portable logic knows no platform; each backend knows the shell and itself.
    layers: {
      shell: [],
      'platform/posix': ['shell'],
      'platform/gtk': ['shell', 'platform/posix'],
      'platform/win32': ['shell'],
    },
  },
];

// Includes that run against the table on purpose, each with its reason.
const exceptions = [];

function* sources(dir) {
  for (const name of readdirSync(dir)) {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) yield* sources(path);
    else if (/\.(h|hpp|cpp|cc)$/.test(name)) yield path;
  }
}

// The layer a path inside a tree belongs to: the longest folder prefix named in the table.
function layerOf(path, layers) {
  let best = null;
  for (const name of Object.keys(layers)) {
    if ((path === name || path.startsWith(name + '/')) && (!best || name.length > best.length)) best = name;
  }
  return best;
}

const problems = [];
for (const { dir, layers } of trees) {
  const base = join(root, dir);
  for (const file of sources(base)) {
    const rel = relative(base, file);
    const from = layerOf(rel, layers);
    if (!from) {
      problems.push(`${dir}/${rel}: in no layer of the table`);
      continue;
    }
    const lines = readFileSync(file, 'utf8').split('\n');
    lines.forEach((line, i) => {
      const m = /^\s*#\s*include\s+"([^"]+)"/.exec(line);
      if (!m) return;
      const to = layerOf(m[1], layers);
      if (!to) {
        // A file beside this one, or a generated header (the version): not a layer.
        if (!m[1].includes('/')) return;
        problems.push(`${dir}/${rel}:${i + 1}: includes "${m[1]}", which is in no layer of the table`);
        return;
      }
      if (to === from || layers[from].includes(to)) return;
      if (exceptions.some((e) => e.file === `${dir}/${rel}` && e.include === m[1])) return;
      problems.push(`${dir}/${rel}:${i + 1}: ${from}/ may not include "${m[1]}" (${to}/ is not below it)`);
    });
  }
}

if (problems.length) {
  console.error(problems.join('\n'));
  console.error(`layers: ${problems.length} include(s) against the table (scripts/check-layers.mjs, ARCHITECTURE.md)`);
  process.exit(1);
}
console.log('layers: every include follows the table');

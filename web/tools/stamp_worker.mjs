// Writes the offline worker into a built site with the list of every file in it and each one's
// SHA-256 digest, and a version drawn from all of them, so that any change to any file makes a
// new worker the browsers take at their next start.
// Usage: node stamp_worker.mjs WORKER_SOURCE SITE   (writes SITE/sw.js)
import { createHash } from 'node:crypto';
import { readFile, readdir, writeFile } from 'node:fs/promises';
import { join, relative, sep } from 'node:path';

const [source, site] = process.argv.slice(2);
if (!source || !site) {
  console.error('usage: node stamp_worker.mjs WORKER_SOURCE SITE');
  process.exit(2);
}
const workerName = 'sw.js';

async function filesUnder(folder) {
  const found = [];
  for (const entry of await readdir(folder, { withFileTypes: true })) {
    const path = join(folder, entry.name);
    if (entry.isDirectory()) found.push(...(await filesUnder(path)));
    else if (entry.isFile()) found.push(path);
  }
  return found;
}

const names = (await filesUnder(site))
  .map((path) => relative(site, path).split(sep).join('/'))
  .filter((name) => name !== workerName)
  // Code-unit order, whatever the locale, so the same site always gives the same worker.
  .sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));

const digests = {};
const whole = createHash('sha256');
for (const name of names) {
  const digest = createHash('sha256').update(await readFile(join(site, name))).digest('hex');
  digests[name] = digest;
  whole.update(`${digest}  ${name}\n`);
}
const version = whole.digest('hex').slice(0, 16);

// The lines are found whether the worker is the source or an already stamped one, so that a
// site changed after its build can be stamped again in place.
const template = await readFile(source, 'utf8');
const lines = [
  [/^const kSiteFiles = \{[^]*?\};$/m, `const kSiteFiles = ${JSON.stringify(digests, null, 2)};`],
  [/^const kVersion = '[0-9a-z]*';$/m, `const kVersion = '${version}';`],
];
let worker = template;
for (const [line, stamped] of lines) {
  if (!line.test(worker)) {
    console.error(`stamp_worker: ${source} has no line ${line}`);
    process.exit(1);
  }
  worker = worker.replace(line, () => stamped);
}
await writeFile(join(site, workerName), worker);
console.log(`stamp_worker: ${names.length} files, version ${version}`);

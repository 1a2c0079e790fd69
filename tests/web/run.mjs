// Runs every browser test (tests/web/*.test.mjs) one after another, each in a Node process of
// its own so that one test's browser can never leak into the next, and says which failed.
// Usage: node tests/web/run.mjs [NAME_PART ...]   (only the tests whose file name has one)

import { spawn } from 'node:child_process';
import { readdirSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const wanted = process.argv.slice(2);
const tests = readdirSync(here)
  .filter((name) => name.endsWith('.test.mjs'))
  .filter((name) => wanted.length === 0 || wanted.some((part) => name.includes(part)))
  .sort();

if (tests.length === 0) {
  console.error(`no browser tests match ${wanted.join(' ')}`);
  process.exit(1);
}

const failed = [];
for (const test of tests) {
  console.log(`== ${test}`);
  const status = await new Promise((resolve) => {
    const child = spawn(process.execPath, [join(here, test)], { stdio: 'inherit' });
    child.on('exit', (code, signal) => resolve(signal ? 128 : code));
    child.on('error', () => resolve(1));
  });
  if (status !== 0) failed.push(test);
}

if (failed.length > 0) {
  console.error(`browser tests failed: ${failed.join(', ')}`);
  process.exit(1);
}
console.log(`browser tests passed: ${tests.join(', ')}`);

// What every browser test shares: the built site served on a free port, Debian's Chromium
// headless with a profile of its own, the page opened, and everything it started taken down
// again however the test ends. Any error the page throws fails the test; so does an error on its
// console, and any request the server cannot answer.
//
// The site, the native lumora-cli and the browser come from the environment, as the Makefile
// sets them: LUMORA_WEB_SITE (build-web/site), LUMORA_CLI (build-test/bin/lumora-cli),
// LUMORA_CHROMIUM (/usr/bin/chromium).

import { spawn, execFile } from 'node:child_process';
import { createRequire } from 'node:module';
import { mkdir, mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
export const repoRoot = resolve(here, '../..');

// puppeteer-core is pinned by the page's own lockfile, so it is taken from there.
const requireFromWeb = createRequire(join(repoRoot, 'web', 'package.json'));
const puppeteer = requireFromWeb('puppeteer-core');

export const siteDir = resolve(process.env.LUMORA_WEB_SITE ?? join(repoRoot, 'build-web', 'site'));
export const cliPath = resolve(
  process.env.LUMORA_CLI ?? join(repoRoot, 'build-test', 'bin', 'lumora-cli'),
);
const chromiumPath = process.env.LUMORA_CHROMIUM ?? '/usr/bin/chromium';

// Long enough for a slow, busy machine; a wait that runs past it is a hang, not slowness.
export const WAIT_MS = 60_000;

const chromiumArgs = [
  '--no-sandbox',
  '--disable-gpu',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--no-first-run',
];

export function log(...words) {
  console.log('  ', ...words);
}

// Rejects with `what` when `promise` has not settled within `ms`.
export function within(promise, what, ms = WAIT_MS) {
  let timer;
  const timeout = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`timed out: ${what}`)), ms);
  });
  return Promise.race([promise, timeout]).finally(() => clearTimeout(timer));
}

// A failed check: the test stops here, with what was expected and what came.
export class CheckFailure extends Error {}

export function check(condition, message) {
  if (!condition) throw new CheckFailure(message);
}

export function checkEqual(actual, expected, what) {
  const a = typeof actual === 'string' ? actual : JSON.stringify(actual);
  const e = typeof expected === 'string' ? expected : JSON.stringify(expected);
  if (a === e) return;
  // Long texts are shown from a little before where they part.
  let from = 0;
  while (from < a.length && a[from] === e[from]) from++;
  from = a.length + e.length > 400 ? Math.max(0, from - 80) : 0;
  const cut = (text) => (from > 0 ? '…' : '') + JSON.stringify(text.slice(from, from + 240));
  throw new CheckFailure(`${what}\n     expected: ${cut(e)}\n     got:      ${cut(a)}`);
}

// Bytes as lumora-cli prints them: lower-case hex pairs separated by spaces, one line.
export function hexLine(bytes) {
  return Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join(' ') + '\n';
}

export function runCli(args) {
  return within(
    new Promise((resolveRun) => {
      execFile(
        cliPath,
        args,
        { encoding: 'utf8', timeout: WAIT_MS, env: { ...process.env, LC_ALL: 'C.UTF-8' } },
        (error, stdout, stderr) => {
          resolveRun({ status: error ? (error.code ?? 1) : 0, stdout, stderr });
        },
      );
    }),
    `lumora-cli ${args.join(' ')}`,
  );
}

// Starts the site's server and returns it with the address it printed.
async function startServer() {
  const server = spawn(process.execPath, [join(repoRoot, 'web', 'tools', 'serve.mjs'), siteDir, '0'], {
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  const address = await within(
    new Promise((resolveAddress, reject) => {
      let printed = '';
      server.stdout.setEncoding('utf8');
      server.stdout.on('data', (chunk) => {
        printed += chunk;
        const match = printed.match(/http:\/\/127\.0\.0\.1:\d+\//);
        if (match) resolveAddress(match[0]);
      });
      server.on('error', reject);
      server.on('exit', (code) => reject(new Error(`the server stopped (${code}) before it listened`)));
    }),
    'the server to print its address',
  ).catch((error) => {
    server.kill();
    throw error;
  });
  return { server, address };
}

function stopServer(server) {
  if (server.exitCode !== null || server.signalCode !== null) return Promise.resolve();
  const gone = new Promise((r) => server.once('exit', r));
  server.kill();
  return within(gone, 'the server to stop').catch(() => server.kill('SIGKILL'));
}

// One test file's session: `body` gets { page, browser, address, temp } and may throw; the site
// is served, the browser launched and the page opened first, and all of it is taken down
// afterwards, also when the run is interrupted. Exits the process with the outcome.
// `beforeLoad(page)` runs before the page is opened (a viewport, a script ahead of the page's).
export async function runTest(name, body, { path = '/', beforeLoad } = {}) {
  console.log(`${name}`);
  if (!existsSync(join(siteDir, 'lumora-core.js'))) {
    console.error(`FAIL: no site at ${siteDir}; run make web first`);
    process.exit(1);
  }
  if (!existsSync(cliPath)) {
    console.error(`FAIL: no lumora-cli at ${cliPath}; make test builds it`);
    process.exit(1);
  }

  const temp = await mkdtemp(join(tmpdir(), 'lumora-web-test-'));
  const profile = join(temp, 'profile');
  const problems = [];
  let server;
  let browser;
  let failure;
  // Interrupted (Ctrl+C in make), the browser and the server still go, and so does the folder.
  // Chromium runs in a process group of its own, which goes whole.
  const interrupted = async () => {
    const chromium = browser?.process();
    if (chromium && chromium.exitCode === null) {
      const gone = new Promise((r) => chromium.once('exit', r));
      try {
        process.kill(-chromium.pid, 'SIGKILL');
      } catch {
        chromium.kill('SIGKILL');
      }
      await within(gone, 'Chromium to stop', 10_000).catch(() => undefined);
    }
    server?.kill('SIGKILL');
    await rm(temp, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 }).catch(() => undefined);
    process.exit(130);
  };
  process.once('SIGINT', interrupted);
  process.once('SIGTERM', interrupted);
  process.once('SIGHUP', interrupted);
  try {
    const started = await startServer();
    server = started.server;
    const address = started.address;
    browser = await within(
      puppeteer.launch({
        executablePath: chromiumPath,
        headless: true,
        userDataDir: profile,
        args: chromiumArgs,
        protocolTimeout: WAIT_MS,
        // Ours take the server and the folder down too.
        handleSIGINT: false,
        handleSIGTERM: false,
        handleSIGHUP: false,
      }),
      'Chromium to start',
    );
    const page = await browser.newPage();
    page.setDefaultTimeout(WAIT_MS);
    page.setDefaultNavigationTimeout(WAIT_MS);
    page.on('pageerror', (error) => problems.push(`page error: ${error.message ?? error}`));
    page.on('console', (message) => {
      if (message.type() !== 'error') return;
      problems.push(`console error: ${message.text()}`);
    });
    page.on('response', (response) => {
      if (response.status() >= 400) problems.push(`HTTP ${response.status()} for ${response.url()}`);
    });
    page.on('requestfailed', (request) =>
      problems.push(`request failed: ${request.url()} (${request.failure()?.errorText})`),
    );
    if (beforeLoad) await beforeLoad(page);
    await page.goto(new URL(path, address).href, { waitUntil: 'load' });

    await body({
      page,
      browser,
      address,
      temp,
    });
    // Errors the page reports only as it settles still count.
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0))));
  } catch (error) {
    failure = error;
  } finally {
    if (browser) await within(browser.close(), 'Chromium to close').catch(() => browser.process()?.kill('SIGKILL'));
    if (server) await stopServer(server);
    await rm(temp, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
  }

  for (const problem of problems) console.error(`FAIL: ${problem}`);
  if (failure) {
    console.error(failure instanceof CheckFailure ? `FAIL: ${failure.message}` : failure);
  }
  if (failure || problems.length > 0) process.exit(1);
  console.log(`ok: ${name}`);
}

// A scratch file under the test's temporary folder.
export async function writeTemp(temp, name, bytes) {
  const file = join(temp, name);
  await writeFile(file, bytes);
  return file;
}

// Files the page hands the browser as downloads land in `folder` (under the test's temporary
// one), each under a name of its own. `take(trigger)` runs `trigger` and gives the bytes of the
// download it started, with the name the page suggested.
export async function catchDownloads(browser, folder) {
  await mkdir(folder, { recursive: true });
  const session = await browser.target().createCDPSession();
  await session.send('Browser.setDownloadBehavior', {
    behavior: 'allowAndName',
    downloadPath: folder,
    eventsEnabled: true,
  });
  return async function take(trigger) {
    let begun;
    const finished = new Promise((resolveDownload, reject) => {
      const onBegin = (event) => {
        begun = event;
      };
      const onProgress = (event) => {
        if (!begun || event.guid !== begun.guid) return;
        if (event.state === 'completed' || event.state === 'canceled') {
          session.off('Browser.downloadWillBegin', onBegin);
          session.off('Browser.downloadProgress', onProgress);
          if (event.state === 'canceled') reject(new CheckFailure('the download was cancelled'));
          else resolveDownload();
        }
      };
      session.on('Browser.downloadWillBegin', onBegin);
      session.on('Browser.downloadProgress', onProgress);
    });
    await trigger();
    await within(finished, 'the download to finish');
    return {
      name: begun.suggestedFilename,
      bytes: new Uint8Array(await readFile(join(folder, begun.guid))),
    };
  };
}

// Opens `file` in the page the way a pupil does, through ファイル > 開く and the browser's file
// chooser. (The chooser asked for with Ctrl+O was seen to time out now and then in headless
// Chromium, cause not found; the menu's never.)
export async function openThroughMenu(page, file) {
  const [chooser] = await Promise.all([
    within(page.waitForFileChooser(), 'the file chooser'),
    (async () => {
      await page.click('[data-menu="file"]');
      await page.click('[data-menu-item="open"]');
    })(),
  ]);
  await chooser.accept([file]);
}

// Headless Chromium cannot answer the File System Access pickers: without them the page opens
// through its file input and saves as a download, both of which a test can answer. For every
// document `page` opens from now on.
export function withoutFilePickers(page) {
  return page.evaluateOnNewDocument(() => {
    for (const name of ['showSaveFilePicker', 'showOpenFilePicker']) {
      delete window[name];
      delete Window.prototype[name];
    }
  });
}

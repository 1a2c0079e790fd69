// The editor as an installed, offline app: the manifest Chromium reads names icons the site has
// and makes the page installable; once the first visit's worker controls the page, the server is
// stopped for real and the page reloaded: the editor opens, composes, saves the very bytes the
// core makes and sends to the virtual light. A new build of the site is taken at the next start
// and not before; one the server holds only half of is never taken.
//
// The site is copied and served by a server of this test's own, which it stops, starts again on
// the same address and changes under the page, as a school's server would be.

import { spawn } from 'node:child_process';
import { appendFile, cp, readFile, stat } from 'node:fs/promises';
import { join } from 'node:path';
import { buildInPage, colour, RED } from './programs.mjs';
import {
  catchDownloads,
  check,
  checkEqual,
  hexLine,
  log,
  repoRoot,
  runCli,
  runTest,
  siteDir,
  WAIT_MS,
  within,
  writeTemp,
  withoutFilePickers,
} from './harness.mjs';

// Serves `site` on `port` (0: a free one) and gives the process and the address it printed.
async function serve(site, port) {
  const server = spawn(process.execPath, [join(repoRoot, 'web', 'tools', 'serve.mjs'), site, String(port)], {
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  const address = await within(
    new Promise((resolve, reject) => {
      let printed = '';
      server.stdout.setEncoding('utf8');
      server.stdout.on('data', (chunk) => {
        printed += chunk;
        const match = printed.match(/http:\/\/127\.0\.0\.1:\d+\//);
        if (match) resolve(match[0]);
      });
      server.on('exit', (code) => reject(new Error(`the site's server stopped (${code}) before it listened`)));
    }),
    'the site\'s server to listen',
  ).catch((error) => {
    server.kill('SIGKILL');
    throw error;
  });
  return { server, address };
}

async function stop(server) {
  if (server.exitCode !== null || server.signalCode !== null) return;
  const gone = new Promise((resolve) => server.once('exit', resolve));
  server.kill();
  await within(gone, 'the site\'s server to stop');
}

// A new build of the site as make web writes it: the worker stamped with every file's digest.
function stamp(site) {
  return new Promise((resolve, reject) => {
    const tool = spawn(process.execPath, [join(repoRoot, 'web', 'tools', 'stamp_worker.mjs'),
      join(site, 'sw.js'), site], { stdio: ['ignore', 'ignore', 'inherit'] });
    tool.on('exit', (code) => (code === 0 ? resolve() : reject(new Error(`stamp_worker ended with ${code}`))));
  });
}

// Width and height from a PNG's header.
function pngSize(bytes) {
  check(bytes.subarray(1, 4).toString('latin1') === 'PNG', 'a PNG icon that is no PNG');
  return `${bytes.readUInt32BE(16)}x${bytes.readUInt32BE(20)}`;
}

const kSecondBuild = '\n/* the second build */\n';

await runTest('The editor installable, offline after the first visit, updated at the next start', async ({ browser, temp }) => {
  const site = join(temp, 'site');
  await cp(siteDir, site, { recursive: true });
  // The worker make web wrote must list the site's files as they are: stamped again, nothing
  // changes.
  const listed = async () => new Map(
    [...(await readFile(join(site, 'sw.js'), 'utf8')).matchAll(/^ {2}"([^"]+)": "([0-9a-f]{64})",?$/gm)]
      .map(([, name, digest]) => [name, digest]));
  const asBuilt = await listed();
  await stamp(site);
  const asNow = await listed();
  const differing = [...new Set([...asBuilt.keys(), ...asNow.keys()])]
    .filter((name) => asBuilt.get(name) !== asNow.get(name));
  check(asBuilt.size > 0 && differing.length === 0,
    `${siteDir} changed since make web stamped its worker (${differing.join(', ')}); run make web`);

  // The app runs in tabs of the test's own, so that closing one ends a visit as a pupil's
  // closing it does; the harness's page stays on the harness's server. They fail the test as the
  // harness's page would.
  const problems = [];
  const tabs = [];
  const openTab = async () => {
    const tab = await browser.newPage();
    tabs.push(tab);
    tab.setDefaultTimeout(WAIT_MS);
    tab.on('pageerror', (error) => problems.push(`page error: ${error.message ?? error}`));
    tab.on('console', (message) => {
      if (message.type() === 'error') problems.push(`console error: ${message.text()}`);
    });
    tab.on('response', (response) => {
      if (response.status() >= 400) problems.push(`HTTP ${response.status()} for ${response.url()}`);
    });
    tab.on('requestfailed', (request) =>
      problems.push(`request failed: ${request.url()} (${request.failure()?.errorText})`));
    await withoutFilePickers(tab);
    return tab;
  };
  const closeTab = async (tab) => {
    tabs.splice(tabs.indexOf(tab), 1);
    await tab.close();
  };

  let { server, address } = await serve(site, 0);
  const port = new URL(address).port;
  // Interrupted, the test's server goes too.
  process.on('exit', () => server.kill('SIGKILL'));
  try {
    const take = await catchDownloads(browser, join(temp, 'downloads'));
    let page = await openTab();
    const firstTab = page;
    const shows = (what, test, ...args) => within(page.waitForFunction(test, {}, ...args), what);
    const editorReady = () => page.waitForSelector('[data-step="24"][data-part="picture"]', { visible: true });
    const caches = () => page.evaluate(async () => (await window.caches.keys()).sort());
    // What the page gets when it asks for the style sheet: the version that serves it.
    const styleSheet = () => page.evaluate(async () => (await fetch('style.css')).text());

    log('the first visit: the worker keeps the site and takes the page');
    await page.goto(address, { waitUntil: 'load' });
    await editorReady();
    const worker = await within(page.evaluate(async () => {
      await navigator.serviceWorker.ready;
      if (!navigator.serviceWorker.controller) {
        await new Promise((r) => navigator.serviceWorker.addEventListener('controllerchange', r, { once: true }));
      }
      return navigator.serviceWorker.controller.scriptURL;
    }), 'the worker to control the page');
    checkEqual(worker, new URL('sw.js', address).href, 'the worker controlling the page');
    const firstCaches = await caches();
    checkEqual(firstCaches.length, 1, `one version kept (${firstCaches.join(', ')})`);
    const firstStyle = await readFile(join(site, 'style.css'), 'utf8');

    log('the manifest: parsed without complaint, its icons in the site, the page installable');
    const cdp = await page.createCDPSession();
    const manifest = await cdp.send('Page.getAppManifest');
    checkEqual(manifest.url, new URL('manifest.webmanifest', address).href, 'the manifest the page links');
    checkEqual(manifest.errors, [], 'what Chromium found wrong with the manifest');
    const fields = JSON.parse(manifest.data);
    checkEqual([fields.name, fields.short_name, fields.lang, fields.start_url, fields.scope, fields.display],
      ['Lumora', 'Lumora', 'ja', '.', '.', 'standalone'], 'the manifest\'s name, start, scope and display');
    const colours = await page.evaluate(() => ({
      theme: document.querySelector('meta[name="theme-color"]').content,
      background: getComputedStyle(document.body).backgroundColor,
    }));
    const rgb = (hex) => `rgb(${[1, 3, 5].map((at) => parseInt(hex.slice(at, at + 2), 16)).join(', ')})`;
    checkEqual(fields.theme_color, colours.theme, 'the manifest\'s theme against the page\'s');
    checkEqual(rgb(fields.background_color), colours.background, 'the manifest\'s background against the page\'s');
    check(fields.icons.length > 0, 'the manifest names no icons');
    for (const icon of fields.icons) {
      const url = new URL(icon.src, manifest.url);
      const file = join(site, decodeURIComponent(url.pathname));
      check((await stat(file).catch(() => null))?.isFile(), `the icon ${icon.src} is not in the site`);
      if (icon.type === 'image/png') checkEqual(pngSize(await readFile(file)), icon.sizes, `the size of ${icon.src}`);
    }
    const installable = await cdp.send('Page.getInstallabilityErrors');
    checkEqual(installable.installabilityErrors, [], 'why Chromium would not install the page');
    await cdp.detach();

    log('the server stopped: the editor opens, composes, saves and sends all the same');
    await stop(server);
    await page.setOfflineMode(true);
    const offline = await page.reload({ waitUntil: 'load' });
    check(offline?.fromServiceWorker(), 'the page did not come from the worker');
    await editorReady();
    await page.waitForSelector('#virtual-led', { visible: true });
    const middle = async (selector) => {
      const box = await (await page.waitForSelector(selector, { visible: true })).boundingBox();
      return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
    };
    const from = await middle('[data-tile="palette:1"]');
    const to = await middle('[data-step="1"][data-part="picture"]');
    await page.mouse.move(from.x, from.y);
    await page.mouse.down();
    await page.mouse.move(to.x, to.y, { steps: 12 });
    await page.mouse.up();
    await shows('red on step 1', () =>
      document.querySelector('[data-step="1"][data-part="picture"]')?.dataset.colour === '1');

    const built = await buildInPage(page, [colour(0, RED)]);
    check(!built.refused, `the core refused ${built.refused}`);
    const saved = await take(async () => {
      await page.keyboard.down('Control');
      await page.keyboard.press('s');
      await page.keyboard.up('Control');
    });
    checkEqual(hexLine(saved.bytes), hexLine(built.image), 'the saved file against the core\'s file image');

    await page.click('[data-action="transfer"]');
    await shows('the transfer acknowledged', () =>
      document.querySelector('#transfer-dialog')?.dataset.outcome === 'acknowledged');
    await page.keyboard.press('Enter');
    const stored = `${await page.$eval('#virtual-light', (e) => e.dataset.storedFrame)}\n`;
    checkEqual(stored, hexLine(built.frame), 'the frame the virtual light took against the core\'s frame()');
    const cliFrame = await runCli(['frame', await writeTemp(temp, 'saved.dat', saved.bytes)]);
    checkEqual(cliFrame.stdout, stored, 'the frame the virtual light took against lumora-cli frame');
    await page.setOfflineMode(false);

    // Asks the server whether the worker changed and says how the new one's install ended.
    const update = () => within(page.evaluate(async () => {
      const registration = await navigator.serviceWorker.getRegistration();
      await registration.update();
      const worker = registration.installing;
      if (!worker) return registration.waiting ? 'installed' : 'no new worker';
      while (worker.state === 'installing') {
        await new Promise((r) => worker.addEventListener('statechange', r, { once: true }));
      }
      return worker.state;
    }), 'the new worker\'s install');

    log('a new build the server holds only half of: never taken');
    await appendFile(join(site, 'style.css'), kSecondBuild);
    await stamp(site);
    await appendFile(join(site, 'index.html'), '\n<!-- copied after the worker -->\n');
    ({ server } = await serve(site, port));
    checkEqual(await update(), 'redundant', 'the half-copied build\'s worker');
    checkEqual(await caches(), firstCaches, 'the versions kept after the failed install');
    checkEqual(await styleSheet(), firstStyle, 'the style sheet the page gets');

    log('the whole new build: it waits while the page is open, also across a reload');
    await stamp(site);
    checkEqual(await update(), 'installed', 'the new build\'s worker');
    const bothCaches = await caches();
    checkEqual(bothCaches.length, 2, `the old version and the new one kept (${bothCaches.join(', ')})`);
    checkEqual(await styleSheet(), firstStyle, 'the style sheet the page gets while the new build waits');
    await page.reload({ waitUntil: 'load' });
    await editorReady();
    checkEqual(await styleSheet(), firstStyle, 'the style sheet after a reload');
    check(await page.evaluate(async () => (await navigator.serviceWorker.getRegistration()).waiting !== null),
      'the new build stopped waiting at a reload');

    log('the next start takes the new build, and the old version goes');
    page = await openTab();
    // Chromium hands the site to the new worker a moment after the last tab of the old one has
    // gone, as between two lessons; the test waits for that moment instead of guessing it.
    const workers = await page.createCDPSession();
    const takenOver = new Promise((resolve) => {
      // The version seen waiting, once it is the active one. Each event tells only of the
      // versions that changed.
      const waiting = new Set();
      workers.on('ServiceWorker.workerVersionUpdated', ({ versions }) => {
        for (const { versionId, scriptURL, status } of versions) {
          if (scriptURL !== worker) continue;
          if (status === 'installed') waiting.add(versionId);
          if (status === 'activated' && waiting.has(versionId)) resolve();
        }
      });
    });
    await workers.send('ServiceWorker.enable');
    await closeTab(firstTab);
    await within(takenOver, 'the new build to take over once no tab of the old one is open');
    await workers.detach();
    await page.goto(address, { waitUntil: 'load' });
    await editorReady();
    checkEqual(await styleSheet(), firstStyle + kSecondBuild, 'the style sheet at the next start');
    const lastCaches = await caches();
    checkEqual(lastCaches.length, 1, `one version kept (${lastCaches.join(', ')})`);
    check(!firstCaches.includes(lastCaches[0]), 'the version kept is still the first one');
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0))));
  } finally {
    for (const tab of tabs) await tab.close().catch(() => undefined);
    await stop(server);
  }
  check(problems.length === 0, problems.join('\n      '));
});

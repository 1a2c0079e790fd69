// A pupil with a real light on Chrome: the light chosen in the browser's list (only the light's
// adapter offered), checked, a program composed with the mouse and the keyboard sent to it, and
// what the light received is lumora-cli's frame of the file the page saves; F5 and F6 reach it.
// Lights that refuse, stay silent, answer late, in parts or twice give the very verdict the
// desktop's lumora-cli gives against the same light, word for word; a cable pulled out in the
// middle of a transfer is told as such; the light the browser remembers is taken again at the
// next visit without the chooser; and a browser without Web Serial says what it needs and still
// sends to the virtual light.

import { join } from 'node:path';
import {
  catchDownloads,
  check,
  checkEqual,
  log,
  runCli,
  runTest,
  within,
  writeTemp,
  withoutFilePickers,
} from './harness.mjs';
import { installSerialDouble, replug, startBridge, startLight } from './serial_double.mjs';

const tile = (family, index) => `[data-tile="${family}:${index}"]`;
const picture = (step) => `[data-step="${step}"][data-part="picture"]`;
const RED = 1, GREEN = 3, BLUE = 5;
const PROLIFIC = 0x067b;
const CONNECTED = 'ライトとつながっています。';

// Lights that misbehave, each sent the same program by the page and by lumora-cli.
const verdictCases = [
  { name: 'a light that refuses', flags: ['--refuse'] },
  { name: 'a silent light', flags: ['--silent'] },
  { name: 'a light that answers late', flags: ['--delay', '150'] },
  { name: 'a light slow to store the program', flags: ['--store-time', '1200'] },
  { name: 'a light that answers in two parts', flags: ['--split'] },
  { name: 'a light that answers twice', flags: ['--double'] },
  { name: 'a light whose answer is garbled', flags: ['--garble'] },
];

const bridge = await startBridge();
const lights = [];
const lightWith = async (flags, temp) => {
  const light = await startLight(flags, { temp });
  lights.push(light);
  return light;
};

try {
  await runTest(
    'The real light over Web Serial, as the desktop talks to it',
    async ({ page, browser, temp, address }) => {
      const take = await catchDownloads(browser, join(temp, 'downloads'));
      const shows = (what, predicate, ...args) =>
        within(page.waitForFunction(predicate, { timeout: 0 }, ...args), `the page to show ${what}`);
      const text = (selector) => page.$eval(selector, (e) => e.textContent);
      const lightStatusIs = (expected) =>
        shows(`the light's status "${expected}"`, (t) => document.querySelector('#light-status')?.textContent === t, expected);
      const closeMessage = async (expectedTitle) => {
        await shows('the message dialog', () => document.querySelector('#message-dialog')?.open === true);
        checkEqual(await text('#message-title'), expectedTitle, "the dialog's title");
        const said = await text('#message-text');
        await page.keyboard.press('Enter');
        await shows('the message dialog closed', () => document.querySelector('#message-dialog')?.open === false);
        return said;
      };
      const transfer = async () => {
        await page.click('[data-action="transfer"]');
        await shows('the transfer window showing how it ended', () =>
          ['acknowledged', 'failed'].includes(document.querySelector('#transfer-dialog')?.dataset.outcome));
        const outcome = await page.$eval('#transfer-dialog', (e) => e.dataset.outcome);
        const reason = await text('#transfer-reason');
        const bar = await page.$eval('#transfer-progress', (e) => e.value);
        await page.keyboard.press('Enter');
        await shows('the transfer window closed', () => document.querySelector('#transfer-dialog')?.open === false);
        return { outcome, reason, bar };
      };

      log('the light chosen: the browser lists only its adapter, opens it at 9600 8N1 and checks it');
      let light = await lightWith([], temp);
      bridge.attach(light);
      await page.waitForSelector(picture(1), { visible: true });
      checkEqual(await page.$eval('input[value="real"]', (e) => e.disabled), false, 'the real light can be chosen');
      await page.click('input[value="real"]');
      await lightStatusIs(CONNECTED);
      checkEqual(await page.evaluate(() => window.__serialDouble.requests), [{ filters: [{ usbVendorId: PROLIFIC }] }],
        'what the page asked the browser to list');
      checkEqual(bridge.settings(), { baudRate: 9600, dataBits: 8, stopBits: 1, parity: 'none', flowControl: 'none' },
        'the line settings the page opened the adapter with');
      checkEqual(light.frames().length, 5, 'the check probed the light five times, as the desktop does');
      checkEqual(await page.$eval('#virtual-light', (e) => e.hidden), true, 'the virtual light is put away');

      log('a program composed with the mouse and the keyboard goes to the light byte for byte');
      await page.click(tile('palette', RED));
      await page.click(picture(1));
      await page.focus(tile('palette', GREEN));
      await page.keyboard.press('Enter'); // picked up; the keyboard is now on the strip
      await page.keyboard.press('ArrowRight');
      await page.keyboard.press('Enter');
      await page.focus(tile('palette', BLUE));
      await page.keyboard.press('Space'); // the keyboard is back on step 2, where it was
      await page.keyboard.press('ArrowRight');
      await page.keyboard.press('Space');
      const colours = await page.evaluate(() =>
        [1, 2, 3].map((s) => document.querySelector(`[data-step="${s}"][data-part="picture"]`).dataset.colour));
      checkEqual(colours, [String(RED), String(GREEN), String(BLUE)], 'the colours the pupil put on steps 1-3');
      const sent = await transfer();
      checkEqual(sent.outcome, 'acknowledged', 'the transfer to a light that answers');
      checkEqual(sent.bar, 100, 'the bar once the light took the program');
      const saved = await take(() => page.keyboard.down('Control').then(() => page.keyboard.press('s')).then(() => page.keyboard.up('Control')));
      const file = await writeTemp(temp, 'sent.dat', saved.bytes);
      const frame = await runCli(['frame', file]);
      checkEqual(frame.status, 0, `lumora-cli frame (${frame.stderr.trim()})`);
      checkEqual(light.frames().at(-1), frame.stdout.trim(), 'the frame the light received against lumora-cli frame');

      log('F5 and F6 reach the light');
      await page.focus('#transfer-button');
      await page.keyboard.press('F5');
      checkEqual(await closeMessage('ライト'), 'プログラム開始', 'the confirmation of F5');
      await page.keyboard.press('F6');
      checkEqual(await closeMessage('ライト'), 'プログラム停止', 'the confirmation of F6');
      const commands = light.frames().slice(-2);
      check(commands.length === 2 && commands.every((f) => f.split(' ').length === 5),
        `the light received a start and a stop frame: ${commands.join(' | ')}`);
      check(commands[0] !== commands[1], 'start and stop are different frames');

      for (const { name, flags } of verdictCases) {
        log(`${name} (${flags.join(' ')}): the page's verdict is lumora-cli's`);
        const twin = await lightWith(flags, temp);
        const cli = await runCli(['send', '--port', twin.path, file]);
        await twin.stop();
        const previous = light;
        light = await lightWith(flags, temp);
        bridge.attach(light);
        await replug(page);
        await shows('the page checking the new light', () =>
          document.querySelector('#light-status')?.textContent !== 'ライトのケーブルが外れました。つなぎ直すと、またつながります。');
        await shows('the check over', () => document.querySelector('#light-status')?.textContent !== 'ライトをしらべています…');
        await previous.stop();
        const verdict = await transfer();
        if (cli.status === 0) {
          checkEqual(verdict.outcome, 'acknowledged', 'the page, where lumora-cli succeeded');
        } else {
          checkEqual(verdict.outcome, 'failed', `the page, where lumora-cli said ${cli.stderr.trim()}`);
          checkEqual(verdict.reason, cli.stderr.trim(), 'the reason the page gives against lumora-cli\'s');
          check(verdict.bar <= 80, `the bar stops short of full (${verdict.bar})`);
        }
      }

      log('the cable pulled out while the light stores the program');
      const previous = light;
      light = await lightWith(['--store-time', '5000'], temp);
      bridge.attach(light);
      await replug(page);
      await lightStatusIs(CONNECTED);
      await previous.stop();
      await page.click('[data-action="transfer"]');
      await within((async () => {
        while (!light.frames().some((f) => f.split(' ').length === 79)) await new Promise((r) => setTimeout(r, 20));
      })(), 'the program frame to reach the light');
      await light.unplug();
      await shows('the transfer failing', () => document.querySelector('#transfer-dialog')?.dataset.outcome === 'failed');
      checkEqual(await text('#transfer-reason'),
        'ライトとの通信のとちゅうで、ケーブルが外れました。つなぎ直してから、もう一度ためしてください。',
        'the reason for a cable pulled out');
      await page.keyboard.press('Enter');
      await lightStatusIs('ライトのケーブルが外れました。つなぎ直すと、またつながります。');
      log('then F5 with no light says there is none');
      await page.keyboard.press('F5');
      check((await closeMessage('ライトとのつながり')).startsWith('ライトのケーブルが見つかりません。'), 'F5 without a light');

      log('the next visit takes the light the browser remembers, without the chooser');
      const visit = await browser.newPage();
      light = await lightWith([], temp);
      bridge.attach(light);
      await installSerialDouble(visit, { bridgeUrl: bridge.url, remembered: true });
      await visit.goto(address, { waitUntil: 'load' });
      await within(visit.waitForFunction((t) => document.querySelector('#light-status')?.textContent === t, { timeout: 0 }, CONNECTED),
        'the remembered light connected');
      checkEqual(await visit.evaluate(() => window.__serialDouble.requests.length), 0, 'chooser requests on the next visit');
      checkEqual(await visit.$eval('input[value="real"]', (e) => e.checked), true, 'the real light chosen');
      await visit.close();

      log('a browser without Web Serial says what sending needs, and the virtual light still works');
      const plain = await browser.newPage();
      await plain.evaluateOnNewDocument(() => {
        delete Navigator.prototype.serial;
      });
      await plain.goto(address, { waitUntil: 'load' });
      await plain.waitForSelector('#virtual-led', { visible: true });
      checkEqual(await plain.$eval('input[value="real"]', (e) => e.disabled), true, 'the real light without Web Serial');
      checkEqual(await plain.$eval('#light-note-real', (e) => e.textContent),
        'このブラウザーでは、本物のライトに送れません。本物のライトに送るときは、パソコンか Chromebook の Chrome か Edge で開いてください。バーチャルライトには送れます。',
        'what the page says without Web Serial');
      await plain.click('[data-action="transfer"]');
      await within(plain.waitForFunction(() => document.querySelector('#transfer-dialog')?.dataset.outcome === 'acknowledged', { timeout: 0 }),
        'the virtual light taking a program');
      await plain.close();
    },
    {
      beforeLoad: async (page) => {
        await page.setViewport({ width: 1366, height: 768 });
        await installSerialDouble(page, { bridgeUrl: bridge.url });
        await withoutFilePickers(page);
      },
    },
  );
} finally {
  for (const light of lights) await light.stop().catch(() => undefined);
  await bridge.close();
}

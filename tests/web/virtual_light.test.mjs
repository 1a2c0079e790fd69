// The page's virtual light, reached through the transfer button and 実行's F5 and F6 as a pupil
// would: a repeat block runs its rounds in order and goes on after them, a sound-started program
// waits for a clap, F6 stops it, and what the light stored is the frame lumora-cli makes of the
// file the page saves.

import { join } from 'node:path';
import { BLUE, GREEN, RED, buildInPage, colour, count, end, soundOn, start } from './programs.mjs';
import {
  catchDownloads,
  check,
  checkEqual,
  hexLine,
  log,
  openThroughMenu,
  runCli,
  runTest,
  within,
  writeTemp,
  withoutFilePickers,
} from './harness.mjs';

const cases = [
  {
    name: 'red and green twice, then blue',
    gestures: [colour(0, RED), start(0), colour(1, GREEN), end(1), count(1, '2'), colour(2, BLUE)],
    // What the LED shows in order once started, each colour change once.
    colours: [RED, GREEN, RED, GREEN, BLUE],
    rounds: ['1', '2'],
  },
  {
    name: 'red once a sound is heard',
    gestures: [colour(0, RED), ...soundOn],
    waitsForSound: true,
    colours: [RED],
  },
];

await runTest('The virtual light in the page runs what the transfer button sends', async ({ page, browser, temp }) => {
  await page.waitForSelector('#virtual-led', { visible: true });
  const take = await catchDownloads(browser, join(temp, 'downloads'));
  const shows = (what, test, arg) => within(page.waitForFunction(test, { timeout: 0 }, arg), what);
  const press = async (key) => page.keyboard.press(key);
  const closeMessage = async (expectedTitle) => {
    await shows('the message dialog', () => document.querySelector('#message-dialog')?.open === true);
    checkEqual(await page.$eval('#message-title', (e) => e.textContent), expectedTitle, 'the dialog\'s title');
    await press('Enter');
    await shows('the message dialog closed', () => document.querySelector('#message-dialog')?.open === false);
  };
  // The transfer window closes only once it shows how the transfer ended.
  const closeTransfer = async (expectedOutcome, expectedStatus) => {
    await shows(`the transfer window showing ${expectedOutcome}`,
      (outcome) => document.querySelector('#transfer-dialog')?.dataset.outcome === outcome, expectedOutcome);
    checkEqual(await page.$eval('#transfer-status', (e) => e.textContent), expectedStatus, 'the transfer window\'s status');
    await press('Enter');
    await shows('the transfer window closed', () => document.querySelector('#transfer-dialog')?.open === false);
  };
  const led = () => page.$eval('#virtual-led', (e) => ({ ...e.dataset }));

  for (const program of cases) {
    log(program.name);
    const built = await buildInPage(page, program.gestures);
    check(!built.refused, `the core refused ${built.refused}`);
    const file = await writeTemp(temp, 'program.dat', Uint8Array.from(built.image));
    await openThroughMenu(page, file);
    await shows('the program opened', () => document.querySelector('#file-title')?.textContent === 'program.dat');

    await page.click('[data-action="transfer"]');
    await closeTransfer('acknowledged', '転送完了');
    checkEqual(await page.$eval('#transfer-progress', (e) => e.value), 100, 'the bar after the light took the program');
    check((await page.$eval('#status', (e) => e.textContent)).startsWith('転送完了'), 'the status line says 転送完了');

    // What the light stored against lumora-cli frame of the file the page saves.
    const saved = await take(async () => {
      await page.keyboard.down('Control');
      await page.keyboard.press('s');
      await page.keyboard.up('Control');
    });
    const savedFile = await writeTemp(temp, 'saved.dat', saved.bytes);
    const frame = await runCli(['frame', savedFile]);
    checkEqual(frame.status, 0, `lumora-cli frame (${frame.stderr.trim()})`);
    checkEqual(`${await page.$eval('#virtual-light', (e) => e.dataset.storedFrame)}\n`, frame.stdout,
      'the frame the virtual light stored against lumora-cli frame');
    checkEqual(`${await page.$eval('#virtual-light', (e) => e.dataset.storedFrame)}\n`, hexLine(built.frame),
      'the frame the virtual light stored against the core\'s frame()');
    checkEqual((await led()).running, 'false', 'the light waits for F5 after a transfer');

    // Every change of the LED, as the page draws it.
    await page.evaluate(() => {
      const element = document.querySelector('#virtual-led');
      window.seenColours = [];
      window.seenRounds = [];
      const note = () => {
        const { colour, round, lit } = element.dataset;
        if (lit === 'true' && window.seenColours.at(-1) !== Number(colour)) window.seenColours.push(Number(colour));
        if (round && window.seenRounds.at(-1) !== round) window.seenRounds.push(round);
      };
      window.ledWatch?.disconnect();
      window.ledWatch = new MutationObserver(note);
      window.ledWatch.observe(element, { attributes: true });
    });
    await page.focus('#transfer-button');
    await press('F5');
    await closeMessage('ライト');
    await shows('the light running', () => document.querySelector('#virtual-led').dataset.running === 'true');

    if (program.waitsForSound) {
      await shows('the light waiting for a sound', () => document.querySelector('#virtual-dark').textContent.includes('音を待っています'));
      checkEqual((await led()).lit, 'false', 'the LED before the clap');
      await page.click('[data-switch="clap"]');
    }
    await shows(`the colours ${program.colours.join(', ')} in order`, (expected) =>
      JSON.stringify(window.seenColours.slice(0, expected.length)) === JSON.stringify(expected), program.colours);
    if (program.rounds) {
      checkEqual(await page.evaluate(() => window.seenRounds.slice(0, 2)), program.rounds, 'the rounds the panel showed');
    }

    await press('F6');
    // The program may have ended by itself first; the light's answer to F6 is what is awaited.
    await closeMessage('ライト');
    checkEqual(await page.$eval('#status', (e) => e.textContent), 'プログラム停止', 'the status line after F6');
    checkEqual((await led()).running, 'false', 'the light after F6');
  }

  log('the light switched off: a transfer gets no reply, and the page says so');
  await page.click('[data-switch="power"]');
  await page.click('[data-action="transfer"]');
  await closeTransfer('failed', '転送できませんでした');
  check((await page.$eval('#status', (e) => e.textContent)).includes('ライトから返事がありません'),
    'the status line says the light did not answer');
  check((await page.$eval('#transfer-progress', (e) => e.value)) <= 80, 'the bar stays short of full');
  await page.click('[data-switch="power"]');

  if (process.env.LUMORA_SCREENSHOT) await page.screenshot({ path: process.env.LUMORA_SCREENSHOT });
}, {
  beforeLoad: async (page) => {
    await page.setViewport({ width: 1366, height: 768 });
    await withoutFilePickers(page);
  },
});

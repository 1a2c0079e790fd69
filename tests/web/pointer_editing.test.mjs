// A pupil's session on the editor page with real input: tiles carried by mouse and by finger from
// the palette to the strip and the sensor cells, a time and a repeat count set from the keyboard,
// sound switched on through the menu, and the file the page saves is byte for byte what
// lumora-cli makes of the same program built through the core directly. A refused drop tells
// the core's reason in the status line and changes nothing.

import { buildInPage, threeStep } from './programs.mjs';
import {
  catchDownloads,
  check,
  checkEqual,
  hexLine,
  log,
  runCli,
  runTest,
  openThroughMenu,
  within,
  writeTemp,
  withoutFilePickers,
} from './harness.mjs';
import { join } from 'node:path';

const tile = (family, index) => `[data-tile="${family}:${index}"]`;
const picture = (step) => `[data-step="${step}"][data-part="picture"]`;
const marker = (step) => `[data-step="${step}"][data-part="marker"]`;
const timeBox = (step) => `[data-step="${step}"][data-part="time"]`;
const cellOf = (number) => `[data-cell="${number}"]`;

// Moves in this many small steps, so the page sees a pointer travel, not jump.
const kMoveSteps = 24;

await runTest(
  'Editing on the page with the mouse, a finger and the keyboard',
  async ({ page, browser, temp }) => {
    await page.waitForSelector(picture(24), { visible: true });
    const take = await catchDownloads(browser, join(temp, 'downloads'));

    // Where an element's middle is on screen, once it has been scrolled into view.
    const middle = async (selector) => {
      const handle = await page.waitForSelector(selector, { visible: true });
      await handle.evaluate((element) => element.scrollIntoView({ block: 'nearest', inline: 'nearest' }));
      const box = await handle.boundingBox();
      check(box, `${selector} has no box on screen`);
      return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
    };
    const path = (from, to) =>
      Array.from({ length: kMoveSteps }, (_, k) => ({
        x: from.x + ((to.x - from.x) * (k + 1)) / kMoveSteps,
        y: from.y + ((to.y - from.y) * (k + 1)) / kMoveSteps,
      }));
    const ends = async (from, to) => {
      const target = await middle(to);
      // The place first, then the tile: both must be on screen at once.
      const source = await middle(from);
      const targetNow = await middle(to);
      checkEqual(targetNow, target, `${to} stays where it is while ${from} comes into view`);
      return { source, target };
    };
    const mouseDrag = async (from, to, whileOver) => {
      const { source, target } = await ends(from, to);
      await page.mouse.move(source.x, source.y);
      await page.mouse.down();
      for (const point of path(source, target)) await page.mouse.move(point.x, point.y);
      if (whileOver) await whileOver();
      await page.mouse.up();
    };
    const touchDrag = async (from, to) => {
      const { source, target } = await ends(from, to);
      await page.touchscreen.touchStart(source.x, source.y);
      for (const point of path(source, target)) await page.touchscreen.touchMove(point.x, point.y);
      await page.touchscreen.touchEnd();
    };
    const shows = (what, predicate, ...args) =>
      within(page.waitForFunction(predicate, {}, ...args), `the page to show ${what}`);
    const data = (selector, key, value) =>
      shows(`${selector} with ${key}=${value}`, (s, k, v) => document.querySelector(s)?.dataset[k] === v,
        selector, key, value);
    const status = () => page.$eval('#status', (element) => element.textContent);
    const press = async (key, times = 1) => {
      for (let k = 0; k < times; ++k) await page.keyboard.press(key);
    };

    log('the three-step example composed with the mouse, a finger and the keyboard');
    await mouseDrag(tile('palette', 1), picture(1));
    await data(picture(1), 'colour', '1');
    await mouseDrag(tile('palette', 8), marker(1));
    await data(marker(1), 'mark', 'start');
    // The finger's drag: green onto step 2, seen by the page as a touch.
    await touchDrag(tile('palette', 3), picture(2));
    await data(picture(2), 'colour', '3');
    checkEqual(await page.evaluate(() => [...window.pointerKinds].sort()), ['mouse', 'touch'],
      'the kinds of pointer the page has seen pressed');
    await page.focus(timeBox(2));
    await press('ArrowUp');
    await shows('step 2 at 1.0 s', (s) => document.querySelector(s)?.textContent === '1.0', timeBox(2));
    await mouseDrag(tile('palette', 9), marker(2));
    await data(marker(2), 'mark', 'end');

    // The count from the repeat count dialog, opened and answered with the keyboard.
    await page.focus(marker(2));
    await press('Enter');
    await shows('the repeat count dialog', () => document.querySelector('#count-dialog')?.open === true);
    const focused = await page.evaluate(() => document.activeElement?.dataset.count);
    checkEqual(focused, '1', 'the count a fresh end has, focused in the dialog');
    await press('Tab', 2);
    checkEqual(await page.evaluate(() => document.activeElement?.dataset.count), '3', 'two counts on');
    await press('Enter');
    await shows('the dialog closed', () => document.querySelector('#count-dialog')?.open === false);
    await shows('step 2 repeating 3 times', (s) => document.querySelector(s)?.textContent.trim() === '3',
      `${marker(2)} .mark-text`);

    await mouseDrag(tile('palette', 7), picture(3));
    await data(picture(3), 'colour', '7');
    await page.focus(timeBox(3));
    await press('ArrowUp', 18);
    await shows('step 3 at 9.5 s', (s) => document.querySelector(s)?.textContent === '9.5', timeBox(3));

    await mouseDrag(tile('light', 0), cellOf(1));
    await data(cellOf(1), 'holds', '明るい');
    await mouseDrag(tile('light', 2), cellOf(2));
    await data(cellOf(2), 'holds', '点灯');

    // Sound: its control shown from the menu bar, then switched on.
    await page.click('[data-menu="view"]');
    await page.click('[data-menu-item="sound-shown"]');
    await shows('sensor control B', () => document.querySelector('#sensor-b')?.hidden === false);
    await page.click('[data-switch="sound:on"]');
    await shows('the sound switch on', () =>
      document.querySelector('[data-switch="sound:on"]')?.getAttribute('aria-checked') === 'true');

    log('saved with Ctrl+S: the download against lumora-cli image of the same program built by the core');
    const saveKeys = async () => {
      await page.keyboard.down('Control');
      await page.keyboard.press('s');
      await page.keyboard.up('Control');
    };
    const saved = await take(saveKeys);
    check(saved.name.endsWith('.dat'), `the suggested file name ${saved.name} ends in .dat`);
    const direct = await buildInPage(page, threeStep);
    check(!direct.refused, `the core refused ${direct.refused}`);
    const file = await writeTemp(temp, 'three-step.dat', Uint8Array.from(direct.image));
    const desktop = await runCli(['image', file]);
    checkEqual(desktop.status, 0, `lumora-cli image (${desktop.stderr.trim()})`);
    checkEqual(hexLine(saved.bytes), desktop.stdout, 'the page\'s saved file against lumora-cli image');
    await shows('the program as saved', () => document.querySelector('#unsaved-mark')?.hidden === true);

    log('開始 dropped on step 24: refused with the core\'s reason, nothing changed');
    const reason = await page.evaluate(async () => {
      window.lumoraCore ??= import('/lumora-core.js').then((m) => m.default());
      const core = await window.lumoraCore;
      const editor = new core.Editor();
      try {
        return editor.markerRefusal(23, 0, 8);
      } finally {
        editor.delete();
      }
    });
    check(reason !== '', 'the core takes 開始 on step 24');
    const undoBefore = await page.$eval('#undo-button', (button) => button.disabled);
    await mouseDrag(tile('palette', 8), marker(24), async () => {
      checkEqual(await status(), reason, 'the status line while 開始 is over step 24');
      check(await page.$eval(marker(24), (element) => element.classList.contains('drop-refused')),
        'step 24\'s marker shows it refuses');
    });
    checkEqual(await status(), reason, 'the status line after 開始 is let go over step 24');
    checkEqual(await page.$eval(marker(24), (element) => element.dataset.mark), 'none', 'step 24\'s mark');
    checkEqual(await page.$eval('#undo-button', (button) => button.disabled), undoBefore,
      'whether there is something to undo');
    checkEqual(await page.$eval('#unsaved-mark', (element) => element.hidden), true,
      'the program still counts as saved');
    const again = await take(saveKeys);
    checkEqual(hexLine(again.bytes), hexLine(saved.bytes), 'the file saved again after the refused drop');

    const openKeys = (file) => openThroughMenu(page, file);

    log('a file one byte short opened with ファイル > 開く: the desktop\'s sentence, the program kept');
    const short = await writeTemp(temp, 'short.dat', saved.bytes.slice(0, 75));
    await openKeys(short);
    await shows('the message dialog', () => document.querySelector('#message-dialog')?.open === true);
    // What the pupil reads, line by line as laid out: the sentence, then the teacher's line.
    const told = (await page.$eval('#message-text', (element) => element.innerText)).split('\n');
    checkEqual(told[0], 'このファイルはライトのプログラムではないので開けません。',
      'the first line of what the page tells');
    const shortDesktop = await runCli(['image', short]);
    checkEqual(told.slice(1).join('\n'), `先生へ: ${shortDesktop.stderr.replace(/^Open Error : /, '').trimEnd()}`,
      'the teacher\'s line against lumora-cli\'s reason');
    await press('Enter');
    await shows('the message dialog closed', () => document.querySelector('#message-dialog')?.open === false);
    const kept = await take(saveKeys);
    checkEqual(hexLine(kept.bytes), hexLine(saved.bytes), 'the file saved after the refused file');

    log('a file the core built opened with ファイル > 開く, then saved: the same bytes back');
    const other = await buildInPage(page, [
      ['dropOnStep', 0, 0, 5], ['dropOnStep', 1, 0, 6], ['setTime', 1, 21],
      ['dropOnMarker', 0, 0, 8], ['dropOnMarker', 1, 0, 9], ['setRepeatCount', 1, '連続点灯'],
      ['dropOnCell', 0, 1, 1], ['dropOnCell', 1, 1, 3], ['setLightSensitivity', -3],
      ['toggleInfraredShown'], ['setInfraredOn', true],
    ]);
    check(!other.refused, `the core refused ${other.refused}`);
    const otherFile = await writeTemp(temp, 'other.dat', Uint8Array.from(other.image));
    await openKeys(otherFile);
    await data(picture(2), 'colour', '6');
    await shows('sensor control C', () => document.querySelector('#sensor-c')?.hidden === false);
    const reopened = await take(saveKeys);
    checkEqual(reopened.name, 'other.dat', 'the name the page saves an opened file under');
    const otherDesktop = await runCli(['image', otherFile]);
    checkEqual(hexLine(reopened.bytes), otherDesktop.stdout, 'the opened file saved back, against lumora-cli image');
  },
  {
    beforeLoad: async (page) => {
      await page.setViewport({ width: 1920, height: 1080 });
      // Headless Chromium cannot answer a file chooser, so the page takes its other way to
      // save, a download, which the test catches.
      await page.evaluateOnNewDocument(() => {
        window.pointerKinds = new Set();
        addEventListener('pointerdown', (event) => window.pointerKinds.add(event.pointerType), true);
      });
      await withoutFilePickers(page);
    },
  },
);

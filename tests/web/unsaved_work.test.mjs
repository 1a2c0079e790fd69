// Unsaved work in the browser's storage: a program changed and not saved outlives a crashed tab
// and a tab closed without a word, and the next visit asks about it in the desktop's words;
// はい (Enter, or Esc as on the desktop) gives back the very program, いいえ throws it away, a
// saved program or one undone to where it was saved leaves nothing behind, a copy another open
// tab is working on is never offered, damaged copies go with the desktop's message, and storage
// that takes nothing more brings the desktop's warning.

import { buildInPage, colour, threeStep, BLUE, GREEN, RED } from './programs.mjs';
import {
  catchDownloads,
  check,
  checkEqual,
  hexLine,
  log,
  openThroughMenu,
  runTest,
  WAIT_MS,
  within,
  writeTemp,
  withoutFilePickers,
} from './harness.mjs';
import { join } from 'node:path';

const picture = (step) => `[data-step="${step}"][data-part="picture"]`;
const kPrefix = 'lumora-unsaved-';

const kTitle = '保存していなかったプログラム';
const kChoices =
  '続きから始めますか？\n\n「はい」…そのプログラムの続きから始めます。\n' +
  '「いいえ」…そのプログラムを消して、新しく始めます。';
const kDamaged =
  '前に保存していなかったプログラムは、こわれていたので読みこめませんでした。新しいプログラムで始めます。';

const hex = (bytes) => Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');

await runTest(
  'Unsaved work kept in the browser and offered back',
  async ({ page: first, browser, address, temp }) => {
    const problems = [];
    const take = await catchDownloads(browser, join(temp, 'downloads'));

    const watch = (page, name) => {
      page.setDefaultTimeout(WAIT_MS);
      page.on('pageerror', (error) => problems.push(`${name}: page error: ${error.message ?? error}`));
      page.on('console', (message) => {
        if (message.type() === 'error') problems.push(`${name}: console error: ${message.text()}`);
      });
      // Leaving a page with unsaved work asks first; the test leaves.
      page.on('dialog', (dialog) => void dialog.accept());
    };
    // A tab behind others draws nothing, so the one looked at is brought to the front.
    const ready = async (page) => {
      await page.bringToFront();
      await page.waitForSelector(picture(24), { visible: true });
    };
    const newTab = async (name) => {
      const page = await browser.newPage();
      watch(page, name);
      await withoutFilePickers(page);
      await page.goto(address, { waitUntil: 'load' });
      await ready(page);
      return page;
    };
    watch(first, 'the first tab');

    const shows = (page, what, predicate, ...args) =>
      within(page.waitForFunction(predicate, {}, ...args), `the page to show ${what}`);
    const tabId = (page) => page.evaluate(() => sessionStorage.getItem('lumora-tab-id'));
    const copies = (page) =>
      page.evaluate((prefix) => {
        const found = {};
        for (const key of Object.keys(localStorage)) {
          if (key.startsWith(prefix)) found[key.slice(prefix.length)] = localStorage.getItem(key);
        }
        return found;
      }, kPrefix);
    const copyOf = async (page) => {
      const id = await tabId(page);
      await shows(page, 'its tab\'s copy', (key) => localStorage.getItem(key) !== null, kPrefix + id);
      return JSON.parse((await copies(page))[id]);
    };
    const noCopyOf = async (page) => {
      const id = await tabId(page);
      await shows(page, 'no copy of its tab', (key) => localStorage.getItem(key) === null, kPrefix + id);
    };
    // A colour put on a step from the keyboard: Enter on the tile, Enter on the step.
    const putColour = async (page, tile, step) => {
      await page.bringToFront();
      await page.focus(`[data-tile="palette:${tile}"]`);
      await page.keyboard.press('Enter');
      await page.focus(picture(step));
      await page.keyboard.press('Enter');
      await shows(page, `colour ${tile} on step ${step}`,
        (s, c) => document.querySelector(s)?.dataset.colour === c, picture(step), String(tile));
    };
    const question = async (page) => {
      await shows(page, 'the question', () => document.querySelector('#restore-dialog')?.open === true);
      // Keys go to the tab in front.
      await page.bringToFront();
      return page.evaluate(() => ({
        title: document.querySelector('#restore-title').textContent,
        text: document.querySelector('#restore-text').textContent,
        focused: document.activeElement?.id,
      }));
    };
    // The question answered by `gesture`: its dialog closes, whatever is asked next.
    const answer = async (page, gesture) => {
      await page.evaluate(() => {
        const dialog = document.querySelector('#restore-dialog');
        window.restoreAnswered = new Promise((resolve) => dialog.addEventListener('close', resolve, { once: true }));
      });
      await gesture();
      await within(page.evaluate(() => window.restoreAnswered), 'the question to close');
    };
    const message = async (page) => {
      await shows(page, 'the message dialog', () => document.querySelector('#message-dialog')?.open === true);
      await page.bringToFront();
      return page.evaluate(() => ({
        title: document.querySelector('#message-title').textContent,
        text: document.querySelector('#message-text').innerText,
      }));
    };
    // Asked nothing: a change is kept, which the page does only once it has offered what was
    // left, and no question was ever made.
    const asksNothing = async (page, what) => {
      await putColour(page, BLUE, 24);
      await copyOf(page);
      checkEqual(await page.evaluate(() => document.querySelector('#restore-dialog') === null), true,
        `${what}: no question was asked`);
    };
    const saveKeys = (page) => async () => {
      await page.keyboard.down('Control');
      await page.keyboard.press('s');
      await page.keyboard.up('Control');
    };

    const three = await buildInPage(first, threeStep);
    check(!three.refused, `the core refused ${three.refused}`);
    const changedThree = await buildInPage(first, [...threeStep, colour(3, BLUE)]);
    const redGreen = await buildInPage(first, [colour(0, RED), colour(1, GREEN)]);

    log('a file opened and changed in a tab: its copy holds the image, the name and the time');
    const crashing = await newTab('the crashing tab');
    await openThroughMenu(crashing, await writeTemp(temp, 'three.dat', Uint8Array.from(three.image)));
    await shows(crashing, 'three.dat', () => document.querySelector('#file-title')?.textContent === 'three.dat');
    const before = Date.now();
    await putColour(crashing, BLUE, 4);
    const kept = await copyOf(crashing);
    const after = Date.now();
    checkEqual(kept.image, hex(changedThree.image), 'the kept image');
    checkEqual(kept.fileName, 'three.dat', 'the kept file name');
    check(kept.lastChanged >= before && kept.lastChanged <= after,
      `the kept time ${kept.lastChanged} lies between ${before} and ${after}`);

    log('the tab\'s renderer crashes; the first tab, reloaded, is asked and answers はい with Enter');
    const crashed = new Promise((resolve) => crashing.once('error', resolve));
    const session = await crashing.createCDPSession();
    session.send('Page.crash').catch(() => undefined);
    await within(crashed, 'the tab to crash');
    await first.reload({ waitUntil: 'load' });
    await ready(first);
    const asked = await question(first);
    checkEqual(asked.title, kTitle, 'the question\'s title');
    const when = asked.text.match(/^前に保存していなかったプログラムがあります（(\d{4})年(\d{1,2})月(\d{1,2})日 (\d\d):(\d\d) に変えたものです）。/);
    check(when, `the question names when the work was changed: ${asked.text}`);
    const [, year, month, day, hour, minute] = when.map(Number);
    checkEqual(new Date(year, month - 1, day, hour, minute).getTime(),
      Math.floor(kept.lastChanged / 60_000) * 60_000, 'the time the question names, to the minute');
    checkEqual(asked.text.slice(when[0].length), kChoices, 'the question\'s choices');
    checkEqual(asked.focused, 'restore-yes', 'the button Enter presses');
    await answer(first, () => first.keyboard.press('Enter'));
    await shows(first, 'step 4 blue', (s) => document.querySelector(s)?.dataset.colour === '5', picture(4));
    checkEqual(await first.evaluate(() => ({
      name: document.querySelector('#file-title').textContent,
      unsaved: !document.querySelector('#unsaved-mark').hidden,
      title: document.title,
    })), { name: 'three.dat', unsaved: true, title: 'three.dat * — Lumora' }, 'the restored program as shown');
    const firstId = await tabId(first);
    checkEqual(Object.keys(await copies(first)), [firstId], 'the copy, now the first tab\'s own');
    checkEqual((await copyOf(first)).lastChanged, kept.lastChanged, 'the copy\'s time, kept as it was');

    log('a second tab is not offered the first tab\'s work; closed without saving, it leaves its own');
    const second = await newTab('the second tab');
    await asksNothing(second, 'the second tab beside the first');
    await second.reload({ waitUntil: 'load' });
    await ready(second);
    // Its own copy from before is offered back in the same tab; the first tab's still is not.
    await question(second);
    await answer(second, () => second.click('#restore-no'));
    await noCopyOf(second);
    await putColour(second, RED, 1);
    await copyOf(second);
    // Closed straight after the change: only the page's last moment writes it.
    await putColour(second, GREEN, 2);
    await second.close({ runBeforeUnload: false });

    log('a third tab is offered the closed tab\'s work only; Esc keeps it, as on the desktop');
    const third = await newTab('the third tab');
    await question(third);
    await answer(third, () => third.keyboard.press('Escape'));
    await shows(third, 'step 2 green', (s) => document.querySelector(s)?.dataset.colour === '3', picture(2));
    checkEqual((await copyOf(third)).image, hex(redGreen.image), 'the third tab\'s copy of the closed tab\'s work');
    checkEqual(Object.keys(await copies(third)).sort(), [firstId, await tabId(third)].sort(),
      'the copies left: the first tab\'s and the third tab\'s');

    log('reloaded, the third tab is asked about its own work again; いいえ throws it away');
    await third.reload({ waitUntil: 'load' });
    await ready(third);
    await question(third);
    await answer(third, () => third.click('#restore-no'));
    await noCopyOf(third);
    checkEqual(await third.$eval(picture(2), (element) => element.dataset.colour), '-1', 'step 2 after いいえ');
    await third.reload({ waitUntil: 'load' });
    await ready(third);
    await asksNothing(third, 'the third tab reloaded after いいえ');
    log('undone to where it was saved, the program leaves no copy');
    await third.keyboard.down('Control');
    await third.keyboard.press('z');
    await third.keyboard.up('Control');
    await noCopyOf(third);

    log('the first tab saves: the very program that was composed, and no copy left');
    await first.bringToFront();
    const saved = await take(saveKeys(first));
    checkEqual(saved.name, 'three.dat', 'the name the restored program is saved under');
    checkEqual(hexLine(saved.bytes), hexLine(changedThree.image), 'the saved file against the composed program');
    await noCopyOf(first);
    await shows(first, 'the program as saved', () => document.querySelector('#unsaved-mark')?.hidden === true);

    log('a save the disk refuses leaves the work unsaved, its copy kept, and says why');
    await putColour(first, RED, 5);
    const changedAgain = await buildInPage(first, [...threeStep, colour(3, BLUE), colour(4, RED)]);
    await first.evaluate(() => {
      window.showSaveFilePicker = async () => ({
        name: 'full.dat',
        getFile: async () => new File([], 'full.dat'),
        createWritable: async () => ({
          write: async () => {
            throw new DOMException('The disk is full.', 'QuotaExceededError');
          },
          close: async () => undefined,
        }),
      });
    });
    await saveKeys(first)();
    const refusal = await message(first);
    checkEqual(refusal.title, 'ファイルを保存できません', 'the title when the disk refuses');
    await first.keyboard.press('Enter');
    await shows(first, 'the work still unsaved', () => document.querySelector('#unsaved-mark')?.hidden === false);
    checkEqual((await copyOf(first)).image, hex(changedAgain.image), 'the copy kept after the failed save');
    await first.evaluate(() => {
      delete window.showSaveFilePicker;
    });
    checkEqual(hexLine((await take(saveKeys(first))).bytes), hexLine(changedAgain.image), 'the work saved at the next try');
    await noCopyOf(first);

    log('damaged copies go with the desktop\'s message, before the first question');
    const refused = new Array(76).fill(0xee);
    const core = await first.evaluate(async (bytes) => {
      window.lumoraCore ??= import('/lumora-core.js').then((m) => m.default());
      const editor = new (await window.lumoraCore).Editor();
      try {
        return editor.open(Uint8Array.from(bytes));
      } finally {
        editor.delete();
      }
    }, refused);
    check(core !== '', 'the core opens 76 bytes of 0xee');
    const copy = (fields) => JSON.stringify({ format: 1, image: hex(three.image), fileName: null, ...fields });
    // Local time: the question shows the pupil's own clock.
    const fixed = new Date(2026, 4, 7, 9, 5, 30).getTime();
    const left = {
      'not-json': 'not a copy',
      'short-image': copy({ lastChanged: fixed, image: hex(three.image.slice(0, 75)) }),
      'refused-image': copy({ lastChanged: fixed, image: hex(refused) }),
      'no-time': copy({ lastChanged: 'yesterday' }),
      'timed': copy({ lastChanged: fixed, fileName: 'old.dat' }),
      'beyond-clocks': copy({ lastChanged: 1e17 }),
    };
    await first.evaluate((prefix, left) => {
      for (const [id, value] of Object.entries(left)) localStorage.setItem(prefix + id, value);
    }, kPrefix, left);
    const fourth = await newTab('the fourth tab');
    checkEqual(await message(fourth), { title: kTitle, text: kDamaged }, 'the damaged copies\' message');
    await fourth.keyboard.press('Enter');
    // Newest first; a time no clock gives comes last, and asks without a time.
    const expectedQuestions = [
      `前に保存していなかったプログラムがあります（2026年5月7日 09:05 に変えたものです）。${kChoices}`,
      `前に保存していなかったプログラムがあります。${kChoices}`,
    ];
    for (const expected of expectedQuestions) {
      checkEqual((await question(fourth)).text, expected, 'the question');
      await answer(fourth, () => fourth.click('#restore-no'));
    }
    checkEqual(Object.keys(await copies(fourth)), [], 'the copies left after the damaged ones and two いいえ');

    log('storage that takes nothing more: the desktop\'s warning, with the browser\'s reason for the teacher');
    await fourth.evaluate(() => {
      let size = 1 << 20;
      let k = 0;
      while (size >= 1 && k < 5000) {
        try {
          localStorage.setItem(`filler-${k++}`, 'x'.repeat(size));
        } catch {
          size >>= 1;
        }
      }
    });
    await putColour(fourth, RED, 3);
    const full = await message(fourth);
    checkEqual(full.title, '保存していないプログラムを守れません', 'the warning\'s title');
    const [sentence, teacher] = full.text.split('\n');
    checkEqual(sentence,
      'パソコンが急に止まると、保存していないプログラムは消えてしまいます。ときどき「上書き保存」をしてください。',
      'the warning');
    check(teacher?.startsWith('先生へ: localStorage: '), `the teacher's line: ${teacher}`);
    await fourth.keyboard.press('Enter');
    await shows(fourth, 'the warning closed', () => document.querySelector('#message-dialog')?.open === false);
    await fourth.evaluate(() => {
      for (const key of Object.keys(localStorage)) if (key.startsWith('filler-')) localStorage.removeItem(key);
    });
    await fourth.close({ runBeforeUnload: false });
    await third.close({ runBeforeUnload: false });
    // The harness's last look at the first tab waits for it to draw.
    await first.bringToFront();

    for (const problem of problems) console.error(`FAIL: ${problem}`);
    check(problems.length === 0, 'the other tabs reported errors');
  },
  {
    beforeLoad: (page) => withoutFilePickers(page),
  },
);

// The worksheet printed from the browser against the desktop's: the pupil fills in the report
// window with real key presses, the page prints through its own print path, and every word of the
// printed PDF must stand where `lumora-cli print` puts it for the same program and fields (within
// 0.05 cm), with the same text, on the same page. The report window's fields keep to the
// desktop's rules, and the details come back at the next opening.

import { execFile } from 'node:child_process';
import { mkdtemp, chmod } from 'node:fs/promises';
import { join } from 'node:path';
import { buildInPage, colour, end, start, time, count, cell, soundOn, infraredOn } from './programs.mjs';
import { BLUE, GREEN, OFF, PURPLE, RED, WHITE, YELLOW, LIGHT_BLUE, BRIGHT, DARK, LIT, UNLIT } from './programs.mjs';
import {
  check,
  checkEqual,
  log,
  openThroughMenu,
  runCli,
  runTest,
  within,
  withoutFilePickers,
  writeTemp,
} from './harness.mjs';

const kCmPerPt = 2.54 / 72;
const kTolerance = 0.05; // cm
const kClearance = 0.3; // cm between the last step line and "感想"

// Every step filled, with marks and times of several widths, and all three sensors: the longest
// listing the worksheet has to fit above "感想".
const fullProgram = [
  colour(0, RED), start(0),
  colour(1, GREEN), time(1, 2), end(1), count(1, '3'),
  colour(2, OFF), time(2, 19),
  ...[WHITE, YELLOW, LIGHT_BLUE, BLUE, PURPLE].flatMap((c, k) => [colour(3 + k, c)]),
  colour(8, RED), start(8), colour(9, BLUE), time(9, 21), end(9), count(9, '連続点灯'),
  ...Array.from({ length: 14 }, (_, k) => colour(10 + k, [WHITE, RED, YELLOW, GREEN, LIGHT_BLUE, BLUE, PURPLE][k % 7])),
  cell(0, DARK), cell(1, UNLIT),
  ...soundOn,
  ...infraredOn,
];

// A few steps and the default sensors: a short listing, empty columns.
const shortProgram = [colour(0, BLUE), time(0, 5), colour(1, YELLOW), cell(0, BRIGHT), cell(1, LIT)];

const kLongLine =
  'ひかりのへんかをみました。あかとみどりがこうごにひかってとてもきれいでした。つぎはおとでうごかしてみたいです。';
const kSpacedLine = 'あか と みどり が こうご に ひかって とても きれい でした。 つぎ は おと で うごかして みたい です。 たのしかった';

// Each case: the program, what the pupil types into each field (the keys as pressed; "\n" is
// Enter) and what the field then holds, the pages the worksheet takes and the proposed name.
const cases = [
  {
    name: 'a full program, every field, refused characters and lengths',
    program: fullProgram,
    typed: { year: '5ねん', schoolClass: 'a2', number: '123', name: '山田 花子', impressions: '赤と緑がきれいでした。\nもう一回やりたい。' },
    held: { year: '5', schoolClass: '2', number: '12', name: '山田 花子' },
    pages: 1,
    title: 'レポート_5年2組12番_山田 花子',
  },
  {
    name: 'long impressions: wrapped, justified, on two pages after the question',
    program: fullProgram,
    typed: {
      year: '6',
      schoolClass: '1',
      number: '3.',
      name: 'Sato Hana',
      impressions: [kLongLine, kSpacedLine, ...Array.from({ length: 9 }, (_, i) => `${i + 1} ばんめ`)].join('\n'),
    },
    held: { year: '6', schoolClass: '1', number: '3.', name: 'Sato Hana' },
    pages: 2,
    title: 'レポート_6年1組3.番_Sato Hana',
  },
  {
    name: 'a short program, only the name',
    program: shortProgram,
    typed: { year: '', schoolClass: '', number: '', name: 'たろう', impressions: '' },
    held: { year: '', schoolClass: '', number: '', name: 'たろう' },
    pages: 1,
    title: 'レポート_たろう',
  },
];

const kFieldIds = { year: 'report-year', schoolClass: 'report-schoolClass', number: 'report-number', name: 'report-name', impressions: 'report-impressions' };

function pdfWords(file) {
  return new Promise((resolveWords, reject) => {
    execFile('pdftotext', ['-bbox', file, '-'], { encoding: 'utf8' }, (error, stdout) => {
      if (error) return reject(error);
      const pages = stdout.split('<page ').slice(1).map((page) =>
        [...page.matchAll(/<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)<\/word>/g)]
          .map(([, x1, y1, x2, y2, text]) => ({
            text: text.replace(/&amp;/g, '&').replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&quot;/g, '"'),
            x1: x1 * kCmPerPt,
            y1: y1 * kCmPerPt,
            x2: x2 * kCmPerPt,
            y2: y2 * kCmPerPt,
          }))
          .sort((a, b) => a.y1 - b.y1 || a.x1 - b.x1),
      );
      resolveWords(pages);
    });
  });
}

const where = (w) => `"${w.text}" at (${w.x1.toFixed(3)}, ${w.y1.toFixed(3)}) cm`;

// Word for word: each of the desktop's words has the browser's same word on the same page at the
// same place, and the browser prints no word the desktop does not. (Reading order is no test:
// a sensor line and a step line a hair apart may come in either order.)
function compareSheets(browser, desktop) {
  checkEqual(browser.length, desktop.length, 'pages of the browser worksheet against the desktop one');
  const texts = (words) => words.map((w) => w.text).sort();
  desktop.forEach((words, p) => {
    checkEqual(texts(browser[p]), texts(words), `the words on page ${p + 1}`);
    const left = [...browser[p]];
    for (const want of words) {
      const off = (got) => Math.max(...['x1', 'y1', 'x2'].map((edge) => Math.abs(got[edge] - want[edge])));
      const same = left.filter((got) => got.text === want.text).sort((a, b) => off(a) - off(b));
      const got = same[0];
      check(
        off(got) <= kTolerance,
        `page ${p + 1}: ${where(want)} on the desktop, nearest in the browser ${where(got)} (off by ${off(got).toFixed(3)} cm)`,
      );
      left.splice(left.indexOf(got), 1);
    }
  });
}

// The desktop's details stay out of the user's real settings.
async function privateFolders(temp) {
  for (const name of ['XDG_RUNTIME_DIR', 'XDG_CONFIG_HOME', 'XDG_DATA_HOME']) {
    const folder = await mkdtemp(join(temp, `${name.toLowerCase()}-`));
    await chmod(folder, 0o700);
    process.env[name] = folder;
  }
}

// The page's print path, with the browser's print dialog replaced: what the page set up for it
// is what the test prints, and "afterprint" ends it as the dialog closing would.
function recordPrints() {
  window.__prints = [];
  window.print = () => {
    window.__prints.push({ title: document.title, sheets: document.querySelectorAll('#worksheet .worksheet-page').length });
  };
}

await runTest(
  'The worksheet printed from the browser, at the desktop\'s positions',
  async ({ page, temp }) => {
    await privateFolders(temp);
    await page.waitForSelector('[data-step="24"][data-part="picture"]', { visible: true });
    const value = (id) => page.$eval(`#${id}`, (e) => e.value);
    const shown = (selector) => page.$eval(selector, (e) => e.textContent);
    const dialogOpen = (id) => page.$eval(`#${id}`, (e) => e.open).catch(() => false);

    for (const [n, c] of cases.entries()) {
      log(c.name);
      const built = await buildInPage(page, c.program);
      check(!built.refused, `the program was refused: ${built.refused}`);
      const file = await writeTemp(temp, `case${n}.dat`, new Uint8Array(built.image));
      await openThroughMenu(page, file);
      await within(page.waitForFunction((name) => document.title.startsWith(name), {}, `case${n}.dat`), 'the file to open');

      // The first opening through the menu, the others with the desktop's key.
      if (n === 0) {
        await page.click('[data-menu="view"]');
        await page.click('[data-menu-item="report"]');
      } else {
        await page.keyboard.down('Control');
        await page.keyboard.press('p');
        await page.keyboard.up('Control');
      }
      await within(page.waitForSelector('#report-dialog[open]'), 'the report window');
      checkEqual(await value('report-listing'), built.programText.replace(/\r\n/g, '\n'), 'the listing shown');
      checkEqual(await value('report-sensors'), built.sensorText.replace(/\r\n/g, '\n'), 'the sensor text shown');

      // Each field emptied and typed into, key by key, as a pupil would.
      for (const [field, text] of Object.entries(c.typed)) {
        const id = kFieldIds[field];
        await page.focus(`#${id}`);
        await page.keyboard.down('Control');
        await page.keyboard.press('a');
        await page.keyboard.up('Control');
        await page.keyboard.press('Backspace');
        for (const key of text) {
          if (key === '\n') await page.keyboard.press('Enter');
          else await page.keyboard.type(key);
        }
        if (field !== 'impressions') checkEqual(await value(id), c.held[field], `what ${field} holds after typing ${JSON.stringify(text)}`);
      }
      const impressions = await value('report-impressions');
      checkEqual(impressions, c.typed.impressions, 'the impressions as typed');
      checkEqual(await shown('#report-remaining'), `あと ${280 - impressions.length} 文字`, 'the characters left');

      // The desktop's worksheet for the same program and fields.
      const desktopPdf = join(temp, `desktop${n}.pdf`);
      const held = { ...c.held, impressions };
      const made = await runCli([
        'print', file, '--pdf', desktopPdf,
        '--year', held.year, '--class', held.schoolClass, '--number', held.number,
        '--name', held.name, '--impressions', held.impressions,
      ]);
      checkEqual(made.status, 0, `lumora-cli print: ${made.stderr}`);

      const printsBefore = await page.evaluate(() => window.__prints.length);
      const pageTitle = await page.title();
      await page.click('#report-print');
      if (c.pages > 1) {
        // Asked first, going back by default: Esc prints nothing.
        await within(page.waitForSelector('#report-question[open]'), 'the question about the pages');
        checkEqual(
          await shown('#report-question-text'),
          `感想が長すぎて1ページに収まりません。\nこのまま印刷すると ${c.pages} ページになります。`,
          'the question',
        );
        checkEqual(await shown('#report-print-all'), `${c.pages} ページとも印刷`, 'the button that prints all pages');
        checkEqual(await page.evaluate(() => document.activeElement?.id), 'report-back', 'the default answer');
        await page.keyboard.press('Escape');
        await page.waitForFunction(() => !document.querySelector('#report-question'));
        checkEqual(await page.evaluate(() => window.__prints.length), printsBefore, 'prints after going back');
        await page.click('#report-print');
        await within(page.waitForSelector('#report-question[open]'), 'the question again');
        await page.click('#report-print-all');
      }
      await within(page.waitForFunction((k) => window.__prints.length > k, {}, printsBefore), 'the page to print');
      const printed = await page.evaluate(() => window.__prints.at(-1));
      checkEqual(printed, { title: c.title, sheets: c.pages }, 'the title and sheets while printing');

      await page.emulateMediaType('print');
      const browserPdf = join(temp, `browser${n}.pdf`);
      await page.pdf({ path: browserPdf, format: 'A4', printBackground: true, preferCSSPageSize: true });
      await page.emulateMediaType(null);
      await page.evaluate(() => window.dispatchEvent(new Event('afterprint')));
      checkEqual(await page.title(), pageTitle, 'the title once printed');
      check(!(await page.$('#worksheet')), 'the sheets are gone once printed');

      const [browserSheets, desktopSheets] = await Promise.all([pdfWords(browserPdf), pdfWords(desktopPdf)]);
      compareSheets(browserSheets, desktopSheets);
      checkEqual(browserSheets.length, c.pages, 'pages printed');

      // The last step line stands clear of "感想".
      const first = browserSheets[0];
      const question = first.find((w) => w.text === '感想');
      const lastStep = first.filter((w) => w.text === '24').at(-1);
      check(question && lastStep, 'the question and step 24 are on the sheet');
      check(
        question.y1 - lastStep.y2 >= kClearance,
        `step 24 ends ${(question.y1 - lastStep.y2).toFixed(3)} cm above "感想"`,
      );
      if (c.pages > 1) {
        // Page 2 holds the rest of the impressions only, from the top margin on.
        check(!browserSheets[1].some((w) => w.text === '感想'), 'page 2 does not ask again');
        check(browserSheets[1][0].y1 < 3, `page 2 starts at the top: ${where(browserSheets[1][0])}`);
      }

      await page.click('#report-close');
      check(!(await dialogOpen('report-dialog')), 'the report window closed');
    }

    // The impressions take 280 characters: more keys are refused, a paste keeps what fits.
    log('the impressions\' limit');
    await page.keyboard.down('Control');
    await page.keyboard.press('p');
    await page.keyboard.up('Control');
    await within(page.waitForSelector('#report-dialog[open]'), 'the report window');
    await page.focus('#report-impressions');
    const full = 'あいうえおかきくけこ'.repeat(27) + 'さしすせそたちつて';
    await page.$eval('#report-impressions', (e, text) => {
      e.value = '';
      e.setRangeText(text);
      e.dispatchEvent(new InputEvent('input', { inputType: 'insertFromPaste' }));
    }, full + 'ここからはいりません');
    checkEqual(await value('report-impressions'), full + 'こ', 'a paste that does not fit');
    checkEqual(await shown('#report-remaining'), 'あと 0 文字', 'nothing left');
    check(await page.$eval('#report-remaining', (e) => e.classList.contains('full')), 'the count shows it is full');
    await page.keyboard.type('な');
    await page.keyboard.press('Enter');
    checkEqual((await value('report-impressions')).length, 280, 'length after typing at the limit');
    // Line ends other than a line feed and control characters never stay, in any field.
    for (const [id, text, kept] of [
      ['report-name', 'あ\u2028い\tう\u0007', 'あいう'],
      ['report-year', '1\n', '1'],
      ['report-impressions', 'a\u2029b\u0007c\nd', 'abc\nd'],
    ]) {
      await page.$eval(`#${id}`, (e, t) => {
        e.value = t;
        e.dispatchEvent(new InputEvent('input', { inputType: 'insertFromPaste' }));
      }, text);
      checkEqual(await value(id), kept, `${id} given ${JSON.stringify(text)}`);
    }
    await page.click('#report-close');

    // The details come back at the next visit; the impressions only over the same program.
    log('the details kept between openings');
    // Whatever the page is still fetching finishes first: a reload would cut it off.
    await page.waitForNetworkIdle({ idleTime: 300 });
    await page.reload({ waitUntil: 'load' });
    await page.waitForSelector('[data-step="24"][data-part="picture"]', { visible: true });
    await page.keyboard.down('Control');
    await page.keyboard.press('p');
    await page.keyboard.up('Control');
    await within(page.waitForSelector('#report-dialog[open]'), 'the report window after a reload');
    checkEqual(
      [await value('report-year'), await value('report-schoolClass'), await value('report-number'), await value('report-name')],
      ['1', '', '', 'あいう'],
      'the details after a reload',
    );
    checkEqual(await value('report-impressions'), '', 'the impressions over another program');
    checkEqual(await page.evaluate(() => document.activeElement?.id), 'report-schoolClass', 'where the pupil starts');
  },
  {
    beforeLoad: async (page) => {
      await page.setViewport({ width: 1366, height: 900 });
      await withoutFilePickers(page);
      await page.evaluateOnNewDocument(recordPrints);
    },
  },
);

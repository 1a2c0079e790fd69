// The page as a screen reader and a keyboard meet it. Chromium's accessibility tree in every
// look a lesson brings (as loaded; composed with a repeat block and panels B and C shown; a
// tile in hand; a menu, the repeat count, the transfer window and a message open): every control
// a pupil can use has a Japanese name and the role that says how it is used, and the names say
// the program's state and change with it. A program composed with the keyboard alone — reached
// with Tab from the top of the page, never a click — gives the frame of the same program
// composed through the core; the focused control is always framed; and at 200 % zoom (a
// projector) nothing but the strip needs scrolling sideways.

import { buildInPage, colour, count, end, start, RED, GREEN, BLUE } from './programs.mjs';
import { check, checkEqual, log, runTest, within } from './harness.mjs';

// The roles a pupil operates, and the ones that must carry a value or a state.
const kInteractive = new Set([
  'button', 'checkbox', 'radio', 'slider', 'spinbutton', 'menuitem', 'menuitemcheckbox',
  'menuitemradio', 'textbox', 'combobox', 'switch', 'link', 'tab', 'option',
]);
const kJapanese = /[\u3040-\u30ff\u3400-\u9fff\uff00-\uffef]/;

// Controls, found by selector, and the role each must have.
const kRoles = [
  ['[data-tile="palette:1"]', 'button'],
  ['[data-step="1"][data-part="picture"]', 'button'],
  ['[data-step="1"][data-part="marker"]', 'button'],
  ['[data-step="1"][data-part="time"]', 'spinbutton'],
  ['[data-cell="1"]', 'button'],
  ['#light-sensitivity', 'slider'],
  ['#sound-sensitivity', 'slider'],
  ['input[value="virtual"]', 'radio'],
  ['#transfer-button', 'button'],
];

await runTest(
  'The page for the keyboard and the screen reader',
  async ({ page }) => {
    await page.waitForSelector('#virtual-led', { visible: true });
    const shows = (what, predicate, ...args) =>
      within(page.waitForFunction(predicate, { timeout: 0 }, ...args), `the page to show ${what}`);

    // Every interactive node of the tree, with the look it was seen in.
    const unnamed = async (look) => {
      const tree = await page.accessibility.snapshot({ interestingOnly: true });
      const faults = [];
      const walk = (node) => {
        if (kInteractive.has(node.role)) {
          const name = (node.name ?? '').trim();
          if (!kJapanese.test(name)) faults.push(`${node.role} "${name}"`);
          if (name !== (node.name ?? '')) faults.push(`${node.role} "${node.name}" (space around the name)`);
        }
        for (const child of node.children ?? []) walk(child);
      };
      walk(tree);
      check(faults.length === 0, `${look}: controls without a Japanese name: ${faults.join(', ')}`);
    };
    const axOf = async (selector) => {
      const handle = await page.$(selector);
      check(handle, `no ${selector}`);
      return page.accessibility.snapshot({ root: handle, interestingOnly: false });
    };

    log('as loaded');
    await unnamed('as loaded');
    checkEqual((await axOf('input[value="real"]')).name, '本物のライト', 'the real light\'s name, its note aside');
    const bright = await axOf('[data-switch="bright"]');
    checkEqual([bright.name, bright.pressed], ['まわりが明るい', true], 'the virtual light\'s light switch');

    log('composed with the keyboard alone, from the top of the page');
    const tabTo = async (selector, key = 'Tab') => {
      for (let k = 0; k < 120; ++k) {
        if (await page.evaluate((s) => document.activeElement?.matches(s), selector)) return;
        if (key === 'Shift+Tab') {
          await page.keyboard.down('Shift');
          await page.keyboard.press('Tab');
          await page.keyboard.up('Shift');
        } else {
          await page.keyboard.press(key);
        }
      }
      throw new Error(`${key} never reached ${selector}`);
    };
    // Back to the palette the short way, not round past every step.
    const backTo = (selector) => tabTo(selector, 'Shift+Tab');
    const focused = () => page.evaluate(() => document.activeElement?.closest('[data-step],[data-tile],[data-cell]')?.outerHTML.slice(0, 80));
    const framed = async (what) => {
      const style = await page.evaluate(() => {
        const e = document.activeElement;
        const s = getComputedStyle(e);
        return { outline: s.outlineStyle, width: parseFloat(s.outlineWidth), shadow: s.boxShadow };
      });
      check((style.outline !== 'none' && style.width >= 2) || style.shadow !== 'none',
        `${what}: the focused control shows no frame (${JSON.stringify(style)}) ${await focused()}`);
    };
    await page.evaluate(() => document.activeElement?.blur());
    await tabTo('[data-tile="palette:1"]');
    await framed('a tile reached with Tab');
    const press = async (...keys) => {
      for (const key of keys) await page.keyboard.press(key);
    };
    // With a tile in hand the keyboard is on the strip, on the step it was on last: the arrows
    // take it to `step`, Enter puts the tile down there.
    const putDown = async (step) => {
      for (let k = 0; k < 30; ++k) {
        const here = Number(await page.evaluate(() => document.activeElement?.dataset.step));
        if (here === step) break;
        await press(here < step ? 'ArrowRight' : 'ArrowLeft');
      }
      await press('Enter');
    };
    // Along the palette from 赤 with the arrows, and picked up.
    const takeTile = async (moves) => {
      await backTo('[data-tile="palette:1"]');
      await press(...moves, 'Enter');
      await shows('the keyboard on the strip', () => document.activeElement?.dataset.step !== undefined);
    };
    await press('Enter');
    await framed('the step the tile goes to');
    await putDown(1); // 赤
    await takeTile(['ArrowRight', 'ArrowRight']);
    await putDown(2); // 緑
    await takeTile(['End', 'ArrowLeft']);
    checkEqual(await page.evaluate(() => document.activeElement?.dataset.part), 'marker', 'where 開始 goes');
    await putDown(1); // 開始
    await takeTile(['End']);
    await putDown(2); // 1回
    await press('Enter'); // Enter on a mark asks its count
    await shows('the count dialog', () => document.querySelector('#count-dialog')?.open === true);
    await unnamed('the repeat count');
    await tabTo('[data-count="3"]');
    await press('Enter');
    await shows('the count dialog closed', () => document.querySelector('#count-dialog')?.open === false);
    // 青 on step 3, then its time one notch up from the keyboard.
    await takeTile(['ArrowRight', 'ArrowRight', 'ArrowRight', 'ArrowRight']);
    await putDown(3);
    await tabTo('[data-step="3"][data-part="time"]');
    await framed('a time box');
    await press('ArrowUp');

    const expected = await buildInPage(page, [
      colour(0, RED), colour(1, GREEN), start(0), end(1), count(1, '3'), colour(2, BLUE), ['setTime', 2, 2],
    ]);
    check(!expected.refused, `the core refused ${expected.refused}`);
    // What the page sends: the virtual light keeps the frame it took.
    await tabTo('#transfer-button');
    await press('Enter');
    await shows('the transfer ended', () => document.querySelector('#transfer-dialog')?.dataset.outcome === 'acknowledged');
    await press('Enter');
    const frame = await page.$eval('#virtual-light', (e) => e.dataset.storedFrame);
    checkEqual(frame, expected.frame.map((b) => b.toString(16).padStart(2, '0')).join(' '),
      'the frame of the program composed with the keyboard against the core\'s');

    log('the names say the program and change with it');
    checkEqual((await axOf('[data-step="3"][data-part="picture"]')).name, `ステップ 3、青色、${expected.state.steps[2].timeText} 秒`,
      'step 3\'s name');
    checkEqual((await axOf('[data-step="2"][data-part="marker"]')).name, 'ステップ 2 のリピート、3 回', 'step 2\'s mark');
    const time = await axOf('[data-step="3"][data-part="time"]');
    check(String(time.valuetext ?? time.value ?? '').length > 0 || kJapanese.test(time.name), 'the time box says its value');
    await unnamed('composed');

    log('panels B and C shown, their switches named with their state');
    for (const item of ['sound-shown', 'infrared-shown']) {
      await page.click('[data-menu="view"]');
      await page.click(`[data-menu-item="${item}"]`);
    }
    await shows('panel C', () => document.querySelector('#sensor-c')?.checkVisibility());
    await page.click('[data-switch="sound:on"]');
    checkEqual((await axOf('[data-switch="sound:on"]')).checked, true, 'the sound switch\'s on half, checked');
    checkEqual((await axOf('[data-switch="sound:on"]')).role, 'radio', 'the sound switch\'s role');
    await unnamed('with panels B and C');
    for (const [selector, role] of kRoles) {
      const node = await axOf(selector);
      checkEqual(String(node?.role), role, `the role of ${selector}`);
    }

    log('a tile in hand');
    await backTo('[data-tile="palette:1"]');
    await press('Enter');
    await unnamed('a tile in hand');
    await press('Escape');

    log('a menu open');
    await page.click('[data-menu="file"]');
    await unnamed('the file menu');
    await press('Escape');

    log('the transfer window and its outcome, told to a screen reader');
    await page.click('[data-action="transfer"]');
    await shows('the transfer ended', () => document.querySelector('#transfer-dialog')?.dataset.outcome === 'acknowledged');
    await unnamed('the transfer window');
    const status = await axOf('#transfer-status');
    checkEqual(status.role, 'status', 'the transfer window\'s status is a live region');
    checkEqual(await page.$eval('#transfer-status', (e) => e.textContent), '転送完了', 'what the live region says');
    await press('Enter');

    log('a message');
    await page.keyboard.press('F5');
    await shows('the message', () => document.querySelector('#message-dialog')?.open === true);
    await unnamed('a message');
    await press('Enter');

    log('the report window, opened and left from the keyboard');
    await page.keyboard.down('Control');
    await page.keyboard.press('p');
    await page.keyboard.up('Control');
    await shows('the report window', () => document.querySelector('#report-dialog')?.open === true);
    await unnamed('the report window');
    await framed('the report window\'s first field');
    await press('Escape');
    await shows('the report window closed', () => !document.querySelector('#report-dialog')?.open);

    log('at 200 % zoom only the strip scrolls sideways');
    await page.setViewport({ width: 683, height: 384, deviceScaleFactor: 2 });
    const overflow = await page.evaluate(() => {
      const root = document.scrollingElement;
      return { page: root.scrollWidth - root.clientWidth };
    });
    check(overflow.page <= 1, `the page scrolls sideways by ${overflow.page} px at 200 %`);
    // Nor does any word stand in a column narrower than two characters.
    const squeezed = await page.evaluate(() =>
      [...document.querySelectorAll('button, label, h2, h3, p')]
        .filter((e) => e.checkVisibility() && e.textContent.trim().length > 2 && !e.closest('#strip'))
        .filter((e) => e.getBoundingClientRect().width < 2.2 * parseFloat(getComputedStyle(e).fontSize))
        .map((e) => e.textContent.trim().slice(0, 12)));
    checkEqual(squeezed, [], 'texts squeezed into a narrow column at 200 %');
  },
  { beforeLoad: (page) => page.setViewport({ width: 1366, height: 768 }) },
);

// The core Chromium runs is the desktop's, byte for byte: programs built by gestures in the page
// save, transfer and report exactly as the native lumora-cli reads the saved file; the page opens
// its own files back to the same program; a file the desktop refuses, the page refuses in the
// desktop's words and keeps what it had.

import {
  BLUE, GREEN, LIGHT_BLUE, OFF, PURPLE, RED, WHITE, YELLOW, BRIGHT, DARK, LIT, UNLIT,
  buildInPage, cell, colour, count, end, infraredOn, soundOn, start, threeStep, time,
} from './programs.mjs';
import {
  check,
  checkEqual,
  hexLine,
  log,
  runCli,
  runTest,
  writeTemp,
} from './harness.mjs';

// Every time from 0.5 s to both 固定, one step each, the colours going round the palette.
const everyTime = Array.from({ length: 21 }, (_, i) => [colour(i, i % 8), time(i, i + 1)]).flat();

const programs = [
  { name: 'the empty program', gestures: [] },
  { name: 'the three-step example', gestures: threeStep },
  {
    name: 'every colour',
    gestures: [WHITE, RED, YELLOW, GREEN, LIGHT_BLUE, BLUE, PURPLE, OFF].map((c, i) => colour(i, c)),
  },
  { name: 'every time, 0.5 to 固定', gestures: everyTime },
  {
    name: 'repeat counts 1, 20 and 連続点灯',
    gestures: [
      colour(0, RED), start(0), colour(1, BLUE), end(1), count(1, '1'),
      colour(2, YELLOW), start(2), colour(3, GREEN), end(3), count(3, '20'),
      colour(4, PURPLE), start(4), colour(5, WHITE), end(5), count(5, '連続点灯'),
      // A block that keeps the count a fresh end gets.
      start(20), colour(23, LIGHT_BLUE), end(23),
    ],
  },
  {
    name: '明るい → 点灯 at light sensitivity -3, sound at -5',
    gestures: [cell(0, BRIGHT), cell(1, LIT), ['setLightSensitivity', -3], ...soundOn,
      ['setSoundSensitivity', -5]],
  },
  {
    name: '暗い → 消灯 at light sensitivity +3, sound at +5',
    gestures: [cell(0, DARK), cell(1, UNLIT), ['setLightSensitivity', 3], ...soundOn,
      ['setSoundSensitivity', 5]],
  },
  {
    // The second condition's cells decide the first's by the pairing rule.
    name: 'light tiles dropped on condition 2 (明るい, 点灯 there)',
    gestures: [cell(2, BRIGHT), cell(3, LIT)],
  },
  {
    name: '暗い → 点灯, 明るい → 消灯',
    gestures: [cell(0, DARK), cell(1, LIT), cell(3, UNLIT)],
  },
  { name: 'sound and infrared on', gestures: [colour(0, GREEN), ...soundOn, ...infraredOn] },
  {
    // A file holds only what the light does: a switched-off control opens hidden, as on the
    // desktop.
    name: 'sound and infrared shown, both off',
    gestures: [['toggleSoundShown'], ['toggleInfraredShown']],
    reopens: { soundShown: false, infraredShown: false },
  },
  {
    name: 'rows inserted and deleted, a step cleared',
    gestures: [colour(0, RED), colour(1, GREEN), colour(2, BLUE), ['insertRow', 1],
      ['deleteRow', 0], ['clearStep', 2], colour(5, OFF), time(5, 20)],
  },
];

// Opens `bytes` in a fresh Editor holding the three-step example, and says what became of it.
async function openInPage(page, bytes, holding) {
  return page.evaluate(async (bytes, holding) => {
    const core = await window.lumoraCore;
    const editor = new core.Editor();
    try {
      for (const [method, ...args] of holding) editor[method](...args);
      const before = editor.state();
      const reason = editor.open(new Uint8Array(bytes));
      return { reason, before: JSON.parse(before), after: JSON.parse(editor.state()),
        image: Array.from(editor.save()) };
    } finally {
      editor.delete();
    }
  }, bytes, holding);
}

const program = (state) => ({ steps: state.steps, sensors: state.sensors });

await runTest('The WebAssembly core in Chromium against the desktop\'s lumora-cli', async ({ page, temp }) => {
  await page.evaluate(() => {
    window.lumoraCore ??= import('/lumora-core.js').then((m) => m.default());
  });

  const checkAgainstDesktop = async (name, built, file) => {
    const image = await runCli(['image', file]);
    checkEqual(image.status, 0, `${name}: lumora-cli image exit status (${image.stderr.trim()})`);
    checkEqual(hexLine(built.image), image.stdout, `${name}: the page's save() against lumora-cli image`);
    const frame = await runCli(['frame', file]);
    checkEqual(frame.status, 0, `${name}: lumora-cli frame exit status`);
    checkEqual(hexLine(built.frame), frame.stdout, `${name}: the page's frame() against lumora-cli frame`);
    const show = await runCli(['show', file]);
    checkEqual(show.status, 0, `${name}: lumora-cli show exit status`);
    checkEqual(built.programText + built.sensorText, show.stdout,
      `${name}: the page's programText() + sensorText() against lumora-cli show`);
  };

  for (const [n, { name, gestures, reopens }] of programs.entries()) {
    log(`${name}: built by ${gestures.length} gestures, saved, compared with lumora-cli`);
    const built = await buildInPage(page, gestures);
    check(!built.refused, `${name}: the page's core refused ${built.refused}`);
    checkEqual(built.image.length, 76, `${name}: save() length`);
    checkEqual(built.frame.length, 79, `${name}: frame() length`);
    const file = await writeTemp(temp, `program-${n}.dat`, Uint8Array.from(built.image));
    await checkAgainstDesktop(name, built, file);

    const reopened = await openInPage(page, built.image, threeStep);
    checkEqual(reopened.reason, '', `${name}: the page's open() of its own file`);
    const expected = program(built.state);
    Object.assign(expected.sensors, reopens);
    checkEqual(program(reopened.after), expected, `${name}: the program open() gives back`);
    checkEqual(reopened.after.changed, false, `${name}: an opened file counts as saved`);
    checkEqual(reopened.after.canUndo, false, `${name}: an opened file starts a fresh history`);
    checkEqual(reopened.image, built.image, `${name}: the reopened file saves the same bytes`);
  }

  // The five-step example ends a block right after another end, which no drop allows and a
  // file may hold: built by gestures up to there, its mark written into the file's bytes as
  // the page's own core writes a 連続点灯 end, then opened in the page.
  {
    const name = 'the five-step example (two ends in a row, from a file)';
    log(`${name}: opened in the page, saved, compared with lumora-cli`);
    const base = await buildInPage(page, [
      colour(0, RED), start(0),
      colour(1, GREEN), time(1, 2), end(1), count(1, '3'),
      colour(2, WHITE), time(2, 20),
      colour(3, OFF), time(3, 19),
    ]);
    check(!base.refused, `${name}: the page's core refused ${base.refused}`);
    const continuous = await buildInPage(page, [start(2), end(3), count(3, '連続点灯')]);
    check(!continuous.refused, `${name}: the page's core refused ${continuous.refused}`);
    // The scratch file differs from an empty one in its two marks only, the end's the later.
    const empty = (await buildInPage(page, [])).image;
    const marks = continuous.image.flatMap((b, i) => (b !== empty[i] ? [i] : []));
    checkEqual(marks.length, 2, `${name}: bytes the two marks changed in the scratch file`);
    const markOffset = marks[1];
    const bytes = base.image.slice();
    bytes[markOffset] = continuous.image[markOffset];
    const opened = await openInPage(page, bytes, []);
    checkEqual(opened.reason, '', `${name}: the page's open()`);
    checkEqual(opened.after.steps[3].mark, 'continuous', `${name}: step 4's mark`);
    checkEqual(opened.after.steps[1].markText, '3', `${name}: step 2's mark`);
    checkEqual(opened.image, bytes, `${name}: the file saved back unchanged`);
    const file = await writeTemp(temp, 'five-step.dat', Uint8Array.from(bytes));
    const texts = await page.evaluate(async (bytes) => {
      const core = await window.lumoraCore;
      const editor = new core.Editor();
      try {
        editor.open(new Uint8Array(bytes));
        return { programText: editor.programText(), sensorText: editor.sensorText(),
          frame: Array.from(editor.frame()), image: Array.from(editor.save()) };
      } finally {
        editor.delete();
      }
    }, bytes);
    await checkAgainstDesktop(name, texts, file);
  }

  // Files the desktop refuses: the page gives the desktop's sentence, the teacher's line the
  // desktop's own detail, and keeps the program it had, its history and its saved state.
  const good = (await buildInPage(page, threeStep)).image;
  const refusedFiles = [
    { name: 'an empty file', bytes: [] },
    { name: 'a file one byte short', bytes: good.slice(0, 75) },
    { name: 'a file cut after the colours', bytes: good.slice(0, 25) },
    // The sound byte's switch bit with a sensitivity far past +5.
    { name: 'a sound sensitivity out of range', bytes: good.map((b, i) => (i === 74 ? 0xff : b)) },
  ];
  for (const { name, bytes } of refusedFiles) {
    log(`${name} (${bytes.length} bytes): refused by the page and by lumora-cli alike`);
    const opened = await openInPage(page, bytes, threeStep);
    const [sentence, teacherLine, ...rest] = opened.reason.split('\n');
    checkEqual(sentence, 'このファイルはライトのプログラムではないので開けません。', `${name}: the page's sentence`);
    checkEqual(rest.length, 0, `${name}: lines after the teacher's`);
    checkEqual(opened.after, opened.before, `${name}: the page's state after the refusal`);
    const file = await writeTemp(temp, 'refused.dat', Uint8Array.from(bytes));
    const desktop = await runCli(['image', file]);
    checkEqual(desktop.status, 1, `${name}: lumora-cli's exit status`);
    checkEqual(desktop.stdout, '', `${name}: lumora-cli's output`);
    checkEqual(`先生へ: ${desktop.stderr.replace(/^Open Error : /, '').trimEnd()}`, teacherLine ?? '',
      `${name}: the page's line for the teacher against lumora-cli's reason`);
  }
});

// Programs as the gestures that build them through the core's Editor: [method, ...arguments].

// Palette tiles (family 0): 白 赤 黄 緑 水 青 紫 消灯, then 開始 and 1回. Light tiles (family 1):
// 明るい 暗い 点灯 消灯.
export const WHITE = 0, RED = 1, YELLOW = 2, GREEN = 3, LIGHT_BLUE = 4, BLUE = 5, PURPLE = 6, OFF = 7;
export const START = 8, END = 9;
export const BRIGHT = 0, DARK = 1, LIT = 2, UNLIT = 3;

export const colour = (step, c) => ['dropOnStep', step, 0, c];
export const start = (step) => ['dropOnMarker', step, 0, START];
export const end = (step) => ['dropOnMarker', step, 0, END];
export const cell = (c, tile) => ['dropOnCell', c, 1, tile];
export const time = (step, index) => ['setTime', step, index];
export const count = (step, text) => ['setRepeatCount', step, text];
export const soundOn = [['toggleSoundShown'], ['setSoundOn', true]];
export const infraredOn = [['toggleInfraredShown'], ['setInfraredOn', true]];

// Red 0.5 s opening a block, green 1.0 s closing it after 3 rounds, off 9.5 s; 明るい → 点灯,
// sound on: the example the light's documentation works through.
export const threeStep = [
  colour(0, RED), start(0),
  colour(1, GREEN), time(1, 2), end(1), count(1, '3'),
  colour(2, OFF), time(2, 19),
  cell(0, BRIGHT), cell(1, LIT),
  ...soundOn,
];

// A program built in the page by the core's Editor, every gesture checked as taken, and what the
// desktop can be asked about it.
export async function buildInPage(page, gestures) {
  return page.evaluate(async (gestures) => {
    // A core of its own beside the page's, loaded once.
    window.lumoraCore ??= import('/lumora-core.js').then((m) => m.default());
    const core = await window.lumoraCore;
    const editor = new core.Editor();
    try {
      for (const [method, ...args] of gestures) {
        const result = editor[method](...args);
        // Drops say "" when taken; the other gestures say true, or nothing at all.
        const taken = method.startsWith('drop') ? result === '' : result !== false;
        if (!taken) return { refused: `${method}(${args.join(', ')}) → ${JSON.stringify(result)}` };
      }
      const frame = Array.from(editor.frame());
      const programText = editor.programText();
      const sensorText = editor.sensorText();
      const image = Array.from(editor.save());
      return { image, frame, programText, sensorText, state: JSON.parse(editor.state()) };
    } finally {
      editor.delete();
    }
  }, gestures);
}

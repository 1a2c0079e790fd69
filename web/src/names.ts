// The words the page shows and says: the tiles' pictures and names, and the spoken names of the
// places, which tell a screen reader what each place holds now. What a place may hold is the
// core's business; this only puts its answers into words.

import { Family, type StepState } from './core.js';

export interface Tile {
  family: Family;
  index: number;
}

export const kRepeatStartTile = 8;
export const kRepeatEndTile = 9;

// Picture names in the palette's order: the eight colours, then 開始 and 1回.
const kColourArtwork = ['white', 'red', 'yellow', 'green', 'light_blue', 'blue', 'purple', 'off'];
const kLightArtwork = ['light_bright', 'light_dark', 'light_on', 'light_off'];
export const kLightWords = ['明るい', '暗い', '点灯', '消灯'];

export function artwork(name: string): string {
  return `assets/${name}.svg`;
}

export function tileArtwork(tile: Tile): string {
  if (tile.family === Family.Light) return artwork(kLightArtwork[tile.index]);
  if (tile.index === kRepeatStartTile) return artwork('tile_repeat_start');
  if (tile.index === kRepeatEndTile) return artwork('tile_repeat_end');
  return artwork(`tile_${kColourArtwork[tile.index]}`);
}

export function stepArtwork(colour: number): string {
  return colour >= 0 ? artwork(`step_${kColourArtwork[colour]}`) : artwork('step_blank');
}

export function lightTileArtwork(tile: number): string {
  return artwork(kLightArtwork[tile]);
}

export function emptyCellArtwork(cell: number): string {
  return artwork(cell % 2 === 0 ? 'cell_detection_empty' : 'cell_reaction_empty');
}

// The core names blue with the old form of 青 (U+9751), as the light's files do; a screen reader
// may not know it, so it hears the everyday one.
export function spokenColour(name: string): string {
  return name.replace(/\u9751/g, '\u9752');
}

export function spokenTime(text: string): string {
  return /^[0-9.]+$/.test(text) ? `${text} 秒` : text;
}

export function tileName(tile: Tile, colourNames: string[]): string {
  if (tile.family === Family.Light) return `「${kLightWords[tile.index]}」のタイル`;
  if (tile.index === kRepeatStartTile) return 'リピート「開始」のタイル';
  if (tile.index === kRepeatEndTile) return 'リピート「1回」のタイル';
  return `${spokenColour(colourNames[tile.index])}のタイル`;
}

// What the tile says when the pointer rests on it.
export function tileTip(tile: Tile, colourNames: string[]): string {
  if (tile.family === Family.Light) return kLightWords[tile.index];
  if (tile.index === kRepeatStartTile) return 'リピート開始';
  if (tile.index === kRepeatEndTile) return 'リピート終わり（1回）';
  return colourNames[tile.index];
}

export function stepName(number: number): string {
  return `ステップ ${number}`;
}

export function pictureName(number: number, step: StepState): string {
  return step.colour >= 0
    ? `${stepName(number)}、${spokenColour(step.colourName)}、${spokenTime(step.timeText)}`
    : `${stepName(number)}、色なし`;
}

export function spokenMark(step: StepState): string {
  switch (step.mark) {
    case 'start':
      return '開始';
    case 'end':
      return `${step.markText} 回`;
    case 'continuous':
      return step.markText;
    default:
      return 'なし';
  }
}

export function markerName(number: number, step: StepState): string {
  return `${stepName(number)} のリピート、${spokenMark(step)}`;
}

export function cellHeading(cell: number): string {
  return `条件 ${Math.floor(cell / 2) + 1} の${cell % 2 === 0 ? '光センサー感知' : 'ＬＥＤ反応'}`;
}

export function cellName(cell: number, tile: number): string {
  return `${cellHeading(cell)}、${tile >= 0 ? kLightWords[tile] : 'なし'}`;
}

export function signedNumber(value: number): string {
  return value > 0 ? `+${value}` : `${value}`;
}

export const kCarryingHint = (tile: string): string =>
  `${tile}を持っています。置く場所で Enter を押します。Esc でもどします。`;
export const kNothingCarried =
  '上のタイルで Enter を押して持ってから、ここで Enter を押します。';
export const kOpenFailureTitle = 'ファイルを開けません';
export const kSaveFailureTitle = 'ファイルを保存できません';
export const kNewProgramName = '新しいプログラム';
export const kDefaultFileName = 'プログラム.dat';

// Unsaved work left by a tab that ended without saving, in the desktop's words: the title is
// unsavedProgramTitle() in editor/user_dialogs.cpp; the question, the damaged copy's message and
// the warning that work cannot be kept are restoreQuestionText(), damagedCopyText() and
// unprotectedWorkMessage() in editor/recovery_file.cpp.
export const kUnsavedProgramTitle = '保存していなかったプログラム';
export const kDamagedCopyText =
  '前に保存していなかったプログラムは、こわれていたので読みこめませんでした。新しいプログラムで始めます。';
export const kUnprotectedWorkTitle = '保存していないプログラムを守れません';
export const kUnprotectedWorkSentence =
  'パソコンが急に止まると、保存していないプログラムは消えてしまいます。ときどき「上書き保存」をしてください。';

// A time a clock could have given; a damaged copy may hold any number at all.
export function isPossibleTime(date: Date): boolean {
  const year = date.getFullYear();
  return Number.isFinite(date.getTime()) && year >= 1970 && year <= 9999;
}

// `lastChanged` in milliseconds since 1970, shown in the pupil's own time as the desktop does.
export function restoreQuestionText(lastChanged: number): string {
  const choices =
    '続きから始めますか？\n\n' +
    '「はい」…そのプログラムの続きから始めます。\n' +
    '「いいえ」…そのプログラムを消して、新しく始めます。';
  const date = new Date(lastChanged);
  if (!isPossibleTime(date)) return `前に保存していなかったプログラムがあります。${choices}`;
  const twoDigits = (n: number) => String(n).padStart(2, '0');
  const when =
    `${date.getFullYear()}年${date.getMonth() + 1}月${date.getDate()}日 ` +
    `${twoDigits(date.getHours())}:${twoDigits(date.getMinutes())}`;
  return `前に保存していなかったプログラムがあります（${when} に変えたものです）。${choices}`;
}

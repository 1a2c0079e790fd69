// The report: the program listing and the sensor settings as the core writes them, the pupil's
// year, class, number, name and impressions, and the worksheet printed from them. The worksheet is
// laid out here as the desktop lays it out, every item at its centimetre place on A4, so that the
// sheet a class hands in looks the same whichever edition printed it; the browser's own print
// dialog then prints it or saves it as PDF.

import type { CoreEditor } from './core.js';

// --- The pupil's fields ----------------------------------------------------------------------

type FieldName = 'year' | 'schoolClass' | 'number' | 'name' | 'impressions';

interface FieldRule {
  maxLength: number; // in UTF-16 code units, as the desktop's text boxes count
  severalLines: boolean;
  numbersOnly: boolean;
}

const kFieldRules: Record<FieldName, FieldRule> = {
  year: { maxLength: 2, severalLines: false, numbersOnly: true },
  schoolClass: { maxLength: 2, severalLines: false, numbersOnly: true },
  number: { maxLength: 2, severalLines: false, numbersOnly: true },
  name: { maxLength: 20, severalLines: false, numbersOnly: false },
  impressions: { maxLength: 280, severalLines: true, numbersOnly: false },
};

export type WorksheetFields = Record<FieldName, string>;

function endsALine(c: string): boolean {
  return c === '\n' || c === '\r' || c === '\u2028' || c === '\u2029';
}

// The same characters the desktop's fields take: in the numbered ones only what a number is
// written with; elsewhere no control character, and a line feed only in the impressions, since
// anything else that ends a line would draw the text over what follows it on the sheet.
export function fieldTakes(field: FieldName, c: string): boolean {
  const rule = kFieldRules[field];
  if (rule.numbersOnly) return /^[0-9 .]$/.test(c);
  if (c === '\n') return rule.severalLines;
  return !endsALine(c) && !/^\p{Cc}$/u.test(c);
}

function keepWhatFieldTakes(field: FieldName, text: string): string {
  let kept = '';
  for (let i = 0; i < text.length; i++) if (fieldTakes(field, text[i])) kept += text[i];
  return kept;
}

// The proposed file name, as the desktop proposes it for "Print to File (PDF)", without ".pdf"
// (the browser adds it): what the pupil left empty is left out.
export function worksheetName(fields: WorksheetFields): string {
  let details = '';
  const numbered: [string, string][] = [
    [fields.year.trim(), '年'],
    [fields.schoolClass.trim(), '組'],
    [fields.number.trim(), '番'],
  ];
  for (const [value, unit] of numbered) if (value) details += value + unit;
  // A name is the pupil's to write; it must not make a path or a hidden file of the name.
  const name = fields.name.trim().replace(/[/\\\p{Cc}]/gu, '_');
  let file = 'レポート';
  for (const part of [details, name]) if (part) file += `_${part}`;
  return file;
}

// --- The report texts ----------------------------------------------------------------------

interface StepFields {
  number: string;
  repeat: string;
  colour: string;
  time: string;
}

interface ReportTexts {
  steps: StepFields[];
  condition1: string;
  condition2: string;
  lightSensitivity: string;
  soundSwitch: string;
  soundSensitivity: string;
  infrared: string;
}

// The core's worksheet texts, field by field, with the infrared switch under its short name.
function reportTextsOf(editor: CoreEditor): ReportTexts {
  const texts = JSON.parse(editor.worksheetTexts()) as Omit<ReportTexts, 'infrared'> & { infraredSwitch: string };
  const { infraredSwitch, ...rest } = texts;
  return { ...rest, infrared: infraredSwitch };
}

// --- Measuring in the worksheet's face --------------------------------------------------------

// The desktop prints in IPA P Gothic where it is installed (its widths are those the listing was
// counted for), else in MS P Gothic; the site ships no face of its own, so it takes the first of
// these the computer has.
const kFaces = ['IPAPGothic', 'IPA Pゴシック', 'ＭＳ Ｐゴシック', 'MS PGothic', 'Noto Sans CJK JP'];
// The desktop spaces lines by the face's Windows ascent and descent, which a browser does not
// report (its font box is the hhea one); for IPA P Gothic they are known.
const kLineHeightEm: Record<string, number> = {
  IPAPGothic: 2203 / 2048,
  'IPA Pゴシック': 2203 / 2048,
};

const kCmPerPx = 2.54 / 96;
const kCmPerPt = 2.54 / 72;

class Ruler {
  private readonly context = document.createElement('canvas').getContext('2d') as CanvasRenderingContext2D;
  readonly face: string;

  constructor() {
    this.face = Ruler.installedFace(this.context);
  }

  private static installedFace(context: CanvasRenderingContext2D): string {
    const sample = 'リピート開始 0.5秒 Wi';
    const widthIn = (font: string) => {
      context.font = font;
      return context.measureText(sample).width;
    };
    for (const face of kFaces) {
      const quoted = `"${face}"`;
      if (
        widthIn(`100px ${quoted}, monospace`) !== widthIn('100px monospace') ||
        widthIn(`100px ${quoted}, serif`) !== widthIn('100px serif')
      )
        return face;
    }
    return 'sans-serif';
  }

  get fontFamily(): string {
    return this.face === 'sans-serif' ? this.face : `"${this.face}"`;
  }

  // Width of `text` in cm at `sizePt`.
  width(text: string, sizePt: number): number {
    this.context.font = `${sizePt}pt ${this.fontFamily}`;
    return this.context.measureText(text).width * kCmPerPx;
  }

  // One line's height in cm at `sizePt`, as the desktop's page component counts it.
  lineHeight(sizePt: number): number {
    const em = kLineHeightEm[this.face];
    if (em) return em * sizePt * kCmPerPt;
    this.context.font = `1000px ${this.fontFamily}`;
    const box = this.context.measureText('W');
    return ((box.fontBoundingBoxAscent + box.fontBoundingBoxDescent) / 1000) * sizePt * kCmPerPt;
  }
}

// --- The worksheet's layout, as the desktop's -------------------------------------------------

const kFontSizePt = 12;
const kSmallestStepFontPt = 8;
// The step lines stand between these, in cm from the page's top; "感想" begins at the second.
const kStepLinesTopCm = 7.5;
const kImpressionsTopCm = 22.0;
// Room left between the last step line and "感想", so that the two stand clearly apart on paper.
const kStepClearanceCm = 0.35;
// The page component's margins (cm) and the small line space's share of a line.
const kPageWidthCm = 21.0;
const kPageHeightCm = 29.7;
const kMarginLeftCm = 2.0;
const kMarginRightCm = 2.0;
const kMarginTopCm = 2.2;
const kMarginBottomCm = 2.2;
const kSmallLineSpace = 0.33;

export interface PlacedText {
  page: number; // from 0
  x: number; // cm from the page's left edge
  y: number; // cm from the page's top edge, the top of the line
  text: string;
  bold: boolean;
  sizePt: number;
}

export interface PlacedRule {
  x1: number;
  x2: number;
  y: number;
}

export interface WorksheetLayout {
  face: string;
  pages: number;
  texts: PlacedText[];
  rules: PlacedRule[];
}

const kListingColumns: { heading: string; field: keyof StepFields; spacesBefore: number }[] = [
  { heading: '順序', field: 'number', spacesBefore: 0 },
  { heading: 'リピート', field: 'repeat', spacesBefore: 8 },
  { heading: '発光色', field: 'colour', spacesBefore: 13 },
  { heading: '時間', field: 'time', spacesBefore: 8 },
];
const kListingLeftCm = 2.0;
const kListingRightCm = 10.4; // where the rule under the headings ends
const kListingHeadingTopCm = 7.0;

function isBreakingSpace(c: string): boolean {
  return c.charCodeAt(0) < 0x21;
}

function isWideScript(c: string): boolean {
  const code = c.codePointAt(0) ?? 0;
  if ((code >= 0x3000 && code <= 0x303f) || (code >= 0x30fb && code <= 0x30fc) || (code >= 0xff00 && code <= 0xffef))
    return true;
  return /[\p{Script=Han}\p{Script=Hiragana}\p{Script=Katakana}\p{Script=Hangul}\p{Script=Bopomofo}]/u.test(c);
}

// What never starts a line (closing brackets and punctuation, small kana, the long vowel mark)
// and what never ends one (opening brackets), as the line breaking rules of Unicode have them.
const kNoBreakBefore = new Set(
  [...'、。，．,.:;!?！？：；)]}）］｝〕〉》」』】〙〗〟’”ぁぃぅぇぉっゃゅょゎゕゖァィゥェォッャュョヮヵヶー々ゝゞヽヾ・…‥']
);
const kNoBreakAfter = new Set([...'([{（［｛〔〈《「『【〘〖〝‘“']);

// For each character, whether a line may break after it: after spaces, and in text written
// without them between two characters when either is a wide-script one and the rules allow it.
function breaksAfter(text: string): boolean[] {
  const breaks = [...text].map(() => false);
  const chars = [...text];
  let anyWide = false;
  chars.forEach((c, i) => {
    if (isBreakingSpace(c)) breaks[i] = true;
    else if (isWideScript(c)) anyWide = true;
  });
  if (!anyWide) return breaks;
  for (let at = 1; at < chars.length; at++) {
    const before = chars[at - 1];
    const after = chars[at];
    if (isBreakingSpace(before) || isBreakingSpace(after)) continue;
    if (kNoBreakBefore.has(after) || kNoBreakAfter.has(before)) continue;
    if (isWideScript(before) || isWideScript(after)) breaks[at - 1] = true;
  }
  return breaks;
}

// The end (in characters) of the line that starts at `start`: characters are taken until the
// line is `width` wide; it then ends after the last break opportunity in it (after the character
// that made it too wide only when that is a space), or without one just before that character.
function cutLine(chars: string[], start: number, width: number, breaks: boolean[], measure: (from: number, to: number) => number): number {
  const size = chars.length;
  if (start >= size || measure(start, size) < width) return size;
  let scanned = start;
  while (scanned < size - 1 && measure(start, scanned + 1) < width) scanned++;
  if (breaks[scanned] && isBreakingSpace(chars[scanned])) return scanned + 1;
  for (let i = scanned - 1; i >= start; i--) if (breaks[i]) return i + 1;
  return scanned > start ? scanned : start + 1;
}

// A cut line of a justified paragraph: spaces go between its words in turn until it fills the
// width; a line without spaces stays as it is.
function widenLine(line: string, lineWidth: number, available: number, spaceWidth: number): string {
  const words = line.split(' ');
  if (words.length < 2) return line;
  const turns = words.length - 1;
  const extra = words.map(() => 0);
  let added = 0;
  do {
    extra[1 + (added % turns)] += 1;
    added++;
  } while (spaceWidth > 0 && lineWidth + (added + 1) * spaceWidth < available && (added + 1) * spaceWidth <= kPageWidthCm);
  return words.map((word, i) => (i > 0 ? ' ' : '') + ' '.repeat(extra[i]) + word).join('');
}

export function layOutWorksheet(fields: WorksheetFields, texts: ReportTexts, ruler = new Ruler()): WorksheetLayout {
  const placed: PlacedText[] = [];
  const rules: PlacedRule[] = [];
  let page = 0;
  const put = (x: number, y: number, text: string, bold = false, sizePt = kFontSizePt) => {
    if (text) placed.push({ page, x, y, text, bold, sizePt });
  };
  const width = (text: string, sizePt = kFontSizePt) => ruler.width(text, sizePt);

  // The pupil's details: each value in bold just left of its label.
  put(2, 3.0, fields.year, true);
  put(4, 3.0, fields.schoolClass, true);
  put(6, 3.0, fields.number, true);
  put(3, 3.0, '年');
  put(5, 3.0, '組');
  put(7, 3.0, '番');
  put(8.5, 3.0, '名前');
  put(9.8, 3.0, fields.name, true);
  put(2, 5.5, '制御プログラム');
  put(11.2, 5.5, 'センサー制御');

  // The listing's columns: under each heading where the heading line spaced as always puts it,
  // never so close to the column before that its widest field runs into it, and drawn closer
  // together where the last column would run past the rule's end.
  const steps = texts.steps;
  const count = kListingColumns.length;
  const widest: number[] = [];
  const left: number[] = [];
  let headingLine = '';
  kListingColumns.forEach((column, i) => {
    headingLine += ' '.repeat(column.spacesBefore);
    left[i] = kListingLeftCm + width(headingLine);
    headingLine += column.heading;
    widest[i] = Math.max(width(column.heading), ...steps.map((s) => width(s[column.field])));
  });
  const narrowestGap = width('  ');
  const gap = [0];
  let spare = 0;
  for (let i = 1; i < count; i++) {
    gap[i] = Math.max(narrowestGap, left[i] - left[i - 1] - widest[i - 1]);
    left[i] = left[i - 1] + widest[i - 1] + gap[i];
    spare += gap[i] - narrowestGap;
  }
  const overrun = left[count - 1] + widest[count - 1] - kListingRightCm;
  if (overrun > 0 && spare > 0) {
    const share = Math.min(1, overrun / spare);
    for (let i = 1; i < count; i++) {
      gap[i] -= share * (gap[i] - narrowestGap);
      left[i] = left[i - 1] + widest[i - 1] + gap[i];
    }
  }
  kListingColumns.forEach((column, i) => put(left[i], kListingHeadingTopCm, column.heading));
  rules.push({ x1: 1.8, x2: kListingRightCm, y: 7.45 });

  // The step lines: one line apart where 24 of them fit above "感想" with room to spare, else
  // drawn closer together (the face made smaller only where even that is not enough).
  let lineGap = 0;
  let pitch = 0;
  let stepSize = kFontSizePt;
  if (steps.length > 0) {
    const gaps = Math.max(steps.length - 1, 1);
    for (let size = kFontSizePt; ; size--) {
      stepSize = size;
      const height = ruler.lineHeight(size);
      lineGap = kSmallLineSpace * height;
      const room = kImpressionsTopCm - kStepClearanceCm - kStepLinesTopCm - lineGap - height;
      pitch = Math.min(height + lineGap, room / gaps);
      if (pitch >= height || size <= kSmallestStepFontPt) break;
    }
    // The step numbers are narrower than "順序": they stand centred under it.
    const numbers = Math.max(...steps.map((s) => width(s.number, stepSize)));
    const columns = [...left];
    columns[0] = left[0] + Math.max(0, (width(kListingColumns[0].heading, stepSize) - numbers) / 2);
    steps.forEach((step, i) => {
      const top = kStepLinesTopCm + lineGap + i * pitch;
      kListingColumns.forEach((column, c) => put(columns[c], top, step[column.field], false, stepSize));
    });
  }

  const sensors: [number, string][] = [
    [7.0, '光センサー制御'],
    [7.6, ` - 条件 1 : ${texts.condition1}`],
    [8.2, ` - 条件 2 : ${texts.condition2}`],
    [8.8, ` - 感度 : ${texts.lightSensitivity}`],
    [9.4, '音センサー'],
    [10.0, ` - ${texts.soundSwitch}`],
    [10.6, ` - 感度 : ${texts.soundSensitivity}`],
    [11.2, '赤外線センサー'],
    [11.8, ` - ${texts.infrared}`],
  ];
  for (const [y, text] of sensors) put(11.2, y, text);
  // Each section heading is underlined.
  for (const y of [7.45, 9.85, 11.65]) rules.push({ x1: 11, x2: 18, y });

  // The impressions: a paragraph from the left margin after an empty one, justified, each of the
  // pupil's lines cut to the margins, and a new page where two more lines would not fit.
  put(2, kImpressionsTopCm, '感想');
  const height = ruler.lineHeight(kFontSizePt);
  const gapHeight = kSmallLineSpace * height;
  const bottom = kPageHeightCm - kMarginBottomCm;
  const lineWidth = kPageWidthCm - kMarginRightCm - kMarginLeftCm;
  const spaceWidth = width(' ');
  let y = kImpressionsTopCm + gapHeight + height;
  const endOfPage = () => y + gapHeight + 2 * height >= bottom;
  const newPage = () => {
    page++;
    y = kMarginTopCm;
  };
  for (const line of fields.impressions.replace(/\r\n?/g, '\n').split('\n')) {
    if (endOfPage()) newPage();
    const chars = [...line];
    const breaks = breaksAfter(line);
    const measure = (from: number, to: number) => width(chars.slice(from, to).join(''));
    let start = 0;
    for (;;) {
      const end = cutLine(chars, start, lineWidth, breaks, measure);
      if (end >= chars.length && measure(start, chars.length) < lineWidth) break;
      const cut = chars.slice(start, end).join('');
      y += gapHeight;
      const trimmed = cut.replace(/ +$/, '');
      const shown = !trimmed || trimmed.endsWith('.') ? cut : widenLine(trimmed, width(trimmed), lineWidth, spaceWidth);
      if (endOfPage()) newPage();
      put(kMarginLeftCm, y, shown);
      y += height;
      start = end;
      if (start >= chars.length) break;
    }
    if (start < chars.length || chars.length === 0) {
      y += gapHeight;
      put(kMarginLeftCm, y, chars.slice(start).join(''));
      y += height;
    }
  }
  return { face: ruler.fontFamily, pages: page + 1, texts: placed, rules };
}

// --- The printed sheet -------------------------------------------------------------------------

const kPrintingClass = 'printing-worksheet';

function buildSheets(layout: WorksheetLayout): HTMLElement {
  const root = document.createElement('div');
  root.id = 'worksheet';
  root.lang = 'ja';
  root.hidden = true;
  root.style.fontFamily = layout.face;
  const sheets = Array.from({ length: layout.pages }, () => {
    const sheet = document.createElement('section');
    sheet.className = 'worksheet-page';
    root.append(sheet);
    return sheet;
  });
  for (const item of layout.texts) {
    const text = document.createElement('div');
    text.className = item.bold ? 'worksheet-text bold' : 'worksheet-text';
    text.style.left = `${item.x}cm`;
    text.style.top = `${item.y}cm`;
    text.style.fontSize = `${item.sizePt}pt`;
    text.textContent = item.text;
    sheets[item.page].append(text);
  }
  for (const rule of layout.rules) {
    const line = document.createElement('div');
    line.className = 'worksheet-rule';
    line.style.left = `${rule.x1}cm`;
    line.style.width = `${rule.x2 - rule.x1}cm`;
    line.style.top = `${rule.y}cm`;
    sheets[0].append(line);
  }
  return root;
}

// --- The report window -----------------------------------------------------------------------

const kStorageKey = 'lumora.report';
const kDetailFields: FieldName[] = ['year', 'schoolClass', 'number', 'name'];

interface Kept {
  year?: string;
  schoolClass?: string;
  number?: string;
  name?: string;
  // The impressions come back only over the same report, as on the desktop.
  impressions?: string;
  about?: string;
}

function element<K extends keyof HTMLElementTagNameMap>(tag: K, attributes: Record<string, string> = {}, text = ''): HTMLElementTagNameMap[K] {
  const made = document.createElement(tag);
  for (const [name, value] of Object.entries(attributes)) made.setAttribute(name, value);
  if (text) made.textContent = text;
  return made;
}

class ReportWindow {
  private readonly dialog: HTMLDialogElement;
  private readonly inputs = new Map<FieldName, HTMLInputElement | HTMLTextAreaElement>();
  private readonly listing: HTMLTextAreaElement;
  private readonly sensors: HTMLTextAreaElement;
  private readonly remaining: HTMLElement;
  private about = '';
  private texts: ReportTexts | null = null;

  constructor(private readonly editor: CoreEditor) {
    this.dialog = element('dialog', { id: 'report-dialog', 'aria-labelledby': 'report-title' });
    const form = element('form', { method: 'dialog' });
    form.append(element('h2', { id: 'report-title' }, 'テキスト表示とレポート'));

    const details = element('div', { class: 'report-details' });
    const labels: [FieldName, string][] = [
      ['year', '年'],
      ['schoolClass', '組'],
      ['number', '番'],
      ['name', '名前'],
    ];
    for (const [field, label] of labels) {
      const id = `report-${field}`;
      const input = element('input', { id, type: 'text', class: field === 'name' ? 'name' : 'short', autocomplete: 'off' });
      input.maxLength = kFieldRules[field].maxLength;
      if (kFieldRules[field].numbersOnly) input.inputMode = 'decimal';
      const caption = element('label', { for: id }, label);
      // The numbers stand before their word (5 年 2 組 12 番), the name after its own.
      if (field === 'name') details.append(caption, input);
      else details.append(input, caption);
      this.inputs.set(field, input);
    }
    form.append(details);

    const listings = element('div', { class: 'report-listings' });
    const program = element('div');
    program.append(element('h3', { id: 'report-listing-label' }, '制御プログラム'));
    this.listing = element('textarea', { id: 'report-listing', readonly: '', 'aria-labelledby': 'report-listing-label', wrap: 'off' });
    program.append(this.listing);
    const sensor = element('div');
    sensor.append(element('h3', { id: 'report-sensors-label' }, 'センサー制御'));
    this.sensors = element('textarea', { id: 'report-sensors', readonly: '', 'aria-labelledby': 'report-sensors-label', wrap: 'off' });
    sensor.append(this.sensors);
    listings.append(program, sensor);
    form.append(listings);

    const head = element('div', { class: 'report-impressions-head' });
    const question = element('h3');
    question.append(element('label', { for: 'report-impressions' }, '感想'));
    head.append(question);
    this.remaining = element('span', { id: 'report-remaining', 'aria-live': 'polite' });
    head.append(this.remaining);
    form.append(head);
    const impressions = element('textarea', { id: 'report-impressions', 'aria-describedby': 'report-remaining' });
    impressions.maxLength = kFieldRules.impressions.maxLength;
    this.inputs.set('impressions', impressions);
    form.append(impressions);

    const buttons = element('div', { class: 'dialog-buttons' });
    const print = element('button', { type: 'button', id: 'report-print' }, '印刷');
    const close = element('button', { type: 'submit', value: 'close', id: 'report-close' }, '閉じる');
    close.style.marginLeft = '8px';
    buttons.append(print, close);
    form.append(buttons);
    this.dialog.append(form);
    document.body.append(this.dialog);

    for (const [field, input] of this.inputs) this.keepToRule(field, input);
    print.addEventListener('click', () => void this.print());
    this.dialog.addEventListener('keydown', (event) => {
      // The desktop's print key prints the worksheet here, not the page behind it.
      if (event.ctrlKey && !event.altKey && !event.metaKey && event.key.toLowerCase() === 'p') {
        event.preventDefault();
        void this.print();
      }
    });
    this.dialog.addEventListener('close', () => this.remember());
  }

  open(): void {
    const programText = this.editor.programText();
    const sensorText = this.editor.sensorText();
    this.texts = reportTextsOf(this.editor);
    this.about = programText + sensorText;
    this.listing.value = programText.replace(/\r\n/g, '\n');
    this.sensors.value = sensorText.replace(/\r\n/g, '\n');
    this.restore();
    this.showRemaining();
    this.dialog.showModal();
    // The pupil starts where there is something to write.
    const empty = kDetailFields.map((f) => this.inputs.get(f)).find((input) => input && !input.value);
    (empty ?? this.inputs.get('impressions'))?.focus();
  }

  fields(): WorksheetFields {
    const value = (field: FieldName) => this.inputs.get(field)?.value ?? '';
    return {
      year: value('year'),
      schoolClass: value('schoolClass'),
      number: value('number'),
      name: value('name'),
      impressions: value('impressions'),
    };
  }

  // However the text arrives (typed, pasted, dropped, from an input method), what the field does
  // not take is left out and what runs past its length is cut, the caret staying where it was.
  private keepToRule(field: FieldName, input: HTMLInputElement | HTMLTextAreaElement): void {
    const rule = kFieldRules[field];
    input.addEventListener('input', (event) => {
      if ((event as InputEvent).isComposing) return;
      const text = input.value;
      const caret = input.selectionStart ?? text.length;
      let kept = keepWhatFieldTakes(field, text);
      let keptBeforeCaret = keepWhatFieldTakes(field, text.slice(0, caret)).length;
      if (kept.length > rule.maxLength) {
        kept = kept.slice(0, rule.maxLength);
        keptBeforeCaret = Math.min(keptBeforeCaret, kept.length);
      }
      if (kept !== text) {
        input.value = kept;
        input.setSelectionRange(keptBeforeCaret, keptBeforeCaret);
      }
      if (field === 'impressions') this.showRemaining();
      this.remember();
    });
    input.addEventListener('compositionend', () => input.dispatchEvent(new Event('input')));
  }

  private showRemaining(): void {
    const left = Math.max(0, kFieldRules.impressions.maxLength - (this.inputs.get('impressions')?.value.length ?? 0));
    this.remaining.textContent = `あと ${left} 文字`;
    this.remaining.classList.toggle('full', left === 0);
  }

  private restore(): void {
    let kept: Kept = {};
    try {
      kept = JSON.parse(localStorage.getItem(kStorageKey) ?? '{}') as Kept;
    } catch {
      kept = {};
    }
    // What the storage holds is anyone's to edit: the fields' own rules still hold.
    for (const field of kDetailFields) {
      const input = this.inputs.get(field);
      const value = typeof kept[field] === 'string' ? (kept[field] as string) : '';
      if (input) input.value = keepWhatFieldTakes(field, value).slice(0, kFieldRules[field].maxLength);
    }
    const impressions = this.inputs.get('impressions');
    if (impressions && !impressions.value && kept.about === this.about && typeof kept.impressions === 'string')
      impressions.value = keepWhatFieldTakes('impressions', kept.impressions).slice(0, kFieldRules.impressions.maxLength);
    else if (impressions && kept.about !== undefined && kept.about !== this.about) impressions.value = '';
  }

  private remember(): void {
    const fields = this.fields();
    const kept: Kept = {
      year: fields.year,
      schoolClass: fields.schoolClass,
      number: fields.number,
      name: fields.name,
      impressions: fields.impressions,
      about: this.about,
    };
    try {
      localStorage.setItem(kStorageKey, JSON.stringify(kept));
    } catch {
      // Storage that takes nothing only costs typing the details again next time.
    }
  }

  private async print(): Promise<void> {
    if (!this.texts || document.body.classList.contains(kPrintingClass)) return;
    const fields = this.fields();
    const layout = layOutWorksheet(fields, this.texts);
    // Impressions that run past the first page are neither shrunk nor dropped unasked.
    if (layout.pages > 1 && !(await this.askToPrintAllPages(layout.pages))) return;
    this.remember();
    const sheets = buildSheets(layout);
    document.body.append(sheets);
    document.body.classList.add(kPrintingClass);
    const title = document.title;
    // What the browser's "Save as PDF" proposes as the file's name.
    document.title = worksheetName(fields);
    const done = () => {
      document.title = title;
      document.body.classList.remove(kPrintingClass);
      sheets.remove();
    };
    window.addEventListener('afterprint', done, { once: true });
    window.print();
  }

  private askToPrintAllPages(pages: number): Promise<boolean> {
    return new Promise((resolve) => {
      const question = element('dialog', { id: 'report-question', role: 'alertdialog', 'aria-labelledby': 'report-question-title', 'aria-describedby': 'report-question-text' });
      const form = element('form', { method: 'dialog' });
      form.append(
        element('h2', { id: 'report-question-title' }, 'レポート'),
        element('p', { id: 'report-question-text' }, `感想が長すぎて1ページに収まりません。\nこのまま印刷すると ${pages} ページになります。`),
        element('p', {}, 'すべてのページを印刷しますか？\n「戻る」を選ぶと、感想を短くできます。'),
      );
      const buttons = element('div', { class: 'dialog-buttons' });
      const all = element('button', { type: 'submit', value: 'all', id: 'report-print-all' }, `${pages} ページとも印刷`);
      // Going back is the default and what Esc does: nothing is printed unasked.
      const back = element('button', { type: 'submit', value: 'back', id: 'report-back' }, '戻る');
      back.style.marginLeft = '8px';
      buttons.append(all, back);
      form.append(buttons);
      question.append(form);
      document.body.append(question);
      question.addEventListener('close', () => {
        question.remove();
        resolve(question.returnValue === 'all');
      });
      question.showModal();
      back.focus();
    });
  }
}

let reportWindow: ReportWindow | null = null;

// The report window over `editor`'s program as it is now: 表示 > テキスト表示とレポート, Ctrl+P.
export function openReport(editor: CoreEditor): void {
  reportWindow ??= new ReportWindow(editor);
  reportWindow.open();
}

// The editor page's controls, built once, and drawn again whole from the core's state after every
// gesture. Nothing of the program is kept here: each drawing starts from what the core says.

import { Family, type EditorState } from './core.js';
import {
  artwork,
  cellName,
  emptyCellArtwork,
  kLightWords,
  kNewProgramName,
  kRepeatEndTile,
  kRepeatStartTile,
  lightTileArtwork,
  markerName,
  pictureName,
  signedNumber,
  spokenTime,
  stepArtwork,
  stepName,
  tileArtwork,
  tileName,
  tileTip,
  type Tile,
} from './names.js';

export const kStepCount = 24;
export const kCellCount = 4;
const kColourCount = 8;

export interface StepControls {
  marker: HTMLButtonElement;
  markerPicture: HTMLImageElement;
  markerText: HTMLSpanElement;
  picture: HTMLButtonElement;
  pictureImage: HTMLImageElement;
  time: HTMLDivElement; // the spin button
  timeUp: HTMLButtonElement;
  timeDown: HTMLButtonElement;
}

export interface TileControl {
  tile: Tile;
  button: HTMLButtonElement;
}

function element<K extends keyof HTMLElementTagNameMap>(
  tag: K,
  className?: string,
  text?: string,
): HTMLElementTagNameMap[K] {
  const made = document.createElement(tag);
  if (className) made.className = className;
  if (text !== undefined) made.textContent = text;
  return made;
}

function image(src: string, width: number, height: number): HTMLImageElement {
  const picture = element('img');
  picture.src = src;
  picture.alt = '';
  picture.width = width;
  picture.height = height;
  picture.draggable = false;
  return picture;
}

export function byId<T extends HTMLElement>(id: string): T {
  const found = document.getElementById(id);
  if (!found) throw new Error(`page element #${id} is missing`);
  return found as T;
}

export class Page {
  readonly tiles: TileControl[] = [];
  readonly steps: StepControls[] = [];
  readonly cells: HTMLButtonElement[] = [];
  readonly cellImages: HTMLImageElement[] = [];
  readonly lightSensitivity = byId<HTMLInputElement>('light-sensitivity');
  readonly soundSensitivity = byId<HTMLInputElement>('sound-sensitivity');
  readonly soundSwitch: HTMLButtonElement[] = []; // on, off
  readonly infraredSwitch: HTMLButtonElement[] = [];
  readonly undoButton = byId<HTMLButtonElement>('undo-button');
  readonly redoButton = byId<HTMLButtonElement>('redo-button');
  readonly strip = byId<HTMLDivElement>('strip');
  private carried: Tile | null = null;
  private lastState: EditorState | null = null;

  constructor(
    private readonly colourNames: string[],
    private readonly timeEntries: string[],
  ) {
    this.buildPalette();
    this.buildStrip();
    this.buildSensors();
    for (const id of ['palette', 'program', 'sensors']) byId(id).hidden = false;
    byId('loading').remove();
    byId('editor').setAttribute('aria-busy', 'false');
  }

  // The first and last time a time box offers: the list's entries that have a text.
  get firstTime(): number {
    return this.timeEntries.findIndex((text) => text !== '');
  }
  get lastTime(): number {
    return this.timeEntries.length - 1;
  }

  private makeTile(tile: Tile, parent: HTMLElement): void {
    const button = element('button', 'tile');
    button.type = 'button';
    button.dataset.tile = `${tile.family === Family.Light ? 'light' : 'palette'}:${tile.index}`;
    button.title = tileTip(tile, this.colourNames);
    button.append(image(tileArtwork(tile), 46, 46));
    if (tile.family === Family.Palette && tile.index < kColourCount) {
      button.append(element('span', 'tile-caption', this.colourNames[tile.index]));
    }
    parent.append(button);
    this.tiles.push({ tile, button });
  }

  private buildPalette(): void {
    const colours = byId('colour-tiles');
    for (let k = 0; k < kColourCount; ++k) this.makeTile({ family: Family.Palette, index: k }, colours);
    const repeats = byId('repeat-tiles');
    for (const k of [kRepeatStartTile, kRepeatEndTile]) this.makeTile({ family: Family.Palette, index: k }, repeats);
    const captions = ['開始', '1回'];
    repeats.querySelectorAll('.tile').forEach((tile, i) => tile.append(element('span', 'tile-caption', captions[i])));
  }

  private buildStrip(): void {
    for (let i = 0; i < kStepCount; ++i) {
      const number = i + 1;
      const column = element('div', 'step');
      column.setAttribute('role', 'group');
      column.setAttribute('aria-label', stepName(number));
      column.dataset.column = String(number);

      const numberText = element('span', 'step-number', String(number));
      numberText.setAttribute('aria-hidden', 'true');

      const marker = element('button', 'marker');
      marker.type = 'button';
      marker.dataset.step = String(number);
      marker.dataset.part = 'marker';
      const markerPicture = image(artwork('marker_start'), 20, 20);
      const markerText = element('span', 'mark-text');
      marker.append(markerPicture, markerText);

      const picture = element('button', 'picture');
      picture.type = 'button';
      picture.dataset.step = String(number);
      picture.dataset.part = 'picture';
      const pictureImage = image(artwork('step_blank'), 46, 46);
      picture.append(pictureImage);

      const timeBox = element('div', 'time-box');
      const time = element('div', 'time');
      time.dataset.step = String(number);
      time.dataset.part = 'time';
      time.setAttribute('role', 'spinbutton');
      time.setAttribute('aria-label', `${stepName(number)} の時間`);
      time.setAttribute('aria-valuemin', String(this.firstTime));
      time.setAttribute('aria-valuemax', String(this.lastTime));
      const arrows = element('div', 'time-arrows');
      const timeUp = element('button', 'time-up', '▲');
      timeUp.type = 'button';
      timeUp.tabIndex = -1;
      timeUp.dataset.step = String(number);
      timeUp.dataset.part = 'time-up';
      timeUp.setAttribute('aria-label', `${stepName(number)} の時間を長く`);
      const timeDown = element('button', 'time-down', '▼');
      timeDown.type = 'button';
      timeDown.tabIndex = -1;
      timeDown.dataset.step = String(number);
      timeDown.dataset.part = 'time-down';
      timeDown.setAttribute('aria-label', `${stepName(number)} の時間を短く`);
      arrows.append(timeUp, timeDown);
      timeBox.append(time, arrows);

      column.append(numberText, marker, picture, timeBox);
      this.strip.append(column);
      this.steps.push({ marker, markerPicture, markerText, picture, pictureImage, time, timeUp, timeDown });
    }
  }

  private buildSensors(): void {
    const detect = byId('light-detect-tiles');
    const react = byId('light-react-tiles');
    for (let t = 0; t < 4; ++t) this.makeTile({ family: Family.Light, index: t }, t < 2 ? detect : react);

    for (let c = 0; c < kCellCount; ++c) {
      const parent = byId(c < 2 ? 'condition-1' : 'condition-2');
      const cell = element('button', 'cell');
      cell.type = 'button';
      cell.dataset.cell = String(c + 1);
      const picture = image(emptyCellArtwork(c), 46, 46);
      cell.append(picture);
      parent.append(cell);
      if (c % 2 === 0) {
        const plus = element('span', 'plus', '+');
        plus.setAttribute('aria-hidden', 'true');
        parent.append(plus);
      }
      this.cells.push(cell);
      this.cellImages.push(picture);
    }

    const makeSwitch = (parent: HTMLElement, list: HTMLButtonElement[], what: string, id: string) => {
      for (const on of [true, false]) {
        const row = element('div', 'switch-row');
        const indicator = image(artwork('indicator_unselected'), 13, 13);
        indicator.className = 'indicator';
        const button = element('button', 'switch');
        button.type = 'button';
        button.setAttribute('role', 'radio');
        button.dataset.switch = `${id}:${on ? 'on' : 'off'}`;
        button.setAttribute('aria-label', `${what}を${on ? 'オン' : 'オフ'}にする`);
        button.append(image(artwork(`switch_${on ? 'on' : 'off'}_raised`), 60, 17));
        row.append(indicator, button);
        parent.append(row);
        list.push(button);
      }
    };
    makeSwitch(byId('sound-switch'), this.soundSwitch, '音センサー', 'sound');
    makeSwitch(byId('infrared-switch'), this.infraredSwitch, '赤外線センサー', 'infrared');
  }

  // The tile in hand from the keyboard, shown on its tile and said in its name.
  setCarried(tile: Tile | null): void {
    this.carried = tile;
    if (this.lastState) this.nameTiles();
  }

  tileControl(tile: Tile): HTMLButtonElement {
    const found = this.tiles.find((t) => t.tile.family === tile.family && t.tile.index === tile.index);
    if (!found) throw new Error('no such tile');
    return found.button;
  }

  private nameTiles(): void {
    for (const { tile, button } of this.tiles) {
      const carried = this.carried?.family === tile.family && this.carried.index === tile.index;
      button.classList.toggle('carried', carried);
      button.setAttribute('aria-pressed', String(carried));
      button.setAttribute('aria-label', tileName(tile, this.colourNames) + (carried ? '、持っています' : ''));
    }
  }

  draw(state: EditorState, fileName: string | null): void {
    this.lastState = state;
    this.nameTiles();

    state.steps.forEach((step, i) => {
      const number = i + 1;
      const parts = this.steps[i];
      parts.pictureImage.src = stepArtwork(step.colour);
      parts.picture.dataset.colour = String(step.colour);
      parts.picture.setAttribute('aria-label', pictureName(number, step));

      parts.marker.dataset.mark = step.mark;
      parts.markerPicture.hidden = step.mark === 'none';
      if (step.mark !== 'none') parts.markerPicture.src = artwork(step.mark === 'start' ? 'marker_start' : 'marker_end');
      // An end mark shows its count; a start mark's text is only the file's way to write it.
      const shownCount = step.mark === 'end' || step.mark === 'continuous' ? step.markText : '';
      parts.markerText.textContent = shownCount;
      parts.markerText.classList.toggle('long', shownCount.length > 2);
      parts.marker.setAttribute('aria-label', markerName(number, step));
      parts.marker.setAttribute('aria-haspopup', step.mark === 'none' ? 'false' : 'dialog');

      const hasTime = step.colour >= 0;
      parts.time.textContent = hasTime ? step.timeText : '';
      parts.time.tabIndex = hasTime ? 0 : -1;
      parts.time.parentElement?.classList.toggle('empty', !hasTime);
      parts.time.setAttribute('aria-disabled', String(!hasTime));
      if (hasTime) {
        parts.time.setAttribute('aria-valuenow', String(step.time));
        parts.time.setAttribute('aria-valuetext', spokenTime(step.timeText));
      } else {
        parts.time.removeAttribute('aria-valuenow');
        parts.time.removeAttribute('aria-valuetext');
      }
      parts.timeUp.disabled = !hasTime || step.time >= this.lastTime;
      parts.timeDown.disabled = !hasTime || step.time <= this.firstTime;
    });

    const sensors = state.sensors;
    sensors.lightSlots.forEach((tile, c) => {
      this.cellImages[c].src = tile >= 0 ? lightTileArtwork(tile) : emptyCellArtwork(c);
      this.cells[c].dataset.holds = tile >= 0 ? kLightWords[tile] : '';
      this.cells[c].setAttribute('aria-label', cellName(c, tile));
    });
    this.drawSlider(this.lightSensitivity, sensors.lightSensitivity, '明るさの感度');
    this.drawSlider(this.soundSensitivity, sensors.soundSensitivity, '音の感度');
    this.drawSwitch(this.soundSwitch, sensors.soundOn);
    this.drawSwitch(this.infraredSwitch, sensors.infraredOn);
    byId('sensor-b').hidden = !sensors.soundShown;
    byId('sensor-c').hidden = !sensors.infraredShown;
    byId('sensor-logo').hidden = sensors.soundShown && sensors.infraredShown;

    this.undoButton.disabled = !state.canUndo;
    this.redoButton.disabled = !state.canRedo;

    const name = fileName ?? kNewProgramName;
    byId('file-title').textContent = name;
    byId('unsaved-mark').hidden = !state.changed;
    document.title = `${name}${state.changed ? ' *' : ''} — Lumora`;
  }

  private drawSlider(slider: HTMLInputElement, value: number, what: string): void {
    slider.value = String(value);
    slider.setAttribute('aria-label', what);
    slider.setAttribute('aria-valuetext', signedNumber(value));
    slider.title = `${what} ${signedNumber(value)}`;
  }

  private drawSwitch(pair: HTMLButtonElement[], on: boolean): void {
    pair.forEach((button, k) => {
      const chosen = (k === 0) === on;
      button.setAttribute('aria-checked', String(chosen));
      button.tabIndex = chosen ? 0 : -1;
      const picture = button.querySelector('img');
      if (picture) picture.src = artwork(`switch_${k === 0 ? 'on' : 'off'}_${chosen ? 'pressed' : 'raised'}`);
      const indicator = button.parentElement?.querySelector<HTMLImageElement>('.indicator');
      if (indicator) indicator.src = artwork(chosen ? 'indicator_selected' : 'indicator_unselected');
    });
  }
}

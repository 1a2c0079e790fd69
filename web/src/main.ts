// The editor page: every gesture becomes one call on the core's editing session, and the page is
// drawn again from the session's state. Whether a place takes a tile, what a drop does and what
// a file holds is the core's to say; the page only shows its answers.

import { Family, loadCore, stateOf, type CoreEditor, type CoreModule } from './core.js';
import { TileDragger, placeOf, type Place } from './drag.js';
import { ProgramFiles, type ChosenFile } from './files.js';
import { justClosedBy, menuOpen, openMenu, type MenuItem } from './menu.js';
import {
  kCarryingHint,
  kNothingCarried,
  kOpenFailureTitle,
  kRepeatStartTile,
  kSaveFailureTitle,
  tileArtwork,
  tileName,
  type Tile,
} from './names.js';
import { Page, byId, kCellCount, kStepCount } from './page.js';
import { DeviceArea } from './device_area.js';
import { lightCore } from './light_core.js';
import { UnsavedWork } from './unsaved_work.js';
import { openReport } from './worksheet.js';

// How long a refusal stays in the status line: long enough to read after the tile is let go.
const kRefusalShownMs = 8000;
// A finger held this long on a step, a mark or a cell opens its menu.
const kLongPressMs = 550;
const kLongPressSlop = 10; // pixels a finger may wander meanwhile

class EditorPage {
  private readonly page: Page;
  private readonly dragger: TileDragger;
  private readonly files: ProgramFiles;
  private readonly status = byId<HTMLParagraphElement>('status');
  private readonly colourNames: string[];
  // The counts the repeat count dialog offers, in the core's order.
  private readonly repeatCounts: string[];
  private statusTimer = 0;
  private carried: Tile | null = null;
  private cursor = 0; // the step the keyboard was last on
  private longPress = 0;
  private menuOpenedByLongPress = 0;
  private readonly device: DeviceArea;
  readonly unsaved: UnsavedWork;

  constructor(
    core: CoreModule,
    private readonly editor: CoreEditor,
  ) {
    this.colourNames = JSON.parse(core.colourNames()) as string[];
    this.repeatCounts = JSON.parse(core.repeatCounts()) as string[];
    const timeEntries = JSON.parse(core.timeEntries()) as string[];
    this.page = new Page(this.colourNames, timeEntries);
    this.files = new ProgramFiles((file) => this.openBytes(file));
    this.unsaved = new UnsavedWork(core, editor, {
      fileName: () => this.files.name,
      restored: (name) => {
        this.files.name = name;
        this.page.strip.scrollLeft = 0;
        this.redraw();
      },
      tell: (title, text) => this.tell(title, text),
    });
    this.dragger = new TileDragger({
      refusal: (place, tile) => this.refusal(place, tile),
      drop: (place, tile) => this.drop(place, tile),
      judged: (refusal) => this.refuse(refusal),
      started: () => this.putBack(false),
      ended: () => undefined,
    });
    for (const { tile, button } of this.page.tiles) {
      this.dragger.attach(button, tile, tileArtwork(tile));
      button.addEventListener('click', () => {
        if (this.dragger.takeClick()) return;
        this.pickUp(tile);
      });
    }
    this.connectStrip();
    this.connectSensors();
    this.connectMenus();
    this.connectKeyboard();
    this.device = new DeviceArea(
      lightCore(core),
      {
        frame: () => this.editor.frame(),
        say: (text) => this.say(text),
        tell: (title, text) => this.tell(title, text),
      },
      byId('device'),
    );
    window.addEventListener('beforeunload', (event) => {
      if (this.unsaved.changed) event.preventDefault();
    });
    this.redraw();
  }

  private redraw(): void {
    this.page.draw(this.unsaved.seen(stateOf(this.editor)), this.files.name);
  }

  private say(text: string, forMs = 0, refusal = false): void {
    clearTimeout(this.statusTimer);
    this.status.textContent = text;
    this.status.classList.toggle('refusal', refusal && text !== '');
    if (text && forMs > 0) this.statusTimer = window.setTimeout(() => this.say(''), forMs);
  }

  private refuse(refusal: string): void {
    this.say(refusal, kRefusalShownMs, true);
  }

  // --- Putting tiles down --------------------------------------------------------------------

  private refusal(place: Place, tile: Tile): string {
    switch (place.kind) {
      case 'picture':
        return this.editor.stepRefusal(place.index, tile.family, tile.index);
      case 'marker':
        return this.editor.markerRefusal(place.index, tile.family, tile.index);
      case 'cell':
        return this.editor.cellRefusal(place.index, tile.family, tile.index);
    }
  }

  private drop(place: Place, tile: Tile): void {
    let refusal: string;
    switch (place.kind) {
      case 'picture':
        refusal = this.editor.dropOnStep(place.index, tile.family, tile.index);
        break;
      case 'marker':
        refusal = this.editor.dropOnMarker(place.index, tile.family, tile.index);
        break;
      case 'cell':
        refusal = this.editor.dropOnCell(place.index, tile.family, tile.index);
        break;
    }
    this.refuse(refusal);
    this.redraw();
  }

  // A tile taken up by Enter (or a click) and carried to a place with the keyboard (or a tap).
  private pickUp(tile: Tile): void {
    const same = this.carried?.family === tile.family && this.carried.index === tile.index;
    this.putBack(false);
    if (same) return;
    this.carried = tile;
    this.page.setCarried(tile);
    document.body.classList.add('carrying');
    // Straight to where the tile goes, so a pupil does not Tab past the whole palette.
    if (tile.family === Family.Light) {
      let cell = 0;
      while (cell < kCellCount && this.editor.cellRefusal(cell, tile.family, tile.index) !== '') ++cell;
      this.page.cells[cell < kCellCount ? cell : 0].focus();
    } else if (tile.index >= kRepeatStartTile) {
      this.page.steps[this.cursor].marker.focus();
    } else {
      this.page.steps[this.cursor].picture.focus();
    }
    this.say(kCarryingHint(tileName(tile, this.colourNames)));
  }

  private putBack(focusTile: boolean): void {
    const tile = this.carried;
    if (!tile) return;
    this.carried = null;
    this.page.setCarried(null);
    document.body.classList.remove('carrying');
    this.say('');
    if (focusTile) this.page.tileControl(tile).focus();
  }

  private putDown(place: Place): void {
    const tile = this.carried;
    if (!tile) return;
    const refusal = this.refusal(place, tile);
    if (refusal) {
      // The tile stays in hand, so the pupil can take it on to a place that takes it.
      this.refuse(refusal);
      return;
    }
    this.putBack(false);
    this.drop(place, tile);
    place.element.focus();
  }

  // --- The strip ------------------------------------------------------------------------------

  private connectStrip(): void {
    this.page.steps.forEach((parts, i) => {
      parts.picture.addEventListener('click', () => this.activate({ kind: 'picture', index: i, element: parts.picture }));
      parts.marker.addEventListener('click', () => this.activate({ kind: 'marker', index: i, element: parts.marker }));
      parts.timeUp.addEventListener('click', () => this.changeTime(i, +1));
      parts.timeDown.addEventListener('click', () => this.changeTime(i, -1));
      for (const part of [parts.picture, parts.marker, parts.time]) {
        part.addEventListener('focus', () => (this.cursor = i));
      }
      this.connectMenuGestures(parts.picture);
      this.connectMenuGestures(parts.marker);
    });
    this.page.cells.forEach((cell, c) => {
      cell.addEventListener('click', () => this.activate({ kind: 'cell', index: c, element: cell }));
      this.connectMenuGestures(cell);
    });
    // A wheel turned over the strip moves it sideways when it does not fit the window.
    this.page.strip.addEventListener(
      'wheel',
      (event) => {
        const strip = this.page.strip;
        if (strip.scrollWidth <= strip.clientWidth || event.deltaX !== 0) return;
        strip.scrollLeft += event.deltaY;
        event.preventDefault();
      },
      { passive: false },
    );
  }

  // Enter, Space, a click or a tap on a place.
  private activate(place: Place): void {
    if (Date.now() - this.menuOpenedByLongPress < 800) return;
    if (this.carried) {
      this.putDown(place);
      return;
    }
    if (place.kind === 'marker') {
      const end = this.endOfBlock(place.index);
      if (end >= 0) {
        this.askRepeatCount(end, place.element);
        return;
      }
    }
    this.say(kNothingCarried, kRefusalShownMs);
  }

  // The count belongs to the block's end; from its start, the end that closes it.
  private endOfBlock(step: number): number {
    const steps = stateOf(this.editor).steps;
    if (steps[step].mark === 'none') return -1;
    for (let end = step; end < kStepCount; ++end) {
      const mark = steps[end].mark;
      if (mark === 'end' || mark === 'continuous') return end;
      if (end !== step && mark === 'start') return -1;
    }
    return -1;
  }

  private changeTime(step: number, by: number): void {
    const state = stateOf(this.editor);
    const now = state.steps[step].time;
    if (now < 0) return;
    if (this.editor.setTime(step, now + by)) this.redraw();
  }

  // --- Menus of the places --------------------------------------------------------------------

  private placeMenu(place: Place): MenuItem[] {
    const again = () => this.redraw();
    if (place.kind === 'picture') {
      return [
        { label: '消去', id: 'clear', run: () => this.editor.clearStep(place.index) && again() },
        { label: '１行削除', id: 'delete-row', separatorBefore: true, run: () => this.editor.deleteRow(place.index) && again() },
        { label: '１行挿入', id: 'insert-row', run: () => this.editor.insertRow(place.index) && again() },
      ];
    }
    if (place.kind === 'marker') {
      return [{ label: '消去', id: 'clear', run: () => this.editor.clearMark(place.index) && again() }];
    }
    return [{ label: '消去', id: 'clear', run: () => this.editor.clearCell(place.index) && again() }];
  }

  private showPlaceMenu(place: Place, at: { x: number; y: number }): void {
    this.putBack(false);
    const what = place.element.getAttribute('aria-label') ?? '';
    openMenu(this.placeMenu(place), { label: `${what} のメニュー`, at, returnFocus: place.element });
  }

  private connectMenuGestures(element: HTMLElement): void {
    element.addEventListener('contextmenu', (event) => {
      event.preventDefault();
      // A finger's long press has opened the menu already.
      if (Date.now() - this.menuOpenedByLongPress < 800) return;
      const place = placeOf(element);
      if (place) this.showPlaceMenu(place, { x: event.clientX, y: event.clientY });
    });
    let startX = 0;
    let startY = 0;
    const stop = () => clearTimeout(this.longPress);
    element.addEventListener('pointerdown', (event) => {
      if (event.pointerType !== 'touch') return;
      startX = event.clientX;
      startY = event.clientY;
      stop();
      this.longPress = window.setTimeout(() => {
        const place = placeOf(element);
        if (!place) return;
        this.menuOpenedByLongPress = Date.now();
        this.showPlaceMenu(place, { x: startX, y: startY });
      }, kLongPressMs);
    });
    element.addEventListener('pointermove', (event) => {
      if (Math.hypot(event.clientX - startX, event.clientY - startY) > kLongPressSlop) stop();
    });
    element.addEventListener('pointerup', stop);
    element.addEventListener('pointercancel', stop);
  }

  // --- The repeat count -----------------------------------------------------------------------

  private askRepeatCount(step: number, returnFocus: HTMLElement): void {
    const dialog = byId<HTMLDialogElement>('count-dialog');
    const choices = byId('count-choices');
    const shown = stateOf(this.editor).steps[step].markText;
    choices.replaceChildren();
    for (const count of this.repeatCounts) {
      const button = document.createElement('button');
      button.type = 'submit';
      button.value = count;
      button.dataset.count = count;
      button.textContent = count;
      button.className = count.length > 2 ? 'count wide' : 'count';
      button.setAttribute('aria-label', /^\d+$/.test(count) ? `${count} 回` : count);
      button.setAttribute('aria-pressed', String(count === shown));
      choices.append(button);
    }
    byId('count-title').textContent = `リピート回数（ステップ ${step + 1}）`;
    dialog.returnValue = '';
    dialog.onclose = () => {
      const chosen = dialog.returnValue;
      if (chosen && this.editor.setRepeatCount(step, chosen)) this.redraw();
      returnFocus.focus();
    };
    dialog.showModal();
    (choices.querySelector<HTMLButtonElement>('[aria-pressed="true"]') ?? choices.querySelector('button'))?.focus();
  }

  // --- Sensors --------------------------------------------------------------------------------

  private connectSensors(): void {
    const { lightSensitivity, soundSensitivity } = this.page;
    // The slider's value is the core's once it is let go: a drag is one step, as on the desktop.
    lightSensitivity.addEventListener('change', () => {
      this.editor.setLightSensitivity(Number(lightSensitivity.value));
      this.redraw();
    });
    soundSensitivity.addEventListener('change', () => {
      this.editor.setSoundSensitivity(Number(soundSensitivity.value));
      this.redraw();
    });
    const connectSwitch = (pair: HTMLButtonElement[], set: (on: boolean) => boolean) => {
      pair.forEach((button, k) => {
        button.addEventListener('click', () => {
          set(k === 0);
          this.redraw();
        });
        button.addEventListener('keydown', (event) => {
          if (!['ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight'].includes(event.key)) return;
          event.preventDefault();
          const other = pair[1 - k];
          set(other === pair[0]);
          this.redraw();
          other.focus();
        });
      });
    };
    connectSwitch(this.page.soundSwitch, (on) => this.editor.setSoundOn(on));
    connectSwitch(this.page.infraredSwitch, (on) => this.editor.setInfraredOn(on));
  }

  // --- Menu bar and files ---------------------------------------------------------------------

  private menuItems(name: string): MenuItem[] {
    const state = stateOf(this.editor);
    switch (name) {
      case 'file':
        return [
          { label: '開く', id: 'open', shortcut: 'Ctrl+O', keys: 'Control+O', run: () => void this.open() },
          { label: '上書き保存', id: 'save', shortcut: 'Ctrl+S', keys: 'Control+S', run: () => void this.save(false) },
          { label: '名前を付けて保存…', id: 'save-as', shortcut: 'Ctrl+Shift+S', keys: 'Control+Shift+S', run: () => void this.save(true) },
        ];
      case 'edit':
        return [
          { label: '元に戻す', id: 'undo', shortcut: 'Ctrl+Z', keys: 'Control+Z', disabled: !state.canUndo, run: () => this.undo() },
          { label: 'やり直し', id: 'redo', shortcut: 'Ctrl+Y', keys: 'Control+Y', disabled: !state.canRedo, run: () => this.redo() },
          { label: 'プログラム初期化', id: 'initialise', separatorBefore: true, run: () => this.initialise() },
        ];
      case 'run':
        return [
          { label: 'プログラム開始', id: 'start', shortcut: 'F5', keys: 'F5', disabled: this.device.running, run: () => void this.device.send('start') },
          { label: 'プログラム停止', id: 'stop', shortcut: 'F6', keys: 'F6', disabled: this.device.running, run: () => void this.device.send('stop') },
        ];
      default:
        return [
          { label: 'センサー制御Ｂ', id: 'sound-shown', checked: state.sensors.soundShown, run: () => this.toggle(() => this.editor.toggleSoundShown()) },
          { label: 'センサー制御Ｃ', id: 'infrared-shown', checked: state.sensors.infraredShown, run: () => this.toggle(() => this.editor.toggleInfraredShown()) },
          { label: 'テキスト表示とレポート…', id: 'report', shortcut: 'Ctrl+P', keys: 'Control+P', separatorBefore: true, run: () => openReport(this.editor) },
        ];
    }
  }

  private connectMenus(): void {
    const titles = [...document.querySelectorAll<HTMLButtonElement>('#menubar [data-menu]')];
    const show = (k: number) => {
      const title = titles[(k + titles.length) % titles.length];
      const name = title.dataset.menu ?? '';
      title.setAttribute('aria-expanded', 'true');
      openMenu(this.menuItems(name), {
        label: title.textContent ?? '',
        below: title,
        returnFocus: title,
        onSideways: (direction) => show(titles.indexOf(title) + direction),
        onClose: () => title.setAttribute('aria-expanded', 'false'),
      });
    };
    titles.forEach((title, k) => {
      title.addEventListener('click', () => {
        if (justClosedBy(title)) return;
        show(k);
      });
      title.addEventListener('keydown', (event) => {
        if (event.key === 'ArrowDown') {
          event.preventDefault();
          show(k);
        } else if (event.key === 'ArrowLeft' || event.key === 'ArrowRight') {
          event.preventDefault();
          titles[(k + (event.key === 'ArrowLeft' ? -1 : 1) + titles.length) % titles.length].focus();
        }
      });
    });
    this.page.undoButton.addEventListener('click', () => this.undo());
    this.page.redoButton.addEventListener('click', () => this.redo());
    byId('save-button').addEventListener('click', () => void this.save(false));
  }

  private undo(): void {
    this.putBack(false);
    if (this.editor.undo()) this.redraw();
  }

  private redo(): void {
    this.putBack(false);
    if (this.editor.redo()) this.redraw();
  }

  private initialise(): void {
    this.putBack(false);
    this.editor.initialise();
    this.page.strip.scrollLeft = 0;
    this.redraw();
  }

  private toggle(flip: () => void): void {
    flip();
    this.redraw();
  }

  private openBytes(file: ChosenFile): boolean {
    const reason = this.editor.open(file.bytes);
    if (reason) {
      this.tell(kOpenFailureTitle, reason);
      return false;
    }
    this.putBack(false);
    // A file starts from a fresh program, which shows from step 1.
    this.page.strip.scrollLeft = 0;
    this.files.name = file.name;
    this.unsaved.settled();
    this.redraw();
    this.say(`「${file.name}」を開きました。`, kRefusalShownMs);
    return true;
  }

  private async open(): Promise<void> {
    try {
      await this.files.open();
    } catch (error) {
      this.tell(kOpenFailureTitle, `ファイルを読めませんでした。\n先生へ: ${String(error)}`);
    }
  }

  private async save(asNew: boolean): Promise<void> {
    // Counted saved only once the file is written: a write that fails leaves the work unsaved,
    // still guarded by the page's warning on leaving and by the copy in the browser's storage.
    const written: { image: Uint8Array | null } = { image: null };
    const bytes = () => {
      written.image = this.editor.fileImage();
      return written.image;
    };
    try {
      const saved = asNew ? await this.files.saveAs(bytes) : await this.files.save(bytes);
      if (saved) {
        // A change made while the file was being written is not in it.
        const now = this.editor.fileImage();
        const image = written.image;
        if (image && now.length === image.length && now.every((b, i) => b === image[i])) {
          this.editor.markSaved();
          this.unsaved.settled();
        }
        this.say(`「${this.files.name ?? ''}」に保存しました。`, kRefusalShownMs);
      }
    } catch (error) {
      this.tell(kSaveFailureTitle, `ファイルに書きこめませんでした。\n先生へ: ${String(error)}`);
    }
    this.redraw();
  }

  private tell(title: string, text: string): void {
    const dialog = byId<HTMLDialogElement>('message-dialog');
    const returnFocus = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    byId('message-title').textContent = title;
    // The pupil's sentence first; what follows it is for the teacher, in smaller print.
    const [sentence, ...rest] = text.split('\n');
    const shown = byId('message-text');
    shown.textContent = sentence;
    if (rest.length > 0) {
      const detail = document.createElement('small');
      detail.textContent = rest.join('\n');
      shown.append(detail);
    }
    dialog.onclose = () => returnFocus?.focus();
    dialog.showModal();
    byId('message-ok').focus();
  }

  // --- The keyboard ---------------------------------------------------------------------------

  private connectKeyboard(): void {
    document.addEventListener('keydown', (event) => {
      if (menuOpen() || document.querySelector('dialog[open]')) return;
      if (this.shortcut(event)) {
        event.preventDefault();
        return;
      }
      const target = event.target as HTMLElement;
      if (event.key === 'Escape' && this.carried) {
        event.preventDefault();
        this.putBack(true);
        return;
      }
      const tileButton = target.closest<HTMLElement>('[data-tile]');
      if (tileButton) {
        this.tileKey(event, tileButton);
        return;
      }
      const time = target.closest<HTMLElement>('[data-part="time"]');
      if (time) {
        this.timeKey(event, Number(time.dataset.step) - 1);
        return;
      }
      const place = placeOf(target);
      if (place) this.placeKey(event, place);
    });
  }

  private shortcut(event: KeyboardEvent): boolean {
    if ((event.key === 'F5' || event.key === 'F6') && !event.ctrlKey && !event.altKey && !event.metaKey) {
      void this.device.send(event.key === 'F5' ? 'start' : 'stop');
      return true;
    }
    if (!event.ctrlKey || event.altKey || event.metaKey) return false;
    const key = event.key.toLowerCase();
    if (key === 'o' && !event.shiftKey) void this.open();
    else if (key === 's') void this.save(event.shiftKey);
    else if (key === 'z' && !event.shiftKey) this.undo();
    else if (key === 'y' || (key === 'z' && event.shiftKey)) this.redo();
    else if (key === 'p' && !event.shiftKey) openReport(this.editor);
    else return false;
    return true;
  }

  private tileKey(event: KeyboardEvent, button: HTMLElement): void {
    if (['ArrowLeft', 'ArrowRight', 'Home', 'End'].includes(event.key)) {
      const group = [...(button.closest('#palette, #sensor-a')?.querySelectorAll<HTMLElement>('[data-tile]') ?? [])];
      const here = group.indexOf(button);
      const to = { ArrowLeft: here - 1, ArrowRight: here + 1, Home: 0, End: group.length - 1 }[event.key] ?? here;
      group[to]?.focus();
      event.preventDefault();
    } else if (event.key === 'Enter' || event.key === ' ') {
      // Handled here, not as the button's click, so a held key does not pick up and put back.
      event.preventDefault();
      if (event.repeat) return;
      const [family, index] = (button.dataset.tile ?? '').split(':');
      this.pickUp({ family: family === 'light' ? Family.Light : Family.Palette, index: Number(index) });
    }
  }

  private timeKey(event: KeyboardEvent, step: number): void {
    switch (event.key) {
      case 'ArrowUp':
        this.changeTime(step, +1);
        break;
      case 'ArrowDown':
        this.changeTime(step, -1);
        break;
      case 'ArrowLeft':
      case 'ArrowRight':
        this.focusStep('time', step + (event.key === 'ArrowLeft' ? -1 : 1));
        break;
      default:
        return;
    }
    event.preventDefault();
  }

  private focusStep(part: 'marker' | 'picture' | 'time', step: number): void {
    if (step < 0 || step >= kStepCount) return;
    const parts = this.page.steps[step];
    // A step without a colour has no time to go to; its picture is the nearest thing.
    const target = part === 'marker' ? parts.marker : part === 'time' && parts.time.tabIndex === 0 ? parts.time : parts.picture;
    target.focus();
  }

  private placeKey(event: KeyboardEvent, place: Place): void {
    const step = place.index;
    switch (event.key) {
      case 'Enter':
      case ' ':
        if (event.repeat) break;
        this.activate(place);
        break;
      case 'Delete':
      case 'Backspace':
        this.placeMenu(place)[0].run();
        break;
      case 'ContextMenu': {
        const box = place.element.getBoundingClientRect();
        this.showPlaceMenu(place, { x: box.left + box.width / 2, y: box.top + box.height / 2 });
        break;
      }
      case 'F10':
        if (!event.shiftKey) return;
        this.showPlaceMenu(place, { x: place.element.getBoundingClientRect().left, y: place.element.getBoundingClientRect().bottom });
        break;
      case 'ArrowLeft':
      case 'ArrowRight': {
        const by = event.key === 'ArrowLeft' ? -1 : 1;
        if (place.kind === 'cell') this.page.cells[place.index + by]?.focus();
        else this.focusStep(place.kind, step + by);
        break;
      }
      case 'ArrowUp':
        if (place.kind === 'picture') this.focusStep('marker', step);
        break;
      case 'ArrowDown':
        if (place.kind === 'marker') this.focusStep('picture', step);
        else if (place.kind === 'picture') this.focusStep('time', step);
        break;
      default:
        return;
    }
    event.preventDefault();
  }
}

async function start(): Promise<void> {
  const core = await loadCore();
  const page = new EditorPage(core, new core.Editor());
  await page.unsaved.start();
}

void start();

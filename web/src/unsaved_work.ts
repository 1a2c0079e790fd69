// Unsaved work kept in the browser's storage, as the desktop keeps it on disk: while the program
// on screen differs from what was last opened or saved, its file image is copied aside a moment
// after each change, so a tab that crashed, was closed or went down with the computer leaves it
// behind. The next visit offers what no open tab is still working on, one copy at a time.
//
// Each tab has an id of its own, kept in sessionStorage so that a reload of the tab finds its own
// copy again. A tab holds the Web Lock named after its id for as long as it lives; the browser
// lets go of it however the tab ends, which is how a copy nobody is working on is told from one
// another open tab keeps up to date.

import { stateOf, type CoreEditor, type CoreModule, type EditorState } from './core.js';
import {
  kDamagedCopyText,
  kUnprotectedWorkSentence,
  kUnprotectedWorkTitle,
  kUnsavedProgramTitle,
  isPossibleTime,
  restoreQuestionText,
} from './names.js';

const kCopyPrefix = 'lumora-unsaved-';
const kLockPrefix = 'lumora-tab-';
const kTabIdKey = 'lumora-tab-id';
const kCopyFormat = 1;
// A copy is written this long after the change that made it: a burst of gestures is one write,
// and a pupil never waits for storage while composing.
const kKeepDelayMs = 1000;
// A reloaded tab's page before may still be letting go of the tab's lock; a tab that still holds
// it after this long is a copy of this tab (its sessionStorage with it) that lives on.
const kOwnLockWaitMs = 1000;
// A warning that would come in the middle of a gesture or over another box waits this long.
const kTellRetryMs = 1000;
const kImageBytes = 76;

interface KeptCopy {
  image: Uint8Array;
  fileName: string | null;
  lastChanged: number; // milliseconds since 1970
}

interface Finding {
  key: string;
  id: string;
  copy: KeptCopy | null; // null: damaged
}

export interface UnsavedWorkPage {
  // The name of the file the program came from or was saved to, if any.
  fileName(): string | null;
  // The editor now holds a restored program, which came from `fileName`; the page shows it.
  restored(fileName: string | null): void;
  // A message in the page's message dialog.
  tell(title: string, text: string): void;
}

function hexOf(bytes: Uint8Array): string {
  return Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
}

function bytesOf(hex: string): Uint8Array {
  return Uint8Array.from(hex.match(/../g) ?? [], (pair) => parseInt(pair, 16));
}

function newTabId(): string {
  // randomUUID needs a secure context; a page served without one still needs an id per tab.
  return typeof crypto.randomUUID === 'function'
    ? crypto.randomUUID()
    : `${Date.now().toString(36)}-${Math.random().toString(36).slice(2)}`;
}

function locks(): LockManager | null {
  return 'locks' in navigator ? navigator.locks : null;
}

// Holds the lock named `name` until the tab ends; resolves whether it was granted within `waitMs`.
function holdForever(manager: LockManager, name: string, waitMs: number): Promise<boolean> {
  return new Promise((resolve) => {
    manager
      .request(name, { signal: AbortSignal.timeout(waitMs) }, () => {
        resolve(true);
        return new Promise<never>(() => undefined);
      })
      .catch(() => resolve(false));
  });
}

// Holds the lock named `name` if nobody does; resolves with the way to let go of it, or null.
function holdIfFree(manager: LockManager, name: string): Promise<(() => void) | null> {
  return new Promise((resolve) => {
    manager
      .request(name, { ifAvailable: true }, (lock) => {
        if (!lock) {
          resolve(null);
          return undefined;
        }
        return new Promise<void>((release) => resolve(() => release()));
      })
      .catch(() => resolve(null));
  });
}

function whenClosed(dialog: HTMLDialogElement): Promise<void> {
  if (!dialog.open) return Promise.resolve();
  return new Promise((resolve) => dialog.addEventListener('close', () => resolve(), { once: true }));
}

export class UnsavedWork {
  private readonly editor: CoreEditor;
  private readonly core: CoreModule;
  private readonly storage: Storage | null;
  private tabId: string;
  // Until the tab's lock is held, a write could land in the copy of the tab this one was copied
  // from; changes wait for it.
  private ready = false;
  // A restored program is unsaved work even where nothing has changed since: it counts as
  // changed until it is saved or another file is opened, as on the desktop.
  private restoredUnsaved = false;
  private written: { image: string; fileName: string | null; lastChanged: number } | null = null;
  private keepTimer = 0;
  private problem = '';
  private told = false;
  private pressed = false;

  constructor(
    core: CoreModule,
    editor: CoreEditor,
    private readonly page: UnsavedWorkPage,
  ) {
    this.core = core;
    this.editor = editor;
    this.storage = this.openStorage();
    this.tabId = this.storedTabId();
    // A hidden tab may be thrown away without another word: what is waiting is written now.
    addEventListener('pagehide', () => this.keepNow());
    document.addEventListener('visibilitychange', () => {
      if (document.visibilityState === 'hidden') this.keepNow();
    });
    // Only presses and releases are watched, to hold a warning back during a gesture.
    addEventListener('pointerdown', () => (this.pressed = true), true);
    addEventListener('pointerup', () => (this.pressed = false), true);
    addEventListener('pointercancel', () => (this.pressed = false), true);
  }

  // The state as the pupil is shown it, after a gesture; a copy is written a moment later.
  seen(state: EditorState): EditorState {
    if (this.restoredUnsaved && !state.changed) state = { ...state, changed: true };
    if (this.keepTimer === 0) this.keepTimer = window.setTimeout(() => this.keepNow(), kKeepDelayMs);
    return state;
  }

  get changed(): boolean {
    return this.restoredUnsaved || stateOf(this.editor).changed;
  }

  // The program on screen is now what a file holds (saved to it or opened from it).
  settled(): void {
    this.restoredUnsaved = false;
    this.keepNow();
  }

  // Takes the tab's lock, then offers the work tabs left behind, and starts keeping this one's.
  async start(): Promise<void> {
    await this.claimTab();
    this.ready = true;
    if (this.storage) await this.offerLeftWork(this.storage);
    this.keepNow();
    this.tellIfDue();
  }

  private openStorage(): Storage | null {
    try {
      const storage = window.localStorage;
      // Some browsers give private windows a storage that takes nothing.
      const probe = `${kCopyPrefix}probe`;
      storage.setItem(probe, '');
      storage.removeItem(probe);
      return storage;
    } catch (error) {
      this.problem = `localStorage: ${String(error)}`;
      return null;
    }
  }

  private storedTabId(): string {
    try {
      const stored = sessionStorage.getItem(kTabIdKey);
      if (stored) return stored;
      const id = newTabId();
      sessionStorage.setItem(kTabIdKey, id);
      return id;
    } catch {
      return newTabId();
    }
  }

  private get ownKey(): string {
    return kCopyPrefix + this.tabId;
  }

  private async claimTab(): Promise<void> {
    const manager = locks();
    if (!manager) return;
    if (await holdForever(manager, kLockPrefix + this.tabId, kOwnLockWaitMs)) return;
    this.tabId = newTabId();
    try {
      sessionStorage.setItem(kTabIdKey, this.tabId);
    } catch {
      // Without sessionStorage a reload is a new tab; its copy is offered as any tab's.
    }
    await holdForever(manager, kLockPrefix + this.tabId, kOwnLockWaitMs);
  }

  // --- Keeping this tab's copy ----------------------------------------------------------------

  private keepNow(): void {
    clearTimeout(this.keepTimer);
    this.keepTimer = 0;
    if (!this.ready || !this.storage) return;
    if (!this.changed) {
      if (this.written) {
        this.storage.removeItem(this.ownKey);
        this.written = null;
      }
      return;
    }
    const image = hexOf(this.editor.fileImage());
    const fileName = this.page.fileName();
    if (this.written?.image === image && this.written.fileName === fileName) return;
    // Seen within a moment of the gesture that made it: close enough for "when was this".
    const lastChanged = this.written?.image === image ? this.written.lastChanged : Date.now();
    this.write({ image, fileName, lastChanged });
  }

  private write(copy: { image: string; fileName: string | null; lastChanged: number }): void {
    if (!this.storage) return;
    try {
      this.storage.setItem(this.ownKey, JSON.stringify({ format: kCopyFormat, ...copy }));
      this.written = copy;
    } catch (error) {
      // Tried again at the next change; the pupil hears of it once.
      this.problem = `localStorage: ${String(error)}`;
      this.tellIfDue();
    }
  }

  private tellIfDue(): void {
    if (this.told || !this.problem) return;
    const busy =
      this.pressed ||
      document.querySelector('dialog[open]') !== null ||
      document.getElementById('popup-menu')?.hidden === false;
    if (busy) {
      window.setTimeout(() => this.tellIfDue(), kTellRetryMs);
      return;
    }
    this.told = true;
    this.page.tell(kUnprotectedWorkTitle, this.core.withTeacherLine(kUnprotectedWorkSentence, this.problem));
  }

  // --- Offering what other tabs left ------------------------------------------------------------

  private read(text: string | null): KeptCopy | null {
    let parsed: unknown;
    try {
      parsed = JSON.parse(text ?? '');
    } catch {
      return null;
    }
    if (typeof parsed !== 'object' || parsed === null) return null;
    const { format, image, fileName, lastChanged } = parsed as Record<string, unknown>;
    if (format !== kCopyFormat || typeof image !== 'string' || !/^[0-9a-f]*$/.test(image)) return null;
    if (image.length !== kImageBytes * 2 || typeof lastChanged !== 'number') return null;
    if (fileName !== null && typeof fileName !== 'string') return null;
    const bytes = bytesOf(image);
    // A copy the core will not open cannot be shown: it is as good as damaged.
    const scratch = new this.core.Editor();
    try {
      if (scratch.open(bytes) !== '') return null;
    } finally {
      scratch.delete();
    }
    return { image: bytes, fileName, lastChanged };
  }

  private async leftCopies(storage: Storage): Promise<Finding[]> {
    const manager = locks();
    // Without Web Locks another open tab cannot be told from a closed one, so only this tab's
    // own copy, from before a reload, is offered.
    const live = new Set<string>();
    if (manager) {
      for (const lock of (await manager.query()).held ?? []) {
        if (lock.name?.startsWith(kLockPrefix)) live.add(lock.name.slice(kLockPrefix.length));
      }
    }
    const found: Finding[] = [];
    for (let k = 0; k < storage.length; ++k) {
      const key = storage.key(k);
      if (!key?.startsWith(kCopyPrefix) || key === `${kCopyPrefix}probe`) continue;
      const id = key.slice(kCopyPrefix.length);
      if (id !== this.tabId && (!manager || live.has(id))) continue;
      found.push({ key, id, copy: this.read(storage.getItem(key)) });
    }
    // Damaged ones first, as they go without a question; then the newest work.
    const possible = (f: Finding) => f.copy !== null && isPossibleTime(new Date(f.copy.lastChanged));
    found.sort((a, b) => {
      if ((a.copy === null) !== (b.copy === null)) return a.copy === null ? -1 : 1;
      if (possible(a) !== possible(b)) return possible(a) ? -1 : 1;
      const newer = possible(a) && a.copy && b.copy ? b.copy.lastChanged - a.copy.lastChanged : 0;
      return newer !== 0 ? newer : a.key < b.key ? -1 : a.key > b.key ? 1 : 0;
    });
    return found;
  }

  private async offerLeftWork(storage: Storage): Promise<void> {
    const manager = locks();
    let damaged = false;
    for (const finding of await this.leftCopies(storage)) {
      if (!finding.copy) {
        // Nothing in it can be brought back; left behind, it would only bring the message again.
        storage.removeItem(finding.key);
        damaged = true;
        continue;
      }
      // Held while the pupil answers, so a tab opened meanwhile does not ask about it too.
      const release =
        finding.id === this.tabId || !manager ? () => undefined : await holdIfFree(manager, kLockPrefix + finding.id);
      if (!release) continue;
      try {
        // Answered in another tab while this one waited for its turn.
        if (storage.getItem(finding.key) === null) continue;
        if (damaged) {
          await this.tell(kUnsavedProgramTitle, kDamagedCopyText);
          damaged = false;
        }
        if (await this.ask(restoreQuestionText(finding.copy.lastChanged))) {
          this.restore(finding, finding.copy);
          return;
        }
        storage.removeItem(finding.key);
      } finally {
        release();
      }
    }
    if (damaged) await this.tell(kUnsavedProgramTitle, kDamagedCopyText);
  }

  private restore(finding: Finding, copy: KeptCopy): void {
    if (this.editor.open(copy.image) !== '') return;
    this.restoredUnsaved = true;
    this.page.restored(copy.fileName);
    // The copy becomes this tab's own, with the time its work was last changed.
    this.storage?.removeItem(finding.key);
    this.write({ image: hexOf(copy.image), fileName: copy.fileName, lastChanged: copy.lastChanged });
  }

  private async tell(title: string, text: string): Promise<void> {
    this.page.tell(title, text);
    const dialog = document.getElementById('message-dialog');
    if (dialog instanceof HTMLDialogElement) await whenClosed(dialog);
  }

  // The desktop's question box: はい is the default, and Esc keeps the work too.
  private async ask(question: string): Promise<boolean> {
    const dialog = this.questionDialog();
    const returnFocus = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    dialog.querySelector('#restore-text')!.textContent = question;
    dialog.returnValue = '';
    dialog.showModal();
    dialog.querySelector<HTMLButtonElement>('#restore-yes')!.focus();
    await whenClosed(dialog);
    returnFocus?.focus();
    return dialog.returnValue !== 'no';
  }

  private questionDialog(): HTMLDialogElement {
    const existing = document.getElementById('restore-dialog');
    if (existing instanceof HTMLDialogElement) return existing;
    const dialog = document.createElement('dialog');
    dialog.id = 'restore-dialog';
    dialog.setAttribute('role', 'alertdialog');
    dialog.setAttribute('aria-labelledby', 'restore-title');
    dialog.setAttribute('aria-describedby', 'restore-text');
    const form = document.createElement('form');
    form.method = 'dialog';
    const title = document.createElement('h2');
    title.id = 'restore-title';
    title.textContent = kUnsavedProgramTitle;
    const text = document.createElement('p');
    text.id = 'restore-text';
    const buttons = document.createElement('div');
    buttons.className = 'dialog-buttons';
    buttons.style.gap = '8px';
    for (const [id, value, label] of [
      ['restore-yes', 'yes', 'はい'],
      ['restore-no', 'no', 'いいえ'],
    ]) {
      const button = document.createElement('button');
      button.type = 'submit';
      button.id = id;
      button.value = value;
      button.textContent = label;
      buttons.append(button);
    }
    form.append(title, text, buttons);
    dialog.append(form);
    document.body.append(dialog);
    return dialog;
  }
}

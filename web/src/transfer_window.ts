// The transfer window, as the desktop's: a bar that follows the bytes handed to the line up to
// 80 %, where it waits for the light; only the light's acknowledgement takes it to 100 % and
// "転送完了". When the light did not take the program, the bar stays where it stopped, without a
// percentage, and the reason shows under it. Until the outcome shows, nothing closes the window
// (neither Escape nor 閉じる), so a pupil cannot miss whether the light took the program.

import type { LightWords } from './light_core.js';

// Where the bar waits for the light's answer: a transfer the light did not take never shows a
// bar that looks full.
const kWaitForLightPercent = 80;
// The bar moves one percent per tick, never ahead of the bytes that went out.
const kTickMs = 10;

export class TransferWindow {
  private readonly dialog = document.createElement('dialog');
  private readonly title = document.createElement('h2');
  private readonly bar = document.createElement('progress');
  private readonly percent = document.createElement('span');
  private readonly status = document.createElement('p');
  private readonly reason = document.createElement('p');
  private readonly close = document.createElement('button');
  private shown = 0; // percent on the bar
  private allowed = 0; // percent the bytes and the light allow so far
  private timer = 0;
  private outcome: 'none' | 'acknowledged' | 'failed' = 'none';
  private finished: (() => void) | null = null;
  private returnFocus: HTMLElement | null = null;

  constructor(private readonly words: LightWords) {
    this.dialog.id = 'transfer-dialog';
    this.dialog.setAttribute('aria-labelledby', 'transfer-title');
    this.dialog.setAttribute('aria-describedby', 'transfer-status transfer-reason');
    this.title.id = 'transfer-title';
    this.bar.id = 'transfer-progress';
    this.bar.max = 100;
    this.bar.setAttribute('aria-labelledby', 'transfer-status');
    this.percent.id = 'transfer-percent';
    this.status.id = 'transfer-status';
    this.status.setAttribute('role', 'status');
    this.reason.id = 'transfer-reason';
    this.reason.hidden = true;
    this.close.type = 'button';
    this.close.id = 'transfer-close';
    this.close.textContent = '閉じる';
    this.close.addEventListener('click', () => this.end());
    const barRow = document.createElement('div');
    barRow.className = 'transfer-bar';
    barRow.append(this.bar, this.percent);
    const buttons = document.createElement('div');
    buttons.className = 'dialog-buttons';
    buttons.append(this.close);
    this.dialog.append(this.title, this.status, barRow, this.reason, buttons);
    // Escape would take the window away while the light is still being asked.
    this.dialog.addEventListener('cancel', (event) => {
      event.preventDefault();
      if (this.outcome !== 'none' && this.close.disabled === false) this.end();
    });
    document.body.append(this.dialog);
  }

  begin(): void {
    this.returnFocus = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    this.outcome = 'none';
    this.shown = 0;
    this.allowed = 0;
    this.title.textContent = this.words.transferringTitle;
    this.status.textContent = this.words.transferringStatus;
    this.reason.hidden = true;
    this.reason.textContent = '';
    this.percent.hidden = false;
    this.close.disabled = true;
    this.dialog.dataset.outcome = 'none';
    this.draw();
    if (!this.dialog.open) this.dialog.showModal();
    this.close.focus();
    this.run();
  }

  // `fraction` of the transfer's bytes have been handed to the line.
  sent(fraction: number): void {
    this.allowed = Math.max(this.allowed, Math.floor(fraction * kWaitForLightPercent));
    this.run();
  }

  // The light took the program: the bar runs on to the end, then says so. Resolves when the
  // pupil has closed the window.
  acknowledged(): Promise<void> {
    this.outcome = 'acknowledged';
    this.allowed = 100;
    this.run();
    return this.closed();
  }

  // The light did not take it: the bar stays, the reason shows. Resolves once closed.
  failed(sentence: string): Promise<void> {
    this.outcome = 'failed';
    clearInterval(this.timer);
    this.timer = 0;
    this.title.textContent = this.words.transferFailedTitle;
    this.status.textContent = this.words.transferFailedStatus;
    this.percent.hidden = true;
    this.reason.textContent = sentence;
    this.reason.hidden = false;
    this.dialog.dataset.outcome = 'failed';
    this.close.disabled = false;
    this.close.focus();
    return this.closed();
  }

  private closed(): Promise<void> {
    if (!this.dialog.open) return Promise.resolve();
    return new Promise((resolve) => {
      this.finished = resolve;
    });
  }

  private run(): void {
    if (this.timer || this.shown >= this.allowed) return;
    this.timer = window.setInterval(() => {
      if (this.shown < this.allowed) ++this.shown;
      this.draw();
      if (this.shown >= this.allowed) {
        clearInterval(this.timer);
        this.timer = 0;
        this.showDoneIfDue();
      }
    }, kTickMs);
  }

  private showDoneIfDue(): void {
    if (this.outcome !== 'acknowledged' || this.shown < 100) return;
    this.title.textContent = this.words.transferDoneTitle;
    this.status.textContent = this.words.transferDoneStatus;
    this.dialog.dataset.outcome = 'acknowledged';
    this.close.disabled = false;
    this.close.focus();
  }

  private draw(): void {
    this.bar.value = this.shown;
    this.percent.textContent = `${this.shown}%`;
  }

  private end(): void {
    if (this.outcome === 'none' || this.close.disabled) return;
    this.dialog.close();
    this.returnFocus?.focus();
    const finished = this.finished;
    this.finished = null;
    finished?.();
  }
}

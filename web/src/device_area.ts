// The band under the program, as on the desktop: which light to send to, the transfer button, and
// the virtual light drawn with its LED and switches. Commands go over a port, so the real light
// (Web Serial) slots in beside the virtual one.

import { runCommand, type Command, type CommandResult } from './commands.js';
import type { LightCoreModule } from './light_core.js';
import type { LightPort } from './port.js';
import { VirtualLightPort, type LightState } from './virtual_light.js';

// The LED's colours, in the core's order: 白 赤 黄 緑 水 青 紫 (消灯 is dark).
const kLedColours = ['#ffffff', '#ff3030', '#ffe030', '#30e050', '#40d8ff', '#3060ff', '#c050ff'];

export interface DeviceHost {
  frame(): Uint8Array;
  say(text: string): void;
  tell(title: string, text: string): void;
}

interface Outcome {
  title: string;
  text: string;
}

function outcomeWords(command: Command, result: CommandResult): Outcome {
  const done: Record<Command, Outcome> = {
    program: { title: '転送完了', text: '転送完了。ライトがプログラムを受け取りました。' },
    start: { title: 'プログラム開始', text: 'ライトがプログラムを始めました。' },
    stop: { title: 'プログラム停止', text: 'ライトがプログラムを止めました。' },
    check: { title: 'ライト', text: 'ライトとつながっています。' },
  };
  const failed = command === 'program' ? '転送できませんでした' : 'ライトに伝わりませんでした';
  switch (result.outcome) {
    case 'acknowledged':
      return done[command];
    case 'refused':
      return { title: failed, text: 'ライトが受け取りませんでした。\nもう一度ためしてください。' };
    case 'unexpected':
      return { title: failed, text: `ライトから思っていない返事がありました。\n返事: ${result.reply}` };
    case 'deviceLost':
    case 'portNotOpened':
      return { title: failed, text: 'ライトとのつながりが切れました。\nUSB ケーブルを見てください。' };
    case 'noReply':
      return { title: failed, text: 'ライトから返事がありません。\nライトの電源が入っているか見てください。' };
  }
}

function toggle(label: string, name: string, pressed: boolean): HTMLButtonElement {
  const button = document.createElement('button');
  button.type = 'button';
  button.className = 'light-switch';
  button.dataset.switch = name;
  button.textContent = label;
  button.setAttribute('aria-pressed', String(pressed));
  return button;
}

export class DeviceArea {
  private readonly virtualPort: VirtualLightPort;
  private readonly port: LightPort;
  private readonly transfer = document.createElement('button');
  private readonly progress = document.createElement('progress');
  private readonly progressText = document.createElement('span');
  private readonly led = document.createElement('div');
  private readonly stepText = document.createElement('p');
  private readonly repeatText = document.createElement('p');
  private readonly darkText = document.createElement('p');
  private readonly panel = document.createElement('div');
  private readonly switches: Record<string, HTMLButtonElement> = {};
  private busy = false;
  private drawn = '';
  private lastTick = 0;

  constructor(
    private readonly core: LightCoreModule,
    private readonly host: DeviceHost,
    area: HTMLElement,
  ) {
    this.virtualPort = new VirtualLightPort(core);
    this.port = this.virtualPort;
    area.append(this.buildChoice(), this.buildTransfer(), this.buildPanel());
    area.hidden = false;
    this.draw();
    requestAnimationFrame((t) => this.tick(t));
  }

  get running(): boolean {
    return this.busy;
  }

  async send(command: Command): Promise<void> {
    if (this.busy) return;
    this.busy = true;
    this.transfer.disabled = true;
    this.progress.hidden = false;
    this.progressText.textContent = command === 'program' ? '転送中です。しばらく待ってください。' : 'ライトに伝えています…';
    this.host.say(this.progressText.textContent);
    let result: CommandResult;
    try {
      const frame = command === 'program' ? this.host.frame() : new Uint8Array(0);
      result = await runCommand(this.core, this.port, command, frame);
    } finally {
      this.busy = false;
      this.transfer.disabled = false;
      this.progress.hidden = true;
      this.progressText.textContent = '';
    }
    const words = outcomeWords(command, result);
    this.host.say(words.text.replace('\n', ' '));
    this.draw();
    // Start and stop show on the light itself; a dialog is for a transfer or a failure.
    if (command === 'program' || result.outcome !== 'acknowledged') this.host.tell(words.title, words.text);
  }

  private buildChoice(): HTMLElement {
    const group = document.createElement('div');
    group.id = 'light-choice';
    group.setAttribute('role', 'radiogroup');
    group.setAttribute('aria-labelledby', 'light-choice-heading');
    const heading = document.createElement('h2');
    heading.id = 'light-choice-heading';
    heading.textContent = '送り先のライト';
    const option = (value: string, text: string, checked: boolean, disabled: boolean, note?: string) => {
      const label = document.createElement('label');
      label.className = 'light-option';
      const input = document.createElement('input');
      input.type = 'radio';
      input.name = 'light';
      input.value = value;
      input.checked = checked;
      input.disabled = disabled;
      label.append(input, ` ${text}`);
      if (note) {
        const small = document.createElement('small');
        small.id = `light-note-${value}`;
        small.textContent = note;
        input.setAttribute('aria-describedby', small.id);
        label.append(small);
      }
      return label;
    };
    group.append(
      heading,
      option('virtual', 'バーチャルライト', true, false),
      option('real', '本物のライト', false, true, '本物のライトへは、Chrome か Edge で USB につないで送ります。'),
    );
    return group;
  }

  private buildTransfer(): HTMLElement {
    const box = document.createElement('div');
    box.id = 'transfer-box';
    this.transfer.type = 'button';
    this.transfer.id = 'transfer-button';
    this.transfer.dataset.action = 'transfer';
    this.transfer.title = 'プログラムをライトに送ります';
    const img = document.createElement('img');
    img.src = 'assets/transfer_button.svg';
    img.alt = '';
    this.transfer.append(img, document.createTextNode('プログラム転送'));
    this.transfer.addEventListener('click', () => void this.send('program'));
    this.progress.id = 'transfer-progress';
    this.progress.setAttribute('aria-label', '転送のようす');
    this.progress.hidden = true;
    this.progressText.id = 'transfer-text';
    this.progressText.setAttribute('aria-live', 'polite');
    box.append(this.transfer, this.progress, this.progressText);
    return box;
  }

  private buildPanel(): HTMLElement {
    this.panel.id = 'virtual-light';
    this.panel.setAttribute('role', 'group');
    this.panel.setAttribute('aria-labelledby', 'virtual-light-heading');
    const heading = document.createElement('h2');
    heading.id = 'virtual-light-heading';
    heading.textContent = 'バーチャルライト';
    this.led.id = 'virtual-led';
    this.led.setAttribute('role', 'img');
    const words = document.createElement('div');
    words.className = 'light-words';
    this.stepText.id = 'virtual-step';
    this.repeatText.id = 'virtual-repeat';
    this.darkText.id = 'virtual-dark';
    this.darkText.setAttribute('aria-live', 'polite');
    words.append(this.stepText, this.repeatText, this.darkText);

    const controls = document.createElement('div');
    controls.className = 'light-switches';
    controls.setAttribute('role', 'group');
    controls.setAttribute('aria-label', 'ライトのまわり');
    const state = this.virtualPort.state();
    const light = this.virtualPort.light;
    const add = (label: string, name: string, pressed: boolean, set: (on: boolean) => void) => {
      const button = toggle(label, name, pressed);
      button.addEventListener('click', () => {
        const on = button.getAttribute('aria-pressed') !== 'true';
        set(on);
        button.setAttribute('aria-pressed', String(on));
        this.draw();
      });
      this.switches[name] = button;
      controls.append(button);
    };
    add('電源', 'power', state.powered, (on) => light.setPowered(on));
    add('明るい', 'bright', state.bright, (on) => light.setBright(on));
    add('音が鳴り続ける', 'sound', state.soundHeard, (on) => light.setSoundHeard(on));
    add('人がいる', 'person', state.personPresent, (on) => light.setPersonPresent(on));
    const clap = document.createElement('button');
    clap.type = 'button';
    clap.className = 'light-switch';
    clap.dataset.switch = 'clap';
    clap.textContent = '手をたたく';
    clap.addEventListener('click', () => {
      light.clap();
      this.draw();
    });
    controls.append(clap);
    this.panel.append(heading, this.led, words, controls);
    return this.panel;
  }

  // The light's clock runs on the page's frames while it has something timed to do.
  private tick(now: number): void {
    const light = this.virtualPort.light;
    if (light.needsClock() && this.lastTick > 0) light.advance(now - this.lastTick);
    this.lastTick = now;
    this.draw();
    requestAnimationFrame((t) => this.tick(t));
  }

  private draw(): void {
    const text = this.virtualPort.light.state();
    const frame = this.virtualPort.storedFrame;
    const key = `${text}${frame ? frame.join(',') : ''}`;
    if (key === this.drawn) return;
    this.drawn = key;
    const state = JSON.parse(text) as LightState;
    const lit = state.lit && state.colour >= 0 && state.colour < kLedColours.length;
    this.led.dataset.colour = String(state.colour);
    this.led.dataset.step = String(state.step);
    this.led.dataset.running = String(state.running);
    this.led.dataset.lit = String(lit);
    this.led.dataset.round = state.repeat ? String(state.repeat.round) : '';
    this.led.style.setProperty('--led', lit ? kLedColours[state.colour] : '#2a2a2a');
    this.led.setAttribute('aria-label', lit ? `LED: ${this.colourName(state.colour)}` : 'LED: 消えています');
    if (state.running) this.stepText.textContent = state.step >= 0 ? `順序 ${state.step + 1}` : '動いています';
    else this.stepText.textContent = state.hasProgram ? '止まっています' : 'プログラムがありません';
    this.repeatText.textContent = state.repeat
      ? state.repeat.rounds > 0
        ? `リピート ${state.repeat.round} / ${state.repeat.rounds} 回目`
        : `連続点灯 ${state.repeat.round} 回目`
      : '';
    this.darkText.textContent = state.darkText;
    this.panel.dataset.storedFrame = frame ? Array.from(frame, (b) => b.toString(16).padStart(2, '0')).join(' ') : '';
    this.switches.power?.setAttribute('aria-pressed', String(state.powered));
    this.switches.bright?.setAttribute('aria-pressed', String(state.bright));
    this.switches.sound?.setAttribute('aria-pressed', String(state.soundHeard));
    this.switches.person?.setAttribute('aria-pressed', String(state.personPresent));
    if (this.switches.bright) this.switches.bright.textContent = state.bright ? '明るい' : '暗い';
  }

  private colourName(colour: number): string {
    return ['白', '赤', '黄', '緑', '水', '青', '紫'][colour] ?? '';
  }
}

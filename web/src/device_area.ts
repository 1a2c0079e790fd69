// The band under the program, as on the desktop: which light to send to, the transfer button, and
// the virtual light drawn with its LED and switches. Commands go over a port: the virtual light's
// in the page, or the real light's USB adapter over Web Serial where the browser has it. Every
// word said about the light comes from the core's table, as the desktop's do.

import { runCommand, type Command, type CommandResult } from './commands.js';
import type { LightCoreModule, LightWords } from './light_core.js';
import type { LightPort } from './port.js';
import { SerialLightPort, isLightAdapter, kLightAdapter, webSerial, type WebSerial, type WebSerialPort } from './serial_port.js';
import { TransferWindow } from './transfer_window.js';
import { VirtualLightPort, type LightState } from './virtual_light.js';

// The LED's colours, in the core's order: 白 赤 黄 緑 水 青 紫 (消灯 is dark).
const kLedColours = ['#ffffff', '#ff3030', '#ffe030', '#30e050', '#40d8ff', '#3060ff', '#c050ff'];
// A start or stop frame, which goes before every program.
const kCommandFrameLength = 5;

// What the page says where the browser cannot reach a USB light at all.
export const kNoWebSerialNote =
  'このブラウザーでは、本物のライトに送れません。本物のライトに送るときは、パソコンか Chromebook の Chrome か Edge で開いてください。バーチャルライトには送れます。';
const kRealLightNote = 'USB でつないだライトです。はじめに「ライトをえらぶ」でえらびます。';
const kPickHint = '「ライトをえらぶ」を押して、出てきた一覧からライトをえらんでください。';

export interface DeviceHost {
  frame(): Uint8Array;
  say(text: string): void;
  tell(title: string, text: string): Promise<void> | void;
}

type Target = 'virtual' | 'real';

function toggle(label: string, name: string, pressed: boolean): HTMLButtonElement {
  const button = document.createElement('button');
  button.type = 'button';
  button.className = 'light-switch';
  button.dataset.switch = name;
  button.textContent = label;
  button.setAttribute('aria-pressed', String(pressed));
  return button;
}

function teacherDetail(error: unknown): string {
  if (error instanceof DOMException) return `${error.name}: ${error.message}`;
  return String(error);
}

export class DeviceArea {
  private readonly words: LightWords;
  private readonly colourNames: string[];
  private readonly virtualPort: VirtualLightPort;
  private readonly serial: WebSerial | null = webSerial();
  private serialPort: SerialLightPort | null = null;
  private target: Target = 'virtual';
  private readonly transfer = document.createElement('button');
  private readonly pick = document.createElement('button');
  private readonly lightStatus = document.createElement('p');
  private readonly radios: Record<Target, HTMLInputElement> = {
    virtual: document.createElement('input'),
    real: document.createElement('input'),
  };
  private readonly led = document.createElement('div');
  private readonly stepText = document.createElement('p');
  private readonly repeatText = document.createElement('p');
  private readonly darkText = document.createElement('p');
  private readonly panel = document.createElement('div');
  private readonly switches: Record<string, HTMLButtonElement> = {};
  private readonly transferWindow: TransferWindow;
  private busy = false;
  private drawn = '';
  private lastTick = 0;

  constructor(
    private readonly core: LightCoreModule,
    private readonly host: DeviceHost,
    area: HTMLElement,
  ) {
    this.words = JSON.parse(core.lightWords()) as LightWords;
    this.colourNames = JSON.parse(core.colourNames()) as string[];
    this.virtualPort = new VirtualLightPort(core);
    this.transferWindow = new TransferWindow(this.words);
    area.append(this.buildChoice(), this.buildTransfer(), this.buildPanel());
    area.hidden = false;
    this.draw();
    requestAnimationFrame((t) => this.tick(t));
    if (this.serial) {
      this.serial.addEventListener('connect', (event) => void this.plugged(event.target as WebSerialPort));
      void this.findRemembered();
    }
  }

  get running(): boolean {
    return this.busy;
  }

  private get port(): LightPort | null {
    if (this.target === 'virtual') return this.virtualPort;
    return this.serialPort?.isOpen ? this.serialPort : null;
  }

  async send(command: Command): Promise<void> {
    if (this.busy) return;
    const port = this.port;
    if (!port) {
      await this.explainUnreachable();
      return;
    }
    this.busy = true;
    this.transfer.disabled = true;
    let result: CommandResult;
    try {
      if (command === 'program') {
        const frame = this.host.frame();
        const total = kCommandFrameLength + frame.length;
        this.transferWindow.begin();
        this.host.say(this.words.transferringSentence);
        result = await runCommand(this.core, port, command, frame, (sent) =>
          this.transferWindow.sent(Math.min(1, sent / total)),
        );
      } else {
        result = await runCommand(this.core, port, command);
      }
    } finally {
      this.busy = false;
      this.transfer.disabled = false;
    }
    this.draw();
    if (command === 'program') {
      await this.showTransferOutcome(result);
    } else if (result.outcome === 'acknowledged') {
      const words = command === 'start' ? this.words.started : this.words.stopped;
      this.host.say(words);
      await this.host.tell(this.words.confirmationTitle, words);
    } else {
      const title = command === 'start' ? this.words.startFailedTitle : this.words.stopFailedTitle;
      this.host.say(`${title}。${result.sentence.split('\n')[0]}`);
      await this.host.tell(title, result.sentence);
    }
  }

  private async showTransferOutcome(result: CommandResult): Promise<void> {
    if (result.outcome === 'acknowledged') {
      this.host.say(this.words.transferDoneSentence);
      await this.transferWindow.acknowledged();
    } else {
      this.host.say(`${this.words.transferFailedStatus}。${result.sentence.split('\n')[0]}`);
      await this.transferWindow.failed(result.sentence);
    }
  }

  // --- The real light -----------------------------------------------------------------------

  // A light the browser was allowed to use on an earlier visit is taken again, and checked.
  private async findRemembered(): Promise<void> {
    const serial = this.serial;
    if (!serial) return;
    let ports: WebSerialPort[] = [];
    try {
      ports = (await serial.getPorts()).filter(isLightAdapter);
    } catch {
      return;
    }
    if (ports.length > 0 && !this.serialPort) await this.use(ports[0]);
  }

  private async plugged(port: WebSerialPort): Promise<void> {
    if (this.serialPort?.isOpen || !isLightAdapter(port)) return;
    await this.use(port);
  }

  // The pupil's choice in the browser's list of adapters.
  private async pickLight(): Promise<void> {
    const serial = this.serial;
    if (!serial) return;
    let port: WebSerialPort;
    try {
      port = await serial.requestPort({ filters: [kLightAdapter] });
    } catch (error) {
      if (error instanceof DOMException && error.name === 'NotFoundError') {
        this.setLightStatus(this.serialPort?.isOpen ? this.lightStatus.textContent ?? '' : `ライトはえらばれませんでした。${kPickHint}`);
        return;
      }
      await this.host.tell(
        this.words.connectionTitle,
        this.core.withTeacherLine(
          'このページでは、ブラウザーがライトを使うことを許していません。先生に知らせてください。',
          teacherDetail(error),
        ),
      );
      return;
    }
    if (this.serialPort?.port === port && this.serialPort.isOpen) {
      this.choose('real');
      await this.check();
      return;
    }
    await this.use(port);
  }

  // Opens `port` as the light to send to, and checks that a light answers on it.
  private async use(port: WebSerialPort): Promise<void> {
    const previous = this.serialPort;
    this.serialPort = null;
    await previous?.close();
    const light = new SerialLightPort(port, () => this.lostLight(light));
    this.choose('real');
    this.setLightStatus('ライトをしらべています…');
    try {
      await light.open();
    } catch (error) {
      const sentence = this.core.withTeacherLine(
        `${this.words.cableName}を使えませんでした。ほかのタブやプログラムがライトを使っていたら、それを閉じてから、${this.words.reconnectCable}`,
        teacherDetail(error),
      );
      this.setLightStatus(sentence.split('\n')[0]);
      await this.host.tell(this.words.connectionTitle, sentence);
      return;
    }
    this.serialPort = light;
    await this.check();
  }

  private async check(): Promise<void> {
    const light = this.serialPort;
    if (!light || this.busy) return;
    this.busy = true;
    let result: CommandResult;
    try {
      result = await runCommand(this.core, light, 'check');
    } finally {
      this.busy = false;
    }
    if (this.serialPort !== light) return;
    this.setLightStatus(result.devicePresent ? 'ライトとつながっています。' : result.sentence.split('\n')[0]);
    this.panel.dataset.checked = String(result.devicePresent);
  }

  private lostLight(light: SerialLightPort): void {
    if (this.serialPort !== light) return;
    this.setLightStatus('ライトのケーブルが外れました。つなぎ直すと、またつながります。');
  }

  private async explainUnreachable(): Promise<void> {
    const pickWords = this.serial ? kPickHint : kNoWebSerialNote;
    await this.host.tell(this.words.connectionTitle, `${this.words.noAdapter}\n${pickWords}`);
  }

  private setLightStatus(text: string): void {
    this.lightStatus.textContent = text;
  }

  private choose(target: Target): void {
    this.target = target;
    this.radios[target].checked = true;
    this.panel.hidden = target !== 'virtual';
    this.pick.hidden = target !== 'real' || !this.serial;
    this.lightStatus.hidden = target !== 'real';
  }

  // --- The band -----------------------------------------------------------------------------

  private buildChoice(): HTMLElement {
    const group = document.createElement('div');
    group.id = 'light-choice';
    group.setAttribute('role', 'radiogroup');
    group.setAttribute('aria-labelledby', 'light-choice-heading');
    const heading = document.createElement('h2');
    heading.id = 'light-choice-heading';
    heading.textContent = '送り先のライト';
    const option = (value: Target, text: string, disabled: boolean, note?: string) => {
      const label = document.createElement('label');
      label.className = 'light-option';
      const input = this.radios[value];
      input.type = 'radio';
      input.name = 'light';
      input.value = value;
      input.disabled = disabled;
      input.addEventListener('change', () => {
        if (!input.checked) return;
        this.choose(value);
        // A real light not chosen yet: the browser's list, at once (the click allows it).
        if (value === 'real' && !this.serialPort?.isOpen) void this.pickLight();
      });
      label.append(input, ` ${text}`);
      // The note is its description, not part of its name.
      input.setAttribute('aria-label', text);
      if (note) {
        const small = document.createElement('small');
        small.id = `light-note-${value}`;
        small.textContent = note;
        input.setAttribute('aria-describedby', small.id);
        label.append(small);
      }
      return label;
    };
    this.pick.type = 'button';
    this.pick.id = 'pick-light';
    this.pick.className = 'light-switch';
    this.pick.textContent = 'ライトをえらぶ…';
    this.pick.addEventListener('click', () => void this.pickLight());
    this.lightStatus.id = 'light-status';
    this.lightStatus.setAttribute('role', 'status');
    this.lightStatus.textContent = kPickHint;
    group.append(
      heading,
      option('virtual', this.words.virtualName, false),
      option('real', '本物のライト', !this.serial, this.serial ? kRealLightNote : kNoWebSerialNote),
      this.pick,
      this.lightStatus,
    );
    this.radios.virtual.checked = true;
    this.pick.hidden = true;
    this.lightStatus.hidden = true;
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
    box.append(this.transfer);
    return box;
  }

  private buildPanel(): HTMLElement {
    this.panel.id = 'virtual-light';
    this.panel.setAttribute('role', 'group');
    this.panel.setAttribute('aria-labelledby', 'virtual-light-heading');
    const heading = document.createElement('h2');
    heading.id = 'virtual-light-heading';
    heading.textContent = this.words.virtualName;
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
    // Its word shows the light around it; its name asks the question its state answers.
    this.switches.bright?.setAttribute('aria-label', 'まわりが明るい');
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
    return this.colourNames[colour] ?? '';
  }
}

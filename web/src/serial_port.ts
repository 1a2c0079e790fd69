// The real light over Web Serial (Chrome and Edge on a PC or a Chromebook): the light's USB
// adapter, opened at the light's line settings and kept open while the page uses it. The port
// only carries bytes and says when the adapter went away; what to send and what an answer means
// is the core's conversation's to decide, as over the virtual light's port.

import type { LightPort, PortListener } from './port.js';

// The parts of the Web Serial API the page uses (TypeScript's DOM library does not declare them).
export interface SerialPortInfo {
  usbVendorId?: number;
  usbProductId?: number;
}
interface SerialOptions {
  baudRate: number;
  dataBits: number;
  stopBits: number;
  parity: 'none' | 'even' | 'odd';
  flowControl: 'none' | 'hardware';
}
export interface WebSerialPort extends EventTarget {
  readonly readable: ReadableStream<Uint8Array> | null;
  readonly writable: WritableStream<Uint8Array> | null;
  open(options: SerialOptions): Promise<void>;
  close(): Promise<void>;
  getInfo(): SerialPortInfo;
}
export interface WebSerial extends EventTarget {
  requestPort(options: { filters: SerialPortInfo[] }): Promise<WebSerialPort>;
  getPorts(): Promise<WebSerialPort[]>;
}

// The light's adapter is a Prolific USB serial converter; the chooser lists only those, so a
// pupil cannot pick a mouse's or a phone's port by mistake.
export const kLightAdapter: SerialPortInfo = { usbVendorId: 0x067b };

// The light's line: 9600 baud, 8 data bits, no parity, 1 stop bit, no flow control.
const kLightLine: SerialOptions = { baudRate: 9600, dataBits: 8, stopBits: 1, parity: 'none', flowControl: 'none' };

// Read errors after which the port reads on (a glitch on the line); any other ends the port.
const kLineGlitches = new Set(['BreakError', 'FramingError', 'ParityError', 'BufferOverrunError']);

export function webSerial(): WebSerial | null {
  const serial = (navigator as Navigator & { serial?: WebSerial }).serial;
  return serial ?? null;
}

export function isLightAdapter(port: WebSerialPort): boolean {
  return port.getInfo().usbVendorId === kLightAdapter.usbVendorId;
}

export class SerialLightPort implements LightPort {
  readonly name = '本物のライト';
  private listener: PortListener | null = null;
  private reader: ReadableStreamDefaultReader<Uint8Array> | null = null;
  private opened = false;
  private ended = false;
  private readonly onDisconnect = () => this.end();

  // `gone` is told once when the adapter goes away (unplugged, or the line failed for good).
  constructor(
    readonly port: WebSerialPort,
    private readonly gone: () => void,
  ) {}

  get isOpen(): boolean {
    return this.opened && !this.ended;
  }

  // Opens the adapter at the light's settings. Rejects with the browser's DOMException (another
  // program or tab holds the port, the adapter is gone, the browser does not allow it).
  async open(): Promise<void> {
    await this.port.open(kLightLine);
    this.opened = true;
    this.port.addEventListener('disconnect', this.onDisconnect);
    void this.readAll();
  }

  async close(): Promise<void> {
    if (!this.opened) return;
    this.opened = false;
    this.port.removeEventListener('disconnect', this.onDisconnect);
    try {
      await this.reader?.cancel();
    } catch {
      // A reader that has failed already has nothing to cancel.
    }
    try {
      await this.port.close();
    } catch {
      // An adapter that is gone is closed already.
    }
  }

  async write(bytes: Uint8Array): Promise<void> {
    const writable = this.port.writable;
    if (!this.isOpen || !writable) throw new DOMException('The port is not open.', 'InvalidStateError');
    // One write per frame: the light takes a frame whole, as the desktop sends it.
    const writer = writable.getWriter();
    try {
      await writer.write(bytes);
    } finally {
      writer.releaseLock();
    }
  }

  listen(listener: PortListener | null): void {
    this.listener = listener;
    if (listener && this.ended) listener.lost();
  }

  private async readAll(): Promise<void> {
    while (this.opened && !this.ended) {
      const readable = this.port.readable;
      if (!readable) break;
      const reader = readable.getReader();
      this.reader = reader;
      try {
        for (;;) {
          const { value, done } = await reader.read();
          if (done) break;
          if (value && value.length > 0) this.listener?.received(value, performance.now());
        }
      } catch (error) {
        if (error instanceof DOMException && kLineGlitches.has(error.name)) continue;
        break;
      } finally {
        this.reader = null;
        reader.releaseLock();
      }
    }
    // Closed by the page: nothing was lost. Otherwise the adapter went.
    if (this.opened) this.end();
  }

  private end(): void {
    if (this.ended) return;
    this.ended = true;
    this.listener?.lost();
    this.gone();
    void this.close();
  }
}

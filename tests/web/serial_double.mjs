// A light on a USB adapter for browser tests. Headless Chromium cannot answer the port chooser,
// so the page gets a stand-in for navigator.serial whose port carries its bytes over a local
// WebSocket to a bridge here, which holds the virtual light's pseudo-terminal open in raw mode.
// Page code written to Web Serial works against it unchanged; what Chrome would do with the
// open options (the baud rate a pty ignores) is recorded by the bridge for the test to check.
//
// The wire between the double and the bridge: the double's first message is the open options
// as JSON text; the bridge answers "opened" once the pty is open, or closes the socket with
// CLOSE_CANNOT_OPEN. Binary messages are bytes, each way, as they are. The double's "close"
// asks the bridge to let go of the pty; the bridge closes the socket once it has. When the pty
// goes away under it (the light unplugged) the bridge closes with CLOSE_DEVICE_LOST.

import { spawn } from 'node:child_process';
import { once } from 'node:events';
import {
  closeSync,
  constants as fsConstants,
  openSync,
  readFileSync,
  readdirSync,
  readlinkSync,
  write,
} from 'node:fs';
import { mkdir, mkdtemp } from 'node:fs/promises';
import { createRequire } from 'node:module';
import { dirname, join } from 'node:path';
import tty from 'node:tty';
import { cliPath, repoRoot, within } from './harness.mjs';

const requireFromWeb = createRequire(join(repoRoot, 'web', 'package.json'));
const { WebSocketServer } = requireFromWeb('ws');

export const simPath = join(dirname(cliPath), 'lumora-light-sim');

export const CLOSE_DEVICE_LOST = 4001;
export const CLOSE_CANNOT_OPEN = 4002;

// The lights still running, taken down also when the test process leaves in a hurry (the
// harness exits on Ctrl+C without waiting for the test's own clean-up).
const runningLights = new Set();
process.on('exit', () => {
  for (const child of runningLights) child.kill('SIGKILL');
});

// The virtual light, unlisted, with a home of its own and its frames logged under `temp`.
// Resolves once it has printed the pty it serves.
export async function startLight(flags = [], { temp }) {
  const home = await mkdtemp(join(temp, 'light-'));
  const env = { ...process.env, LC_ALL: 'C.UTF-8' };
  for (const [name, folder] of [
    ['XDG_RUNTIME_DIR', 'runtime'],
    ['XDG_CONFIG_HOME', 'config'],
    ['XDG_DATA_HOME', 'data'],
  ]) {
    env[name] = join(home, folder);
    await mkdir(env[name], { mode: 0o700 });
  }
  const logFile = join(home, 'frames.log');
  const child = spawn(simPath, ['--unregistered', ...flags, '--log', logFile], {
    env,
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  runningLights.add(child);
  const exited = new Promise((resolveExit) => {
    child.once('exit', (code, signal) => {
      runningLights.delete(child);
      resolveExit(signal ?? code);
    });
    child.once('error', (error) => {
      runningLights.delete(child);
      resolveExit(error);
    });
  });

  // Each waiter takes the first line it matches; every one of them fails if the light stops.
  let waiters = [];
  const nextLine = (pattern, what) =>
    within(
      new Promise((resolveLine, reject) => waiters.push({ pattern, resolveLine, reject })),
      what,
    );
  let pending = '';
  child.stdout.setEncoding('utf8');
  child.stdout.on('data', (chunk) => {
    pending += chunk;
    let end;
    while ((end = pending.indexOf('\n')) >= 0) {
      const line = pending.slice(0, end);
      pending = pending.slice(end + 1);
      const waiter = waiters.find((w) => w.pattern.test(line));
      if (!waiter) continue;
      waiters = waiters.filter((w) => w !== waiter);
      waiter.resolveLine(line.match(waiter.pattern));
    }
  });
  exited.then((how) => {
    for (const waiter of waiters) waiter.reject(new Error(`the virtual light stopped (${how})`));
    waiters = [];
  });

  const portLine = /^port: (.+)$/;
  const stop = async () => {
    if (child.exitCode !== null || child.signalCode !== null) return;
    child.kill('SIGTERM');
    await within(exited, 'the virtual light to stop').catch(() => child.kill('SIGKILL'));
  };
  const light = {
    path: null,
    // The frames the light received, oldest first, each as lumora-cli frame prints one (without
    // the line end); the light logs a frame before it answers it.
    frames() {
      let text = '';
      try {
        text = readFileSync(logFile, 'utf8');
      } catch (error) {
        if (error.code !== 'ENOENT') throw error;
      }
      return text
        .split('\n')
        .filter((line) => line !== '')
        .map((line) => line.split('  #')[0]);
    },
    async unplug() {
      const unplugged = nextLine(/^unplugged$/, 'the virtual light to be unplugged');
      child.kill('SIGUSR1');
      await unplugged;
      light.path = null;
    },
    // Plugs it in again; its pty is a new one.
    async plugIn() {
      const plugged = nextLine(portLine, 'the virtual light to be plugged in');
      child.kill('SIGUSR1');
      light.path = (await plugged)[1];
      return light.path;
    },
    stop,
  };
  try {
    light.path = (await nextLine(portLine, 'the virtual light to print its port'))[1];
  } catch (error) {
    await stop();
    throw error;
  }
  return light;
}

// The pty an open port stands for, from the moment the page opens it until the page closes it
// or the light goes away under it.
function relay(socket, light, record) {
  let stream = null;
  let fd = -1;
  let ownsFd = true; // false once the read stream's handle has taken our fd itself
  let writing = Promise.resolve();
  let released = null;
  let lost = false;

  // Waits for the writes already taken, then closes the pty; the socket closes after it, so
  // a page that reopens at once finds the pty free.
  const release = () => {
    released ??= writing.then(
      () =>
        new Promise((resolveClosed) => {
          if (!stream || stream.closed) resolveClosed();
          else {
            stream.once('close', resolveClosed);
            stream.destroy();
          }
        }).then(() => {
          if (fd >= 0 && ownsFd) closeSync(fd);
          fd = -1;
        }),
    );
    return released;
  };

  // Non-blocking, as the read stream leaves the fd: a full pty buffer is waited out. Writes
  // taken before the page closed the port still go out; after the light went, none do.
  const writeAll = (bytes) =>
    new Promise((resolveWritten) => {
      const more = (from) => {
        if (from >= bytes.length || fd < 0 || lost) return resolveWritten();
        write(fd, bytes, from, bytes.length - from, null, (error, written) => {
          if (error?.code === 'EAGAIN') setTimeout(() => more(from), 5);
          else if (error) resolveWritten(); // the pty is gone; its read side says so.
          else more(from + written);
        });
      };
      more(0);
    });

  const deviceLost = () => {
    if (lost || released) return;
    lost = true;
    release().then(() => socket.close(CLOSE_DEVICE_LOST, 'device lost'));
  };

  socket.once('message', (first, isBinary) => {
    if (isBinary) return socket.close(CLOSE_CANNOT_OPEN, 'the open options come first');
    let options;
    try {
      options = JSON.parse(first.toString('utf8'));
    } catch {
      return socket.close(CLOSE_CANNOT_OPEN, 'the open options are not JSON');
    }
    record(options);
    if (!light?.path) return socket.close(CLOSE_CANNOT_OPEN, 'no light is plugged in');
    try {
      fd = openSync(light.path, fsConstants.O_RDWR | fsConstants.O_NOCTTY | fsConstants.O_NONBLOCK);
      stream = new tty.ReadStream(fd);
      // libuv reopens a pty for a handle of its own (the same terminal, with our fd made a
      // duplicate of it); when it could not, the handle took our fd and closes it itself.
      ownsFd = stream._handle?.fd !== fd;
      stream.setRawMode(true);
    } catch (error) {
      stream?.destroy();
      stream = null;
      if (fd >= 0 && ownsFd) closeSync(fd);
      fd = -1;
      return socket.close(CLOSE_CANNOT_OPEN, String(error.code ?? error.message).slice(0, 100));
    }
    stream.on('data', (bytes) => socket.send(bytes, { binary: true }));
    // EIO is how a pty says its other side has gone.
    stream.on('error', deviceLost);
    stream.on('end', deviceLost);
    socket.on('message', (message, binary) => {
      if (binary) {
        const bytes = new Uint8Array(message);
        writing = writing.then(() => writeAll(bytes));
      } else if (message.toString('utf8') === 'close') {
        release().then(() => socket.close(1000, 'closed'));
      }
    });
    socket.send('opened');
  });
  socket.on('close', () => release());
  socket.on('error', () => release());
  return { release, socket };
}

// The bridge between the double's ports and whichever light is attached.
export async function startBridge() {
  const server = new WebSocketServer({ host: '127.0.0.1', port: 0 });
  await within(once(server, 'listening'), 'the bridge to listen');
  let light = null;
  let latest = null;
  const relays = new Set();
  server.on('connection', (socket) => {
    const link = relay(socket, light, (options) => {
      const { baudRate, dataBits, stopBits, parity, flowControl } = options;
      latest = { baudRate, dataBits, stopBits, parity, flowControl };
    });
    relays.add(link);
    socket.on('close', () => relays.delete(link));
  });
  return {
    url: `ws://127.0.0.1:${server.address().port}/`,
    // Ports opened from now on reach this light (its pty as it is at the time of the open).
    attach(next) {
      light = next;
    },
    settings() {
      return latest;
    },
    async close() {
      for (const link of relays) link.socket.terminate();
      await Promise.all([...relays].map((link) => link.release()));
      await within(new Promise((r) => server.close(r)), 'the bridge to close');
    },
  };
}

// Whether this process holds a file descriptor on `path` (the bridge's hold on a pty).
export function holdsOpen(path) {
  return readdirSync('/proc/self/fd').some((fd) => {
    try {
      return readlinkSync(`/proc/self/fd/${fd}`) === path;
    } catch {
      return false;
    }
  });
}

// Runs in the page, before its own scripts: navigator.serial as Chrome's, with one adapter that
// is the bridge's light. Self-contained, as it is handed to the page as text.
function serialDoubleInPage({ bridgeUrl, remembered, vendorId, productId, closeDeviceLost }) {
  const lostError = () => new DOMException('The device has been lost.', 'NetworkError');
  const stateError = (message) => new DOMException(message, 'InvalidStateError');
  // Ports whose adapter was pulled out: dead for good, as the same adapter plugged in again
  // appears as a new port.
  const unplugged = new WeakSet();

  // Chrome fires connect and disconnect at the port and lets them bubble to navigator.serial;
  // listeners there see the port as the target.
  const fire = (port, type) => {
    port.dispatchEvent(new Event(type));
    const bubbled = new Event(type);
    Object.defineProperty(bubbled, 'target', { value: port });
    serial.dispatchEvent(bubbled);
  };
  const withHandlers = (target, types) => {
    for (const type of types) {
      let handler = null;
      target.addEventListener(type, (event) => handler?.call(target, event));
      Object.defineProperty(target, `on${type}`, {
        get: () => handler,
        set: (value) => {
          handler = typeof value === 'function' ? value : null;
        },
      });
    }
  };

  const defaults = { dataBits: 8, stopBits: 1, parity: 'none', bufferSize: 255, flowControl: 'none' };
  const allowed = {
    dataBits: [7, 8],
    stopBits: [1, 2],
    parity: ['none', 'even', 'odd'],
    flowControl: ['none', 'hardware'],
  };

  class SerialPort extends EventTarget {
    #socket = null;
    #readable = null;
    #writable = null;
    #readController = null;
    #writeController = null;
    #waiting = []; // bytes that came while no readable stream was there
    #lost = false; // the open port lost its device

    constructor() {
      super();
      withHandlers(this, ['connect', 'disconnect']);
    }

    get [Symbol.toStringTag]() {
      return 'SerialPort';
    }

    get connected() {
      return !unplugged.has(this);
    }

    getInfo() {
      return { usbVendorId: vendorId, usbProductId: productId };
    }

    async open(options) {
      if (this.#socket) throw stateError('The port is already open.');
      if (!options || !Number.isInteger(options.baudRate) || options.baudRate <= 0) {
        throw new TypeError('A valid baudRate is required.');
      }
      const settings = { ...defaults, ...options };
      for (const [name, values] of Object.entries(allowed)) {
        if (!values.includes(settings[name])) throw new TypeError(`Invalid ${name}.`);
      }
      record.opens.push(settings);
      if (unplugged.has(this)) throw new DOMException('Failed to open serial port.', 'NetworkError');
      const socket = new WebSocket(bridgeUrl);
      socket.binaryType = 'arraybuffer';
      this.#socket = socket;
      this.#lost = false;
      await new Promise((resolveOpen, rejectOpen) => {
        socket.onopen = () => socket.send(JSON.stringify(settings));
        socket.onmessage = (event) => {
          if (event.data !== 'opened') return;
          socket.onmessage = (message) => this.#received(new Uint8Array(message.data));
          socket.onclose = (closing) => this.#closed(closing.code);
          resolveOpen();
        };
        socket.onclose = () => {
          this.#socket = null;
          rejectOpen(new DOMException('Failed to open serial port.', 'NetworkError'));
        };
      });
    }

    get readable() {
      if (!this.#readable && this.#socket && !this.#lost) {
        this.#readable = new ReadableStream({
          start: (controller) => {
            this.#readController = controller;
            for (const bytes of this.#waiting.splice(0)) controller.enqueue(bytes);
          },
          cancel: () => {
            this.#readable = null;
            this.#readController = null;
          },
        });
      }
      return this.#readable;
    }

    get writable() {
      if (!this.#writable && this.#socket && !this.#lost) {
        const socket = this.#socket;
        const stream = new WritableStream({
          start: (controller) => {
            this.#writeController = controller;
          },
          write: (chunk) => {
            if (this.#lost || socket.readyState !== WebSocket.OPEN) throw lostError();
            const bytes = ArrayBuffer.isView(chunk)
              ? new Uint8Array(chunk.buffer, chunk.byteOffset, chunk.byteLength)
              : new Uint8Array(chunk);
            socket.send(bytes.slice());
          },
          close: () => this.#forgetWritable(stream),
          abort: () => this.#forgetWritable(stream),
        });
        this.#writable = stream;
      }
      return this.#writable;
    }

    #forgetWritable(stream) {
      if (this.#writable !== stream) return;
      this.#writable = null;
      this.#writeController = null;
    }

    #received(bytes) {
      if (this.#readController) this.#readController.enqueue(bytes);
      else this.#waiting.push(bytes);
    }

    // The socket went: the page closed the port, or the bridge lost the pty under it.
    #closed(code) {
      this.#socket = null;
      this.#waiting = [];
      if (code !== closeDeviceLost) return;
      this.#lost = true;
      const error = lostError();
      this.#readController?.error(error);
      this.#readController = null;
      this.#readable = null;
      this.#writeController?.error(error);
      this.#writeController = null;
      this.#writable = null;
      unplugged.add(this);
      fire(this, 'disconnect');
    }

    async close() {
      if (this.#readable?.locked || this.#writable?.locked) {
        throw stateError('Cannot close a port while its streams are locked.');
      }
      if (!this.#socket && !this.#lost && !this.#readable && !this.#writable) {
        throw stateError('The port is already closed.');
      }
      await this.#readable?.cancel();
      await this.#writable?.close().catch(() => {});
      this.#readable = null;
      this.#writable = null;
      this.#readController = null;
      this.#lost = false;
      const socket = this.#socket;
      if (!socket) return;
      this.#socket = null;
      await new Promise((resolveClosed) => {
        socket.onclose = () => resolveClosed();
        if (socket.readyState === WebSocket.OPEN) socket.send('close');
        else socket.close();
      });
    }

    async forget() {
      if (this.#socket) await this.close().catch(() => {});
      granted.delete(this);
    }

    async setSignals(signals) {
      if (!this.#socket) throw stateError('The port is closed.');
      record.signals.push({ ...signals });
    }

    async getSignals() {
      if (!this.#socket) throw stateError('The port is closed.');
      return { dataCarrierDetect: false, clearToSend: true, ringIndicator: false, dataSetReady: true };
    }
  }

  class Serial extends EventTarget {
    constructor() {
      super();
      withHandlers(this, ['connect', 'disconnect']);
    }

    get [Symbol.toStringTag]() {
      return 'Serial';
    }

    async requestPort(options = {}) {
      const filters = options.filters ?? [];
      record.requests.push({ filters: filters.map((filter) => ({ ...filter })) });
      if (record.cancelNext) {
        record.cancelNext = false;
        throw new DOMException('No port selected by the user.', 'NotFoundError');
      }
      const matches = (filter) =>
        (filter.usbVendorId === undefined || filter.usbVendorId === vendorId) &&
        (filter.usbProductId === undefined || filter.usbProductId === productId);
      // The chooser lists nothing the filters leave out; all a pupil can do then is cancel.
      if (unplugged.has(current) || (filters.length > 0 && !filters.some(matches))) {
        throw new DOMException('No port selected by the user.', 'NotFoundError');
      }
      granted.add(current);
      return current;
    }

    async getPorts() {
      return [...granted].filter((port) => !unplugged.has(port));
    }
  }

  const serial = new Serial();
  let current = new SerialPort();
  const granted = new Set(remembered ? [current] : []);
  const record = {
    requests: [],
    opens: [],
    signals: [],
    ports: [current],
    cancelNext: false,
    // The adapter is back (the bridge has a light again): a new port, granted as before.
    replug() {
      const before = current;
      if (!unplugged.has(before)) {
        unplugged.add(before);
        fire(before, 'disconnect');
      }
      current = new SerialPort();
      record.ports.push(current);
      if (granted.has(before)) {
        granted.delete(before);
        granted.add(current);
      }
      fire(current, 'connect');
      return current;
    },
  };
  Object.defineProperty(Navigator.prototype, 'serial', { get: () => serial, configurable: true });
  window.__serialDouble = record;
}

// Gives every document `page` opens from now on the double in place of navigator.serial.
export async function installSerialDouble(
  page,
  { bridgeUrl, remembered = false, vendorId = 0x067b, productId = 0x2303 },
) {
  await page.evaluateOnNewDocument(serialDoubleInPage, {
    bridgeUrl,
    remembered,
    vendorId,
    productId,
    closeDeviceLost: CLOSE_DEVICE_LOST,
  });
}

// The adapter plugged in again, once the bridge has a light attached: 'connect' for its port.
export async function replug(page) {
  await page.evaluate(() => {
    window.__serialDouble.replug();
  });
}

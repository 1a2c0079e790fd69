// The Web Serial double against the virtual light on a real pty, driven through navigator.serial
// as page code written to the standard would: choosing the adapter, a probe and a program frame
// byte for byte, the open options reaching the bridge, replies from lights that refuse or split
// theirs, and the adapter pulled out in the middle of a read and plugged in again.

import { buildInPage, threeStep } from './programs.mjs';
import { check, checkEqual, log, runCli, runTest, within, writeTemp } from './harness.mjs';
import { holdsOpen, installSerialDouble, replug, startBridge, startLight } from './serial_double.mjs';

const PROLIFIC = { usbVendorId: 0x067b, usbProductId: 0x2303 };
const PROBE = [8, 65, 255, 190, 9];
const PROBE_ACKNOWLEDGED = [8, 10, 255, 245, 9];
const PROBE_REFUSED = [8, 23, 255, 232, 9];
const PROGRAM_ACKNOWLEDGED = [2, 6, 255, 249, 3];
const LINE_9600_8N1 = { baudRate: 9600, dataBits: 8, stopBits: 1, parity: 'none', flowControl: 'none' };

// Lights whose replies the page must see as they were sent, in the pieces they were sent in
// (where the light's timing fixes them).
const faultyLights = [
  { name: 'a refusing light', flags: ['--refuse'], reply: PROBE_REFUSED },
  { name: 'a light that splits its reply', flags: ['--split'], reply: PROBE_ACKNOWLEDGED, pieces: [2, 3] },
  { name: 'a light that answers twice', flags: ['--double'], reply: [...PROBE_ACKNOWLEDGED, ...PROBE_ACKNOWLEDGED] },
];

// Page-side helpers on window.__test: the chosen port, and an exchange that writes bytes and
// reads until `length` bytes have come, keeping the chunks as they arrived.
function pageHelpers() {
  window.__test = {
    port: null,
    async exchange(bytes, length) {
      const port = window.__test.port;
      const writer = port.writable.getWriter();
      const reader = port.readable.getReader();
      try {
        await writer.write(Uint8Array.from(bytes));
        const chunks = [];
        let got = 0;
        while (got < length) {
          const { value, done } = await reader.read();
          if (done) break;
          if (!(value instanceof Uint8Array)) throw new Error('a chunk that is not a Uint8Array');
          chunks.push(Array.from(value));
          got += value.length;
        }
        return chunks;
      } finally {
        writer.releaseLock();
        reader.releaseLock();
      }
    },
  };
}

const bridge = await startBridge();
const lights = [];
const light = async (flags, temp) => {
  const started = await startLight(flags, { temp });
  lights.push(started);
  bridge.attach(started);
  return started;
};

await runTest(
  'The Web Serial double carries bytes to the virtual light and back',
  async ({ page, temp }) => {
    try {
      await page.evaluate(pageHelpers);
      const exchange = (bytes, length) =>
        within(
          page.evaluate((b, n) => window.__test.exchange(b, n), bytes, length),
          `a reply of ${length} bytes`,
        );
      const flat = (chunks) => chunks.flat();
      let current = await light([], temp);

      log('choosing the adapter');
      const grantedAtFirst = await page.evaluate(async () => (await navigator.serial.getPorts()).length);
      checkEqual(grantedAtFirst, 0, 'ports granted before choosing');
      const chooser = await page.evaluate(
        async (prolific) => {
          const tries = (filters) =>
            navigator.serial.requestPort({ filters }).then(
              (port) => ({ port, info: port.getInfo() }),
              (error) => ({ error: `${error.constructor.name} ${error.name}: ${error.message}` }),
            );
          window.__serialDouble.cancelNext = true;
          const cancelled = await tries([prolific]);
          const otherMaker = await tries([{ usbVendorId: 0x0403 }]);
          const chosen = await tries([prolific]);
          window.__test.port = chosen.port;
          const granted = await navigator.serial.getPorts();
          return {
            cancelled: cancelled.error,
            otherMaker: otherMaker.error,
            info: chosen.info,
            granted: granted.length === 1 && granted[0] === chosen.port,
            requests: window.__serialDouble.requests,
          };
        },
        PROLIFIC,
      );
      const noPort = 'DOMException NotFoundError: No port selected by the user.';
      checkEqual(chooser.cancelled, noPort, 'a cancelled chooser');
      checkEqual(chooser.otherMaker, noPort, 'a filter the adapter does not match');
      checkEqual(chooser.info, PROLIFIC, 'the chosen port\'s getInfo()');
      check(chooser.granted, 'getPorts() gives the chosen port');
      checkEqual(chooser.requests.at(-1), { filters: [PROLIFIC] }, 'the filters the chooser was asked with');

      log('opening at 9600 8N1');
      const opened = await page.evaluate(async (line) => {
        const port = window.__test.port;
        await port.open({ baudRate: line.baudRate, dataBits: 8, stopBits: 1, parity: 'none' });
        const again = await port.open({ baudRate: 9600 }).then(
          () => 'resolved',
          (error) => error.name,
        );
        return { again, opens: window.__serialDouble.opens };
      }, LINE_9600_8N1);
      checkEqual(opened.again, 'InvalidStateError', 'opening an open port');
      checkEqual(bridge.settings(), LINE_9600_8N1, 'the line settings the bridge recorded');
      check(holdsOpen(current.path), 'the bridge holds the pty while the port is open');

      log('a probe and a program, byte for byte');
      checkEqual(flat(await exchange(PROBE, 5)), PROBE_ACKNOWLEDGED, 'the probe\'s reply');
      checkEqual(current.frames(), ['08 41 ff be 09'], 'what the light received');
      const built = await buildInPage(page, threeStep);
      check(!built.refused, `the core refused ${built.refused}`);
      checkEqual(flat(await exchange(built.frame, 5)), PROGRAM_ACKNOWLEDGED, 'the program\'s reply');
      const file = await writeTemp(temp, 'program.dat', Uint8Array.from(built.image));
      const cli = await runCli(['frame', file]);
      checkEqual(cli.status, 0, 'lumora-cli frame\'s exit status');
      checkEqual(current.frames().at(-1), cli.stdout.trimEnd(), 'the program frame the light received');

      log('closing');
      const closing = await page.evaluate(async () => {
        const port = window.__test.port;
        const reader = port.readable.getReader();
        const whileLocked = await port.close().then(
          () => 'resolved',
          (error) => error.name,
        );
        reader.releaseLock();
        await port.close();
        const twice = await port.close().then(
          () => 'resolved',
          (error) => error.name,
        );
        return { whileLocked, twice, readable: port.readable, writable: port.writable };
      });
      checkEqual(
        closing,
        { whileLocked: 'InvalidStateError', twice: 'InvalidStateError', readable: null, writable: null },
        'close()',
      );
      check(!holdsOpen(current.path), 'the bridge lets go of the pty once the port is closed');

      for (const faulty of faultyLights) {
        log(faulty.name);
        await current.stop();
        current = await light(faulty.flags, temp);
        await page.evaluate(() => window.__test.port.open({ baudRate: 9600 }));
        const chunks = await exchange(PROBE, faulty.reply.length);
        checkEqual(flat(chunks), faulty.reply, `${faulty.name}: the reply`);
        if (faulty.pieces) checkEqual(chunks.map((c) => c.length), faulty.pieces, `${faulty.name}: the pieces`);
        await page.evaluate(() => window.__test.port.close());
      }
      checkEqual(bridge.settings(), LINE_9600_8N1, 'the defaults Chrome fills in for a bare baud rate');

      log('unplugged in the middle of a read');
      await current.stop();
      current = await light([], temp);
      await page.evaluate(async () => {
        const port = window.__test.port;
        window.__test.events = [];
        const note = (where) => (event) =>
          window.__test.events.push(`${where} ${event.type} ${event.target === port}`);
        port.addEventListener('disconnect', note('port'));
        navigator.serial.addEventListener('disconnect', note('serial'));
        navigator.serial.onconnect = (event) => {
          window.__test.events.push(`serial connect ${event.target !== port}`);
          window.__test.replugged = event.target;
        };
        await port.open({ baudRate: 9600 });
        window.__test.reader = port.readable.getReader();
        window.__test.writer = port.writable.getWriter();
        window.__test.read = window.__test.reader.read().then(
          () => 'resolved',
          (error) => `${error.name}: ${error.message}`,
        );
      });
      const lostPath = current.path;
      await current.unplug();
      const lost = await within(
        page.evaluate(async () => {
          const { port, reader, writer } = window.__test;
          const read = await window.__test.read;
          const write = await writer.write(Uint8Array.of(1)).then(
            () => 'resolved',
            (error) => `${error.name}: ${error.message}`,
          );
          reader.releaseLock();
          writer.releaseLock();
          await port.close();
          return {
            read,
            write,
            readable: port.readable,
            connected: port.connected,
            events: window.__test.events,
            granted: (await navigator.serial.getPorts()).length,
          };
        }),
        'the read to fail',
      );
      checkEqual(
        lost,
        {
          read: 'NetworkError: The device has been lost.',
          write: 'NetworkError: The device has been lost.',
          readable: null,
          connected: false,
          events: ['port disconnect true', 'serial disconnect true'],
          granted: 0,
        },
        'the port once its adapter is gone',
      );
      check(!holdsOpen(lostPath), 'the bridge lets go of a pty whose light went away');

      log('plugged in again');
      await current.plugIn();
      await replug(page);
      const back = await page.evaluate(async () => {
        const port = window.__test.replugged;
        const granted = await navigator.serial.getPorts();
        window.__test.port = port;
        await port.open({ baudRate: 9600 });
        return { events: window.__test.events.slice(-1), granted: granted.length === 1 && granted[0] === port };
      });
      checkEqual(back, { events: ['serial connect true'], granted: true }, 'the adapter plugged in again');
      checkEqual(flat(await exchange(PROBE, 5)), PROBE_ACKNOWLEDGED, 'the probe\'s reply after plugging in again');
      await page.evaluate(() => window.__test.port.close());

      log('a port the browser remembers from an earlier visit');
      await installSerialDouble(page, { bridgeUrl: bridge.url, remembered: true });
      await page.reload({ waitUntil: 'load' });
      const remembered = await page.evaluate(async () => {
        const [port, ...more] = await navigator.serial.getPorts();
        await port.open({ baudRate: 9600 });
        await port.close();
        return { info: port.getInfo(), more: more.length, requests: window.__serialDouble.requests.length };
      });
      checkEqual(remembered, { info: PROLIFIC, more: 0, requests: 0 }, 'the remembered port, without the chooser');
    } finally {
      await Promise.all(lights.map((l) => l.stop()));
      await bridge.close();
    }
  },
  {
    // A document of the site that runs nothing: the editor's own device band takes the adapter
    // as soon as it appears, and here the double alone is on trial. Such a document has no icon
    // of its own, so the browser's guess at one is answered with nothing.
    path: '/style.css',
    beforeLoad: async (page) => {
      await page.setRequestInterception(true);
      page.on('request', (request) =>
        new URL(request.url()).pathname === '/favicon.ico' ? request.respond({ status: 204 }) : request.continue(),
      );
      await installSerialDouble(page, { bridgeUrl: bridge.url });
    },
  },
);

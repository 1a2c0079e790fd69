// The virtual light in the page: the same light the desktop's simulator runs, reached through a
// port that behaves like a line, so a class without lights works exactly as with them.

import type { CoreVirtualLight, LightCoreModule } from './light_core.js';
import type { LightPort, PortListener } from './port.js';

// A reply takes a moment on a real line; answering at once would hide ordering faults.
const kLineDelayMs = 4;
// A frame left unfinished this long is given up, as the light does when the line goes quiet.
const kLineIdleMs = 200;
const kFrameLength = 79;

export interface LightState {
  powered: boolean;
  hasProgram: boolean;
  running: boolean;
  step: number;
  colour: number; // -1 none, 0..7
  lit: boolean;
  darkText: string;
  remainingMs: number;
  repeat: { firstStep: number; lastStep: number; rounds: number; round: number } | null;
  bright: boolean;
  soundHeard: boolean;
  personPresent: boolean;
}

export class VirtualLightPort implements LightPort {
  readonly name = 'バーチャルライト';
  readonly light: CoreVirtualLight;
  // The program frame the light last took, as it came down the line.
  storedFrame: Uint8Array | null = null;
  private listener: PortListener | null = null;
  private idleTimer = 0;

  constructor(core: LightCoreModule) {
    this.light = new core.VirtualLight();
    this.light.setPowered(true);
  }

  state(): LightState {
    return JSON.parse(this.light.state()) as LightState;
  }

  write(bytes: Uint8Array): Promise<void> {
    const hadProgram = this.state().hasProgram;
    const replies = this.light.receive(bytes);
    if (bytes.length === kFrameLength && replies.length > 0 && (this.state().hasProgram || hadProgram)) {
      this.storedFrame = Uint8Array.from(bytes);
    }
    this.deliver(replies);
    clearTimeout(this.idleTimer);
    this.idleTimer = window.setTimeout(() => this.deliver(this.light.lineIdle()), kLineIdleMs);
    return Promise.resolve();
  }

  listen(listener: PortListener | null): void {
    this.listener = listener;
  }

  private deliver(replies: Uint8Array): void {
    if (replies.length === 0) return;
    const copy = Uint8Array.from(replies);
    window.setTimeout(() => this.listener?.received(copy, performance.now()), kLineDelayMs);
  }
}

// What the core module offers for talking to a light: the virtual light and one command's
// conversation, typed beside the editor's session (core.ts) for the page's device area.

import type { CoreModule } from './core.js';

export interface CoreVirtualLight {
  receive(bytes: Uint8Array): Uint8Array;
  lineIdle(): Uint8Array;
  setPowered(on: boolean): void;
  setBright(bright: boolean): void;
  setSoundHeard(heard: boolean): void;
  clap(): void;
  setPersonPresent(present: boolean): void;
  advance(milliseconds: number): void;
  needsClock(): boolean;
  state(): string;
  delete(): void;
}

export interface CoreConversation {
  next(nowMs: number): string;
  written(atMs: number): void;
  received(bytes: Uint8Array, atMs: number): void;
  lost(): void;
  result(): string;
  delete(): void;
}
// The core's words about the light (device/light_words.h), by name.
export interface LightWords {
  connectionTitle: string;
  confirmationTitle: string;
  startFailedTitle: string;
  stopFailedTitle: string;
  started: string;
  stopped: string;
  transferringTitle: string;
  transferringStatus: string;
  transferringSentence: string;
  transferFailedTitle: string;
  transferFailedStatus: string;
  transferDoneTitle: string;
  transferDoneStatus: string;
  transferDoneSentence: string;
  virtualName: string;
  cableName: string;
  reconnectVirtual: string;
  reconnectCable: string;
  noAdapter: string;
  deviceLost: string;
}

export interface LightCoreModule extends CoreModule {
  VirtualLight: new () => CoreVirtualLight;
  Conversation: new (command: string, frame: Uint8Array) => CoreConversation;
  // JSON of LightWords.
  lightWords(): string;
}

export function lightCore(core: CoreModule): LightCoreModule {
  return core as LightCoreModule;
}

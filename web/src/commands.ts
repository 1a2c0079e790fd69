// One command to a light over any port: the core's conversation decides what to write, how long
// to wait and what the answer means; this only carries bytes and keeps the clock.

import type { LightCoreModule } from './light_core.js';
import type { LightPort } from './port.js';

export type Command = 'check' | 'start' | 'stop' | 'program';

export interface CommandResult {
  outcome: 'acknowledged' | 'refused' | 'unexpected' | 'noReply' | 'deviceLost' | 'portNotOpened';
  reply: string;
  devicePresent: boolean;
  probesSent: number;
  // What to tell the pupil when the light did not take the command (empty when it did).
  sentence: string;
}

type Step = { write: number[] } | { wait: number } | { done: true };

export async function runCommand(
  core: LightCoreModule,
  port: LightPort,
  command: Command,
  frame: Uint8Array = new Uint8Array(0),
  // Told the bytes handed to the line so far, after each write.
  sent: (bytes: number) => void = () => undefined,
): Promise<CommandResult> {
  const conversation = new core.Conversation(command, frame);
  const arrived: { bytes: Uint8Array; atMs: number }[] = [];
  let lost = false;
  let wake: (() => void) | null = null;
  let written = 0;
  port.listen({
    received: (bytes, atMs) => {
      arrived.push({ bytes, atMs });
      wake?.();
    },
    lost: () => {
      lost = true;
      wake?.();
    },
  });
  try {
    for (;;) {
      for (const { bytes, atMs } of arrived.splice(0)) conversation.received(bytes, atMs);
      if (lost) conversation.lost();
      const step = JSON.parse(conversation.next(performance.now())) as Step;
      if ('write' in step) {
        try {
          await port.write(Uint8Array.from(step.write));
        } catch {
          conversation.lost();
          continue;
        }
        conversation.written(performance.now());
        written += step.write.length;
        sent(written);
      } else if ('wait' in step) {
        if (arrived.length > 0 || lost) continue;
        await new Promise<void>((resolve) => {
          const timer = window.setTimeout(resolve, Math.max(0, step.wait - performance.now()));
          wake = () => {
            clearTimeout(timer);
            resolve();
          };
        });
        wake = null;
      } else {
        break;
      }
    }
    return JSON.parse(conversation.result()) as CommandResult;
  } finally {
    port.listen(null);
    conversation.delete();
  }
}

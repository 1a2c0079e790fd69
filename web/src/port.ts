// A line to a light, whatever is at its other end: the page's virtual light today, a real light
// over Web Serial next. A conversation only writes bytes and hears what comes back, and when.

export interface PortListener {
  // Bytes from the light, with the time they arrived (performance.now()).
  received(bytes: Uint8Array, atMs: number): void;
  // The light went away (unplugged); nothing more will come.
  lost(): void;
}

export interface LightPort {
  // What the pupil sees the light called.
  readonly name: string;
  write(bytes: Uint8Array): Promise<void>;
  // One listener at a time: the conversation running now. null stops listening.
  listen(listener: PortListener | null): void;
}

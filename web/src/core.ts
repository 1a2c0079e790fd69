// The core, built for WebAssembly from the same C++ as the desktop editor. Everything a gesture
// does and every refusal comes from here; the page only draws and listens.

export interface StepState {
  colour: number; // 0..7, or -1 for none
  colourName: string;
  time: number; // index in the time list, -1 for none
  timeText: string;
  mark: 'none' | 'start' | 'end' | 'continuous';
  count: number;
  markText: string;
}

export interface SensorState {
  lightSlots: number[]; // light tile 0..3 (明るい, 暗い, 点灯, 消灯) per cell, or -1
  lightSensitivity: number;
  soundShown: boolean;
  soundOn: boolean;
  soundSensitivity: number;
  infraredShown: boolean;
  infraredOn: boolean;
}

export interface EditorState {
  steps: StepState[];
  sensors: SensorState;
  changed: boolean;
  canUndo: boolean;
  canRedo: boolean;
}

// A tile's family as the core counts them: the palette (8 colours, 開始, 1回) or the light tiles.
export const enum Family {
  Palette = 0,
  Light = 1,
}

export interface CoreEditor {
  state(): string;
  stepRefusal(step: number, family: number, index: number): string;
  markerRefusal(step: number, family: number, index: number): string;
  cellRefusal(cell: number, family: number, index: number): string;
  dropOnStep(step: number, family: number, index: number): string;
  dropOnMarker(step: number, family: number, index: number): string;
  dropOnCell(cell: number, family: number, index: number): string;
  setTime(step: number, timeIndex: number): boolean;
  setRepeatCount(step: number, count: string): boolean;
  clearStep(step: number): boolean;
  deleteRow(step: number): boolean;
  insertRow(step: number): boolean;
  clearMark(step: number): boolean;
  clearCell(cell: number): boolean;
  setLightSensitivity(value: number): boolean;
  setSoundSensitivity(value: number): boolean;
  setSoundOn(on: boolean): boolean;
  setInfraredOn(on: boolean): boolean;
  toggleSoundShown(): void;
  toggleInfraredShown(): void;
  initialise(): void;
  undo(): boolean;
  redo(): boolean;
  save(): Uint8Array;
  // The file's bytes without counting them saved, for a write that may still fail.
  fileImage(): Uint8Array;
  markSaved(): void;
  open(bytes: Uint8Array): string;
  frame(): Uint8Array;
  programText(): string;
  sensorText(): string;
  // JSON: the step lines' fields and the six sensor texts the worksheet places one by one.
  worksheetTexts(): string;
  delete(): void;
}

export interface CoreModule {
  Editor: new () => CoreEditor;
  timeEntries(): string;
  colourNames(): string;
  repeatCounts(): string;
  withTeacherLine(sentence: string, detail: string): string;
}

export async function loadCore(): Promise<CoreModule> {
  // The module is built beside the page (site/lumora-core.js) and loaded at run time.
  const url = new URL('../lumora-core.js', import.meta.url).href;
  const factory = (await import(url)) as { default: () => Promise<CoreModule> };
  return factory.default();
}

export function stateOf(editor: CoreEditor): EditorState {
  return JSON.parse(editor.state()) as EditorState;
}

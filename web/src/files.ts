// Opening and saving program files. Where the browser lets a page keep a file (the File System
// Access API), 上書き保存 writes back into the very file that was opened or saved; elsewhere a
// file is chosen with the browser's own chooser and saved as a download.

import { kDefaultFileName } from './names.js';

interface WritableFile {
  write(data: Uint8Array): Promise<void>;
  close(): Promise<void>;
}
interface FileHandle {
  readonly name: string;
  getFile(): Promise<File>;
  createWritable(): Promise<WritableFile>;
}
interface PickerType {
  description: string;
  accept: Record<string, string[]>;
}
interface FilePickers {
  showOpenFilePicker?: (options: { types: PickerType[]; multiple: boolean }) => Promise<FileHandle[]>;
  showSaveFilePicker?: (options: { types: PickerType[]; suggestedName: string }) => Promise<FileHandle>;
}

const kTypes: PickerType[] = [
  { description: 'ライトのプログラム', accept: { 'application/octet-stream': ['.dat'] } },
];

function pickers(): FilePickers {
  return window as unknown as FilePickers;
}

export interface ChosenFile {
  name: string;
  bytes: Uint8Array;
  handle: FileHandle | null;
}

function cancelled(error: unknown): boolean {
  return error instanceof DOMException && error.name === 'AbortError';
}

export class ProgramFiles {
  // The file the program came from or went to last, by name and, where kept, by handle.
  name: string | null = null;
  private handle: FileHandle | null = null;
  private readonly input = document.getElementById('open-file') as HTMLInputElement;

  // `opened` gets every file the pupil chooses, from whichever chooser; it says whether the file
  // was taken, and only then is it remembered as the current file.
  constructor(private readonly opened: (file: ChosenFile) => Promise<boolean> | boolean) {
    this.input.addEventListener('change', async () => {
      const file = this.input.files?.[0];
      this.input.value = '';
      if (!file) return;
      await this.take({ name: file.name, bytes: new Uint8Array(await file.arrayBuffer()), handle: null });
    });
  }

  private async take(file: ChosenFile): Promise<void> {
    if (await this.opened(file)) {
      this.name = file.name;
      this.handle = file.handle;
    }
  }

  async open(): Promise<void> {
    const picker = pickers().showOpenFilePicker;
    if (!picker) {
      this.input.click();
      return;
    }
    let handle: FileHandle;
    try {
      [handle] = await picker({ types: kTypes, multiple: false });
    } catch (error) {
      if (cancelled(error)) return;
      throw error;
    }
    const file = await handle.getFile();
    await this.take({ name: handle.name, bytes: new Uint8Array(await file.arrayBuffer()), handle });
  }

  // Saves into the current file where it can; otherwise as Save As does. `bytes` is asked for
  // only once there is somewhere to write, since taking them counts the program as saved.
  async save(bytes: () => Uint8Array): Promise<boolean> {
    if (!this.handle) return this.saveAs(bytes);
    await this.write(this.handle, bytes);
    return true;
  }

  async saveAs(bytes: () => Uint8Array): Promise<boolean> {
    const suggestedName = this.name ?? kDefaultFileName;
    const picker = pickers().showSaveFilePicker;
    if (!picker) {
      this.download(suggestedName, bytes());
      this.name = suggestedName;
      return true;
    }
    let handle: FileHandle;
    try {
      handle = await picker({ types: kTypes, suggestedName });
    } catch (error) {
      if (cancelled(error)) return false;
      throw error;
    }
    await this.write(handle, bytes);
    this.handle = handle;
    this.name = handle.name;
    return true;
  }

  private async write(handle: FileHandle, bytes: () => Uint8Array): Promise<void> {
    const writable = await handle.createWritable();
    await writable.write(bytes());
    await writable.close();
  }

  private download(name: string, data: Uint8Array): void {
    const url = URL.createObjectURL(new Blob([new Uint8Array(data)], { type: 'application/octet-stream' }));
    const link = document.createElement('a');
    link.href = url;
    link.download = name;
    link.hidden = true;
    document.body.append(link);
    link.click();
    link.remove();
    // The download has its own copy once it has started.
    setTimeout(() => URL.revokeObjectURL(url), 10000);
  }
}

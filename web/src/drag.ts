// Carrying a tile with the mouse or a finger. Pointer events with the pointer captured by the
// tile work alike for both (the browser's own drag and drop knows no fingers). While the tile is
// over a place, the core is asked whether that place would take it; the place and the tile show
// the answer, and letting go hands the drop to the core.

import type { Tile } from './names.js';

// A place a tile can be put down on, as the page names it.
export interface Place {
  kind: 'picture' | 'marker' | 'cell';
  index: number; // the core's index: step 0..23, cell 0..3
  element: HTMLElement;
}

export interface DragHandlers {
  // The core's refusal for a drop there ("" = taken).
  refusal(place: Place, tile: Tile): string;
  drop(place: Place, tile: Tile): void;
  judged(refusal: string): void; // while carrying: what the place under the tile says
  started(): void;
  ended(): void;
}

// A press that moves less than this is a click, not a drag (pixels).
const kDragThreshold = 5;
// Near the strip's edges (pixels), a carried tile moves the strip by this much per move.
const kEdgeZone = 36;
const kEdgeStep = 14;

export function placeAt(x: number, y: number): Place | null {
  const hit = document.elementFromPoint(x, y);
  return placeOf(hit);
}

export function placeOf(target: Element | null): Place | null {
  const found = target?.closest<HTMLElement>('[data-part="picture"], [data-part="marker"], [data-cell]');
  if (!found) return null;
  if (found.dataset.cell) return { kind: 'cell', index: Number(found.dataset.cell) - 1, element: found };
  return {
    kind: found.dataset.part === 'marker' ? 'marker' : 'picture',
    index: Number(found.dataset.step) - 1,
    element: found,
  };
}

interface Carry {
  tile: Tile;
  source: HTMLElement;
  pointerId: number;
  startX: number;
  startY: number;
  moving: boolean;
  over: Place | null;
}

export class TileDragger {
  private carry: Carry | null = null;
  private readonly ghost = document.getElementById('drag-ghost') as HTMLDivElement;
  private readonly ghostImage = this.ghost.querySelector('img') as HTMLImageElement;
  // The click a browser sends after a drag ends on the tile it started from is no click.
  private swallowClick = false;

  constructor(private readonly handlers: DragHandlers) {
    document.addEventListener('keydown', (event) => {
      if (event.key === 'Escape' && this.carry?.moving) {
        event.preventDefault();
        event.stopPropagation();
        this.cancel();
      }
    }, true);
  }

  get dragging(): boolean {
    return this.carry?.moving ?? false;
  }

  takeClick(): boolean {
    const swallowed = this.swallowClick;
    this.swallowClick = false;
    return swallowed;
  }

  attach(source: HTMLElement, tile: Tile, picture: string): void {
    source.addEventListener('pointerdown', (event) => {
      if (this.carry || (event.pointerType === 'mouse' && event.button !== 0)) return;
      source.setPointerCapture(event.pointerId);
      this.carry = {
        tile,
        source,
        pointerId: event.pointerId,
        startX: event.clientX,
        startY: event.clientY,
        moving: false,
        over: null,
      };
      this.ghostImage.src = picture;
      this.swallowClick = false;
    });
    source.addEventListener('pointermove', (event) => {
      const carry = this.carry;
      if (!carry || event.pointerId !== carry.pointerId) return;
      if (!carry.moving) {
        if (Math.hypot(event.clientX - carry.startX, event.clientY - carry.startY) < kDragThreshold) return;
        carry.moving = true;
        this.ghost.hidden = false;
        document.body.classList.add('dragging');
        source.classList.add('lifted');
        this.handlers.started();
      }
      this.follow(event.clientX, event.clientY);
    });
    source.addEventListener('pointerup', (event) => {
      const carry = this.carry;
      if (!carry || event.pointerId !== carry.pointerId) return;
      if (!carry.moving) {
        this.carry = null;
        return;
      }
      const place = placeAt(event.clientX, event.clientY);
      this.finish();
      this.swallowClick = true;
      if (place) this.handlers.drop(place, carry.tile);
    });
    source.addEventListener('pointercancel', () => this.cancel());
    source.addEventListener('lostpointercapture', () => {
      if (this.carry?.source === source) this.cancel();
    });
  }

  private follow(x: number, y: number): void {
    const carry = this.carry;
    if (!carry) return;
    this.ghost.style.transform = `translate(${x}px, ${y}px)`;
    this.scrollStrip(x, y);
    const place = placeAt(x, y);
    if (carry.over && (!place || place.element !== carry.over.element)) this.unmark(carry.over);
    carry.over = place;
    if (!place) {
      this.ghost.classList.remove('refused');
      document.body.classList.remove('refusing');
      this.handlers.judged('');
      return;
    }
    const refusal = this.handlers.refusal(place, carry.tile);
    place.element.classList.toggle('drop-refused', refusal !== '');
    place.element.classList.toggle('drop-ok', refusal === '');
    this.ghost.classList.toggle('refused', refusal !== '');
    document.body.classList.toggle('refusing', refusal !== '');
    this.handlers.judged(refusal);
  }

  // Where the strip is wider than the window, a tile held near its edge moves it along, so
  // every step can be reached in one drag.
  private scrollStrip(x: number, y: number): void {
    const strip = document.getElementById('strip');
    if (!strip || strip.scrollWidth <= strip.clientWidth) return;
    const box = strip.getBoundingClientRect();
    if (y < box.top || y > box.bottom) return;
    if (x < box.left + kEdgeZone) strip.scrollBy({ left: -kEdgeStep, behavior: 'instant' });
    else if (x > box.right - kEdgeZone) strip.scrollBy({ left: kEdgeStep, behavior: 'instant' });
  }

  private unmark(place: Place): void {
    place.element.classList.remove('drop-refused', 'drop-ok');
  }

  private finish(): void {
    const carry = this.carry;
    if (!carry) return;
    this.carry = null;
    if (carry.over) this.unmark(carry.over);
    this.ghost.hidden = true;
    this.ghost.classList.remove('refused');
    document.body.classList.remove('dragging', 'refusing');
    carry.source.classList.remove('lifted');
    if (carry.source.hasPointerCapture(carry.pointerId)) carry.source.releasePointerCapture(carry.pointerId);
    if (carry.moving) this.handlers.ended();
  }

  // The tile goes back where it came from; nothing is put down.
  cancel(): void {
    const moving = this.carry?.moving ?? false;
    this.finish();
    if (moving) {
      this.swallowClick = true;
      this.handlers.judged('');
    }
  }
}

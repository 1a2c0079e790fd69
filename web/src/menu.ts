// One pop-up menu for the whole page: the menu bar's menus and the menus of a step, a repeat mark
// and a condition cell. It is a list of real buttons, led by the arrow keys, closed by Esc, by a
// choice or by a press anywhere else, and it gives the focus back to where it came from.

export interface MenuItem {
  label: string;
  shortcut?: string; // as shown, e.g. "Ctrl+S"
  keys?: string; // for aria-keyshortcuts, e.g. "Control+S"
  checked?: boolean; // a menu item that is on or off
  disabled?: boolean;
  separatorBefore?: boolean;
  id?: string;
  run: () => void;
}

export interface MenuOptions {
  label: string;
  // Where it opens: under an element (the menu bar) or at a point (a pointer's press).
  below?: Element;
  at?: { x: number; y: number };
  returnFocus: HTMLElement | null;
  // The menu bar's Left and Right go to the neighbouring menu.
  onSideways?: (direction: -1 | 1) => void;
  onClose?: () => void;
}

const menu = document.getElementById('popup-menu') as HTMLDivElement;
let current: MenuOptions | null = null;
// The menu bar's title that a press just closed its menu with, so that press's click does not
// open it again.
let closedByOpener: Element | null = null;

export function justClosedBy(opener: Element): boolean {
  return closedByOpener === opener;
}

export function menuOpen(): boolean {
  return current !== null;
}

export function closeMenu(giveFocusBack = true): void {
  if (!current) return;
  const closing = current;
  current = null;
  menu.hidden = true;
  menu.replaceChildren();
  closing.onClose?.();
  if (giveFocusBack) closing.returnFocus?.focus();
}

export function openMenu(items: MenuItem[], options: MenuOptions): void {
  closeMenu(false);
  current = options;
  menu.setAttribute('aria-label', options.label);
  menu.replaceChildren();
  const buttons: HTMLButtonElement[] = [];
  for (const item of items) {
    if (item.separatorBefore) {
      const line = document.createElement('div');
      line.setAttribute('role', 'separator');
      line.className = 'menu-separator';
      menu.append(line);
    }
    const button = document.createElement('button');
    button.type = 'button';
    button.tabIndex = -1;
    if (item.id) button.dataset.menuItem = item.id;
    if (item.checked !== undefined) {
      button.setAttribute('role', 'menuitemcheckbox');
      button.setAttribute('aria-checked', String(item.checked));
    } else {
      button.setAttribute('role', 'menuitem');
    }
    if (item.disabled) button.setAttribute('aria-disabled', 'true');
    if (item.keys) button.setAttribute('aria-keyshortcuts', item.keys);
    const check = document.createElement('span');
    check.className = 'menu-check';
    check.setAttribute('aria-hidden', 'true');
    check.textContent = item.checked ? '✓' : '';
    const label = document.createElement('span');
    label.className = 'menu-label';
    label.textContent = item.label;
    const shortcut = document.createElement('span');
    shortcut.className = 'menu-shortcut';
    shortcut.setAttribute('aria-hidden', 'true');
    shortcut.textContent = item.shortcut ?? '';
    button.append(check, label, shortcut);
    button.addEventListener('click', () => {
      if (item.disabled) return;
      closeMenu();
      item.run();
    });
    menu.append(button);
    buttons.push(button);
  }
  menu.hidden = false;

  // Placed inside the window, whichever way there is room.
  const box = menu.getBoundingClientRect();
  let x = 0;
  let y = 0;
  if (options.below) {
    const anchor = options.below.getBoundingClientRect();
    x = anchor.left;
    y = anchor.bottom + 2;
  } else if (options.at) {
    x = options.at.x;
    y = options.at.y;
  }
  x = Math.max(4, Math.min(x, window.innerWidth - box.width - 4));
  if (y + box.height > window.innerHeight - 4) y = Math.max(4, y - box.height);
  menu.style.left = `${x}px`;
  menu.style.top = `${y}px`;
  buttons.find((b) => !b.hasAttribute('aria-disabled'))?.focus();
}

menu.addEventListener('keydown', (event) => {
  if (!current) return;
  const buttons = [...menu.querySelectorAll<HTMLButtonElement>('button')];
  const at = buttons.indexOf(document.activeElement as HTMLButtonElement);
  const go = (index: number) => buttons[(index + buttons.length) % buttons.length]?.focus();
  switch (event.key) {
    case 'ArrowDown':
      go(at + 1);
      break;
    case 'ArrowUp':
      go(at - 1);
      break;
    case 'Home':
      go(0);
      break;
    case 'End':
      go(buttons.length - 1);
      break;
    case 'ArrowLeft':
    case 'ArrowRight': {
      const sideways = current.onSideways;
      if (!sideways) return;
      closeMenu(false);
      sideways(event.key === 'ArrowLeft' ? -1 : 1);
      break;
    }
    case 'Escape':
      closeMenu();
      break;
    case 'Tab':
      closeMenu();
      break;
    default:
      return;
  }
  event.preventDefault();
  event.stopPropagation();
});

// A press anywhere else closes the menu, as a desktop menu does.
document.addEventListener(
  'pointerdown',
  (event) => {
    if (current && !menu.contains(event.target as Node)) {
      const opener = current.below;
      closeMenu(false);
      if (opener && opener.contains(event.target as Node)) {
        closedByOpener = opener;
        setTimeout(() => (closedByOpener = null), 400);
      }
    }
  },
  true,
);

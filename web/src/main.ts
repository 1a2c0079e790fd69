import { loadCore, stateOf } from './core.js';

async function start(): Promise<void> {
  const core = await loadCore();
  const editor = new core.Editor();
  const main = document.getElementById('editor');
  if (!main) return;
  const state = stateOf(editor);
  main.textContent = `Lumora — ${state.steps.length} ステップ`;
  main.setAttribute('aria-busy', 'false');
}

void start();

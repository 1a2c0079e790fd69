// Puts the site's offline worker in place, so that after the first visit the editor opens and
// works without the network. Where the browser offers no service workers (an address that is
// not https or this computer), the page simply keeps needing the server.

// The worker and the site's root, found from where this module is, not from the page's address.
const kWorker = new URL('../sw.js', import.meta.url);
const kSiteRoot = new URL('../', import.meta.url);

async function registerWorker(): Promise<void> {
  if (!('serviceWorker' in navigator)) return;
  try {
    // 'none': each visit asks the server itself whether the worker changed, whatever caching
    // the server allows.
    await navigator.serviceWorker.register(kWorker, { scope: kSiteRoot.href, updateViaCache: 'none' });
  } catch (error) {
    // The editor works as it is; only the offline copy is missing. Nothing for a pupil to read.
    console.warn('Lumora: no offline copy of the site', error);
  }
}

// After the page's own loading, so that the worker's copying does not hold up the editor.
if (document.readyState === 'complete') void registerWorker();
else window.addEventListener('load', () => void registerWorker(), { once: true });

export {};

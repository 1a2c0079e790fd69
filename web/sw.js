// The editor offline: at install the worker keeps every file of the site, checked against the
// digests the build wrote below, and from then on answers the site's requests from that copy
// alone, so the page opens and works with the network gone. A new build becomes a new worker
// that waits, without skipWaiting, until no page of the old one is open: a lesson never changes
// version halfway, and the next start takes the new one.

// The build writes the site's files and their SHA-256 digests here (web/tools/stamp_worker.mjs).
const kSiteFiles = {};
const kVersion = 'unstamped';

// Each version keeps its files in a cache of its own. Only caches with this prefix are ours to
// clear: a school's server may host other things beside Lumora under the same origin.
const kCachePrefix = 'lumora-site-';
const kCacheName = kCachePrefix + kVersion;
// The worker lives at the site's root, and the site's files are named relative to it.
const kRoot = new URL('./', self.location.href);

async function sha256(bytes) {
  const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
  return Array.from(digest, (byte) => byte.toString(16).padStart(2, '0')).join('');
}

async function keepFile(cache, name, digest) {
  const url = new URL(name, kRoot);
  // Past the browser's own HTTP cache: a server that lets files be kept for a while would
  // otherwise hand the new version some of the old one's files.
  const response = await fetch(url, { cache: 'reload' });
  if (!response.ok) throw new Error(`${name}: HTTP ${response.status}`);
  const body = await response.arrayBuffer();
  // A server caught halfway through copying a new build must not leave a mix of two versions
  // here for good; this install fails instead, and the version already kept goes on serving.
  if ((await sha256(body)) !== digest) throw new Error(`${name} is not the file this version was built with`);
  // A fresh response: one the server reached by a redirect cannot answer a navigation.
  await cache.put(url, new Response(body, { status: 200, headers: response.headers }));
}

self.addEventListener('install', (event) => {
  event.waitUntil(
    (async () => {
      const cache = await caches.open(kCacheName);
      try {
        await Promise.all(Object.entries(kSiteFiles).map(([name, digest]) => keepFile(cache, name, digest)));
      } catch (error) {
        await caches.delete(kCacheName);
        throw error;
      }
    })(),
  );
});

self.addEventListener('activate', (event) => {
  event.waitUntil(
    (async () => {
      for (const name of await caches.keys()) {
        if (name.startsWith(kCachePrefix) && name !== kCacheName) await caches.delete(name);
      }
      // The very first visit's page comes under the worker at once, so it is ready offline
      // without a second visit. A later version activates only when no page is open, so this
      // takes no page away from an older one.
      await self.clients.claim();
    })(),
  );
});

// The name of the site's file `url` asks for, or null when it is none of them.
function siteFileOf(url) {
  if (url.origin !== kRoot.origin || !url.pathname.startsWith(kRoot.pathname)) return null;
  let name;
  try {
    name = decodeURIComponent(url.pathname.slice(kRoot.pathname.length));
  } catch {
    return null;
  }
  if (name === '' || name.endsWith('/')) name += 'index.html';
  return Object.hasOwn(kSiteFiles, name) ? name : null;
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const name = siteFileOf(new URL(request.url));
  // Anything else goes to the network as if there were no worker.
  if (name === null) return;
  event.respondWith(
    (async () => {
      const cache = await caches.open(kCacheName);
      const kept = await cache.match(new URL(name, kRoot));
      // Missing only when the browser cleared the site's storage under the running worker.
      return kept ?? fetch(request);
    })(),
  );
});

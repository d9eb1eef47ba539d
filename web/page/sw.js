// The page's service worker: each of the page's files is fetched from its host when
// the host answers and kept, and served from what was kept when it does not, so that
// the page works with the network off once it was loaded.
const kept = 'quarvane-@QUARVANE_VERSION_TEXT@';

self.addEventListener('install', () => self.skipWaiting());
self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name !== kept) {
        await caches.delete(name);
      }
    }
    await self.clients.claim();
  })());
});
self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) {
    return;
  }
  event.respondWith((async () => {
    const cache = await caches.open(kept);
    try {
      const response = await fetch(request);
      if (response.ok) {
        await cache.put(request, response.clone());
      }
      return response;
    } catch (error) {
      const found = await cache.match(request);
      if (found) {
        return found;
      }
      throw error;
    }
  })());
});

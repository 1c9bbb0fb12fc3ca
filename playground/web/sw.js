// The service worker: on its first load the site is kept in the browser's cache, and with
// no network every file of it is answered from there, so that the page opens and works
// offline. A new build has a new cache name; the old copy is dropped once it takes over.
const CACHE = '@CACHE@';
const FILES = '@FILES@';

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((name) => name !== CACHE).map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});

// The page's files come from the network while there is one (so that a new build is seen
// at once), and from the cache when there is none (the page itself whatever its query);
// other addresses are not the worker's concern.
self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  const page = request.mode === 'navigate';
  event.respondWith(fetch(request).catch(() => caches.open(CACHE)
    .then((cache) => cache.match(page ? './' : request, { ignoreSearch: page }))
    .then((kept) => kept || Response.error())));
});

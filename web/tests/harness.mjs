// What the web page's tests share: the page served from build-web/web on a port of
// the loopback address, and Debian's Chromium, headless, driven by playwright-core.
import {createServer} from 'node:http';
import {readFile} from 'node:fs/promises';
import {extname, join, normalize} from 'node:path';
import {after, before} from 'node:test';
import assert from 'node:assert/strict';
import {chromium} from 'playwright-core';

import {ready, scratch} from './fixtures.mjs';

export const pageFolder = new URL('../../build-web/web/', import.meta.url).pathname;
const testsFolder = new URL('.', import.meta.url).pathname;

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
};

// A static server as any would be: files only, no headers of the page's own.
export async function serve(folder = pageFolder) {
  const requested = [];
  const server = createServer(async (request, response) => {
    const asked = normalize(decodeURIComponent(new URL(request.url, 'http://x').pathname));
    const path = asked.endsWith('/') ? `${asked}index.html` : asked;
    requested.push(path);
    // The tests' own helpers are served beside the page's files.
    const from = path.startsWith('/tests/') ? join(testsFolder, path.slice(7)) : join(folder, path);
    try {
      const body = await readFile(from);
      response.writeHead(200, {'Content-Type': types[extname(path)] || 'application/octet-stream'});
      response.end(body);
    } catch {
      response.writeHead(404);
      response.end();
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const origin = `http://127.0.0.1:${server.address().port}`;
  return {origin, requested, close: () => new Promise((resolve) => server.close(resolve))};
}

// Chromium as a test runs it: no profile of its own, nothing of Google's reached.
export async function launch(options = {}) {
  const args = ['--disable-gpu', '--disable-quic', '--no-first-run',
                '--disable-background-networking', '--disable-component-update',
                '--disable-sync', '--disable-dev-shm-usage'];
  if (process.getuid && process.getuid() === 0) {
    args.push('--no-sandbox');
  }
  return chromium.launch({
    executablePath: process.env.QUARVANE_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args,
    ...options,
  });
}

// A page of the served site, its quarvane module loaded; every request it makes is
// kept in `requests`.
export async function openPage(browser, origin, {locale = 'en-US'} = {}) {
  const context = await browser.newContext({locale});
  const page = await context.newPage();
  const requests = [];
  page.on('request', (request) => requests.push(request.url()));
  context.on('request', (request) => requests.push(request.url()));
  const messages = [];
  page.on('console', (message) => messages.push(message.text()));
  page.on('pageerror', (error) => messages.push(String(error)));
  await page.goto(`${origin}/`);
  await page.waitForFunction(() => document.querySelector('[data-text="privacy"]') &&
                                   document.documentElement.dataset.ready === 'yes');
  return {context, page, requests, messages};
}

// Puts `files` ({name: bytes}) and `folders` (names) into a folder of the page's
// private file system, made anew.
export async function plant(page, folder, files, folders = []) {
  const encoded = Object.entries(files).map(([name, bytes]) => [name,
                                                                Buffer.from(bytes).toString('base64')]);
  await page.evaluate(async ({folder, encoded, folders}) => {
    const root = await navigator.storage.getDirectory();
    await root.removeEntry(folder, {recursive: true}).catch(() => {});
    const made = await root.getDirectoryHandle(folder, {create: true});
    for (const [name, base64] of encoded) {
      const handle = await made.getFileHandle(name, {create: true});
      const writable = await handle.createWritable();
      await writable.write(Uint8Array.from(atob(base64), (c) => c.charCodeAt(0)));
      await writable.close();
    }
    for (const name of folders) {
      await made.getDirectoryHandle(name, {create: true});
    }
  }, {folder, encoded, folders});
}

// The files of a folder of the page's private file system, as {name: bytes}.
export async function readBack(page, folder) {
  const encoded = await page.evaluate(async (folder) => {
    const root = await navigator.storage.getDirectory();
    const found = {};
    for await (const handle of (await root.getDirectoryHandle(folder)).values()) {
      if (handle.kind === 'file') {
        const bytes = new Uint8Array(await (await handle.getFile()).arrayBuffer());
        let text = '';
        for (const byte of bytes) {
          text += String.fromCharCode(byte);
        }
        found[handle.name] = btoa(text);
      }
    }
    return found;
  }, folder);
  return Object.fromEntries(Object.entries(encoded).map(([name, base64]) =>
    [name, Buffer.from(base64, 'base64')]));
}

// quarvane.run over a folder of the private file system, without its callbacks.
export function runIn(page, folder, options = {}) {
  return page.evaluate(async ({folder, options}) => {
    const quarvane = await import('./quarvane.js');
    const root = await navigator.storage.getDirectory();
    const result = await quarvane.run(await root.getDirectoryHandle(folder), options);
    delete result.written;
    return result;
  }, {folder, options});
}

// The folder picker gives a folder of the private file system, as a user's pick would
// give a folder of the disk: the page cannot tell them apart.
export function pickerGives(page, folder) {
  return page.evaluate((folder) => {
    window.showDirectoryPicker = async () =>
      (await navigator.storage.getDirectory()).getDirectoryHandle(folder);
  }, folder);
}

// The lines of the page's Messages log once its run has ended.
export async function logAfterRun(page) {
  await page.waitForFunction(() => !document.getElementById('chooseFolder').disabled &&
                                   document.getElementById('log').value.length > 0);
  return page.evaluate(() => document.getElementById('log').value.split('\n')
                                                          .filter((line) => line !== ''));
}

// What every test file sets up once: the server, the browser and a scratch folder,
// in the object returned as they come.
export function setUp() {
  const shared = {};
  before(async () => {
    assert.ok(ready(), 'build the native programs first: bash tools/build.sh');
    shared.server = await serve();
    shared.browser = await launch();
    shared.work = scratch();
  });
  after(async () => {
    await shared.browser?.close();
    await shared.server?.close();
    shared.work?.remove();
  });
  return shared;
}

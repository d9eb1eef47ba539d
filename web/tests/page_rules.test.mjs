// What the page promises beyond a run: it reaches nothing but its own files, under a
// policy that allows no other script; it weighs little; a screen reader finds every
// control by its name; and a folder of 100,000 entries leaves it awake.
import assert from 'node:assert/strict';
import {readFileSync} from 'node:fs';
import {join} from 'node:path';
import {test} from 'node:test';
import {gzipSync} from 'node:zlib';

import {corpusAndKinds, filesOf, kinds} from './fixtures.mjs';
import {logAfterRun, openPage, pageFolder, pickerGives, plant, setUp} from './harness.mjs';

const shared = setUp();

test('no request leaves the page, and its policy blocks any other script', async () => {
  const made = join(shared.work.folder, 'calc');
  corpusAndKinds(made);
  const {page, context, requests} = await openPage(shared.browser, shared.server.origin);
  await plant(page, 'calc', filesOf(made), ['folder.8xp']);
  await pickerGives(page, 'calc');
  await page.click('#chooseFolder');
  await logAfterRun(page);
  assert.ok(requests.length > 0);
  for (const url of requests) {
    assert.equal(new URL(url).origin, shared.server.origin, url);
  }
  assert.equal(await page.getAttribute('meta[http-equiv="Content-Security-Policy"]', 'content'),
               "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'");
  // An inline script and a request elsewhere are refused, and said to be.
  const refused = await page.evaluate(async () => {
    const seen = [];
    document.addEventListener('securitypolicyviolation',
                              (event) => seen.push(event.effectiveDirective));
    const script = document.createElement('script');
    script.textContent = 'window.inlineRan = true;';
    document.body.append(script);
    const fetched = await fetch('http://127.0.0.2:9/').then(() => 'fetched', () => 'refused');
    await new Promise((resolve) => setTimeout(resolve, 0));
    return {ran: window.inlineRan === true, fetched, seen};
  });
  assert.deepEqual(refused, {ran: false, fetched: 'refused',
                             seen: ['script-src-elem', 'connect-src']});
  await context.close();
});

// Everything the page loads, compressed as a static host serves it.
test('the page weighs at most 500 KB compressed', async () => {
  const {context} = await openPage(shared.browser, shared.server.origin);
  await context.close();
  const loaded = [...new Set(shared.server.requested)].filter((path) => path !== '/favicon.ico');
  let total = 0;
  for (const path of loaded) {
    total += gzipSync(readFileSync(join(pageFolder, path)), {level: 9}).length;
  }
  assert.ok(loaded.includes('/quarvane-core.wasm'), loaded.join(' '));
  assert.ok(total <= 500 * 1024, `${total} bytes`);
});

// Chromium's own accessibility tree names each control as a screen reader reads it;
// one live region tells the run's end; the system's dark setting is followed.
test('every control has its role and name in the accessibility tree', async () => {
  const {page, context} = await openPage(shared.browser, shared.server.origin);
  const session = await context.newCDPSession(page);
  const {nodes} = await session.send('Accessibility.getFullAXTree');
  const named = new Set(nodes.filter((node) => !node.ignored).map((node) =>
    `${node.role?.value}: ${node.name?.value ?? ''}`));
  for (const expected of ['button: Choose folder...', 'button: Choose files...',
                          'checkbox: Confirm changes', 'checkbox: Verbose output',
                          'combobox: Language', 'textbox: Messages', 'status: ',
                          'heading: Quarvane']) {
    assert.ok(named.has(expected), `${expected} in ${[...named].join(' | ')}`);
  }
  // One live region, the status line: the log's lines are never read out one by one.
  assert.deepEqual(await page.$$eval('[aria-live], [role="status"], [role="log"], [role="alert"]',
                                     (found) => found.map((element) => element.id)),
                   ['status']);
  // The system's dark setting darkens the page.
  await page.emulateMedia({colorScheme: 'dark'});
  assert.equal(await page.$eval('body', (body) => getComputedStyle(body).backgroundColor),
               'rgb(22, 22, 22)');
  await context.close();
});

// The run goes on in the worker: the page answers while it runs, and Stop ends it
// before its next file.
test('a folder of 100,000 entries leaves the page awake, and Stop ends its run',
     async () => {
  const made = join(shared.work.folder, 'many');
  kinds(made);
  const sound = filesOf(made)['SOUND.8xp'];
  const {page, context} = await openPage(shared.browser, shared.server.origin);
  await page.evaluate(async (bytes) => {
    const quarvane = await import('./quarvane.js');
    const program = new Uint8Array(bytes);
    const files = [];
    for (let i = 0; i < 100000; ++i) {
      const name = `P${String(i).padStart(6, '0')}.8xp`;
      files.push({path: name, file: new File([program], name)});
    }
    window.progress = {done: 0, found: 0};
    window.run = quarvane.runFiles(files, {onProgress: (now) => { window.progress = now; }});
  }, [...sound]);
  await page.waitForFunction(() => window.progress.done > 0);
  // The page's own thread answers a question meanwhile, the run still under way.
  const meanwhile = await page.evaluate(() => ({...window.progress}));
  assert.equal(meanwhile.found, 100000);
  assert.ok(meanwhile.done < meanwhile.found);
  await page.evaluate(async () => (await import('./quarvane.js')).stop());
  const result = await page.evaluate(async () => {
    const run = await window.run;
    return {lines: run.lines.slice(-1), summary: run.events.at(-1), status: run.status};
  });
  const checked = result.summary.counts.files;
  assert.ok(checked < 100000);
  assert.equal(checked, result.summary.counts.sound);
  assert.deepEqual(result.lines, [`Stopped: ${100000 - checked} files were not checked.`]);
  assert.equal(result.summary.stopped, 'close');
  assert.equal(result.status, 2);
  await context.close();
});

// A run that takes more than a moment shows a bar of the files done of those found,
// and the page's Stop button ends it.
test('a long run shows its progress, and its Stop button ends it', async () => {
  const made = join(shared.work.folder, 'long');
  kinds(made);
  const sound = filesOf(made)['SOUND.8xp'];
  const {page, context} = await openPage(shared.browser, shared.server.origin);
  await page.evaluate((bytes) => {
    const program = new Uint8Array(bytes);
    const dropped = new DataTransfer();
    for (let i = 0; i < 20000; ++i) {
      dropped.items.add(new File([program], `P${String(i).padStart(5, '0')}.8xp`));
    }
    document.body.dispatchEvent(new DragEvent('drop', {dataTransfer: dropped, bubbles: true,
                                                       cancelable: true}));
  }, [...sound]);
  await page.waitForFunction(() => {
    const bar = document.getElementById('progress');
    return !bar.hidden && bar.value > 0;
  });
  const shown = await page.evaluate(() => ({
    max: document.getElementById('progress').max,
    text: document.getElementById('progressText').textContent,
  }));
  assert.equal(shown.max, 20000);
  assert.match(shown.text, /^Files checked: [1-9][0-9]* of 20000$/);
  await page.click('#stop');
  const lines = await logAfterRun(page);
  const notChecked = Number(/^Stopped: ([0-9]+) files were not checked\.$/.exec(lines.at(-1))[1]);
  assert.ok(notChecked > 0 && notChecked < 20000);
  assert.equal(await page.isVisible('#progress'), false);
  await context.close();
});

// Once loaded, the page's files are kept: with the network off it loads and runs.
test('the page works with the network off once it was loaded', async () => {
  const made = join(shared.work.folder, 'offline');
  kinds(made);
  const {page, context} = await openPage(shared.browser, shared.server.origin);
  await page.evaluate(async () => {
    await navigator.serviceWorker.ready;
    await (await import('./quarvane.js')).texts('fr');  // the worker's files, fetched
  });
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null);
  await page.reload();
  await page.waitForFunction(() => document.documentElement.dataset.ready === 'yes');
  await context.setOffline(true);
  await page.reload();
  await page.waitForFunction(() => document.documentElement.dataset.ready === 'yes');
  await plant(page, 'calc', filesOf(made), ['folder.8xp']);
  await pickerGives(page, 'calc');
  await page.click('#chooseFolder');
  const lines = await logAfterRun(page);
  assert.equal(lines.at(-1), 'Finished.');
  await context.close();
});

// The download path, where the browser cannot write a folder in place: files chosen
// or a folder chosen are read, and the repaired ones come back as one download.
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import {cpSync, mkdirSync, readFileSync, utimesSync, writeFileSync} from 'node:fs';
import {join} from 'node:path';
import {test} from 'node:test';
import {unzipSync} from 'fflate';

import {console_, filesOf, json, maker} from './fixtures.mjs';
import {logAfterRun, openPage, setUp} from './harness.mjs';

const shared = setUp();

// A tree to repair: faulty and sound files at the top and in a folder below.
function tree(name) {
  const top = join(shared.work.folder, name, 'calc');
  mkdirSync(join(top, 'sub'), {recursive: true});
  execFileSync(maker, [join(top, 'A.8xp'), '--bad-checksum']);
  execFileSync(maker, [join(top, 'B.8xp')]);
  execFileSync(maker, [join(top, 'sub', 'C.8XP'), '--bad-header']);
  writeFileSync(join(top, 'notes.txt'), 'not a program');
  return top;
}

async function downloaded(page) {
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#download')]);
  const path = join(shared.work.folder, `download-${Date.now()}`);
  await download.saveAs(path);
  return {name: download.suggestedFilename(), bytes: readFileSync(path)};
}

test('a folder chosen without the in-place API: one ZIP of the repaired files', async () => {
  const top = tree('folder');
  const parent = join(shared.work.folder, 'folder-cli');
  cpSync(top, join(parent, 'calc'), {recursive: true});
  const expectedLines = console_(parent, ['--recursive', 'calc/']);

  const {page, context} = await openPage(shared.browser, shared.server.origin);
  await page.setInputFiles('#folderInput', top);
  assert.deepEqual(await logAfterRun(page), expectedLines);
  assert.match(await page.textContent('#status'),
               /Finished\. Repaired: calc\/A\.8xp, calc\/sub\/C\.8XP$/);
  const {name, bytes} = await downloaded(page);
  assert.equal(name, 'quarvane-repaired.zip');
  const zip = unzipSync(new Uint8Array(bytes));
  assert.deepEqual(Object.keys(zip).sort(), ['calc/A.8xp', 'calc/sub/C.8XP']);
  assert.deepEqual(Buffer.from(zip['calc/A.8xp']), readFileSync(join(parent, 'calc/A.8xp')));
  assert.deepEqual(Buffer.from(zip['calc/sub/C.8XP']),
                   readFileSync(join(parent, 'calc/sub/C.8XP')));
  await context.close();
});

test('files chosen one by one: the one repaired comes back alone, under its name',
     async () => {
  const top = tree('files');
  const parent = join(shared.work.folder, 'files-cli');
  cpSync(top, join(parent, 'calc'), {recursive: true});
  const {page, context} = await openPage(shared.browser, shared.server.origin);
  await page.setInputFiles('#filesInput', [join(top, 'A.8xp'), join(top, 'B.8xp')]);
  const lines = await logAfterRun(page);
  assert.equal(lines[0], 'Processing files: *.8xp');
  assert.ok(lines.includes('File has been corrected.'));
  const {name, bytes} = await downloaded(page);
  assert.equal(name, 'A.8xp');
  console_(parent, ['calc/']);
  assert.deepEqual(bytes, readFileSync(join(parent, 'calc/A.8xp')));
  await context.close();
});

// A file that can no longer be read (changed on the disk since it was chosen, which
// the browser refuses to read) gives the browser's description, and the run goes on
// to the next file; nothing is offered.
test('a file that cannot be read says so, and the others are checked', async () => {
  const top = tree('unreadable');
  const {page, context} = await openPage(shared.browser, shared.server.origin);
  await page.evaluate(() => {
    const input = document.createElement('input');
    input.type = 'file';
    input.multiple = true;
    input.id = 'held';
    document.body.append(input);
  });
  await page.setInputFiles('#held', [join(top, 'A.8xp'), join(top, 'B.8xp')]);
  const bytes = readFileSync(join(top, 'A.8xp'));
  writeFileSync(join(top, 'A.8xp'), bytes.reverse());
  utimesSync(join(top, 'A.8xp'), 1, 1);
  const result = await page.evaluate(async () => {
    const quarvane = await import('./quarvane.js');
    const files = [...document.getElementById('held').files].map((file) => ({path: file.name,
                                                                              file}));
    const run = await quarvane.runFiles(files, {});
    return {events: run.events, errors: run.errors, written: run.written.length};
  });
  const files = result.events.filter((event) => event.type === 'file');
  assert.deepEqual(files.map((file) => [file.path, file.outcome]),
                   [['A.8xp', 'failed'], ['B.8xp', 'sound']]);
  assert.ok(files[0].error.length > 0);
  // Its kind by the browser's name for it (NotReadableError); the browser gives no code.
  assert.deepEqual([files[0].error_kind, files[0].errno], ['io', null]);
  assert.deepEqual(result.errors, [`An error occurred: ${files[0].error}\nA.8xp`]);
  assert.equal(result.written, 0);
  await context.close();
});

test('files dropped onto the page are checked and offered back', async () => {
  const top = tree('dropped');
  const {page, context} = await openPage(shared.browser, shared.server.origin);
  const bytes = [...readFileSync(join(top, 'A.8xp'))];
  await page.evaluate((bytes) => {
    const dropped = new DataTransfer();
    dropped.items.add(new File([new Uint8Array(bytes)], 'A.8xp'));
    document.body.dispatchEvent(new DragEvent('drop', {dataTransfer: dropped, bubbles: true,
                                                       cancelable: true}));
  }, bytes);
  const lines = await logAfterRun(page);
  assert.deepEqual(lines.slice(0, 2),
                   ['Processing files: *.8xp', 'File A.8xp has an invalid checksum!']);
  assert.equal(await page.isVisible('#download'), true);
  await context.close();
});

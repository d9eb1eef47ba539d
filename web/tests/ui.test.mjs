// The page as a user works it: the folder picked and run from its button, the
// question answered in its dialog, a file changed while the question waits.
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import {cpSync, mkdirSync} from 'node:fs';
import {join} from 'node:path';
import {test} from 'node:test';

import {console_, filesOf, json, maker} from './fixtures.mjs';
import {logAfterRun, openPage, pickerGives, plant, readBack, runIn, setUp} from './harness.mjs';

const shared = setUp();

// Three files to repair and one sound, named so that they are asked in this order.
function threeFaulty(name) {
  const folder = join(shared.work.folder, name, 'calc');
  mkdirSync(folder, {recursive: true});
  execFileSync(maker, [join(folder, 'A.8xp'), '--bad-checksum']);
  execFileSync(maker, [join(folder, 'B.8xp'), '--bad-header']);
  execFileSync(maker, [join(folder, 'C.8xp'), '--bad-header', '--bad-checksum']);
  execFileSync(maker, [join(folder, 'D.8xp')]);
  return folder;
}

function copyOf(folder, name) {
  const parent = join(shared.work.folder, name);
  cpSync(folder, join(parent, 'calc'), {recursive: true});
  return parent;
}

// Each answer of the dialog means what it means in the window: the page's log, its
// files and its events are the console's for the same answers.
test('Confirm asks for each file; Yes, No and Cancel as quarvane-cli --confirm', async () => {
  const made = threeFaulty('confirm');
  const answers = ['yes', 'no', 'cancel'];
  const typed = 'y\nn\nc\n';
  const textParent = copyOf(made, 'confirm-text');
  const expectedLines = console_(textParent, ['--confirm', 'calc/'], {input: typed});
  const expectedEvents = json(console_(copyOf(made, 'confirm-json'),
                                       ['--json', '--confirm', 'calc/'], {input: typed}));
  const expectedFiles = filesOf(join(textParent, 'calc'));

  const {page, context} = await openPage(shared.browser, shared.server.origin);
  await plant(page, 'calc', filesOf(made));
  await pickerGives(page, 'calc');
  await page.check('#confirm');
  await page.click('#chooseFolder');
  const questions = [];
  for (const answer of answers) {
    await page.waitForSelector('#question[open]');
    questions.push(await page.textContent('#questionText'));
    await page.click(`#${answer}`);
  }
  assert.deepEqual(await logAfterRun(page), expectedLines);
  assert.deepEqual(await readBack(page, 'calc'), expectedFiles);
  assert.deepEqual(questions, ['A', 'B', 'C'].map(
      (name) => `About to make changes to calc/${name}.8xp.  Proceed?`));

  // The same answers given by a script, through the entry point.
  await plant(page, 'calc', filesOf(made));
  const events = await page.evaluate(async (answers) => {
    const quarvane = await import('./quarvane.js');
    const folder = await (await navigator.storage.getDirectory()).getDirectoryHandle('calc');
    const left = [...answers];
    const result = await quarvane.run(folder, {confirm: true, ask: async () => left.shift()});
    return result.events;
  }, answers);
  assert.deepEqual(events, expectedEvents);
  await context.close();
});

// The file is read again just before the write: one that another program changed
// while the question waited is left as that program left it, and the page says so.
test('a file changed between the check and the write is left as it is', async () => {
  const made = threeFaulty('changed');
  const {page, context} = await openPage(shared.browser, shared.server.origin);
  await plant(page, 'calc', filesOf(made));
  await pickerGives(page, 'calc');
  await page.check('#confirm');
  await page.click('#chooseFolder');
  await page.waitForSelector('#question[open]');
  // Another program writes A meanwhile: one byte of its data, the length kept.
  const changed = Buffer.from(filesOf(made)['A.8xp']);
  changed[changed.length - 3] ^= 0xff;
  await page.evaluate(async (bytes) => {
    const folder = await (await navigator.storage.getDirectory()).getDirectoryHandle('calc');
    const writable = await (await folder.getFileHandle('A.8xp')).createWritable();
    await writable.write(new Uint8Array(bytes));
    await writable.close();
  }, [...changed]);
  await page.click('#yes');
  for (let i = 0; i < 2; ++i) {
    await page.waitForSelector('#question[open]');
    await page.click('#no');
  }
  await logAfterRun(page);
  const errors = await page.$$eval('#errors li', (items) => items.map((item) => item.textContent));
  assert.deepEqual(errors, ['An error occurred: The file changed while it was being checked.\n' +
                            'calc/A.8xp']);
  const after = await readBack(page, 'calc');
  assert.deepEqual(after['A.8xp'], changed);
  assert.deepEqual(after['B.8xp'], filesOf(made)['B.8xp']);
  await context.close();
});

// The browser's language chooses the page's: its captions and its log come from the
// same catalogs as the console's, and the menu changes them.
test('the page in French by the browser\'s languages, and German from the menu',
     async () => {
  const made = threeFaulty('french');
  const parent = copyOf(made, 'french-cli');
  const expectedLines = console_(parent, ['--verbose', 'calc/'], {language: 'fr'});
  const {page, context} = await openPage(shared.browser, shared.server.origin, {locale: 'fr-FR'});
  assert.equal(await page.getAttribute('html', 'lang'), 'fr');
  assert.equal(await page.textContent('#chooseFolder'), 'Choisir un dossier...');
  assert.equal(await page.textContent('[data-text="confirm"]'), 'Confirmer les modifications');
  assert.equal(await page.inputValue('#languageMenu'), 'fr');
  await plant(page, 'calc', filesOf(made));
  await pickerGives(page, 'calc');
  await page.check('#verbose');
  await page.click('#chooseFolder');
  assert.deepEqual(await logAfterRun(page), expectedLines);

  await page.selectOption('#languageMenu', 'de');
  await page.waitForFunction(() => document.documentElement.lang === 'de');
  assert.equal(await page.textContent('#chooseFolder'), 'Ordner wählen...');
  assert.equal(await page.textContent('[data-text="verbose"]'), 'Ausführliche Ausgabe');
  await context.close();
});

// Keyboard alone: every control in order, a visible focus, the question answered by
// its keys (Enter is Yes, Escape is Cancel).
test('the page works by keyboard alone, its focus visible', async () => {
  const made = threeFaulty('keyboard');
  const {page, context} = await openPage(shared.browser, shared.server.origin);
  await plant(page, 'calc', filesOf(made));
  await pickerGives(page, 'calc');
  const order = [];
  for (let i = 0; i < 6; ++i) {
    await page.keyboard.press('Tab');
    order.push(await page.evaluate(() => document.activeElement.id));
  }
  assert.deepEqual(order, ['chooseFolder', 'chooseFiles', 'confirm', 'verbose', 'languageMenu',
                           'log']);
  await page.keyboard.press('Shift+Tab');
  await page.keyboard.press('Shift+Tab');
  await page.keyboard.press('Shift+Tab');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'confirm');
  assert.equal(await page.$eval('#confirm', (box) => getComputedStyle(box).outlineStyle),
               'solid');
  await page.keyboard.press('Space');
  await page.keyboard.press('Shift+Tab');
  await page.keyboard.press('Shift+Tab');
  await page.keyboard.press('Enter');  // Choose folder...
  await page.waitForSelector('#question[open]');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'yes');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.getElementById('questionText').textContent
                                           .includes('B.8xp'));
  await page.waitForSelector('#question[open]');
  await page.keyboard.press('Escape');  // Cancel: the run ends, C is not reached
  const lines = await logAfterRun(page);
  assert.equal(lines.filter((line) => line === 'File has been corrected.').length, 1);
  assert.equal(lines.at(-1), 'Stopped: 2 files were not checked.');
  const after = await readBack(page, 'calc');
  assert.notDeepEqual(after['A.8xp'], filesOf(made)['A.8xp']);
  assert.deepEqual(after['B.8xp'], filesOf(made)['B.8xp']);
  assert.deepEqual(after['C.8xp'], filesOf(made)['C.8xp']);
  await context.close();
});

// A file another program holds locked cannot be repaired: the browser's description
// says why, the file stays as it was, and the run goes on with the next.
test('a file that cannot be written says so, and is left as it was', async () => {
  const made = threeFaulty('locked');
  const {page, context} = await openPage(shared.browser, shared.server.origin);
  await plant(page, 'calc', filesOf(made));
  await page.evaluate(() => new Promise((resolve) => {
    window.holder = new Worker('/tests/hold_file.js');
    window.holder.onmessage = resolve;
    window.holder.postMessage({folder: 'calc', name: 'B.8xp'});
  }));
  const result = await runIn(page, 'calc', {language: 'en'});
  const files = result.events.filter((event) => event.type === 'file');
  assert.deepEqual(files.map((file) => [file.path, file.outcome]),
                   [['calc/A.8xp', 'corrected'], ['calc/B.8xp', 'failed'],
                    ['calc/C.8xp', 'corrected'], ['calc/D.8xp', 'sound']]);
  assert.ok(files[1].error.length > 0);
  assert.deepEqual([files[1].error_kind, files[1].errno], ['busy', null]);
  assert.deepEqual(result.errors, [`An error occurred: ${files[1].error}\ncalc/B.8xp`]);
  await page.evaluate(() => window.holder.terminate());
  assert.deepEqual((await readBack(page, 'calc'))['B.8xp'], filesOf(made)['B.8xp']);
  await context.close();
});

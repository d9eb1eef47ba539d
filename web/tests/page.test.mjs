// The web page in headless Chromium: its runs compared with quarvane-cli's over
// copies of the same folders, byte for byte and line for line.
import assert from 'node:assert/strict';
import {cpSync} from 'node:fs';
import {join} from 'node:path';
import {test} from 'node:test';

import {console_, corpusAndKinds, filesOf, json} from './fixtures.mjs';
import {openPage, plant, readBack, runIn, setUp} from './harness.mjs';

const shared = setUp();

// A folder made by `make` as the console leaves it after `args`, with its log, and as
// --json tells the same run.
function consoleRun(name, make, args, options) {
  const made = join(shared.work.folder, `${name}-made`, 'calc');
  make(made);
  const forText = join(shared.work.folder, `${name}-text`);
  const forJson = join(shared.work.folder, `${name}-json`);
  cpSync(made, join(forText, 'calc'), {recursive: true});
  cpSync(made, join(forJson, 'calc'), {recursive: true});
  return {
    made: filesOf(made),
    lines: console_(forText, [...args, 'calc/'], options),
    events: json(console_(forJson, ['--json', ...args, 'calc/'], options)),
    after: filesOf(join(forText, 'calc')),
  };
}

const runs = [
  {name: 'repair', args: [], options: {}},
  {name: 'verbose', args: ['--verbose'], options: {verbose: true}},
  {name: 'check', args: ['--check', '--verbose'], options: {check: true, verbose: true}},
];
for (const {name, args, options} of runs) {
  test(`the corpus and every kind of file: ${name} as quarvane-cli ${args.join(' ')}`,
       async () => {
    const expected = consoleRun(name, corpusAndKinds, args);
    // Every kind is there to be compared, and so are the corpus's wrong checksums.
    const counts = expected.events.at(-1).counts;
    for (const outcome of ['too_short', 'too_large', 'not_a_program', 'sound', 'damaged',
                           options.check ? 'checked_only' : 'corrected']) {
      assert.ok(counts[outcome] > 0, outcome);
    }
    const {page} = await openPage(shared.browser, shared.server.origin);
    await plant(page, 'calc', expected.made, ['folder.8xp']);
    const result = await runIn(page, 'calc', {...options, language: 'en'});
    assert.deepEqual(result.lines, expected.lines);
    assert.deepEqual(result.events, expected.events);
    assert.deepEqual(await readBack(page, 'calc'), expected.after);
    await page.context().close();
  });
}

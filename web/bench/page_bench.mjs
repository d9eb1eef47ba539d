// The web page's speed (a benchmark, not a test): headless Chromium checks N program
// files of 2,000 bytes planted in its private file system (OPFS), against the time the
// page takes just to read them (list, open, read each), and quarvane-cli's warm
// --check of the same files on the disk.
//   node web/bench/page_bench.mjs [N...]      (default 1000 10000)
import {execFileSync} from 'node:child_process';
import {copyFileSync, mkdirSync, readFileSync} from 'node:fs';
import {join} from 'node:path';

import {cli, maker, scratch} from '../tests/fixtures.mjs';
import {launch, serve} from '../tests/harness.mjs';

const counts = process.argv.slice(2).map(Number);
const work = scratch();
const server = await serve();
const browser = await launch();
const page = await (await browser.newContext()).newPage();
await page.goto(`${server.origin}/`);
const program = join(work.folder, 'P.8xp');
execFileSync(maker, [program, '--size=2000']);
const bytes = [...readFileSync(program)];

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
for (const count of counts.length > 0 ? counts : [1000, 10000]) {
  await page.evaluate(async ({count, bytes}) => {
    const root = await navigator.storage.getDirectory();
    await root.removeEntry('bench', {recursive: true}).catch(() => {});
    const folder = await root.getDirectoryHandle('bench', {create: true});
    const data = new Uint8Array(bytes);
    for (let i = 0; i < count; ++i) {
      const writable = await (await folder.getFileHandle(`P${i}.8xp`, {create: true}))
          .createWritable();
      await writable.write(data);
      await writable.close();
    }
  }, {count, bytes});
  const read = [];
  const check = [];
  for (let round = 0; round < 3; ++round) {
    read.push(await page.evaluate(async () => {
      const folder = await (await navigator.storage.getDirectory()).getDirectoryHandle('bench');
      const start = performance.now();
      for await (const handle of folder.values()) {
        await (await handle.getFile()).arrayBuffer();
      }
      return performance.now() - start;
    }));
    check.push(await page.evaluate(async () => {
      const quarvane = await import('./quarvane.js');
      const folder = await (await navigator.storage.getDirectory()).getDirectoryHandle('bench');
      const start = performance.now();
      await quarvane.run(folder, {check: true});
      return performance.now() - start;
    }));
  }
  const disk = join(work.folder, `disk${count}`);
  mkdirSync(disk);
  for (let i = 0; i < count; ++i) {
    copyFileSync(program, join(disk, `P${i}.8xp`));
  }
  const consoleTimes = [];
  for (let round = 0; round < 4; ++round) {
    const start = process.hrtime.bigint();
    execFileSync(cli, ['--check', `${disk}/`], {stdio: 'ignore'});
    consoleTimes.push(Number(process.hrtime.bigint() - start) / 1e6);
  }
  const [r, c, k] = [median(read), median(check), median(consoleTimes.slice(1))];
  console.log(`${count} files: read ${(r / 1000).toFixed(2)} s, check ${(c / 1000).toFixed(2)} s` +
              ` (${(c / r).toFixed(2)} x the read), console --check ${(k / 1000).toFixed(3)} s` +
              ` (page ${(c / k).toFixed(0)} x)`);
}
await browser.close();
await server.close();
work.remove();

// The program files the web page's tests plant, and the console program that each
// result is compared with: the native build's quarvane-cli and make_program_file
// (bash tools/build.sh), and the real programs of the shared corpus.
import {execFileSync} from 'node:child_process';
import {cpSync, existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync,
        writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';

const repo = new URL('../../', import.meta.url).pathname;
export const cli = process.env.QUARVANE_CLI || join(repo, 'build/cli/quarvane-cli');
export const maker = process.env.QUARVANE_MAKE_PROGRAM_FILE ||
              join(repo, 'build/tests/support/make_program_file');
export const corpus = process.env.QUARVANE_CORPUS_DIR || join(repo, '../shared/corpus');

export function scratch() {
  const folder = mkdtempSync(join(tmpdir(), 'quarvane-web-'));
  return {folder, remove: () => rmSync(folder, {recursive: true, force: true})};
}

function made(path, ...options) {
  execFileSync(maker, [path, ...options]);
  return readFileSync(path);
}

// One file of each kind a folder holds, by name: what the run must find and leave.
export function kinds(folder) {
  mkdirSync(folder, {recursive: true});
  const at = (name) => join(folder, name);
  made(at('SOUND.8xp'));
  made(at('HEADER.8xp'), '--bad-header');
  made(at('SUM.8xp'), '--bad-checksum');
  made(at('BOTH.8XP'), '--bad-header', '--bad-checksum');
  made(at('BIG.8xp'), '--bad-checksum', '--size=20000');
  // One byte more than its header says: damaged, and left as it is.
  writeFileSync(at('DAMAGED.8xp'), Buffer.concat([made(at('DAMAGED.8xp'), '--bad-header'),
                                                  Buffer.from([0])]));
  made(at('APPVAR.8xp'), '--type=21');
  writeFileSync(at('SHORT.8xp'), Buffer.from('**TI83F*\x1a\x0a'));
  writeFileSync(at('LARGE.8xp'), Buffer.alloc(70000, 0x3f));
  made(at('.HIDDEN.8xp'), '--bad-checksum');
  made(at('notes.txt'), '--bad-checksum');
  mkdirSync(at('folder.8xp'));
}

// The corpus's program files (a name once each) and the kinds, in one folder.
export function corpusAndKinds(folder) {
  kinds(folder);
  for (const name of readdirSync(corpus).filter((name) => name.endsWith('.8xp'))) {
    cpSync(join(corpus, name), join(folder, name));
  }
}

// The files of a folder as {name: bytes}, folders left out.
export function filesOf(folder) {
  const files = {};
  for (const entry of readdirSync(folder, {withFileTypes: true})) {
    if (entry.isFile()) {
      files[entry.name] = readFileSync(join(folder, entry.name));
    }
  }
  return files;
}

// quarvane-cli run in `parent` over `folder/`, its output's lines; it exits 0, 1 or 2.
export function console_(parent, args, {input = '', language = ''} = {}) {
  const env = {...process.env, LC_ALL: 'C.UTF-8'};
  delete env.LANGUAGE;
  if (language) {
    env.LANGUAGE = language;
  }
  let stdout;
  try {
    stdout = execFileSync(cli, args, {cwd: parent, env, input, stdio: ['pipe', 'pipe', 'pipe']});
  } catch (failure) {
    if (failure.status !== 1 && failure.status !== 2) {
      throw failure;
    }
    stdout = failure.stdout;
  }
  return stdout.toString('utf8').split('\n').filter((line) => line !== '');
}

export const json = (lines) => lines.map((line) => JSON.parse(line));
export const ready = () => existsSync(cli) && existsSync(maker);

// The JavaScript entry point of the web page, for the page itself, its tests and
// anyone who embeds it:
//   await quarvane.run(directoryHandle, {check, confirm, verbose, language, ask, ...})
//   await quarvane.runFiles([{path, file}], {...})
//   quarvane.version
// Each run resolves to {lines, events, errors, status, written}: the log's lines, the
// objects quarvane-cli --json prints for the same run, the error boxes' texts, the
// console's exit status for the run, and (runFiles) the files repaired, as
// {path, blob}. The run itself is the C++ one, in a worker (worker.js).

const here = new URL('.', import.meta.url);
let worker = null;
let current = null; // the run under way: its options and what it has gathered

function workerOf() {
  if (!worker) {
    worker = new Worker(new URL('worker.js', here));
    worker.onmessage = (event) => receive(event.data);
  }
  return worker;
}

const requests = new Map(); // type -> resolve, for the messages that answer one
function request(message) {
  return new Promise((resolve) => {
    requests.set(message.type, resolve);
    workerOf().postMessage(message);
  });
}

function receive(message) {
  if (requests.has(message.type)) {
    const resolve = requests.get(message.type);
    requests.delete(message.type);
    resolve(message);
    return;
  }
  const run = current;
  if (!run) {
    return;
  }
  if (message.type === 'batch') {
    const lines = [];
    for (const item of message.items) {
      if ('line' in item) {
        run.lines.push(item.line);
        lines.push(item.line);
      } else if ('event' in item) {
        const object = JSON.parse(item.event);
        run.events.push(object);
        if (object.type === 'file') {
          run.done += 1;
        }
      } else if ('error' in item) {
        run.errors.push(item.error);
        run.options.onError?.(item.error);
      } else if ('found' in item) {
        run.found += item.found;
      }
    }
    if (lines.length > 0) {
      run.options.onLines?.(lines);
    }
    run.options.onProgress?.({done: run.done, found: run.found});
  } else if (message.type === 'ask') {
    const ask = run.options.ask || (async () => 'cancel');
    Promise.resolve(ask(message.question, message.path))
        .then((answer) => answer, () => 'cancel')
        .then((answer) => workerOf().postMessage({type: 'answer', answer}));
  } else if (message.type === 'done' || message.type === 'failed') {
    current = null;
    if (message.type === 'failed') {
      run.reject(new Error(message.message));
      return;
    }
    run.resolve({lines: run.lines, events: run.events, errors: run.errors,
                 status: message.status, written: message.written});
  }
}

// The browser's own first choice among the page's languages, or English.
export const languages = ['en', 'fr', 'de'];
export function browserLanguage(preferred = navigator.languages || [navigator.language]) {
  for (const tag of preferred) {
    const primary = String(tag).toLowerCase().split('-')[0];
    if (languages.includes(primary)) {
      return primary;
    }
  }
  return 'en';
}

function start(message, options) {
  if (current) {
    return Promise.reject(new Error('a run is under way'));
  }
  return new Promise((resolve, reject) => {
    current = {options, resolve, reject, lines: [], events: [], errors: [], done: 0, found: 0};
    const language = options.language ?? browserLanguage();
    workerOf().postMessage({
      type: 'run',
      check: !!options.check,
      confirm: !!options.confirm,
      verbose: !!options.verbose,
      recursive: !!options.recursive,
      language: language === 'en' ? '' : language,
      ...message,
    });
  });
}

// A folder handle: the picker's, or the page's private folder
// (navigator.storage.getDirectory()); the log names its files by the folder's name.
export function run(directoryHandle, options = {}) {
  return start({handle: directoryHandle, name: directoryHandle.name}, options);
}

// Files chosen or dropped, {path, file} with paths as the browser gives them: when all
// lie in one folder ("calc/A.8XP"), that folder is the run's, by its name; loose files
// are named by themselves.
export function runFiles(files, options = {}) {
  const first = (path) => path.split('/')[0];
  const oneFolder = files.length > 0 && files.every(({path}) => path.includes('/') &&
                                                    first(path) === first(files[0].path));
  const name = oneFolder ? first(files[0].path) : '';
  const inside = files.map(({path, file}) => ({
    path: oneFolder ? path.slice(name.length + 1) : path, file}));
  return start({files: inside, name}, {recursive: true, ...options}).then((result) => ({
    ...result,
    written: result.written.map(({path, blob}) => ({path: name ? `${name}/${path}` : path,
                                                    blob})),
  }));
}

export function stop() {
  if (current) {
    workerOf().postMessage({type: 'stop'});
  }
}

export const version = '@QUARVANE_VERSION_TEXT@';

// The page's captions in a language.
export async function texts(language) {
  return (await request({type: 'texts', language: language === 'en' ? '' : language})).texts;
}

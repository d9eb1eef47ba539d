// The page: it picks the files, shows the run's lines, asks the question, and offers
// the repaired files of the download path. Everything else is the run's (quarvane.js).
import * as quarvane from './quarvane.js';
import {zipSync} from './fflate.js';

const $ = (id) => document.getElementById(id);
const log = $('log');
const status = $('status');
const inPlace = typeof window.showDirectoryPicker === 'function';
let texts = {};
let language = quarvane.browserLanguage();

function fill(text, values) {
  return text.replace(/\{(\w+)\}/g, (whole, name) => (name in values ? values[name] : whole));
}

async function useLanguage(chosen) {
  language = chosen;
  texts = await quarvane.texts(chosen);
  document.documentElement.lang = chosen;
  for (const element of document.querySelectorAll('[data-text]')) {
    const text = texts[element.dataset.text];
    if (text) {
      element.textContent = text;
    }
  }
  $('languageMenu').value = chosen;
}

// The log as the window's: lines appended as they come, the newest in view. The
// screen reader hears the run's end in the status line, never every line.
function clearLog() {
  log.value = '';
  status.textContent = '';
  $('errors').replaceChildren();
  $('errorsBox').hidden = true;
  $('download').hidden = true;
}
function addLines(lines) {
  log.value += lines.join('\n') + '\n';
  log.scrollTop = log.scrollHeight;
}
function addError(text) {
  const item = document.createElement('li');
  item.textContent = text;
  $('errors').append(item);
  $('errorsBox').hidden = false;
}

// The question box: Yes, No and Cancel, Yes the default; Escape is Cancel.
function ask(question) {
  const dialog = $('question');
  $('questionText').textContent = question;
  return new Promise((resolve) => {
    const answer = (value) => () => {
      dialog.close();
      resolve(value);
    };
    const buttons = {yes: answer('yes'), no: answer('no'), cancel: answer('cancel')};
    for (const [id, handler] of Object.entries(buttons)) {
      $(id).onclick = handler;
    }
    dialog.oncancel = (event) => {
      event.preventDefault();
      buttons.cancel();
    };
    dialog.showModal();
    $('yes').focus();
  });
}

// A progress bar once a run takes longer than a moment.
function progressShower() {
  const bar = $('progress');
  const text = $('progressText');
  const startedAt = performance.now();
  return {
    update({done, found}) {
      if (performance.now() - startedAt < 500 || found === 0) {
        return;
      }
      bar.hidden = text.hidden = false;
      bar.max = found;
      bar.value = done;
      text.textContent = fill(texts.progress || '', {done, found});
    },
    end() {
      bar.hidden = text.hidden = true;
    },
  };
}

function busy(running) {
  for (const id of ['chooseFolder', 'chooseFiles', 'confirm', 'verbose', 'languageMenu']) {
    $(id).disabled = running;
  }
  $('stop').hidden = !running;
}

async function runWith(start) {
  clearLog();
  busy(true);
  const progress = progressShower();
  try {
    const result = await start({
      confirm: $('confirm').checked,
      verbose: $('verbose').checked,
      language,
      ask,
      onLines: addLines,
      onError: addError,
      onProgress: progress.update,
    });
    status.textContent = result.lines.slice(-1)[0] || '';
    return result;
  } catch (error) {
    addError(String(error.message || error));
    return null;
  } finally {
    progress.end();
    busy(false);
  }
}

function saveAs(blob, name) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(blob);
  link.download = name;
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 60000);
}

// The files of the download path: repaired ones are offered as one download, a ZIP
// under their paths when there are several.
async function runFiles(files) {
  const result = await runWith((options) => quarvane.runFiles(files, options));
  if (!result) {
    return;
  }
  const written = result.written;
  const repaired = written.length === 0 ? texts.noneRepaired
                                       : fill(texts.repaired, {names: written.map((w) => w.path)
                                                                              .join(', ')});
  status.textContent = `${status.textContent} ${repaired}`;
  if (written.length === 0) {
    return;
  }
  const button = $('download');
  button.hidden = false;
  button.onclick = async () => {
    if (written.length === 1) {
      saveAs(written[0].blob, written[0].path.split('/').pop());
      return;
    }
    const entries = {};
    for (const {path, blob} of written) {
      entries[path] = [new Uint8Array(await blob.arrayBuffer()), {level: 0}];
    }
    saveAs(new Blob([zipSync(entries)], {type: 'application/zip'}), 'quarvane-repaired.zip');
  };
  button.focus();
}

$('chooseFolder').addEventListener('click', async () => {
  if (!inPlace) {
    $('folderInput').click();
    return;
  }
  let folder;
  try {
    folder = await window.showDirectoryPicker({mode: 'readwrite'});
  } catch {
    return; // the user closed the picker
  }
  await runWith((options) => quarvane.run(folder, options));
});
$('chooseFiles').addEventListener('click', () => $('filesInput').click());
$('stop').addEventListener('click', () => quarvane.stop());
$('filesInput').addEventListener('change', (event) => {
  const files = [...event.target.files].map((file) => ({path: file.name, file}));
  event.target.value = '';
  if (files.length > 0) {
    runFiles(files);
  }
});
$('folderInput').addEventListener('change', (event) => {
  const files = [...event.target.files].map((file) => ({path: file.webkitRelativePath, file}));
  event.target.value = '';
  if (files.length > 0) {
    runFiles(files);
  }
});

// Dropped files and folders, read whole through the entries the browser gives.
async function filesOf(entry, path, into) {
  if (entry.isFile) {
    const file = await new Promise((resolve, reject) => entry.file(resolve, reject));
    into.push({path: path + entry.name, file});
  } else if (entry.isDirectory) {
    const reader = entry.createReader();
    for (;;) {
      const batch = await new Promise((resolve, reject) => reader.readEntries(resolve, reject));
      if (batch.length === 0) {
        break;
      }
      for (const child of batch) {
        await filesOf(child, `${path}${entry.name}/`, into);
      }
    }
  }
}
document.addEventListener('dragover', (event) => {
  event.preventDefault();
  document.body.classList.add('dropping');
});
document.addEventListener('dragleave', () => document.body.classList.remove('dropping'));
document.addEventListener('drop', async (event) => {
  event.preventDefault();
  document.body.classList.remove('dropping');
  if ($('chooseFiles').disabled) {
    return;
  }
  const entries = [...event.dataTransfer.items].map((item) => item.webkitGetAsEntry?.())
                                               .filter(Boolean);
  const files = [];
  for (const entry of entries) {
    await filesOf(entry, '', files);
  }
  // A drop that gives no entries (one a script made) gives its files.
  if (entries.length === 0) {
    files.push(...[...event.dataTransfer.files].map((file) => ({path: file.name, file})));
  }
  if (files.length > 0) {
    runFiles(files);
  }
});

$('languageMenu').addEventListener('change', (event) => useLanguage(event.target.value));
// Offline once loaded: the service worker keeps the page's files (a secure context
// only, as localhost and any https host are).
if ('serviceWorker' in navigator) {
  navigator.serviceWorker.register('sw.js').catch(() => {});
}
$('copyNote').hidden = !inPlace;
useLanguage(language).then(() => { document.documentElement.dataset.ready = 'yes'; });

// The page's worker: the run (quarvane-core.js, the C++ compiled to WebAssembly) away
// from the page's own thread, so that the page answers while a folder is checked. It
// hands the page the run's lines, events and errors in batches, and asks it the
// question before a write.
importScripts('quarvane-core.js');

let stopping = false;
let answer = null;      // resolves the question waiting for the page's answer
let waiting = [];       // what the page has not been sent yet
let sentAt = 0;

const send = () => {
  if (waiting.length > 0) {
    postMessage({type: 'batch', items: waiting});
    waiting = [];
  }
  sentAt = Date.now();
};

const core = createQuarvaneCore({
  page: {
    line: (text) => waiting.push({line: text}),
    event: (json) => waiting.push({event: json}),
    error: (text) => waiting.push({error: text}),
    found: (count) => waiting.push({found: count}),
    // Between files: a batch goes out every tenth of a second.
    beforeFile() {
      if (Date.now() - sentAt > 100) {
        send();
      }
      return !stopping;
    },
    ask(question, path) {
      send();
      postMessage({type: 'ask', question, path});
      return new Promise((resolve) => { answer = resolve; });
    },
  },
});

const answers = {yes: 0, no: 1, cancel: 2};

async function run(message) {
  const module = await core;
  stopping = false;
  let memory = null;
  let handle = message.handle;
  if (!handle) {
    memory = module.memoryFolder(message.files);
    handle = memory.handle;
  }
  const id = module.browser.hold(handle);
  try {
    const status = await module.ccall(
        'quarvane_run', 'number',
        ['number', 'string', 'number', 'number', 'number', 'string', 'number'],
        [id, message.name, message.check ? 1 : 0, message.confirm ? 1 : 0,
         message.verbose ? 1 : 0, message.language || '', message.recursive ? 1 : 0],
        {async: true});
    send();
    postMessage({type: 'done', status, written: memory ? memory.written() : []});
  } finally {
    module.browser.release(id);
  }
}

onmessage = async (event) => {
  const message = event.data;
  if (message.type === 'run') {
    try {
      await run(message);
    } catch (error) {
      send();
      postMessage({type: 'failed', message: String(error && error.message || error)});
    }
  } else if (message.type === 'answer' && answer) {
    const resolve = answer;
    answer = null;
    resolve(answers[message.answer] ?? answers.cancel);
  } else if (message.type === 'stop') {
    stopping = true;
    if (answer) {
      const resolve = answer;
      answer = null;
      resolve(answers.cancel);
    }
  } else if (message.type === 'texts') {
    const module = await core;
    const texts = module.ccall('quarvane_page_texts', 'string', ['string'], [message.language]);
    postMessage({type: 'texts', texts: JSON.parse(texts)});
  }
};

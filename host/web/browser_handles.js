// The browser's side of the web page's host (web_host.cpp): directory and file handles
// held by number, each call a promise that the C++ waits for. A folder handle is a
// FileSystemDirectoryHandle (a folder the user picked, or the page's private folder)
// or anything that answers as one does (the files the user chose, held in memory).
Module.browser = (() => {
  const held = new Map(); // number -> {folder, parent} or {file handle, ...}
  let next = 1;
  let lastError = '';
  let lastErrorName = '';

  const hold = (entry) => {
    const id = next++;
    held.set(id, entry);
    return id;
  };
  // A failure's description as the browser gives it; its kind is its name.
  const failed = (error) => {
    lastError = (error && (error.message || error.name)) || String(error);
    lastErrorName = (error && error.name) || '';
    return -1;
  };
  const missing = (error) => error && error.name === 'NotFoundError';
  const put = (text) => {
    const size = lengthBytesUTF8(text) + 1;
    const at = _malloc(size);
    stringToUTF8(text, at, size);
    return at;
  };

  return {
    // The run's top folder: its handle, held as number `id`.
    hold: (folder) => hold({folder, parent: null}),
    willRead: (count) => Module.page.found(count),
    error: () => put(lastError),
    errorName: () => put(lastErrorName),
    release: (id) => {
      const entry = held.get(id);
      held.delete(id);
      if (entry && entry.writable) {
        entry.writable.abort().catch(() => {});
      }
    },
    async list(id, text, size) {
      try {
        const parts = [];
        // The files' handles are kept for their opens, which then ask nothing more
        // of the browser (a handle names its file by its path, as a name would).
        const entry = held.get(id);
        entry.files = new Map();
        // A plain loop: emscripten's JavaScript optimizer mangles a for-await.
        const entries = entry.folder.values();
        for (;;) {
          const step = await entries.next();
          if (step.done) {
            break;
          }
          const kind = step.value.kind;
          if (kind === 'file') {
            entry.files.set(step.value.name, step.value);
          }
          parts.push((kind === 'file' ? 'f' : kind === 'directory' ? 'd' : 'o') +
                     step.value.name + '\0');
        }
        const all = parts.join('');
        const bytes = lengthBytesUTF8(all);
        const at = _malloc(bytes + 1);
        stringToUTF8(all, at, bytes + 1);
        HEAPU32[text >> 2] = at;
        HEAPF64[size >> 3] = bytes;
        return 0;
      } catch (error) {
        return failed(error);
      }
    },
    // The folder itself for an empty name.
    async openFolder(id, name) {
      const entry = held.get(id);
      if (name === '') {
        return hold({folder: entry.folder, parent: entry.parent});
      }
      try {
        return hold({folder: await entry.folder.getDirectoryHandle(name), parent: entry});
      } catch (error) {
        if (missing(error)) {
          return -2;
        }
        if (error && error.name === 'TypeMismatchError') {
          return -3;
        }
        return failed(error);
      }
    },
    parent(id) {
      const entry = held.get(id);
      return entry.parent ? hold(entry.parent) : -2;
    },
    // A file read as it is now; one opened for writing is read anew for each length.
    async openFile(id, name, write) {
      try {
        const folder = held.get(id);
        const handle = (folder.files && folder.files.get(name)) ||
                       await folder.folder.getFileHandle(name);
        return hold({handle, file: await handle.getFile(), write: write !== 0, writable: null});
      } catch (error) {
        return failed(error);
      }
    },
    async length(id, size) {
      const entry = held.get(id);
      try {
        if (entry.write) {
          entry.file = await entry.handle.getFile();
        }
        HEAPF64[size >> 3] = entry.file.size;
        return 0;
      } catch (error) {
        return failed(error);
      }
    },
    async read(id, into, size) {
      try {
        const bytes = new Uint8Array(await held.get(id).file.arrayBuffer());
        const got = Math.min(bytes.length, size);
        HEAPU8.set(bytes.subarray(0, got), into);
        return got;
      } catch (error) {
        return failed(error);
      }
    },
    // The browser writes into a copy of the file, which replaces it at the close.
    async write(id, offset, from, size) {
      const entry = held.get(id);
      try {
        if (!entry.writable) {
          entry.writable = await entry.handle.createWritable({keepExistingData: true});
        }
        const bytes = HEAPU8.slice(from, from + size);
        await entry.writable.write({type: 'write', position: offset, data: bytes});
        return size;
      } catch (error) {
        return failed(error);
      }
    },
    // The copy takes the file's place: the write is done, or failed, only now.
    async flush(id) {
      const entry = held.get(id);
      try {
        if (entry.writable) {
          const writable = entry.writable;
          entry.writable = null;
          await writable.close();
        }
        return 0;
      } catch (error) {
        return failed(error);
      }
    },
    async close(id) {
      const entry = held.get(id);
      held.delete(id);
      try {
        if (entry.writable) {
          const writable = entry.writable;
          entry.writable = null;
          await writable.close();
        }
        return 0;
      } catch (error) {
        return failed(error);
      }
    },
  };
})();

// Files the user chose or dropped, as a folder held in memory that answers as a
// directory handle does: `files` are {path, file} with paths inside the folder ("a.8xp",
// "sub/b.8xp"). A file written is kept as a copy, and `written()` gives every file
// whose bytes a run replaced, with its path.
Module.memoryFolder = (files) => {
  const fail = (name) => Promise.reject(new DOMException(name, name));
  const folderOf = (name) => ({kind: 'directory', name, children: new Map()});
  const root = folderOf('');
  // No destructuring in this file: emscripten's JavaScript optimizer mangles it.
  for (const given of files) {
    const file = given.file;
    const parts = given.path.split('/').filter((part) => part !== '');
    let folder = root;
    for (const part of parts.slice(0, -1)) {
      if (!folder.children.has(part)) {
        folder.children.set(part, folderOf(part));
      }
      folder = folder.children.get(part);
    }
    const name = parts[parts.length - 1];
    folder.children.set(name, {kind: 'file', name, path: parts.join('/'), blob: file,
                               written: false});
  }
  const handleOf = (folder) => ({
    kind: 'directory',
    name: folder.name,
    values: () => [...folder.children.values()].map((child) => (
      child.kind === 'file' ? fileHandleOf(child) : handleOf(child))).values(),
    getDirectoryHandle(name) {
      const child = folder.children.get(name);
      return !child ? fail('NotFoundError')
           : child.kind !== 'directory' ? fail('TypeMismatchError')
           : Promise.resolve(handleOf(child));
    },
    getFileHandle(name) {
      const child = folder.children.get(name);
      return !child ? fail('NotFoundError')
           : child.kind !== 'file' ? fail('TypeMismatchError')
           : Promise.resolve(fileHandleOf(child));
    },
  });
  const fileHandleOf = (file) => ({
    kind: 'file',
    name: file.name,
    getFile: () => Promise.resolve(file.blob),
    async createWritable() {
      let copy = new Uint8Array(await file.blob.arrayBuffer());
      return {
        async write(command) {
          const position = command.position;
          const data = command.data;
          if (position + data.length > copy.length) {
            const longer = new Uint8Array(position + data.length);
            longer.set(copy);
            copy = longer;
          }
          copy.set(data, position);
        },
        async close() {
          file.blob = new Blob([copy]);
          file.written = true;
        },
        async abort() {},
      };
    },
  });
  const written = () => {
    const found = [];
    const walk = (folder) => {
      for (const child of folder.children.values()) {
        if (child.kind === 'directory') {
          walk(child);
        } else if (child.written) {
          found.push({path: child.path, blob: child.blob});
        }
      }
    };
    walk(root);
    return found;
  };
  return {handle: handleOf(root), written};
};

// A worker of the tests (served beside the page by the tests' server): it opens a
// file of the private file system for synchronous access, which locks it against
// every other writer until the worker ends.
onmessage = async (event) => {
  const folder = await (await navigator.storage.getDirectory()).getDirectoryHandle(event.data.folder);
  const file = await folder.getFileHandle(event.data.name);
  self.held = await file.createSyncAccessHandle();
  postMessage('held');
};

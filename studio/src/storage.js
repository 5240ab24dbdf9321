// The project kept in IndexedDB: one record a file ({path, text}), written as it is typed,
// so that a reload, a crash or a closed tab loses nothing.
const DB = "quietwick-studio";
const STORE = "files";
const META = "meta"; // the folder on disk the project came from, if any

function open() {
  return new Promise((resolve, reject) => {
    const request = indexedDB.open(DB, 2);
    request.onupgradeneeded = () => {
      const db = request.result;
      if (!db.objectStoreNames.contains(STORE)) db.createObjectStore(STORE, { keyPath: "path" });
      if (!db.objectStoreNames.contains(META)) db.createObjectStore(META);
    };
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
}

export class ProjectStore {
  async ready() {
    this.db = await open();
    return this;
  }
  all() {
    return new Promise((resolve, reject) => {
      const request = this.db.transaction(STORE).objectStore(STORE).getAll();
      request.onsuccess = () => resolve(request.result.sort((a, b) => a.path.localeCompare(b.path)));
      request.onerror = () => reject(request.error);
    });
  }
  // Resolves once the write is durable in the database.
  put(path, text) {
    return new Promise((resolve, reject) => {
      const transaction = this.db.transaction(STORE, "readwrite");
      transaction.objectStore(STORE).put({ path, text });
      transaction.oncomplete = () => resolve();
      transaction.onerror = () => reject(transaction.error);
    });
  }
  getMeta(key) {
    return new Promise((resolve, reject) => {
      const request = this.db.transaction(META).objectStore(META).get(key);
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => reject(request.error);
    });
  }
  setMeta(key, value) {
    return new Promise((resolve, reject) => {
      const transaction = this.db.transaction(META, "readwrite");
      transaction.objectStore(META).put(value, key);
      transaction.oncomplete = () => resolve();
      transaction.onerror = () => reject(transaction.error);
    });
  }
  replaceAll(files) {
    return new Promise((resolve, reject) => {
      const transaction = this.db.transaction(STORE, "readwrite");
      const store = transaction.objectStore(STORE);
      store.clear();
      for (const file of files) store.put({ path: file.path, text: file.text });
      transaction.oncomplete = () => resolve();
      transaction.onerror = () => reject(transaction.error);
    });
  }
}

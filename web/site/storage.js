// The page's saved games in the browser's IndexedDB, safe across tabs. The program works on
// its folder in memory (Emscripten's file system); here each file it commits is stored as a
// record of its own, never by writing back the whole folder, so that a save in one tab never
// removes or replaces what another tab stored. What other tabs stored is brought into memory
// when the program asks, before it lists the folder or looks up a name (web/web_files.h), and
// when another tab says it stored something. page.js makes one with ZoltStorage.connect.
"use strict";

window.ZoltStorage = (() => {
  const DB_NAME = "zolt-files";
  const FILES = "files";  // a file's absolute path -> { bytes, stamp }
  const META = "meta";    // what the store knows of itself
  const COPIED = "idbfs-copied";
  // The store of earlier pages: Emscripten's IDBFS mounted at /zolt, a database named for
  // its mount point whose records are keyed by path, { timestamp, mode, contents }.
  const OLD_DB = "/zolt";
  const OLD_STORE = "FILE_DATA";
  const S_IFMT = 0o170000, S_IFREG = 0o100000;
  // How store() answers the program (web/main.cpp reads the same numbers).
  const STORED = 0, NAME_TAKEN = 1, FAILED = 2;
  const CHANNEL = "zolt-storage";

  const request = (r) => new Promise((resolve, reject) => {
    r.onsuccess = () => resolve(r.result);
    r.onerror = () => reject(r.error);
  });
  // A transaction's end: an error in any of its requests aborts it.
  const finished = (tx) => new Promise((resolve, reject) => {
    tx.oncomplete = () => resolve();
    tx.onabort = () => reject(tx.error ?? new DOMException("the transaction was aborted", "AbortError"));
  });

  // "/zolt/25/./a/../GUN.ZOL" -> "/zolt/25/GUN.ZOL": one key for one file.
  function normalize(path) {
    const parts = [];
    for (const p of path.split("/")) {
      if (p === "" || p === ".") continue;
      if (p === "..") parts.pop(); else parts.push(p);
    }
    return "/" + parts.join("/");
  }

  function openDatabase() {
    return new Promise((resolve, reject) => {
      const r = indexedDB.open(DB_NAME, 1);
      r.onupgradeneeded = () => {
        r.result.createObjectStore(FILES);
        r.result.createObjectStore(META);
      };
      r.onsuccess = () => {
        const db = r.result;
        // A later page that changes the store's layout is not held up by this tab.
        db.onversionchange = () => db.close();
        resolve(db);
      };
      r.onerror = () => reject(r.error);
    });
  }

  // The regular files of the old store, as [path, bytes]; none when there never was one.
  function readOldStore() {
    return new Promise((resolve, reject) => {
      const r = indexedDB.open(OLD_DB);
      // A new database: there was no old store, and none is made now.
      r.onupgradeneeded = () => r.transaction.abort();
      r.onerror = (e) => {
        e.preventDefault();
        if (r.error?.name === "AbortError") resolve([]); else reject(r.error);
      };
      r.onsuccess = () => {
        const db = r.result;
        const files = [];
        if (!db.objectStoreNames.contains(OLD_STORE)) { db.close(); resolve(files); return; }
        const tx = db.transaction(OLD_STORE, "readonly");
        const cursor = tx.objectStore(OLD_STORE).openCursor();
        cursor.onsuccess = () => {
          const c = cursor.result;
          if (!c) return;
          const v = c.value;
          if (v?.contents && (v.mode & S_IFMT) === S_IFREG) files.push([normalize(String(c.key)), new Uint8Array(v.contents)]);
          c.continue();
        };
        tx.oncomplete = () => { db.close(); resolve(files); };
        tx.onabort = () => { db.close(); reject(tx.error); };
      };
    });
  }

  // options: fs() gives Emscripten's FS; report(text) shows a fault on the page; stored(path)
  // is told of every file this tab stored, changed() of files another tab stored.
  function connect({ fs, report, stored, changed }) {
    let db = null;
    // The stamp of every file as this tab last stored or brought it in: a record with another
    // stamp is another tab's later version.
    const known = new Map();
    const tab = Math.random().toString(36).slice(2, 10) + Date.now().toString(36);
    let stamps = 0;
    const record = (bytes) => ({ bytes, stamp: tab + ":" + ++stamps });
    const channel = typeof BroadcastChannel === "function" ? new BroadcastChannel(CHANNEL) : null;

    const absolute = (name) => normalize(name.startsWith("/") ? name : fs().cwd() + "/" + name);
    const exists = (path) => fs().analyzePath(path).exists;
    // Puts bytes under path unless something is stored there.
    const addIfAbsent = (files, path, bytes) => {
      files.count(path).onsuccess = (e) => { if (e.target.result === 0) files.put(record(bytes), path); };
    };

    // Writes a stored file into memory unless it is the version memory has; true when it did.
    function bringIn(path, rec) {
      if (!rec?.bytes || known.get(path) === rec.stamp) return false;
      try {
        const FS = fs();
        FS.mkdirTree(path.slice(0, path.lastIndexOf("/")) || "/");
        FS.writeFile(path, rec.bytes);
        known.set(path, rec.stamp);
        return true;
      } catch {
        return false;  // a folder in memory keeps its name
      }
    }

    // Copies the old store's files once, each only where nothing of its name is stored (a
    // tab of this page may have saved meanwhile); the old store itself is left as it was.
    async function copyOldStore() {
      if (await request(db.transaction(META).objectStore(META).get(COPIED))) return;
      const old = await readOldStore();
      const tx = db.transaction([FILES, META], "readwrite");
      const files = tx.objectStore(FILES), meta = tx.objectStore(META);
      meta.get(COPIED).onsuccess = (e) => {
        if (e.target.result) return;  // another tab copied them first
        for (const [path, bytes] of old) addIfAbsent(files, path, bytes);
        meta.put(Date.now(), COPIED);
      };
      await finished(tx);
    }

    // Everything stored that memory lacks or has in an older version; the number brought in.
    async function pullAll() {
      if (!db) return 0;
      try {
        const tx = db.transaction(FILES, "readonly");
        const store = tx.objectStore(FILES);
        const [keys, values] = await Promise.all([request(store.getAllKeys()), request(store.getAll())]);
        let n = 0;
        keys.forEach((k, i) => { if (bringIn(String(k), values[i])) n++; });
        return n;
      } catch (err) {
        report("The saved games could not be read: " + err);
        return 0;
      }
    }

    const storage = {
      // Opens the store and reads it into memory; the old store's files come over first.
      async open() {
        try {
          db = await openDatabase();
        } catch (err) {
          report("The saved games could not be read: " + err);
          return;
        }
        try {
          await copyOldStore();
        } catch (err) {
          report("The saved games of the earlier page could not be copied: " + err);
        }
        await pullAll();
        if (channel) channel.onmessage = async () => { if (await pullAll()) changed(); };
      },

      pullAll,

      // The one file name (relative to the current directory) as stored, if it is.
      async pull(name) {
        if (!db) return;
        const path = absolute(name);
        try {
          bringIn(path, await request(db.transaction(FILES, "readonly").objectStore(FILES).get(path)));
        } catch (err) {
          report("The saved games could not be read: " + err);
        }
      },

      // Stores bytes as the file name; only_if_new refuses a stored name in the same step.
      // STORED, NAME_TAKEN or FAILED (and the page then says why).
      async store(name, bytes, onlyIfNew) {
        const path = absolute(name);
        if (!db) {
          report("Saving to the browser's storage failed: the storage could not be opened.");
          return FAILED;
        }
        try {
          const rec = record(bytes);
          const tx = db.transaction(FILES, "readwrite", { durability: "strict" });
          const files = tx.objectStore(FILES);
          let taken = false;
          // A put refused in the count's handler would abort the transaction as an uncaught
          // exception; the page says what refused it instead.
          let refused = null;
          if (onlyIfNew) {
            files.count(path).onsuccess = (e) => {
              if (e.target.result > 0) { taken = true; return; }
              try {
                files.put(rec, path);
              } catch (err) {
                refused = err;
                tx.abort();
              }
            };
          } else {
            files.put(rec, path);
          }
          await finished(tx).catch((err) => { throw refused ?? err; });
          if (taken) return NAME_TAKEN;
          known.set(path, rec.stamp);
          channel?.postMessage({ path });
          stored(path);
          return STORED;
        } catch (err) {
          report("Saving to the browser's storage failed: " + err);
          return FAILED;
        }
      },

      // The first time a folder is used, the library's files are stored in it, each only
      // where nothing of its name is, and a hidden mark says it is done. Without the
      // storage they are put in memory for this visit.
      async seed(library, folder) {
        const FS = fs();
        const mark = normalize(folder + "/.seeded");
        if (exists(mark)) return;
        let files;
        try {
          files = FS.readdir(library).filter((n) => FS.isFile(FS.stat(library + "/" + n).mode))
            .map((n) => [normalize(folder + "/" + n), FS.readFile(library + "/" + n)]);
        } catch (err) {
          report("The pattern library could not be read: " + err);
          return;
        }
        files.push([mark, new Uint8Array(0)]);
        if (db) {
          try {
            const tx = db.transaction(FILES, "readwrite");
            const store = tx.objectStore(FILES);
            store.count(mark).onsuccess = (e) => {
              if (e.target.result === 0) for (const [path, bytes] of files) addIfAbsent(store, path, bytes);
            };
            await finished(tx);
            await pullAll();
            return;
          } catch (err) {
            report("The pattern library could not be stored: " + err);
          }
        }
        FS.mkdirTree(folder);
        for (const [path, bytes] of files) if (!exists(path)) FS.writeFile(path, bytes);
      },
    };
    return storage;
  }

  return { connect, STORED, NAME_TAKEN, FAILED };
})();

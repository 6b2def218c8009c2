// web.js: the page's side of the web platform, run before the program starts (emcc --pre-js).
//
// The page that loads the program sets Module.gamefolder ("/vantorel") and Module.thisProgram
// ("/installed/vantorel-setup"). The game folder is kept in IndexedDB (Emscripten's IDBFS): it is
// read in before main runs, and every file the program writes, renames or removes in it is
// written through to IndexedDB as soon as it is closed, in a transaction begun there and then, so
// that a save made while the page is being left is kept too. The page's own data files, unpacked
// under /installed, are read-only: the settings cannot be kept there, and the program copies them
// into the game folder (platform/web/data.cpp).
(function () {
  var game = Module["gamefolder"] || "/vantorel";
  var installed = "/installed";
  var reading = false;  // while the saved files are read in, nothing is written back

  function ingame(path) {
    return typeof path == "string" && path.indexOf(game + "/") == 0;
  }

  // The folders between the game folder and path, outermost first, then path itself.
  function pathsdown(path) {
    var parts = path.slice(game.length + 1).split("/"), paths = [], at = game;
    for (var i = 0; i < parts.length; i++) paths.push(at += "/" + parts[i]);
    return paths;
  }

  function filestore() {
    var db = IDBFS.dbs[game];
    if (!db) return null;
    var transaction = db.transaction([IDBFS.DB_STORE_NAME], "readwrite");
    transaction.onerror = function (event) {
      err("cannot keep the game folder in IndexedDB: " + transaction.error);
      event.preventDefault();
    };
    return transaction.objectStore(IDBFS.DB_STORE_NAME);
  }

  // Commits at once, not when this task ends: a page being left may not see its end.
  function commit(store) {
    if (store.transaction.commit) store.transaction.commit();
  }

  function keep(path) {
    if (reading || !ingame(path)) return;
    var store = filestore();
    if (!store) return;
    pathsdown(path).forEach(function (each) {
      IDBFS.loadLocalEntry(each, function (error, entry) {
        if (!error) store.put(entry, each);
      });
    });
    commit(store);
    if (Module["filekept"]) Module["filekept"](path.slice(game.length + 1));
  }

  function forget(path) {
    if (reading || !ingame(path)) return;
    var store = filestore();
    if (!store) return;
    store.delete(path);
    commit(store);
  }

  // Every change to the game folder goes through these calls of Emscripten's file system, with
  // paths as the program gave them (PATH_FS.resolve makes a relative one absolute).
  function watchfiles() {
    var close = FS.close, rename = FS.rename, unlink = FS.unlink, rmdir = FS.rmdir, mkdir = FS.mkdir;
    var chmod = FS.chmod;
    FS.close = function (stream) {
      var written = (stream.flags & 3) != 0;  // O_WRONLY or O_RDWR
      var path = stream.path;
      close.apply(FS, arguments);
      if (written) keep(path);
    };
    FS.rename = function (from, to) {
      rename.apply(FS, arguments);
      forget(PATH_FS.resolve(from));
      keep(PATH_FS.resolve(to));
    };
    FS.unlink = function (path) {
      unlink.apply(FS, arguments);
      forget(PATH_FS.resolve(path));
    };
    FS.rmdir = function (path) {
      rmdir.apply(FS, arguments);
      forget(PATH_FS.resolve(path));
    };
    FS.mkdir = function (path) {
      var made = mkdir.apply(FS, arguments);
      keep(PATH_FS.resolve(path));
      return made;
    };
    FS.chmod = function (path) {
      chmod.apply(FS, arguments);
      if (typeof path == "string") keep(PATH_FS.resolve(path));
    };
  }

  // Keys the browser numbers otherwise than SDL does: Chromium's minus, equals and semicolon of
  // the main keyboard (Firefox's numbers are the characters' own already).
  function foldkeys() {
    SDL.keyCodes[189] = 45;
    SDL.keyCodes[187] = 61;
    SDL.keyCodes[186] = 59;
  }

  Module["preRun"] = [].concat(Module["preRun"] || [], function () {
    foldkeys();
    FS.mkdir(game, 448);  // 0700
    FS.mount(IDBFS, {}, game);
    addRunDependency("gamefolder");
    reading = true;
    FS.syncfs(true, function (error) {
      reading = false;
      if (error) err("the saved files of " + game + " cannot be read: " + error);
      FS.chmod(game, 448);  // the folder of this player alone, as a game folder must be
      watchfiles();
      removeRunDependency("gamefolder");
    });
  });

  // Emscripten gives the files it unpacks the mode 0777, which would make every data file a
  // program (and no data to copy): they are made read-only data, 0444 in folders of 0555, and
  // the settings cannot be kept beside them.
  function readonly(path) {
    if (FS.isDir(FS.stat(path).mode)) {
      FS.readdir(path).forEach(function (name) {
        if (name != "." && name != "..") readonly(path + "/" + name);
      });
      FS.chmod(path, 365);  // 0555
    } else {
      FS.chmod(path, 292);  // 0444
    }
  }

  var started = Module["onRuntimeInitialized"];
  Module["onRuntimeInitialized"] = function () {
    try {
      readonly(installed);
    } catch (e) {
      err("the page holds no data at " + installed);
    }
    if (started) started();
  };

  // The files of the game folder, for the page's download links and for tests.
  Module["gamefiles"] = function () {
    return FS.readdir(game).filter(function (name) {
      return name != "." && name != ".." && FS.isFile(FS.stat(game + "/" + name).mode);
    });
  };
  Module["readgamefile"] = function (name) {
    return FS.readFile(game + "/" + name);
  };
  // A file put into the game folder (and so kept), as a page that takes a player's upload would.
  Module["writegamefile"] = function (name, bytes) {
    FS.writeFile(game + "/" + name, new Uint8Array(bytes));
  };

  // Leaving the page ends the program as closing its window does: the settings are saved.
  var left = false;
  function leave() {
    if (left) return;
    left = true;
    if (Module["_vantorelleave"]) Module["_vantorelleave"]();
  }
  if (typeof window == "object") {
    window.addEventListener("pagehide", leave);
    window.addEventListener("beforeunload", leave);
    // A page kept in the browser's back-forward cache comes back with its program ended: it starts anew.
    window.addEventListener("pageshow", function (event) {
      if (event.persisted) location.reload();
    });
  }
})();

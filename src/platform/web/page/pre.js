// The page's part of the game: fetches the game's files and the font into
// the file system before the program runs, keeps the player's files in
// IndexedDB, and starts the program at the player's first click, after
// which the browser lets the page sound. document.body.dataset tells a
// watcher where the page is: state is "loading", "ready" (waiting for the
// click), "running" or "ended"; kept counts the writes of the player's
// files that have reached the browser's storage, writes those asked for;
// the backend adds waiting ("input" while the game waits for input alone)
// and box ("open" while a question is up).
var Module = typeof Module !== 'undefined' ? Module : {};
Module.noInitialRun = true;
Module.canvas = document.getElementById('canvas');
Module.velmoraWrites = 0;
Module.velmoraKept = 0;
document.body.dataset.state = 'loading';
document.body.dataset.kept = '0';
document.body.dataset.writes = '0';

(function () {
  var syncing = false, again = false;
  // One write of the player's files to IndexedDB at a time; a write asked
  // for meanwhile runs after it and covers everything up to then.
  function sync() {
    var covered = Module.velmoraWrites;
    syncing = true;
    FS.syncfs(false, function (error) {
      syncing = false;
      if (error) console.error('velmora: the player files were not kept: ' + error);
      else Module.velmoraKept = covered;
      document.body.dataset.kept = String(Module.velmoraKept);
      if (again) { again = false; sync(); }
    });
  }
  Module.velmoraKeep = function () {
    Module.velmoraWrites += 1;
    document.body.dataset.writes = String(Module.velmoraWrites);
    if (syncing) again = true;
    else sync();
  };

  function fetchInto(url, path) {
    return fetch(url).then(function (response) {
      if (!response.ok) throw new Error(url + ': ' + response.status);
      return response.arrayBuffer();
    }).then(function (bytes) {
      FS.writeFile(path, new Uint8Array(bytes));
    });
  }

  Module.preRun = Module.preRun || [];
  Module.preRun.push(function () {
    ENV.XDG_DATA_HOME = '/player';
    ENV.XDG_CONFIG_HOME = '/player/config';
    FS.mkdir('/player');
    FS.mount(IDBFS, {}, '/player');
    FS.mkdir('/game');
    FS.mkdir('/velmora');
    addRunDependency('velmora-files');
    var loaded = new Promise(function (resolve, reject) {
      FS.syncfs(true, function (error) { if (error) reject(error); else resolve(); });
    });
    var fetched = fetch('game/files.txt').then(function (response) {
      if (!response.ok) throw new Error('game/files.txt: ' + response.status);
      return response.text();
    }).then(function (list) {
      var names = list.split('\n').filter(function (name) { return name.length > 0; });
      names.forEach(function (name) {
        var parts = name.split('/');
        for (var i = 1; i < parts.length; ++i) {
          try { FS.mkdir('/game/' + parts.slice(0, i).join('/')); } catch (e) { /* made already */ }
        }
      });
      return Promise.all(names.map(function (name) {
        return fetchInto('game/' + name.split('/').map(encodeURIComponent).join('/'), '/game/' + name);
      }).concat([fetchInto('ipag.ttf', '/velmora/ipag.ttf')]));
    });
    Promise.all([loaded, fetched]).then(function () {
      // Read-only: the player's files go to the data folder, kept above.
      FS.chmod('/game', 365);
      FS.ignorePermissions = false;
      removeRunDependency('velmora-files');
    }, function (error) {
      console.error('velmora: ' + error);
      document.getElementById('start').textContent = 'The game could not be loaded: ' + error;
      document.getElementById('start').hidden = false;
      document.body.dataset.state = 'failed';
    });
  });

  // Touch: a tap is a left click where it touched, a long press or a
  // two-finger tap a right click. The game hears them as the mouse's
  // buttons (SDL's own touch events are switched off).
  var longPressMs = 500, slopPx = 16;
  function press(x, y, button) {
    var at = { clientX: x, clientY: y, button: button, buttons: button === 0 ? 1 : 2, bubbles: true, cancelable: true };
    Module.canvas.dispatchEvent(new MouseEvent('mousemove', at));
    Module.canvas.dispatchEvent(new MouseEvent('mousedown', at));
    Module.canvas.dispatchEvent(new MouseEvent('mouseup', at));
  }
  (function () {
    var touch = null, timer = 0;
    function end() { clearTimeout(timer); touch = null; }
    Module.canvas.addEventListener('touchstart', function (e) {
      e.preventDefault();
      if (e.touches.length >= 2) {
        if (!touch || !touch.done) {
          var first = e.touches[0];
          end();
          press(first.clientX, first.clientY, 2);
          touch = { done: true };
        }
        return;
      }
      var t = e.touches[0];
      touch = { x: t.clientX, y: t.clientY, done: false };
      timer = setTimeout(function () {
        if (!touch || touch.done) return;
        touch.done = true;
        press(touch.x, touch.y, 2);
      }, longPressMs);
    }, { passive: false });
    Module.canvas.addEventListener('touchmove', function (e) {
      e.preventDefault();
      var t = e.touches[0];
      if (touch && !touch.done && t && Math.hypot(t.clientX - touch.x, t.clientY - touch.y) > slopPx) {
        touch.done = true;
        clearTimeout(timer);
      }
    }, { passive: false });
    Module.canvas.addEventListener('touchend', function (e) {
      e.preventDefault();
      if (e.touches.length > 0) return;
      if (touch && !touch.done) press(touch.x, touch.y, 0);
      end();
    }, { passive: false });
    Module.canvas.addEventListener('touchcancel', end);
  })();

  Module.onRuntimeInitialized = function () {
    var start = document.getElementById('start');
    start.hidden = false;
    document.body.dataset.state = 'ready';
    start.addEventListener('click', function () {
      start.hidden = true;
      document.body.dataset.state = 'running';
      Module.canvas.focus();
      callMain([]);
    }, { once: true });
  };
})();

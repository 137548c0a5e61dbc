// Runs the replay's drawing on the lesson media's clock while the replay is
// shown running inside the lesson's index page.
//
// The replay schedules each event with setTimeout, its lesson time less the
// time the replay stood at when it scheduled (`bt`). On the computer's own
// clock the drawing runs ahead of the sound whenever the media plays slower
// than real time: a busy computer, a moment's stall, a slower playback rate.
// Here every such timer is kept until the media reaches the lesson time it
// was meant for, so a stroke is never drawn before the media is at it.
//
// Outside the index page (the replay opened on its own, or by a player
// application), or when the replay stands still, nothing changes.
(function () {
  "use strict";
  var clock = null;
  try {
    if (window.parent !== window && typeof window.parent.lessonMediaMs === "function") {
      clock = window.parent.lessonMediaMs;
    }
  } catch (e) {
    // A parent page of another origin: the computer's clock, as before.
  }
  if (!clock || !/[?&]pause=false(&|$)/.test(window.location.search)) return;

  var nativeSetTimeout = window.setTimeout;
  var nativeClearTimeout = window.clearTimeout;
  var kTick = 10; // ms between looks at the media's clock
  var firstId = 1000000000; // above the ids the browser gives its own timers
  var nextId = firstId;
  var waiting = []; // a binary heap ordered by (due, order)
  var byId = {};
  var ticking = false;

  function mediaMs() {
    var t = Number(clock());
    return isFinite(t) ? t : 0;
  }

  function earlier(a, b) {
    return a.due < b.due || (a.due === b.due && a.id < b.id);
  }

  function push(entry) {
    var i = waiting.length;
    waiting.push(entry);
    while (i > 0) {
      var up = (i - 1) >> 1;
      if (!earlier(waiting[i], waiting[up])) break;
      var t = waiting[i]; waiting[i] = waiting[up]; waiting[up] = t;
      i = up;
    }
  }

  function pop() {
    var top = waiting[0];
    var last = waiting.pop();
    if (waiting.length) {
      waiting[0] = last;
      var i = 0;
      for (;;) {
        var l = 2 * i + 1, r = l + 1, m = i;
        if (l < waiting.length && earlier(waiting[l], waiting[m])) m = l;
        if (r < waiting.length && earlier(waiting[r], waiting[m])) m = r;
        if (m === i) break;
        var t = waiting[i]; waiting[i] = waiting[m]; waiting[m] = t;
        i = m;
      }
    }
    return top;
  }

  function tick() {
    ticking = false;
    var now = mediaMs();
    // Those that come due while these run wait for the next look, as a
    // browser's own timers do.
    var due = [];
    while (waiting.length && waiting[0].due <= now) due.push(pop());
    for (var i = 0; i < due.length; i++) {
      var entry = due[i];
      if (entry.cancelled) continue;
      delete byId[entry.id];
      try {
        entry.run.apply(window, entry.args);
      } catch (error) {
        // Reported as an error of a timer of the browser's would be.
        nativeSetTimeout.call(window, function () { throw error; }, 0);
      }
    }
    wake();
  }

  function wake() {
    if (ticking || !waiting.length) return;
    ticking = true;
    nativeSetTimeout.call(window, tick, kTick);
  }

  window.setTimeout = function (handler, delay) {
    var args = Array.prototype.slice.call(arguments, 2);
    var run = typeof handler === "function" ? handler : function () { (0, eval)(String(handler)); };
    var now = mediaMs();
    var wait = Math.max(0, Number(delay) || 0);
    // The replay's times count from `bt`, where it stands in the lesson; a
    // timer meant for the past runs at once, in the order it was set.
    var from = typeof window.bt === "number" && isFinite(window.bt) ? window.bt : now;
    var entry = { id: nextId++, due: Math.max(now, from + wait), run: run, args: args, cancelled: false };
    byId[entry.id] = entry;
    push(entry);
    wake();
    return entry.id;
  };

  window.clearTimeout = function (id) {
    var entry = byId[id];
    if (entry) {
      entry.cancelled = true;
      delete byId[id];
    } else if (!(id >= firstId)) {
      nativeClearTimeout.call(window, id);
    }
  };
})();

// The running replay's clock: every timer the replay sets is kept until the
// lesson reaches the time it was set for, and timers run in the order of
// those times, however late the browser gets round to them.
//
// The replay schedules each event with setTimeout, its lesson time less the
// time the replay stood at when it scheduled (`bt`). Left to the browser,
// each page's script counts from when it arrived: a script that a busy
// browser runs late draws its strokes late, after the page change that the
// next page's script brings, and they land on the wrong page. Here every
// timer is due at its lesson time on one clock:
// - inside the lesson's index page, the media's (the index's lessonMediaMs),
//   so that a slow or stalled media never has its drawing run ahead;
// - otherwise the time the replay was asked for (jumpTime) plus the time
//   since the browser was asked for the page.
// A timer due in the past runs at once, after those due before it, in the
// order it was set.
//
// The replay's pages carry this script inline; a published folder also loads
// it first, for pages saved before they did. Whichever comes first is the
// clock. A replay that stands still (pause other than "false") is left to
// the browser's own timers.
(function () {
  "use strict";
  if (window.replayClockInstalled) return;
  window.replayClockInstalled = true;

  // A value of the page's address, as the replay's Request reads it.
  function queryValue(name) {
    var address = unescape(String(window.location.href));
    var hash = address.indexOf("#");
    if (hash >= 0) address = address.substring(0, hash);
    var at = address.indexOf("?");
    if (at < 0) return "";
    var pairs = address.substring(at + 1).split("&");
    for (var i = 0; i < pairs.length; i++) {
      var pair = pairs[i].split("=");
      if (pair[0].toUpperCase() == name.toUpperCase()) return pair.length > 1 ? pair[1] : "";
    }
    return "";
  }
  if (queryValue("pause") !== "false") return;

  var host = null;
  try {
    if (window.parent !== window && typeof window.parent.lessonMediaMs === "function") {
      host = window.parent.lessonMediaMs;
    }
  } catch (e) {
    // A parent page of another origin: the page's own clock.
  }
  var asked = Number(queryValue("jumpTime"));
  if (!(asked >= 0)) asked = 0;

  function lessonMs() {
    if (host) {
      var t = Number(host());
      return isFinite(t) ? t : 0;
    }
    // performance.now() counts from when the browser was asked for the page.
    return asked + performance.now();
  }

  var nativeSetTimeout = window.setTimeout;
  var nativeClearTimeout = window.clearTimeout;
  // The media's clock is looked at this often (ms); the page's own clock
  // tells when the next timer is due.
  var kTick = 10;
  var firstId = 1000000000; // above the ids the browser gives its own timers
  var nextId = firstId;
  var waiting = []; // a binary heap ordered by (due, id)
  var byId = {};
  var wakeTimer = null;
  var wakeDue = Infinity;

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
    wakeTimer = null;
    wakeDue = Infinity;
    var now = lessonMs();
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

  // Looks again when the first timer is due (on the media's clock, soon).
  function wake() {
    if (!waiting.length) return;
    var next = waiting[0].due;
    if (wakeTimer !== null && wakeDue <= next) return;
    if (wakeTimer !== null) nativeClearTimeout.call(window, wakeTimer);
    var wait = host ? kTick : Math.max(0, next - lessonMs());
    wakeDue = next;
    wakeTimer = nativeSetTimeout.call(window, tick, wait);
  }

  window.setTimeout = function (handler, delay) {
    var args = Array.prototype.slice.call(arguments, 2);
    var run = typeof handler === "function" ? handler : function () { (0, eval)(String(handler)); };
    var now = lessonMs();
    var wait = Math.max(0, Number(delay) || 0);
    // The replay's times count from `bt`, where it stands in the lesson.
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

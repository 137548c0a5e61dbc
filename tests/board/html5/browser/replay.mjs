// Plays an exported lesson replay in headless Chromium and reports what its
// drawing layer shows over time, for the html5 browser test.
//
//   node replay.mjs CONFIG.json
//
// CONFIG: { "root": folder of the unpacked lesson, "page": "main.php",
//           "query": "jumpTime=0&pause=false", "chromium": "/usr/bin/chromium",
//           "probes": [{"x": 10, "y": 20}], "radius": 3,
//           "duration": 8000, "interval": 100, "timers": false,
//           "untilDrawn": 2, "starve": [{"after": "0.js", "at": 0, "for": 1500}],
//           "inkLog": false, "slow": {"/0.js": 2500} }
// The folder is served on loopback together with our own stand-ins for the
// files a host's web server adds (/h5utils.js, /range.css, the jQuery files).
// Prints one JSON object: { samples: [{ t, probes: [[r, g, b, a]], timers }],
// errors: [text], requests: [{ url, status }] }. With "timers", each sample
// tells when the page first set a timer of each delay ({ "4000": ms }, page
// time): a page that acts on timers of its own acts that long after it set
// them, however slowly it loaded. With "untilDrawn", sampling ends once
// that probe shows ink ("duration" is then only the limit). Each "starve"
// entry keeps the page's main thread busy "for" ms, "at" ms after the page
// asked for the script named "after" (after its start without one), as a
// starved browser would. With "inkLog", the result also holds what was done
// to the drawing layer, in the order done: { t, op: "ink" | "clear" |
// "erase" | "copy", style }, "clear" when the whole layer was cleared; and
// with "starve", when the page was kept busy: "starved": [{ from, to }].
// "slow" holds back the server's answer for the files named, by ms each.
// With "afterDrawn", sampling goes on that many ms once "untilDrawn" is
// met. With "untilTimer": { "delay": 4000, "before": 100 }, sampling ends
// "before" ms ahead of the moment the first timer of that delay comes due,
// however late the page set it ("duration" is then only the limit). Each
// sample also tells when each of the page's scripts had arrived ({ "0.js":
// ms }, page time).
import { createServer } from "node:http";
import { readFile } from "node:fs/promises";
import { createRequire } from "node:module";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";

const here = path.dirname(fileURLToPath(import.meta.url));
const require = createRequire(import.meta.url);
const config = JSON.parse(await readFile(process.argv[2], "utf8"));
const root = path.resolve(config.root);

const standIns = {
  "/h5utils.js": {
    type: "application/javascript",
    body: "function addEvent(element, type, handler) {\n" +
      "  if (element && element.addEventListener) element.addEventListener(type, handler, false);\n}\n",
  },
  "/range.css": { type: "text/css", body: "input[type=range] { width: 100%; }\n" },
  "/jquery.jswipe-0.1.2.js": {
    type: "application/javascript",
    body: "(function($) { $.fn.swipe = function() { return this; }; })(jQuery);\n",
  },
  "/jquery.min.js": { type: "application/javascript", file: require.resolve("jquery/dist/jquery.min.js") },
};

const types = {
  ".php": "text/html; charset=utf-8",
  ".html": "text/html; charset=utf-8",
  ".js": "application/javascript; charset=utf-8",
  ".jpg": "image/jpeg",
  ".png": "image/png",
  ".gif": "image/gif",
  ".bmp": "image/bmp",
  ".css": "text/css",
};

const server = createServer(async (request, response) => {
  try {
    const address = new URL(request.url, "http://127.0.0.1");
    const name = decodeURIComponent(address.pathname);
    const slow = (config.slow || {})[name];
    if (slow) await new Promise((resolve) => setTimeout(resolve, slow));
    if (name === "/favicon.ico") {
      response.writeHead(204).end();
      return;
    }
    const standIn = standIns[name];
    if (standIn) {
      const body = standIn.file ? await readFile(standIn.file) : standIn.body;
      response.writeHead(200, { "Content-Type": standIn.type });
      response.end(body);
      return;
    }
    const file = path.resolve(root, "." + name);
    if (file !== root && !file.startsWith(root + path.sep)) {
      response.writeHead(403).end();
      return;
    }
    const body = await readFile(file);
    response.writeHead(200, { "Content-Type": types[path.extname(file).toLowerCase()] || "application/octet-stream" });
    response.end(body);
  } catch {
    response.writeHead(404).end();
  }
});
await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
const port = server.address().port;

const result = { samples: [], errors: [], requests: [] };
const browser = await chromium.launch({
  executablePath: config.chromium || "/usr/bin/chromium",
  headless: true,
  // The tests run as root, where Chromium's sandbox cannot start.
  args: ["--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage"],
  timeout: 60000,
});
try {
  const page = await browser.newPage({ viewport: { width: 1400, height: 1000 } });
  page.on("pageerror", (error) => result.errors.push("pageerror: " + String(error)));
  page.on("console", (message) => {
    if (message.type() === "error") result.errors.push("console: " + message.text() + " " + message.location().url);
  });
  page.on("response", (response) => result.requests.push({ url: response.url(), status: response.status() }));
  page.on("requestfailed", (request) => result.requests.push({ url: request.url(), status: 0 }));

  if (config.timers) {
    await page.addInitScript(() => {
      const set = window.setTimeout;
      const first = {};
      window.__timersFirstSet = first;
      window.setTimeout = function (handler, delay, ...rest) {
        const key = String(Number(delay) || 0);
        if (!(key in first)) first[key] = performance.now();
        return set.call(window, handler, delay, ...rest);
      };
    });
  }
  if (config.starve && config.starve.length) {
    await page.addInitScript((starve) => {
      // Timers of the browser's own, whatever the page puts in their place.
      const set = window.setTimeout.bind(window);
      const done = [];
      window.__starved = done;
      const busy = (ms) => {
        const from = performance.now();
        while (performance.now() < from + ms) {}
        done.push({ from, to: performance.now() });
      };
      const pending = [];
      for (const s of starve) {
        if (s.after) pending.push(s);
        else set(() => busy(s.for), Math.max(0, s.at - performance.now()));
      }
      if (!pending.length) return;
      new MutationObserver((records) => {
        for (const r of records)
          for (const node of r.addedNodes) {
            if (node.nodeName !== "SCRIPT" || !node.src) continue;
            const name = node.src.split("/").pop();
            for (const s of pending.filter((p) => p.after === name && !p.done)) {
              s.done = true;
              set(() => busy(s.for), s.at);
            }
          }
      }).observe(document, { childList: true, subtree: true });
    }, config.starve);
  }
  if (config.inkLog) {
    await page.addInitScript(() => {
      const log = [];
      window.__inkLog = log;
      const proto = CanvasRenderingContext2D.prototype;
      const drawing = (ctx) => ctx.canvas && ctx.canvas.id === "canvas";
      const wrap = (name, entry) => {
        const original = proto[name];
        proto[name] = function (...args) {
          if (drawing(this)) log.push({ t: performance.now(), ...entry(this, args) });
          return original.apply(this, args);
        };
      };
      wrap("stroke", (ctx) => ({ op: "ink", style: String(ctx.strokeStyle) }));
      wrap("strokeRect", (ctx) => ({ op: "ink", style: String(ctx.strokeStyle) }));
      wrap("fill", (ctx) => ({ op: "ink", style: String(ctx.fillStyle) }));
      wrap("fillRect", (ctx) => ({ op: "ink", style: String(ctx.fillStyle) }));
      wrap("drawImage", () => ({ op: "copy", style: "" }));
      wrap("clearRect", (ctx, [x, y, w, h]) => ({
        op: x <= 0 && y <= 0 && x + w >= ctx.canvas.width && y + h >= ctx.canvas.height ? "clear" : "erase",
        style: "",
      }));
    });
  }
  const query = config.query ? "?" + config.query : "";
  await page.goto(`http://127.0.0.1:${port}/${config.page}${query}`, { waitUntil: "commit" });
  const radius = config.radius ?? 3;
  let deadline = Date.now() + (config.duration ?? 8000);
  let drawnSeen = false;
  while (Date.now() < deadline) {
    const sample = await page.evaluate(
      ({ probes, radius }) => {
        const canvas = document.getElementById("canvas");
        const timers = window.__timersFirstSet || {};
        const scripts = {};
        for (const e of performance.getEntriesByType("resource"))
          if (e.name.endsWith(".js") && e.responseEnd > 0) scripts[e.name.split("/").pop()] = e.responseEnd;
        if (!canvas) return { t: performance.now(), probes: [], timers, scripts };
        const context = canvas.getContext("2d");
        // The strongest pixel round each probe point.
        return {
          t: performance.now(),
          timers,
          scripts,
          probes: probes.map(({ x, y }) => {
            const size = 2 * radius + 1;
            const data = context.getImageData(x - radius, y - radius, size, size).data;
            let best = [0, 0, 0, 0];
            for (let i = 0; i < data.length; i += 4)
              if (data[i + 3] > best[3]) best = [data[i], data[i + 1], data[i + 2], data[i + 3]];
            return best;
          }),
        };
      },
      { probes: config.probes || [], radius },
    );
    result.samples.push(sample);
    const until = config.untilDrawn;
    if (until !== undefined && !drawnSeen && sample.probes.length > until && sample.probes[until][3] > 128) {
      if (!config.afterDrawn) break;
      drawnSeen = true;
      deadline = Math.min(deadline, Date.now() + config.afterDrawn);
    }
    const timer = config.untilTimer;
    if (timer) {
      const set = sample.timers[String(timer.delay)];
      if (set !== undefined && sample.t >= set + timer.delay - timer.before) break;
    }
    await new Promise((resolve) => setTimeout(resolve, config.interval ?? 100));
  }
  if (config.inkLog) result.inkLog = await page.evaluate(() => window.__inkLog || []);
  if (config.starve) result.starved = await page.evaluate(() => window.__starved || []);
  if (config.screenshot) await page.screenshot({ path: config.screenshot });
} finally {
  await browser.close();
  server.close();
}
process.stdout.write(JSON.stringify(result) + "\n");

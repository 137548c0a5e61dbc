// Serves a published lesson folder as any plain static web server would (no
// stand-ins: every file comes from the folder), or opens it where another
// server serves it, and drives its index.html in headless Chromium: plays
// the media, seeks it, and reports what the replay's drawing layer shows
// against the media's own clock.
//
//   node webhost.mjs CONFIG.json
//
// CONFIG: { "root": the published folder, or "url": its index.html on a
//           server already running, "chromium": "/usr/bin/chromium",
//           "probes": [{"x": 10, "y": 20}], "radius": 3,
//           "steps": [ {"do": "play", "until": 5000},        // media ms
//                      {"do": "seek", "to": 1200, "paused": true},
//                      {"do": "seek", "to": 800, "paused": false},
//                      {"do": "play", "until": 9000, "rate": 3},
//                      {"do": "play", "until": 9000, "settled": 1500} ],
//           "screenshot": "out.png" (optional) }
// Prints one JSON object: { steps: [{ do, landed, samples: [{ m0, m1, query,
// probes: [[r, g, b, a]] }] }], errors: [text], requests: [{ url, status }],
// duration }. m0 and m1 are the media's time in ms just before and just
// after the probes were read; query is the replay's address query; landed is
// where a seek put the media.
import { createServer } from "node:http";
import { open, readFile, stat } from "node:fs/promises";
import path from "node:path";
import { chromium } from "playwright-core";

const config = JSON.parse(await readFile(process.argv[2], "utf8"));
const root = config.url ? "" : path.resolve(config.root);

const types = {
  ".php": "text/html; charset=utf-8",
  ".html": "text/html; charset=utf-8",
  ".js": "application/javascript; charset=utf-8",
  ".css": "text/css",
  ".jpg": "image/jpeg",
  ".png": "image/png",
  ".gif": "image/gif",
  ".bmp": "image/bmp",
  ".mp4": "video/mp4",
};

// A static file server with byte ranges, which media seeking needs.
const server = createServer(async (request, response) => {
  try {
    const address = new URL(request.url, "http://127.0.0.1");
    let name = decodeURIComponent(address.pathname);
    if (name.endsWith("/")) name += "index.html";
    const file = path.resolve(root, "." + name);
    if (!file.startsWith(root + path.sep)) {
      response.writeHead(403).end();
      return;
    }
    const info = await stat(file);
    if (!info.isFile()) throw new Error("not a file");
    const type = types[path.extname(file).toLowerCase()] || "application/octet-stream";
    const range = /^bytes=(\d*)-(\d*)$/.exec(request.headers.range || "");
    let first = 0;
    let last = info.size - 1;
    let status = 200;
    if (range && (range[1] || range[2])) {
      if (range[1]) {
        first = Number(range[1]);
        if (range[2]) last = Math.min(Number(range[2]), info.size - 1);
      } else {
        first = Math.max(0, info.size - Number(range[2]));
      }
      if (first > last) {
        response.writeHead(416, { "Content-Range": `bytes */${info.size}` }).end();
        return;
      }
      status = 206;
    }
    const headers = { "Content-Type": type, "Accept-Ranges": "bytes", "Content-Length": last - first + 1 };
    if (status === 206) headers["Content-Range"] = `bytes ${first}-${last}/${info.size}`;
    response.writeHead(status, headers);
    if (request.method === "HEAD" || info.size === 0) {
      response.end();
      return;
    }
    const handle = await open(file);
    const stream = handle.createReadStream({ start: first, end: last });
    stream.on("close", () => handle.close().catch(() => {}));
    stream.pipe(response);
  } catch {
    if (!response.headersSent) response.writeHead(404);
    response.end();
  }
});
let address = config.url;
if (!address) {
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  address = `http://127.0.0.1:${server.address().port}/index.html`;
}

const result = { steps: [], errors: [], requests: [], duration: 0 };
const browser = await chromium.launch({
  executablePath: config.chromium || "/usr/bin/chromium",
  headless: true,
  args: ["--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage", "--autoplay-policy=no-user-gesture-required"],
  timeout: 60000,
});

// The media clock and the replay's drawing at one moment, read in one go
// from the index page (the replay is of the same origin).
async function sample(page, probes, radius) {
  return page.evaluate(
    ({ probes, radius }) => {
      const media = document.getElementById("media");
      const frame = document.getElementById("replay");
      const m0 = media.currentTime * 1000;
      let query = "";
      let values = [];
      try {
        query = frame.contentWindow.location.search;
        const canvas = frame.contentDocument.getElementById("canvas");
        if (canvas) {
          const context = canvas.getContext("2d");
          values = probes.map(({ x, y }) => {
            const size = 2 * radius + 1;
            const data = context.getImageData(x - radius, y - radius, size, size).data;
            let best = [0, 0, 0, 0];
            for (let i = 0; i < data.length; i += 4)
              if (data[i + 3] > best[3]) best = [data[i], data[i + 1], data[i + 2], data[i + 3]];
            return best;
          });
        }
      } catch (e) {
        query = "unreadable: " + e;
      }
      return { m0, m1: media.currentTime * 1000, query, probes: values, ready: frame.contentDocument?.readyState };
    },
    { probes, radius },
  );
}

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

try {
  const page = await browser.newPage({ viewport: { width: 1400, height: 1000 } });
  page.on("pageerror", (error) => result.errors.push("pageerror: " + String(error)));
  page.on("console", (message) => {
    if (message.type() === "error") result.errors.push("console: " + message.text() + " " + message.location().url);
  });
  page.on("response", (response) => {
    // What the server answered (the page's own copies of what it fetched,
    // blob: addresses, are not asked of it).
    if (/^https?:/.test(response.url())) result.requests.push({ url: response.url(), status: response.status() });
  });
  page.on("requestfailed", (request) => {
    // A navigation the index page itself replaces is aborted, not failed.
    const why = request.failure()?.errorText || "";
    if (why.includes("ERR_ABORTED") && request.frame() && request.frame() !== page.mainFrame()) return;
    // So is the media's own download when the page changes the media over
    // to a copy it keeps.
    if (why.includes("ERR_ABORTED") && request.resourceType() === "media") return;
    result.requests.push({ url: request.url(), status: 0, failure: why });
  });

  await page.goto(address, { waitUntil: "load" });
  await page.waitForFunction(() => document.getElementById("media").readyState >= 1, null, { timeout: 60000 });
  result.duration = await page.evaluate(() => document.getElementById("media").duration * 1000);

  const probes = config.probes || [];
  const radius = config.radius ?? 3;
  for (const step of config.steps || []) {
    const done = { do: step.do, samples: [] };
    result.steps.push(done);
    if (step.do === "play") {
      // A rate other than 1 runs the media's clock apart from the
      // computer's, as a busy computer does.
      await page.evaluate((rate) => {
        const media = document.getElementById("media");
        media.playbackRate = rate;
        return media.play();
      }, step.rate ?? 1);
      // With "settled", the step also goes on until the replay has shown
      // its drawing that long (media ms) since it was first seen loaded,
      // however late a busy browser loads it.
      const deadline = Date.now() + step.until + 60000;
      let loadedAt = null;
      while (Date.now() < deadline) {
        const s = await sample(page, probes, radius);
        done.samples.push(s);
        if (loadedAt === null && s.probes.length && s.ready === "complete") loadedAt = s.m0;
        const settled = step.settled === undefined || (loadedAt !== null && s.m0 >= loadedAt + step.settled);
        if (s.m0 >= step.until && settled) break;
        await pause(100);
      }
    } else if (step.do === "seek") {
      const to = step.to;
      const paused = step.paused !== false;
      // Where the media landed (a media may begin a little after 0).
      const landed = await page.evaluate(
        ({ to, paused }) =>
          new Promise((resolve) => {
            const media = document.getElementById("media");
            const seek = () => {
              media.addEventListener("seeked", () => resolve(media.currentTime * 1000), { once: true });
              media.currentTime = to / 1000;
            };
            if (paused) {
              media.pause();
              seek();
            } else if (media.paused) {
              // Seeking while it plays.
              media.addEventListener("playing", seek, { once: true });
              media.play();
            } else {
              seek();
            }
          }),
        { to, paused },
      );
      done.landed = landed;
      if (paused) {
        // The replay opened at the new time, standing still, settles: the
        // same picture twice in a row, well after its page has loaded.
        const want = `?jumpTime=${Math.max(0, Math.round(landed))}&pause=true`;
        // A replay that never gets there is reported as it stands.
        await page.waitForFunction(
          (want) => {
            const frame = document.getElementById("replay");
            try {
              return frame.contentWindow.location.search === want && frame.contentDocument.readyState === "complete";
            } catch {
              return false;
            }
          },
          want,
          { timeout: 20000 },
        ).catch(() => result.errors.push(`the replay was not opened at ${want}`));
        const deadline = Date.now() + 30000;
        let previous = null;
        while (Date.now() < deadline) {
          await pause(400);
          const s = await sample(page, probes, radius);
          done.samples.push(s);
          if (previous && JSON.stringify(previous.probes) === JSON.stringify(s.probes) && done.samples.length >= 3)
            break;
          previous = s;
        }
      }
    }
  }
  if (config.screenshot) await page.screenshot({ path: config.screenshot });
} finally {
  await browser.close();
  if (server.listening) server.close();
}
process.stdout.write(JSON.stringify(result) + "\n");

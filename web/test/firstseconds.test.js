// The page's first seconds in headless Chromium: the benchmarks' field of UNITS units played by the
// page itself (index.html?timefield=UNITS: one fixed frame per animation frame, each timed), its
// first 300 frames (5 seconds at 60 a second) and its frames 600-900 against the same frames with
// the whole module compiled optimised before the start (Chromium run with V8's --no-liftoff
// --no-wasm-lazy-compilation: what the page runs once the browser has compiled it all).
// Visits, each in a fresh page of one browser profile, in order:
//   1. first visit, no warm-up (?warmup=0): the browser compiles as the battle goes
//   2. first visit of a new profile, with the warm-up the page plays behind its loading text
//   3-5. later visits of that profile (the offline worker's cache serves the module), with the
//      warm-up, then without it: what the browser kept compiled between visits
// For each it prints the milliseconds per frame, the ratio to the compiled run, and the module
// events of Chromium's trace (compiled, or taken from its code cache).
// Usage: node firstseconds.test.js BUILD_DIR [UNITS] [ROUNDS]   (defaults 1000 units, 1 round)
// BATTLE_JS_FLAGS="--flag ..." passes V8 flags to the visits 1-5 (to see what a setting of the
// browser's engine changes, such as the size of optimised code it waits for before caching it);
// BATTLE_CACHE_CONTROL="max-age=3600" serves the files with that header (default "no-store").
"use strict";
const { chromium } = require("playwright-core");
const { execFileSync } = require("child_process");
const fs = require("fs");
const os = require("os");
const path = require("path");
const { serve } = require("./serve");

const root = path.resolve(process.argv[2] || path.join(__dirname, "..", "..", "build", "web"));
const units = parseInt(process.argv[3] || "1000", 10);
const rounds = parseInt(process.argv[4] || "1", 10);
if (!fs.existsSync(path.join(root, "battle.wasm"))) {
  console.error("firstseconds.test.js: no web build in " + root + " (bash scripts/web.sh builds one)");
  process.exit(2);
}
if (!(units >= 2 && units <= 100000) || !(rounds >= 1)) {
  console.error("usage: node firstseconds.test.js BUILD_DIR [UNITS 2..100000] [ROUNDS >= 1]");
  process.exit(2);
}
const executablePath = execFileSync("sh", ["-c", "command -v chromium || command -v chromium-browser"]).toString().trim();

const mean = (a) => a.reduce((x, y) => x + y, 0) / Math.max(1, a.length);

// One visit: the field's frame times and the wasm module events of the trace.
async function visit(context, url) {
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  const events = [];
  cdp.on("Tracing.dataCollected", (d) => { for (const e of d.value) if (/wasm/i.test(e.name)) events.push(e.name); });
  await cdp.send("Tracing.start", { traceConfig: { includedCategories: ["devtools.timeline", "v8.wasm", "disabled-by-default-v8.wasm.detailed"] } });
  let warmUp = null;  // "warm-up: N frames in M ms", from the page
  const line = new Promise((resolve) => page.on("console", (m) => {
    if (m.text().startsWith("warm-up:")) warmUp = m.text();
    if (m.text().startsWith("field ms:")) resolve(m.text());
  }));
  const began = Date.now();
  await page.goto(url);
  const text = await Promise.race([line, new Promise((_, reject) => setTimeout(() => reject(new Error("no field times from " + url)), 120000))]);
  const loaded = Date.now() - began;
  const done = new Promise((resolve) => cdp.once("Tracing.tracingComplete", resolve));
  await cdp.send("Tracing.end");
  await done;
  // The offline worker may still be filling its cache: let it finish before the page goes.
  await page.evaluate(() => navigator.serviceWorker && navigator.serviceWorker.ready).catch(() => {});
  await page.close();
  const ms = text.replace(/^field ms:/, "").replace(/\(.*\)$/, "").trim().split(/\s+/).map(Number);
  const counts = {};
  for (const e of events) counts[e] = (counts[e] || 0) + 1;
  const warmUpMs = warmUp ? Number((/in (\d+) ms/.exec(warmUp) || [0, 0])[1]) : 0;
  return { first: mean(ms.slice(0, 300)), later: mean(ms.slice(600, 900)), frames: ms.length, loaded, warmUpMs, events: counts };
}

async function main() {
  const server = await serve(root, process.env.BATTLE_CACHE_CONTROL || "no-store");
  const base = "http://127.0.0.1:" + server.address().port + "/index.html?timefield=" + units;
  const options = { executablePath, headless: true, viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true,
                    args: process.env.BATTLE_JS_FLAGS ? ["--js-flags=" + process.env.BATTLE_JS_FLAGS] : [] };
  const profiles = [];
  const profile = () => { const d = fs.mkdtempSync(path.join(os.tmpdir(), "battle-firstseconds-")); profiles.push(d); return d; };
  const results = {};
  const add = (name, r) => { (results[name] = results[name] || []).push(r); };
  try {
    for (let round = 0; round < rounds; ++round) {
      {
        const context = await chromium.launchPersistentContext(profile(), { ...options, args: ["--js-flags=--no-liftoff --no-wasm-lazy-compilation"] });
        add("0. compiled before the start (reference)", await visit(context, base + "&warmup=0"));
        await context.close();
      }
      {
        const context = await chromium.launchPersistentContext(profile(), options);
        add("1. first visit, no warm-up", await visit(context, base + "&warmup=0"));
        await context.close();
      }
      {
        const context = await chromium.launchPersistentContext(profile(), options);
        add("2. first visit, warm-up", await visit(context, base));
        add("3. second visit, warm-up", await visit(context, base));
        add("4. third visit, warm-up", await visit(context, base));
        add("5. fourth visit, no warm-up", await visit(context, base + "&warmup=0"));
        await context.close();
      }
    }
  } finally {
    server.close();
    for (const d of profiles) fs.rmSync(d, { recursive: true, force: true });
  }
  const ref = results["0. compiled before the start (reference)"];
  const best = (rs, k) => Math.min(...rs.map((r) => r[k]));
  const refFirst = best(ref, "first"), refLater = best(ref, "later");
  console.log("# " + units + " units, best of " + rounds + " round(s); ms per frame: first 300 frames / frames 600-900; page load to the field's end");
  for (const [name, rs] of Object.entries(results)) {
    const first = best(rs, "first"), later = best(rs, "later");
    console.log(name.padEnd(42) + " " + first.toFixed(3) + " (" + (first / refFirst).toFixed(2) + "x) / " + later.toFixed(3) + " (" +
                (later / refLater).toFixed(2) + "x)   warm-up " + rs.map((r) => r.warmUpMs).join("/") + " ms   wasm trace events " +
                JSON.stringify(rs[rs.length - 1].events));
  }
}

main().catch((e) => {
  console.error(e.message);
  process.exit(1);
});

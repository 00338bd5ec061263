// The phone build in headless Chromium with a phone's touch screen: tap to play, pick a troop
// kind, hold a finger on the field (and hear it), hide the tab, buy an upgrade, reload, and check through the page's
// read-only state hook that troops were placed, energy spent, and cash and levels were kept.
// Usage: node phone.test.js [BUILD_DIR] (default ../../build/web). Writes phone.png there.
"use strict";
const { chromium } = require("playwright-core");
const { execFileSync } = require("child_process");
const fs = require("fs");
const http = require("http");
const path = require("path");

const root = path.resolve(process.argv[2] || path.join(__dirname, "..", "..", "build", "web"));
const types = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm", ".data": "application/octet-stream" };

function serve() {
  // Serves only files directly in the build folder; anything else is refused.
  const server = http.createServer((req, res) => {
    const name = path.basename(decodeURIComponent(new URL(req.url, "http://x").pathname)) || "index.html";
    const file = path.join(root, name);
    if (!fs.existsSync(file) || !fs.statSync(file).isFile()) { res.writeHead(404); res.end(); return; }
    res.writeHead(200, { "Content-Type": types[path.extname(file)] || "application/octet-stream", "Cache-Control": "no-store" });
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server)));
}

function check(ok, what) {
  if (!ok) throw new Error("failed: " + what);
  console.log("ok - " + what);
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function waitFor(page, predicate, what, timeout = 30000) {
  const start = Date.now();
  for (;;) {
    const s = await page.evaluate(() => window.battleState && window.battleState());
    if (s && predicate(s)) return s;
    if (Date.now() - start > timeout) throw new Error("timed out waiting for " + what + "; last state " + JSON.stringify(s));
    await sleep(100);
  }
}

// Screen pixels from the bottom left (the game's) to CSS pixels from the top left (the page's).
function cssPoint(state, dpr, p) {
  const ratio = state.screen[0] / 390;
  return { x: p.x / ratio, y: (state.screen[1] - p.y) / ratio };
}

async function tapButton(page, dpr, name) {
  const s = await waitFor(page, (st) => st.buttons[name] && st.buttons[name].interactable, "button " + name);
  const p = cssPoint(s, dpr, s.buttons[name]);
  await page.touchscreen.tap(p.x, p.y);
  await sleep(250);
}

async function main() {
  check(fs.existsSync(path.join(root, "battle.js")), "the web build exists in " + root);
  const executablePath = execFileSync("sh", ["-c", "command -v chromium"]).toString().trim();
  const server = await serve();
  const url = "http://127.0.0.1:" + server.address().port + "/index.html";
  const browser = await chromium.launch({ executablePath, headless: true });
  const logs = [];
  try {
    const dpr = 3;
    const context = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: dpr, hasTouch: true, isMobile: true });
    const page = await context.newPage();
    page.on("console", (m) => logs.push(m.text()));
    page.on("pageerror", (e) => logs.push("page error: " + e.message));
    await page.goto(url);
    let s = await waitFor(page, (st) => st.state === "Home", "the home screen");
    const ratio = Math.min(dpr, 2);  // the page draws at most 2 canvas pixels per CSS pixel
    check(s.screen[0] === 390 * ratio && s.screen[1] === 844 * ratio, "the canvas is sized by the device pixel ratio (" + s.screen + ")");

    check(s.sound && s.sound.started === 0, "no sound before the first touch (" + JSON.stringify(s.sound) + ")");
    await tapButton(page, dpr, s.buttons.TapToPlayButton ? "TapToPlayButton" : "TapToPlay");
    s = await waitFor(page, (st) => st.state === "Gameplay", "the battle to start");
    check(true, "tap to play starts the battle");
    s = await waitFor(page, (st) => st.sound.context === "running", "the audio context to run", 5000);
    check(s.sound.output === "openal" && s.sound.started > 0,
          "after the first tap the page's audio runs and sounds were started (" + JSON.stringify(s.sound) + ")");
    await tapButton(page, dpr, "MeeleButton");
    await sleep(400);  // the selected button's pulse

    // A finger held on the field, moving slowly, through the DevTools protocol's touch events.
    const cdp = await context.newCDPSession(page);
    const before = await waitFor(page, () => true, "state");
    const start = { x: 195, y: 430 };
    await cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [{ x: start.x, y: start.y, id: 1 }] });
    for (let i = 0; i < 20; i++) {
      await sleep(60);
      await cdp.send("Input.dispatchTouchEvent", { type: "touchMove", touchPoints: [{ x: start.x - 60 + i * 6, y: start.y + (i % 2), id: 1 }] });
    }
    await cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
    s = await waitFor(page, (st) => st.placed > before.placed, "troops to be placed", 5000);
    const melee = s.bars.find((b) => b.id === "Melee");
    check(s.placed > 0 && s.troops > 0, "holding a finger on the field placed " + s.placed + " troops");
    check(melee && melee.spent > 0, "placing spent energy (" + (melee && melee.spent) + ")");

    // Frame rate in the middle of the battle: requestAnimationFrame callbacks over three seconds.
    const fps = await page.evaluate(() => new Promise((resolve) => {
      let n = 0; const t0 = performance.now();
      function tick() { n++; if (performance.now() - t0 < 3000) requestAnimationFrame(tick); else resolve(n / ((performance.now() - t0) / 1000)); }
      requestAnimationFrame(tick);
    }));
    console.log("# frame rate in headless Chromium (SwiftShader, " + s.screen.join("x") + " canvas): " + fps.toFixed(1) + " frames per second");

    await page.screenshot({ path: path.join(root, "phone.png") });
    console.log("# screenshot: " + path.join(root, "phone.png"));

    // A hidden tab pauses the battle, and coming back does not jump it ahead.
    const setHidden = (hidden) => page.evaluate((h) => {
      Object.defineProperty(document, "hidden", { value: h, configurable: true });
      Object.defineProperty(document, "visibilityState", { value: h ? "hidden" : "visible", configurable: true });
      document.dispatchEvent(new Event("visibilitychange"));
    }, hidden);
    await setHidden(true);
    const hiddenState = await waitFor(page, () => true, "state");
    const hiddenAt = hiddenState.time;
    check(hiddenState.sound.paused, "a hidden tab pauses the sound");
    await sleep(1500);
    const stillAt = (await waitFor(page, () => true, "state")).time;
    await setHidden(false);
    await sleep(500);
    await waitFor(page, (st) => !st.sound.paused && st.sound.context === "running", "the sound to come back", 5000);
    const backAt = (await waitFor(page, () => true, "state")).time;
    check(stillAt - hiddenAt < 0.15 && backAt - stillAt < 1.0, "a hidden tab pauses the battle (" +
          (stillAt - hiddenAt).toFixed(2) + " s while hidden, " + (backAt - stillAt).toFixed(2) + " s in 0.5 s after)");

    // Spend cash on an upgrade, so the stored values differ from a first run's.
    await tapButton(page, dpr, "UpgradeButton");
    await tapButton(page, dpr, "MeleeUpgrade");
    s = await waitFor(page, (st) => st.storedCash !== before.storedCash, "the upgrade to be paid", 5000);
    const kept = { cash: s.storedCash, level: s.level, melee: s.bars.find((b) => b.id === "Melee").level };
    check(kept.cash === s.cash && kept.melee === 2, "the upgrade was paid and stored at once (cash " + kept.cash + ", melee level " + kept.melee + ")");

    await page.reload();
    s = await waitFor(page, (st) => st.state === "Home" && st.cash !== null, "the page to come back");
    check(s.storedCash === kept.cash && s.cash === kept.cash, "cash survived the reload (" + s.cash + ")");
    check(s.level === kept.level && s.bars.find((b) => b.id === "Melee").level === kept.melee,
          "the level (" + s.level + ") and the melee unit level (" + kept.melee + ") survived the reload");
    check(logs.some((l) => l.startsWith("analytics ")), "analytics reach the console");
    check(!logs.some((l) => l.startsWith("page error")), "no page errors");
  } catch (e) {
    console.error("page log:\n" + logs.slice(-30).join("\n"));
    throw e;
  } finally {
    await browser.close();
    server.close();
  }
}

main().then(() => console.log("browser test passed"), (e) => {
  console.error(e.message);
  process.exit(1);
});

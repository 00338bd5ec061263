// The phone build in headless Chromium with a phone's touch screen: tap to play, pick a troop
// kind, hold a finger on the field (and hear it), hide the tab (it comes back paused), change a setting, resume,
// 2x, pause, buy an upgrade, reload, and check through the page's read-only state hook that troops
// were placed, energy spent, and cash, levels and settings were kept.
// Then the installable app: the manifest and its icons, the screen wake lock through a battle,
// the safe area, a rotation under a held finger, the store written between frames (and as the
// page goes), and a start with the network gone.
// Usage: node phone.test.js [BUILD_DIR] (default ../../build/web). Writes phone.png there.
"use strict";
const { chromium } = require("playwright-core");
const { execFileSync } = require("child_process");
const fs = require("fs");
const path = require("path");
const { serve } = require("./serve");

const root = path.resolve(process.argv[2] || path.join(__dirname, "..", "..", "build", "web"));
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
  const r = await page.evaluate(() => { const b = document.getElementById("canvas").getBoundingClientRect(); return { x: b.left, y: b.top }; });
  await page.touchscreen.tap(p.x + r.x, p.y + r.y);
  await sleep(250);
}

const wakeLock = (page) => page.evaluate(() => window.battleWakeLock());

async function waitForWakeLock(page, held, what) {
  const start = Date.now();
  for (;;) {
    const w = await wakeLock(page);
    if (w.held === held) return w;
    if (Date.now() - start > 5000) throw new Error("timed out waiting for the wake lock to be " + (held ? "held" : "released") + " " + what + ": " + JSON.stringify(w));
    await sleep(50);
  }
}

// A finger through the DevTools protocol: down at `from`, `steps` moves of `dx` each, then up unless `keep`.
async function hold(cdp, from, steps, dx, keep) {
  await cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [{ x: from.x, y: from.y, id: 1 }] });
  for (let i = 0; i < steps; i++) {
    await sleep(60);
    await cdp.send("Input.dispatchTouchEvent", { type: "touchMove", touchPoints: [{ x: from.x + i * dx, y: from.y + (i % 2), id: 1 }] });
  }
  if (!keep) await cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
}

// The installable app's description and its icons, as the browser reads them.
async function checkManifest(page) {
  const m = await page.evaluate(async () => {
    const link = document.querySelector('link[rel="manifest"]');
    const manifest = await (await fetch(link.href)).json();
    const icons = [];
    for (const icon of manifest.icons) {
      const img = new Image();
      img.src = new URL(icon.src, link.href).href;
      await img.decode();
      icons.push({ sizes: icon.sizes, width: img.naturalWidth, height: img.naturalHeight });
    }
    return { manifest, icons };
  });
  check(m.manifest.name === "Battle" && m.manifest.display === "fullscreen" &&
        (m.manifest.display_override || []).includes("standalone") && m.manifest.orientation === "portrait",
        "the manifest parses: full screen with standalone as fallback, portrait");
  const sizes = m.icons.map((i) => i.width + "x" + i.height);
  check(sizes.includes("192x192") && sizes.includes("512x512") && m.icons.every((i) => i.sizes === i.width + "x" + i.height),
        "its icons load at their stated sizes (" + sizes.join(", ") + ")");
}

// The store is written between frames, never inside one. With the write held back
// (?storedelay=600000) a change stays out of local storage while frames go on, and the page's
// going away (a reload) writes it; left alone, the write follows within a moment.
async function checkStoreWrites(page, dpr, url) {
  const storedSound = () => page.evaluate(() => JSON.parse(localStorage.getItem("battle.prefs") || "{}")["Settings.Sound"]);
  const flipSound = async () => {
    let s = await waitFor(page, (st) => st.state === "Home" && st.time > 0, "the home screen");
    const was = s.settings["Settings.Sound"];
    await tapButton(page, dpr, "TapToPlayButton");
    await waitFor(page, (st) => st.state === "Gameplay", "the battle to start");
    await tapButton(page, dpr, "PauseButton");
    await tapButton(page, dpr, "SettingsButton");
    await tapButton(page, dpr, "SoundToggle");
    s = await waitFor(page, (st) => st.settings["Settings.Sound"] !== was, "the sound setting to change", 5000);
    return { was, now: s.settings["Settings.Sound"] };
  };

  await page.goto(url + "?storedelay=600000");
  const held = await flipSound();
  await sleep(1500);  // some ninety frames, paused ones included (each flushes the store)
  check(await storedSound() === held.was, "a change is not written in the frames that follow it while the write is held back (" +
        JSON.stringify(held) + ")");
  await page.reload();
  const s = await waitFor(page, (st) => st.state === "Home" && st.time > 0, "the page to come back");
  check(s.settings["Settings.Sound"] === held.now && await storedSound() === held.now,
        "the page's going away writes the held change, and it survives the reload");

  await page.goto(url);
  const left = await flipSound();
  const start = Date.now();
  while (await storedSound() !== left.now && Date.now() - start < 5000) await sleep(100);
  check(await storedSound() === left.now, "left alone, a change is written between frames within a moment (" +
        (Date.now() - start) + " ms)");
  await page.goto(url);
}

async function main() {
  check(fs.existsSync(path.join(root, "battle.js")), "the web build exists in " + root);
  const executablePath = execFileSync("sh", ["-c", "command -v chromium"]).toString().trim();
  const server = await serve(root);
  const url = "http://127.0.0.1:" + server.address().port + "/index.html";
  const browser = await chromium.launch({ executablePath, headless: true });
  const logs = [];
  try {
    const dpr = 3;
    const context = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: dpr, hasTouch: true, isMobile: true,
                                                acceptDownloads: true });
    const page = await context.newPage();
    page.on("console", (m) => logs.push(m.text()));
    page.on("pageerror", (e) => logs.push("page error: " + e.message));
    await page.goto(url);
    let s = await waitFor(page, (st) => st.state === "Home", "the home screen");
    const ratio = Math.min(dpr, 2);  // the page draws at most 2 canvas pixels per CSS pixel
    check(s.screen[0] === 390 * ratio && s.screen[1] === 844 * ratio, "the canvas is sized by the device pixel ratio (" + s.screen + ")");

    await checkManifest(page);
    const registered = await page.evaluate(() => navigator.serviceWorker.ready.then((r) => !!r.active));
    check(registered, "the offline worker is installed and active");
    check(!(await wakeLock(page)).wanted, "the home screen lets the screen dim");
    await page.evaluate(() => {
      window.fullscreenAsked = 0;
      const ask = document.documentElement.requestFullscreen.bind(document.documentElement);
      document.documentElement.requestFullscreen = (o) => { window.fullscreenAsked++; return ask(o); };
    });

    check(s.sound && s.sound.started === 0, "no sound before the first touch (" + JSON.stringify(s.sound) + ")");
    await tapButton(page, dpr, s.buttons.TapToPlayButton ? "TapToPlayButton" : "TapToPlay");
    s = await waitFor(page, (st) => st.state === "Gameplay", "the battle to start");
    check(true, "tap to play starts the battle");
    s = await waitFor(page, (st) => st.sound.context === "running", "the audio context to run", 5000);
    check(s.sound.output === "openal" && s.sound.started > 0,
          "after the first tap the page's audio runs and sounds were started (" + JSON.stringify(s.sound) + ")");
    check(await page.evaluate(() => window.fullscreenAsked) === 1, "the tap on TAP TO PLAY asks for full screen");
    await waitForWakeLock(page, true, "once the battle runs");
    check(true, "a running battle holds a screen wake lock");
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
    await waitForWakeLock(page, false, "when the page is hidden");
    const hiddenState = await waitFor(page, () => true, "state");
    const hiddenAt = hiddenState.time;
    check(hiddenState.sound.paused, "a hidden tab pauses the sound");
    await sleep(1500);
    const stillAt = (await waitFor(page, () => true, "state")).time;
    await setHidden(false);
    await sleep(500);
    const backAt = (await waitFor(page, () => true, "state")).time;
    check(stillAt - hiddenAt < 0.15 && backAt - stillAt < 0.15, "a hidden tab pauses the battle (" +
          (stillAt - hiddenAt).toFixed(2) + " s while hidden, " + (backAt - stillAt).toFixed(2) + " s in 0.5 s after)");
    s = await waitFor(page, () => true, "state");
    check(s.paused && s.buttons.ResumeButton, "coming back shows the pause panel");

    // The controls, with a finger: a setting from the pause panel, resume, 2x, pause and resume again.
    await tapButton(page, dpr, "SettingsButton");
    await tapButton(page, dpr, "SoundToggle");
    s = await waitFor(page, (st) => st.settings["Settings.Sound"] === 0, "the sound setting to be stored", 5000);
    check(true, "a touch on the sound toggle stores the setting");
    await tapButton(page, dpr, "CloseSettingsButton");
    await tapButton(page, dpr, "ResumeButton");
    s = await waitFor(page, (st) => !st.paused, "the battle to resume", 5000);
    const resumedAt = s.time;
    check(!s.sound.paused && s.sound.context === "running" && s.sound.on === false,
          "the sound comes back with the battle, muted by the stored setting (" + JSON.stringify(s.sound) + ")");
    await sleep(500);
    s = await waitFor(page, () => true, "state");
    check(s.time - resumedAt > 0.2, "resume runs the battle again (" + (s.time - resumedAt).toFixed(2) + " s in 0.5 s)");
    await tapButton(page, dpr, "SpeedButton");
    s = await waitFor(page, (st) => st.speed === 2 && st.settings["Settings.Speed"] === 2, "2x speed", 5000);
    check(true, "the speed button runs the battle at 2x and keeps the choice");
    await tapButton(page, dpr, "PauseButton");
    s = await waitFor(page, (st) => st.paused, "the pause button to pause", 5000);
    const pausedAt = s.time;
    await sleep(500);
    s = await waitFor(page, () => true, "state");
    check(s.time === pausedAt, "the pause button stops game time");
    // Save replay shows with the pause panel; what it saves replays natively to the same digest.
    await page.waitForSelector("#saveReplay", { state: "visible", timeout: 5000 });
    {
      // Finger-sized, and under the panel's buttons (clear of them and of the level label at the top).
      await sleep(300);
      const r = await page.evaluate(() => document.getElementById("saveReplay").getBoundingClientRect().toJSON());
      const st = await waitFor(page, () => true, "state");
      const canvasBox = await page.evaluate(() => document.getElementById("canvas").getBoundingClientRect().toJSON());
      const settings = cssPoint(st, dpr, { x: st.buttons.SettingsButton.x, y: st.buttons.SettingsButton.y });
      const settingsBottom = canvasBox.top + settings.y + st.buttons.SettingsButton.h / 2 / (st.screen[0] / canvasBox.width);
      check(r.width >= 44 && r.height >= 44 && r.top >= settingsBottom && r.bottom <= canvasBox.bottom,
            "Save replay is a finger's size and stands under the pause panel's buttons (" + JSON.stringify(r) + ")");
      const k = st.screen[0] / canvasBox.width;
      const small = Object.entries(st.buttons).filter(([, b]) => Math.min(b.w, b.h) / k < 44);
      check(small.length === 0, "every control of the pause panel and the battle is 44 CSS px both ways (" + JSON.stringify(small) + ")");
    }
    const [download] = await Promise.all([page.waitForEvent("download"), page.tap("#saveReplay")]);
    const replayFile = path.join(root, "phone-replay.json");
    await download.saveAs(replayFile);
    const replay = JSON.parse(fs.readFileSync(replayFile, "utf8"));
    const expect = replay.steps[replay.steps.length - 1].expect;
    check(replay.platform === "Web" && expect && /^[0-9a-f]{16}$/.test(expect.digest) && expect.state === "Gameplay" &&
          replay.steps.some((st) => st.pointer === "down"), "Save replay in the pause panel downloads the battle so far as a scenario");
    const native = process.env.BATTLE_NATIVE || path.join(__dirname, "..", "..", "build", "test", "battle");
    if (fs.existsSync(native)) {
      execFileSync(native, ["scenario", replayFile, "--out", path.join(root, "phone-replay-report.json")], { stdio: "inherit" });
      check(true, "the phone's replay replays natively to the same digest (" + expect.digest + ")");
    }
    await tapButton(page, dpr, "ResumeButton");
    await waitFor(page, (st) => !st.paused, "the battle to resume", 5000);
    await tapButton(page, dpr, "SpeedButton");  // back to 1x, so the battle lasts for the rest of the test
    await waitFor(page, (st) => st.speed === 1 && st.settings["Settings.Speed"] === 1, "1x speed", 5000);
    await waitForWakeLock(page, true, "back from hidden");
    await page.evaluate(() => Module.ccall("battle_set_paused", null, ["number"], [1]));
    await waitForWakeLock(page, false, "on pause");
    await page.evaluate(() => Module.ccall("battle_set_paused", null, ["number"], [0]));
    await waitForWakeLock(page, true, "on resume");
    check(true, "the wake lock is released while hidden and while paused, and taken again after");

    // A rotation under a held finger ends the hold: the old layout's point means another place.
    await tapButton(page, dpr, "MeeleButton");
    // Enough energy for several troops, so that nothing placed after the rotation means something.
    await waitFor(page, (st) => st.bars.find((b) => b.id === "Melee").value >= 30, "the melee bar to refill", 20000);
    await hold(cdp, { x: 120, y: 420 }, 2, 8, true);
    await page.setViewportSize({ width: 844, height: 390 });
    await sleep(400);
    const rotated = await waitFor(page, (st) => st.screen[0] > st.screen[1], "the landscape layout");
    for (let i = 0; i < 15; i++) {
      await sleep(60);
      await cdp.send("Input.dispatchTouchEvent", { type: "touchMove", touchPoints: [{ x: 300 + i * 20, y: 250, id: 1 }] });
    }
    await cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
    await sleep(200);
    const afterRotation = await waitFor(page, () => true, "state");
    check(afterRotation.placed === rotated.placed, "a finger held through a rotation places nothing after it (" +
          rotated.placed + " before, " + afterRotation.placed + " after)");
    await hold(cdp, { x: 300, y: 250 }, 10, 20, false);
    s = await waitFor(page, (st) => st.placed > afterRotation.placed, "a new hold in the rotated layout to place troops", 5000);
    check(true, "a new finger in the rotated layout places troops (" + (s.placed - afterRotation.placed) + ")");
    await page.setViewportSize({ width: 390, height: 844 });
    await waitFor(page, (st) => st.screen[0] < st.screen[1], "the portrait layout again");

    // Spend cash on an upgrade, so the stored values differ from a first run's.
    await tapButton(page, dpr, "UpgradeButton");
    await tapButton(page, dpr, "MeleeUpgrade");
    s = await waitFor(page, (st) => st.bars.find((b) => b.id === "Melee").level === 2, "the upgrade to be paid", 5000);
    check(s.storedCash === s.cash, "the upgrade was paid and stored at once (cash " + s.cash + ", melee level 2)");
    // No frame runs between what is kept and the reload: a kill would pay cash in between.
    await page.evaluate(() => Module.ccall("battle_set_paused", null, ["number"], [1]));
    s = await waitFor(page, () => true, "state");
    const kept = { cash: s.storedCash, level: s.level, melee: s.bars.find((b) => b.id === "Melee").level };

    await page.reload();
    // Back once its first frame has run: until then the manager shows its scene's cash, not the
    // stored one (it reads the store when it starts).
    s = await waitFor(page, (st) => st.state === "Home" && st.cash !== null && st.time > 0, "the page to come back");
    check(s.storedCash === kept.cash && s.cash === kept.cash, "cash survived the reload (" + s.cash + ")");
    check(s.level === kept.level && s.bars.find((b) => b.id === "Melee").level === kept.melee,
          "the level (" + s.level + ") and the melee unit level (" + kept.melee + ") survived the reload");
    check(s.settings["Settings.Sound"] === 0 && s.settings["Settings.Speed"] === 1, "the settings survived the reload");
    check(logs.some((l) => l.startsWith("analytics ")), "analytics reach the console");

    // The safe area: notch and home indicator stay clear, and the game lays out for what is left.
    const cdp2 = await context.newCDPSession(page);
    await cdp2.send("Emulation.setSafeAreaInsetsOverride", { insets: { top: 47, bottom: 34, left: 0, right: 0 } });
    await sleep(300);
    const box = await page.evaluate(() => { const b = document.getElementById("canvas").getBoundingClientRect(); return { top: b.top, height: b.height }; });
    s = await waitFor(page, (st) => st.screen[1] === Math.round((844 - 47 - 34) * ratio), "the game to lay out inside the safe area");
    check(box.top === 47 && box.height === 844 - 47 - 34, "the canvas keeps clear of the safe-area insets (top " + box.top + ", height " + box.height + ")");
    await cdp2.send("Emulation.setSafeAreaInsetsOverride", { insets: { top: 0, bottom: 0, left: 0, right: 0 } });

    await checkStoreWrites(page, dpr, url);

    // A damaged store: the page keeps its text whole under a name of its own (an earlier copy is
    // never overwritten), starts afresh and tells the player.
    await context.addInitScript(() => {
      const spoil = sessionStorage.getItem("spoil");
      if (spoil !== null) {
        localStorage.setItem("battle.prefs", spoil);
        sessionStorage.removeItem("spoil");
      }
    });
    // The third is a value nested 10,000 deep (20 KB): it once took the page's stack before the
    // game could start, every time, until the site's data was cleared.
    const damaged = ['{"Cash": 12,', '{"a\u0000b": 1, oops', '{"Deep": ' + "[".repeat(10000) + "]".repeat(10000) + "}"];
    for (const text of damaged) {
      await page.evaluate((t) => sessionStorage.setItem("spoil", t), text);
      await page.reload();
      s = await waitFor(page, (st) => st.state === "Home", "the page to start over a damaged store");
      const notice = await page.evaluate(() => document.getElementById("notice").textContent);
      check(/damaged/.test(notice), "a damaged store is told on the page (" + notice + ")");
    }
    const copies = await page.evaluate(() => [localStorage.getItem("battle.prefs.damaged"), localStorage.getItem("battle.prefs.damaged.1"),
                                              localStorage.getItem("battle.prefs.damaged.2")]);
    check(copies[0] === damaged[0] && copies[1] === damaged[1] && copies[2] === damaged[2],
          "each damaged store is kept whole, NUL included, and an earlier copy is not overwritten (" + JSON.stringify(copies).slice(0, 200) + ")");

    // With the network gone, a reload starts the game from the offline copy and plays.
    await server.cut();
    await context.setOffline(true);
    await page.reload();
    s = await waitFor(page, (st) => st.state === "Home", "the game to start offline");
    await tapButton(page, dpr, "TapToPlayButton");
    await waitFor(page, (st) => st.state === "Gameplay", "the offline battle to start");
    await tapButton(page, dpr, "MeeleButton");
    const cdp3 = await context.newCDPSession(page);
    await hold(cdp3, { x: 135, y: 430 }, 12, 10, false);
    s = await waitFor(page, (st) => st.placed > 0, "troops placed offline", 5000);
    check(true, "with the network off, a reload starts the game and places troops (" + s.placed + ")");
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

// The phone build in headless Chromium with a phone's touch screen: tap to play, pick a troop
// kind, hold a finger on the field (and hear it), hide the tab (it comes back paused), change a setting, resume,
// 2x, pause, buy an upgrade, reload, and check through the page's read-only state hook that troops
// were placed, energy spent, and cash, levels and settings were kept.
// Then the installable app: the manifest and its icons, the screen wake lock through a battle,
// the safe area, a rotation under a held finger, the store written between frames (and as the
// page goes), and a start with the network gone.
// Then a German phone that asks for reduced motion: the canvas and the page's own texts in German,
// the language row, text size, left-handed and reduce motion rows, each stored and kept.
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

// The shipped table of a language (assets/lang/<code>.json): English template -> drawn text, for
// the templates without numbers or plural forms.
function table(code) {
  const strings = JSON.parse(fs.readFileSync(path.join(__dirname, "..", "..", "assets", "lang", code + ".json"), "utf8")).strings;
  return (english) => (typeof strings[english] === "string" ? strings[english] : undefined);
}

// Every drawn text whose template the table holds as it is drawn in English is drawn as the table
// says; returns the texts that are not (empty when all are), and how many were looked at.
function notIn(tr, state) {
  const looked = state.texts.filter((t) => tr(t.english) !== undefined && !/[0-9]/.test(t.english));
  return { wrong: looked.filter((t) => t.text !== tr(t.english)).map((t) => t.english + " -> " + t.text), looked: looked.length };
}

const stored = (page, key) => page.evaluate((k) => JSON.parse(localStorage.getItem("battle.prefs") || "{}")[k], key);

async function waitStored(page, key, value, what) {
  const start = Date.now();
  while (await stored(page, key) !== value) {
    if (Date.now() - start > 5000) throw new Error("timed out waiting for " + what + " to be stored as " + value + " (" + (await stored(page, key)) + ")");
    await sleep(100);
  }
}

// The page's own texts (the loading line as it was shown before the game removed it).
const pageTexts = (page) => page.evaluate(() => ({
  lang: document.documentElement.lang, loading: window.loadingSeen || [],
  save: document.getElementById("saveReplay").textContent, saveTitle: document.getElementById("saveReplay").title,
  stopped: document.getElementById("failedStopped").textContent,
  failedReplay: (document.getElementById("failedReplay") || {}).textContent }));

function pageTextsIn(tr, t) {
  return t.loading.includes(tr("Loading…")) && t.save === tr("Save replay") && t.saveTitle === tr("Save this battle as a replay file") &&
         t.stopped === tr("The game stopped:") && t.failedReplay === tr("Save the replay for the bug report");
}

async function checkSettingsRows(browser, url) {
  const dpr = 3;
  const context = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: dpr, hasTouch: true, isMobile: true,
                                              locale: "de-DE", reducedMotion: "reduce" });
  await context.addInitScript(() => {
    window.loadingSeen = [];
    new MutationObserver(() => {
      const el = document.getElementById("status");
      if (el && !window.loadingSeen.includes(el.textContent)) window.loadingSeen.push(el.textContent);
    }).observe(document, { subtree: true, childList: true, characterData: true });
  });
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(e.message));
  const de = table("de"), ru = table("ru");
  const home = () => waitFor(page, (st) => st.state === "Home" && st.time > 0 && st.texts.length > 0, "the home screen");
  await page.goto(url);
  let s = await home();
  let t = await pageTexts(page);
  const drawnDe = notIn(de, s);
  check(t.lang === "de" && drawnDe.wrong.length === 0 && drawnDe.looked > 0 && s.texts.some((x) => x.english === "TAP TO PLAY" && x.text === de("TAP TO PLAY")),
        "a German browser draws German: " + drawnDe.looked + " texts on the home screen (" + JSON.stringify(drawnDe.wrong) + ")");
  check(pageTextsIn(de, t), "the page's own texts are German too (" + JSON.stringify(t) + ")");
  check(await stored(page, "Settings.Language") === undefined, "the browser's language is no stored choice");

  // The language row: the next language at once, on the canvas and the page, and kept.
  await tapButton(page, dpr, "HomeSettingsButton");
  s = await waitFor(page, (st) => st.buttons.LanguageButton && st.buttons.LanguageButton.interactable, "the settings panel");
  check(notIn(de, s).wrong.length === 0, "the settings panel is German");
  await tapButton(page, dpr, "LanguageButton");
  s = await waitFor(page, (st) => st.texts.some((x) => x.english === "SETTINGS" && x.text === ru("SETTINGS")), "the next language", 5000);
  const drawnRu = notIn(ru, s);
  t = await pageTexts(page);
  check(drawnRu.wrong.length === 0 && drawnRu.looked > 0 && t.lang === "ru" && t.save === ru("Save replay") && t.stopped === ru("The game stopped:"),
        "pressing the language row draws the next language at once, the page's texts too (" + JSON.stringify(drawnRu.wrong) + ")");
  await waitStored(page, "Settings.Language", 5, "the language");

  // Text size: every text is drawn at least as large, and some grow by the step.
  // Texts by their English and their place among the texts of that English (a title and a
  // button may say the same).
  const keyed = (texts) => { const seen = {}; return texts.map((x) => [x.english + "#" + (seen[x.english] = (seen[x.english] || 0) + 1), x]); };
  const before = new Map(keyed(s.texts).map(([k, x]) => [k, x.size]));
  await tapButton(page, dpr, "TextSizeToggle");
  s = await waitFor(page, (st) => st.settings["Settings.TextSize"] === 125, "the text size", 5000);
  await sleep(200);
  s = await waitFor(page, () => true, "state");
  const ratios = keyed(s.texts).filter(([k]) => before.has(k)).map(([k, x]) => x.size / before.get(k));
  check(ratios.length > 0 && Math.min(...ratios) > 0.99 && Math.max(...ratios) > 1.2,
        "the text size row draws the texts larger at once (" + ratios.map((r) => r.toFixed(2)).join(" ") + ")");
  await waitStored(page, "Settings.TextSize", 125, "the text size");

  // Reduce motion: on from the browser's preference, off by the row, and the player's choice wins.
  check(s.settings["Settings.ReduceMotion"] === 1 && await stored(page, "Settings.ReduceMotion") === 1,
        "a browser that asks for reduced motion turns it on and stores it");
  await tapButton(page, dpr, "ReduceMotionToggle");
  await waitFor(page, (st) => st.settings["Settings.ReduceMotion"] === 0, "reduce motion off", 5000);
  await waitStored(page, "Settings.ReduceMotion", 0, "reduce motion");

  // Left-handed, from the pause panel: the action row stands mirrored, and a finger still works.
  await tapButton(page, dpr, "CloseSettingsButton");
  await tapButton(page, dpr, "TapToPlayButton");
  s = await waitFor(page, (st) => st.state === "Gameplay" && st.buttons.MeeleButton, "the battle to start");
  const right = s.buttons.MeeleButton.x;
  await tapButton(page, dpr, "PauseButton");
  await tapButton(page, dpr, "SettingsButton");
  // Save replay belongs to the pause panel: over the settings panel it covered the left-handed row.
  await page.waitForSelector("#saveReplay", { state: "hidden", timeout: 2000 });
  check(true, "Save replay stands aside while the settings panel covers the pause panel");
  await tapButton(page, dpr, "LeftHandedToggle");
  await waitFor(page, (st) => st.settings["Settings.LeftHanded"] === 1, "left-handed", 5000);
  await waitStored(page, "Settings.LeftHanded", 1, "left-handed");
  await tapButton(page, dpr, "CloseSettingsButton");
  await tapButton(page, dpr, "ResumeButton");
  s = await waitFor(page, (st) => !st.paused, "the battle to resume", 5000);
  const left = s.buttons.MeeleButton.x;
  check(Math.abs(left + right - s.screen[0]) < 2 && Math.abs(left - right) > 10,
        "the left-handed row mirrors the action row (melee at " + right.toFixed(0) + ", now " + left.toFixed(0) + " of " + s.screen[0] + ")");
  await tapButton(page, dpr, "MeeleButton");
  const cdp = await context.newCDPSession(page);
  await hold(cdp, { x: 195, y: 430 }, 12, 6, false);
  s = await waitFor(page, (st) => st.placed > 0, "troops placed left-handed", 5000);
  check(true, "a finger presses the mirrored row and places troops (" + s.placed + ")");

  // All of it survives a reload, the loading line already in the chosen language.
  await page.reload();
  s = await home();
  t = await pageTexts(page);
  check(notIn(ru, s).wrong.length === 0 && pageTextsIn(ru, t), "the language chosen survives a reload, the loading line included (" + JSON.stringify(t) + ")");
  check(s.settings["Settings.TextSize"] === 125 && s.settings["Settings.ReduceMotion"] === 0 && s.settings["Settings.LeftHanded"] === 1,
        "text size, reduce motion (off, though the browser asks) and left-handed survive a reload");
  check(errors.length === 0, "no page errors in the German phone (" + errors.join("; ") + ")");
  await context.close();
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

    await checkSettingsRows(browser, url);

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

// The phone page's frame rate, for comparing builds side by side on one machine: each build dir
// given is served in turn, the battle is started with a tap, and requestAnimationFrame callbacks
// are counted over five seconds in the middle of it (headless Chromium, 390x844 CSS pixels at a
// device pixel ratio of 2: a 780x1688 canvas). Rounds alternate between the builds. The browser
// runs without vertical sync or a frame-rate cap, and the page is opened with ?uncapped=1 (it
// then draws on every animation frame, whatever frame rate the game asks for), so a page faster
// than the display still counts. What counts is frames drawn (clears of the WebGL canvas's colour); the
// animation frames the page let pass without drawing are printed beside them.
// Usage: node fps.test.js ROUNDS BUILD_DIR [BUILD_DIR...]
"use strict";
const { chromium } = require("playwright-core");
const { execFileSync } = require("child_process");
const fs = require("fs");
const path = require("path");
const { serve } = require("./serve");

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function measure(browser, root) {
  const server = await serve(root);
  const context = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 2, hasTouch: true, isMobile: true });
  try {
    const page = await context.newPage();
    await page.addInitScript(() => {
      window.fpsClears = 0;
      const getContext = HTMLCanvasElement.prototype.getContext;
      HTMLCanvasElement.prototype.getContext = function (kind, attrs) {
        const gl = getContext.call(this, kind, attrs);
        if (gl && kind === "webgl2" && !gl.fpsCounted) {
          gl.fpsCounted = true;
          const clear = gl.clear.bind(gl);
          // A frame clears the colour once; the sun's depth map and the stencil are cleared alone.
          gl.clear = (mask) => { if (mask & gl.COLOR_BUFFER_BIT) window.fpsClears++; clear(mask); };
        }
        return gl;
      };
    });
    await page.goto("http://127.0.0.1:" + server.address().port + "/index.html?uncapped=1");
    let s = null;
    for (let i = 0; i < 300 && !(s && s.state === "Home" && s.buttons.TapToPlayButton); i++) {
      await sleep(100);
      s = await page.evaluate(() => window.battleState && window.battleState());
    }
    const b = s.buttons.TapToPlayButton;
    const ratio = s.screen[0] / 390;
    await page.touchscreen.tap(b.x / ratio, (s.screen[1] - b.y) / ratio);
    await sleep(3000);
    return await page.evaluate(() => new Promise((resolve) => {
      let n = 0; const t0 = performance.now(), c0 = window.fpsClears;
      function tick() {
        n++;
        if (performance.now() - t0 < 5000) { requestAnimationFrame(tick); return; }
        const s = (performance.now() - t0) / 1000;
        resolve({ drawn: (window.fpsClears - c0) / s, animation: n / s });
      }
      requestAnimationFrame(tick);
    }));
  } finally {
    await context.close();
    server.close();
  }
}

async function main() {
  const rounds = parseInt(process.argv[2], 10) || 3;
  const roots = process.argv.slice(3).map((d) => path.resolve(d));
  const executablePath = execFileSync("sh", ["-c", "command -v chromium"]).toString().trim();
  const browser = await chromium.launch({ executablePath, headless: true, args: ["--disable-gpu-vsync", "--disable-frame-rate-limit"] });
  try {
    for (let r = 0; r < rounds; r++)
      for (const root of roots) {
        const m = await measure(browser, root);
        console.log(root + ": " + m.drawn.toFixed(1) + " frames per second (" + m.animation.toFixed(1) + " animation frames)");
      }
  } finally {
    await browser.close();
  }
}

main().catch((e) => { console.error(e); process.exit(1); });

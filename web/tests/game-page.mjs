// What the browser tests do on the game's page: read the buttons the screen-reader mirror
// offers (with where each is drawn on the canvas), wait for one, and tap it like a finger.
export const StepMs = 30000;

// The phone the tests hold: a 390 × 844 screen at 3×, with touch.
export const Phone = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
export const UserAgent = "Mozilla/5.0 (Linux; Android 14; Pixel 8) Mobile Safari/537.36";

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Named checks, each reported as it ends; finish() prints the count and exits with it.
export function checks() {
  const results = [];
  return {
    async check(name, body) {
      try {
        await body();
        results.push(true);
        console.log(`ok - ${name}`);
      } catch (error) {
        results.push(false);
        console.log(`not ok - ${name}: ${error && error.message ? error.message : error}`);
      }
    },
    finish() {
      const passed = results.filter(Boolean).length;
      console.log(`${passed} passed, ${results.length - passed} failed`);
      process.exit(passed === results.length ? 0 : 1);
    },
  };
}

export function expect(condition, message) {
  if (!condition) throw new Error(message);
}

// The mirrored buttons: what a screen reader offers, with where each sits on the canvas.
export function actions(page) {
  return page.evaluate(() =>
    [...document.querySelectorAll("#actions button")].map((button) => ({
      text: button.textContent,
      name: button.dataset.name,
      x: Number(button.dataset.x) + Number(button.dataset.width) / 2,
      y: Number(button.dataset.y) + Number(button.dataset.height) / 2,
    })));
}

export async function waitForAction(page, test, what) {
  const deadline = Date.now() + StepMs;
  for (;;) {
    const found = (await actions(page)).find(test);
    if (found) return found;
    if (Date.now() > deadline) throw new Error(`no button ${what}; offered: ${(await actions(page)).map((a) => a.text).join(" | ")}`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

// A finger on the canvas, where the button is drawn.
export async function tap(page, action) {
  await page.touchscreen.tap(action.x, action.y);
  await new Promise((resolve) => setTimeout(resolve, 150));
}

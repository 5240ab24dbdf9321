// What the browser tests do on the game's page: read the buttons the screen-reader mirror
// offers (with where each is drawn on the canvas), wait for one, and tap it like a finger.
export const StepMs = 30000;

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

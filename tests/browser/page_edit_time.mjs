// How quickly the page of `make wasm` answers a newcomer, in the system's
// headless Chromium, by the page's own figure (taken once the page has
// been painted): from a click on "Try the example deck" to the example's
// report on screen, the first click as soon as the page has loaded and
// the median of RUNS clicks in a row; then, with a case of 15 points in
// the editor and "Run as I type" on, from a keystroke to the deck checked,
// run and redrawn, the median and the slowest of RUNS keystrokes (and the
// run's own time in the worker). Prints
// two lines of milliseconds, each with its goal.
//
//   node page_edit_time.mjs PAGE [RUNS]
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { launchChromium } from './chromium.mjs';

const [pageFile, runs = '30'] = process.argv.slice(2);
if (!pageFile) {
  console.error('usage: node page_edit_time.mjs PAGE [RUNS]');
  process.exit(2);
}

// A case of 15 points and 5 levels, with its economic section.
const field = (text, width) => text.padStart(width);
const points = ['60.0', '50.0', '40.0', '30.0', '20.0', '15.0', '10.0', '8.0', '5.0', '3.0', '2.0', '1.0', '0.3', '0.15', '0.05'];
const deck = ['    1', 'FIFTEEN POINTS', '   15    5',
  ...points.map((freq, k) => field(freq, 10) + field((1.5 * k * k).toFixed(1), 10)),
  ...['10', '100', '250', '500', '1000'].map((y) => field(y, 5)), '      0.03      0.08   30', 'END', ''].join('\n');

// Waits for the page's next run on screen after `act`, and gives its figure.
async function timed(page, act) {
  const before = await page.evaluate(() => Number(document.body.dataset.runs || 0));
  await act();
  await page.waitForFunction((n) => Number(document.body.dataset.runs || 0) > n, { polling: 'raf' }, before);
  return page.evaluate(() => {
    if (document.body.dataset.lastStatus !== '0') throw new Error(`the run ended with ${document.body.dataset.lastStatus}`);
    return [Number(document.body.dataset.lastRunMs), Number(document.body.dataset.lastWorkerMs)];
  });
}

const median = (values) => [...values].sort((a, b) => a - b)[values.length >> 1];

const profile = mkdtempSync(join(tmpdir(), 'floodeval-chromium-'));
const browser = await launchChromium(profile);
try {
  const page = await browser.newPage();
  await page.goto(pathToFileURL(resolve(pageFile)).href, { waitUntil: 'load' });
  const [atLoad] = await timed(page, () => page.click('#try-example'));
  const clicks = [];
  for (let i = 0; i < Number(runs); ++i) clicks.push((await timed(page, () => page.click('#try-example')))[0]);
  console.log(`example at a click: first at load ${atLoad} ms  median of ${runs} in a row ${median(clicks)} ms ` +
    `(${Math.min(...clicks)} to ${Math.max(...clicks)}); goal: within 200 ms`);

  await timed(page, () => page.$eval('#paste', (t, text) => {
    t.value = text;
    t.dispatchEvent(new InputEvent('input', { bubbles: true }));
  }, deck));
  // Typed at the end of the title, a letter then its deletion, in turn.
  await page.$eval('#paste', (t) => { const at = t.value.indexOf('\n', 6); t.focus(); t.setSelectionRange(at, at); });
  const keys = [];
  const inWorker = [];
  for (let i = 0; i < Number(runs); ++i) {
    const [ms, worker] = await timed(page, () => page.keyboard.press(i % 2 ? 'Backspace' : 'X'));
    keys.push(ms);
    inWorker.push(worker);
  }
  console.log(`a keystroke in a 15-point case to the page redrawn: median of ${runs} ${median(keys)} ms, ` +
    `slowest ${Math.max(...keys)} ms (the run in the worker: median ${median(inWorker)} ms); goal: within 50 ms`);
} finally {
  await browser.close();
  rmSync(profile, { recursive: true, force: true });
}

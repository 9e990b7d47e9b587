// How long the page of `make wasm` takes, in the system's headless
// Chromium, from a deck dropped to its report's first page on screen (the
// page's own figure, taken once the page has been painted): the first
// deck dropped as soon as the page has loaded, the first deck dropped a
// second later, and the median of RUNS decks dropped in a row on one page.
// Prints one line of milliseconds.
//
//   node page_run_time.mjs PAGE [DECK] [RUNS]
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { launchChromium } from './chromium.mjs';

const [pageFile, deckFile = resolve(import.meta.dirname, '../../examples/example.dat'), runs = '20'] =
  process.argv.slice(2);
if (!pageFile) {
  console.error('usage: node page_run_time.mjs PAGE [DECK] [RUNS]');
  process.exit(2);
}
const deck = readFileSync(deckFile).toString('latin1');
const name = deckFile.split('/').pop();

async function dropped(page) {
  return page.evaluate(async (n, text) => {
    delete document.body.dataset.lastRunMs;
    const data = new DataTransfer();
    data.items.add(new File([Uint8Array.from(text, (c) => c.charCodeAt(0))], n));
    document.getElementById('drop').dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));
    while (document.body.dataset.lastRunMs === undefined) await new Promise((r) => setTimeout(r, 5));
    if (document.body.dataset.lastStatus !== '0') throw new Error(`the run ended with ${document.body.dataset.lastStatus}`);
    return Number(document.body.dataset.lastRunMs);
  }, name, deck);
}

const median = (values) => values.sort((a, b) => a - b)[values.length >> 1];

const profile = mkdtempSync(join(tmpdir(), 'floodeval-chromium-'));
const browser = await launchChromium(profile);
try {
  const open = async () => {
    const page = await browser.newPage();
    await page.goto(pathToFileURL(resolve(pageFile)).href, { waitUntil: 'load' });
    return page;
  };
  const atLoad = await dropped(await open());
  const page = await open();
  await new Promise((r) => setTimeout(r, 1000));
  const settled = await dropped(page);
  const inRow = [];
  for (let i = 0; i < Number(runs); ++i) inRow.push(await dropped(page));
  console.log(`${name}: first at load ${atLoad} ms  first after 1 s ${settled} ms  ` +
    `median of ${runs} in a row ${median(inRow)} ms (${Math.min(...inRow)} to ${Math.max(...inRow)})`);
} finally {
  await browser.close();
  rmSync(profile, { recursive: true, force: true });
}

// How long the system's headless Chromium takes to open a page: from the
// request to the load event, the first paint, and until the last case's
// chart is laid out on the screen. Prints one line of milliseconds.
//
//   node page_open_time.mjs PAGE
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { launchChromium } from './chromium.mjs';

const page_file = process.argv[2];
if (!page_file) {
  console.error('usage: node page_open_time.mjs PAGE');
  process.exit(2);
}
const profile = mkdtempSync(join(tmpdir(), 'floodeval-chromium-'));
const browser = await launchChromium(profile);
try {
  const page = await browser.newPage();
  page.setDefaultNavigationTimeout(600000);
  page.setDefaultTimeout(600000);
  const start = Date.now();
  await page.goto(pathToFileURL(resolve(page_file)).href, { waitUntil: 'load' });
  const loaded = Date.now() - start;
  const seen = await page.evaluate(async () => {
    const paint = performance.getEntriesByName('first-contentful-paint')[0];
    const sections = document.querySelectorAll('section.case');
    const last = sections[sections.length - 1];
    const t0 = performance.now();
    if (last) last.scrollIntoView();
    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    const box = last ? last.querySelector('svg.chart').getBoundingClientRect() : { width: 0 };
    return {
      cases: sections.length,
      firstPaint: paint ? paint.startTime : -1,
      toLast: performance.now() - t0,
      lastChartShown: box.width > 100,
    };
  });
  if (!seen.lastChartShown) throw new Error('the last chart is not on the screen');
  console.log(`cases ${seen.cases}  load ${loaded} ms  first paint ${Math.round(seen.firstPaint)} ms  ` +
    `to the last chart ${Math.round(seen.toLast)} ms`);
} finally {
  await browser.close();
  rmSync(profile, { recursive: true, force: true });
}

// The page of `make wasm` opened from disk in the system's headless
// Chromium: a deck dropped, picked or pasted gives the program's report
// and its JSON and CSV exports, byte for byte through the download
// buttons, with its messages, status and charts; decks in a row run in
// one worker and its one module; a long deck leaves the page responsive.
//
//   node web_page_test.mjs [PAGE]
import assert from 'node:assert/strict';
import { copyFileSync, mkdtempSync, readFileSync, existsSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { after, before, test } from 'node:test';
import { launchChromium } from './chromium.mjs';

const root = resolve(import.meta.dirname, '../..');
const pagePath = resolve(process.argv[2] ?? join(root, 'build-wasm/web/index.html'));
const golden = (name, file) => join(root, 'tests/golden', name, file);

let browser;
let profile;

before(async () => {
  assert.ok(existsSync(pagePath), `${pagePath} is missing: run make wasm`);
  profile = mkdtempSync(join(tmpdir(), 'floodeval-page-'));
  browser = await launchChromium(join(profile, 'profile'));
});

after(async () => {
  await browser?.close();
  if (profile) rmSync(profile, { recursive: true, force: true });
});

// A fresh page of its own for each test; every request it makes is
// recorded, and its workers and modules counted when `counted`.
async function openPage({ counted = false } = {}) {
  const page = await browser.newPage();
  if (counted) await countModules(page);
  const requests = [];
  // The page's own file, its worker's Blob URL and the module inside it.
  page.on('request', (r) => { if (!/^(file|blob|data):/.test(r.url())) requests.push(r.url().slice(0, 80)); });
  const problems = [];
  page.on('pageerror', (e) => problems.push(String(e)));
  page.on('console', (m) => { if (m.type() === 'error') problems.push(m.text()); });
  await page.goto(pathToFileURL(pagePath).href);
  return { page, requests, problems };
}

const ways = {
  // A drop as the browser delivers it, of a file made in the page.
  async drop(page, name, bytes) {
    await page.evaluate((n, text) => {
      const data = new DataTransfer();
      data.items.add(new File([Uint8Array.from(text, (c) => c.charCodeAt(0))], n));
      window.dropped = performance.now();
      document.getElementById('drop').dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));
    }, name, bytes.toString('latin1'));
  },
  async pick(page, name, bytes, file) {
    await (await page.$('#pick')).uploadFile(file);
  },
  async paste(page, name, bytes) {
    // Opened once: a second click on its summary would close it again.
    if (!(await page.$eval('#paste-box', (d) => d.open))) await page.click('#paste-box summary');
    // The text an editor shows of the file.
    await page.$eval('#paste', (t, text) => { t.value = text; }, bytes.toString('utf8'));
    await page.click('#run-paste');
  },
};

async function runDeck(page, way, file) {
  const bytes = readFileSync(file);
  const name = file.split('/').pop();
  // What an earlier run on the same page left is not taken for this one's.
  await page.evaluate(() => { delete document.body.dataset.lastStatus; delete document.body.dataset.reportShown; });
  await ways[way](page, name, bytes, file);
  await page.waitForFunction(() => document.body.dataset.reportShown === 'whole', { timeout: 60000 });
  return page.evaluate(() => ({
    status: Number(document.body.dataset.lastStatus),
    milliseconds: Number(document.body.dataset.lastRunMs),
    statusLine: document.getElementById('status').textContent,
    console: document.getElementById('console').textContent,
    pages: [...document.querySelectorAll('#report .page pre')].map((p) => p.textContent),
    canDownload: !document.getElementById('download-report').disabled,
    charts: [...(document.getElementById('charts').shadowRoot?.querySelectorAll('figure') ?? [])].map((f) => ({
      title: f.querySelector('figcaption').textContent,
      points: f.querySelectorAll('svg .point').length,
    })),
  }));
}

// Clicks a download button and returns the file the browser saved, once
// the browser says the download is complete. One session of the
// browser's own hears of every download.
let downloads;
async function download(page, button) {
  const folder = mkdtempSync(join(profile, 'download-'));
  downloads ??= await browser.target().createCDPSession();
  await downloads.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: folder, eventsEnabled: true });
  let heard;
  const completed = new Promise((resolve, reject) => {
    heard = (e) => {
      if (e.state === 'completed') resolve();
      if (e.state === 'canceled') reject(new Error('the download was canceled'));
    };
    downloads.on('Browser.downloadProgress', heard);
  });
  await page.click(button);
  await completed;
  downloads.off('Browser.downloadProgress', heard);
  const saved = readdirSync(folder);
  assert.equal(saved.length, 1);
  return { name: saved[0], bytes: readFileSync(join(folder, saved[0])) };
}

// What the console view shows of the program's messages.
const shown = (bytes) => bytes.toString('latin1').replace(/\r\n?/g, '\n').replace(/^\n+/, '').trimEnd();

// The exports as the golden runs of the same decks wrote them; the JSON
// names the deck.
const exported = (name, file, deck) =>
  readFileSync(golden(name, `expected/${file}`), 'latin1').replace('"deck": "deck.dat"', `"deck": "${deck}"`);

// The example deck under names the program would not take as they stand.
const renamed = mkdtempSync(join(tmpdir(), 'floodeval-decks-'));
for (const name of ['con.dat', '-h']) copyFileSync(join(root, 'examples/example.dat'), join(renamed, name));
after(() => rmSync(renamed, { recursive: true, force: true }));
// The example under a title in UTF-8 with characters beyond U+00FF, of the
// same 20 bytes as its own, so that every other byte of the report stays.
const title = 'DEICH ŁÓDŹ € 12';
assert.equal(Buffer.byteLength(title), 'FLOOD DAMAGE EXAMPLE'.length);
const retitled = (text) => text.replaceAll('FLOOD DAMAGE EXAMPLE', Buffer.from(title).toString('latin1'));
writeFileSync(join(renamed, 'utf8.dat'), retitled(readFileSync(join(root, 'examples/example.dat'), 'latin1')), 'latin1');
writeFileSync(join(renamed, 'utf8.report'), retitled(readFileSync(join(root, 'examples/example.report'), 'latin1')), 'latin1');

const cases = [
  { title: 'the example deck, dropped', way: 'drop', deck: join(root, 'examples/example.dat'),
    report: join(root, 'examples/example.report'), status: 0, messages: 'Stop - Program terminated.',
    stem: 'example', json: exported('exports_example', 'out.json', 'example.dat'),
    csv: exported('exports_example', 'out.csv'), charts: [{ title: '1. FLOOD DAMAGE EXAMPLE', points: 9 }] },
  { title: 'a deck whose economic factor overflows, picked', way: 'pick', deck: golden('factor_overflow', 'files/deck.dat'),
    report: golden('factor_overflow', 'expected/report.txt'), status: 132,
    messages: shown(readFileSync(golden('factor_overflow', 'stderr'))), stem: 'deck',
    json: exported('exports_factor_overflow', 'out.json', 'deck.dat'), csv: exported('exports_factor_overflow', 'out.csv'),
    charts: [{ title: '1. ECONOMIC', points: 9 }] },
  // On the command line a device's name would reach the console and an
  // option's name would be taken as the option; the page runs the deck
  // under its own name, which is a label only.
  ...[['con.dat', 'con'], ['-h', '-h']].map(([name, stem]) => ({
    title: `the example deck named ${name}, picked`, way: 'pick', deck: join(renamed, name),
    report: join(root, 'examples/example.report'), status: 0, messages: 'Stop - Program terminated.', stem,
    json: exported('exports_example', 'out.json', name),
    csv: exported('exports_example', 'out.csv'), charts: [{ title: '1. FLOOD DAMAGE EXAMPLE', points: 9 }] })),
  // Pasted text is the bytes an editor would save: the title's UTF-8 comes
  // through to the report and the exports as it stands.
  { title: 'the example deck under a title beyond U+00FF, pasted', way: 'paste', deck: join(renamed, 'utf8.dat'),
    report: join(renamed, 'utf8.report'), status: 0, messages: 'Stop - Program terminated.', stem: 'pasted',
    json: retitled(exported('exports_example', 'out.json', 'pasted.dat')), csv: retitled(exported('exports_example', 'out.csv')),
    charts: [{ title: `1. ${title}`, points: 9 }] },
  { title: 'a deck with a letter in its count card, pasted', way: 'paste',
    deck: golden('letter_in_count_card', 'files/deck.dat'), report: null, status: 1,
    messages: shown(readFileSync(golden('letter_in_count_card', 'stderr'))).replace('READ(deck.dat)', 'READ(pasted.dat)'),
    // The export draws the case whose count card failed, with no points.
    charts: [{ title: '1. TITLE', points: 0 }] },
];

// What the page shows and downloads of one run, against the case; the
// exports too unless `exports` is false.
async function checkOutcome(page, c, r, { exports = true } = {}) {
  assert.equal(r.status, c.status);
  assert.match(r.statusLine, new RegExp(`exit status ${c.status}$`));
  assert.equal(r.console, c.messages);
  if (c.report) {
    const expected = readFileSync(c.report);
    const got = await download(page, '#download-report');
    assert.equal(got.name, `${c.stem}.report`);
    assert.ok(got.bytes.equals(expected), `the downloaded report differs from ${c.report}`);
    for (const kind of exports ? ['json', 'csv'] : []) {
      const file = await download(page, `#download-${kind}`);
      assert.equal(file.name, `${c.stem}.${kind}`);
      assert.equal(file.bytes.toString('latin1'), c[kind]);
    }
    // Pages start where column 1 holds "1"; column 1 itself is not shown.
    // A byte is shown as one character, as the browser's decoder reads it.
    const text = await page.evaluate((b64) => new TextDecoder('latin1').decode(
      Uint8Array.from(atob(b64), (c) => c.charCodeAt(0))), expected.toString('base64'));
    const lines = text.split('\r\n').slice(0, -1);
    assert.equal(r.pages.length, lines.filter((l) => l[0] === '1').length);
    assert.deepEqual(r.pages.join('\n').split('\n').filter((l) => l !== ''),
      lines.map((l) => l.slice(1)).filter((l) => l !== ''));
  } else {
    assert.equal(r.canDownload, false);
    assert.equal(r.pages.length, 0);
  }
  assert.deepEqual(r.charts, c.charts);
}

for (const c of cases) {
  test(c.title, async () => {
    const { page, requests, problems } = await openPage();
    const r = await runDeck(page, c.way, c.deck);
    await checkOutcome(page, c, r);
    assert.deepEqual(requests, [], 'the page reached out');
    assert.deepEqual(problems, []);
    console.log(`# ${c.title}: ${r.milliseconds} ms from the deck to the report on screen`);
    await page.close();
  });
}

// Counts, in window.modules, the workers the page starts and the
// WebAssembly modules instantiated in them. The worker's script, which
// the page makes into a Blob, gets a few lines in front that count the
// instantiations; their messages stop before the page's own handler.
function countModules(page) {
  return page.evaluateOnNewDocument(() => {
    window.modules = { workers: 0, instances: 0 };
    const counting = `for (const way of ['instantiate', 'instantiateStreaming']) {
        const real = WebAssembly[way];
        WebAssembly[way] = function (...args) { self.postMessage({ instantiated: way }); return real.apply(this, args); };
      }
      WebAssembly.Instance = new Proxy(WebAssembly.Instance, {
        construct(real, args) { self.postMessage({ instantiated: 'Instance' }); return Reflect.construct(real, args); } });
      `;
    const RealBlob = window.Blob;
    window.Blob = class Blob extends RealBlob {
      constructor(parts, options) {
        super(options && options.type === 'text/javascript' ? [counting, ...parts] : parts, options);
      }
    };
    const RealWorker = window.Worker;
    window.Worker = class Worker extends RealWorker {
      constructor(url, options) {
        super(url, options);
        ++window.modules.workers;
        this.addEventListener('message', (e) => {
          if (e.data && e.data.instantiated) {
            ++window.modules.instances;
            e.stopImmediatePropagation();
          }
        });
      }
    };
  });
}
const modules = (page) => page.evaluate(() => ({ ...window.modules }));

test('decks in a row run in one worker and its one module, each as if alone', async () => {
  const { page, problems } = await openPage({ counted: true });
  // Every case, then the first two again: after an error ending, after a
  // deck with no report, the next run owes nothing to the one before.
  // Chromium lets a page download only so many files: here the reports.
  for (const c of [...cases, cases[0], cases[1]]) {
    const r = await runDeck(page, c.way, c.deck);
    await checkOutcome(page, c, r, { exports: false });
  }
  assert.deepEqual(await modules(page), { workers: 1, instances: 1 });
  assert.deepEqual(problems, []);
  await page.close();
});

// The example's option card, then its cases 10,000 times over.
function longDeck() {
  const example = readFileSync(join(root, 'examples/example.dat'), 'latin1');
  const optionCard = example.slice(0, example.indexOf('\n') + 1);
  const cases = example.slice(optionCard.length, example.search(/^END/m));
  return Buffer.from(optionCard + cases.repeat(10000) + 'END\n', 'latin1');
}

test('a deck of 10,000 cases leaves the page responsive', async () => {
  const { page } = await openPage();
  // The longest time between two ticks of the page's own timer, from just
  // after the drop until the whole report is on screen.
  await page.evaluate(() => {
    window.longestGap = 0;
    let last = null;
    setInterval(() => {
      const now = performance.now();
      if (window.dropped === undefined) return;
      if (last !== null) window.longestGap = Math.max(window.longestGap, now - last);
      last = now;
    }, 10);
  });
  await ways.drop(page, 'long.dat', longDeck());
  await page.waitForFunction(() => document.body.dataset.reportShown === 'whole', { timeout: 120000, polling: 200 });
  const r = await page.evaluate(() => ({ status: Number(document.body.dataset.lastStatus),
    ms: Number(document.body.dataset.lastRunMs), gap: window.longestGap,
    pages: document.querySelectorAll('#report .page').length,
    charts: document.getElementById('charts').shadowRoot.querySelectorAll('figure svg').length,
    more: document.getElementById('charts').shadowRoot.querySelector('.more')?.textContent }));
  assert.equal(r.status, 0);
  // The first cases' charts; the HTML download has them all.
  assert.equal(r.charts, 12);
  assert.match(r.more, /first 12 of 10000 cases/);
  const pagesPerCase = (readFileSync(join(root, 'examples/example.report'), 'latin1').match(/^1/gm) || []).length;
  assert.equal(r.pages, 10000 * pagesPerCase);
  assert.ok(r.gap < 500, `the page stood still for ${Math.round(r.gap)} ms`);
  console.log(`# 10,000 cases: ${r.ms} ms to the first page on screen, longest pause of the page ${Math.round(r.gap)} ms`);
  await page.close();
});

// A page whose worker is busy with a long deck, its workers and modules counted.
async function startLongRun() {
  const { page } = await openPage({ counted: true });
  await ways.drop(page, 'long.dat', longDeck());
  await page.waitForSelector('#stop:not([hidden])');
  return page;
}

// A run cannot be interrupted inside the module: stopping it, or giving
// the page another deck meanwhile, ends its worker, and the next deck runs
// in a new one, with a module of its own, instantiated once.
test('a run can be stopped, and the next deck runs as usual', async () => {
  const page = await startLongRun();
  await page.click('#stop');
  const stopped = await page.evaluate(() => ({ state: document.getElementById('state').textContent,
    outcome: getComputedStyle(document.getElementById('outcome')).display,
    pages: document.querySelectorAll('#report .page').length }));
  assert.match(stopped.state, /^Stopped/);
  assert.deepEqual([stopped.outcome, stopped.pages], ['none', 0]);
  for (let i = 0; i < 2; ++i) {
    const r = await runDeck(page, 'pick', join(root, 'examples/example.dat'));
    assert.equal(r.status, 0);
    assert.equal(r.pages.length, 2);
  }
  assert.deepEqual(await modules(page), { workers: 2, instances: 2 });
  await page.close();
});

test('a deck given while another runs takes its place', async () => {
  const page = await startLongRun();
  const r = await runDeck(page, 'drop', join(root, 'examples/example.dat'));
  await checkOutcome(page, cases[0], r, { exports: false });
  assert.deepEqual(await modules(page), { workers: 2, instances: 2 });
  await page.close();
});

// The page of `make wasm` opened from disk in the system's headless
// Chromium: a deck dropped, picked or pasted gives the program's report
// and its JSON and CSV exports, byte for byte through the download
// buttons, with its messages, status and charts; decks in a row run in
// one worker and its one module; a long deck leaves the page responsive.
//
// The example deck at a click, the deck editor's ruler and field names,
// the check's findings on their lines and the deck they name, the form that
// writes the deck and shows a wrong entry at its box, and the chart's
// points, legend, rates as read and the summary: the decks the form writes,
// its messages, the findings and the values drawn are those of the program
// (FLOODEVAL, the program of this machine's build).
//
//   node web_page_test.mjs [PAGE [FLOODEVAL]]
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { copyFileSync, mkdtempSync, readFileSync, existsSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { after, before, test } from 'node:test';
import { launchChromium } from './chromium.mjs';

const root = resolve(import.meta.dirname, '../..');
const pagePath = resolve(process.argv[2] ?? join(root, 'build-wasm/web/index.html'));
const golden = (name, file) => join(root, 'tests/golden', name, file);
const floodeval = resolve(process.argv[3] ?? join(root, 'build/app/floodeval'));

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
    // The text an editor shows of the file, pasted over the whole deck.
    await page.$eval('#paste', (t, text) => {
      t.select();
      t.dispatchEvent(new ClipboardEvent('paste', { bubbles: true }));
      t.value = text;
    }, bytes.toString('utf8'));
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
    more: document.getElementById('charts').shadowRoot.querySelector('.more:not(.rows)')?.textContent,
    summaryRows: document.getElementById('charts').shadowRoot.querySelectorAll('table.summary tbody tr').length,
    summaryMore: document.getElementById('charts').shadowRoot.querySelector('.more.rows')?.textContent }));
  assert.equal(r.status, 0);
  // The first cases' charts; the HTML download has them all.
  assert.equal(r.charts, 12);
  assert.match(r.more, /first 12 of 10000 cases/);
  // The summary's first rows, likewise.
  assert.equal(r.summaryRows, 50);
  assert.match(r.summaryMore, /first 50 of 10000 cases/);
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

// The program of this machine in a folder of its own holding `files`:
// its status, its standard output and error, and the files it wrote.
function program(files, args) {
  const folder = mkdtempSync(join(profile, 'program-'));
  for (const [name, bytes] of Object.entries(files)) writeFileSync(join(folder, name), bytes);
  const run = spawnSync(floodeval, args, { cwd: folder, input: '' });
  const file = (name) => (existsSync(join(folder, name)) ? readFileSync(join(folder, name)) : null);
  return { status: run.status, stdout: run.stdout.toString('latin1'), stderr: run.stderr.toString('latin1'), file };
}

// What the page shows beside the run: the check, the summary and, per
// chart, its legend, its notes and its rates.
const shownBeside = (page) => page.evaluate(() => {
  const root = document.getElementById('charts').shadowRoot;
  const cells = (row) => [...row.children].map((c) => c.textContent.trim());
  return {
    checkStatus: document.getElementById('check-status').textContent,
    checkShown: !document.getElementById('check').hidden,
    findings: [...document.querySelectorAll('#findings li')].map((li) => ({
      line: Number(li.dataset.line), kind: li.className, text: li.querySelector('.message').textContent,
      card: li.querySelector('pre').textContent })),
    gutter: [...document.querySelectorAll('#gutter span')].map((s) => [s.textContent, s.className]),
    summary: [...(root?.querySelectorAll('table.summary tbody tr') ?? [])].map(cells),
    figures: [...(root?.querySelectorAll('figure') ?? [])].map((f) => ({
      legend: [...f.querySelectorAll('ul.legend li')].map((li) => [li.className, li.textContent]),
      notes: [...f.querySelectorAll('p.note')].map((p) => p.textContent),
      rates: [...f.querySelectorAll('table.rates tbody tr')].map(cells),
      points: [...f.querySelectorAll('svg circle.point title')].map((t) => t.textContent),
      shadings: f.querySelectorAll('svg path.resid').length })),
  };
});

// The run's JSON export, as the program of this machine writes it for the deck.
function runJson(file) {
  const run = program({ 'deck.dat': readFileSync(file) }, ['--json', 'out.json', 'deck.dat', 'report.txt']);
  return JSON.parse(run.file('out.json').toString('utf8'));
}

// A value shown on the page is the single the run stored: its text reads
// back to the same single as the JSON's.
function storedAs(shown, value, where) {
  assert.ok(Math.fround(Number(shown)) === Math.fround(value), `${where}: ${shown} shown for ${value}`);
}

// What the page shows of a case, against the run's JSON of it: the
// summary's row, the chart's points, the legend and the rates as read.
function checkShownCase(row, figure, c, where) {
  assert.equal(row[1], c.title, `${where}: title`);
  storedAs(row[2], c.sumbefore, `${where}: before`);
  assert.equal(row.length, 3 + c.years.length, `${where}: levels in the summary`);
  c.years.forEach((years, k) => {
    const m = /^(\d+)-year (\S+)(?: \((\S+)\))?$/.exec(row[3 + k]);
    assert.ok(m, `${where}: ${row[3 + k]}`);
    assert.equal(Number(m[1]), years);
    storedAs(m[2], c.redpv[k], `${where}: reduction of level ${k + 1}`);
    if (c.economics?.redtv) storedAs(m[3], c.economics.redtv[k], `${where}: total value of level ${k + 1}`);
    else assert.equal(m[3], undefined);
  });
  assert.equal(figure.points.length, c.points.length, `${where}: points drawn`);
  figure.points.forEach((text, j) => {
    const [freq, dmg] = text.split(' % per year: ');
    storedAs(freq, c.points[j].freq, `${where}: point ${j + 1}, frequency`);
    storedAs(dmg, c.points[j].dmg, `${where}: point ${j + 1}, damage`);
  });
  assert.equal(figure.legend.length, c.years.length, `${where}: legend`);
  figure.legend.forEach(([className, text], k) => {
    const m = /^(\d+)-year level: (\S+) of (\S+) remains$/.exec(text);
    assert.ok(m, `${where}: ${text}`);
    assert.deepEqual([className, Number(m[1])], [`l${k + 1}`, c.years[k]]);
    storedAs(m[2], c.sumresid[k], `${where}: what remains under level ${k + 1}`);
    storedAs(m[3], c.sumbefore, `${where}: before`);
  });
  if (c.economics) {
    assert.deepEqual(figure.rates.map((r) => r[0]), ['Rate of income increase', 'Rate of interest', 'Life of facilities (years)', 'ALPHA']);
    for (const [k, key] of ['g', 'i', 'n', 'alpha'].entries()) storedAs(figure.rates[k][1], c.economics[key], `${where}: ${key}`);
  } else {
    assert.deepEqual(figure.rates, []);
  }
}

// Waits for the next run of the page to be wholly on screen, after `act`.
async function nextRun(page, act) {
  const runs = await page.evaluate(() => Number(document.body.dataset.runs || 0));
  await act();
  await page.waitForFunction((n) => Number(document.body.dataset.runs || 0) > n &&
    document.body.dataset.reportShown === 'whole', { timeout: 30000 }, runs);
}

const exampleDeck = readFileSync(join(root, 'examples/example.dat'), 'latin1');
const exampleReport = readFileSync(join(root, 'examples/example.report'));

test('the example deck at a click: in the editor, run, its report, legend, rates as read and summary', async () => {
  const { page, requests, problems } = await openPage();
  await nextRun(page, () => page.click('#try-example'));
  assert.equal(await page.$eval('#paste', (t) => t.value), exampleDeck);
  const got = await download(page, '#download-report');
  assert.equal(got.name, 'example.report');
  assert.ok(got.bytes.equals(exampleReport), 'the report differs from the example report');
  const r = await shownBeside(page);
  assert.equal(r.checkStatus, 'The check of example.dat found nothing to warn of.');
  assert.deepEqual([r.findings, r.gutter], [[], []]);
  // The values the run stored, as its JSON gives them.
  const json = runJson(join(root, 'examples/example.dat'));
  assert.equal(r.summary.length, 1);
  assert.equal(r.figures.length, 1);
  checkShownCase(r.summary[0], r.figures[0], json.cases[0], 'the example');
  assert.deepEqual(r.figures[0].rates.slice(0, 3), [['Rate of income increase', '0.03'],
    ['Rate of interest', '0.08'], ['Life of facilities (years)', '5']]);
  // Each level shades the intervals whose damage remains under it.
  assert.equal(r.figures[0].shadings, 3);
  // The legend's swatches are the colours of the chart's shadings.
  const colours = await page.evaluate(() => {
    const root = document.getElementById('charts').shadowRoot;
    return [1, 2, 3].map((k) => [getComputedStyle(root.querySelector(`path.resid.l${k}`)).fill,
      getComputedStyle(root.querySelector(`ul.legend li.l${k}`), '::before').backgroundColor]);
  });
  for (const [fill, swatch] of colours) assert.equal(fill, swatch);
  assert.deepEqual(requests, [], 'the page reached out');
  assert.deepEqual(problems, []);
  await page.close();
});

test('levels that share an interval are found by the check, a rate is shown as read, and every case is charted', async () => {
  const { page } = await openPage();
  const deck = join(import.meta.dirname, 'shared-levels.dat');
  const r0 = await runDeck(page, 'drop', deck);
  assert.equal(r0.status, 0);
  const r = await shownBeside(page);
  const json = runJson(deck);
  assert.deepEqual(r.summary.map((row) => row[0]), ['1', '2', '3']);
  assert.equal(r.figures.length, 3);
  json.cases.forEach((c, k) => checkShownCase(r.summary[k], r.figures[k], c, `case ${k + 1}`));
  // The check tells of the levels that leave the same intervals, on the line of the second.
  const cli = program({ 'shared-levels.dat': readFileSync(deck) }, ['--check', 'shared-levels.dat']);
  const shared = r.findings.filter((f) => /100-year and 200-year levels .* leave the same intervals/.test(f.text));
  assert.equal(shared.length, 1);
  assert.ok(cli.stdout.includes(`shared-levels.dat:${shared[0].line}:`) && cli.stdout.includes(shared[0].text));
  // 0.035, printed .04 in the report, is shown as read.
  assert.deepEqual(r.figures[0].rates[1], ['Rate of interest', '0.035']);
  assert.deepEqual(r.figures.map((f) => f.legend.length), [2, 3, 2]);
  await page.close();
});

// The editor's text set as typing would leave it, the cursor put at a
// line and column, and what the page names there.
async function fieldAt(page, line, column) {
  return page.evaluate((l, c) => {
    const t = document.getElementById('paste');
    const lines = t.value.split('\n');
    let at = c - 1;
    for (let i = 0; i < l - 1; ++i) at += lines[i].length + 1;
    t.focus();
    t.setSelectionRange(at, at);
    t.dispatchEvent(new Event('click'));
    const f = document.getElementById('field');
    return { card: f.dataset.card, field: f.dataset.field, text: f.textContent,
      here: document.querySelector('#ruler .here')?.textContent ?? null };
  }, line, column);
}
const setEditor = (page, text) => page.$eval('#paste', (t, v) => {
  t.value = v;
  t.dispatchEvent(new InputEvent('input', { bubbles: true, inputType: 'insertText' }));
}, text);

test('the editor names the field under the cursor, the card known from the deck\'s counts', async () => {
  const { page, problems } = await openPage();
  await nextRun(page, () => page.click('#try-example'));
  // line, column: the card, the field (none beyond the card's fields), the ruler's marked field
  const example = [
    [1, 5, 'option', 'PVOPT', 'PVOPT'], [1, 6, 'option', undefined, null],
    [2, 10, 'title', 'TITLE, word 3', 'TITLE'.padEnd(80, '-')], [3, 5, 'count', 'NPT', 'NPT--'], [3, 6, 'count', 'NLEV', 'NLEV·'],
    [4, 1, 'point', 'FREQ(1)', 'FREQ------'], [5, 11, 'point', 'DMG(2)', 'DMG·······'], [12, 20, 'point', 'DMG(9)', 'DMG·······'],
    [12, 21, 'point', undefined, null], [13, 3, 'level', 'YEARS(1)', 'YEARS'], [15, 5, 'level', 'YEARS(3)', 'YEARS'],
    [16, 10, 'economic', 'G', 'G---------'], [16, 11, 'economic', 'I', 'I·········'], [16, 25, 'economic', 'N', 'N----'],
    [17, 2, 'end', 'END', 'END-'],
  ];
  for (const [line, column, card, field, here] of example) {
    const got = await fieldAt(page, line, column);
    assert.deepEqual([got.card, got.field, got.here], [card, field, here], `line ${line}, column ${column}: ${got.text}`);
  }
  assert.match((await fieldAt(page, 5, 11)).text, /^Line 5, column 11: point card 2 of 9 \(case 1\): DMG\(2\), columns 11-20 \(F10\.2\)/);
  // Another count card, no economic section: the cards that follow are
  // read from the new counts.
  await setEditor(page, '    0\nFIRST\n    2    1\n      50.0       0.0\n       1.0      22.0\n  100\nSECOND\n    1    0\n' +
    '      10.0       4.0\nEND\nnot read\n');
  const changed = [[4, 12, 'point', 'DMG(1)'], [6, 1, 'level', 'YEARS(1)'], [7, 1, 'title', 'TITLE, word 1'],
    [8, 7, 'count', 'NLEV'], [9, 3, 'point', 'FREQ(1)'], [10, 1, 'end', 'END'], [11, 1, 'after', undefined]];
  for (const [line, column, card, field] of changed) {
    const got = await fieldAt(page, line, column);
    assert.deepEqual([got.card, got.field], [card, field], `line ${line}, column ${column}: ${got.text}`);
  }
  assert.deepEqual(problems, []);
  await page.close();
});

// The three mistakes a newcomer makes: DMG shifted one column to the
// right, a decimal comma, a rate of 3.5 for 3.5%.
const mistakes = readFileSync(join(import.meta.dirname, 'mistakes.dat'), 'latin1');

test('the check\'s findings are shown on their lines, before the run and beside its result', async () => {
  const { page, problems } = await openPage();
  await page.$eval('#live', (box) => { box.checked = false; });
  await setEditor(page, mistakes);
  await nextRun(page, () => page.click('#run-paste'));
  const cli = program({ 'pasted.dat': mistakes }, ['--check', 'pasted.dat']);
  assert.equal(cli.status, 1);
  const expected = cli.stdout.trimEnd().split('\n').map((l) => /^pasted\.dat:(\d+):(\d+): (\w+): (.*)$/.exec(l));
  assert.deepEqual(expected.map((m) => Number(m[1])), [5, 6, 16]);
  const r = await shownBeside(page);
  assert.equal(r.checkStatus, 'The check of pasted.dat found 3 warnings:');
  assert.deepEqual(r.findings.map((f) => [f.line, f.kind, f.text]), expected.map((m) => [Number(m[1]), m[3], m[4]]));
  // Each under its line's text, a caret at its column.
  const lines = mistakes.split('\n');
  assert.deepEqual(r.findings.map((f) => f.card), expected.map((m) => `${lines[m[1] - 1]}\n${' '.repeat(m[2] - 1)}^`));
  assert.deepEqual(r.gutter, [['! 5', 'warning'], ['! 6', 'warning'], ['! 16', 'warning']]);
  // The run beside it: it ends normally, which alone would say nothing was wrong.
  assert.equal(await page.$eval('#status', (s) => s.textContent), 'The run ended normally: exit status 0');
  assert.match((await fieldAt(page, 16, 15)).text, /I, columns 11-20.*Warning at column 18: I "3\.5" read as a rate of 350%/);
  // A finding's place puts the cursor there.
  await page.click('#findings li:nth-child(2) .where');
  assert.match(await page.$eval('#field', (f) => f.textContent), /^Line 6, column 19: point card 3 of 9/);
  // Put right, line by line as typed, the findings go.
  await page.$eval('#live', (box) => { box.checked = true; });
  await nextRun(page, () => setEditor(page, exampleDeck));
  await page.$eval('#paste', (t) => t.setSelectionRange(t.value.length, t.value.length));
  await nextRun(page, () => page.type('#paste', ' '));
  assert.deepEqual((await shownBeside(page)).gutter, []);
  assert.deepEqual(problems, []);
  await page.close();
});

// The form filled as a user would: the points, the levels, the rates as
// fractions.
async function fillForm(page, { title, points, years, g, i, n }, { open = true } = {}) {
  if (open && !(await page.$eval('#form-box', (d) => d.open))) await page.click('#form-box summary');
  await page.type('#f-title', title);
  for (let k = 1; k < points.length; ++k) await page.click('#f-add-point');
  for (const [k, [freq, dmg]] of points.entries()) {
    await page.type(`#f-points tbody tr:nth-child(${k + 1}) td:nth-child(1) input`, freq);
    await page.type(`#f-points tbody tr:nth-child(${k + 1}) td:nth-child(2) input`, dmg);
  }
  for (const [k, y] of years.entries()) await page.type(`#f-levels input:nth-child(${k + 1})`, y);
  await page.type('#f-g', g);
  await page.type('#f-i', i);
  await page.type('#f-n', n);
}

const formStudy = (c, rates) => JSON.stringify({ pvopt: 1, cases: [{ title: c.title,
  points: c.points.map(([freq, dmg]) => ({ freq: Number(freq), dmg: Number(dmg) })),
  years: c.years.map(Number), economics: rates }] });

test('the workbook the page downloads is the program\'s --xlsx of the deck, byte for byte', async () => {
  const { page, problems } = await openPage();
  const r = await runDeck(page, 'drop', join(root, 'examples/example.dat'));
  assert.equal(r.status, 0);
  const got = await download(page, '#download-workbook');
  assert.equal(got.name, 'example.xlsx');
  const cli = program({ 'example.dat': readFileSync(join(root, 'examples/example.dat')) },
    ['--xlsx', 'out.xlsx', 'example.dat', 'report.txt']);
  assert.equal(cli.status, 0, cli.stderr);
  assert.ok(got.bytes.equals(cli.file('out.xlsx')), 'the page\'s workbook differs from the program\'s');
  assert.deepEqual(problems, []);
  await page.close();
});

test('the form\'s costs price its levels as --costs does: the summary and the workbook are the program\'s', async () => {
  const points = [['40', '0'], ['10', '3.2'], ['1', '9.5'], ['0.1', '20']];
  const values = { title: 'PRICED', points, years: ['10', '100', '500'], g: '0.02', i: '0.07', n: '40' };
  const { page, problems } = await openPage();
  await fillForm(page, values);
  // Levels 1 and 3 priced, level 2 not; level 3 without its O&M (0).
  await page.type('#f-first-costs input:nth-child(1)', '2.5');
  await page.type('#f-annual-om input:nth-child(1)', '0.05');
  await page.type('#f-first-costs input:nth-child(3)', '40');
  await nextRun(page, () => page.click('#f-write'));
  const costs = 'case,years,first_cost,annual_om\n1,10,2.5,0.05\n1,500,40,0\n';
  const deck = program({ 'study.json': formStudy(values, { g: 0.02, i: 0.07, n: 40 }) }, ['--write-deck', 'study.json', 'deck.dat']);
  assert.equal(deck.status, 0, deck.stderr);
  const cli = program({ 'form.dat': deck.file('deck.dat'), 'costs.csv': costs },
    ['--costs', 'costs.csv', '--json', 'out.json', '--xlsx', 'out.xlsx', 'form.dat', 'report.txt']);
  assert.equal(cli.status, 0, cli.stderr);
  const e = JSON.parse(cli.file('out.json').toString('utf8')).cases[0].economics;
  const row = (await shownBeside(page)).summary[0];
  const worth = (k) => (e.annual_cost[k] === null ? null
    : `cost ${e.annual_cost[k].toFixed(4)}, net ${e.net_benefit[k].toFixed(4)}, ratio ${e.bcr[k].toFixed(2)}`);
  for (const k of [0, 1, 2]) {
    const w = worth(k);
    if (w === null) assert.ok(!row[3 + k].includes('cost'), row[3 + k]);
    else assert.ok(row[3 + k].endsWith(w), `${row[3 + k]} does not end with ${w}`);
  }
  assert.equal(row.at(-1), e.best === null ? 'none pays' : `${e.best}-year`);
  const got = await download(page, '#download-workbook');
  assert.equal(got.name, 'form.xlsx');
  assert.ok(got.bytes.equals(cli.file('out.xlsx')), 'the page\'s priced workbook differs from the program\'s');
  // A cost without its level's return period writes no deck.
  await page.type('#f-annual-om input:nth-child(5)', '1');
  await page.click('#f-write');
  await page.waitForFunction(() => document.body.dataset.formError !== undefined);
  assert.equal(await page.$eval('#f-error', (e) => e.textContent), 'No deck written: level 5: a cost without a return period');
  assert.deepEqual(problems, []);
  await page.close();
});

test('the form writes a deck through the deck writer, which runs as the program\'s own', async () => {
  // 15 points, a rate of 0.035 and one of 0.0725.
  // Every level in an interval of its own.
  const points = ['60', '50', '40', '30', '20', '15', '10', '5', '3', '2', '1', '0.5', '0.3', '0.15', '0.05']
    .map((freq, k) => [freq, String(1.5 * k * k)]);
  const values = { title: 'FORM CASE', points,
    years: ['10', '100', '250', '500', '1000'], g: '0.035', i: '0.0725', n: '30' };
  const { page, problems } = await openPage();
  await fillForm(page, values);
  await nextRun(page, () => page.click('#f-write'));
  const cli = program({ 'study.json': formStudy(values, { g: 0.035, i: 0.0725, n: 30 }) }, ['--write-deck', 'study.json', 'deck.dat']);
  assert.equal(cli.status, 0, cli.stderr);
  // The deck in the editor is the program's, and so is the report of it.
  assert.equal(await page.$eval('#paste', (t) => t.value), cli.file('deck.dat').toString('latin1'));
  const run = program({ 'deck.dat': cli.file('deck.dat') }, ['deck.dat', 'report.txt']);
  const got = await download(page, '#download-report');
  assert.equal(got.name, 'form.report');
  assert.ok(got.bytes.equals(run.file('report.txt')), 'the report of the form\'s deck differs from the program\'s');
  assert.equal((await shownBeside(page)).checkStatus, 'The check of form.dat found nothing to warn of.');
  // A value that fits no field: no deck, and the writer's reason at its box.
  await page.$eval('#f-points tbody tr:nth-child(15) td:nth-child(2) input', (box) => {
    box.value = '123456789012';
    box.dispatchEvent(new Event('input'));
  });
  await page.click('#f-write');
  await page.waitForFunction(() => document.body.dataset.formError !== undefined);
  const wide = program({ 'form.json': formStudy({ ...values, points: [...values.points.slice(0, 14), ['0.05', '123456789012']] },
    { g: 0.035, i: 0.0725, n: 30 }) }, ['--write-deck', 'form.json', 'deck.dat']);
  assert.equal(wide.status, 2);
  const reason = /^form\.json:\d+: cases\[0\]\.points\[14\]\.dmg: case 1, point card 15: (.*)\n$/.exec(wide.stderr);
  assert.ok(reason, wide.stderr);
  const shownAt = await formFault(page);
  assert.deepEqual(shownAt, { box: 'Damage of point 15', text: `Damage of point 15: '123456789012' \u2014 ${reason[1]}`,
    below: `No deck written: Damage of point 15: '123456789012' \u2014 ${reason[1]}` });
  assert.deepEqual(problems, []);
  await page.close();
});

test('the last run\'s deck taken into the form writes a deck of the same report', async () => {
  const { page } = await openPage();
  await nextRun(page, () => page.click('#try-example'));
  await page.click('#f-from-run');
  // The library takes the run's JSON as a study, and the form is filled.
  await page.waitForFunction(() => document.getElementById('f-title').value !== '');
  const form = await page.evaluate(() => ({ title: document.getElementById('f-title').value,
    points: [...document.querySelectorAll('#f-points tbody tr')].map((r) => [...r.querySelectorAll('input')].map((i) => i.value)),
    years: [...document.querySelectorAll('#f-levels input')].map((i) => i.value),
    rates: ['g', 'i', 'n'].map((k) => document.getElementById('f-' + k).value) }));
  assert.equal(form.title, 'FLOOD DAMAGE EXAMPLE');
  assert.equal(form.points.length, 9);
  assert.deepEqual(form.points[7], ['0.19', '41']);
  assert.deepEqual(form.years, ['10', '100', '500', '', '']);
  assert.deepEqual(form.rates, ['0.03', '0.08', '5']);
  await nextRun(page, () => page.click('#f-write'));
  const got = await download(page, '#download-report');
  assert.ok(got.bytes.equals(exampleReport), 'the form\'s deck gives another report');
  await page.close();
});

// A study file opened in the form, JSON or CSV: the deck the program
// writes of it, in the editor, run; a JSON study fills the form as well.
test('a study opened in the form gives the deck --write-deck gives', async () => {
  const { page, problems } = await openPage();
  for (const name of ['study.json', 'study.csv']) {
    const file = join(root, 'examples', name);
    await nextRun(page, async () => (await page.$('#f-study')).uploadFile(file));
    const cli = program({ [name]: readFileSync(file) }, ['--write-deck', name, 'deck.dat']);
    assert.equal(cli.status, 0, cli.stderr);
    assert.equal(await page.$eval('#paste', (t) => t.value), cli.file('deck.dat').toString('latin1'), name);
    const got = await download(page, '#download-report');
    assert.equal(got.name, `study.report`);
    assert.ok(got.bytes.equals(exampleReport), `${name}: the deck gives another report`);
  }
  assert.equal(await page.$eval('#f-title', (t) => t.value), 'FLOOD DAMAGE EXAMPLE');
  assert.deepEqual(problems, []);
  await page.close();
});

// The wrong entry the form shows: the name of the box marked, the message
// at it (which the box names as its error message) and the line below the
// button.
const formFault = (page) => page.evaluate(() => {
  const boxes = [...document.querySelectorAll('#form-box input[aria-invalid=true]')];
  const shown = [...document.querySelectorAll('#form-box .box-error')].filter((e) => !e.hidden && e.textContent);
  for (const b of boxes) {
    if (document.getElementById(b.getAttribute('aria-errormessage')) !== shown[0]) throw new Error('the box names another message');
  }
  return { box: boxes.map((b) => b.getAttribute('aria-label') ?? b.closest('label').firstChild.textContent.trim()).join(),
    text: shown.map((e) => e.textContent).join(' | '), below: document.getElementById('f-error').textContent };
});
const setBox = (page, selector, text) => page.$eval(selector, (box, v) => {
  box.value = v;
  box.dispatchEvent(new Event('input', { bubbles: true }));
}, text);

// The case the wrong entries start from, and its study as the page writes it.
const entryCase = { title: 'ENTRIES', points: [['10', '1'], ['1', '20']], years: ['100'], g: '0.03', i: '0.08', n: '30' };
// The study with the value at `path` (a member of the case's object, as
// ['points', 1, 'freq']) given as the JSON text `json`.
function entryStudy(path, json) {
  const c = { title: entryCase.title, points: entryCase.points.map(([freq, dmg]) => ({ freq: Number(freq), dmg: Number(dmg) })),
    years: entryCase.years.map(Number), economics: { g: 0.03, i: 0.08, n: 30 } };
  let at = c;
  for (const key of path.slice(0, -1)) at = at[key];
  at[path[path.length - 1]] = '\u0000';
  return JSON.stringify({ pvopt: 1, cases: [c] }).replace('"\\u0000"', json);
}

const point = (j, field) => [`#f-points tbody tr:nth-child(${j}) td:nth-child(${field === 'freq' ? 1 : 2}) input`,
  `${field === 'freq' ? 'Frequency' : 'Damage'} of point ${j}`, ['points', j - 1, field]];
const level = (k) => [`#f-levels input:nth-child(${k})`, `Return period of level ${k}`, ['years', k - 1]];
const economic = (key, name) => [`#f-${key}`, name, ['economics', key]];
const titleBox = ['#f-title', 'Title', ['title']];
// Every box, each wrong in the ways it is got wrong: the text typed, and
// either how the page says to put it right, or the JSON the study then
// holds there, whose message from the study reader or the deck writer (as
// the program gives it) the box shows.
const wrongEntries = [
  [titleBox, 'END OF THE RIVER', { json: '"END OF THE RIVER"' }],
  [titleBox, '\u00c9'.repeat(41), { json: JSON.stringify('\u00c9'.repeat(41)) }],
  [point(2, 'freq'), '', { fix: 'empty \u2014 write a frequency in per cent per year, e.g. 1 for once in 100 years' }],
  [point(2, 'freq'), 'x1', { json: '"x1"' }],
  [point(2, 'freq'), '0,5', { fix: "'0,5' \u2014 write 0.5" }],
  [point(2, 'freq'), '1 %', { fix: "'1 %' \u2014 frequencies and damages are written without %: write 1" }],
  [point(2, 'freq'), '1e39', { json: '1e39' }],
  [point(2, 'freq'), '12345678901', { json: '12345678901' }],
  [point(1, 'dmg'), '', { fix: 'empty \u2014 write a damage in 10**6, e.g. 4.5' }],
  [point(1, 'dmg'), '1,5', { fix: "'1,5' \u2014 write 1.5" }],
  [point(1, 'dmg'), 'lots', { json: '"lots"' }],
  [point(1, 'dmg'), '-0', { json: '-0' }],
  [level(1), '100.5', { json: '100.5' }],
  [level(1), '1,000', { fix: "'1,000' \u2014 write 1000" }],
  [level(1), 'ten', { json: '"ten"' }],
  [level(1), '5%', { json: '"5%"' }],
  [level(1), '123456', { json: '123456' }],
  [economic('g', 'Rate of income increase'), '', { fix: 'empty \u2014 write a fraction, e.g. 0.03 for 3%' }],
  [economic('g', 'Rate of income increase'), '3%', { fix: "'3%' \u2014 rates are fractions: write 0.03" }],
  [economic('g', 'Rate of income increase'), '0,03', { fix: "'0,03' \u2014 write 0.03" }],
  [economic('g', 'Rate of income increase'), 'abc', { json: '"abc"' }],
  [economic('g', 'Rate of income increase'), '1e39', { json: '1e39' }],
  [economic('i', 'Rate of interest'), '3,5', { fix: "'3,5' \u2014 write 3.5" }],
  [economic('i', 'Rate of interest'), '5%', { fix: "'5%' \u2014 rates are fractions: write 0.05" }],
  [economic('i', 'Rate of interest'), '', { fix: 'empty \u2014 write a fraction, e.g. 0.08 for 8%' }],
  [economic('n', 'Life of the facilities'), '', { fix: 'empty \u2014 write a whole number of years, e.g. 30' }],
  [economic('n', 'Life of the facilities'), '30.5', { json: '30.5' }],
  [economic('n', 'Life of the facilities'), '100', { json: '100' }],
  [economic('n', 'Life of the facilities'), 'thirty', { json: '"thirty"' }],
];

test('a wrong entry in the form is shown at its box, with what the library says is wrong or how to put it right', async () => {
  const { page, problems } = await openPage();
  await fillForm(page, entryCase);
  // The case as it stands writes a deck; so does an empty title.
  await nextRun(page, () => page.click('#f-write'));
  await setBox(page, '#f-title', '');
  await nextRun(page, () => page.click('#f-write'));
  assert.equal((await page.$eval('#paste', (t) => t.value)).split('\n')[1], '');
  await setBox(page, '#f-title', entryCase.title);
  for (const [[selector, name, path], text, expected] of wrongEntries) {
    const where = `${name}: '${text}'`;
    let shown;
    if (expected.fix) {
      shown = `${name}: ${expected.fix}`;
    } else {
      // The program's message for the same value at the same place.
      const cli = program({ 'form.json': entryStudy(path, expected.json) }, ['--write-deck', 'form.json', 'deck.dat']);
      assert.equal(cli.status, 2, `${where}: the program took it`);
      const jsonPath = 'cases[0].' + path.map((p) => (typeof p === 'number' ? `[${p}]` : p)).join('.').replace(/\.\[/g, '[');
      const m = /^form\.json:\d+: (\S+): (?:case 1, [^:]*: )?(.*)\n$/.exec(cli.stderr);
      assert.ok(m && m[1] === jsonPath, `${where}: ${cli.stderr}`);
      shown = `${name}: '${text}' \u2014 ${m[2]}`;
    }
    await setBox(page, selector, text);
    await page.click('#f-write');
    await page.waitForFunction(() => document.body.dataset.formError !== undefined);
    assert.deepEqual(await formFault(page), { box: name, text: shown, below: `No deck written: ${shown}` }, where);
    // Put right, the box loses its message.
    const value = path[0] === 'points' ? entryCase.points[path[1]][path[2] === 'freq' ? 0 : 1]
      : path[0] === 'years' ? entryCase.years[path[1]] : path[0] === 'economics' ? entryCase[path[1]] : entryCase.title;
    await setBox(page, selector, value);
    assert.deepEqual((await formFault(page)).text, '', `${where}: put right`);
  }
  // A wrong entry in another case than the one on screen: the form turns to it.
  await page.click('#f-add-case');
  await fillForm(page, { ...entryCase, title: 'SECOND', i: '4,5' }, { open: false });
  await page.select('#f-case', '0');
  await page.click('#f-write');
  await page.waitForFunction(() => document.body.dataset.formError !== undefined);
  assert.equal(await page.$eval('#f-case', (s) => s.value), '1');
  assert.deepEqual(await formFault(page), { box: 'Rate of interest', text: "Rate of interest: '4,5' \u2014 write 4.5",
    below: "No deck written: case 2, Rate of interest: '4,5' \u2014 write 4.5" });
  assert.deepEqual(problems, []);
  await page.close();
});

// The deck the page holds after it is replaced: dropped, picked, written
// from the form, or bytes the editor cannot hold as they stand.
test('after the deck is replaced, the check and the run name the deck the page holds', async () => {
  const { page, problems } = await openPage();
  const held = () => page.evaluate(() => ({ check: document.getElementById('check-status').textContent,
    state: document.getElementById('state').textContent, console: document.getElementById('console').textContent,
    editor: document.getElementById('paste').value }));
  // A change at the end of the deck in the editor, checked and run.
  const typed = async () => {
    await page.$eval('#paste', (t) => t.setSelectionRange(t.value.length, t.value.length));
    await nextRun(page, () => page.type('#paste', ' '));
    return held();
  };
  await nextRun(page, () => page.click('#try-example'));
  assert.equal((await held()).check, 'The check of example.dat found nothing to warn of.');
  // Dropped: in the editor under its own name, and so is a change to it.
  await nextRun(page, () => ways.drop(page, 'mistakes.dat', Buffer.from(mistakes, 'latin1')));
  let r = await held();
  assert.deepEqual([r.editor, r.check], [mistakes, 'The check of mistakes.dat found 3 warnings:']);
  r = await typed();
  assert.equal(r.check, 'The check of mistakes.dat found 3 warnings:');
  assert.match(r.state, /^mistakes\.dat: done/);
  // Picked: its error report names it, also after a change.
  const countCard = golden('letter_in_count_card', 'files/deck.dat');
  const counts = join(renamed, 'counts.dat');
  copyFileSync(countCard, counts);
  await nextRun(page, async () => (await page.$('#pick')).uploadFile(counts));
  r = await typed();
  assert.match(r.check, /^The check of counts\.dat found/);
  assert.equal(r.console, shown(readFileSync(golden('letter_in_count_card', 'stderr'))).replace('READ(deck.dat)', 'READ(counts.dat)'));
  // Written from the form: form.dat.
  await fillForm(page, entryCase);
  await nextRun(page, () => page.click('#f-write'));
  r = await typed();
  assert.match(r.check, /^The check of form\.dat found/);
  assert.match(r.state, /^form\.dat: done/);
  // Bytes that are no UTF-8 text run as they stand, under their name; the
  // editor is left empty, and a deck written there is a pasted one.
  const latin = Buffer.from(exampleDeck.replace('FLOOD DAMAGE EXAMPLE', 'FL\xd6\xd6D DAMAGE EXAMPLE'), 'latin1');
  await nextRun(page, () => ways.drop(page, 'latin.dat', latin));
  r = await held();
  assert.equal(r.editor, '');
  assert.match(r.check, /^The check of latin\.dat found/);
  assert.match(await page.$eval('#paste', (t) => t.placeholder), /^latin\.dat ran as it stands, but is not shown here: its bytes are not UTF-8 text/);
  r = await typed();
  assert.match(r.check, /^The check of pasted\.dat found/);
  assert.deepEqual(problems, []);
  await page.close();
});

// The library refuses the JSON of a run that did not end normally as a
// study: the form is left as it was, with the library's reason.
test('the deck of a run that ended on an error is not taken into the form', async () => {
  const { page, problems } = await openPage();
  const deck = golden('letter_in_count_card', 'files/deck.dat');
  const r = await runDeck(page, 'pick', deck);
  assert.equal(r.status, 1);
  await page.click('#f-from-run');
  await page.waitForFunction(() => document.body.dataset.formError !== undefined);
  const run = program({ 'deck.dat': readFileSync(deck) }, ['--json', 'out.json', 'deck.dat', 'report.txt']);
  const refused = program({ 'deck.json': run.file('out.json') }, ['--write-deck', 'deck.json', 'new.dat']);
  assert.equal(refused.status, 2);
  const reason = /^deck\.json:\d+: end: (.*)\n$/.exec(refused.stderr);
  assert.ok(reason, refused.stderr);
  assert.equal(await page.$eval('#f-error', (e) => e.textContent), `Not taken into the form: ${reason[1]}`);
  assert.equal(await page.$eval('#f-title', (t) => t.value), '');
  assert.deepEqual(problems, []);
  await page.close();
});

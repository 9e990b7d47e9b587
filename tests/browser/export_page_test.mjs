// The --html page of a two-case deck opened in the system's headless
// Chromium, checked for what a reader sees: each case's chart with one
// mark per point and one line per protection level, and the tables with
// the report's own digits. The page must also parse as XML and load
// nothing from elsewhere.
//
//   node export_page_test.mjs FLOODEVAL [DECK]
import { execFileSync } from 'node:child_process';
import { copyFileSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { launchChromium } from './chromium.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const program = process.argv[2];
const deck = process.argv[3] ?? join(here, 'two-cases.dat');
if (!program) {
  console.error('usage: node export_page_test.mjs FLOODEVAL [DECK]');
  process.exit(2);
}

const failures = [];
function check(ok, what) {
  if (!ok) failures.push(what);
}

const work = mkdtempSync(join(tmpdir(), 'floodeval-page-'));
const profile = mkdtempSync(join(tmpdir(), 'floodeval-chromium-'));
let browser;
try {
  copyFileSync(deck, join(work, 'deck.dat'));
  execFileSync(program, ['--json', 'out.json', '--html', 'out.html', 'deck.dat', 'report.txt'],
    { cwd: work, stdio: ['ignore', 'ignore', 'inherit'] });
  const run = JSON.parse(readFileSync(join(work, 'out.json'), 'utf8'));
  const report = readFileSync(join(work, 'report.txt'), 'latin1').split('\r\n');
  const source = readFileSync(join(work, 'out.html'), 'utf8');

  browser = await launchChromium(profile);
  const page = await browser.newPage();
  const elsewhere = [];
  page.on('request', (r) => { if (!r.url().startsWith('file:')) elsewhere.push(r.url()); });
  await page.goto(pathToFileURL(join(work, 'out.html')).href, { waitUntil: 'load' });
  check(elsewhere.length === 0, `the page asked for ${elsewhere.join(', ')}`);

  const xmlErrors = await page.evaluate((text) => {
    const doc = new DOMParser().parseFromString(text, 'application/xhtml+xml');
    return [...doc.getElementsByTagName('parsererror')].map((e) => e.textContent);
  }, source);
  check(xmlErrors.length === 0, `the page is not well-formed XML: ${xmlErrors.join('; ')}`);

  const seen = await page.evaluate(() => [...document.querySelectorAll('section.case')].map((s) => {
    s.scrollIntoView();
    const svg = s.querySelector('svg.chart');
    const box = svg ? svg.getBoundingClientRect() : { width: 0, height: 0 };
    const inside = (e) => {
      const b = e.getBoundingClientRect();
      return b.left >= box.left - 1 && b.right <= box.right + 1 && b.top >= box.top - 1 && b.bottom <= box.bottom + 1;
    };
    const rows = (sel) => [...s.querySelectorAll(`${sel} tbody tr`)].map((tr) => [...tr.cells].map((td) => td.innerText.trim()));
    return {
      title: s.querySelector('h2')?.innerText ?? '',
      chartShown: box.width > 100 && box.height > 50,
      marks: svg ? [...svg.querySelectorAll('circle.point')].filter(inside).length : 0,
      levels: svg ? [...svg.querySelectorAll('g.level')].map((g) => g.textContent) : [],
      levelLines: svg ? svg.querySelectorAll('g.level line').length : 0,
      damageRows: rows('table.damage'),
      sums: [...s.querySelectorAll('table.damage tfoot tr')].map((tr) => [...tr.cells].map((c) => c.innerText.trim())),
      yearRows: rows('table.years'),
    };
  }));

  check(seen.length === run.cases.length && seen.length === 2, `expected 2 cases, saw ${seen.length}`);
  // The report's records of a case, by the layout: the title block (4),
  // headers and rules (6), the spacer (2), the rows, the sum and reduction
  // lines, then the economic block (7), the year header (4), the year rows.
  const field = (record, column, width) => (report[record] ?? '').substr(column - 1, width).trim();
  let at = 0;
  run.cases.forEach((c, i) => {
    const s = seen[i] ?? {};
    const name = `case ${i + 1}`;
    check(s.title === `${i + 1}. ${c.title}`, `${name}: title ${JSON.stringify(s.title)}`);
    check(s.chartShown, `${name}: no chart on the screen`);
    check(s.marks === c.points.length, `${name}: ${s.marks} marks in the chart for ${c.points.length} points`);
    check(s.levelLines === c.years.length, `${name}: ${s.levelLines} level lines for ${c.years.length} levels`);
    c.years.forEach((y, k) => check(s.levels?.[k] === `${y}-year`, `${name}: level ${k + 1} labelled ${s.levels?.[k]}`));
    const columns = 5 + c.years.length;
    c.points.forEach((_, j) => {
      const expected = Array.from({ length: columns }, (_, f) => field(at + 12 + j, 11 + 10 * f, 9));
      const shown = s.damageRows?.[j] ?? [];
      check(JSON.stringify(shown) === JSON.stringify(expected),
        `${name}, row ${j + 1}: table ${JSON.stringify(shown)}, report ${JSON.stringify(expected)}`);
    });
    const sumRecord = at + 12 + c.points.length + 2;
    const sumExpected = ['Sum', ...Array.from({ length: 1 + c.years.length }, (_, f) => field(sumRecord, 51 + 10 * f, 9))];
    check(JSON.stringify(s.sums?.[0]) === JSON.stringify(sumExpected),
      `${name}: sum row ${JSON.stringify(s.sums?.[0])}, report ${JSON.stringify(sumExpected)}`);
    at = sumRecord + 2;
    if (c.economics) {
      c.economics.years.forEach((_, n) => {
        const r = at + 11 + n;
        const expected = [field(r, 11, 2), field(r, 21, 10), field(r, 41, 10), field(r, 61, 10)];
        check(JSON.stringify(s.yearRows?.[n]) === JSON.stringify(expected),
          `${name}, year ${n + 1}: table ${JSON.stringify(s.yearRows?.[n])}, report ${JSON.stringify(expected)}`);
      });
      at += 18 + Math.max(c.economics.n, 0);
    }
  });
} finally {
  if (browser) await browser.close();
  rmSync(work, { recursive: true, force: true });
  rmSync(profile, { recursive: true, force: true });
}

if (failures.length > 0) {
  for (const f of failures) console.error(`FAIL ${f}`);
  process.exit(1);
}
console.log('export page: 2 cases, charts, marks, level lines and tables as the report shows them');

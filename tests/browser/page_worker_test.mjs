// The page's worker script and module of `make wasm`, run under node in a
// context of their own as the page runs them in its worker: every golden
// case that is a plain run of its deck (the deck and report named
// deck.dat and report.txt, with or without the exports, no other file
// and nothing set up beforehand), one after another in the one module, gives the status,
// messages, report and exports its case expects, byte for byte; decks the
// golden cases lack give what the program gives under node; the values the
// page draws are those the run's JSON export holds; decks checked and
// studies written give what --check and --write-deck give.
//
//   node page_worker_test.mjs [PAGE_BUILD_FOLDER]
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { test } from 'node:test';
import vm from 'node:vm';

const root = resolve(import.meta.dirname, '../..');
const web = resolve(process.argv[2] ?? join(root, 'build-wasm/web'));
const goldenDir = join(root, 'tests/golden');

// The worker's global scope, as far as its scripts reach it; the module's
// instantiations are counted.
function workerScope() {
  const posted = [];
  const scope = { posted, instances: 0, console, TextEncoder, TextDecoder, performance, URL,
    location: { href: 'blob:null/worker' }, importScripts() {}, setTimeout, clearTimeout };
  const counted = Object.create(WebAssembly);
  counted.instantiate = (...args) => { ++scope.instances; return WebAssembly.instantiate(...args); };
  scope.WebAssembly = counted;
  scope.self = scope;
  scope.postMessage = (message) => posted.push(message);
  vm.createContext(scope);
  const module = readFileSync(join(web, 'floodeval_page.js'), 'utf8');
  const worker = readFileSync(join(root, 'web/worker.js'), 'utf8');
  vm.runInContext(module + '\n' + worker, scope, { filename: 'worker' });
  return scope;
}

async function runInWorker(scope, deck, deckName) {
  const before = scope.posted.length;
  await scope.onmessage({ data: { deck: new Uint8Array(deck), deckName } });
  assert.equal(scope.posted.length, before + 1);
  const result = scope.posted[before];
  assert.equal(result.failure, undefined);
  return result;
}

const exportFiles = { '--json': ['out.json', 'json'], '--csv': ['out.csv', 'csv'], '--html': ['out.html', 'html'] };

// The cases the page could run as they stand, with what each expects.
function plainCases() {
  const found = [];
  for (const name of readdirSync(goldenDir).sort()) {
    const dir = join(goldenDir, name);
    const file = (f) => join(dir, f);
    // The deck alone: a file there before the run is no part of the page's.
    if (!existsSync(file('args')) || !existsSync(file('files')) || readdirSync(file('files')).join() !== 'deck.dat') continue;
    if (['setup', 'check', 'stdin'].some((f) => existsSync(file(f)))) continue;
    const args = readFileSync(file('args'), 'utf8').split('\n').filter((a) => a !== '');
    const outputs = { report: 'report.txt' };
    while (args.length > 2 && exportFiles[args[0]] && args[1] === exportFiles[args[0]][0]) {
      outputs[exportFiles[args[0]][1]] = args[1];
      args.splice(0, 2);
    }
    if (args.join(' ') !== 'deck.dat report.txt') continue;
    const expectedDir = file('expected');
    const expected = existsSync(expectedDir) ? readdirSync(expectedDir) : [];
    if (expected.some((f) => !Object.values(outputs).includes(f))) continue;
    const read = (f) => (existsSync(file(f)) ? readFileSync(file(f)) : Buffer.alloc(0));
    found.push({ name, deck: readFileSync(file('files/deck.dat')), status: Number(read('status').toString()),
      stdout: read('stdout'), stderr: read('stderr'), outputs,
      expected: Object.fromEntries(expected.map((f) => [f, readFileSync(join(expectedDir, f))])) });
  }
  return found;
}

const same = (what, got, expected) =>
  assert.ok(got && Buffer.from(got).equals(expected),
    `${what}: expected ${expected.length} bytes, got ${got ? got.length : 'none'}`);

test('the plain golden cases in a row in the one module of one worker', async () => {
  const cases = plainCases();
  assert.ok(cases.length >= 40, `only ${cases.length} plain cases found`);
  const scope = workerScope();
  // Twice over: a second round finds what the first left behind.
  for (const round of [1, 2]) {
    for (const c of cases) {
      const r = await runInWorker(scope, c.deck, 'deck.dat');
      const where = `${c.name} (round ${round})`;
      assert.equal(r.status, c.status, `${where}: status`);
      same(`${where}: standard output`, r.stdout, c.stdout);
      same(`${where}: standard error`, r.stderr, c.stderr);
      for (const [kind, file] of Object.entries(c.outputs)) {
        if (c.expected[file]) same(`${where}: ${file}`, r[kind], c.expected[file]);
      }
      // A report the case does not expect was not written on the command line.
      if (!c.expected['report.txt']) assert.equal(r.report, null, `${where}: a report`);
    }
  }
  assert.equal(scope.instances, 1);
  console.log(`# ${cases.length} cases, twice over, in one module`);
});

// Decks the golden cases do not hold, each run in the worker and by the
// program under node on a file of the same name; the two give the same
// bytes. The name is one the page could be given, with a blank and a
// letter outside ASCII.
const program = join(web, '../floodeval.js');
const example = readFileSync(join(root, 'examples/example.dat'));
const decks = [
  ['an empty deck', Buffer.alloc(0)],
  ['NUL bytes only', Buffer.alloc(3000)],
  ['Ctrl-Z first', Buffer.concat([Buffer.from([26]), example])],
  ['carriage returns for line ends', Buffer.from(example.toString('latin1').replace(/\n/g, '\r'), 'latin1')],
  ['bytes above 127 in the title', Buffer.from(example.toString('latin1').replace('FLOOD DAMAGE', 'FLÖÖD \xff\x80'), 'latin1')],
  ['no END card', Buffer.from(example.toString('latin1').replace(/^END.*$/m, ''), 'latin1')],
  ['a line of 5000 characters', Buffer.concat([Buffer.from(' '.repeat(4995) + '1\n'), example])],
];

test('decks beyond the golden cases give what the program gives under node', async (t) => {
  const scope = workerScope();
  const work = mkdtempSync(join(tmpdir(), 'floodeval-worker-'));
  t.after(() => rmSync(work, { recursive: true, force: true }));
  const deckName = 'my dëck.dat';
  for (const [title, deck] of decks) {
    const folder = mkdtempSync(join(work, 'run-'));
    writeFileSync(join(folder, deckName), deck);
    const cli = spawnSync('node', [program, '--json', 'out.json', '--csv', 'out.csv', '--html', 'out.html', '--',
      deckName, 'report.txt'], { cwd: folder, input: '' });
    const file = (f) => (existsSync(join(folder, f)) ? readFileSync(join(folder, f)) : null);
    const r = await runInWorker(scope, deck, deckName);
    assert.equal(r.status, cli.status, `${title}: status`);
    same(`${title}: standard output`, r.stdout, cli.stdout);
    same(`${title}: standard error`, r.stderr, cli.stderr);
    for (const [kind, f] of [['report', 'report.txt'], ['json', 'out.json'], ['csv', 'out.csv'], ['html', 'out.html']]) {
      const expected = file(f);
      if (expected) same(`${title}: ${f}`, r[kind], expected);
      else assert.equal(r[kind], null, `${title}: ${f} made`);
    }
  }
  assert.equal(scope.instances, 1);
});

// The answer of the worker to one message.
async function ask(scope, data) {
  const before = scope.posted.length;
  await scope.onmessage({ data });
  assert.equal(scope.posted.length, before + 1);
  const answer = scope.posted[before];
  assert.equal(answer.failure, undefined);
  return answer;
}

// The program under node in a folder of its own holding `files`; its
// status, standard output and error, and the file `out` it wrote.
function underNode(work, files, args, out) {
  const folder = mkdtempSync(join(work, 'run-'));
  for (const [name, bytes] of Object.entries(files)) writeFileSync(join(folder, name), bytes);
  const cli = spawnSync('node', [program, ...args], { cwd: folder, input: '' });
  return { ...cli, out: out && existsSync(join(folder, out)) ? readFileSync(join(folder, out)) : null };
}

// The check and the deck writer answer in the module that runs the decks,
// with what --check and --write-deck give.
test('decks checked and written in the worker as the program checks and writes them', async (t) => {
  const scope = workerScope();
  const work = mkdtempSync(join(tmpdir(), 'floodeval-worker-'));
  t.after(() => rmSync(work, { recursive: true, force: true }));
  const mistakes = readFileSync(join(root, 'tests/browser/mistakes.dat'));
  for (const [title, deck, found] of [['the example', example, []],
    ['a deck with a field shifted, a comma decimal and a rate of 3.5', mistakes, [5, 6, 16]]]) {
    const r = await ask(scope, { check: new Uint8Array(deck), deckName: 'pasted.dat' });
    const cli = underNode(work, { 'pasted.dat': deck }, ['--check', 'pasted.dat']);
    assert.equal(r.kind, 'check');
    assert.equal(r.status, cli.status, `${title}: status`);
    assert.deepEqual(Array.from(r.findings, (f) => f.line), found, `${title}: lines`);
    // The typed findings are the lines --check prints, every one of them.
    assert.equal(r.findings.map((f) => `pasted.dat:${f.line}:${f.column}: ${f.severity}: ${f.message}\n`).join(''),
      cli.stdout.toString(), `${title}: findings`);
  }
  // A study of the examples, one whose value does not fit its field, and
  // one that is no JSON.
  const study = readFileSync(join(root, 'examples/study.json'), 'utf8');
  const studies = [['study.json', study], ['study.csv', readFileSync(join(root, 'examples/study.csv'), 'utf8')],
    ['wide.json', study.replace('"dmg": 50.0', '"dmg": 123456789012.0')], ['broken.json', '{"pvopt": 1, "cases": [']];
  for (const [name, text] of studies) {
    const r = await ask(scope, { study: new TextEncoder().encode(text), studyName: name });
    const cli = underNode(work, { [name]: text }, ['--write-deck', name, 'deck.dat'], 'deck.dat');
    assert.equal(r.kind, 'deck');
    assert.equal(r.status, cli.status, `${name}: status`);
    if (cli.out) same(`${name}: the deck`, r.deck, cli.out);
    else assert.equal(r.deck, null, `${name}: a deck written`);
    same(`${name}: standard error`, r.stderr, cli.stderr);
    assert.equal(r.message, cli.stderr.toString().replace(/\n$/, ''), `${name}: the message`);
  }
  assert.equal(scope.instances, 1);
});

// The example's option card, then its cases `count` times over.
function repeatedExample(count) {
  const text = example.toString('latin1');
  const optionCard = text.slice(0, text.indexOf('\n') + 1);
  return Buffer.from(optionCard + text.slice(optionCard.length, text.search(/^END/m)).repeat(count) + 'END\n', 'latin1');
}

// What the page draws comes from the run's tables: every value the single
// the run stored, NaN where it stored none, as the JSON export of the
// same run has them; the first 12 cases charted, the summary's first 50.
test('the values the page draws are the singles the run stored, as its JSON export gives them', async () => {
  const scope = workerScope();
  const golden = (name) => readFileSync(join(goldenDir, name, 'files/deck.dat'));
  const decks = [['the example', example], ['levels sharing an interval', readFileSync(join(root, 'tests/browser/shared-levels.dat'))],
    ['no economic section', readFileSync(join(root, 'tests/browser/two-cases.dat'))],
    ['an overflow in the economic section', golden('factor_overflow')], ['a letter in the count card', golden('letter_in_count_card')],
    ['60 cases', repeatedExample(60)]];
  const stored = (v) => (v === undefined || v === null ? NaN : Math.fround(v));
  for (const [title, deck] of decks) {
    // Cloned as the worker's message is, into this context's objects.
    const r = structuredClone(await runInWorker(scope, deck, 'deck.dat'));
    const { cases } = JSON.parse(Buffer.from(r.json).toString('utf8'));
    assert.equal(r.charts.cases, cases.length, `${title}: cases`);
    assert.equal(r.charts.summary.length, Math.min(cases.length, 50), `${title}: summary rows`);
    assert.equal(r.charts.charts.length, Math.min(cases.length, 12), `${title}: charts`);
    r.charts.summary.forEach((got, k) => {
      const c = cases[k];
      const where = `${title}, case ${k + 1}`;
      assert.deepEqual([got.number, got.title, got.sumbefore], [k + 1, c.title, stored(c.sumbefore)], where);
      assert.deepEqual(got.levels, (c.years ?? []).map((years, l) => ({ years, sumresid: stored(c.sumresid?.[l]),
        redpv: stored(c.redpv?.[l]), redtv: stored(c.economics?.redtv?.[l]) })), `${where}: levels`);
    });
    r.charts.charts.forEach((got, k) => {
      const c = cases[k];
      const where = `${title}, case ${k + 1}`;
      assert.deepEqual(got.points, (c.points ?? []).map((p) => ({ freq: stored(p.freq), dmg: stored(p.dmg) })), `${where}: points`);
      assert.deepEqual(got.resid, (c.points ?? []).map((p) => (p.resid ?? []).map(stored)), `${where}: residuals`);
      const e = c.economics;
      assert.deepEqual(got.economics, e ? { g: stored(e.g), i: stored(e.i), n: e.n, alpha: stored(e.alpha) } : null, `${where}: economics`);
    });
  }
  assert.equal(scope.instances, 1);
});

// The page's worker script and module of `make wasm`, run under node in a
// context of their own as the page runs them in its worker: every golden
// case that is a plain run of its deck (the deck and report named
// deck.dat and report.txt, with or without the exports, no other file
// and nothing set up beforehand), one after another in the one module, gives the status,
// messages, report and exports its case expects, byte for byte.
//
//   node page_worker_test.mjs [PAGE_BUILD_FOLDER]
import assert from 'node:assert/strict';
import { existsSync, readdirSync, readFileSync } from 'node:fs';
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

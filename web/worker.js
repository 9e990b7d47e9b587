// One run of the program, off the page's thread: the deck goes into a
// file system in memory under its own name, the program runs on it as on
// the command line with the JSON, CSV and HTML exports, and the report's
// bytes come back with the exports, standard output, standard error and
// the exit status. Each run has a module of its own, so nothing of one run
// is left for the next.
/* global createFloodeval */
'use strict';

const REPORT_NAME = 'report.txt';
// The exports go to a folder of their own, apart from the deck's.
const EXPORTS = { json: '/exports/run.json', csv: '/exports/run.csv', html: '/exports/run.html' };
// The charts of the first cases are shown on the page; the HTML export
// has them all.
const CHARTS_SHOWN = 12;

function collector() {
  const chunks = [];
  let current = new Uint8Array(4096);
  let used = 0;
  return {
    put(byte) {
      if (used === current.length) {
        chunks.push(current);
        current = new Uint8Array(current.length * 2);
        used = 0;
      }
      current[used++] = byte;
    },
    bytes() {
      const size = chunks.reduce((n, c) => n + c.length, 0) + used;
      const all = new Uint8Array(size);
      let at = 0;
      for (const c of chunks) {
        all.set(c, at);
        at += c.length;
      }
      all.set(current.subarray(0, used), at);
      return all;
    },
  };
}

// Where the report's pages start: at its first byte, and at every record
// whose column 1 holds the carriage control "1". Found here, so that the
// page's own thread only shows pages, however long the report.
function pageStarts(report) {
  const starts = [0];
  for (let at = report.indexOf(10); at !== -1 && at + 1 < report.length; at = report.indexOf(10, at + 1)) {
    if (report[at + 1] === 49) starts.push(at + 1);
  }
  if (starts.length > 1 && starts[1] === 0) starts.shift();
  return Uint32Array.from(starts);
}

function readIfThere(program, name) {
  try {
    return program.FS.readFile(name);
  } catch (missing) {
    return null;  // the run ended before the file was made
  }
}

// The export's style sheet and the title and chart of its first cases.
function chartsOf(html) {
  if (!html) return { style: '', charts: [], cases: 0 };
  const text = new TextDecoder().decode(html);
  const between = (from, open, close) => {
    const start = text.indexOf(open, from);
    if (start === -1) return null;
    const end = text.indexOf(close, start);
    return end === -1 ? null : { text: text.slice(start, end + close.length), end: end + close.length };
  };
  const style = between(0, '<style>', '</style>');
  const charts = [];
  let cases = 0;
  for (let at = text.indexOf('<section class="case"'); at !== -1; at = text.indexOf('<section class="case"', at + 1)) {
    ++cases;
    if (charts.length === CHARTS_SHOWN) continue;
    const title = between(at, '<h2>', '</h2>');
    const svg = between(at, '<svg', '</svg>');
    const next = text.indexOf('<section class="case"', at + 1);
    if (title && svg && (next === -1 || svg.end <= next)) charts.push({ title: title.text, svg: svg.text });
  }
  return { style: style ? style.text.slice(7, -8) : '', charts, cases };
}

self.onmessage = async (event) => {
  const { deck, deckName } = event.data;
  const out = collector();
  const err = collector();
  const started = performance.now();
  try {
    const program = await createFloodeval({
      noInitialRun: true,
      // Byte for byte, with no line buffering: the stop message and the
      // error reports end in carriage returns of their own.
      preRun: [(m) => m.FS.init(() => null, out.put, err.put)],
      print: () => {},
      printErr: () => {},
    });
    program.FS.mkdir('/run');
    program.FS.chdir('/run');
    program.FS.mkdir('/exports');
    program.FS.writeFile(deckName, deck);
    const reportName = deckName === REPORT_NAME ? 'report-of-' + deckName : REPORT_NAME;
    // "--": a deck whose name starts with a hyphen is still the deck.
    const status = program.callMain(['--json', EXPORTS.json, '--csv', EXPORTS.csv, '--html', EXPORTS.html, '--',
      deckName, reportName]);
    const report = readIfThere(program, reportName);
    const html = readIfThere(program, EXPORTS.html);
    const result = {
      status,
      pageStarts: report ? pageStarts(report) : new Uint32Array(0),
      stdout: out.bytes(),
      stderr: err.bytes(),
      report,
      json: readIfThere(program, EXPORTS.json),
      csv: readIfThere(program, EXPORTS.csv),
      html,
      charts: chartsOf(html),
      milliseconds: performance.now() - started,
    };
    const transfer = [result.stdout.buffer, result.stderr.buffer, result.pageStarts.buffer];
    for (const bytes of [report, result.json, result.csv, html]) if (bytes) transfer.push(bytes.buffer);
    self.postMessage(result, transfer);
  } catch (failure) {
    self.postMessage({ failure: String(failure && failure.stack ? failure.stack : failure) });
  }
};

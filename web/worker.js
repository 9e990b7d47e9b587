// The runs of the page, off the page's thread. The worker instantiates the
// library's module once and runs every deck it is sent in it, through the
// C interface: the deck's bytes are copied into the module's memory, run
// under the deck's own name with the JSON, CSV and HTML exports, and the
// report, the exports, standard output, standard error and the exit
// status are copied out before the run's handle is freed. Each run keeps
// its state in its handle, so nothing of one run is left for the next.
/* global createFloodeval */
'use strict';

// The outputs, as include/floodeval.h numbers them.
const OUTPUT = { report: 1, stdout: 2, stderr: 4, json: 8, csv: 16, html: 32 };
// The charts of the first cases are shown on the page; the HTML export
// has them all.
const CHARTS_SHOWN = 12;

// The one module of this worker; a run waits for it.
const library = createFloodeval({ print: () => {}, printErr: () => {} });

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

// One deck through floodeval_run_deck. The module's memory may grow
// during a call, which replaces the buffer: its views are taken afresh
// after every call. A pointer and a size_t are 32 bits in this module.
function runDeck(m, deck, deckName) {
  const name = new TextEncoder().encode(deckName + '\0');
  const deckAt = m._malloc(Math.max(deck.length, 1));
  const nameAt = m._malloc(name.length);
  // floodeval_options: deck_name, report_name (NULL: "report.txt"), outputs.
  const optionsAt = m._malloc(12);
  const sizeAt = m._malloc(4);
  try {
    if (!deckAt || !nameAt || !optionsAt || !sizeAt) throw new Error('the deck does not fit in memory');
    m.HEAPU8.set(deck, deckAt);
    m.HEAPU8.set(name, nameAt);
    const options = new DataView(m.HEAPU8.buffer, optionsAt, 12);
    options.setUint32(0, nameAt, true);
    options.setUint32(4, 0, true);
    options.setUint32(8, OUTPUT.json | OUTPUT.csv | OUTPUT.html, true);
    const run = m._floodeval_run_deck(deckAt, deck.length, optionsAt);
    if (!run) throw new Error('the run does not fit in memory');
    try {
      const output = (which) => {
        const at = m._floodeval_output(run, which, sizeAt);
        if (!at) return null;  // not made: the run wrote no record of it
        const size = new DataView(m.HEAPU8.buffer).getUint32(sizeAt, true);
        return m.HEAPU8.slice(at, at + size);
      };
      return {
        status: m._floodeval_status(run),
        report: output(OUTPUT.report),
        stdout: output(OUTPUT.stdout),
        stderr: output(OUTPUT.stderr),
        json: output(OUTPUT.json),
        csv: output(OUTPUT.csv),
        html: output(OUTPUT.html),
      };
    } finally {
      m._floodeval_free(run);
    }
  } finally {
    for (const at of [deckAt, nameAt, optionsAt, sizeAt]) m._free(at);
  }
}

self.onmessage = async (event) => {
  const { deck, deckName } = event.data;
  const started = performance.now();
  try {
    const outputs = runDeck(await library, deck, deckName);
    const result = {
      ...outputs,
      pageStarts: outputs.report ? pageStarts(outputs.report) : new Uint32Array(0),
      charts: chartsOf(outputs.html),
      milliseconds: performance.now() - started,
    };
    const transfer = [result.pageStarts.buffer];
    for (const kind of ['report', 'stdout', 'stderr', 'json', 'csv', 'html']) {
      if (result[kind]) transfer.push(result[kind].buffer);
    }
    self.postMessage(result, transfer);
  } catch (failure) {
    self.postMessage({ failure: String(failure && failure.stack ? failure.stack : failure) });
  }
};

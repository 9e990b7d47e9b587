// The runs of the page, off the page's thread. The worker instantiates the
// library's module once and does everything it is sent in it, through the
// C interface: a deck run, a deck checked, a deck written from a study.
// A run: the deck's bytes are copied into the module's memory, run
// under the deck's own name with the JSON, CSV and HTML exports, and the
// report, the exports, standard output, standard error and the exit
// status are copied out before the run's handle is freed. Each run keeps
// its state in its handle, so nothing of one run is left for the next.
/* global createFloodeval */
'use strict';

// The outputs, as include/floodeval.h numbers them.
const OUTPUT = { report: 1, stdout: 2, stderr: 4, json: 8, csv: 16, html: 32, deck: 256 };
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

// The summary's rows shown on the page; the HTML export has them all.
const SUMMARY_ROWS = 50;

// What the page shows of the HTML export: its style sheet; for each of
// the first cases the title, the chart, the chart's legend, the notes on
// the case (levels that leave the same intervals) and the rates as read;
// and the summary across cases, cut to its first rows. All of it is the
// export's own markup, which the page takes apart again.
function chartsOf(html) {
  if (!html) return { style: '', charts: [], cases: 0, summary: '', summaryRows: 0 };
  const text = new TextDecoder().decode(html);
  const between = (from, open, close, until = text.length) => {
    const start = text.indexOf(open, from);
    if (start === -1 || start >= until) return null;
    const end = text.indexOf(close, start);
    return end === -1 || end + close.length > until ? null : { text: text.slice(start, end + close.length), end: end + close.length };
  };
  const style = between(0, '<style>', '</style>');
  const charts = [];
  let cases = 0;
  const caseOpen = '<section class="case"';
  let summaryAt = text.indexOf('<section class="summary"');
  if (summaryAt === -1) summaryAt = text.length;
  for (let at = text.indexOf(caseOpen); at !== -1; at = text.indexOf(caseOpen, at + 1)) {
    ++cases;
    if (charts.length === CHARTS_SHOWN) continue;
    let next = text.indexOf(caseOpen, at + 1);
    if (next === -1) next = summaryAt;
    const title = between(at, '<h2>', '</h2>', next);
    const svg = between(at, '<svg', '</svg>', next);
    if (!title || !svg) continue;
    const legend = between(svg.end, '<ul class="legend"', '</ul>', next);
    const notes = [];
    for (let from = svg.end, note; (note = between(from, '<p class="note', '</p>', next)); from = note.end) notes.push(note.text);
    const rates = between(svg.end, '<table class="rates"', '</table>', next);
    charts.push({ title: title.text, svg: svg.text, legend: legend ? legend.text : '', notes,
      rates: rates ? rates.text : '' });
  }
  // The summary's head and its first rows.
  let summary = '';
  let summaryRows = 0;
  const table = between(summaryAt, '<table class="summary"', '</table>');
  if (table) {
    const body = table.text.indexOf('<tbody>');
    let cut = body === -1 ? -1 : body + 7;
    while (cut !== -1 && summaryRows < SUMMARY_ROWS) {
      const row = table.text.indexOf('<tr>', cut);
      if (row === -1) break;
      const end = table.text.indexOf('</tr>', row);
      if (end === -1) break;
      cut = end + 5;
      ++summaryRows;
    }
    summary = cut === -1 ? table.text : table.text.slice(0, cut) + '</tbody></table>';
  }
  return { style: style ? style.text.slice(7, -8) : '', charts, cases, summary, summaryRows };
}

// Bytes and a name into the module's memory for `call`, which gets their
// addresses and the address of a size_t for floodeval_output, and the
// handle it returns freed again. The module's memory may grow during a
// call, which replaces the buffer: its views are taken afresh after every
// call. A pointer and a size_t are 32 bits in this module.
function withHandle(m, bytes, label, call, read) {
  const name = new TextEncoder().encode(label + '\0');
  const bytesAt = m._malloc(Math.max(bytes.length, 1));
  const nameAt = m._malloc(name.length);
  const sizeAt = m._malloc(4);
  try {
    if (!bytesAt || !nameAt || !sizeAt) throw new Error('the deck does not fit in memory');
    m.HEAPU8.set(bytes, bytesAt);
    m.HEAPU8.set(name, nameAt);
    const handle = call(bytesAt, bytes.length, nameAt);
    if (!handle) throw new Error('the run does not fit in memory');
    try {
      const output = (which) => {
        const at = m._floodeval_output(handle, which, sizeAt);
        if (!at) return null;  // not made: the run wrote no record of it
        const size = new DataView(m.HEAPU8.buffer).getUint32(sizeAt, true);
        return m.HEAPU8.slice(at, at + size);
      };
      return read(m._floodeval_status(handle), output);
    } finally {
      m._floodeval_free(handle);
    }
  } finally {
    for (const at of [bytesAt, nameAt, sizeAt]) m._free(at);
  }
}

// One deck through floodeval_run_deck, with the JSON, CSV and HTML exports.
function runDeck(m, deck, deckName) {
  // floodeval_options: its size, deck_name, report_name (NULL:
  // "report.txt"), outputs.
  const optionsSize = 16;
  const optionsAt = m._malloc(optionsSize);
  try {
    if (!optionsAt) throw new Error('the deck does not fit in memory');
    return withHandle(m, deck, deckName, (deckAt, size, nameAt) => {
      const options = new DataView(m.HEAPU8.buffer, optionsAt, optionsSize);
      options.setUint32(0, optionsSize, true);
      options.setUint32(4, nameAt, true);
      options.setUint32(8, 0, true);
      options.setUint32(12, OUTPUT.json | OUTPUT.csv | OUTPUT.html, true);
      return m._floodeval_run_deck(deckAt, size, optionsAt);
    }, (status, output) => ({
      status,
      report: output(OUTPUT.report),
      stdout: output(OUTPUT.stdout),
      stderr: output(OUTPUT.stderr),
      json: output(OUTPUT.json),
      csv: output(OUTPUT.csv),
      html: output(OUTPUT.html),
    }));
  } finally {
    m._free(optionsAt);
  }
}

// The check's findings, "NAME:LINE:COLUMN: error|warning|note: message" a line,
// taken apart; status 0 when there are none.
function checkDeck(m, deck, deckName) {
  return withHandle(m, deck, deckName, (at, size, nameAt) => m._floodeval_check_deck(at, size, nameAt),
    (status, output) => {
      const text = new TextDecoder().decode(output(OUTPUT.stdout) || new Uint8Array(0));
      const findings = [];
      const prefix = deckName + ':';
      for (const line of text.split('\n')) {
        if (!line.startsWith(prefix)) continue;
        const parts = /^(\d+):(\d+): (error|warning|note): (.*)$/.exec(line.slice(prefix.length));
        if (parts) findings.push({ line: Number(parts[1]), column: Number(parts[2]), kind: parts[3], message: parts[4] });
      }
      return { status, text, findings };
    });
}

// A deck from a study's JSON or CSV text: its bytes, or status 2 and why not.
function writeDeck(m, study, studyName) {
  return withHandle(m, study, studyName, (at, size, nameAt) => m._floodeval_write_deck(at, size, nameAt),
    (status, output) => ({ status, deck: output(OUTPUT.deck), stderr: output(OUTPUT.stderr) }));
}

// What the page's messages ask for: { deck, deckName } runs the deck,
// { check, deckName } checks it and { study, studyName } writes a deck.
async function answer(data) {
  const m = await library;
  if (data.check) return { kind: 'check', ...checkDeck(m, data.check, data.deckName), tag: data.tag };
  if (data.study) return { kind: 'deck', ...writeDeck(m, data.study, data.studyName), tag: data.tag };
  const started = performance.now();
  const outputs = runDeck(m, data.deck, data.deckName);
  return {
    kind: 'run',
    ...outputs,
    pageStarts: outputs.report ? pageStarts(outputs.report) : new Uint32Array(0),
    charts: chartsOf(outputs.html),
    milliseconds: performance.now() - started,
    tag: data.tag,
  };
}

self.onmessage = async (event) => {
  try {
    const result = await answer(event.data);
    const transfer = result.pageStarts ? [result.pageStarts.buffer] : [];
    for (const kind of ['report', 'stdout', 'stderr', 'json', 'csv', 'html', 'deck']) {
      if (result[kind]) transfer.push(result[kind].buffer);
    }
    self.postMessage(result, transfer);
  } catch (failure) {
    self.postMessage({ failure: String(failure && failure.stack ? failure.stack : failure), tag: event.data.tag });
  }
};

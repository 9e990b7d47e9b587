// The runs of the page, off the page's thread. The worker instantiates the
// library's module once and does everything it is sent in it, through the
// C interface: a deck run, a deck checked, a deck written from a study,
// a run's workbook.
// A run: the deck's bytes are copied into the module's memory, run
// under the deck's own name with the JSON, CSV and HTML exports and the
// tables, and the report, the exports, standard output, standard error,
// the exit status and the values the page draws are copied out before the
// run's handle is freed. Each run keeps its state in its handle, so
// nothing of one run is left for the next. A deck given with a costs
// table is run through floodeval_run_priced, and its levels' worth is
// taken from its JSON. A workbook is written by the library into the
// module's own file system, in memory, and its bytes copied out.
/* global createFloodeval */
'use strict';

// The outputs and the tables, as include/floodeval.h numbers them.
const OUTPUT = { report: 1, stdout: 2, stderr: 4, json: 8, csv: 16, html: 32, deck: 256, tables: 512 };
const TABLE = { cases: 1, points: 2, levels: 3, residuals: 4, economics: 5, years: 6, findings: 7 };
const TYPE = { int32: 1, float32: 2, text: 3 };
// The charts of the first cases are shown on the page, and the summary's
// first rows; the HTML export has them all.
const CHARTS_SHOWN = 12;
const SUMMARY_ROWS = 50;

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

// A NUL-terminated text of the module's memory, as UTF-8 (a byte that is
// none shown as U+FFFD).
function cString(m, at) {
  const heap = m.HEAPU8;
  let end = at;
  while (heap[end] !== 0) ++end;
  return new TextDecoder().decode(heap.subarray(at, end));
}

// One table of a run, through floodeval_table: its row count, and its
// columns by name, read where they lie in the module's memory. `scratch`
// holds room for the column array's address and the column count. A
// pointer, an int and a size_t are 32 bits in this module; a
// floodeval_column is { name, type, values }, 12 bytes.
function tableOf(m, handle, table, scratch) {
  const rows = m._floodeval_table(handle, table, scratch, scratch + 4);
  const memory = new DataView(m.HEAPU8.buffer);
  const columnsAt = memory.getUint32(scratch, true);
  const count = memory.getUint32(scratch + 4, true);
  const columns = new Map();
  for (let k = 0; k < count; ++k) {
    const at = columnsAt + 12 * k;
    columns.set(cString(m, memory.getUint32(at, true)),
      { type: memory.getInt32(at + 4, true), values: memory.getUint32(at + 8, true) });
  }
  // Rows [from, to) of a column: numbers as typed arrays copied out of the
  // module's memory, texts as strings.
  const column = (name, from = 0, to = rows) => {
    const c = columns.get(name);
    const n = Math.max(0, to - from);
    if (!c && n === 0) return [];  // a table not made has no rows
    if (!c) throw new Error(`the library's table ${table} has no column "${name}"`);
    if (c.type === TYPE.int32) return new Int32Array(m.HEAPU8.buffer, c.values + 4 * from, n).slice();
    if (c.type === TYPE.float32) return new Float32Array(m.HEAPU8.buffer, c.values + 4 * from, n).slice();
    const pointers = new Uint32Array(m.HEAPU8.buffer, c.values + 4 * from, n);
    return Array.from(pointers, (at) => cString(m, at));
  };
  // The rows of the first `cases` cases: the table's rows stand in case order.
  const rowsOfCases = (cases) => {
    if (!rows) return 0;
    const numbers = new Int32Array(m.HEAPU8.buffer, columns.get('case').values, rows);
    let end = 0;
    while (end < rows && numbers[end] <= cases) ++end;
    return end;
  };
  return { rows, column, rowsOfCases };
}

// The rows [0, until) of a table's columns, each value with its case.
function rowsOf(t, names, until) {
  const columns = names.map((name) => t.column(name, 0, until));
  const out = [];
  for (let r = 0; r < until; ++r) {
    const row = {};
    names.forEach((name, k) => { row[name] = columns[k][r]; });
    out.push(row);
  }
  return out;
}

// What the page draws of a run, from its tables: every value the single
// the run stored (NaN where it had stored none). For each of the first
// cases its title, points, levels with what remains under each, the
// residual of every point under every level, and its economic card; the
// summary's first rows: per case the damage before protection and each
// level's reductions; and the count of cases begun.
function chartsOf(m, handle, scratch) {
  const cases = tableOf(m, handle, TABLE.cases, scratch);
  const summaryCases = Math.min(cases.rows, SUMMARY_ROWS);
  const chartCases = Math.min(cases.rows, CHARTS_SHOWN);
  const begun = rowsOf(cases, ['case', 'title', 'sumbefore'], summaryCases);
  const byCase = (t, names, upTo) => {
    const grouped = begun.map(() => []);
    for (const row of rowsOf(t, names, t.rowsOfCases(upTo))) grouped[row.case - 1].push(row);
    return grouped;
  };
  const levels = byCase(tableOf(m, handle, TABLE.levels, scratch), ['case', 'years', 'sumresid', 'redpv', 'redtv'], summaryCases);
  const points = byCase(tableOf(m, handle, TABLE.points, scratch), ['case', 'freq', 'dmg'], chartCases);
  const residuals = byCase(tableOf(m, handle, TABLE.residuals, scratch), ['case', 'point', 'level', 'resid'], chartCases);
  const economics = byCase(tableOf(m, handle, TABLE.economics, scratch), ['case', 'g', 'i', 'n', 'alpha'], chartCases);
  const strip = ({ case: _, ...rest }) => rest;
  const summary = begun.map((c, k) => ({ number: c.case, title: c.title, sumbefore: c.sumbefore,
    levels: levels[k].map(strip) }));
  const charts = summary.slice(0, chartCases).map((c, k) => ({ ...c,
    points: points[k].map(strip),
    // resid[j][k]: point j's residual under level k, from 0.
    resid: points[k].map((_, j) => residuals[k].filter((r) => r.point === j + 1).map((r) => r.resid)),
    economics: economics[k].length ? strip(economics[k][0]) : null }));
  return { cases: cases.rows, charts, summary };
}

// Bytes and a name into the module's memory for `call`, which gets their
// addresses and returns a handle; `read` gets the handle's status, its
// outputs, its message, the handle itself and 8 bytes of scratch, and the
// handle is freed again. The module's memory may grow during a call,
// which replaces the buffer: its views are taken afresh after every call.
// A pointer and a size_t are 32 bits in this module.
function withHandle(m, bytes, label, call, read) {
  const name = new TextEncoder().encode(label + '\0');
  const bytesAt = m._malloc(Math.max(bytes.length, 1));
  const nameAt = m._malloc(name.length);
  const scratch = m._malloc(8);
  try {
    if (!bytesAt || !nameAt || !scratch) throw new Error('the deck does not fit in memory');
    m.HEAPU8.set(bytes, bytesAt);
    m.HEAPU8.set(name, nameAt);
    const handle = call(bytesAt, bytes.length, nameAt);
    if (!handle) throw new Error('the run does not fit in memory');
    try {
      const output = (which) => {
        const at = m._floodeval_output(handle, which, scratch);
        if (!at) return null;  // not made: the run wrote no record of it
        const size = new DataView(m.HEAPU8.buffer).getUint32(scratch, true);
        return m.HEAPU8.slice(at, at + size);
      };
      return read({ status: m._floodeval_status(handle), output, message: () => cString(m, m._floodeval_message(handle)),
        handle, scratch });
    } finally {
      m._floodeval_free(handle);
    }
  } finally {
    for (const at of [bytesAt, nameAt, scratch]) m._free(at);
  }
}

// Bytes (a text given as a string) into the module's memory, NUL after
// them, for the time `use` takes with their address.
function withBytes(m, bytes, use) {
  const data = typeof bytes === 'string' ? new TextEncoder().encode(bytes) : bytes;
  const at = m._malloc(data.length + 1);
  if (!at) throw new Error('the deck does not fit in memory');
  try {
    m.HEAPU8.set(data, at);
    m.HEAPU8[at + data.length] = 0;
    return use(at, data.length);
  } finally {
    m._free(at);
  }
}

// One deck run with `outputs`, through floodeval_run_deck, or through
// floodeval_run_priced with `costs`, a costs table's CSV text; `read` as
// withHandle's.
function runWith(m, deck, deckName, costs, outputs, read) {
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
      options.setUint32(12, outputs, true);
      if (!costs) return m._floodeval_run_deck(deckAt, size, optionsAt);
      return withBytes(m, costs, (costsAt, costsSize) => withBytes(m, 'costs.csv', (costsNameAt) =>
        m._floodeval_run_priced(deckAt, size, optionsAt, costsAt, costsSize, costsNameAt)));
    }, read);
  } finally {
    m._free(optionsAt);
  }
}

// What each priced level of the summary's cases is worth, from the run's
// JSON: annual_cost, net_benefit and bcr by level, and the best level.
function worthOf(summary, json) {
  if (!json) return;
  const cases = JSON.parse(new TextDecoder().decode(json)).cases || [];
  summary.forEach((c, k) => {
    const e = cases[k] && cases[k].economics;
    if (e && e.annual_cost) c.worth = { annual_cost: e.annual_cost, net_benefit: e.net_benefit, bcr: e.bcr, best: e.best };
  });
}

// One deck with the JSON, CSV and HTML exports and the tables.
function runDeck(m, deck, deckName, costs) {
  return runWith(m, deck, deckName, costs, OUTPUT.json | OUTPUT.csv | OUTPUT.html | OUTPUT.tables,
    ({ status, output, handle, scratch }) => {
      const result = {
        status,
        report: output(OUTPUT.report),
        stdout: output(OUTPUT.stdout),
        stderr: output(OUTPUT.stderr),
        json: output(OUTPUT.json),
        csv: output(OUTPUT.csv),
        html: output(OUTPUT.html),
        charts: chartsOf(m, handle, scratch),
      };
      if (costs) worthOf(result.charts.summary, result.json);
      return result;
    });
}

// The run's workbook, as --xlsx writes it: the deck run again with its
// tables (and its costs) and floodeval_write_workbook into a file of the
// module's own file system, whose bytes come out; or why there is none.
function workbookOf(m, deck, deckName, costs) {
  const path = '/workbook.xlsx';
  return runWith(m, deck, deckName, costs, OUTPUT.tables, ({ status, message, handle }) => {
    if (status === 2) return { workbook: null, message: message() };
    return withBytes(m, path, (pathAt) => {
      const written = m._floodeval_write_workbook(handle, pathAt);
      if (!written) throw new Error('the workbook does not fit in memory');
      try {
        if (m._floodeval_status(written) !== 0) return { workbook: null, message: cString(m, m._floodeval_message(written)) };
        const workbook = m.FS.readFile(path);
        m.FS.unlink(path);
        return { workbook, message: '' };
      } finally {
        m._floodeval_free(written);
      }
    });
  });
}

// The check's findings, from its table: line, column, severity ("error",
// "warning" or "note") and message; status 0 when there are none but notes.
function checkDeck(m, deck, deckName) {
  return withHandle(m, deck, deckName, (at, size, nameAt) => m._floodeval_check_deck(at, size, nameAt),
    ({ status, handle, scratch }) => {
      const t = tableOf(m, handle, TABLE.findings, scratch);
      return { status, findings: rowsOf(t, ['line', 'column', 'severity', 'message'], t.rows) };
    });
}

// A deck from a study's JSON or CSV text: its bytes, or status 2 and why
// not, "NAME:LINE: ..." as floodeval_message gives it.
function writeDeck(m, study, studyName) {
  return withHandle(m, study, studyName, (at, size, nameAt) => m._floodeval_write_deck(at, size, nameAt),
    ({ status, output, message }) => ({ status, deck: output(OUTPUT.deck), stderr: output(OUTPUT.stderr), message: message() }));
}

// What the page's messages ask for: { deck, deckName, costs } runs the
// deck (priced when `costs` is a costs table's text), { check, deckName }
// checks it, { study, studyName } writes a deck, { workbook, deckName,
// costs } makes the deck's workbook and { layouts } gives the library's
// card layouts, END title and limits.
async function answer(data) {
  const m = await library;
  if (data.layouts) return { kind: 'layouts', layouts: JSON.parse(cString(m, m._floodeval_card_layouts())), tag: data.tag };
  if (data.workbook) return { kind: 'workbook', ...workbookOf(m, data.workbook, data.deckName, data.costs), tag: data.tag };
  if (data.check) return { kind: 'check', ...checkDeck(m, data.check, data.deckName), tag: data.tag };
  if (data.study) return { kind: 'deck', ...writeDeck(m, data.study, data.studyName), tag: data.tag };
  const started = performance.now();
  const outputs = runDeck(m, data.deck, data.deckName, data.costs);
  return {
    kind: 'run',
    ...outputs,
    pageStarts: outputs.report ? pageStarts(outputs.report) : new Uint32Array(0),
    milliseconds: performance.now() - started,
    tag: data.tag,
  };
}

self.onmessage = async (event) => {
  try {
    const result = await answer(event.data);
    const transfer = result.pageStarts ? [result.pageStarts.buffer] : [];
    for (const kind of ['report', 'stdout', 'stderr', 'json', 'csv', 'html', 'deck', 'workbook']) {
      if (result[kind]) transfer.push(result[kind].buffer);
    }
    self.postMessage(result, transfer);
  } catch (failure) {
    self.postMessage({ failure: String(failure && failure.stack ? failure.stack : failure), tag: event.data.tag });
  }
};

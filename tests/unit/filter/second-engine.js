// Judges each request of a corpus with a second filter engine, for the differential test.
//   node second-engine.js NODE_MODULES_PARENT CORPUS LIST...
// The corpus has one request a line: address, page and type separated by tabs. Prints one line per
// request: "blocked<TAB>rule", "allowed<TAB>rule" or "none".
'use strict';
const fs = require('fs');
const path = require('path');
const { createRequire } = require('module');

const [, , modules, corpusPath, ...lists] = process.argv;
const load = createRequire(path.join(path.resolve(modules), 'package.json'));
const { FiltersEngine, Request } = load('@ghostery/adblocker');

const text = lists.map((f) => fs.readFileSync(f, 'utf8')).join('\n');
const engine = FiltersEngine.parse(text, { loadCosmeticFilters: false, debug: true });
const types = { subdocument: 'sub_frame', document: 'main_frame' };
const out = [];
for (const line of fs.readFileSync(corpusPath, 'utf8').split('\n')) {
  if (!line) continue;
  const [url, page, type] = line.split('\t');
  const r = engine.match(Request.fromRawDetails({ url, sourceUrl: page, type: types[type] || type }));
  if (r.match) out.push('blocked\t' + r.filter.toString());
  else if (r.exception) out.push('allowed\t' + r.exception.toString());
  else out.push('none');
}
process.stdout.write(out.join('\n') + '\n');

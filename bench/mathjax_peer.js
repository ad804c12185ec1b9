// The peer of bench_mathml: MathJax converting MathML to SVG in node, the same formula text as the engine reads.
// Usage: node mathjax_peer.js NODE_MODULES FILE ROUNDS; prints the milliseconds of one conversion (the mean of
// ROUNDS after one warm-up conversion).
const path = process.argv[2];
const fs = require('fs');
const {mathjax} = require(path + '/mathjax-full/js/mathjax.js');
const {MathML} = require(path + '/mathjax-full/js/input/mathml.js');
const {SVG} = require(path + '/mathjax-full/js/output/svg.js');
const {liteAdaptor} = require(path + '/mathjax-full/js/adaptors/liteAdaptor.js');
const {RegisterHTMLHandler} = require(path + '/mathjax-full/js/handlers/html.js');

RegisterHTMLHandler(liteAdaptor());
const doc = mathjax.document('', {InputJax: new MathML(), OutputJax: new SVG({fontCache: 'none'})});
const text = fs.readFileSync(process.argv[3], 'utf8');
const rounds = Math.max(1, parseInt(process.argv[4], 10) || 1);
const convert = () => doc.convert(text, {display: true, em: 16, ex: 8, containerWidth: 1280});
convert();
const t0 = process.hrtime.bigint();
for (let i = 0; i < rounds; ++i) convert();
const t1 = process.hrtime.bigint();
console.log((Number(t1 - t0) / 1e6 / rounds).toFixed(3));

// Node side of quillara-bench-regex. Reads the request file named on the command line,
// {"budgetMs": n, "texts": [...], "patterns": [{"src", "flags"}, ...]}, and prints one line per
// pattern: nanoseconds for one global replace over all texts (or "error").
'use strict';
const fs = require('fs');
const req = JSON.parse(fs.readFileSync(process.argv[2], 'utf8'));
const texts = req.texts;
let sink = 0;

// One rule step per text, as a rule loop runs it: s = s.replace(re, with).
function pass(re) {
    for (const t of texts) sink += t.replace(re, '\u2039\u203a').length;
}

function time(re) {
    // Warm up until V8 has tiered the expression up to native code.
    for (let i = 0; i < 200; i++) pass(re);
    let n = 1;
    for (;;) {
        const start = process.hrtime.bigint();
        for (let i = 0; i < n; i++) pass(re);
        const ns = Number(process.hrtime.bigint() - start);
        if (ns >= req.budgetMs * 1e6) return ns / n;
        n *= 2;
    }
}

for (const p of req.patterns) {
    let re;
    try {
        re = new RegExp(p.src, p.flags + 'g');
    } catch (e) {
        console.log('error');
        continue;
    }
    console.log(time(re).toFixed(1));
}
if (sink < 0) console.log(sink);

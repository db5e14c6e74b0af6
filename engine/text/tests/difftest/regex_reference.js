// Reference side of the regex differential test: Node's own RegExp.
//
// Reads one request per line, {"src": pattern, "flags": "umi" subset, "inputs": [text, ...]}, and
// answers one line: "ok " followed by one result per input, separated by ";", or "error " and a
// message when the pattern is not valid ECMAScript. A result is the matches of a global scan,
// separated by "|" (each "start,end,g1start,g1end,…" with -1 for a group that did not take part),
// then "#" and the text after a global replace with "‹›", as hexadecimal UTF-16 code units
// separated by ".".
'use strict';
const readline = require('readline');

function hexUnits(s) {
    const out = [];
    for (let i = 0; i < s.length; i++) out.push(s.charCodeAt(i).toString(16));
    return out.join('.');
}

function run(re, text) {
    re.lastIndex = 0;
    const matches = [];
    for (const m of text.matchAll(re)) {
        const parts = [];
        for (const ix of m.indices) {
            if (ix === undefined) parts.push(-1, -1);
            else parts.push(ix[0], ix[1]);
        }
        matches.push(parts.join(','));
    }
    re.lastIndex = 0;
    const replaced = text.replace(re, () => '\u2039\u203a');
    return matches.join('|') + '#' + hexUnits(replaced);
}

const rl = readline.createInterface({input: process.stdin, terminal: false});
rl.on('line', (line) => {
    const req = JSON.parse(line);
    let re;
    try {
        re = new RegExp(req.src, req.flags + 'gd');
    } catch (e) {
        process.stdout.write('error ' + String(e.message).replace(/\n/g, ' ') + '\n');
        return;
    }
    process.stdout.write('ok ' + req.inputs.map((t) => run(re, t)).join(';') + '\n');
});

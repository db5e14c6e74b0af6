#!/usr/bin/env python3
"""Mutation run of the scenario runner (`quillara-cli agent`).

Takes the scenarios of tools/tests/agent-scenarios/, changes one value of one line at a time
(numbers above all: sizes, DPI, coordinates, times, counts, key codes; also types and missing
members), runs each mutant with a time and memory limit and reports every mutant that crashed,
hung, ran out of memory or failed without saying which line. A line that cannot be run must come
back as an `error` line with its number, and the run must go on.

Usage: tools/fuzz/run-agent-mutations.py [--cli build/dev/bin/quillara-cli] [--mutants 2400]
                                          [--seed 1] [--timeout 10] [--memory-mb 1024] [--jobs 4]
Mutants that failed are kept in build/fuzz/agent-findings/ (one .jsonl each, with its reason).
Exit status 0 when no mutant failed, 1 otherwise.
"""
import argparse
import concurrent.futures
import json
import os
import random
import resource
import subprocess
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]

# Values a hostile or careless scenario might hold where a number belongs.
NUMBERS = [-1, 0, 1, -2147483648, 2147483647, 2147483648, -2147483649, 4294967295, 4294967296,
           1e8, -1e8, 1e18, 1e300, -1e300, 0.5, -0.5, 20000, 65535, 65536, 255, 256, 9007199254740993]
OTHERS = ["", "x", None, True, False, [], {}, [1], [1, 2, 3], {"x": 1}, "9" * 40]
# Members the format reads as numbers, added where a line has none of them.
NUMERIC_MEMBERS = ["ms", "dpi", "size", "count", "tries", "delay", "id", "x", "y"]


# One line of every op of the format, with every member that holds a number, so that a mutant can
# put a hostile value anywhere the runner reads one (the scenarios alone do not use every member).
TEMPLATES = [
    {"op": "settings", "values": {"hotkey2Vk": 81, "hotkey2Mods": 1}},
    {"op": "monitors", "list": [{"bounds": [0, 0, 1920, 1080], "work": [0, 0, 1920, 1040], "dpi": 144}]},
    {"op": "monitors", "list": [{"bounds": [0, 0, 1920, 1080], "dpi": 96},
                                {"bounds": [1920, 0, 3840, 1080], "work": None, "dpi": 144}]},
    {"op": "taken", "combinations": [[2, "J"], [1, 75]]},
    {"op": "translator", "answers": {"x": "y"}, "default": "z", "delay": 300, "installed": True},
    {"op": "app", "text": "hello", "selection": "hello", "copies": True, "tripleClick": "hello"},
    {"op": "clipboard", "formats": [{"id": 13, "name": "CF_UNICODETEXT", "data": "x"},
                                    {"id": 49161, "name": "Custom", "size": 64}]},
    {"op": "clipboardLocked", "tries": 3},
    {"op": "caret", "rect": [100, 100, 102, 118]},
    {"op": "element", "at": {"id": "e", "text": "word", "type": 50020, "bounds": [10, 10, 200, 40],
                             "parent": {"id": "p", "bounds": [0, 0, 400, 400]}}, "focused": "same"},
    {"op": "hold", "keys": ["Ctrl", 16]},
    {"op": "release", "keys": [17]},
    {"op": "advance", "ms": 1000},
    {"op": "move", "at": [520, 304]},
    {"op": "down", "at": [400, 300], "button": "left"},
    {"op": "up", "at": [400, 300]},
    {"op": "click", "at": [530, 318], "count": 2},
    {"op": "drag", "from": [400, 300], "to": [520, 304]},
    {"op": "key", "key": 74, "hold": ["Ctrl"]},
    {"op": "type", "text": "hello world"},
    {"op": "hotkey", "id": 2},
    {"op": "call", "method": "setHotkey", "args": {"id": 1, "vk": 74, "mods": 2}},
    {"op": "call", "method": "setLang", "args": {"lang": "en"}},
    {"op": "state"},
]


def leaves(value, path=()):
    """Every (path, value) inside a JSON value, containers included."""
    yield path, value
    if isinstance(value, dict):
        for k, v in value.items():
            yield from leaves(v, path + (k,))
    elif isinstance(value, list):
        for i, v in enumerate(value):
            yield from leaves(v, path + (i,))


def put(value, path, new):
    if not path:
        return new
    container = value
    for step in path[:-1]:
        container = container[step]
    container[path[-1]] = new
    return value


def remove(value, path):
    container = value
    for step in path[:-1]:
        container = container[step]
    if isinstance(container, dict):
        del container[path[-1]]
    else:
        container.pop(path[-1])


def mutate_line(obj, rng):
    """One change to a scenario line (a dict); returns a description of it."""
    spots = [(p, v) for p, v in leaves(obj) if p and p != ("op",)]
    numbers = [(p, v) for p, v in spots if isinstance(v, (int, float)) and not isinstance(v, bool)]
    choice = rng.random()
    if numbers and choice < 0.6:
        path, _ = rng.choice(numbers)
        new = rng.choice(NUMBERS)
        put(obj, path, new)
        return f"{'/'.join(map(str, path))} = {new!r}"
    if spots and choice < 0.8:
        path, _ = rng.choice(spots)
        new = rng.choice(NUMBERS + OTHERS)
        put(obj, path, new)
        return f"{'/'.join(map(str, path))} = {new!r}"
    if spots and choice < 0.9:
        path, _ = rng.choice(spots)
        remove(obj, path)
        return f"{'/'.join(map(str, path))} removed"
    member = rng.choice(NUMERIC_MEMBERS)
    obj[member] = rng.choice(NUMBERS)
    return f"{member} = {obj[member]!r} added"


def mutants(scenarios, count, rng):
    for n in range(count):
        name, lines = scenarios[n % len(scenarios)]
        runnable = [i for i, l in enumerate(lines) if l.strip() and not l.lstrip().startswith("#")]
        out = list(lines)
        if rng.random() < 0.5:
            # A line of any op, mutated, put anywhere in the scenario.
            obj = json.loads(json.dumps(rng.choice(TEMPLATES)))
            i = rng.randrange(len(lines) + 1)
            out.insert(i, "")
            what = f"{obj['op']} inserted, " + mutate_line(obj, rng)
        else:
            i = rng.choice(runnable)
            obj = json.loads(lines[i])
            what = mutate_line(obj, rng)
        out[i] = json.dumps(obj, ensure_ascii=False)
        yield f"{name}:{i + 1}: {what}", i + 1, "\n".join(out) + "\n"


def run_one(cli, text, timeout, memory_mb):
    def limit():
        if memory_mb:
            limit_bytes = memory_mb * 1024 * 1024
            resource.setrlimit(resource.RLIMIT_AS, (limit_bytes, limit_bytes))

    try:
        p = subprocess.run([cli, "agent"], input=text.encode(), capture_output=True, timeout=timeout,
                           preexec_fn=limit)
    except subprocess.TimeoutExpired:
        return "hang", b""
    err = p.stderr.decode(errors="replace")
    if p.returncode < 0:
        return f"signal {-p.returncode}", p.stderr
    if p.returncode not in (0, 1):
        return f"exit {p.returncode}", p.stderr
    if "runtime error:" in err or "AddressSanitizer" in err:
        return "sanitizer", p.stderr
    errors = [json.loads(l) for l in p.stdout.decode(errors="replace").splitlines()
              if l.startswith("{") and '"kind":"error"' in l]
    if p.returncode == 1 and not errors:
        return "exit 1 without an error line", p.stderr
    if any(not e.get("text", "").startswith("line ") for e in errors):
        return "error line without its number", p.stderr
    return None, b""


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--cli", default=str(ROOT / "build/dev/bin/quillara-cli"))
    ap.add_argument("--mutants", type=int, default=2400)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--timeout", type=float, default=10)
    ap.add_argument("--memory-mb", type=int, default=1024, help="address-space limit; 0 for none (ASan)")
    ap.add_argument("--jobs", type=int, default=4)
    args = ap.parse_args()

    scenarios = []
    for f in sorted((ROOT / "tools/tests/agent-scenarios").glob("*.jsonl")):
        scenarios.append((f.name, f.read_text(encoding="utf-8").splitlines()))
    if not scenarios:
        sys.exit("no scenarios found")
    rng = random.Random(args.seed)
    findings_dir = ROOT / "build/fuzz/agent-findings"
    findings_dir.mkdir(parents=True, exist_ok=True)

    failures = {}
    work = list(mutants(scenarios, args.mutants, rng))
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        results = pool.map(lambda m: (m, run_one(args.cli, m[2], args.timeout, args.memory_mb)), work)
        for n, ((what, line, text), (failure, err)) in enumerate(results):
            if not failure:
                continue
            failures.setdefault(failure, []).append(what)
            name = findings_dir / f"mutant-{n:05d}.jsonl"
            name.write_text(f"# {failure}: {what}\n" + text, encoding="utf-8")
            if len(failures[failure]) <= 3:
                print(f"{failure}: {what} ({name.name})", file=sys.stderr)
                tail = err.decode(errors="replace").strip().splitlines()[-3:]
                for l in tail:
                    print(f"    {l}", file=sys.stderr)

    total = sum(len(v) for v in failures.values())
    print(f"executions: {len(work)} mutants of {len(scenarios)} scenarios; failed: {total}")
    for failure, whats in sorted(failures.items()):
        print(f"  {failure}: {len(whats)}")
    sys.exit(1 if total else 0)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""scripts/clang-syntax.py BUILD_DIR JOBS [LAUNCHER] < built-commands

Runs the compiler of every unit in BUILD_DIR/compile_commands.json with -fsyntax-only, JOBS at
a time, except the units whose object file one of the build commands read from stdin (ninja -t
commands) writes: those were compiled for real already. A unit that several targets compile with
the same flags is checked once. LAUNCHER (ccache) goes in front of each command: ccache keeps
-fsyntax-only results, so a unit nobody touched is not parsed again. Each unit the compiler
refuses is printed with its messages, and then the exit status is 1.
"""
import concurrent.futures
import json
import os
import shlex
import subprocess
import sys


def output_of(args):
    """The object file a compile command writes, or None."""
    for i, a in enumerate(args[:-1]):
        if a == "-o":
            return args[i + 1]
    return None


def syntax_only(args):
    """The compile command that parses and checks the unit and writes nothing."""
    out = []
    skip = False
    for a in args:
        if skip:
            skip = False
        elif a == "-o":
            skip = True
        else:
            out.append(a)
    return out + ["-o", os.devnull, "-fsyntax-only"]


def main():
    build_dir, jobs = sys.argv[1], int(sys.argv[2])
    launcher = sys.argv[3:4]
    built = set()
    for line in sys.stdin:
        try:
            out = output_of(shlex.split(line))
        except ValueError:
            continue
        if out:
            built.add(out)
    with open(os.path.join(build_dir, "compile_commands.json")) as f:
        entries = json.load(f)
    units = {}
    for e in entries:
        args = e["arguments"] if "arguments" in e else shlex.split(e["command"])
        if output_of(args) not in built:
            units.setdefault((e["directory"], tuple(launcher + syntax_only(args))), e["file"])

    def check(unit):
        (directory, args), path = unit
        r = subprocess.run(args, cwd=directory, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        return path, r.returncode, r.stdout

    refused = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(jobs, 1)) as pool:
        for path, code, text in pool.map(check, units.items()):
            if code != 0:
                refused.append(path)
            if code != 0 or text:
                print(f"{'error' if code else 'warning'}: {path}\n{text}", end="" if text.endswith("\n") else "\n",
                      flush=True)
    print(f"{len(units)} units checked with -fsyntax-only, {len(refused)} refused")
    for path in refused:
        print(f"  {path}")
    return 1 if refused else 0


if __name__ == "__main__":
    sys.exit(main())

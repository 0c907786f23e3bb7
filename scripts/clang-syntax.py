#!/usr/bin/env python3
"""scripts/clang-syntax.py BUILD_DIR JOBS [LAUNCHER] < built-commands

Runs the compiler of every unit in BUILD_DIR/compile_commands.json with -fsyntax-only, JOBS at
a time, except the units whose object file one of the build commands read from stdin (ninja -t
commands) writes: those were compiled for real already. A unit that several targets compile with
the same flags is checked once. LAUNCHER (ccache) goes in front of each command: ccache keeps
-fsyntax-only results, so a unit nobody touched is not parsed again. Each unit the compiler
refuses is printed with its messages, and then the exit status is 1.

Units that share their system include paths and language flags parse the same headers (Qt's,
GoogleTest's, the standard library's): those are parsed once into a precompiled header per such
group, which each of its units then reads instead (a third to a half of each unit's parse).
"""
import concurrent.futures
import hashlib
import json
import os
import shlex
import subprocess
import sys

# What most units include of the standard library.
STD_HEADERS = ["algorithm", "chrono", "cstdint", "filesystem", "functional", "map", "memory", "optional",
               "set", "string", "string_view", "unordered_map", "utility", "vector"]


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


def group_of(args):
    """What a unit's precompiled header depends on: the system include paths, the language and
    code generation flags, and whether it is a test (GoogleTest)."""
    key = []
    for i, a in enumerate(args):
        if a == "-isystem" and i + 1 < len(args):
            key.append("-isystem" + args[i + 1])
        elif a.startswith(("-isystem", "-std", "-f", "-m")) or a == "-DGTEST_HAS_PTHREAD=1":
            key.append(a)
    return tuple(key)


def header_of(group):
    """The headers of a group's precompiled header: the standard library's, the umbrella header of
    each Qt module on its include path, GoogleTest's for tests."""
    lines = [f"#include <{h}>" for h in STD_HEADERS]
    for k in group:
        if k.startswith("-isystem"):
            module = os.path.basename(k[len("-isystem"):].rstrip("/"))
            if module.startswith("Qt") and module != "QtTest":
                lines.append(f"#include <{module}>")
    if "-DGTEST_HAS_PTHREAD=1" in group:
        lines += ["#include <gtest/gtest.h>", "#include <gmock/gmock.h>"]
    return "\n".join(lines) + "\n"


def pch_command(args, source, header, pch):
    """The unit's check turned into one that precompiles `header` into `pch` (no launcher: the
    header is built once a run)."""
    out = []
    skip = False
    for a in args:
        if skip:
            skip = False
        elif a in ("-o", "-MF", "-MT", "-MQ"):
            skip = True
        elif a not in ("-c", "-MD", "-MMD", "-fsyntax-only", source, "ccache"):
            out.append(a)
    return out + ["-Xclang", "-fno-pch-timestamp", "-x", "c++-header", header, "-o", pch]


def precompile(build_dir, units, jobs):
    """Builds one precompiled header per group of three units or more; returns the unit's
    command with the header read first, per unit."""
    groups = {}
    for (directory, args), path in units.items():
        groups.setdefault(group_of(args), []).append((directory, args, path))
    folder = os.path.join(os.path.abspath(build_dir), "clang-syntax-pch")
    os.makedirs(folder, exist_ok=True)
    todo = []
    for group, members in groups.items():
        if len(members) < 3:
            continue
        text = header_of(group)
        name = hashlib.sha1(repr(group).encode()).hexdigest()[:16]
        header = os.path.join(folder, name + ".h")
        with open(header, "w") as f:
            f.write(text)
        # A macro the header was built with must mean the same in every unit that reads it.
        shared = set.intersection(*(set(a for a in args if a.startswith("-D")) for _, args, _ in members))
        directory, args, path = members[0]
        args = [a for a in args if not a.startswith("-D") or a in shared]
        todo.append((group, directory, pch_command(args, path, header, os.path.join(folder, name + ".pch"))))

    def build(item):
        group, directory, cmd = item
        r = subprocess.run(cmd, cwd=directory, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        return group, cmd[-1] if r.returncode == 0 else None

    made = {}
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(jobs, 1)) as pool:
        for group, pch in pool.map(build, todo):
            if pch:
                made[group] = pch
    with_pch = {}
    for (directory, args), path in units.items():
        pch = made.get(group_of(args))
        # A header that did not precompile only costs the speed: the unit is parsed whole.
        with_pch[(directory, args)] = list(args) + ["-include-pch", pch] if pch else list(args)
    return with_pch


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

    commands = precompile(build_dir, units, jobs)

    def check(unit):
        (directory, args), path = unit
        r = subprocess.run(commands[(directory, args)], cwd=directory, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                           text=True)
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

#!/usr/bin/env python3
"""Regenerates the plugin's start-up code layout (a linker script).

Every page of the plugin's code that the start-up touches counts in its
resident size, and the kernel maps file pages in blocks around each one
touched: code that runs at start-up spread over the whole binary makes most of
the binary resident. The static plugin link therefore places the sections that
run from exec through the first GetSchema and Shutdown first, together
(pluginsdk/server/static_link/startup_layout.ld, read by
cmake/TarvenixPlugin.cmake); everything else follows in the usual order.

This script records that set: it drives each statically linked plugin of a
build once with mutual TLS and once in plaintext through startup_bench under
callgrind, maps the functions that ran to the input sections holding them
(from the link map the static link writes beside each binary) and writes the
script. Sections are matched by archive member and section name, so a stale
script costs only resident size, never correctness. Rerun it after updating
gRPC, protobuf or OpenSSL, or after large changes to the start-up path:

    bench/startup.sh --runs 1            # builds build-bench
    bench/startup_layout.py build-bench  # then rebuild and measure

Code compiled with -ffunction-sections is placed function by function; pass a
build made with it too and the script covers both kinds of build.
"""
import argparse
import bisect
import os
import re
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DEFAULT_OUT = os.path.join(ROOT, "pluginsdk", "server", "static_link", "startup_layout.ld")
PLUGINS = ["plugin/terraform-provider-tarvenix", "tests/pluginsdk/server/pluginsdk_server_stub_plugin"]


def executed_functions(build, plugin, work):
    """Demangled names of the functions of `plugin` that ran in a bench session."""
    names = set()
    for mode, extra in (("mtls", []), ("plaintext", ["--plaintext"])):
        out = os.path.join(work, f"{os.path.basename(plugin)}.{mode}.callgrind")
        wrapper = os.path.join(work, "plugin.sh")
        with open(wrapper, "w") as f:
            f.write(f"#!/bin/sh\nexec valgrind -q --tool=callgrind --callgrind-out-file={out} {plugin}\n")
        os.chmod(wrapper, 0o755)
        subprocess.run([os.path.join(build, "bench", "startup_bench"), "--runs", "1", "--plugin", wrapper] + extra,
                       check=True, stdout=subprocess.DEVNULL)
        report = subprocess.run(["callgrind_annotate", "--threshold=100", out], check=True,
                                capture_output=True, text=True).stdout
        # valgrind attributes code outside the binary's .text section (the
        # start-up section of a binary linked with this layout) to no object:
        # take those too; names are matched against the binary's own symbols.
        for line in report.splitlines():
            suffix = next((s for s in (f" [{plugin}]", " [???]") if line.endswith(s)), None)
            if suffix is None:
                continue
            fn = line[: -len(suffix)]
            fn = re.sub(r"^\s*[\d,]+\s+\([^)]*\)\s+", "", fn)
            fn = fn.split(":", 1)[1] if ":" in fn else fn  # "file:function"
            names.add(re.sub(r"'\d+$", "", fn))  # callgrind's recursion marks
    return names


def symbol_addresses(plugin, names):
    nm = subprocess.run(["nm", "-C", "--defined-only", plugin], check=True, capture_output=True, text=True).stdout
    addrs = []
    for line in nm.splitlines():
        parts = line.split(" ", 2)
        if len(parts) == 3 and parts[1] in "tTwWiu" and parts[2] in names:
            addrs.append(int(parts[0], 16))
    return addrs


def text_sections(map_file):
    """(address, size, section name, input file) of every code input section."""
    sections, pending, in_text = [], None, False
    with open(map_file) as f:
        for line in f:
            if line.startswith("."):
                in_text = line.startswith(".text")
            if not in_text:
                continue
            m = re.match(r"^ (\.text\S*)\s+(0x[0-9a-f]+)\s+(0x[0-9a-f]+)\s+(\S+)$", line)
            if m:
                sections.append((int(m[2], 16), int(m[3], 16), m[1], m[4]))
                pending = None
                continue
            m = re.match(r"^ (\.text\S*)$", line)
            if m:
                pending = m[1]
                continue
            m = re.match(r"^\s+(0x[0-9a-f]+)\s+(0x[0-9a-f]+)\s+(\S+)$", line)
            if m and pending:
                sections.append((int(m[1], 16), int(m[2], 16), pending, m[3]))
                pending = None
    return sorted(s for s in sections if s[1] > 0)


def pattern(section, input_file):
    m = re.match(r".*/([^/]+\.a)\((.*)\)$", input_file)
    where = f"*{m[1]}:{m[2]}" if m else "*" + os.path.basename(input_file)
    return f"{where}({section})"


def touched_patterns(plugin, names):
    sections = text_sections(plugin + ".map")
    starts = [s[0] for s in sections]
    touched = set()
    for addr in symbol_addresses(plugin, names):
        i = bisect.bisect_right(starts, addr) - 1
        if i >= 0 and addr < sections[i][0] + sections[i][1]:
            touched.add(i)
    out, size = [], 0
    for i in sorted(touched):
        _, length, name, input_file = sections[i]
        # Cold parts and static initialisers have places of their own already.
        if name.startswith((".text.unlikely", ".text.startup", ".text.exit")):
            continue
        out.append(pattern(name, input_file))
        size += length
    return out, size


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("builds", nargs="+",
                        help="build directories with TARVENIX_STATIC_PLUGIN=ON (e.g. build-bench); with several "
                             "(say, with and without -ffunction-sections) the script serves each of them")
    parser.add_argument("--out", default=DEFAULT_OUT)
    args = parser.parse_args()
    patterns, seen = [], set()
    with tempfile.TemporaryDirectory() as work:
        for build, rel in [(os.path.abspath(b), rel) for b in args.builds for rel in PLUGINS]:
            plugin = os.path.join(build, rel)
            if not os.path.exists(plugin) or not os.path.exists(plugin + ".map"):
                print(f"skipping {rel}: not built with a link map", file=sys.stderr)
                continue
            found, size = touched_patterns(plugin, executed_functions(build, plugin, work))
            print(f"{rel}: {len(found)} sections, {size // 1024} KiB of code at start-up", file=sys.stderr)
            for p in found:
                if p not in seen:
                    seen.add(p)
                    patterns.append(p)
    if not patterns:
        sys.exit("no plugin profiled")

    with open(args.out, "w") as f:
        f.write("/* The code that runs while a plugin starts, placed first and together.\n"
                "   Made by bench/startup_layout.py; see there before editing. */\n")
        f.write("SECTIONS\n{\n  .text.startup_path :\n  {\n")
        for p in patterns:
            f.write(f"    {p}\n")
        f.write("  }\n}\nINSERT BEFORE .text;\n")
    print(f"wrote {len(patterns)} sections to {args.out}", file=sys.stderr)


if __name__ == "__main__":
    main()

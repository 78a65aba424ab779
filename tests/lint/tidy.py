#!/usr/bin/env python3
"""clang-tidy over the files of a compile database whose path matches a pattern, as
run-clang-tidy runs it, several at once; a file is checked again only when something it is
built from has changed since it last passed.

  tests/lint/tidy.py -p BUILD_DIR [--header-filter=REGEX] [--extra-arg=ARG ...]
                    [--cache DIR | --no-cache] PATTERN

--header-filter is clang-tidy's: the headers whose findings count, beside the file itself.
A file's key is the hash of clang-tidy's version, the .clang-tidy files above it, its compile
command (the clone's own folders written as names, so another clone finds it), the header
filter and the extra arguments, and the contents of every file its compiler reads for it (the compiler's -M list).
A key is kept in the cache (default ${XDG_CACHE_HOME:-~/.cache}/pelk/clang-tidy) only when
clang-tidy found nothing. Exits 0 when every file passed; otherwise prints each finding and
exits 1.
"""
import argparse
import concurrent.futures
import hashlib
import json
import os
import re
import shlex
import subprocess
import sys

# Compiler options that name an output, and those that make one; the dependency list replaces
# them.
OUTPUT_OPTIONS = {"-o", "-MF", "-MT", "-MQ"}
DROPPED = {"-c", "-MD", "-MMD"}


def dependencies(entry):
    """Every file the compiler reads for this entry, as it lists them with -M."""
    args = shlex.split(entry["command"]) if "command" in entry else list(entry["arguments"])
    kept = []
    skip = False
    for arg in args:
        if skip:
            skip = False
        elif arg in OUTPUT_OPTIONS:
            skip = True
        elif arg not in DROPPED:
            kept.append(arg)
    out = subprocess.run(kept + ["-M"], cwd=entry["directory"], capture_output=True, text=True)
    if out.returncode != 0:
        return None
    text = out.stdout.replace("\\\n", " ")
    paths = []
    for rule in text.split("\n"):
        _, _, deps = rule.partition(":")
        for dep in re.findall(r"(?:\\ |[^ ])+", deps):
            paths.append(os.path.normpath(os.path.join(entry["directory"], dep.replace("\\ ", " "))))
    return sorted(set(paths))


def configs(path):
    """The .clang-tidy files clang-tidy reads for `path`, nearest last."""
    found = []
    folder = os.path.dirname(os.path.abspath(path))
    while True:
        candidate = os.path.join(folder, ".clang-tidy")
        if os.path.isfile(candidate):
            found.append(candidate)
        parent = os.path.dirname(folder)
        if parent == folder:
            return list(reversed(found))
        folder = parent


class Keys:
    def __init__(self, version, extra, names):
        self.version = version
        self.extra = extra
        self.names = names  # (folder, name): the clone's folders, written as names
        self.contents = {}

    def named(self, text):
        for folder, name in self.names:
            text = text.replace(folder, name)
        return text

    def content(self, path):
        if path not in self.contents:
            with open(path, "rb") as f:
                self.contents[path] = hashlib.sha256(f.read()).hexdigest()
        return self.contents[path]

    def key(self, entry):
        deps = dependencies(entry)
        if deps is None:
            return None
        h = hashlib.sha256()
        h.update(self.version.encode())
        h.update("\0".join(self.extra).encode())
        command = entry.get("command") or shlex.join(entry["arguments"])
        h.update(self.named(entry["directory"] + "\0" + command).encode())
        # In the order of their names, which is the same in every clone.
        for path in sorted(configs(entry["file"]) + deps, key=self.named):
            h.update(self.named(path).encode() + b"\0" + self.content(path).encode())
        return h.hexdigest()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("-p", dest="build", required=True)
    parser.add_argument("--extra-arg", action="append", default=[])
    parser.add_argument("--header-filter")
    parser.add_argument("--cache")
    parser.add_argument("--no-cache", action="store_true")
    parser.add_argument("--clang-tidy", default="clang-tidy")
    parser.add_argument("-j", type=int, default=len(os.sched_getaffinity(0)))
    parser.add_argument("pattern")
    a = parser.parse_args()

    build = os.path.abspath(a.build)
    with open(os.path.join(build, "compile_commands.json")) as f:
        entries = [e for e in json.load(f) if re.search(a.pattern, e["file"])]
    if not entries:
        print(f"tidy.py: no file of {build}/compile_commands.json matches {a.pattern}")
        return 1
    source = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
    cache = None
    if not a.no_cache:
        cache = a.cache or os.path.join(
            os.environ.get("XDG_CACHE_HOME") or os.path.expanduser("~/.cache"), "pelk", "clang-tidy")
        os.makedirs(cache, exist_ok=True)
    version = subprocess.run([a.clang_tidy, "--version"], capture_output=True, text=True,
                             check=True).stdout
    options = [f"--header-filter={a.header_filter}"] if a.header_filter is not None else []
    keys = Keys(version, options + a.extra_arg, sorted([(build, "<build>"), (source, "<source>")],
                                             key=lambda p: -len(p[0])))

    def check(entry):
        key = keys.key(entry) if cache else None
        if key and os.path.exists(os.path.join(cache, key)):
            return entry["file"], "kept", ""
        out = subprocess.run([a.clang_tidy, "--quiet", "-p", build, entry["file"]] + options +
                             [f"--extra-arg={x}" for x in a.extra_arg],
                             capture_output=True, text=True)
        if out.returncode != 0:
            return entry["file"], "failed", out.stdout + out.stderr
        if key:
            open(os.path.join(cache, key), "w").close()
        return entry["file"], "passed", ""

    counts = {"kept": 0, "passed": 0, "failed": 0}
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, a.j)) as pool:
        for path, result, output in pool.map(check, entries):
            counts[result] += 1
            if result == "failed":
                print(f"== {path}")
                print(output.rstrip())
    print(f"tidy.py: {len(entries)} files: {counts['passed']} checked and clean, "
          f"{counts['kept']} unchanged since they passed, {counts['failed']} with findings")
    return 1 if counts["failed"] else 0


if __name__ == "__main__":
    sys.exit(main())

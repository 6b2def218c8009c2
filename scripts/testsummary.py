#!/usr/bin/env python3
"""testsummary.py FOLDER: sums up the test results the stages of scripts/test.sh left in FOLDER.

Reads CTest's JUnit files (ctest --output-junit) and Google Test's XML files (--gtest_output=xml),
one per run (RUN.xml, or RUN--PART.xml for a run kept in several files), and prints for each run how many tests passed, failed and were skipped, then every
skipped test by name with the reason it gave: a skipped test is never counted as passed.
"""
import pathlib
import re
import sys
import xml.etree.ElementTree as ElementTree


def skipreason(case):
    """The reason a skipped test gave, from its own words in its output."""
    skipped = case.find("skipped")
    output = case.findtext("system-out") or ""
    # Google Test: the lines between "file:line: Skipped" and "[  SKIPPED ]".
    found = re.search(r":\d+: Skipped\n(.*?)\n\[  SKIPPED \]", output, re.S)
    if found and found.group(1).strip():
        return " ".join(found.group(1).split())
    # A script that exits with the skip code says "skipped: why" on a line of its own.
    lines = re.findall(r"^skipped: (.+)$", output, re.M)
    if lines:
        return lines[-1].strip()
    # Google Test's own XML: the message is the place of the skip, then its words.
    message = skipped.get("message", "") if skipped is not None else ""
    words = [line for line in message.splitlines() if line.strip() and not re.fullmatch(r"\S+:\d+", line.strip())]
    if words and message != "SKIP_REGULAR_EXPRESSION_MATCHED":
        return " ".join(" ".join(words).split())
    return "no reason given"


def outcome(case):
    """passed, failed or skipped, for a CTest or a Google Test test case."""
    if case.find("skipped") is not None or case.get("result") == "skipped":
        return "skipped"
    if case.find("failure") is not None or case.find("error") is not None or case.get("status") == "fail":
        return "failed"
    return "passed"


def main():
    folder = pathlib.Path(sys.argv[1])
    files = sorted(folder.glob("*.xml")) if folder.is_dir() else []
    runs = {}
    for path in files:
        runs.setdefault(path.stem.split("--")[0], []).append(path)
    skips = []
    for run, paths in runs.items():
        counts = {"passed": 0, "failed": 0, "skipped": 0}
        unread = []
        for path in paths:
            try:
                tree = ElementTree.parse(path)
            except ElementTree.ParseError as error:
                unread.append(f"{path.name} ({error})")
                continue
            for case in tree.iter("testcase"):
                kind = outcome(case)
                counts[kind] += 1
                if kind == "skipped":
                    name, suite = case.get("name", ""), case.get("classname", "")
                    if suite and not name.startswith(suite):  # Google Test names the suite apart
                        name = f"{suite}.{name}"
                    skips.append((run, name, skipreason(case)))
        line = f"  {run}: {counts['passed']} passed, {counts['failed']} failed, {counts['skipped']} skipped"
        if unread:
            line += "; results that cannot be read: " + ", ".join(unread)
        print(line)
    if skips:
        print(f"skipped ({len(skips)}), not counted as passed:")
        for run, name, reason in skips:
            print(f"  {run}: {name}: {reason}")
    elif files:
        print("skipped: none")


if __name__ == "__main__":
    main()

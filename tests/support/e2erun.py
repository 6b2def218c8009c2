"""What the end-to-end runners share: the failures met so far, the checks that note them and the
lines they print, and the run of a list of tests in a working folder of their own."""
import shutil
import tempfile
import time

failures = []
results = []  # (what was checked, the failures met)


def fail(what):
    failures.append(what)
    print("FAILED: " + what, flush=True)


def check(condition, what):
    if not condition:
        fail(what)
    return condition


def passed(since, what):
    """Says ok when no check failed since the count since; the outcome is kept in results."""
    results.append((what, failures[since:]))
    if len(failures) == since:
        print("ok: " + what, flush=True)


def runtests(runner, folderprefix, maketests, chosen):
    """Runs the tests that maketests(work) returns (name: function), in a new working folder work:
    those named in chosen, or all when it is empty, each timed. The folder is removed when every
    check passed and kept otherwise. Returns the exit status, after runner's summary line."""
    work = tempfile.mkdtemp(prefix=folderprefix)
    try:
        for name, test in maketests(work).items():
            if chosen and name not in chosen:
                continue
            began = time.monotonic()
            test()
            print(f"   {name}: {time.monotonic() - began:.1f} s", flush=True)
    finally:
        if not failures:
            shutil.rmtree(work, ignore_errors=True)
        else:
            print(f"the runs' folders are kept in {work}")
    if failures:
        print(f"{runner}: {len(failures)} failed")
        return 1
    print(f"{runner}: every check passed")
    return 0

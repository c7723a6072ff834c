#!/usr/bin/env python3
"""Runs the layer check on a small tree with known faults. Passes only when the check fails and
names exactly these faults: an upward include, by path and relative, a Qt header in a
toolkit-free room, and the uninstaller's dialog reaching into the chat program. The allowed
includes of the fixture, a commented-out one among them, must go unremarked."""

import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
CHECKER = os.path.join(HERE, "..", "..", "scripts", "check-layers.py")

EXPECTED = [
    'fixture/core/model.h:3: include "../app/app_core.h" (folder core may not include app)',
    'fixture/core/model.h:4: include "app/app_core.h" (folder core may not include app)',
    "fixture/core/model.h:8: include <QString> (folder core may not include qt)",
    'fixture/ui/tidyout/window.h:3: include "core/model.h" (folder ui/tidyout may not include core)',
]


def main():
    result = subprocess.run([sys.executable, CHECKER, os.path.join(HERE, "fixture")],
                            capture_output=True, text=True, check=False)
    reported = result.stdout.splitlines()
    ok = result.returncode == 1 and reported == EXPECTED
    if not ok:
        print(f"the layer check exited with {result.returncode} and reported:")
        print("\n".join(reported) or "(nothing)")
        print(result.stderr, end="")
        print("expected exit 1 and:")
        print("\n".join(EXPECTED))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())

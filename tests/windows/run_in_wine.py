"""Runs one Windows program under Wine in the sandbox (see wine_sandbox.py), or makes
the prefix that every run shares. Exits with the program's status.

    run_in_wine.py --prefix DIR --create
    run_in_wine.py --prefix DIR PROGRAM [ARGUMENT ...]
"""

import argparse
import os
import shutil
import sys

from testkit import wine_sandbox


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--prefix", required=True)
    parser.add_argument("--create", action="store_true", help="make a new prefix in place of any old one")
    parser.add_argument("program", nargs="?")
    parser.add_argument("arguments", nargs=argparse.REMAINDER)
    options = parser.parse_args()

    prefix = os.path.abspath(options.prefix)
    log_dir = os.path.dirname(prefix)
    if options.create:
        shutil.rmtree(prefix, ignore_errors=True)
        os.makedirs(prefix)
    elif not os.path.isdir(prefix):
        sys.exit(f"no Wine prefix at {prefix}: the prefix test makes it")
    with wine_sandbox.WineSandbox(prefix, log_dir) as sandbox:
        if options.create:
            wine_sandbox.create_prefix(sandbox)
            return 0
        sys.stdout.flush()
        return sandbox.run(options.program, *options.arguments).returncode


if __name__ == "__main__":
    sys.exit(main())

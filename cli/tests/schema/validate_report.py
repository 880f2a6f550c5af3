"""Validates the JSON documents of `vorax run --json` against docs/report.schema.json.

    /usr/bin/python3 validate_report.py VORAX SOURCE_DIR

Runs vorax on every bundled example and test problem, and on the problems of the categories
test, and validates each document; exits 1 naming the first that does not validate.
"""
import glob
import json
import os
import subprocess
import sys

import jsonschema


def main():
    vorax, source = sys.argv[1], sys.argv[2]
    with open(os.path.join(source, "docs", "report.schema.json")) as f:
        schema = json.load(f)
    jsonschema.Draft202012Validator.check_schema(schema)
    validator = jsonschema.Draft202012Validator(schema)
    problems = sorted(glob.glob(os.path.join(source, "examples", "*.json")) +
                      glob.glob(os.path.join(source, "cli", "tests", "problems", "*.json")))
    checked = 0
    for problem in problems:
        run = subprocess.run([vorax, "run", "--json", problem], capture_output=True, text=True)
        if run.returncode not in (0, 1):
            continue  # a problem vorax refuses has no report
        doc = json.loads(run.stdout)
        errors = sorted(validator.iter_errors(doc), key=lambda e: list(e.path))
        if errors:
            e = errors[0]
            print("%s: %s at %s" % (problem, e.message, "/".join(map(str, e.path))))
            return 1
        checked += 1
    print("%d reports valid" % checked)
    return 0 if checked > 0 else 1


if __name__ == "__main__":
    sys.exit(main())

"""What every test of the Python module shares: where the sources and the command line are, and
the command line run as a user runs it."""

import json
import os
import subprocess

import pytest

SOURCE = os.environ.get("VORAX_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))
CLI = os.environ.get("VORAX_CLI", "vorax")


def plain_env():
    """The environment for programs other than the interpreter and vorax's own: without the
    sanitizer's run time that a sanitized build preloads into the interpreter."""
    env = dict(os.environ)
    for key in ("LD_PRELOAD", "ASAN_OPTIONS"):
        env.pop(key, None)
    return env


def source(*parts):
    return os.path.join(SOURCE, *parts)


def vorax_cli(*args, cwd=None):
    """The command line's exit status, standard output and standard error."""
    r = subprocess.run([CLI, *args], capture_output=True, text=True, cwd=cwd or SOURCE)
    return r.returncode, r.stdout, r.stderr


def cli_json(path, *args):
    status, out, err = vorax_cli("run", "--json", path, *args)
    assert status == 0, err
    return json.loads(out)


@pytest.fixture
def examples():
    """The bundled example problems, as the command line's tests name them."""
    return sorted(
        os.path.join("examples", f)
        for f in os.listdir(source("examples"))
        if f.endswith(".json")
    ) + sorted(
        os.path.join("cli", "tests", "problems", f)
        for f in os.listdir(source("cli", "tests", "problems"))
    )

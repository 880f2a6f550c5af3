"""The worked example of docs/python.md, examples/python/nrtl_ethanol_water.py, as a user runs
it: from the build tree, and from an installed prefix without the build tree."""

import os
import subprocess
import sys

import pytest

from conftest import plain_env, source

EXAMPLE = source("examples", "python", "nrtl_ethanol_water.py")


def run_example(env, cwd, *args):
    r = subprocess.run([sys.executable, EXAMPLE, *args], capture_output=True, text=True,
                       env=env, cwd=cwd)
    assert r.returncode == 0, r.stderr
    return r.stdout


def check_output(out):
    assert "VORAX_GM15 2 values filled from the other side; no warnings" in out
    # alpha of ethanol-water given on the (WATER, ETHANOL) side, filled on the other.
    assert "alpha ETHANOL    WATER     0.3 0.2937   filled" in out


def test_the_example_from_the_build_tree(tmp_path):
    out = run_example(dict(os.environ), tmp_path, str(tmp_path / "page.html"))
    check_output(out)
    assert (tmp_path / "page.html").read_text().startswith("<!DOCTYPE html>")


def test_the_example_from_an_installed_prefix(tmp_path):
    build = os.environ.get("VORAX_BUILD_DIR")
    if not build:
        pytest.skip("VORAX_BUILD_DIR names no build tree to install from")
    prefix = tmp_path / "prefix"
    for component in ([], ["--component", "python"]):
        r = subprocess.run(["cmake", "--install", build, "--prefix", str(prefix), *component],
                           capture_output=True, text=True, env=plain_env())
        assert r.returncode == 0, r.stdout + r.stderr
    found = [os.path.join(d, f) for d, _, files in os.walk(prefix) for f in files
             if f.startswith("_vorax")]
    assert len(found) == 1
    site = os.path.dirname(os.path.dirname(found[0]))
    env = {k: v for k, v in os.environ.items() if k not in ("PYTHONPATH", "VORAX_BUILD_DIR")}
    env["PYTHONPATH"] = site
    check_output(run_example(env, tmp_path))
    # The module and the library it loads are those under the prefix.
    code = "import vorax; print(vorax.__file__); print(vorax._vorax.default_library())"
    r = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, env=env,
                       cwd=tmp_path)
    assert r.returncode == 0, r.stderr
    module, library = r.stdout.split()
    assert module.startswith(str(prefix)) and library.startswith(str(prefix))

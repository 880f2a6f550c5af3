"""Errors are Python exceptions with the command line's texts; nothing ends the interpreter."""

import json
import os
import subprocess
import sys
import textwrap
import warnings

import numpy as np
import pandas as pd
import pytest

import vorax
from conftest import source, vorax_cli


def bad_files():
    folder = source("cli", "tests", "bad")
    return sorted(os.path.join("cli", "tests", "bad", f) for f in os.listdir(folder))


@pytest.mark.parametrize("path", bad_files())
def test_bad_files_raise_the_errors_of_vorax_check(path):
    os.chdir(source())
    status, out, err = vorax_cli("check", path)
    assert status == 2
    with pytest.raises(vorax.ProblemError) as e:
        vorax.load(path)
    assert isinstance(e.value, ValueError)
    assert str(e.value) + "\n" == err
    assert [x["text"] for x in e.value.errors] == err.splitlines()[: len(e.value.errors)]


def test_a_dict_tells_every_error_by_its_pointer():
    with pytest.raises(vorax.ProblemError) as e:
        vorax.Problem({
            "components": [{"id": "A"}, {"id": "A"}, {"id": "TOOLONGNAME"}],
            "nrtl": {"pairs": [{"pair": ["A", "C"], "alpha": "x"}]},
        }, name="mine")
    texts = [x["text"] for x in e.value.errors]
    assert len(texts) >= 3
    assert all(t.startswith("mine: /") for t in texts)
    assert all(x["line"] is None for x in e.value.errors)


def test_arrays_of_the_wrong_shape_or_name_are_located_errors():
    ids = ["A", "B", "C"]
    with pytest.raises(vorax.ProblemError) as e:
        vorax.Problem(components=ids, datasets=2,
                      nrtl={"alpha": np.zeros((2, 3)), "v2": {3: np.zeros((3, 3))}})
    assert [x["pointer"] for x in e.value.errors] == ["/nrtl/alpha", "/nrtl/v2"]
    assert "2 x 3 values; the problem's 3 components take 3 x 3" in str(e.value)
    assert "data set 3 does not exist" in str(e.value)
    with pytest.raises(TypeError, match="unknown value 'beta'"):
        vorax.Problem(components=ids, nrtl={"beta": np.zeros((3, 3))})
    with pytest.raises(ValueError, match="unknown component 'D'"):
        import pandas as pd
        vorax.Problem(components=ids, nrtl={"alpha": pd.DataFrame([[1.0]], index=["D"],
                                                                  columns=["A"])})


def test_a_cell_given_twice_by_entries_and_arrays():
    alpha = np.ma.masked_all((2, 2))
    alpha[0, 1] = 0.2
    with pytest.raises(vorax.ProblemError, match=r"given twice .*also at /nrtl/pairs/0"):
        vorax.Problem({"components": [{"id": "A"}, {"id": "B"}],
                       "nrtl": {"pairs": [{"pair": ["A", "B"], "alpha": 0.4}]}},
                      nrtl={"alpha": alpha})


def test_the_library_missing_is_an_exception():
    p = vorax.load(source("examples/nrtl_alcohols_water.json"))
    with pytest.raises(RuntimeError, match="cannot load the vorax library /nonexistent"):
        p.run(library="/nonexistent/libvorax.so")
    with pytest.raises(ValueError, match="no such routine"):
        p.run(routines=["GM99"])
    assert p.run(routines=["GM15"]).summary_line.startswith("run: 1 routine")


def test_memory_beyond_the_limit_is_told_or_a_memory_error():
    # In a child whose address space is limited. A problem whose run would need more is refused
    # as the command line refuses it, before anything is allocated; an allocation that fails
    # all the same (here a host array placed by hand) is a MemoryError. The interpreter lives
    # on to say so.
    if os.environ.get("VORAX_PYTHON_SANITIZED"):
        pytest.skip("AddressSanitizer reserves more address space than the limit allows")
    code = textwrap.dedent("""
        import resource
        import numpy as np
        import vorax
        n = 4000
        ids = ["C%d" % k for k in range(n)]
        alpha = np.full((n, n), 0.2)
        resource.setrlimit(resource.RLIMIT_AS, (1500 << 20, 1500 << 20))
        try:
            vorax.Problem(components=ids, nrtl={"alpha": alpha}).run()
        except vorax.ProblemError as e:
            print("ProblemError:", e)
        try:
            vorax.host.place("GM15_PARAMETERS", n=20000)
        except MemoryError as e:
            print("MemoryError:", e)
        print("alive")
    """)
    r = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True)
    assert r.returncode == 0, r.stdout + r.stderr
    lines = r.stdout.splitlines()
    assert lines[0].startswith("ProblemError: (python): /components: 4000 components")
    assert "the address-space limit (ulimit -v)" in lines[0]
    assert lines[1] == ("MemoryError: vorax: out of memory: this problem needs more memory "
                        "than this process may use")
    assert lines[2] == "alive"


# A pandas table in a CSV layout has the CSV reader's errors, each named by the table (the
# argument it was given as) and the cell's row and column labels, not by the file it stands for.
@pytest.mark.parametrize("table, lines", [
    (pd.DataFrame({"i": ["A", "B"], "j": ["B", "Z"], "alpha": [0.2, "x"]}),
     ["mine: /nrtl: row 1, column 'j': unknown component \"Z\"; the components are \"A\", \"B\"",
      "mine: /nrtl: row 1, column 'alpha': \"x\" is not a number"]),
    (pd.DataFrame({"i": ["A", "B"], "j": ["B", "A"], "dataset": [1.0, 1.5]}),
     ["mine: /nrtl: row 1, column 'dataset': \"1.5\" is not a data set; expected an integer "
      "from 1 to 2"]),
    (pd.DataFrame({"i": ["A", np.nan], "j": ["B", "A"], "alpha": [0.2, 0.25]}),
     ["mine: /nrtl: row 1, column 'i': the component identifier is empty"]),
    (pd.DataFrame({"i": ["A", "A"], "j": ["B", "B"], "alpha": [0.2, 0.25]}, index=[10, 20]),
     ["mine: /nrtl: row 20, column 'i': pair (A, B) of the NRTL parameters is given twice for "
      "data set 1 (also at /nrtl, row 10)"]),
    (pd.DataFrame({"source": ["a table\nof 2, \"rows\"", "b"], "i": ["A", "B"], "j": ["B", "A"],
                   "alpha": ["x", "0,3"]}, index=["ab", "ba"]),
     ["mine: /nrtl: row 'ab', column 'alpha': \"x\" is not a number",
      "mine: /nrtl: row 'ba', column 'alpha': \"0,3\" is not a number; write the decimal point "
      "as '.', not ','"]),
    (pd.DataFrame({"i": ["A"], "j": ["B"], "beta": [0.2]}),
     ["mine: /nrtl: unknown column \"beta\"; the columns are i, j, dataset, v1, v2, alpha, v4, "
      "v5, v6, v7, v8, source, notes (or, one row per unordered pair, each value name with _ij "
      "and _ji)"]),
], ids=["cells", "data set 1.5", "NaN identifier", "given twice", "after a line break",
        "header"])
def test_a_pandas_table_in_a_csv_layout_has_the_csv_readers_errors(table, lines):
    with pytest.raises(vorax.ProblemError) as e:
        vorax.Problem(components=["A", "B"], datasets=2, nrtl=table, name="mine")
    assert e.value.lines == lines
    assert {(x["file"], x["pointer"], x["line"]) for x in e.value.errors} == {
        ("mine", "/nrtl", None)}


def given_at_a_b(values):
    """A 2 x 2 masked array of `values` (their dtype kept) that gives the cell (A, B) alone."""
    a = np.ma.masked_all((2, 2), dtype=np.asarray(values).dtype)
    a[0, 1] = values
    return a


def pandas_at_a_b(x, dtype=None):
    """A table by component whose column B holds `x` in row A and pandas' missing entry below."""
    column = pd.Series([x, None], index=["A", "B"], dtype=dtype or object)
    return pd.DataFrame({"A": pd.Series([pd.NA, pd.NA], index=["A", "B"], dtype="Float64"),
                         "B": column})


# A cell that holds no real number, in every form an array comes in: refused, with the cell
# named, never turned into a number (numpy drops an imaginary part, takes a date as seconds since
# 1970, a boolean as 0 or 1, a string of digits as the number).
@pytest.mark.parametrize("alpha, found", [
    (given_at_a_b(0.2 + 1j), "the complex number (0.2+1j)"),
    (given_at_a_b(np.datetime64("2020-01-01T00:00:00")), "the date or time 2020-01-01T00:00:00"),
    (given_at_a_b(np.timedelta64(1, "D")), "the time span 1 days"),
    (given_at_a_b(True), "the boolean True"),
    (given_at_a_b("0.2"), "the string '0.2'"),
    (np.array([[0.3, "0.2"], [0.2, 0.3]], dtype=object), "the string '0.2'"),
    ([[0.3, b"0.2"], [0.2, 0.3]], "the bytes b'0.2'"),
    (np.array([[0.3, None], [0.2, 0.3]], dtype=object),
     "None (a cell not given is a masked cell)"),
    (np.array([[0.3, pd.NaT], [0.2, 0.3]], dtype=object),
     "NaT (a cell not given is a masked cell)"),
    (pandas_at_a_b(0.2 + 1j), "the complex number (0.2+1j)"),
    (pandas_at_a_b(True), "the boolean True"),
    (pandas_at_a_b(True, "boolean"), "the boolean True"),
    (pandas_at_a_b("0.2"), "the string '0.2'"),
    (pandas_at_a_b("0.2", "string"), "the string '0.2'"),
    (pandas_at_a_b(pd.Timestamp("2020-01-01")), "the date or time 2020-01-01 00:00:00"),
    (pandas_at_a_b(pd.Timestamp("2020-01-01"), "datetime64[ns]"),
     "the date or time 2020-01-01 00:00:00"),
    (pandas_at_a_b(pd.Timedelta("1D"), "timedelta64[ns]"), "the time span 1 days 00:00:00"),
], ids=["complex", "datetime64", "timedelta64", "bool", "str", "object str", "bytes",
        "None in numpy", "NaT in numpy", "pandas complex", "pandas bool", "pandas boolean",
        "pandas str", "pandas string", "pandas Timestamp", "pandas datetime64",
        "pandas timedelta64"])
def test_a_cell_that_is_no_real_number_is_refused_by_name(alpha, found):
    with warnings.catch_warnings():
        warnings.simplefilter("error")  # no cast with a warning either
        with pytest.raises(vorax.ProblemError) as e:
            vorax.Problem(components=["A", "B"], datasets=2, nrtl={"alpha": {2: alpha}})
    assert e.value.lines == [
        f"(python): /nrtl/alpha/A/B: data set 2: expected a real number, found {found}"]


def test_a_component_value_or_an_entry_that_is_no_real_number_is_refused_by_name():
    with pytest.raises(vorax.ProblemError) as e:
        vorax.Problem(components=["A", "B"], uniquac={"r": pd.Series([1.5, "2"], index=["A", "B"]),
                                                       "q": np.array([1.0, 1j], dtype=object)})
    assert e.value.lines == [
        "(python): /uniquac/r/B: expected a real number, found the string '2'",
        "(python): /uniquac/q/B: expected a real number, found the complex number 1j",
    ]
    with pytest.raises(vorax.ProblemError) as e:
        vorax.Problem({"components": [{"id": "A"}, {"id": "B"}],
                       "nrtl": {"pairs": [{"pair": ["A", "B"], "alpha": 0.2 + 1j},
                                          {"pair": ["B", "A"], "values": [0, np.datetime64(1, "D")]}]}})
    assert e.value.lines == [
        "(python): /nrtl/pairs/0/alpha: expected a real number, found the complex number (0.2+1j)",
        "(python): /nrtl/pairs/1/values/1: expected a real number, found the date or time "
        "1970-01-02",
    ]


# Data sets named by what cannot be one, and components that are neither an identifier nor an
# (identifier, formula) pair.
@pytest.mark.parametrize("arguments, line", [
    ({"nrtl": {"alpha": {2**70: np.zeros((2, 2))}}},
     "/nrtl/alpha: data set 1180591620717411303424 does not exist (data sets are numbered from 1)"),
    ({"nrtl": {"alpha": {0: np.zeros((2, 2))}}},
     "/nrtl/alpha: data set 0 does not exist (data sets are numbered from 1)"),
    ({"nrtl": {"alpha": {1.5: np.zeros((2, 2))}}},
     "/nrtl/alpha: 1.5 is no data set (data sets are numbered from 1)"),
    ({"nrtl": {"alpha": {True: np.zeros((2, 2))}}},
     "/nrtl/alpha: True is no data set (data sets are numbered from 1)"),
    ({"nrtl": {"alpha": {"one": np.zeros((2, 2))}}},
     "/nrtl/alpha: 'one' is no data set (data sets are numbered from 1)"),
    ({"components": ["A", ("B",)]},
     "/components/1: expected an identifier or an (identifier, formula) pair, found ('B',)"),
    ({"components": ["A", ("B", "H2O", "x")]},
     "/components/1: expected an identifier or an (identifier, formula) pair, found "
     "('B', 'H2O', 'x')"),
], ids=["key 2^70", "key 0", "key 1.5", "key True", "key 'one'", "(id,)", "(id, formula, x)"])
def test_a_data_set_or_component_that_cannot_be_is_a_problem_error(arguments, line):
    arguments = {"components": ["A", "B"], **arguments}
    with pytest.raises(vorax.ProblemError) as e:
        vorax.Problem(**arguments)
    assert e.value.lines == ["(python): " + line]


def test_an_output_onto_a_file_read_is_refused_and_leaves_it(tmp_path):
    # A folder of tables an earlier run wrote, whose table the problem reads.
    table = "i,j,alpha\nA,B,0.25\n"
    (tmp_path / "out").mkdir()
    (tmp_path / "out" / ".vorax-tables").write_text("t.csv\n")
    (tmp_path / "out" / "t.csv").write_text(table)
    problem = tmp_path / "p.json"
    problem.write_text(json.dumps({"components": [{"id": "A"}, {"id": "B"}],
                                   "nrtl": {"pairs_csv": "out/t.csv"}}))
    report = vorax.load(str(problem)).run()
    with pytest.raises(RuntimeError, match=r"cannot write the CSV folder .*out: it holds t.csv, a "
                                           r"file this run reads; name another folder"):
        report.to_csv(tmp_path / "out")
    with pytest.raises(RuntimeError, match="it is a file this run reads"):
        report.to_html(problem)
    assert sorted(os.listdir(tmp_path / "out")) == [".vorax-tables", "t.csv"]
    assert (tmp_path / "out" / "t.csv").read_text() == table


@pytest.mark.parametrize("present, says", [
    ([], "the module's compiled part (_vorax) is not built in {folder}. Build it with the project: "
         "`cmake -S . -B build && cmake --build build`"),
    (["_vorax.cpython-39-x86_64-linux-gnu.so"],
     "{folder} holds _vorax.cpython-39-x86_64-linux-gnu.so, built for another Python than this "
     "one"),
], ids=["not built", "built for another Python"])
def test_import_without_the_compiled_part_says_how_to_build_it(tmp_path, present, says):
    # The package's Python files as a configured build tree holds them before the module is
    # built (./scripts/demo.sh builds the command line only).
    folder = tmp_path / "vorax"
    folder.mkdir()
    for name in ("__init__.py", "_tables.py"):
        (folder / name).write_bytes(open(os.path.join(os.path.dirname(vorax.__file__), name),
                                         "rb").read())
    for name in present:
        (folder / name).write_bytes(b"")
    env = {**os.environ, "PYTHONPATH": str(tmp_path)}
    r = subprocess.run([sys.executable, "-c", "import vorax"], capture_output=True, text=True,
                       env=env, cwd=tmp_path)
    assert r.returncode == 1
    last = r.stderr.splitlines()[-1]
    assert last.startswith("ImportError: vorax: " + says.format(folder=folder)), last


def test_an_output_is_held_against_its_own_problems_files_only(tmp_path):
    # Problem A reads a table; problem B, read after it in the same process, reads none: B's
    # report may be written where A's table is, A's may not.
    (tmp_path / "t.csv").write_text("i,j,alpha\nA,B,0.25\n")
    components = [{"id": "A"}, {"id": "B"}]
    (tmp_path / "a.json").write_text(json.dumps({"components": components,
                                                 "nrtl": {"pairs_csv": "t.csv"}}))
    (tmp_path / "b.json").write_text(json.dumps({"components": components, "nrtl": {}}))
    a = vorax.load(str(tmp_path / "a.json")).run()
    b = vorax.load(str(tmp_path / "b.json")).run()
    with pytest.raises(RuntimeError, match="it is a file this run reads"):
        a.to_html(tmp_path / "t.csv")
    b.to_html(tmp_path / "t.csv")
    assert (tmp_path / "t.csv").read_text().startswith("<!DOCTYPE html>")

"""The report from Python against the command line's on the bundled examples: the categories of
every cell, and the JSON, HTML and CSV outputs byte for byte."""

import filecmp
import json
import os

import numpy as np
import pandas as pd
import pytest

import vorax
from conftest import cli_json, source, vorax_cli


def json_cells(table):
    """A JSON report table's cells the routine works on, row by row: (row, column, category).
    Its rows either hold every cell (null for one the routine leaves alone), or it lists the
    cells given, changed or not part of the routine's work (these without a value), every cell
    not listed being absent."""
    columns = table["columns"]
    if table["rows"] and isinstance(table["rows"][0], dict):
        for row in table["rows"]:
            for column, cell in zip(columns, row["cells"]):
                if cell is not None:
                    yield row["label"], column, cell["category"]
        return
    listed = {(c["row"], c["column"]): c for c in table["cells"]}
    for r, label in enumerate(table["rows"]):
        for k, column in enumerate(columns):
            cell = listed.get((r, k), {"category": "absent", "value": None})
            if "value" in cell:
                yield label, column, cell["category"]


def test_cell_categories_are_the_command_lines(examples):
    for path in examples:
        doc = cli_json(path)
        cells = vorax.load(source(path)).run().cells
        expected = [(routine["routine"], table["title"], *cell)
                    for routine in doc["routines"] for table in routine["tables"]
                    for cell in json_cells(table)]
        pairs = cells["j"].astype(str) != ""
        seen = list(zip(cells["routine"].astype(str), cells["table"].astype(str),
                        cells["i"].astype(str),
                        cells["j"].astype(str).where(pairs, cells["value"].astype(str)),
                        cells["category"].astype(str)))
        assert seen == expected, path


def test_summary_and_warnings_are_the_command_lines(examples):
    for path in examples:
        doc = cli_json(path)
        report = vorax.load(source(path)).run()
        assert list(report.summary["summary"]) == [r["summary"] for r in doc["routines"]]
        assert report.summary_line == doc["summary"]
        warnings = [(r["routine"], w["name"], w["class"], w["number"], w["answer"],
                     None if w["records"] is None else tuple(w["records"]), w.get("explanation"))
                    for r in doc["routines"] for w in r["warnings"]]
        frame = report.warnings
        assert list(frame.columns) == ["routine", "name", "class", "number", "answer", "records",
                                       "explanation"]
        assert list(frame.itertuples(index=False, name=None)) == warnings, path
        if warnings:
            assert all(frame[k].dtype == np.int64 for k in ("class", "number", "answer"))
        assert report.warnings_printed == doc["warnings_printed"]


@pytest.mark.parametrize("path", ["examples/alcohols_water.json",
                                  "examples/water_hydrocarbons_tau.json",
                                  "examples/synthetic_solvents_30.json"])
def test_outputs_are_what_the_command_line_writes(path, tmp_path):
    cli = tmp_path / "cli"
    status, out, err = vorax_cli("run", path, "--json", "--html", str(tmp_path / "cli.html"),
                                 "--csv", str(cli))
    assert status == 0, err
    # The command line names the problem as it was given, relative to the source tree.
    os.chdir(source())
    report = vorax.load(path).run()
    assert report.to_json() == out
    report.to_json(tmp_path / "py.json")
    assert (tmp_path / "py.json").read_text() == out
    report.to_html(tmp_path / "py.html")
    assert (tmp_path / "py.html").read_bytes() == (tmp_path / "cli.html").read_bytes()
    files = [os.path.basename(f) for f in report.to_csv(tmp_path / "py")]
    listed = sorted(os.listdir(cli))  # the tables and the folder's list of them
    assert sorted(files + [".vorax-tables"]) == listed
    match, mismatch, errors = filecmp.cmpfiles(cli, tmp_path / "py", listed, shallow=False)
    assert mismatch == [] and errors == []
    status, text, _ = vorax_cli("run", path)
    assert report.text == text


def test_check_is_what_vorax_check_prints(examples):
    os.chdir(source())
    for path in examples:
        status, out, err = vorax_cli("check", path)
        check = vorax.load(path).check()
        assert check.valid and status == 0
        assert check.text == out
        status, out, err = vorax_cli("check", "--json", path)
        import json
        assert check.json == json.loads(out)


# A value is looked up in Python by the name the problem file gives it: a pair value by values()
# and categories(), and every value in cells (a component's without j; a group table's and a
# record's with the group or the record's cell in j).
NAMES = [
    ("cli/tests/problems/observed_categories.json", "VORAX_GM15", "alpha", "pair"),
    ("cli/tests/problems/observed_categories.json", "VORAX_GM15", "v4", "pair"),
    ("cli/tests/problems/van_laar_gmwipb.json", "VORAX_GM041", "v3", "pair"),
    ("cli/tests/problems/van_laar_gmwipb.json", "VORAX_GM23I", "component_flag", "component"),
    ("examples/uniquac_alcohols_water.json", "VORAX_GM07", "q_prime", "component"),
    ("examples/water_hydrocarbons_tau.json", "VORAX_AGTAUIJ", "v3", "pair"),
    ("cli/tests/problems/pair_product.json", "VORAX_GM02", "first_factor", "component"),
    ("cli/tests/problems/group_exponent.json", "VORAX_GM13G", "groups", "other"),
    ("cli/tests/problems/completion_and_record.json", "VORAX_CSMOSI", "combined_record", "other"),
]


@pytest.mark.parametrize("path, routine, name, kind", NAMES)
def test_each_value_is_looked_up_by_its_name_in_the_problem_file(path, routine, name, kind):
    with open(source(path)) as f:
        assert f'"{name}":' in f.read()
    report = vorax.load(source(path)).run()
    cells = report.cells[(report.cells["routine"] == routine) & (report.cells["value"] == name)]
    assert len(cells) > 0
    if kind == "pair":
        after = report.values(name, routine=routine)
        category = report.categories(name, routine=routine)
        for c in cells.itertuples():
            got = after.loc[c.i, c.j]
            assert got == c.after or (got != got and c.after != c.after), (c.i, c.j)
            assert category.loc[c.i, c.j] == c.category, (c.i, c.j)
    else:
        assert ((cells["j"].astype(str) == "") == (kind == "component")).all()


def test_an_unknown_name_is_refused_with_the_names_the_report_has():
    report = vorax.load(source("examples/alcohols_water.json")).run()
    # values() knows every value the run holds, in the order the host holds them: NRTL's pair
    # vector v1, v2, alpha, v4 to v8, then Wilson's, ...
    with pytest.raises(KeyError) as e:
        report.values("alfa")
    assert e.value.args[0] == (
        "no value 'alfa'; the values are v1, v2, alpha, v4, v5, v6, v7, v8, a, b, c, d, "
        "tlower, tupper, e, order, no-interaction flag, r, q, q_prime, l, UNIQUAC constant, R, Q, "
        "total group count, combinatorial constant, group fraction, groups, elements")
    # The tables' titles say "value 4"; the name is v4.
    with pytest.raises(KeyError, match=r"'value 4'; the pair values are alpha, v4, order"):
        report.categories("value 4")
    with pytest.raises(KeyError, match=r"'alpha' of VORAX_GM07; the pair values are order\W*$"):
        report.categories("alpha", routine="VORAX_GM07")
    with pytest.raises(KeyError, match=r"no value 'alpha' of VORAX_GM07; the values are"):
        report.values("alpha", routine="VORAX_GM07")
    # Only the values a routine works on have categories.
    with pytest.raises(KeyError, match=r"no pair table of 'v2'; the pair values are alpha, v4"):
        report.categories("v2")


# Every value of a section is there after set-up, a copy: the pair values the routine leaves
# alone (NRTL's energies) as n x n frames like alpha's, and every component list, group list
# and map by component, as the problem file gives them and set-up left them.
def test_every_value_of_a_section_is_looked_up_after_set_up():
    report = vorax.load(source("examples/alcohols_water.json")).run()
    v2 = report.values("v2")
    assert list(v2.index) == list(v2.columns) == ["ETHANOL", "PROPANOL", "WATER"]
    assert (v2.index.name, v2.columns.name) == ("i", "j")
    assert v2.loc["ETHANOL", "WATER"] == -29.1666 and v2.loc["WATER", "ETHANOL"] == 624.8658
    assert v2.loc["ETHANOL", "PROPANOL"] == 0  # not given: the host's zero
    assert np.isnan(v2.loc["WATER", "WATER"])  # NRTL does not work on the diagonal
    masked = report.values("v2", masked=True)
    assert (masked.mask == np.eye(3, dtype=bool)).all() and masked[2, 0] == 624.8658
    v2.loc["ETHANOL", "WATER"] = 1
    masked[2, 0] = 1
    assert report.values("v2").loc["ETHANOL", "WATER"] == -29.1666  # a copy
    assert report.values("v2", masked=True)[2, 0] == 624.8658
    q = report.values("q", routine="VORAX_GM07")
    assert q.index.name == "component" and q.to_dict() == {"ETHANOL": 1.97, "PROPANOL": 2.51,
                                                          "WATER": 1.4}
    groups = report.values("groups")
    assert list(groups.columns) == ["CH3", "CH2", "OH", "H2O"]
    assert groups.loc["PROPANOL"].tolist() == [1, 2, 1, 0]
    assert report.values("Q").to_dict() == {"CH3": 0.848, "CH2": 0.54, "OH": 1.2, "H2O": 1.4}
    elements = report.values("elements")
    assert elements.loc["WATER", 1].tolist() == [8, 1]
    assert elements.loc["WATER", 3].tolist() == [0, 0]
    # A value set-up completed is as set-up left it: PROPANOL's missing q' takes its q.
    uniquac = vorax.load(source("examples/uniquac_alcohols_water.json")).run()
    assert uniquac.values("q_prime")["PROPANOL"] == 2.51
    # A record by its values; a map by component.
    record = vorax.load(source("cli/tests/problems/completion_and_record.json")).run()
    assert record.values("combined_record").shape == (2, 60)
    assert record.values("combined_record").loc["A", 1:4].tolist() == [1, 2, 3, 4]
    assert (record.values("work_cell") == 0).all()  # cleared
    tau = vorax.load(source("examples/water_hydrocarbons_tau.json")).run()
    assert tau.values("selector")["BENZENE"] == 150
    # A later run fills the host anew: the first run's values are gone with it.
    vorax.load(source("examples/wilson_ethanol_water.json")).run()
    with pytest.raises(RuntimeError, match="filled again"):
        report.values("v2")


def test_a_held_value_is_named_by_what_tells_it_apart(two_data_sets):
    assert two_data_sets.values("v2", dataset=2).shape == (2, 2)
    with pytest.raises(KeyError) as e:
        two_data_sets.values("v2")
    assert e.value.args[0] == "'v2' is held for 2 data sets; name the data set (1, 2)"
    with pytest.raises(KeyError) as e:
        two_data_sets.values("b", dataset=1)
    assert e.value.args[0] == ("'b' is a value of 2 routines; name the routine "
                               "(VORAX_GM03I, VORAX_GM07)")
    assert two_data_sets.values("b", routine="VORAX_GM07", dataset=1).shape == (2, 2)
    # A name one routine has a pair table of and another holds only: the routine is named.
    report = vorax.load(source("cli/tests/problems/van_laar_gmwipb.json")).run()
    with pytest.raises(KeyError) as e:
        report.values("v1")
    assert e.value.args[0] == ("'v1' is a value of 2 routines; name the routine "
                               "(VORAX_GM23I, VORAX_GM041)")
    assert report.values("v1", routine="VORAX_GM041").shape == (3, 3)


def snapshot(report):
    """What a report returns, as plain text: what an edit must not change."""
    grids = [(g["routine"], g["value"], g["dataset"], g["after"].tobytes(), g["before"].tobytes(),
              g["category"].tolist()) for g in report.grids]
    return (report.values("alpha").to_json(), report.categories("alpha").astype(str).to_json(),
            grids, report.cells.to_json(), report.warnings.to_json(),
            json.dumps(report.routines), report.summary.to_json(), report.to_json())


def edit_values(report):
    v = report.values("alpha")
    v.loc["WATER", "PROPANOL"] = -1
    v.iloc[0, 0] = -1


def edit_categories(report):
    c = report.categories("alpha")
    c.loc["WATER", "PROPANOL"] = "kept"


def edit_grids(report):
    g = report.grids
    with pytest.raises(ValueError, match="read-only"):
        g[0]["after"][2, 1] = -1
    with pytest.raises(ValueError, match="read-only"):
        g[0]["category"][2, 1] = "kept"
    g[0]["value"] = "beta"
    g.clear()


def edit_cells(report):
    c = report.cells
    c.loc[c.index[0], "after"] = -1
    c.loc[c.index[0], "category"] = "kept"


def edit_warnings(report):
    w = report.warnings
    w.loc[0, "answer"] = 99
    with pytest.raises(AttributeError):
        w.loc[0, "records"].append("another line")


def edit_routines(report):
    r = report.routines
    r[0]["warnings"][0]["records"].append("another line")
    r[0]["warnings"].clear()
    r[0]["categories"]["filled"] = 99


@pytest.mark.parametrize("edit", [edit_values, edit_categories, edit_grids, edit_cells,
                                  edit_warnings, edit_routines],
                         ids=["values", "categories", "grids", "cells", "warnings", "routines"])
def test_editing_what_a_report_returns_leaves_the_report(edit):
    # alcohols_water: alpha of (PROPANOL, WATER) and (WATER, PROPANOL) in conflict, one warning.
    report = vorax.load(source("examples/alcohols_water.json")).run()
    before = snapshot(report)
    edit(report)
    assert snapshot(report) == before


def test_pair_tables_by_i_and_j_with_the_schemas_categories():
    with open(source("docs", "report.schema.json")) as f:
        categories = json.load(f)["$defs"]["category"]["enum"]
    report = vorax.load(source("examples/nrtl_alcohols_water.json")).run()
    for frame in (report.values("alpha"), report.categories("alpha")):
        assert (frame.index.name, frame.columns.name) == ("i", "j")
        assert list(frame.index) == list(frame.columns) == ["ETHANOL", "PROPANOL", "WATER"]
    cats = report.categories("alpha")
    for column in cats.columns:
        assert isinstance(cats[column].dtype, pd.CategoricalDtype)
        assert list(cats[column].cat.categories) == categories
    assert list(report.cells["category"].cat.categories) == categories
    # The diagonal is no part of what the routine does; (ETHANOL, WATER) is filled from
    # (WATER, ETHANOL); (PROPANOL, WATER) 0.5081 and (WATER, PROPANOL) 0.2937 are in conflict.
    assert [cats.loc[c, c] for c in cats.index] == ["not-part"] * 3
    assert cats.loc["ETHANOL", "WATER"] == "filled"
    assert (cats.loc["PROPANOL", "WATER"], cats.loc["WATER", "PROPANOL"]) == ("kept",
                                                                             "overwritten")
    assert (cats == "not-part").sum().sum() == 3
    assert report.grids[0]["category"][0, 0] == "not-part"


@pytest.fixture(scope="module")
def two_data_sets():
    # NRTL, Wilson and UNIQUAC on two data sets: VORAX_GM15 has an alpha table per data set;
    # VORAX_GM03I and VORAX_GM07 a coefficient-order table each per data set.
    a = np.ma.masked_all((2, 2))
    a[0, 1] = 1.0
    return vorax.Problem(components=["A", "B"], datasets=2, nrtl={"alpha": np.full((2, 2), 0.3)},
                         wilson={"a": a}, uniquac={"a": a}).run()


# A table is named by what tells it from the others: the data set alone where one routine has
# the value's tables; the error names what is still needed, and the choices.
@pytest.mark.parametrize("value, given, error", [
    ("alpha", {"dataset": 2}, None),
    ("alpha", {}, "'alpha' is in 2 tables; name the data set (1, 2)"),
    ("order", {"dataset": 2},
     "'order' is in 2 tables; name the routine (VORAX_GM03I, VORAX_GM07)"),
    ("order", {"routine": "VORAX_GM07"},
     "'order' is in 2 tables; name the data set (1, 2)"),
    ("order", {}, "'order' is in 4 tables; name the routine "
                              "(VORAX_GM03I, VORAX_GM07) and the data set (1, 2)"),
], ids=["alpha, data set", "alpha", "order, data set", "order, routine", "order"])
def test_a_table_is_named_by_what_tells_it_apart(two_data_sets, value, given, error):
    for get in (two_data_sets.values, two_data_sets.categories):
        if error is None:
            assert get(value, **given).shape == (2, 2)
        else:
            with pytest.raises(KeyError) as e:
                get(value, **given)
            assert e.value.args[0] == error


def test_a_routine_run_twice_is_told():
    report = vorax.load(source("examples/nrtl_alcohols_water.json")).run(routines=["GM15", "GM15"])
    with pytest.raises(KeyError) as e:
        report.values("alpha")
    assert e.value.args[0] == "'alpha' is in 2 tables: VORAX_GM15 runs 2 times; grids holds each"


def test_every_note_is_held_where_the_text_shows_the_first_few(tmp_path):
    # A chain of 31 components, each pair (k, k+1) given alpha 0.2 and (k+1, k) 0.25: 30 conflicts,
    # each a note at the second side, past the 20 of a kind that the text lists.
    n = 31
    words = [
        f"pair (C{k}, C{k + 1}) gives alpha 0.2 and pair (C{k + 1}, C{k}) gives 0.25: VORAX_GM15 "
        "keeps 0.2 on both sides (the side whose first component comes first in the list) and warns"
        for k in range(1, n)
    ]
    ids = [f"C{k}" for k in range(1, n + 1)]
    alpha = np.ma.masked_all((n, n))
    for k in range(n - 1):
        alpha[k, k + 1] = 0.2
        alpha[k + 1, k] = 0.25
    problem = vorax.Problem(components=ids, nrtl={"alpha": alpha})
    assert len(problem.notes) == 30
    for k, (line, said) in enumerate(zip(problem.notes, words), start=1):
        assert line.startswith("note: ") and line.endswith(f": /nrtl/alpha/C{k + 1}/C{k}: {said}")
    check = problem.check()
    assert check.notes == problem.notes
    assert [d["message"] for d in check.json["notes"]] == words
    assert check.json["notes_not_shown"] == 0
    assert check.text.endswith("\n... and 10 more notes\n")
    assert check.text.count("\nnote: ") == 20
    assert problem.run().notes == [
        f"/nrtl/alpha/C{k + 1}/C{k}: {said}" for k, said in enumerate(words, start=1)
    ]

    # From a file: every note, placed as the command line's JSON document places it.
    entries = []
    for k in range(1, n):
        entries += [{"pair": [f"C{k}", f"C{k + 1}"], "alpha": 0.2},
                    {"pair": [f"C{k + 1}", f"C{k}"], "alpha": 0.25}]
    path = tmp_path / "chain.json"
    components = [{"id": c} for c in ids]
    path.write_text(json.dumps({"components": components, "nrtl": {"pairs": entries}}))
    report = vorax.load(str(path)).run()
    assert report.notes == cli_json(str(path))["notes"]
    assert [note.split(": ", 2)[1:] for note in report.notes] == [
        [f"/nrtl/pairs/{2 * k - 1}/alpha", said] for k, said in enumerate(words, start=1)
    ]
    assert vorax.load(str(path)).notes[20].endswith(f"/nrtl/pairs/41/alpha: {words[20]}")

    # The same entries as Python objects: placed by pointer alone, every one; and as a table in a
    # CSV layout, by its row and column.
    listed = vorax.Problem({"components": components, "nrtl": {"pairs": entries}}, name="mine")
    assert listed.notes == [
        f"note: mine: /nrtl/pairs/{2 * k - 1}/alpha: {said}"
        for k, said in enumerate(words, start=1)
    ]
    table = pd.DataFrame({"i": [e["pair"][0] for e in entries],
                          "j": [e["pair"][1] for e in entries],
                          "alpha": [e["alpha"] for e in entries]})
    tabled = vorax.Problem(components=ids, nrtl=table, name="mine")
    assert tabled.notes == [
        f"note: mine: /nrtl: row {2 * k - 1}, column 'alpha': {said}"
        for k, said in enumerate(words, start=1)
    ]


def test_a_value_given_as_nan_is_told_from_a_cell_outside_the_routines_work():
    # (A, B) NaN against 0.2: filled. (A, C) and (C, A) NaN: left as they were. (B, D) Infinity
    # against 0.25: a conflict, Infinity kept on both sides. Every other pair not given.
    nan, inf = float("nan"), float("inf")
    alpha = np.ma.masked_all((4, 4))
    for (i, j), x in {(0, 1): nan, (1, 0): 0.2, (0, 2): nan, (2, 0): nan,
                      (1, 3): inf, (3, 1): 0.25}.items():
        alpha[i, j] = x
    report = vorax.Problem(components=["A", "B", "C", "D"], nrtl={"alpha": alpha}).run()
    assert "4 values given as NaN or infinity" in report.routines[0]["summary"]
    cells = report.cells
    flagged = cells[cells["non_finite"]]
    assert sorted(zip(flagged["i"], flagged["j"])) == [("A", "B"), ("A", "C"), ("B", "D"),
                                                       ("C", "A")]
    # The frame holds NaN on the diagonal and at (A, C) alike; the masked array tells them apart.
    frame = report.values("alpha")
    assert np.isnan(frame.loc["A", "A"]) and np.isnan(frame.loc["A", "C"])
    values = report.values("alpha", masked=True)
    assert isinstance(values, np.ma.MaskedArray)
    assert (values.mask == np.eye(4, dtype=bool)).all()
    assert np.isnan(values[0, 2]) and values[0, 1] == 0.2 and values[3, 1] == inf

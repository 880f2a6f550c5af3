"""One problem given as a file, as the problem file's structure in Python objects, as arrays
(numpy, masked arrays, pandas tables) and as a pandas table in a CSV layout: the same report."""

import json
import math
import re

import numpy as np
import pandas as pd
import pytest

import vorax
from conftest import source

NRTL = "examples/nrtl_alcohols_water.json"
IDS = ["ETHANOL", "PROPANOL", "WATER"]


def comparable(report):
    """The JSON report without where the notes point: a file's entry, an array's cell, a
    table's row and column."""
    doc = json.loads(report.to_json())
    doc["notes"] = [re.sub(r"^(?:\S+: )+(?:row [^:]*: )?", "", n) for n in doc["notes"]]
    return doc


def nrtl_arrays():
    # The published ethanol-water and 1-propanol-water NRTL values of the example, by pair:
    # row i, column j; masked where the example gives nothing.
    alpha = np.ma.masked_all((3, 3))
    v2 = np.ma.masked_all((3, 3))
    alpha[2, 0] = 0.2937
    alpha[1, 2] = 0.5081
    alpha[2, 1] = 0.2937
    v2[0, 2], v2[2, 0] = -29.1666, 624.8658
    v2[1, 2], v2[2, 1] = 251.8103, 823.5516
    return alpha, v2


def frame():
    with open(source(NRTL)) as f:
        doc = json.load(f)
    return {"title": doc["title"], "components": doc["components"]}


def test_file_dict_arrays_and_tables_give_one_report():
    path = source(NRTL)
    by_file = comparable(vorax.load(path).run())
    with open(path) as f:
        doc = json.load(f)
    by_dict = comparable(vorax.Problem(doc, name=path).run())
    alpha, v2 = nrtl_arrays()
    by_arrays = comparable(vorax.Problem(frame(), nrtl={"alpha": alpha, "v2": v2},
                                         name=path).run())
    # pandas: None where nothing is given; rows and columns by name, in any order.
    a = pd.DataFrame([[0.5081, None, None], [None, 0.2937, 0.2937]], index=["PROPANOL", "WATER"],
                     columns=["WATER", "ETHANOL", "PROPANOL"], dtype=object)
    b = pd.DataFrame([[None if v2.mask[i, j] else v2[i, j] for j in range(3)] for i in range(3)],
                     index=IDS, columns=IDS, dtype=object)
    by_tables = comparable(vorax.Problem(frame(), nrtl={"alpha": a, "v2": b}, name=path).run())
    assert by_dict == by_file
    assert by_arrays == by_file
    assert by_tables == by_file


def test_csv_layout_table_as_the_command_line_reads_it():
    path = source("examples/nrtl_alcohols_water_csv.json")
    by_file = comparable(vorax.load(path).run())
    with open(path) as f:
        doc = json.load(f)
    table = pd.read_csv(source("examples/nrtl_alcohols_water.csv"), keep_default_na=False,
                        na_values=[""], dtype={"i": str, "j": str})
    table = table.astype(object).where(table.notna(), None)
    del doc["nrtl"]["pairs_csv"]
    by_table = comparable(vorax.Problem(doc, nrtl=table, name=path).run())
    assert by_table == by_file


# Entries with a data set column: blank data sets (every data set) and blank alpha cells, which
# read_csv makes NaN, so that both columns come out float. As the file reads it, data set 1:
# (B, A) not given, filled from (A, B); (B, C) 0.25 and (C, B) 0.35 in conflict, the first side
# kept. Data set 2: (B, A) filled again, (A, C) not given, filled from (C, A).
ENTRIES = """i,j,dataset,alpha,v2
A,B,,0.2,1.5
B,A,,,2.5
C,A,2,0.4,
A,C,2,,3.5
B,C,1,0.25,
C,B,1,0.35,
"""
ENTRIES_CATEGORIES = {
    1: {("A", "B"): "untouched", ("B", "A"): "filled", ("B", "C"): "kept",
        ("C", "B"): "overwritten", ("A", "C"): "absent", ("C", "A"): "absent"},
    2: {("A", "B"): "untouched", ("B", "A"): "filled", ("A", "C"): "filled",
        ("C", "A"): "untouched", ("B", "C"): "absent", ("C", "B"): "absent"},
}


@pytest.mark.parametrize("table", ["entries", "data bank"])
def test_a_table_as_read_csv_reads_the_file_gives_the_files_report(table, tmp_path):
    # read_csv's own conventions: an empty cell is NaN, a column of whole numbers with blanks is
    # float. The table read so is the file, and gives the file's report.
    if table == "entries":
        doc = {"components": [{"id": c} for c in "ABC"], "datasets": 2}
        text = ENTRIES
    else:
        with open(source("examples/nrtl_alcohols_water_csv.json")) as f:
            doc = json.load(f)
        with open(source("examples/nrtl_alcohols_water.csv")) as f:
            text = f.read()
    doc.pop("nrtl", None)
    path = tmp_path / "pairs.csv"
    path.write_text(text)
    (tmp_path / "p.json").write_text(json.dumps({**doc, "nrtl": {"pairs_csv": "pairs.csv"}}))
    problem = str(tmp_path / "p.json")
    by_file = vorax.load(problem).run()
    frame = pd.read_csv(path)
    by_frame = vorax.Problem(doc, nrtl=frame, name=problem).run()
    assert comparable(by_frame) == comparable(by_file)
    if table == "entries":
        assert frame["dataset"].dtype == frame["alpha"].dtype == np.float64
        for dataset, expected in ENTRIES_CATEGORIES.items():
            cats = by_frame.categories("alpha", dataset=dataset)
            assert {pair: cats.loc[pair] for pair in expected} == expected
        assert by_frame.summary["summary"][0].startswith(
            "3 values filled from the other side; 1 conflict")


def test_not_given_is_the_mask_and_nan_zero_marker_are_values():
    # A masked cell is not given: the host holds 0.3 there, the value of an NRTL factor not
    # given. Every unmasked cell is given with its value, and the routine's own rules apply.
    marker = 1.0e35
    alpha = np.ma.masked_all((3, 3))
    alpha[0, 1], alpha[1, 0] = 0.0, 0.47         # 0 is a given value: a conflict, 0 kept
    alpha[0, 2], alpha[2, 0] = marker, 0.47      # NRTL does not test the marker: a conflict
    alpha[1, 2], alpha[2, 1] = math.nan, 0.2     # NaN on the first side counts as not given
    r = vorax.Problem(components=IDS, nrtl={"alpha": alpha}).run()
    after = r.values("alpha")
    assert after.loc["PROPANOL", "ETHANOL"] == 0.0
    assert after.loc["WATER", "ETHANOL"] == marker
    assert after.loc["PROPANOL", "WATER"] == 0.2
    cats = r.categories("alpha")
    assert cats.loc["ETHANOL", "PROPANOL"] == "kept"
    assert cats.loc["PROPANOL", "ETHANOL"] == "overwritten"
    assert cats.loc["WATER", "ETHANOL"] == "overwritten"
    assert list(r.warnings["number"]) == [1, 1]
    # A plain array gives every cell: 0.3 everywhere is given (and counts as not given).
    full = np.full((3, 3), 0.3)
    r = vorax.Problem(components=IDS, nrtl={"alpha": full}).run()
    assert r.warnings.empty
    off = ~np.eye(3, dtype=bool)
    assert (r.values("alpha").to_numpy()[off] == 0.3).all()
    assert np.isnan(r.values("alpha").to_numpy()[~off]).all()


def test_data_sets_as_a_list_a_dict_or_one_array():
    one = np.ma.masked_all((3, 3))
    one[0, 1] = 0.2
    two = np.ma.masked_all((3, 3))
    two[1, 0] = 0.4
    reports = [
        vorax.Problem(components=IDS, datasets=2, nrtl={"alpha": [one, two]}).run(),
        vorax.Problem(components=IDS, datasets=2, nrtl={"alpha": {1: one, 2: two}}).run(),
        vorax.Problem(components=IDS, datasets=2,
                      nrtl={"alpha": np.ma.stack([one, two])}).run(),
    ]
    docs = [comparable(r) for r in reports]
    assert docs[0] == docs[1] == docs[2]
    r = reports[0]
    assert r.values("alpha", dataset=1).loc["PROPANOL", "ETHANOL"] == 0.2
    assert r.values("alpha", dataset=2).loc["ETHANOL", "PROPANOL"] == 0.4


def test_per_component_arrays_match_the_file():
    path = source("examples/uniquac_alcohols_water.json")
    with open(path) as f:
        doc = json.load(f)
    by_file = comparable(vorax.load(path).run())
    section = doc["uniquac"]
    entries = section.pop("components")
    ids = [c["id"] for c in doc["components"]]
    fields = {}
    for e in entries:
        for key, x in e.items():
            if key in ("component", "notes", "source", "dataset"):
                continue
            fields.setdefault(key, pd.Series([None] * len(ids), index=ids, dtype=object))
            fields[key][e["component"]] = x
    by_arrays = comparable(vorax.Problem(doc, uniquac=fields, name=path).run())
    assert by_arrays == by_file


def test_a_problem_runs_again():
    p = vorax.load(source(NRTL))
    first = p.run().to_json()
    assert p.run().to_json() == first


def as_arrays(doc):
    """A problem file's pair, component and map lists moved into arrays by value, masked where the
    file gives nothing; what arrays cannot hold (groups, element lists, CSV tables) stays."""
    ids = [c["id"] for c in doc["components"]]
    at = {c: k for k, c in enumerate(ids)}
    marker = doc.get("host", {}).get("missing_value_marker", 1e35)
    words = {"NaN": math.nan, "-NaN": -math.nan, "Infinity": math.inf, "-Infinity": -math.inf}

    def real(x):
        # As the file writes reals: null is the missing-value marker, NaN and the infinities
        # are words.
        if isinstance(x, list):
            return [real(v) for v in x]
        return marker if x is None else words.get(x, x) if isinstance(x, str) else x

    n = len(ids)
    nset = doc.get("datasets", 1)
    schema = {s["name"]: s for s in vorax._vorax.sections()}
    sections = {}
    for name, section in list(doc.items()):
        if name not in schema or not isinstance(section, dict):
            continue
        arrays = {}
        for l in schema[name]["lists"]:
            entries = section.get(l["name"])
            if entries is None:
                continue
            sets = 1 if l["one_dataset"] else nset
            if l["kind"] == "pairs":
                names = list(l["fields"])
                for e in entries:
                    given = dict(zip(names, e["values"])) if "values" in e else {
                        k: v for k, v in e.items() if k in names}
                    for key, x in given.items():
                        a = arrays.setdefault(key, np.ma.masked_all((sets, n, n)))
                        for s in ([e["dataset"]] if "dataset" in e else range(1, sets + 1)):
                            a[s - 1, at[e["pair"][0]], at[e["pair"][1]]] = real(x)
                del section[l["name"]]
            elif l["kind"] == "map":
                (field, _), = l["fields"]
                a = np.ma.masked_all((n,))
                for c, x in entries.items():
                    a[at[c]] = real(x)
                arrays[l["name"]] = a
                del section[l["name"]]
            elif l["kind"] == "components":
                widths = dict((f, w) for f, w in l["fields"])
                if any(k not in widths for e in entries for k in e
                       if k not in ("component", "dataset", "notes", "source")):
                    continue  # a field arrays do not take
                for e in entries:
                    for key, x in e.items():
                        if key not in widths:
                            continue
                        w = widths[key]
                        a = arrays.setdefault(key, np.ma.masked_all(
                            (sets, n, w) if w else (sets, n)))
                        for s in ([e["dataset"]] if "dataset" in e else range(1, sets + 1)):
                            a[s - 1, at[e["component"]]] = real(x)
                del section[l["name"]]
        if arrays:
            sections[name] = arrays  # each with the data set first
    return sections


def test_every_example_from_arrays_gives_the_files_report(examples):
    for path in examples:
        with open(source(path)) as f:
            doc = json.load(f)
        if any(isinstance(s, dict) and any(k.endswith("_csv") for k in s) for s in doc.values()):
            continue
        by_file = comparable(vorax.load(source(path)).run())
        sections = as_arrays(doc)
        if not sections:
            continue  # groups and element lists only
        by_arrays = comparable(vorax.Problem(doc, name=source(path), **sections).run())
        assert by_arrays == by_file, path


def test_entries_and_arrays_in_one_list_fill_the_host_alike():
    # The dict gives (A, B), the arrays (B, C): the host takes the values of both, the reader's
    # copy kept where the file gave some of them.
    ids = ["A", "B", "C"]
    doc = {"components": [{"id": c} for c in ids],
           "nrtl": {"pairs": [{"pair": ["A", "B"], "alpha": 0.2, "v2": 10.0}]}}
    alpha = np.ma.masked_all((3, 3))
    alpha[1, 2], alpha[2, 1] = 0.4, 0.45
    both = vorax.Problem(doc, nrtl={"alpha": alpha}).run()
    entries = json.loads(json.dumps(doc))
    entries["nrtl"]["pairs"] += [{"pair": ["B", "C"], "alpha": 0.4},
                                 {"pair": ["C", "B"], "alpha": 0.45}]
    by_dict = vorax.Problem(entries).run()
    assert comparable(both) == comparable(by_dict)
    assert both.values("alpha").loc["B", "A"] == 0.2
    assert both.values("alpha").loc["C", "B"] == 0.4


def test_pandas_na_is_not_given_and_a_float_nan_is_a_value():
    # (PROPANOL, WATER) alpha: NaN in a float64 table is given (and the routine counts a first
    # side that is not a number as not given: filled); pandas.NA in a Float64 table is not given.
    nan = pd.DataFrame(np.nan, index=IDS, columns=IDS)
    nan.loc["WATER", "PROPANOL"] = 0.2
    na = nan.astype("Float64")
    assert pd.isna(na.loc["PROPANOL", "WATER"]) and na.loc["PROPANOL", "WATER"] is pd.NA
    by_nan = vorax.Problem(components=IDS, nrtl={"alpha": nan}).run()
    by_na = vorax.Problem(components=IDS, nrtl={"alpha": na}).run()
    assert by_nan.categories("alpha").loc["PROPANOL", "WATER"] == "filled"
    assert by_na.categories("alpha").loc["PROPANOL", "WATER"] == "filled"
    # Given NaN on the second side of (ETHANOL, WATER) differs from an absent first side.
    assert by_nan.cells.query("i == 'WATER' and j == 'ETHANOL' and value == 'alpha'")[
        "category"].iloc[0] == "untouched"
    assert by_na.cells.query("i == 'WATER' and j == 'ETHANOL' and value == 'alpha'")[
        "category"].iloc[0] == "absent"


@pytest.mark.parametrize("missing", [None, pd.NA, pd.NaT], ids=["None", "NA", "NaT"])
def test_every_missing_entry_of_pandas_is_not_given(missing):
    # 0.2 given on the (WATER, PROPANOL) side alone: the other side is filled from it, and pairs
    # with nothing given on either side are absent.
    table = pd.DataFrame(np.full((3, 3), missing, dtype=object), index=IDS, columns=IDS)
    table.loc["WATER", "PROPANOL"] = 0.2
    cats = vorax.Problem(components=IDS, nrtl={"alpha": table}).run().categories("alpha")
    assert cats.loc["PROPANOL", "WATER"] == "filled"
    assert cats.loc["ETHANOL", "WATER"] == cats.loc["WATER", "ETHANOL"] == "absent"
    # In a table in a CSV layout: an empty cell.
    entries = pd.DataFrame({"i": ["WATER", "PROPANOL"], "j": ["PROPANOL", "WATER"],
                            "alpha": pd.Series([0.2, missing], dtype=object)})
    cats = vorax.Problem(components=IDS, nrtl=entries).run().categories("alpha")
    assert cats.loc["PROPANOL", "WATER"] == "filled"


def test_a_note_about_a_table_in_a_csv_layout_names_its_row_and_column():
    # (B, A) gives 0.3000001, within the symmetry tolerance of 0.3: not given, and replaced by
    # (A, B)'s 0.2. The note points at that cell of the table.
    table = pd.DataFrame({"i": ["A", "B"], "j": ["B", "A"], "v2": [1.0, 2.0],
                          "alpha": [0.2, 0.3000001]}, index=["ab", "ba"])
    problem = vorax.Problem(components=["A", "B"], nrtl=table, name="mine")
    text = ("alpha 0.3000001 of pair (B, A) is within the symmetry tolerance of 0.3, which "
            "VORAX_GM15 counts as not given: it replaces it with 0.2, the value of pair (A, B)")
    assert problem.notes == [f"note: mine: /nrtl: row 'ba', column 'alpha': {text}"]
    (note,) = problem.check().json["notes"]
    assert (note["file"], note["pointer"], note["line"]) == ("mine", "/nrtl", None)
    assert vorax.Problem(components=["A", "B"], nrtl=table).run().notes == [
        f"/nrtl: row 'ba', column 'alpha': {text}"]


def test_a_problem_from_arrays_runs_again_and_still_tells_what_it_read():
    alpha, v2 = nrtl_arrays()
    problem = vorax.Problem(frame(), nrtl={"alpha": alpha, "v2": v2})
    notes, check = problem.notes, problem.check().text
    first = problem.run().to_json()
    assert (problem.notes, problem.check().text) == (notes, check)
    assert problem.components == IDS
    assert problem.run().to_json() == first


def test_arrays_changed_after_the_problem_was_made_are_read_again():
    # Both sides of ETHANOL-WATER given alike when the problem is made, then the second side
    # changed: the run reads the arrays as they are, a conflict whose first side is kept.
    alpha = np.full((3, 3), 0.3)  # within the tolerance of 0.3: not given
    alpha[0, 2] = alpha[2, 0] = 0.2
    problem = vorax.Problem(frame(), nrtl={"alpha": alpha})
    assert not problem.notes
    alpha[2, 0] = 0.25
    report = problem.run()
    assert report.values("alpha").loc["WATER", "ETHANOL"] == 0.2
    assert report.categories("alpha").loc["WATER", "ETHANOL"] == "overwritten"
    assert report.warnings_printed == 1
    assert any("ETHANOL" in n and "WATER" in n for n in report.notes)


@pytest.mark.parametrize("change", [
    lambda: vorax.load(source("examples/wilson_ethanol_water.json")).run(),
    lambda: vorax.host.reset(),
    lambda: vorax.host.place("GM15_PARAMETERS", n=3).fill(7.0),
    lambda: vorax.host.place_slot(481, 72).fill(7.0),
], ids=["another run", "reset", "place", "place_slot"])
def test_a_report_explains_its_warnings_as_its_run_left_the_host(change):
    # The explanations of a run's warnings are made when first asked for, from the host as the
    # run left it: whatever changes the host later, they are what they were.
    alpha, v2 = nrtl_arrays()
    problem = vorax.Problem(frame(), nrtl={"alpha": alpha, "v2": v2})
    report = problem.run()
    change()
    later = report.to_json()
    expected = problem.run().to_json()
    assert later == expected
    assert "the first side" in report.warnings["explanation"][0]


def test_the_benchs_floor_classifies_the_cells_as_the_report_does():
    # The least a run does (bench/arrays_numpy.py) still finds every cell's category: by code,
    # the counts of the report's two NRTL tables, the diagonal not part of the work.
    alpha, v2 = nrtl_arrays()
    problem = vorax.Problem(frame(), nrtl={"alpha": alpha, "v2": v2})
    seconds, counts = vorax._vorax._floor(*problem._arrays_run)
    report = problem.run()
    names = list(vorax._vorax.categories())
    expected = [0] * len(names)
    for value in ("alpha", "v4"):
        for c in report.categories(value).to_numpy().ravel():
            expected[names.index(c)] += 1
    assert seconds > 0 and counts == expected
    assert counts[names.index("kept")] == 1 and counts[names.index("not-part")] == 6

"""vorax from Python: what the set-up routines of libvorax.so do to your parameters.

The problem is read, run and reported by the same code as the ``vorax`` command line (bound from
C++); this package turns what comes back into numpy arrays and pandas tables.

    import vorax
    problem = vorax.load("examples/nrtl_alcohols_water.json")
    report = problem.run()
    report.summary          # one line per routine
    report.cells            # every cell: before, after, category
    report.categories("alpha")

Problems are also made from the problem file's structure as Python objects,
``vorax.Problem({...})``, and from arrays, one n x n array per pair value:
``vorax.Problem(components=[...], nrtl={"alpha": A, "v2": B})``. A cell that is not given is a
masked cell of a numpy masked array (or a missing entry of a pandas table); every other cell is
given with its value, NaN, 0 and the missing-value marker included. docs/python.md tells more.
"""

import json as _json
import os as _os
import pickle as _pickle
import shutil as _shutil
import tempfile as _tempfile

import numpy as _np
import pandas as _pd



def _not_built():
    """Why `import vorax` finds no compiled part beside the package, and how to build it."""
    import glob
    import sys
    folder = _os.path.dirname(_os.path.abspath(__file__))
    other = sorted(_os.path.basename(f) for f in glob.glob(_os.path.join(folder, "_vorax*.so")))
    if other:
        return (f"vorax: {folder} holds {', '.join(other)}, built for another Python than this "
                f"one ({sys.executable}, Python {sys.version.split()[0]}): run the "
                "interpreter it was built for, or build the module for this one with "
                f"-DVORAX_PYTHON={sys.executable} (docs/python.md)")
    return (f"vorax: the module's compiled part (_vorax) is not built in {folder}. Build it with "
            "the project: `cmake -S . -B build && cmake --build build` (./scripts/demo.sh builds "
            "the command line only; configuring says 'vorax Python module: built for ...' or why "
            "it builds none), then use the interpreter it names with PYTHONPATH=build/python "
            "(docs/python.md)")


try:
    from . import _vorax
except ImportError:
    import importlib.util
    if importlib.util.find_spec(__name__ + "._vorax") is not None:
        raise  # built, but it cannot load: the reason is the loader's
    raise ImportError(_not_built()) from None
from ._tables import CellError as _CellError
from ._tables import Where as _Where
from ._tables import CsvTable as _CsvTable
from ._tables import json_ready as _json_ready
from ._tables import values_and_mask as _values_and_mask

host = _vorax.host
__version__ = _vorax.version

__all__ = ["ProblemError", "Problem", "Report", "Check", "load", "host", "sections"]


class ProblemError(ValueError):
    """A problem that cannot run: every located error, with the command line's text.

    ``errors`` holds one dict per error (file, pointer, line, column, message, text); ``lines``
    the lines ``vorax check`` prints (the errors' texts, then "... and N more" when some are not
    shown); ``str()`` is those lines.
    """

    def __init__(self, errors, lines):
        self.errors = list(errors)
        self.lines = list(lines)
        super().__init__("\n".join(self.lines))


def sections():
    """The model sections and what each takes as arrays: {section: {list: [value names]}}."""
    out = {}
    for s in _vorax.sections():
        lists = {}
        for l in s["lists"]:
            if l["kind"] == "pairs":
                lists[l["name"]] = list(l["fields"])
            elif l["kind"] == "components":
                lists[l["name"]] = [name for name, _ in l["fields"]]
            elif l["kind"] == "map":
                lists[l["name"]] = [l["name"]]  # one value per component, by the list's name
        out[s["name"]] = lists
    return out


_SECTIONS = {s["name"]: s for s in _vorax.sections()}
_CATEGORIES = list(_vorax.categories())  # what set-up did to a cell, by code
_NOT_PART = _CATEGORIES.index("not-part")


def _section(name):
    if name not in _SECTIONS:
        raise TypeError(
            f"unknown model section {name!r}; the sections are {', '.join(_SECTIONS)}"
        )
    return _SECTIONS[name]


def _dataset(key, where):
    """The data set a dict's key names: a whole number from 1 (or its digits)."""
    number = None
    if isinstance(key, (int, _np.integer)) and not isinstance(key, (bool, _np.bool_)):
        number = int(key)
    elif isinstance(key, str):
        try:
            number = int(key)
        except ValueError:
            pass
    if number is None:
        raise _CellError(where, f"{key!r} is no data set (data sets are numbered from 1)")
    if not 1 <= number < 2**63:
        raise _CellError(where, f"data set {number} does not exist (data sets are numbered "
                                "from 1)")
    return number


def _per_dataset(value, where, dims):
    """A value's arrays per data set: [(data set, array)], data set 0 for every data set."""
    if isinstance(value, dict):
        return [(_dataset(k, where), v) for k, v in value.items()]
    if isinstance(value, (list, tuple)):
        return [(k + 1, v) for k, v in enumerate(value)]
    if isinstance(value, _np.ndarray) and value.ndim == dims + 1:
        return [(k + 1, value[k]) for k in range(value.shape[0])]
    return [(0, value)]


def _problem_error(name, errors):
    """The ProblemError of CellErrors, in the problem named `name`."""
    located = [_vorax.located_error(name, e.tokens, e.message) for e in errors]
    return ProblemError(located, [e["text"] for e in located])


def _component(c, k, name):
    """Component k as the problem file has it: from an identifier, an (identifier, formula) pair
    or the file's own dict (which the reader checks)."""
    if isinstance(c, str):
        return {"id": c}
    if isinstance(c, (tuple, list)):
        if len(c) == 2:
            return {"id": c[0], "formula": c[1]}
        raise _problem_error(name, [_CellError(
            ["components", k],
            f"expected an identifier or an (identifier, formula) pair, found {c!r}")])
    return c


class Problem:
    """A problem, read and validated: from the problem file's structure as Python objects
    (``problem``, a dict as the JSON file has it), from arrays by model section (keyword
    arguments), or both (the dict's components and host with the arrays' values).

    Arrays by section: ``nrtl={"alpha": A, "v2": B}``, one n x n array per pair value (row i,
    column j: the pair (i, j)), a numpy array, a numpy masked array (masked: not given) or a
    pandas DataFrame indexed by component identifiers; per data set a list of arrays, a dict
    {data set: array} or one (nset, n, n) array. Per-component values of a section (UNIQUAC's
    ``r``, ``q``) as arrays of n (records: n x width) or pandas Series indexed by identifier. A
    section's pair entries may also be a pandas DataFrame in one of the CSV layouts the command
    line reads (columns i, j, values; or i, j and values with _ij and _ji): ``nrtl=frame``, read
    as the file pandas.read_csv made it from would be (NaN an empty cell, a data set 2.0 the
    data set 2), its messages naming the cell by row and column labels.

    ``components`` (with the arrays): identifiers, or (identifier, formula) pairs; ``datasets``,
    ``host``, ``routines`` and ``title`` as the problem file has them. ``name`` is how messages
    name the problem.

    Raises ProblemError when the problem is not valid.
    """

    _loaded = None
    _arrays_run = None

    def __init__(self, problem=None, *, components=None, datasets=None, host=None,
                 routines=None, title=None, name="(python)", **sections):
        doc = dict(problem) if problem is not None else {}
        for key, value in (("components", components), ("datasets", datasets),
                           ("host", host), ("routines", routines), ("title", title)):
            if value is None:
                continue
            if key == "components":
                value = [_component(c, k, name) for k, c in enumerate(value)]
            doc[key] = value
        self._name = name
        self._doc = doc
        self._sections = sections
        self._path = None
        self._loaded = self._read()

    @classmethod
    def _from_file(cls, path, max_bytes):
        self = cls.__new__(cls)
        self._path = _os.fspath(path)
        self._max_bytes = max_bytes or 0
        self._name = self._path
        self._doc = None
        self._sections = {}
        self._loaded = self._read()
        return self

    # -- reading --

    def _ids(self):
        ids = []
        for c in self._doc.get("components", []) or []:
            ids.append(str(c.get("id")) if isinstance(c, dict) else str(c))
        return ids

    def _read(self):
        if self._path is not None:
            loaded = _vorax.load(self._path, self._max_bytes)
            return self._checked(loaded, self._path)
        refused = []  # the CellErrors of the dict and the arrays
        doc = _json_ready(self._doc, refused)
        ids = self._ids()
        arrays = []
        tables = {}
        for name, given in self._sections.items():
            layout = _section(name)
            section = doc.setdefault(name, {})
            if not isinstance(section, dict):
                raise TypeError(f"{name}: the section is given in the problem and as arrays")
            if isinstance(given, _pd.DataFrame):
                pairs = next((l for l in layout["lists"] if l["kind"] == "pairs"), None)
                if pairs is None:
                    raise TypeError(f"{name}: the section has no pair list for a CSV table")
                file = f"{name}_{pairs['name']}.csv"
                tables[file] = ("/" + name, _CsvTable(given))
                section[pairs["csv_key"]] = file
                continue
            if not isinstance(given, dict):
                raise TypeError(
                    f"{name}: expected a dict of arrays by value name, or a pandas DataFrame "
                    "in a CSV layout"
                )
            arrays += self._arrays(name, layout, given, ids, refused)
        if refused:
            raise _problem_error(self._name, refused)
        text = _json.dumps(doc)
        if not tables:
            if not arrays:
                return self._checked(_vorax.parse(text, self._name, arrays), None)
            # Read now for its errors and notes, keeping none of the arrays' values: the run takes
            # this problem while the arrays are as they were (else reads them again), the host
            # taking the values from the arrays themselves.
            self._arrays_run = (text, self._name, arrays)
            return self._checked(_vorax.parse(text, self._name, arrays, False), None)
        # The tables are read as the CSV files they stand for, beside the problem in a folder
        # of their own; messages name each table by its argument and its row and column labels.
        folder = _tempfile.mkdtemp(prefix="vorax-")
        try:
            for file, (_, table) in tables.items():
                with open(_os.path.join(folder, file), "w", encoding="utf-8") as f:
                    f.write(table.text)
            shown = _os.path.join(folder, _os.path.basename(self._name) or "problem")
            loaded = _vorax.parse(text, shown, arrays)
            _vorax.rename_folder(loaded, folder + "/", self._name,
                                 {file: (pointer, table.place)
                                  for file, (pointer, table) in tables.items()})
            return self._checked(loaded, None)
        finally:
            _shutil.rmtree(folder, ignore_errors=True)

    def _arrays(self, name, layout, given, ids, refused):
        by_name = {}
        for l in layout["lists"]:
            if l["kind"] == "pairs":
                for v in l["fields"]:
                    by_name.setdefault(v, []).append((l, v, True))
            elif l["kind"] == "components":
                for f, _width in l["fields"]:
                    by_name.setdefault(f, []).append((l, f, False))
            elif l["kind"] == "map":
                # A map by component ("selector": {"WATER": 0, ...}) is named by its list.
                for f, _width in l["fields"]:
                    by_name.setdefault(l["name"], []).append((l, f, False))
        out = []
        for key, value in given.items():
            key = str(key)
            if key not in by_name:
                raise TypeError(
                    f"{name}: unknown value {key!r}; the section takes {', '.join(by_name)}"
                )
            if len(by_name[key]) > 1:
                raise TypeError(f"{name}: {key!r} names values of more than one list")
            l, field, pairs = by_name[key][0]
            dims = 2 if pairs else 1
            if not pairs and any(w for f, w in l["fields"] if f == field):
                dims = 2  # a record: n x width
            try:
                per_dataset = _per_dataset(value, [name, key], dims)
            except _CellError as e:
                refused.append(e)
                continue
            for dataset, array in per_dataset:
                try:
                    x, mask = _values_and_mask(array, ids, pairs, _Where(name, key, dataset))
                except _CellError as e:
                    refused.append(e)
                    continue
                out.append((name, l["name"], field, dataset, x, mask))
        return out

    def _checked(self, loaded, path):
        if loaded.ok:
            return loaded
        errors = loaded.errors
        lines = loaded.error_lines
        if any(e["message"].startswith("out of memory") for e in errors):
            raise MemoryError("\n".join(lines))
        raise ProblemError(errors, lines)

    # -- what was read --

    def _info(self):
        # A run from arrays may take the problem read; it is read again to be looked at.
        if self._loaded.taken:
            self._loaded = self._read()
        return self._loaded

    @property
    def file(self):
        """How messages name the problem: its file, or the ``name`` it was made with."""
        return self._info().file

    @property
    def title(self):
        """The problem's title."""
        return self._info().title

    @property
    def components(self):
        """The components' identifiers, in order."""
        return [c for c, _ in self._info().components]

    @property
    def formulas(self):
        """The components' formulas, in the components' order ("" where none is given)."""
        return [f for _, f in self._info().components]

    @property
    def datasets(self):
        """The number of data sets."""
        return self._info().datasets

    @property
    def routines(self):
        """The routines the problem runs, by name, in order."""
        return self._info().routines

    @property
    def notes(self):
        """Where the library's rules may surprise: every note, each as ``vorax check`` prints
        the first ones."""
        return self._info().note_lines

    def check(self):
        """What ``vorax check`` says of the problem: a Check."""
        return Check(self._info(), self._path)

    def run(self, *, routines=None, library=None, guarded=False, digits=6, exact=False,
            full=False):
        """Runs the routines on the reference host, as ``vorax run`` does, and returns the
        Report. ``routines``: names to run in this order (default: the problem's); ``library``:
        another libvorax.so; ``guarded``: every array between inaccessible pages; ``digits``,
        ``exact``, ``full``: how the text report writes numbers and tables."""
        options = (library or "", list(routines or []), guarded, digits, exact, full)
        if self._arrays_run is not None:
            try:
                return Report(_vorax.run_arrays(*self._arrays_run, *options,
                                                loaded=self._loaded))
            except ValueError as e:
                if "out of memory" in str(e):
                    raise MemoryError(str(e)) from None
                raise
        if self._loaded.consumed:
            self._loaded = self._read()
        # The run takes the values read (no copy of them); a second run reads them again.
        return Report(_vorax.run(self._loaded, *options))

    def __repr__(self):
        if self._loaded is None:
            return "<vorax.Problem (not read)>"
        return (f"<vorax.Problem {self.file!r}: {len(self.components)} components, "
                f"{self.datasets} data set(s), routines {', '.join(self.routines) or 'none'}>")


def load(path, *, max_bytes=None):
    """Reads and validates a problem file, as ``vorax check`` does; raises ProblemError with
    the same errors when it is not valid."""
    return Problem._from_file(path, max_bytes)


class Check:
    """What ``vorax check`` says of a valid problem: ``text`` (what it prints), ``json`` (the
    document of ``vorax check --json``, as Python objects), ``notes``."""

    def __init__(self, loaded, path):
        self._loaded = loaded
        status, self.text, self.errors_text = _vorax.check_text(loaded, False)
        self.valid = status == 0
        self.json = _json.loads(_vorax.check_text(loaded, True)[1])
        self.notes = loaded.note_lines

    def __str__(self):
        return self.text

    def _repr_pretty_(self, p, cycle):
        p.text(self.text)


class Report:
    """What a run did, routine by routine, from the same report as the command line's.

    ``summary`` (a DataFrame: routine, summary), ``summary_line`` (the run's closing line),
    ``routines`` (per routine: services called, warnings, trace lines, counts by category, as the
    JSON report has them), ``warnings`` (a DataFrame), ``cells`` (every cell of every table),
    ``values(...)`` and ``categories(...)`` (n x n DataFrames of one pair value, rows i and
    columns j), ``grids`` (the same as numpy arrays), ``text``; ``to_json``, ``to_html``,
    ``to_csv`` write what ``vorax run --json``, ``--html`` and ``--csv`` write.

    What it returns is the caller's own: a new DataFrame, list or dict at every call (the arrays
    of ``grids`` read-only), so that editing it never changes the report.
    """

    def __init__(self, run):
        self._run = run
        self._events = None  # the routines' events, pickled, made when first asked for
        self._warnings = None
        self._cells = None
        self._grids = None

    # -- summary and events --

    @property
    def routines(self):
        """Per routine, as the JSON report has it: services, warnings, trace, categories."""
        # Kept pickled, each access a new copy of plain lists, dicts, strings and numbers.
        if self._events is None:
            routines = self._run.events()["routines"]
            self._events = _pickle.dumps(routines, _pickle.HIGHEST_PROTOCOL)
            return routines
        return _pickle.loads(self._events)

    @property
    def summary(self):
        """A DataFrame, one row per routine: routine, summary (the text report's summary)."""
        lines = self._run.summary()
        return _pd.DataFrame({"routine": [r for r, _ in lines], "summary": [t for _, t in lines]})

    @property
    def summary_line(self):
        """The run's closing line: "run: 1 routine, 1 warning printed, 2 cells changed, ..."."""
        return self._run.summary_line

    @property
    def notes(self):
        """The report's notes, every one: where the problem's values meet rules that may
        surprise."""
        return self._run.notes

    @property
    def warnings_printed(self):
        """How many warnings were printed: the calls of HOST_MSGPRINT over the run."""
        return self._run.printed

    @property
    def unexpected_changes(self):
        """How many cells changed outside what the routines write."""
        return self._run.unexpected

    @property
    def warnings(self):
        """One row per gate call: the routine, the name the gate received, class and number,
        the gate's answer, the records printed (a tuple of lines; None when the gate said no)
        and vorax's explanation."""
        if self._warnings is None:
            columns = self._run.warnings()
            if not columns["routine"]:
                columns = {k: [] for k in columns}  # no warning: columns of no type
            self._warnings = _pd.DataFrame(columns)
        return self._warnings.copy()

    # -- cells --

    @property
    def cells(self):
        """Every cell a routine works on, one row each: routine, table (its title in the text
        report), array (empty for a table of several per-component arrays), value (its name as
        the problem file gives it: alpha, v4, q_prime), data set, i, j (the second component of
        a pair, the group of a group table, the cell of a record's block; empty for a component's
        value), value before, value after, whether it changed, category."""
        if self._cells is None:
            c = self._run.cells()
            tables = c["tables"]
            labels = _np.array(c["labels"], dtype=object)
            t = c["table"]
            routine_of = _np.array([x["routine"] for x in tables], dtype=object)
            table_of = _np.array([x["title"] for x in tables], dtype=object)
            array_of = _np.array([x["array"] for x in tables], dtype=object)
            dataset_of = _np.array([x["dataset"] for x in tables], dtype=_np.int64)
            self._cells = _pd.DataFrame({
                "routine": _pd.Categorical(routine_of[t]),
                "table": _pd.Categorical(table_of[t]),
                "array": _pd.Categorical(array_of[t]),
                "value": _pd.Categorical(labels[c["value"]]),
                "dataset": dataset_of[t],
                "i": _pd.Categorical(labels[c["i"]]),
                "j": _pd.Categorical(labels[c["j"]]),
                "before": c["before"],
                "after": c["after"],
                "changed": c["changed"],
                "non_finite": c["non_finite"],
                "category": _pd.Categorical.from_codes(c["category"].astype(_np.int16),
                                                       categories=_CATEGORIES),
            })
        return self._cells.copy()

    def _grid_tables(self):
        if self._grids is None:
            self._grids = [(dict(info), {}) for info in self._run.grid_tables()]
        return self._grids

    def _grid_part(self, k, part):
        """Pair table k's "after", "before" or "category" codes, made when first asked for."""
        parts = self._grid_tables()[k][1]
        if part not in parts:
            a = self._run.grid(k, part)
            if part == "category":
                # A cell the routine does not work on (code -1) is not part of its work.
                a = _np.where(a < 0, _NOT_PART, a).astype(_np.int16)
            a.flags.writeable = False
            parts[part] = a
        return parts[part]

    def _grid_list(self):
        return [(info, *(self._grid_part(k, p) for p in ("after", "before", "category")))
                for k, (info, _) in enumerate(self._grid_tables())]

    @property
    def grids(self):
        """The pair tables as arrays: a list of dicts with routine, title, value, dataset and
        the n x n arrays ``after``, ``before`` (numpy float64) and ``category`` (names,
        "not-part" for a cell the routine does not work on), read-only."""
        names = _np.array(_CATEGORIES, dtype=object)
        out = []
        for info, after, before, codes in self._grid_list():
            g = dict(info)
            g["after"] = after.view()
            g["before"] = before.view()
            g["category"] = names[codes]
            for key in ("after", "before", "category"):
                g[key].flags.writeable = False
            out.append(g)
        return out

    def _grid(self, value, routine, dataset):
        found = [(k, info) for k, (info, _) in enumerate(self._grid_tables())
                 if info["value"] == value and not info["same_as"]
                 and (routine is None or info["routine"] == routine)
                 and (dataset is None or info["dataset"] == dataset)]
        if not found:
            # The error names the values the report has pair tables of, for the routine and
            # data set asked.
            where = (f" of {routine}" if routine else "") + (
                f", data set {dataset}" if dataset else "")
            names = list(dict.fromkeys(
                info["value"] for info, _ in self._grid_tables()
                if (routine is None or info["routine"] == routine)
                and (dataset is None or info["dataset"] == dataset)))
            raise KeyError(f"no pair table of {value!r}{where}; "
                           + (f"the pair values are {', '.join(names)}" if names
                              else f"there is no pair table{where}"))
        if len(found) > 1:
            # Name what tells the tables apart, and the choices.
            routines = list(dict.fromkeys(info["routine"] for _, info in found))
            datasets = list(dict.fromkeys(str(info["dataset"]) for _, info in found))
            name = []
            if len(routines) > 1:
                name.append(f"the routine ({', '.join(routines)})")
            if len(datasets) > 1:
                name.append(f"the data set ({', '.join(datasets)})")
            if not name:
                raise KeyError(f"{value!r} is in {len(found)} tables: {routines[0]} runs "
                               f"{len(found)} times; grids holds each")
            raise KeyError(f"{value!r} is in {len(found)} tables; name {' and '.join(name)}")
        return found[0][0]

    def _frame(self, grid):
        # The grid is the caller's own: made for this call.
        ids = self._run.components
        return _pd.DataFrame(grid, index=_pd.Index(ids, name="i"),
                             columns=_pd.Index(ids, name="j"), copy=False)

    def values(self, value, *, routine=None, dataset=None, masked=False):
        """The values after set-up of any value of a section, named as the problem file names
        it ("alpha", "v2", "q_prime", "groups"; a result by its table's name, "order"), a copy.
        A pair value is an n x n DataFrame by component, rows i and columns j (NaN where the
        routine does not work on the cell, as on NRTL's diagonal); with ``masked=True``, an
        n x n numpy masked array instead, masked where the routine does not work on the cell:
        a NaN it holds is then a value (given as NaN), never a cell outside its work. A
        component's value is a Series by component (a DataFrame with a column per data set
        when there are several and none is named); a record a DataFrame by component with a
        column per value; the group counts one with a column per group; a group's value a Series
        by group; the element list a DataFrame with the atomic number and number of atoms of
        each entry. An unknown name raises KeyError with every name the run has."""
        shown = list(dict.fromkeys(info["routine"] for info, _ in self._grid_tables()
                                   if info["value"] == value))
        if routine is None:
            # A name two routines hold is told apart by the routine, even where only one of
            # them has a pair table of it.
            held = [h["routine"] for h in self._run.held() if h["name"] == value]
            routines = list(dict.fromkeys(shown + held))
            if len(routines) > 1 and set(routines) != set(shown):
                raise KeyError(f"{value!r} is a value of {len(routines)} routines; name the "
                               f"routine ({', '.join(routines)})")
        if shown and (routine is None or routine in shown):
            k = self._grid(value, routine, dataset)
            after = self._run.grid(k, "after")
            if masked:
                return _np.ma.masked_array(after,
                                           mask=self._grid_part(k, "category") == _NOT_PART)
            return self._frame(after)
        return self._held(value, routine, dataset, masked)

    def _held(self, value, routine, dataset, masked):
        # A value of the host after set-up that no pair table of the report shows.
        held = self._run.held()
        found = [k for k, h in enumerate(held)
                 if h["name"] == value and (routine is None or h["routine"] == routine)]
        if not found:
            where = f" of {routine}" if routine else ""
            # In the order the host holds them (v1, v2, alpha, v4, ... of a pair vector).
            names = list(dict.fromkeys([h["name"] for h in held]
                                       + [info["value"] for info, _ in self._grid_tables()]))
            raise KeyError(f"no value {value!r}{where}; the values are {', '.join(names)}")
        routines = list(dict.fromkeys(held[k]["routine"] for k in found))
        if len(routines) > 1:
            raise KeyError(f"{value!r} is a value of {len(routines)} routines; name the routine "
                           f"({', '.join(routines)})")
        info = held[found[0]]
        arrays = [self._run.held_array(k) for k in found]
        sets = arrays[0].shape[0]
        if dataset is not None and info["layout"] != "component-once" and not (
                1 <= dataset <= sets):
            raise KeyError(f"{value!r} has no data set {dataset}; it has {sets}")
        ids = _pd.Index(self._run.components, name="component")
        layout = info["layout"]
        if layout == "component" or layout == "component-once":
            if dataset is None and sets > 1:
                return _pd.DataFrame(arrays[0].T, index=ids,
                                     columns=_pd.Index(range(1, sets + 1), name="dataset"))
            return _pd.Series(arrays[0][(dataset or 1) - 1], index=ids, name=value)
        if dataset is None and sets > 1:
            raise KeyError(f"{value!r} is held for {sets} data sets; name the data set "
                           f"({', '.join(str(k) for k in range(1, sets + 1))})")
        cells = [a[(dataset or 1) - 1] for a in arrays]
        if layout == "pair":
            ids = self._run.components
            mask = _np.zeros(cells[0].shape, dtype=bool)
            if not info["diagonal"]:
                _np.fill_diagonal(mask, True)
            if masked:
                return _np.ma.masked_array(cells[0], mask=mask)
            grid = cells[0].copy()
            grid[mask] = _np.nan
            return _pd.DataFrame(grid, index=_pd.Index(ids, name="i"),
                                 columns=_pd.Index(ids, name="j"))
        if layout == "group":
            return _pd.Series(cells[0], index=_pd.Index(self._run.groups, name="group"),
                              name=value)
        if layout == "record":
            return _pd.DataFrame(cells[0], index=ids, columns=_pd.Index(
                range(1, cells[0].shape[1] + 1), name=value))
        if layout == "component-group":
            return _pd.DataFrame(cells[0], index=ids,
                                 columns=_pd.Index(self._run.groups, name="group"))
        # The element list: each entry's atomic number and number of atoms.
        parts = {held[k]["part"]: c for k, c in zip(found, cells)}
        columns = _pd.MultiIndex.from_product(
            [range(1, 11), ["atomic_number", "number_of_atoms"]], names=["entry", None])
        both = _np.stack([parts[0], parts[1]], axis=2).reshape(len(ids), 20)
        return _pd.DataFrame(both, index=ids, columns=columns)

    def categories(self, value, *, routine=None, dataset=None):
        """What set-up did to each cell of one pair value, as an n x n DataFrame by component,
        rows i and columns j, each column a pandas Categorical of the report's categories
        ("not-part" for a cell the routine does not work on)."""
        codes = self._grid_part(self._grid(value, routine, dataset), "category")
        ids = self._run.components
        dtype = _pd.CategoricalDtype(_CATEGORIES)
        frame = _pd.DataFrame(
            {j: _pd.Categorical.from_codes(codes[:, k], dtype=dtype) for k, j in enumerate(ids)},
            index=_pd.Index(ids, name="i"))
        frame.columns.name = "j"
        return frame

    # -- the command line's outputs --

    @property
    def text(self):
        """The text report, as ``vorax run`` prints it."""
        return self._run.text()

    def __str__(self):
        return self.text

    def _repr_pretty_(self, p, cycle):
        p.text(self.text)

    def to_json(self, path=None):
        """The JSON report of ``vorax run --json``: written to ``path``, or returned."""
        if path is None:
            return self._run.json()
        self._run.write_json(_os.fspath(path))

    def to_html(self, path=None):
        """The page of ``vorax run --html``: written to ``path``, or returned."""
        if path is None:
            return self._run.html()
        self._run.write_html(_os.fspath(path))

    def to_csv(self, folder):
        """The tables of ``vorax run --csv DIR``, written into ``folder`` as the command line
        writes them (the folder swapped in whole, with its list of tables); their paths."""
        return self._run.write_csv(_os.fspath(folder))

    def _repr_html_(self):
        # The page in a frame of its own, so that its styles and script stay apart from the
        # notebook's.
        import html
        page = html.escape(self._run.html(), quote=True)
        return ('<iframe class="vorax-report" sandbox="allow-scripts" '
                'style="width:100%;height:720px;border:1px solid #ccc" '
                f'srcdoc="{page}"></iframe>')

    def __repr__(self):
        return f"<vorax.Report: {self.summary_line}>"

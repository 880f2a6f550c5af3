"""What a modeller holds, turned into what the reader takes: values and masks of the cells given.

"Not given" is written one way: a masked cell of a numpy masked array (``numpy.ma.masked``), and
in a pandas table a missing entry (``None``, ``pandas.NA`` or ``pandas.NaT``), or a row or column
the table does not have. Every other cell is given with its value, which must be a real number:
NaN, 0, 0.3 and the missing-value marker are values the routines have rules for, and they reach
the host as given; a complex number, a date or time, a time span, a string or a boolean is no
real number, and is refused rather than turned into one.
"""

import bisect
import datetime
import io
import math
import numbers
from collections import namedtuple

import numpy as np
import pandas as pd


class CellError(Exception):
    """A value of the objects a problem is made from that the reader cannot take: where it is,
    as the tokens of a JSON pointer, and what is wrong with it."""

    def __init__(self, tokens, message):
        super().__init__(message)
        self.tokens = [str(t) for t in tokens]
        self.message = message


class Where(namedtuple("Where", "section value dataset")):
    """An array handed over: its section, its value's name and its data set (0: every one)."""

    def __str__(self):
        return f"{self.section} {self.value}" + (
            f", data set {self.dataset}" if self.dataset else "")

    def error(self, tokens, what):
        """The CellError of a cell of this array: at the tokens below the array's own."""
        prefix = f"data set {self.dataset}: " if self.dataset else ""
        return CellError([self.section, self.value, *tokens], prefix + what)


def _missing(x):
    """Whether x is pandas' missing entry: None, pandas.NA, or NaT (pandas' or numpy's)."""
    if x is None or x is pd.NA or x is pd.NaT:
        return True
    return isinstance(x, (np.datetime64, np.timedelta64)) and bool(np.isnat(x))


def _shown(x):
    text = repr(x)
    return text if len(text) <= 60 else text[:57] + "..."


def _no_real(x):
    """What x is when it is no real number ("the string '0.2'"); None for a real number (an
    integer, a float, NaN and the infinities included)."""
    if isinstance(x, (bool, np.bool_)):
        return f"the boolean {bool(x)}"
    if isinstance(x, str):
        return f"the string {str(x)!r}"
    if isinstance(x, bytes):
        return f"the bytes {bytes(x)!r}"
    if _missing(x):
        return "None" if x is None else "NA" if x is pd.NA else "NaT"
    if isinstance(x, (datetime.date, datetime.time, np.datetime64)):
        return f"the date or time {x}"
    if isinstance(x, (datetime.timedelta, np.timedelta64)):
        return f"the time span {x}"
    if isinstance(x, numbers.Complex) and not isinstance(x, numbers.Real):
        return f"the complex number {x}"
    try:
        float(x)
    except OverflowError:
        return f"the number {_shown(x)}, beyond the range of a 64-bit real"
    except (TypeError, ValueError):
        return f"{type(x).__name__} {_shown(x)}"
    return None


def _is_real_type(t):
    return issubclass(t, (float, np.floating)) or (
        issubclass(t, (int, np.integer)) and not issubclass(t, (bool, np.bool_)))


def _reals(a, given, refuse, hint=""):
    """The values of array `a` as float64, every cell that `given` gives a real number; else
    `refuse(index, what)` raises, at the first that is not. Cells not given are 0. `hint` follows
    what a missing entry is."""
    if a.dtype.kind in "fiu":
        return a.astype(np.float64, copy=False)

    def refused(index):
        x = a[index]
        refuse(index, _no_real(x) + (hint if _missing(x) else ""))

    x = np.zeros(a.shape, dtype=np.float64)
    if a.dtype.kind != "O":
        # Booleans, complex numbers, dates, time spans, strings, records: no cell is a real.
        first = int(np.argmax(given))
        if given.flat[first]:
            refused(np.unravel_index(first, a.shape))
        return x
    cells = a[given]
    if all(_is_real_type(t) for t in set(map(type, cells))):
        try:
            x[given] = cells.astype(np.float64)
            return x
        except OverflowError:
            pass  # an integer beyond the reals, found below
    for index in zip(*np.nonzero(given)):
        if _no_real(a[index]) is not None:
            refused(index)
        x[index] = float(a[index])
    return x


def _array_refusal(where, ids, pairs):
    """How a cell of an array by component position is refused: named by its components (a
    record's by its value's number), or by its position where the array has no such shape."""

    def refuse(index, what):
        names = [ids[k] if 0 <= k < len(ids) else None for k in index]
        if len(index) == 2 and pairs and None not in names:
            raise where.error(names, f"expected a real number, found {what}")
        if len(index) in (1, 2) and not pairs and names[0] is not None:
            value = f"value {index[1] + 1}: " if len(index) == 2 else ""
            raise where.error(names[:1], f"{value}expected a real number, found {what}")
        cell = ", ".join(str(k + 1) for k in index)
        raise where.error([], f"cell ({cell}): expected a real number, found {what}")

    return refuse


def _frame_values(frame, rows, columns, where):
    """A table's values and given cells, its rows and columns laid out by component name."""
    frame_rows = [str(x) for x in frame.index]
    frame_columns = [str(x) for x in frame.columns]
    for names, what in ((frame_rows, "row"), (frame_columns, "column")):
        if len(set(names)) != len(names):
            raise ValueError(f"{where}: a {what} name is given twice")
    known = set(rows)
    for name in frame_rows:
        if name not in known:
            raise ValueError(f"{where}: unknown component {name!r} in the rows")
    if columns is not None:
        known = set(columns)
        for name in frame_columns:
            if name not in known:
                raise ValueError(f"{where}: unknown component {name!r} in the columns")
    raw = np.zeros(frame.shape, dtype=np.float64)
    missing = np.zeros(frame.shape, dtype=bool)
    for k in range(frame.shape[1]):
        if columns is not None:
            cell = lambda row, j=frame_columns[k]: ([row, j], "")
        elif frame.shape[1] > 1:
            cell = lambda row, v=k + 1: ([row], f"value {v}: ")  # a record's value v
        else:
            cell = lambda row: ([row], "")
        raw[:, k], missing[:, k] = _column(frame.iloc[:, k], frame_rows, cell, where)
    row_at = {name: k for k, name in enumerate(rows)}
    r = np.array([row_at[name] for name in frame_rows], dtype=np.intp)
    if columns is None:
        shape = (len(rows), raw.shape[1])
        c = np.arange(raw.shape[1], dtype=np.intp)
    else:
        col_at = {name: k for k, name in enumerate(columns)}
        shape = (len(rows), len(columns))
        c = np.array([col_at[name] for name in frame_columns], dtype=np.intp)
    x = np.zeros(shape, dtype=np.float64)
    given = np.zeros(shape, dtype=np.uint8)
    x[np.ix_(r, c)] = raw
    given[np.ix_(r, c)] = ~missing
    return x, given


def _column(series, rows, column, where):
    """A table column's values (float64) and where it holds pandas' missing entry. `column(row)`
    names the cell of a row: its tokens below the array's own and the start of the message."""
    dtype = series.dtype
    if not isinstance(dtype, pd.api.extensions.ExtensionDtype) and dtype.kind in "fiu":
        return series.to_numpy(dtype=np.float64), np.zeros(len(series), dtype=bool)
    values = series.to_numpy(dtype=object)
    if isinstance(dtype, pd.api.extensions.ExtensionDtype) or dtype.kind in "mM":
        missing = series.isna().to_numpy(dtype=bool)
    else:
        # pandas' own test, which takes NaN for missing too; a NaN is a value given.
        missing = pd.isna(values)
        maybe = np.flatnonzero(missing)
        missing[maybe] = [_missing(values[k]) for k in maybe]

    def refuse(index, what):
        tokens, prefix = column(rows[index[0]])
        raise where.error(tokens, f"{prefix}expected a real number, found {what}")

    return _reals(values, ~missing, refuse), missing


def values_and_mask(value, ids, pairs, where):
    """One array's values and mask of given cells (uint8), from an ndarray, a masked array, a
    pandas table (pairs: rows i and columns j by component name; components: rows by name) or a
    pandas Series (components). `where` (a Where) names it. Raises CellError at a given cell
    that is no real number."""
    if isinstance(value, pd.DataFrame):
        return _frame_values(value, ids, ids if pairs else None, where)
    if isinstance(value, pd.Series):
        x, given = _frame_values(value.to_frame(), ids, None, where)
        return x[:, 0], given[:, 0]
    if np.ma.isMaskedArray(value):
        data = np.ma.getdata(value)
        given = ~np.ma.getmaskarray(value)
    else:
        try:
            data = np.asarray(value)
            if not isinstance(value, np.ndarray) and data.dtype.kind in "OSU":
                # Python objects of more than one kind: each cell as it was given, not as
                # numpy's common type made it (0.3 beside a string would be the string '0.3').
                data = np.asarray(value, dtype=object)
        except (TypeError, ValueError) as e:
            raise ValueError(
                f"{where}: expected numbers (write 'not given' as a masked cell: {e})"
            ) from None
        given = np.ones(data.shape, dtype=bool)
    # (A single value, no array, is one cell here and refused by the reader.)
    x = _reals(data.reshape(data.shape or 1), given.reshape(given.shape or 1),
               _array_refusal(where, ids, pairs), " (a cell not given is a masked cell)")
    x = x.reshape(data.shape)
    return np.ascontiguousarray(x), np.ascontiguousarray(given, dtype=np.uint8)


def _real_word(x):
    """A real that is no number, as the problem file and its CSV tables spell it ("NaN", "-NaN",
    "Infinity", "-Infinity"); None for a finite real."""
    if math.isnan(x):
        return "-NaN" if math.copysign(1.0, x) < 0 else "NaN"
    if math.isinf(x):
        return "Infinity" if x > 0 else "-Infinity"
    return None


def _csv_cell(x, dataset=False):
    """A cell of a table in a CSV layout as the CSV file's field, by read_csv's conventions: NaN
    is a blank (read_csv reads an empty cell as NaN), and so is a missing entry; a data set that
    is a whole number is written as one (a column with blanks is float in pandas). Text is
    quoted as RFC 4180 quotes it."""
    if isinstance(x, str):
        return _quoted(x)
    if _missing(x):
        return ""
    if isinstance(x, (bool, np.bool_)):
        return str(bool(x))  # no number: the reader refuses it, as in a file
    if isinstance(x, (float, np.floating)):
        x = float(x)
        if math.isnan(x):
            return ""
        if dataset and x.is_integer():
            return str(int(x))
        word = _real_word(x)
        return repr(x) if word is None else word
    if isinstance(x, (int, np.integer)):
        return str(int(x))
    return _quoted(str(x))


def _quoted(text):
    """A field as RFC 4180 writes it: in double quotes, a quote inside written twice, when it
    holds a comma, a quote or a line break."""
    if "," in text or '"' in text or "\n" in text or "\r" in text:
        return '"' + text.replace('"', '""') + '"'
    return text


def _label(x):
    """A row or column label as messages show it: as pandas prints it in `frame.loc[...]`."""
    return repr(x.item() if isinstance(x, np.generic) else x)


class CsvTable:
    """A pandas table in one of the command line's CSV layouts, as the CSV file it stands for
    (`text`): NaN and pandas' missing entry as an empty cell, a whole-number data set as an
    integer, the infinities as the reader spells them, every other number in the shortest form
    that reads back to the same 64-bit value. `place` names a position of the text by the
    table's row and column labels."""

    def __init__(self, frame):
        self._frame = frame
        self._data_set_column = next(
            (k for k, c in enumerate(frame.columns) if str(c).strip() == "dataset"), None)
        out = io.StringIO()
        header = ",".join(_quoted(str(c)) for c in frame.columns)
        out.write(header + "\n")
        self._first = line = 2 + header.count("\n")  # the line of the first row
        self._starts = None  # the line each row starts on, once a field holds a line break
        for row in frame.itertuples(index=False, name=None):
            record = ",".join(self._fields(row))
            breaks = record.count("\n")
            if breaks and self._starts is None:
                self._starts = list(range(self._first, line))
            if self._starts is not None:
                self._starts.append(line)
            line += 1 + breaks
            out.write(record + "\n")
        self.text = out.getvalue()

    def _fields(self, row):
        if self._data_set_column is None:
            return [_csv_cell(x) for x in row]
        return [_csv_cell(x, k == self._data_set_column) for k, x in enumerate(row)]

    def place(self, line, column, field=-1):
        """The cell at `line` and byte `column` of the text (or its `field`, from 0, where that
        is known): "row 2, column 'alpha'"; "row 2" for column 0; "" on the header row, whose
        messages name their columns."""
        if line < self._first:
            return ""
        if self._starts is None:
            k = line - self._first
        else:
            k = bisect.bisect_right(self._starts, line) - 1
        if not 0 <= k < len(self._frame):
            return ""
        row = f"row {_label(self._frame.index[k])}"
        if column <= 0 and field < 0:
            return row
        if field < 0:
            # The field that starts at (or, within a line break of a field, before) the position.
            row_line = line if self._starts is None else self._starts[k]
            values = next(self._frame.iloc[k:k + 1].itertuples(index=False, name=None))
            at_line, at_column, field = row_line, 1, 0
            for f, text in enumerate(self._fields(values)):
                if (at_line, at_column) > (line, column):
                    break
                field = f
                breaks = text.count("\n")
                at_line += breaks
                tail = len(text.rsplit("\n", 1)[-1].encode("utf-8"))  # columns count bytes
                at_column = (tail + 2) if breaks else at_column + tail + 1  # past the comma
        if not 0 <= field < self._frame.shape[1]:
            return row
        return f"{row}, column {_label(self._frame.columns[field])}"


def json_ready(x, refused, tokens=()):
    """The problem's structure with numbers as the problem file writes them: NaN and the
    infinities as the strings "NaN", "-NaN", "Infinity", "-Infinity"; numpy's scalars and arrays
    as plain numbers and lists. A complex number, a date or time or a time span, which JSON has
    no form for, is left out, its CellError added to `refused` (`tokens`: the place of x)."""
    if isinstance(x, dict):
        return {str(k): json_ready(v, refused, (*tokens, k)) for k, v in x.items()}
    if isinstance(x, (list, tuple)):
        return [json_ready(v, refused, (*tokens, k)) for k, v in enumerate(x)]
    if isinstance(x, np.ndarray):
        return [json_ready(v, refused, (*tokens, k)) for k, v in enumerate(x.tolist())]
    if isinstance(x, (bool, np.bool_)):
        return bool(x)
    if isinstance(x, (int, np.integer)):
        return int(x)
    if isinstance(x, (float, np.floating)):
        x = float(x)
        word = _real_word(x)
        return x if word is None else word
    if isinstance(x, (numbers.Complex, datetime.date, datetime.time, datetime.timedelta,
                      np.datetime64, np.timedelta64)):
        what = _no_real(x)
        if what is None:
            return float(x)  # a real of another kind (a fraction)
        refused.append(CellError(tokens, f"expected a real number, found {what}"))
        return None
    return x

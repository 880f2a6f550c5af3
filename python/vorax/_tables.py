"""What a modeller holds, turned into what the reader takes: values and masks of the cells given.

"Not given" is written one way: a masked cell of a numpy masked array (``numpy.ma.masked``), and
in a pandas table a missing entry (``None`` or ``pandas.NA``), or a row or column the table does
not have. Every other cell is given with its value, whatever it is: NaN, 0, 0.3 and the
missing-value marker are values the routines have rules for, and they reach the host as given.
"""

import csv
import io
import math

import numpy as np
import pandas as pd


def _pandas_missing(frame):
    """The cells of a table that hold pandas' own missing entry (None, pandas.NA), not NaN."""
    mask = np.zeros(frame.shape, dtype=bool)
    for k, column in enumerate(frame.columns):
        series = frame[column]
        dtype = series.dtype
        if isinstance(dtype, pd.api.extensions.ExtensionDtype):
            mask[:, k] = series.isna().to_numpy()
        elif dtype == object:
            mask[:, k] = [x is None or x is pd.NA for x in series]
    return mask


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
    missing = _pandas_missing(frame)
    raw = frame.to_numpy(dtype=object if missing.any() else None)
    if missing.any():
        raw = np.where(missing, 0.0, raw)
    try:
        raw = np.asarray(raw, dtype=np.float64)
    except (TypeError, ValueError) as e:
        raise ValueError(f"{where}: a cell is not a number ({e})") from None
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


def values_and_mask(value, ids, pairs, where):
    """One array's values and mask of given cells (uint8), from an ndarray, a masked array, a
    pandas table (pairs: rows i and columns j by component name; components: rows by name) or a
    pandas Series (components)."""
    if isinstance(value, pd.DataFrame):
        return _frame_values(value, ids, ids if pairs else None, where)
    if isinstance(value, pd.Series):
        x, given = _frame_values(value.to_frame(), ids, None, where)
        return x[:, 0], given[:, 0]
    if np.ma.isMaskedArray(value):
        x = np.ma.getdata(value).astype(np.float64, copy=False)
        given = ~np.ma.getmaskarray(value)
    else:
        try:
            x = np.asarray(value, dtype=np.float64)
        except (TypeError, ValueError) as e:
            raise ValueError(
                f"{where}: expected numbers (write 'not given' as a masked cell: {e})"
            ) from None
        given = np.ones(x.shape, dtype=bool)
    return np.ascontiguousarray(x), np.ascontiguousarray(given, dtype=np.uint8)


def _real_word(x):
    """A real that is no number, as the problem file and its CSV tables spell it ("NaN", "-NaN",
    "Infinity", "-Infinity"); None for a finite real."""
    if math.isnan(x):
        return "-NaN" if math.copysign(1.0, x) < 0 else "NaN"
    if math.isinf(x):
        return "Infinity" if x > 0 else "-Infinity"
    return None


def _csv_cell(x):
    if x is None or x is pd.NA:
        return ""
    if isinstance(x, str):
        return x
    if isinstance(x, (float, np.floating)):
        x = float(x)
        word = _real_word(x)
        return repr(x) if word is None else word
    if isinstance(x, (int, np.integer)):
        return str(int(x))
    return str(x)


def csv_text(frame):
    """A table in one of the command line's CSV layouts, as the CSV file it stands for: NaN and
    the infinities as the reader spells them, a missing entry as an empty cell, every number in
    the shortest form that reads back to the same 64-bit value."""
    out = io.StringIO()
    writer = csv.writer(out, lineterminator="\n")
    writer.writerow([str(c) for c in frame.columns])
    for row in frame.itertuples(index=False, name=None):
        writer.writerow([_csv_cell(x) for x in row])
    return out.getvalue()


def json_ready(x):
    """The problem's structure with numbers as the problem file writes them: NaN and the
    infinities as the strings "NaN", "-NaN", "Infinity", "-Infinity"; numpy's scalars and arrays
    as plain numbers and lists."""
    if isinstance(x, dict):
        return {str(k): json_ready(v) for k, v in x.items()}
    if isinstance(x, (list, tuple)):
        return [json_ready(v) for v in x]
    if isinstance(x, np.ndarray):
        return [json_ready(v) for v in x.tolist()]
    if isinstance(x, (bool, np.bool_)):
        return bool(x)
    if isinstance(x, (int, np.integer)):
        return int(x)
    if isinstance(x, (float, np.floating)):
        x = float(x)
        word = _real_word(x)
        return x if word is None else word
    return x

"""A problem of 1000 components built from arrays: every pair of NRTL given on one side, so
that set-up fills the other side of each."""

import numpy as np

import vorax


def test_a_thousand_components_from_arrays():
    n = 1000
    ids = [f"C{k:04d}" for k in range(n)]
    rng = np.random.default_rng(7)
    upper = np.triu(np.ones((n, n), dtype=bool), 1)
    alpha = np.ma.masked_array(rng.uniform(0.35, 0.6, (n, n)), mask=~upper)
    v2 = rng.uniform(-500, 500, (n, n))
    report = vorax.Problem(components=ids, nrtl={"alpha": alpha, "v2": v2}).run()
    pairs = n * (n - 1) // 2
    cats = report.categories("alpha")
    after = report.values("alpha").to_numpy()
    # Below the diagonal every side was not given: filled from the side above.
    lower = np.tril(np.ones((n, n), dtype=bool), -1)
    assert (cats.to_numpy()[lower] == "filled").all()
    assert (cats.to_numpy()[upper] == "untouched").all()
    assert np.array_equal(after[lower], after.T[lower])
    assert np.array_equal(after[upper], alpha.data[upper])
    cells = report.cells
    assert len(cells) == 2 * n * (n - 1)  # alpha and value 4, off the diagonal
    assert (cells["category"] == "filled").sum() == pairs
    assert report.warnings.empty

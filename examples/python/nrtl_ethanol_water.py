"""Published NRTL parameters held as arrays, checked with vorax before a host sees them.

Ethanol(1)-water(2): A12 = -57.9601 cal/mol, A21 = 1241.7396 cal/mol, alpha = 0.2937;
1-propanol(1)-water(2): b12 = 500.40 cal/mol, b21 = 1636.57 cal/mol, alpha = 0.5081 (the sources
and the mapping to the pair vector are those of examples/nrtl_alcohols_water.json: value 2 holds
A_ij / R in kelvin, R = 1.98721 cal/(mol K)). Ethanol-1-propanol has no parameters.

As a parameter database hands them over: one table per value, rows i and columns j by component,
pandas' missing entry (NA, in a table of dtype "Float64") where nothing is given; a NaN would be
a value given. alpha is given on one side of each pair, as tables often
hold it; set-up makes it symmetric.

    python3 examples/python/nrtl_ethanol_water.py [report.html]
"""

import sys

import pandas as pd

import vorax

R = 1.98721  # cal/(mol K)
ids = ["ETHANOL", "PROPANOL", "WATER"]


def table(cells):
    """An n x n table by component, NA where nothing is given."""
    t = pd.DataFrame(index=ids, columns=ids, dtype="Float64")
    for (i, j), x in cells.items():
        t.loc[i, j] = x
    return t


v2 = table({
    ("ETHANOL", "WATER"): round(-57.9601 / R, 4),
    ("WATER", "ETHANOL"): round(1241.7396 / R, 4),
    ("PROPANOL", "WATER"): round(500.40 / R, 4),
    ("WATER", "PROPANOL"): round(1636.57 / R, 4),
})
alpha = table({("WATER", "ETHANOL"): 0.2937, ("PROPANOL", "WATER"): 0.5081})

problem = vorax.Problem(
    title="Ethanol, 1-propanol and water: NRTL from arrays",
    components=[("ETHANOL", "C2H6O"), ("PROPANOL", "C3H8O"), ("WATER", "H2O")],
    nrtl={"alpha": alpha, "v2": v2},
)
report = problem.run()

print(report.summary.to_string(index=False))
print(report.summary_line)
print()
print("alpha after set-up:")
print(report.values("alpha").to_string(na_rep="-"))
print()
print("what set-up did to alpha:")
print(report.categories("alpha").to_string())
print()
changed = report.cells[report.cells["changed"]]
print(changed[["routine", "value", "i", "j", "before", "after", "category"]].to_string(index=False))
print()
print(f"{len(report.warnings)} warnings")

if len(sys.argv) > 1:
    report.to_html(sys.argv[1])
    print(f"page written to {sys.argv[1]}")

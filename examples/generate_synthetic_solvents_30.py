#!/usr/bin/env python3
"""Writes examples/synthetic_solvents_30.json, a synthetic 30-component problem file.

The components are real solvents and hydrocarbons; their NRTL, Wilson and UNIQUAC binary
parameters are made up. They come from a fixed pseudo-random sequence (splitmix64, seeded
below), so the script writes the same file, byte for byte, on every machine and every Python 3.
The pattern of what is given where is chosen, not drawn: each kind of case the set-up routines
treat differently occurs a few times, in pairs listed below by name.

    python3 examples/generate_synthetic_solvents_30.py            # rewrite the example
    python3 examples/generate_synthetic_solvents_30.py --check    # exit 1 if it differs

The committed JSON is the example; nothing generates it at build time.
"""

import math
import pathlib
import sys

OUT = pathlib.Path(__file__).with_name("synthetic_solvents_30.json")

# UNIFAC group volume R and surface Q (the published Bondi-based group values of the UNIFAC
# tables, e.g. Hansen et al., Ind. Eng. Chem. Res. 30 (1991) 2352; written here from that table,
# not re-checked against it).
GROUPS = {
    "CH3": (0.9011, 0.848), "CH2": (0.6744, 0.540), "CH": (0.4469, 0.228), "C": (0.2195, 0.000),
    "CH2=CH": (1.3454, 1.176), "ACH": (0.5313, 0.400), "ACCH3": (1.2663, 0.968),
    "ACCH2": (1.0396, 0.660), "OH": (1.0000, 1.200), "CH3CO": (1.6724, 1.488),
    "CH3COO": (1.9031, 1.728), "CH3O": (1.1450, 1.088), "CH2O": (0.9183, 0.780),
    "CH3CN": (1.8701, 1.724), "COOH": (1.3013, 1.224), "CHCL3": (2.8700, 2.410),
    "CCL4": (3.3900, 2.910),
}

# id, formula, note, group counts, liquid molar volume in cm3/mol near 25 degC (rounded).
COMPONENTS = [
    ("WATER", "H2O", "water", None, 18.07),
    ("METHANOL", "CH4O", "methanol", None, 40.73),
    ("ETHANOL", "C2H6O", "ethanol", None, 58.68),
    ("PROPANOL", "C3H8O", "1-propanol", None, 75.14),
    ("IPA", "C3H8O", "2-propanol", {"CH3": 2, "CH": 1, "OH": 1}, 76.92),
    ("BUTANOL", "C4H10O", "1-butanol", {"CH3": 1, "CH2": 3, "OH": 1}, 91.97),
    ("ACETONE", "C3H6O", "acetone", {"CH3": 1, "CH3CO": 1}, 74.05),
    ("MEK", "C4H8O", "2-butanone", {"CH3": 1, "CH2": 1, "CH3CO": 1}, 90.17),
    ("MEACET", "C3H6O2", "methyl acetate", {"CH3": 1, "CH3COO": 1}, 79.84),
    ("ETACET", "C4H8O2", "ethyl acetate", {"CH3": 1, "CH2": 1, "CH3COO": 1}, 98.49),
    ("DEE", "C4H10O", "diethyl ether", {"CH3": 2, "CH2": 1, "CH2O": 1}, 104.7),
    ("MTBE", "C5H12O", "methyl tert-butyl ether", {"CH3": 3, "C": 1, "CH3O": 1}, 119.9),
    ("PENTANE", "C5H12", "n-pentane", {"CH3": 2, "CH2": 3}, 116.1),
    ("HEXANE", "C6H14", "n-hexane", {"CH3": 2, "CH2": 4}, 131.6),
    ("HEPTANE", "C7H16", "n-heptane", {"CH3": 2, "CH2": 5}, 147.4),
    ("OCTANE", "C8H18", "n-octane", {"CH3": 2, "CH2": 6}, 163.5),
    ("DECANE", "C10H22", "n-decane", {"CH3": 2, "CH2": 8}, 195.9),
    ("CYHEXANE", "C6H12", "cyclohexane", {"CH2": 6}, 108.7),
    ("MCYHEX", "C7H14", "methylcyclohexane", {"CH3": 1, "CH2": 5, "CH": 1}, 128.3),
    ("ISOOCT", "C8H18", "2,2,4-trimethylpentane", {"CH3": 5, "CH2": 1, "CH": 1, "C": 1}, 166.1),
    ("HEXENE", "C6H12", "1-hexene", {"CH2=CH": 1, "CH2": 3, "CH3": 1}, 125.9),
    ("BENZENE", "C6H6", "benzene", {"ACH": 6}, 89.4),
    ("TOLUENE", "C7H8", "toluene", {"ACH": 5, "ACCH3": 1}, 106.9),
    ("EBENZENE", "C8H10", "ethylbenzene", {"ACH": 5, "ACCH2": 1, "CH3": 1}, 123.1),
    ("OXYLENE", "C8H10", "o-xylene", {"ACH": 4, "ACCH3": 2}, 121.2),
    ("PXYLENE", "C8H10", "p-xylene", {"ACH": 4, "ACCH3": 2}, 123.9),
    ("CHCL3", "CHCl3", "chloroform", {"CHCL3": 1}, 80.7),
    ("CCL4", "CCl4", "tetrachloromethane", {"CCL4": 1}, 97.1),
    ("ACN", "C2H3N", "acetonitrile", {"CH3CN": 1}, 52.9),
    ("ACETACID", "C2H4O2", "acetic acid", {"CH3": 1, "COOH": 1}, 57.5),
]

# r, q and q' of Anderson and Prausnitz, Ind. Eng. Chem. Process Des. Dev. 17 (1978) 552, as in
# examples/uniquac_alcohols_water.json; every other component's r and q are group sums.
PUBLISHED_RQ = {
    "WATER": (0.92, 1.40, 1.00),
    "METHANOL": (1.43, 1.43, 0.96),
    "ETHANOL": (2.11, 1.97, 0.92),
    "PROPANOL": (2.78, 2.51, 0.89),
}

IDS = [c[0] for c in COMPONENTS]
INDEX = {name: k for k, name in enumerate(IDS)}
POLAR = set(IDS[:12]) | {"CHCL3", "ACN", "ACETACID"}


class SplitMix64:
    """A small generator with a fixed definition, so the output never depends on Python's."""

    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFFFFFFFFFF

    def next(self):
        self.state = (self.state + 0x9E3779B97F4A7C15) & 0xFFFFFFFFFFFFFFFF
        z = self.state
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & 0xFFFFFFFFFFFFFFFF
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & 0xFFFFFFFFFFFFFFFF
        return z ^ (z >> 31)

    def uniform(self, low, high):
        return low + (high - low) * (self.next() >> 11) / float(1 << 53)


RNG = SplitMix64(0x5EED30)


def energy(low, high):
    """A synthetic energy parameter in kelvin, 4 decimals."""
    return round(RNG.uniform(low, high), 4)


def number(x):
    """A JSON number as a person would type it: no trailing zeros, no exponent."""
    text = repr(float(x))
    if "e" in text or "E" in text:
        text = f"{x:.10f}".rstrip("0").rstrip(".")
    if text.endswith(".0"):
        text = text[:-2]
    return text


def entry(fields):
    parts = []
    for key, value in fields:
        if isinstance(value, list):
            parts.append(f'"{key}": [' + ", ".join(f'"{v}"' for v in value) + "]")
        elif isinstance(value, str):
            parts.append(f'"{key}": "{value}"')
        else:
            parts.append(f'"{key}": {number(value)}')
    return "{" + ", ".join(parts) + "}"


def pairs_in_order():
    """Every unordered pair (i < j), by component number."""
    for i in range(len(IDS)):
        for j in range(i + 1, len(IDS)):
            yield IDS[i], IDS[j]


# ---- NRTL -------------------------------------------------------------------------------------
# alpha is value 3 (the non-randomness factor); a side not written holds 0.3, which the routine
# takes as "not given". Value 2 holds an energy parameter in kelvin; value 4 is given for a few
# pairs only, to show its own reconciliation (0 = not given). Every pair below is named in
# component order, (i, j) with i listed before j: the side the routine keeps in a conflict.
NRTL_ALPHA_FIRST_ONLY = {("WATER", "METHANOL"): 0.2987, ("WATER", "IPA"): 0.2946,
                         ("METHANOL", "ACETONE"): 0.2, ("ETHANOL", "ETACET"): 0.2,
                         ("ACETONE", "HEXANE"): 0.2, ("MEK", "TOLUENE"): 0.2}
NRTL_ALPHA_SECOND_ONLY = {("WATER", "ETHANOL"): 0.2937, ("WATER", "BUTANOL"): 0.4,
                          ("METHANOL", "HEXANE"): 0.47, ("ETHANOL", "CYHEXANE"): 0.47,
                          ("ACETONE", "CHCL3"): 0.47, ("ACN", "ACETACID"): 0.47}
# Only one of the two sides has an entry at all: (first side?, alpha).
NRTL_ONE_ENTRY = {("PROPANOL", "TOLUENE"): (True, 0.2), ("IPA", "BENZENE"): (False, 0.2),
                  ("METHANOL", "MTBE"): (False, 0.47), ("HEPTANE", "ACN"): (True, 0.47)}
NRTL_CONFLICT = {("WATER", "PROPANOL"): (0.3412, 0.4705), ("WATER", "ACETONE"): (0.5343, 0.5466),
                 ("METHANOL", "BENZENE"): (0.2, 0.47), ("ETHANOL", "HEPTANE"): (0.47, 0.2944),
                 ("MEK", "CHCL3"): (0.1, 0.305)}
# 0.3 written on one side: it counts as not given, so the other side's value replaces it
# without a warning.
NRTL_EXPLICIT_03 = {("WATER", "MEK"): (0.3, 0.2), ("ETHANOL", "TOLUENE"): (0.3, 0.5),
                    ("BUTANOL", "HEXANE"): (0.3, 0.45), ("ACETONE", "BENZENE"): (0.25, 0.3)}
NRTL_BOTH_03 = {("ETHANOL", "BENZENE"), ("IPA", "HEXANE")}
NRTL_V4 = {("WATER", "METHANOL"): (0.0008, 0.0), ("WATER", "ETHANOL"): (0.0, -0.0012),
           ("ACETONE", "CHCL3"): (0.0, 0.0021), ("WATER", "BUTANOL"): (0.0015, 0.0022)}
NRTL_ALPHAS = [0.2, 0.47, 0.2, 0.47, 0.2, 0.35, 0.25, 0.2]
NRTL_SPECIAL = (set(NRTL_ALPHA_FIRST_ONLY) | set(NRTL_ALPHA_SECOND_ONLY) | set(NRTL_ONE_ENTRY)
                | set(NRTL_CONFLICT) | set(NRTL_EXPLICIT_03) | NRTL_BOTH_03)


def nrtl_entries():
    for a, b in NRTL_SPECIAL | set(NRTL_V4):
        assert INDEX[a] < INDEX[b], (a, b)
    out = []
    for count, (a, b) in enumerate(pairs_in_order()):
        # Which pairs carry parameters at all: every pair with a polar member, one in four of
        # the hydrocarbon pairs, and the pairs named above; the rest are not given anywhere.
        if not (a in POLAR or b in POLAR or (a, b) in NRTL_SPECIAL or count % 4 == 0):
            continue
        ab = [("pair", [a, b]), ("v2", energy(-400, 1500))]
        ba = [("pair", [b, a]), ("v2", energy(-400, 1500))]
        if (a, b) in NRTL_ONE_ENTRY:
            first, alpha = NRTL_ONE_ENTRY[(a, b)]
            side = ab if first else ba
            side.append(("alpha", alpha))
            out.append(entry(side))
            continue
        if (a, b) in NRTL_CONFLICT:
            x, y = NRTL_CONFLICT[(a, b)]
        elif (a, b) in NRTL_EXPLICIT_03:
            x, y = NRTL_EXPLICIT_03[(a, b)]
        elif (a, b) in NRTL_BOTH_03:
            x, y = 0.3, 0.3
        elif (a, b) in NRTL_ALPHA_FIRST_ONLY:
            x, y = NRTL_ALPHA_FIRST_ONLY[(a, b)], None
        elif (a, b) in NRTL_ALPHA_SECOND_ONLY:
            x, y = None, NRTL_ALPHA_SECOND_ONLY[(a, b)]
        else:
            x = y = NRTL_ALPHAS[count % len(NRTL_ALPHAS)]
        if x is not None:
            ab.append(("alpha", x))
        if y is not None:
            ba.append(("alpha", y))
        if (a, b) in NRTL_V4:
            x, y = NRTL_V4[(a, b)]
            if x != 0:
                ab.append(("v4", x))
            if y != 0:
                ba.append(("v4", y))
        out.append(entry(ab))
        out.append(entry(ba))
    return out


# ---- Wilson -----------------------------------------------------------------------------------
# ln A_ij(T) = a + b/T + c ln T + d T + e/T^2 with a = ln(V_j / V_i) and a synthetic b in kelvin,
# checked by the routine ten kelvin below tlower and ten kelvin above tupper.
WILSON_COMPONENTS = IDS[:12] + ["BENZENE", "TOLUENE", "HEXANE", "CYHEXANE", "CHCL3", "ACN"]
# Pairs whose ln A gets large at a check temperature, with the coefficients that make it so.
WILSON_LARGE = {
    ("WATER", "DEE"): {"b": -3450.0},                  # about -12.5 at the lower check
    ("WATER", "MTBE"): {"b": -1250.0, "e": -1200000.0},  # order 5; large at both checks
    ("ACN", "HEXANE"): {"b": 860.0, "c": 1.45},         # order 3; large at the lower check
    ("METHANOL", "CYHEXANE"): {"b": 1760.0, "d": 0.019},  # order 4; large at the upper check
}
# Pairs entered without their temperature range: tlower and tupper stay 0, so the routine checks
# them at 273.15 K (lower) and at 10 K (upper), where b/10 makes ln A large.
WILSON_NO_RANGE = {("ETHANOL", "BENZENE"), ("BENZENE", "ETHANOL")}
WILSON_ONLY_SECOND = "CHCL3"  # appears only as the second component of its Wilson pairs


def wilson_entries():
    volume = {c[0]: c[4] for c in COMPONENTS}
    out = []
    members = [c for c in IDS if c in WILSON_COMPONENTS]
    for a, b in pairs_in_order():
        if a not in members or b not in members:
            continue
        for i, j in ((a, b), (b, a)):
            if i == WILSON_ONLY_SECOND:
                continue
            fields = [("pair", [i, j]), ("a", round(math.log(volume[j] / volume[i]), 4))]
            extra = WILSON_LARGE.get((i, j))
            if extra is not None:
                fields.append(("b", extra["b"]))
                for name in ("c", "d"):
                    if name in extra:
                        fields.append((name, extra[name]))
            else:
                fields.append(("b", energy(-650, 450)))
            if (i, j) not in WILSON_NO_RANGE:
                fields.append(("tlower", 298.15))
                fields.append(("tupper", 373.15 if "WATER" in (i, j) else 353.15))
            if extra is not None and "e" in extra:
                fields.append(("e", extra["e"]))
            out.append(entry(fields))
    return out


# ---- UNIQUAC ----------------------------------------------------------------------------------
UNIQUAC_PAIRS = [("WATER", j) for j in IDS[1:12]] + [("METHANOL", "HEXANE"),
                                                       ("ETHANOL", "BENZENE"),
                                                       ("ACETONE", "CHCL3")]


def uniquac_components():
    out = []
    for cid, _, _, groups, _ in COMPONENTS:
        if cid in PUBLISHED_RQ:
            r, q, qp = PUBLISHED_RQ[cid]
            out.append(entry([("component", cid), ("r", r), ("q", q), ("q_prime", qp)]))
            continue
        r = round(sum(n * GROUPS[g][0] for g, n in groups.items()), 4)
        q = round(sum(n * GROUPS[g][1] for g, n in groups.items()), 4)
        out.append(entry([("component", cid), ("r", r), ("q", q)]))
    return out


def uniquac_entries():
    out = []
    for a, b in UNIQUAC_PAIRS:
        out.append(entry([("pair", [a, b]), ("b", energy(-350, 250))]))
        fields = [("pair", [b, a]), ("b", energy(-350, 250))]
        if (a, b) == ("WATER", "ETHANOL"):
            fields.append(("c", 0.1054))  # order 3 on this side
        out.append(entry(fields))
    return out


def lines(items, indent):
    pad = " " * indent
    return (",\n").join(pad + item for item in items)


def text_list(strings, indent):
    pad = " " * indent
    return "[\n" + ",\n".join(pad + '  "' + s + '"' for s in strings) + "\n" + pad + "]"


SOURCE = [
    "Synthetic: written by examples/generate_synthetic_solvents_30.py; do not edit by hand.",
    "The components and formulas are real; every binary parameter is made up, drawn from a",
    "fixed pseudo-random sequence. They describe no real mixture: use the file to see what",
    "the set-up routines do, never as data.",
]

UNIQUAC_SOURCE = [
    "r, q and q' of WATER, METHANOL, ETHANOL and PROPANOL: Anderson and Prausnitz, Ind. Eng.",
    "Chem. Process Des. Dev. 17 (1978) 552. r and q of the others: sums of UNIFAC group volumes",
    "and surfaces (Hansen et al., Ind. Eng. Chem. Res. 30 (1991) 2352; not re-checked here).",
]

NOTES = [
    "Thirty solvents and hydrocarbons for the NRTL, Wilson and UNIQUAC set-up routines.",
    "NRTL: alpha is value 3, the non-randomness factor; a side not written holds 0.3, which the",
    "routine takes as not given; v2 is synthetic and passed through unchanged. 357 of the 435",
    "pairs have entries (every pair with a polar member, one in four of the hydrocarbon pairs);",
    "78 are not given anywhere. Alpha is written on one side only for 12 pairs (WATER-METHANOL,",
    "WATER-ETHANOL, ...) and 4 pairs have an entry on one side only (PROPANOL-TOLUENE,",
    "IPA-BENZENE, METHANOL-MTBE, HEPTANE-ACN): the other side takes the value silently.",
    "5 pairs give different alphas on the two sides (WATER-PROPANOL, WATER-ACETONE,",
    "METHANOL-BENZENE, ETHANOL-HEPTANE, MEK-CHCL3): the side whose first component comes first",
    "in the component list is kept, with warning NRTL/3.",
    "4 pairs write an explicit 0.3 on one side (WATER-MEK, ETHANOL-TOLUENE, BUTANOL-HEXANE on",
    "the first side, ACETONE-BENZENE on the second): it counts as not given and is replaced by",
    "the other side's value without a warning. ETHANOL-BENZENE and IPA-HEXANE write 0.3 on both",
    "sides. Value 4 is given on one side only for WATER-METHANOL, WATER-ETHANOL and",
    "ACETONE-CHCL3 (filled silently; 0 counts as not given) and differently on the two sides for",
    "WATER-BUTANOL (warning NRTL/4).",
    "Wilson: a = ln(V_j / V_i) from the liquid molar volumes, b synthetic, range 298.15 K to",
    "353.15 K (373.15 K with water), checked at 288.15 K and 363.15 K (383.15 K). 18 components",
    "have pairs; CHCL3 appears only as the second component, so its no-interaction flag is 1, as",
    "is that of every component without pairs. ln A exceeds 10 in magnitude at a check",
    "temperature for WATER-DEE and WATER-MTBE (lower check; WATER-MTBE has an e/T^2 term, order",
    "5), METHANOL-CYHEXANE (both checks; a d T term, order 4) and ACN-HEXANE (both; a c ln T",
    "term, order 3). ETHANOL-BENZENE is entered without its temperature range in both directions,",
    "so it is checked at 273.15 K and at 10 K, where b/T alone is far above 10.",
    "UNIQUAC: r, q and q' of WATER, METHANOL, ETHANOL and PROPANOL are published; for the other",
    "26 components r and q are UNIFAC group sums and q' is left out, so the routine completes it",
    "from q. b is given for 14 pairs in both directions (order 2); WATER-ETHANOL's (ETHANOL,",
    "WATER) side also has c (order 3).",
]


def render():
    comps = []
    for cid, formula, note, _, _ in COMPONENTS:
        comps.append(entry([("id", cid), ("formula", formula), ("notes", note)]))
    return "\n".join([
        "{",
        '  "title": "Thirty solvents and hydrocarbons: synthetic NRTL, Wilson and UNIQUAC'
        ' parameters",',
        '  "source": ' + text_list(SOURCE, 2) + ",",
        '  "notes": ' + text_list(NOTES, 2) + ",",
        '  "components": [',
        lines(comps, 4),
        "  ],",
        '  "nrtl": {',
        '    "pairs": [',
        lines(nrtl_entries(), 6),
        "    ]",
        "  },",
        '  "wilson": {',
        '    "pairs": [',
        lines(wilson_entries(), 6),
        "    ]",
        "  },",
        '  "uniquac": {',
        '    "source": ' + text_list(UNIQUAC_SOURCE, 4) + ",",
        '    "components": [',
        lines(uniquac_components(), 6),
        "    ],",
        '    "pairs": [',
        lines(uniquac_entries(), 6),
        "    ]",
        "  }",
        "}",
        "",
    ])


def main():
    text = render()
    if sys.argv[1:] == ["--check"]:
        if OUT.read_text() != text:
            print(f"{OUT} differs from what {pathlib.Path(__file__).name} writes", file=sys.stderr)
            return 1
        return 0
    OUT.write_text(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())

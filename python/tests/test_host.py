"""The lower level: the reference host's areas and arrays as numpy views, a routine called by
name, the service calls and printed records read back."""

import subprocess
import sys
import textwrap

import numpy as np
import pytest

import vorax
from vorax import host


def test_gm15_on_a_host_laid_out_in_python():
    host.reset()
    host.set_components([("A", "H2O"), ("B", "C2H6O")])
    host.set_tolerance(1e-6)
    slot, cells, shape = host.layouts()["GM15_PARAMETERS"]
    assert (slot, cells, shape) == (481, 8, "ordered pair")
    p = host.place("GM15_PARAMETERS", n=2)
    assert p.shape == (8 * 2 * 2,)
    at = lambda v, i, j: host.pair_element(8, 2, v, i, j) - 1
    p[:] = 0.0
    p[at(3, 1, 1)] = p[at(3, 2, 2)] = 0.3
    p[at(3, 1, 2)], p[at(3, 2, 1)] = 0.2, 0.47   # both sides given, different: NRTL/3
    p[at(4, 2, 1)] = -1.5                        # one side given: taken silently
    host.call("VORAX_GM15", nset=1)
    assert p[at(3, 2, 1)] == 0.2 and p[at(4, 1, 2)] == -1.5
    services = [s for s, _ in host.service_calls()]
    assert services == ["HOST_OPTGET", "HOST_OPTUSE", "HOST_MSGCHECK", "HOST_MSGPRINT"]
    gate = host.gate_calls()[0]
    assert gate["name"] == "GM15            " and (gate["class"], gate["number"]) == (2, 1)
    records = host.prints()[0]
    assert [len(r) for r in records] == [80, 80]
    assert 'NRTL/3 BINARY PARAMETERS FOR COMPONENTS "A       "-"B       "' in records[0]
    assert "NOT SYMMETRIC (DATA SET   1); VALUE ASSUMED =  0.200" in records[1]
    # The areas are views of the host itself.
    assert host.area("HOST_NCOMP")[0] == 2
    assert host.area("HOST_RCON")[1] == 1e-6
    assert host.area("HOST_PLOC")[480] != 0
    with pytest.raises(ValueError, match="read-only"):
        host.area("HOST_PLOC")[480] = 0  # the slots follow place()
    del p


def test_the_host_is_not_reset_under_a_live_view():
    host.reset()
    view = host.place("GM15_PARAMETERS", n=3)
    with pytest.raises(RuntimeError, match="still alive"):
        host.reset()
    with pytest.raises(RuntimeError, match="still alive"):
        vorax.Problem(components=["A", "B"], nrtl={"alpha": np.full((2, 2), 0.3)}).run()
    del view
    host.reset()


def test_names_that_do_not_exist():
    with pytest.raises(ValueError, match="no array layout GM99_PARAMETERS; the layouts are"):
        host.place("GM99_PARAMETERS", n=2)
    with pytest.raises(ValueError, match="no such routine"):
        host.call("GM99")
    with pytest.raises(ValueError, match="no host area"):
        host.area("HOST_NOTHING")


def test_a_routine_is_not_called_on_arrays_it_would_read_past():
    host.reset()
    host.set_components([("A", ""), ("B", "")])
    with pytest.raises(ValueError, match=r"VORAX_GM15 reads HOST_PLOC slot 481 .*: 32 cells "
                                         r"for 2 components and 1 data sets, and none is placed"):
        host.call("VORAX_GM15")
    p = host.place("GM15_PARAMETERS", n=2)
    with pytest.raises(ValueError, match="64 cells for 2 components and 2 data sets, and 32"):
        host.call("VORAX_GM15", nset=2)
    host.set_component_count(3)
    with pytest.raises(ValueError, match="HOST_NCOMP holds 3 components and the host the "
                                         "identifiers of 2"):
        host.call("VORAX_GM15")
    host.set_component_count(2)
    host.call("VORAX_GM15")
    selector = host.place("AGTAUIJ_SELECTOR", n=2)
    with pytest.raises(ValueError, match="takes the tau array"):
        host.call("VORAX_AGTAUIJ", tau=np.zeros(64)[::2])  # a strided view: a copy
    del p, selector


# Arrays of sizes no array can have: negative counts or counts beyond 64 bits (ValueError), and
# arrays whose cells do not fit in 64 bits or in the address space (MemoryError): 8 values per
# pair for 2 components and 2^61 data sets are 2^66 cells, for 3037000500 components
# 8 x 3037000500^2 > 2^63, for 2^31 components 2^65; 2^61 + 1024 cells are more bytes than an
# address space has.
@pytest.mark.parametrize("place, error", [
    (lambda: host.place("GM15_PARAMETERS", n=2, nset=2**61), MemoryError),
    (lambda: host.place("GM15_PARAMETERS", n=3037000500), MemoryError),
    (lambda: host.place("GM15_PARAMETERS", n=2**31), MemoryError),
    (lambda: host.place("GM15_PARAMETERS", n=-1), ValueError),
    (lambda: host.place("GM15_PARAMETERS", n=2, nset=2**64), ValueError),
    (lambda: host.place_slot(481, 2**61 + 1024), MemoryError),
    (lambda: host.place_slot(481, -1), ValueError),
    (lambda: host.place_slot(481, 2**64), ValueError),
    (lambda: host.allocate(2**62), MemoryError),
    (lambda: host.allocate(-1), ValueError),
], ids=["pairs x 2^61 sets", "3037000500 components", "2^31 components", "n -1", "nset 2^64",
        "slot 2^61 cells", "slot -1 cells", "slot 2^64 cells", "allocate 2^62", "allocate -1"])
def test_an_array_no_host_can_hold_is_refused_and_nothing_is_placed(place, error):
    host.reset()
    host.set_components([(f"C{k}", "") for k in range(64)])
    with pytest.raises(error, match="^vorax: "):
        place()
    assert host.area("HOST_PLOC")[480] == 0
    with pytest.raises(ValueError, match="none is placed"):
        host.call("VORAX_GM15")


def in_a_child(code):
    """What a fresh interpreter running `code` prints, and how it ends: a crash ends only it."""
    r = subprocess.run([sys.executable, "-c", textwrap.dedent(code)], capture_output=True,
                       text=True)
    return r.returncode, r.stdout + r.stderr


# The NRTL parameters placed for 2 components and one data set, 32 cells, and the routine called
# with data sets whose arrays would not fit in 64 bits (32 x 2^59 = 2^64 cells, 32 x 2^61 = 2^66)
# or with counts that cannot be.
@pytest.mark.parametrize("nset", [2**59, 2**61, -1, 2**64])
def test_a_call_is_refused_on_arrays_smaller_than_its_table_whatever_the_counts(nset):
    status, out = in_a_child(f"""
        from vorax import host
        host.reset()
        host.set_components([("A", ""), ("B", "")])
        p = host.place("GM15_PARAMETERS", n=2)
        try:
            host.call("VORAX_GM15", nset={nset})
        except ValueError as e:
            print("ValueError:", e)
    """)
    assert status == 0, out
    assert out.startswith("ValueError: vorax: "), out
    if 0 < nset < 2**63:
        assert "VORAX_GM15 reads HOST_PLOC slot 481 (NRTL parameters)" in out
        assert f"for 2 components and {nset} data sets" in out


def described(obj):
    """What a bound function's docstring says past the signature pybind11 puts on its first
    line, or a property's docstring (which has none)."""
    if isinstance(obj, property):
        return (obj.__doc__ or "").strip()
    return (obj.__doc__ or "").partition("\n")[2].strip()


def test_every_bound_function_says_what_it_does():
    # vorax.host is used directly, without the package's Python around it: its functions carry
    # their own documentation, and so does everything else the extension binds.
    public = lambda names: [n for n in names if not n.startswith("_")]
    functions = {f"host.{n}": getattr(host, n) for n in public(dir(host))}
    assert "host.call" in functions and "host.pair_element" in functions
    functions.update({f"_vorax.{n}": getattr(vorax._vorax, n) for n in public(dir(vorax._vorax))
                      if callable(getattr(vorax._vorax, n))
                      and not isinstance(getattr(vorax._vorax, n), type)})
    for cls in (vorax._vorax.Loaded, vorax._vorax.Run):
        assert cls.__doc__
        functions.update({f"{cls.__name__}.{n}": v for n, v in vars(cls).items()
                          if not n.startswith("_")})
    undocumented = [name for name, f in functions.items() if not described(f)]
    assert undocumented == []


def test_every_public_name_of_the_package_says_what_it_is():
    missing = []
    for name in vorax.__all__:
        obj = getattr(vorax, name)
        if not (obj.__doc__ or "").strip():
            missing.append(name)
        if isinstance(obj, type):
            missing += [f"{name}.{n}" for n, v in vars(obj).items()
                        if not n.startswith("_") and not (getattr(v, "__func__", v).__doc__ or
                                                          "").strip()]
    assert missing == []

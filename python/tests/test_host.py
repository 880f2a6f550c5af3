"""The lower level: the reference host's areas and arrays as numpy views, a routine called by
name, the service calls and printed records read back."""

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

/*
 * Turns the "host" object of a problem file into the fields of a HostControls. Each key is looked
 * up on its own, so one that is absent or whose value is refused leaves its field as the caller
 * set it, and the keys after it are still read. Faults go to the Checker with the place of the
 * value, and nothing is returned, so a caller learns of them only there. The gate's answers take
 * several JSON shapes and have a helper of their own.
 */
#include "reading/host_controls.hpp"

#include <cstdint>
#include <limits>

namespace vorax::cli {

namespace {

// The gate's answers: one integer for every call, a list answered in order (then 1), or
// {"answers": [...], "thereafter": k}.
void readGate(Checker& c, const Json& v, const Place& at, HostControls& host) {
  // Shared by the bare list and the "answers" member. An element that is refused is not stored, so
  // later answers move up one place.
  auto list = [&](const Json& a, const Place& ap) {
    if (!expectArray(c, a, ap, "a list of gate answers")) return;
    for (std::size_t k = 0; k < a.size(); ++k) {
      if (auto x = integer(c, a[k], ap / k)) host.gateAnswers.push_back(*x);
    }
  };
  // A single number leaves gateAnswers as it is and sets only gateThereafter: 3 stores no listed
  // answer and 3 for the calls after the list.
  if (v.is_number()) {
    if (auto x = integer(c, v, at)) host.gateThereafter = *x;
  } else if (v.is_array()) {
    list(v, at);
  } else if (v.is_object()) {
    checkKeys(c, v, at, {"answers", "thereafter"});
    if (const Json* a = member(v, "answers")) list(*a, at / "answers");
    if (const Json* t = member(v, "thereafter")) {
      if (auto x = integer(c, *t, at / "thereafter")) host.gateThereafter = *x;
    }
  } else {
    c.error(at,
            "expected the gate's answers: an integer, a list of integers or an object with "
            "\"answers\" and \"thereafter\"; found " +
                describe(v));
  }
}

}  // namespace

void readHostControls(Checker& c, const Json& h, const Place& at, HostControls& host) {
  if (!expectObject(c, h, at, "the host's constants and controls")) return;
  checkKeys(c, h, at,
            withFreeText({"missing_value_marker", "symmetry_tolerance", "diagnostic_level",
                          "suppression_switch", "host_setting", "quote_character", "trace_unit",
                          "message_control_20", "gate_answers"}));
  if (const Json* v = member(h, "missing_value_marker")) {
    if (auto x = real(c, *v, at / "missing_value_marker", false, 0)) host.marker = *x;
  }
  if (const Json* v = member(h, "symmetry_tolerance")) {
    if (auto x = real(c, *v, at / "symmetry_tolerance", false, 0)) host.tolerance = *x;
  }
  if (const Json* v = member(h, "diagnostic_level")) {
    if (auto x = integer(c, *v, at / "diagnostic_level")) host.diagnosticLevel = *x;
  }
  if (const Json* v = member(h, "host_setting")) {
    if (auto x = integer(c, *v, at / "host_setting")) host.hostSetting = *x;
  }
  if (const Json* v = member(h, "suppression_switch")) {
    // A boolean is shorthand for two settings, true for 100 and false for 0; an integer is stored
    // as given.
    if (v->is_boolean()) {
      host.suppressionSwitch = v->get<bool>() ? 100 : 0;
    } else if (auto x = integer(c, *v, at / "suppression_switch")) {
      host.suppressionSwitch = *x;
    }
  }
  if (const Json* v = member(h, "message_control_20")) {
    if (auto x = integer(c, *v, at / "message_control_20")) host.messageControl20 = *x;
  }
  if (const Json* v = member(h, "quote_character")) {
    if (auto s = text(c, *v, at / "quote_character")) {
      // The size counts bytes and is tested first, so an empty string is never indexed and a
      // character of several UTF-8 bytes is refused. A blank (0x20) passes.
      if (s->size() != 1 || static_cast<unsigned char>((*s)[0]) < 0x20 ||
          static_cast<unsigned char>((*s)[0]) > 0x7e) {
        c.error(at / "quote_character",
                "expected one printable ASCII character, found " + describe(*v));
      } else {
        host.quote = (*s)[0];
      }
    }
  }
  if (const Json* v = member(h, "trace_unit")) {
    // The bounds are those of the 32-bit field, so the narrowing cast below keeps the value.
    if (auto x = integer(c, *v, at / "trace_unit", std::numeric_limits<std::int32_t>::min(),
                         std::numeric_limits<std::int32_t>::max())) {
      host.traceUnit = static_cast<std::int32_t>(*x);
    }
  }
  if (const Json* v = member(h, "gate_answers")) readGate(c, *v, at / "gate_answers", host);
  freeTexts(c, h, at);
}

}  // namespace vorax::cli

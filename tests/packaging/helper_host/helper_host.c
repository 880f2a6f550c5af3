/*
 * A small C host that uses nothing but what the installed headers give: every slot, cell count,
 * shape, extent and cell number comes from vorax_layout.h, every array's size from
 * vorax_array_cells, every element from the helper of its shape, every address from
 * vorax_element_address and every slot value from vorax_slot_value. No layout number is written
 * here.
 *
 * It runs two set-ups and checks them against values worked out from the routines' formulas:
 *
 *   - NRTL (VORAX_GM15) on a zero-filled array that the host fills by the reference's rule for
 *     initial contents (0.3 in value 3 of every side not given), with the non-randomness factor
 *     of one pair given on its second side only: it is taken on both sides, with no warning;
 *   - the group sizes with alkyl-chain correction (VORAX_GM11PS) on the reference's worked case,
 *     with the group counts in a heap block outside HOST_WORK: one component of CH3 (count
 *     missing), CH2 (count 2) and OH (count 1), elements C3H8O, a chain of 2.
 */
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <vorax.h>

enum { kWorkCells = 1024 };

int64_t HOST_WORK[kWorkCells];
int64_t HOST_PLOC[VORAX_PLOC_SLOTS];
int64_t HOST_CLOC[VORAX_CLOC_SLOTS];
int64_t HOST_NCOMP[VORAX_NCOMP_GROUPS_CELL];
double HOST_RCON[VORAX_RCON_TOLERANCE_CELL];
int64_t HOST_ICON[VORAX_ICON_SUPPRESSION_CELL];
char HOST_MSGBUF[VORAX_MSGBUF_RECORDS * VORAX_MSGBUF_RECORD_LENGTH];
int64_t HOST_MSGCTL[VORAX_MSGCTL_GATE_CELL];
int64_t HOST_PRIV[VORAX_PRIV_TRACE_UNIT_BYTE / VORAX_CELL_BYTES + 1];

static int gate_calls = 0;

int64_t HOST_MSGCHECK(const char name[16], const int64_t* msg_class, const int64_t* msg_number,
                      const int64_t* level, const int64_t* setting, const int64_t* p6,
                      const int64_t* p7, const int64_t* p8) {
  (void)level, (void)setting, (void)p6, (void)p7, (void)p8;
  printf("  gate: %.16s class %lld number %lld\n", name, (long long)*msg_class,
         (long long)*msg_number);
  ++gate_calls;
  return 1;
}
void HOST_MSGPRINT(const int64_t* records) {
  int64_t r;
  for (r = 1; r <= *records; ++r) {
    printf("%.*s\n", VORAX_MSGBUF_RECORD_LENGTH,
           HOST_MSGBUF + (r - 1) * VORAX_MSGBUF_RECORD_LENGTH);
  }
}
void HOST_OPTGET(void* option_area, void* aux_area, int64_t* cloc) {
  (void)option_area, (void)aux_area, (void)cloc;
}
void HOST_OPTUSE(void* option_area, int64_t* flag_word) { (void)option_area, (void)flag_word; }
void HOST_PARFETCH(int64_t* dataset_cell, const char name[16], int64_t* ctl1, int64_t* ctl2,
                   int64_t* result_block, int64_t* ctl3, const int64_t* one, int64_t* ctl4) {
  (void)dataset_cell, (void)name, (void)ctl1, (void)ctl2, (void)result_block, (void)ctl3, (void)one,
      (void)ctl4;
}
void HOST_UNITWRITE(const int32_t* unit, const char* text, const int64_t* length) {
  (void)unit, (void)text, (void)length;
}

/* ---- Placing and reaching arrays ------------------------------------------------------------ */

static int64_t next_free_cell = 1;

/* Places array `a` in HOST_WORK, zero-filled, for n components, `groups` groups, nset data sets.
 * The cells are reached through vorax_element_address like any other array's. */
static void place_in_work(vorax_array a, int64_t n, int64_t groups, int64_t nset) {
  const int64_t cells = vorax_array_cells(a.shape, a.cells, n, groups, nset);
  if (next_free_cell + cells > kWorkCells + 1) {
    fprintf(stderr, "HOST_WORK is too small\n");
    exit(2);
  }
  HOST_PLOC[a.slot - 1] = vorax_slot_value(&HOST_WORK[next_free_cell - 1]);
  next_free_cell += cells;
}

/* Places array `a` in a zero-filled heap block of its own, far from HOST_WORK. */
static void* place_outside(vorax_array a, int64_t n, int64_t groups, int64_t nset) {
  const int64_t cells = vorax_array_cells(a.shape, a.cells, n, groups, nset);
  void* block = calloc((size_t)cells, VORAX_CELL_BYTES);
  if (block == NULL) exit(2);
  HOST_PLOC[a.slot - 1] = vorax_slot_value(block);
  return block;
}

static void set_real(vorax_array a, int64_t element, double x) {
  memcpy(vorax_element_address(HOST_PLOC[a.slot - 1], element), &x, sizeof x);
}
static double real_at(vorax_array a, int64_t element) {
  double x;
  memcpy(&x, vorax_element_address(HOST_PLOC[a.slot - 1], element), sizeof x);
  return x;
}

/* Component identifiers: the first characters of each text cell, blanks after them. */
static void set_identifiers(int64_t n) {
  const vorax_array ids = VORAX_ARRAY(CLOC_IDENTIFIERS);
  int64_t i, c;
  HOST_CLOC[ids.slot - 1] = vorax_slot_value(&HOST_WORK[next_free_cell - 1]);
  next_free_cell += vorax_array_cells(ids.shape, ids.cells, n, 0, 1);
  for (i = 1; i <= n; ++i) {
    for (c = 1; c <= ids.cells; ++c) {
      char bytes[VORAX_CELL_BYTES];
      memset(bytes, ' ', sizeof bytes);
      if (c == 1) bytes[0] = (char)('A' + i - 1);
      memcpy(vorax_element_address(HOST_CLOC[ids.slot - 1],
                                   vorax_component_once_element(ids.cells, c, i)),
             bytes, sizeof bytes);
    }
  }
}

/* ---- Checks --------------------------------------------------------------------------------- */

static int failures = 0;

static void expect(const char* what, double got, double want) {
  if (memcmp(&got, &want, sizeof got) != 0) {
    printf("MISMATCH %s: got %.17g, want %.17g\n", what, got, want);
    ++failures;
  }
}

/* ---- NRTL: the initial contents of a zero-filled array ------------------------------------- */

static void run_nrtl(void) {
  const int64_t n = 2, nset = 1;
  const vorax_array nrtl = VORAX_ARRAY(GM15_PARAMETERS);
  const int64_t alpha = 3; /* value 3 of the pair vector: the non-randomness factor */
  int64_t i, j;
  HOST_NCOMP[VORAX_NCOMP_COMPONENTS_CELL - 1] = n;
  place_in_work(nrtl, n, 0, nset);
  /* The rule for what was not given: 0.3 in value 3 of every side, 0 elsewhere (as placed). */
  for (i = 1; i <= n; ++i)
    for (j = 1; j <= n; ++j)
      if (i != j) set_real(nrtl, vorax_pair_element(nrtl.cells, n, alpha, i, j, 1), 0.3);
  /* Given: alpha of pair (2, 1) only. */
  set_real(nrtl, vorax_pair_element(nrtl.cells, n, alpha, 2, 1, 1), 0.2937);

  VORAX_GM15(&nset);

  expect("NRTL alpha (1, 2)", real_at(nrtl, vorax_pair_element(nrtl.cells, n, alpha, 1, 2, 1)),
         0.2937);
  expect("NRTL alpha (2, 1)", real_at(nrtl, vorax_pair_element(nrtl.cells, n, alpha, 2, 1, 1)),
         0.2937);
  expect("NRTL value 4 (1, 2)",
         real_at(nrtl, vorax_pair_element(nrtl.cells, n, alpha + 1, 1, 2, 1)), 0);
  if (gate_calls != 0) {
    printf("MISMATCH: the NRTL set-up asked the gate %d times, want none\n", gate_calls);
    ++failures;
  }
}

/* ---- Group sizes: the worked case, counts outside HOST_WORK --------------------------------- */

static void run_group_sizes(void) {
  const int64_t n = 1, groups = 3, nset = 1, component = 1;
  const int64_t ch3 = 1, ch2 = 2, oh = 3;
  const double marker = HOST_RCON[VORAX_RCON_MARKER_CELL - 1];
  const vorax_array R = VORAX_ARRAY(GM11PS_GROUP_VOLUME);
  const vorax_array Q = VORAX_ARRAY(GM11PS_GROUP_SURFACE);
  const vorax_array N = VORAX_ARRAY(GM11PS_COUNTS);
  const vorax_array X = VORAX_ARRAY(GM11PS_FRACTIONS);
  const vorax_array Z = VORAX_ARRAY(GM11PS_ATOMIC_NUMBERS);
  const vorax_array A = VORAX_ARRAY(GM11PS_ATOM_COUNTS);
  const vorax_array r = VORAX_ARRAY(GM11PS_VOLUME);
  const vorax_array q = VORAX_ARRAY(GM11PS_SURFACE);
  const vorax_array T = VORAX_ARRAY(GM11PS_TOTAL_COUNT);
  const vorax_array K = VORAX_ARRAY(GM11PS_CONSTANT);
  const vorax_array l = VORAX_ARRAY(GM11PS_L);
  const vorax_array in_work[] = {R, Q, X, Z, A, r, q, T, K, l};
  /* CH3, CH2, OH: published volumes and surfaces; the CH3 count is missing. */
  const double volumes[] = {0.9011, 0.6744, 1.0}, surfaces[] = {0.848, 0.540, 1.2};
  const double counts[] = {marker, 2, 1};
  /* C3H8O: (atomic number, atoms); the list ends at the zero that follows (as placed). */
  const double elements[][2] = {{6, 3}, {1, 8}, {8, 1}};
  void* outside;
  size_t a;
  int64_t k, e;
  double rv, qv, lv;

  HOST_NCOMP[VORAX_NCOMP_COMPONENTS_CELL - 1] = n;
  HOST_NCOMP[VORAX_NCOMP_GROUPS_CELL - 1] = groups;
  for (a = 0; a < sizeof in_work / sizeof in_work[0]; ++a)
    place_in_work(in_work[a], n, groups, nset);
  outside = place_outside(N, n, groups, nset);
  for (k = 1; k <= groups; ++k) {
    set_real(R, vorax_group_element(R.cells, groups, 1, k, 1), volumes[k - 1]);
    set_real(Q, vorax_group_element(Q.cells, groups, 1, k, 1), surfaces[k - 1]);
    set_real(N, vorax_component_group_element(N.cells, n, groups, 1, k, component, 1),
             counts[k - 1]);
  }
  for (e = 1; e <= 3; ++e) {
    set_real(Z, vorax_component_element(Z.cells, n, e, component, 1), elements[e - 1][0]);
    set_real(A, vorax_component_element(A.cells, n, e, component, 1), elements[e - 1][1]);
  }

  VORAX_GM11PS(&nset);

  /* Alkyl count 2 (the missing CH3 count is cleared before it is tested), D = 0, chain of 2,
   * chain factor c = 1.0011505911238001: r = 0.6744 c 2 + 1, q = 0.540 c 2 + 1.2. */
  rv = real_at(r, vorax_component_element(r.cells, n, 1, component, 1));
  qv = real_at(q, vorax_component_element(q.cells, n, 1, component, 1));
  expect("r", rv, 2.3503519173077816);
  expect("q", qv, 2.281242638413704);
  expect("T", real_at(T, vorax_component_element(T.cells, n, 1, component, 1)), 3);
  lv = (rv - qv) * 5 + 1 - rv;
  expect("l", real_at(l, vorax_component_element(l.cells, n, 1, component, 1)), lv);
  expect("K", real_at(K, vorax_component_element(K.cells, n, 1, component, 1)),
         lv + log(rv) + 5 * qv * log(qv / rv));
  /* Read back from the heap block: the missing count was overwritten with 0. */
  expect("CH3 count",
         real_at(N, vorax_component_group_element(N.cells, n, groups, 1, ch3, component, 1)), 0);
  expect("CH2 count",
         real_at(N, vorax_component_group_element(N.cells, n, groups, 1, ch2, component, 1)), 2);
  expect("CH3 fraction",
         real_at(X, vorax_component_group_element(X.cells, n, groups, 1, ch3, component, 1)), 0);
  expect("CH2 fraction",
         real_at(X, vorax_component_group_element(X.cells, n, groups, 1, ch2, component, 1)),
         2 * (1.0 / 3));
  expect("OH fraction",
         real_at(X, vorax_component_group_element(X.cells, n, groups, 1, oh, component, 1)),
         1.0 / 3);
  free(outside);
}

int main(void) {
  HOST_RCON[VORAX_RCON_MARKER_CELL - 1] = 1e35;
  HOST_RCON[VORAX_RCON_TOLERANCE_CELL - 1] = 1e-3;
  HOST_MSGCTL[VORAX_MSGCTL_QUOTE_CELL - 1] = '"';
  memset(HOST_MSGBUF, ' ', sizeof HOST_MSGBUF);
  set_identifiers(2);
  run_nrtl();
  run_group_sizes();
  if (failures != 0) {
    printf("%d mismatches\n", failures);
    return 1;
  }
  printf("all results as expected\n");
  return 0;
}

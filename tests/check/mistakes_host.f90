!> A Fortran 2008 host written from the host reference's "Fortran hosts" section alone, for the
!> checking layer's tests:
!>
!>   mistakes_host_fortran CASE
!>
!> "none" is a correct host: NRTL in an allocatable outside HOST_WORK, UNIQUAC with q' completed
!> from q, Wilson, and the water pairs with the trace on a unit the host opens; it checks every
!> result against values worked out from the routines' rules and stops with a non-zero status on
!> any difference. Every other case makes one documented mistake (cases.txt): the same
!> two-component problems as mistakes_host.c, so the layer must report the same lines.
!>
!> The areas are module variables bound to the C names (the reference shows common blocks too);
!> cells are reached through vorax_element_address and moved with transfer.
module check_host_areas
  use, intrinsic :: iso_c_binding, only: c_char, c_double, c_int32_t, c_int64_t
  use vorax, only: vorax_ploc_slots, vorax_cloc_slots, vorax_ncomp_cells, vorax_rcon_cells, &
                   vorax_icon_cells, vorax_msgctl_cells, vorax_priv_words, &
                   vorax_message_records, vorax_record_length
  implicit none
  public

  integer(c_int64_t), parameter :: work_cells = 4096
  integer(c_int64_t), bind(C, name="HOST_WORK"), target :: work(work_cells)
  integer(c_int64_t), bind(C, name="HOST_PLOC") :: ploc(vorax_ploc_slots)
  integer(c_int64_t), bind(C, name="HOST_CLOC") :: cloc(vorax_cloc_slots)
  integer(c_int64_t), bind(C, name="HOST_NCOMP") :: ncomp(vorax_ncomp_cells)
  real(c_double), bind(C, name="HOST_RCON") :: rcon(vorax_rcon_cells)
  integer(c_int64_t), bind(C, name="HOST_ICON") :: icon(vorax_icon_cells)
  character(kind=c_char), bind(C, name="HOST_MSGBUF") :: &
    msgbuf(vorax_message_records * vorax_record_length)
  integer(c_int64_t), bind(C, name="HOST_MSGCTL") :: msgctl(vorax_msgctl_cells)
  integer(c_int32_t), bind(C, name="HOST_PRIV") :: priv(vorax_priv_words)
end module check_host_areas

!> The services. The gate's behaviour is the case's.
module check_host_services
  use, intrinsic :: iso_c_binding, only: c_char, c_int32_t, c_int64_t
  use vorax, only: vorax_gm20i
  implicit none
  private
  public :: host_msgcheck, host_msgprint, host_optget, host_optuse, host_parfetch, host_unitwrite

  logical, public :: gate_calls_routine = .false.
  integer, public :: gate_count = 0
  character(len=16), public :: last_gate_name = ""
  integer, public :: trace_count = 0
  character(len=93), public :: trace_lines(4)

contains

  function host_msgcheck(name, msg_class, msg_number, level, setting, p6, p7, p8) &
      result(answer) bind(C, name="HOST_MSGCHECK")
    character(kind=c_char), intent(in) :: name(16)
    integer(c_int64_t), intent(in) :: msg_class, msg_number, level, setting, p6, p7, p8
    integer(c_int64_t) :: answer
    integer(c_int64_t), parameter :: one = 1
    gate_count = gate_count + 1
    last_gate_name = transfer(name, last_gate_name)  ! 16 characters, blank-filled
    if (gate_calls_routine) call vorax_gm20i(one)  ! the mistake: a service that enters the library
    answer = 0
  end function host_msgcheck

  subroutine host_msgprint(records) bind(C, name="HOST_MSGPRINT")
    integer(c_int64_t), intent(in) :: records
  end subroutine host_msgprint

  subroutine host_optget(option_area, aux_area, cloc) bind(C, name="HOST_OPTGET")
    integer(c_int64_t), intent(inout) :: option_area(6), aux_area(2), cloc(*)
  end subroutine host_optget

  subroutine host_optuse(option_area, flag_word) bind(C, name="HOST_OPTUSE")
    integer(c_int64_t), intent(inout) :: option_area(6), flag_word
  end subroutine host_optuse

  subroutine host_parfetch(dataset_cell, name, ctl1, ctl2, result_block, ctl3, one, ctl4) &
      bind(C, name="HOST_PARFETCH")
    integer(c_int64_t), intent(inout) :: dataset_cell, ctl1, ctl2, result_block(10), ctl3, ctl4
    character(kind=c_char), intent(in) :: name(16)
    integer(c_int64_t), intent(in) :: one
    result_block(3) = 0
  end subroutine host_parfetch

  !> One trace line of `length` characters: kept for the checks, and written to the unit.
  subroutine host_unitwrite(unit, text, length) bind(C, name="HOST_UNITWRITE")
    integer(c_int32_t), intent(in) :: unit
    character(kind=c_char), intent(in) :: text(*)
    integer(c_int64_t), intent(in) :: length
    character(len=length) :: line
    line = transfer(text(1:length), line)
    trace_count = trace_count + 1
    if (trace_count <= size(trace_lines)) trace_lines(trace_count) = line
    write (unit, '(A)') line
  end subroutine host_unitwrite

end module check_host_services

program mistakes_host
  use, intrinsic :: iso_c_binding, only: c_double, c_f_pointer, c_int32_t, c_int64_t, c_loc, &
                                         c_null_char
  use, intrinsic :: iso_fortran_env, only: error_unit, output_unit
  use vorax
  use vorax_layout
  use check_host_areas
  use check_host_services
  implicit none

  integer(c_int64_t), parameter :: n = 2, one = 1
  real(c_double), parameter :: marker = 1.0e35_c_double
  integer(c_int64_t) :: next_free_cell = 1
  real(c_double), allocatable, target :: nrtl(:)  ! the NRTL array, outside HOST_WORK
  real(c_double) :: tau(8 * n * n)
  character(len=40) :: case_name
  integer :: failures = 0

  call get_command_argument(1, case_name)
  call set_up()
  select case (trim(case_name))
  case ("none")
    call correct_host()
  case ("nrtl_zero_filled")  ! every factor not given left at 0 instead of 0.3
    call set_identifiers(.false.)
    call place_nrtl(0.0_c_double)
    call vorax_gm15(one)
  case ("uniquac_qprime_zero")
    call set_identifiers(.false.)
    call place_uniquac(0.0_c_double)
    call vorax_gm07(one)
  case ("slot_zero_overlap")  ! the Wilson parameters at cell 1, the flags' slot never set
    call place(VORAX_GM03I_PARAMETERS)
    call set_identifiers(.false.)
    call place(VORAX_GM03I_ORDERS)
    call set_pair(VORAX_GM03I_PARAMETERS, 1_c_int64_t, 1_c_int64_t, 2_c_int64_t, 0.5_c_double)
    call vorax_gm03i(one)
  case ("negative_n")
    call set_identifiers(.false.)
    call place_nrtl(0.3_c_double)
    ncomp(VORAX_NCOMP_COMPONENTS_CELL) = -3
    call vorax_gm15(one)
  case ("identifier_nul")  ! identifiers copied as C strings
    call set_identifiers(.true.)
    call place_nrtl(0.3_c_double)
    call vorax_gm15(one)
  case ("quote_unset")
    call set_identifiers(.false.)
    call place_nrtl(0.3_c_double)
    msgctl(VORAX_MSGCTL_QUOTE_CELL) = 0
    call vorax_gm15(one)
  case ("trace_unit_unset")
    call place_water_pairs()
    priv = 0
    call vorax_agtauij(n, tau)
  case ("gate_calls_routine")  ! an alpha conflict: the gate is asked, and enters the library
    call set_identifiers(.false.)
    call place_nrtl(0.5_c_double)
    call place(VORAX_GM20I_PARAMETERS)
    gate_calls_routine = .true.
    call vorax_gm15(one)
  case default
    write (error_unit, '(2A)') "unknown case ", trim(case_name)
    error stop 2
  end select
  if (failures /= 0) then
    write (output_unit, '(I0, A)') failures, " mismatches"
    error stop 1
  end if

contains

  ! ---- The host's areas ------------------------------------------------------------------------

  subroutine set_up()
    character(len=8) :: quote
    ncomp(VORAX_NCOMP_COMPONENTS_CELL) = n
    rcon(VORAX_RCON_MARKER_CELL) = marker
    rcon(VORAX_RCON_TOLERANCE_CELL) = 1.0e-6_c_double
    icon(VORAX_ICON_LEVEL_CELL) = 1
    msgbuf = " "
    quote = '"'  ! the quote character in the first byte, blanks after it
    msgctl(VORAX_MSGCTL_QUOTE_CELL) = transfer(quote, 0_c_int64_t)
    priv(vorax_trace_unit_word) = int(output_unit, c_int32_t)
  end subroutine set_up

  !> Reserves `cells` cells of work, all 0, and returns the slot value for them.
  function reserve(cells) result(slot_value)
    integer(c_int64_t), intent(in) :: cells
    integer(c_int64_t) :: slot_value
    if (next_free_cell + cells > work_cells + 1) error stop "work is too small"
    slot_value = next_free_cell - 1
    work(next_free_cell:next_free_cell + cells - 1) = 0
    next_free_cell = next_free_cell + cells
  end function reserve

  !> Places array `a` for this problem (one data set, no groups) in work.
  subroutine place(a)
    type(vorax_array), intent(in) :: a
    ploc(a%slot) = reserve(vorax_array_cells(a%shape, a%cells, n, 0_c_int64_t, one))
  end subroutine place

  !> Element k of the array of slot value `slot_value`, wherever it lies, as an integer cell.
  function cell(slot_value, k) result(p)
    integer(c_int64_t), intent(in) :: slot_value, k
    integer(c_int64_t), pointer :: p
    call c_f_pointer(vorax_element_address(c_loc(work), slot_value, k), p)
  end function cell

  subroutine set_real(a, k, x)
    type(vorax_array), intent(in) :: a
    integer(c_int64_t), intent(in) :: k
    real(c_double), intent(in) :: x
    integer(c_int64_t), pointer :: p
    p => cell(ploc(a%slot), k)
    p = transfer(x, p)
  end subroutine set_real

  function real_at(a, k) result(x)
    type(vorax_array), intent(in) :: a
    integer(c_int64_t), intent(in) :: k
    real(c_double) :: x
    x = transfer(cell(ploc(a%slot), k), x)
  end function real_at

  subroutine set_pair(a, v, i, j, x)
    type(vorax_array), intent(in) :: a
    integer(c_int64_t), intent(in) :: v, i, j
    real(c_double), intent(in) :: x
    call set_real(a, vorax_pair_element(a%cells, n, v, i, j, one), x)
  end subroutine set_pair

  function pair_value(a, v, i, j) result(x)
    type(vorax_array), intent(in) :: a
    integer(c_int64_t), intent(in) :: v, i, j
    real(c_double) :: x
    x = real_at(a, vorax_pair_element(a%cells, n, v, i, j, one))
  end function pair_value

  function component_value(a, i) result(x)
    type(vorax_array), intent(in) :: a
    integer(c_int64_t), intent(in) :: i
    real(c_double) :: x
    x = real_at(a, vorax_component_element(a%cells, n, 1_c_int64_t, i, one))
  end function component_value

  subroutine set_component(a, i, x)
    type(vorax_array), intent(in) :: a
    integer(c_int64_t), intent(in) :: i
    real(c_double), intent(in) :: x
    call set_real(a, vorax_component_element(a%cells, n, 1_c_int64_t, i, one), x)
  end subroutine set_component

  !> Text of component i in the `cells` text cells of its entry: four characters from the first
  !> byte of each cell, blank-filled. With `terminated` the text ends in NUL characters instead
  !> of blanks, as a C string copied whole would (the mistake of identifier_nul).
  subroutine put_text(slot_value, cells, i, text, terminated)
    integer(c_int64_t), intent(in) :: slot_value, cells, i
    character(len=*), intent(in) :: text
    logical, intent(in) :: terminated
    character(len=4 * cells) :: padded
    character(len=8) :: bytes
    integer(c_int64_t) :: c
    integer(c_int64_t), pointer :: p
    padded = text
    if (terminated) padded(len(text) + 1:) = repeat(c_null_char, len(padded) - len(text))
    do c = 1, cells
      bytes = padded(4 * c - 3:4 * c)
      p => cell(slot_value, vorax_component_once_element(cells, c, i))
      p = transfer(bytes, p)
    end do
  end subroutine put_text

  subroutine set_identifiers(terminated)
    logical, intent(in) :: terminated
    cloc(VORAX_CLOC_IDENTIFIERS%slot) = &
      reserve(vorax_array_cells(VORAX_CLOC_IDENTIFIERS%shape, VORAX_CLOC_IDENTIFIERS%cells, n, &
                                0_c_int64_t, one))
    call put_text(cloc(VORAX_CLOC_IDENTIFIERS%slot), VORAX_CLOC_IDENTIFIERS%cells, 1_c_int64_t, &
                  "WATER", terminated)
    call put_text(cloc(VORAX_CLOC_IDENTIFIERS%slot), VORAX_CLOC_IDENTIFIERS%cells, 2_c_int64_t, &
                  "ETHANOL", terminated)
  end subroutine set_identifiers

  ! ---- The problems ----------------------------------------------------------------------------

  !> NRTL in an allocatable of its own, outside work: alpha given on side (2, 1) only, side
  !> (1, 2) holding alpha12.
  subroutine place_nrtl(alpha12)
    real(c_double), intent(in) :: alpha12
    type(vorax_array), parameter :: a = VORAX_GM15_PARAMETERS
    allocate (nrtl(vorax_array_cells(a%shape, a%cells, n, 0_c_int64_t, one)))
    nrtl = 0
    ploc(a%slot) = vorax_slot_value(c_loc(work), c_loc(nrtl(1)))
    call set_pair(a, 3_c_int64_t, 1_c_int64_t, 2_c_int64_t, alpha12)
    call set_pair(a, 3_c_int64_t, 2_c_int64_t, 1_c_int64_t, 0.2937_c_double)
  end subroutine place_nrtl

  !> UNIQUAC: r and q given, q' missing for component 1 (the marker) unless q_prime_1 says
  !> otherwise, given for component 2; pair (1, 2) with a = 1.5.
  subroutine place_uniquac(q_prime_1)
    real(c_double), intent(in) :: q_prime_1
    call place(VORAX_GM07_VOLUME)
    call place(VORAX_GM07_SURFACE)
    call place(VORAX_GM07_INTERACTION_SURFACE)
    call place(VORAX_GM07_L)
    call place(VORAX_GM07_CONSTANT)
    call place(VORAX_GM07_PARAMETERS)
    call place(VORAX_GM07_ORDERS)
    call place(VORAX_GM07_FLAGS)
    call set_component(VORAX_GM07_VOLUME, 1_c_int64_t, 0.92_c_double)
    call set_component(VORAX_GM07_VOLUME, 2_c_int64_t, 2.1055_c_double)
    call set_component(VORAX_GM07_SURFACE, 1_c_int64_t, 1.4_c_double)
    call set_component(VORAX_GM07_SURFACE, 2_c_int64_t, 1.972_c_double)
    call set_component(VORAX_GM07_INTERACTION_SURFACE, 1_c_int64_t, q_prime_1)
    call set_component(VORAX_GM07_INTERACTION_SURFACE, 2_c_int64_t, 0.92_c_double)
    call set_pair(VORAX_GM07_PARAMETERS, 1_c_int64_t, 1_c_int64_t, 2_c_int64_t, 1.5_c_double)
  end subroutine place_uniquac

  !> Water pairs: the formulas of water and ethanol, ethanol's selector in [200, 300), the
  !> diagnostic level above 7 for the trace.
  subroutine place_water_pairs()
    type(vorax_array), parameter :: f = VORAX_CLOC_FORMULAS
    cloc(f%slot) = reserve(vorax_array_cells(f%shape, f%cells, n, 0_c_int64_t, one))
    call put_text(cloc(f%slot), f%cells, 1_c_int64_t, "H2O", .false.)
    call put_text(cloc(f%slot), f%cells, 2_c_int64_t, "C2H6O", .false.)
    call place(VORAX_AGTAUIJ_SELECTOR)
    call set_component(VORAX_AGTAUIJ_SELECTOR, 2_c_int64_t, 250.0_c_double)
    icon(VORAX_ICON_LEVEL_CELL) = 8
    tau = 0
  end subroutine place_water_pairs

  !> The correct host, every result checked against the routines' rules.
  subroutine correct_host()
    integer :: trace_unit
    integer(c_int64_t) :: i, j
    real(c_double) :: r, q, l
    call set_identifiers(.false.)

    ! NRTL: side (1, 2) not given (0.3) takes side (2, 1)'s 0.2937, silently; value 4 stays 0.
    call place_nrtl(0.3_c_double)
    call vorax_gm15(one)
    call expect("NRTL alpha (1, 2)", pair_value(VORAX_GM15_PARAMETERS, 3_c_int64_t, 1_c_int64_t, &
                2_c_int64_t), 0.2937_c_double)
    call expect("NRTL alpha (2, 1)", pair_value(VORAX_GM15_PARAMETERS, 3_c_int64_t, 2_c_int64_t, &
                1_c_int64_t), 0.2937_c_double)
    call expect("NRTL value 4 (1, 2)", pair_value(VORAX_GM15_PARAMETERS, 4_c_int64_t, &
                1_c_int64_t, 2_c_int64_t), 0.0_c_double)

    ! UNIQUAC: q' of component 1 completed from q (1.4); l = (1 - r) + (r - q) 5 and
    ! constant = ((l + q') + ln r) + (5 q)(ln q - ln r); the order of (1, 2) is 1 (a only), of
    ! (2, 1) 0; component j's flag is 1 when every pair (i, j) has order 0.
    call place_uniquac(marker)
    call vorax_gm07(one)
    call expect("UNIQUAC q' 1", component_value(VORAX_GM07_INTERACTION_SURFACE, 1_c_int64_t), &
                1.4_c_double)
    call expect("UNIQUAC q' 2", component_value(VORAX_GM07_INTERACTION_SURFACE, 2_c_int64_t), &
                0.92_c_double)
    r = 0.92_c_double
    q = 1.4_c_double
    l = (1 - r) + (r - q) * 5
    call expect("UNIQUAC l 1", component_value(VORAX_GM07_L, 1_c_int64_t), l)
    call expect_near("UNIQUAC constant 1", component_value(VORAX_GM07_CONSTANT, 1_c_int64_t), &
                     ((l + q) + log(r)) + (5 * q) * (log(q) - log(r)))
    call expect("UNIQUAC order (1, 2)", pair_value(VORAX_GM07_ORDERS, 1_c_int64_t, 1_c_int64_t, &
                2_c_int64_t), 1.0_c_double)
    call expect("UNIQUAC order (2, 1)", pair_value(VORAX_GM07_ORDERS, 1_c_int64_t, 2_c_int64_t, &
                1_c_int64_t), 0.0_c_double)
    call expect("UNIQUAC flag 1", component_value(VORAX_GM07_FLAGS, 1_c_int64_t), 1.0_c_double)
    call expect("UNIQUAC flag 2", component_value(VORAX_GM07_FLAGS, 2_c_int64_t), 0.0_c_double)

    ! Wilson: pair (1, 2) with a = 0.5 (order 1), |ln A| = 0.5 at both checks: no warning.
    call place(VORAX_GM03I_PARAMETERS)
    call place(VORAX_GM03I_ORDERS)
    call place(VORAX_GM03I_FLAGS)
    do i = 1, n
      do j = 1, n
        call set_pair(VORAX_GM03I_PARAMETERS, 5_c_int64_t, i, j, 300.0_c_double)
        call set_pair(VORAX_GM03I_PARAMETERS, 6_c_int64_t, i, j, 400.0_c_double)
      end do
    end do
    call set_pair(VORAX_GM03I_PARAMETERS, 1_c_int64_t, 1_c_int64_t, 2_c_int64_t, 0.5_c_double)
    call vorax_gm03i(one)
    call expect("Wilson order (1, 2)", pair_value(VORAX_GM03I_ORDERS, 1_c_int64_t, 1_c_int64_t, &
                2_c_int64_t), 1.0_c_double)
    call expect("Wilson flag 1", component_value(VORAX_GM03I_FLAGS, 1_c_int64_t), 0.0_c_double)
    call expect("Wilson flag 2", component_value(VORAX_GM03I_FLAGS, 2_c_int64_t), 1.0_c_double)
    if (gate_count /= 0) call mismatch("the gate was called")

    ! Water pairs: ethanol takes the defaults with water; two trace lines to a unit this host
    ! opens and names in HOST_PRIV.
    call place_water_pairs()
    open (newunit=trace_unit, status="scratch", action="write", form="formatted")
    priv(vorax_trace_unit_word) = int(trace_unit, c_int32_t)
    call vorax_agtauij(n, tau)
    close (trace_unit)
    call expect("tau value 1 (1, 2)", tau(vorax_pair_element(VORAX_AGTAUIJ_TAU%cells, n, &
                1_c_int64_t, 1_c_int64_t, 2_c_int64_t, one)), 12.02517498_c_double)
    call expect("tau value 1 (2, 1)", tau(vorax_pair_element(VORAX_AGTAUIJ_TAU%cells, n, &
                1_c_int64_t, 2_c_int64_t, 1_c_int64_t, one)), 6.219523126_c_double)
    call expect("tau value 3 (2, 1)", tau(vorax_pair_element(VORAX_AGTAUIJ_TAU%cells, n, &
                3_c_int64_t, 2_c_int64_t, 1_c_int64_t, one)), 0.2_c_double)
    if (trace_count /= 2) call mismatch("number of trace lines")
    if (trace_lines(1) /= "      TAUIJ FOR (H2O         ,C2H6O       ):  12.0252  0.0000  0.2000" &
                          // "  0.0000  0.0000  0.0000") call mismatch("trace line 1")
    if (trace_lines(2) /= "      TAUIJ FOR (C2H6O       ,H2O         ):   6.2195  0.0000  0.2000" &
                          // "  0.0000  0.0000  0.0000") call mismatch("trace line 2")
  end subroutine correct_host

  ! ---- Checks ----------------------------------------------------------------------------------

  subroutine mismatch(what)
    character(len=*), intent(in) :: what
    write (output_unit, '(2A)') "MISMATCH ", what
    failures = failures + 1
  end subroutine mismatch

  !> The same 64-bit pattern.
  subroutine expect(what, got, want)
    character(len=*), intent(in) :: what
    real(c_double), intent(in) :: got, want
    if (transfer(got, 0_c_int64_t) /= transfer(want, 0_c_int64_t)) call mismatch(what)
  end subroutine expect

  !> Within 1e-12 relative: through the C library's logarithm.
  subroutine expect_near(what, got, want)
    character(len=*), intent(in) :: what
    real(c_double), intent(in) :: got, want
    if (.not. abs(got - want) <= 1.0e-12_c_double * abs(want)) call mismatch(what)
  end subroutine expect_near

end program mistakes_host

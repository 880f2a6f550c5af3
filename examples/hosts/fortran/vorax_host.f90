!> A vorax host in Fortran 2008.
!>
!> Its data areas are common blocks bound to the C names (host_areas.f90), its services are
!> Fortran procedures bound to the C names (host_services.f90), and the routines are called
!> through the interfaces of the module vorax; every array is placed at the slot the module
!> vorax_layout names, sized and indexed by its functions, and reached at the address its
!> vorax_element_address forms (the group counts lie outside work, in memory of their own). On
!> a small three-component problem (water, ethanol, carbon dioxide) it runs
!>
!>   VORAX_GM15     NRTL: values 3 and 4 of every pair made symmetric, NRTL/3 and NRTL/4 warnings
!>   VORAX_GM07     UNIQUAC: q', l, the component constant, orders, flags, all-zero warning
!>   VORAX_GM11PS   UNIFAC-type group sizes with the alkyl-chain correction
!>   VORAX_AGTAUIJ  water pair defaults and the "TAUIJ FOR (" trace, written to a Fortran unit
!>
!> and checks every result against values worked out by hand from the models' formulas, and
!> every warning record and trace line character for character. It stops with a non-zero exit
!> status on any difference.
program vorax_host
  use, intrinsic :: iso_c_binding, only: c_double, c_int64_t
  use, intrinsic :: iso_fortran_env, only: output_unit
  use vorax
  use vorax_layout
  use host_areas
  use host_services
  implicit none

  integer(c_int64_t), parameter :: n = 3
  real(c_double), parameter :: marker = 1.0e35_c_double
  real(c_double), parameter :: canary = -7.0_c_double  !< in cells a routine must not write
  integer(c_int64_t), parameter :: host_setting = 5
  integer(c_int64_t), parameter :: level = 8  !< diagnostic level: above 7, so the trace runs
  integer :: failures = 0

  ! The slots of the arrays this host places, by their names in the module vorax_layout.
  integer, parameter :: slot_nrtl           = VORAX_GM15_PARAMETERS_SLOT
  integer, parameter :: slot_r              = VORAX_GM07_VOLUME_SLOT
  integer, parameter :: slot_q              = VORAX_GM07_SURFACE_SLOT
  integer, parameter :: slot_q_prime        = VORAX_GM07_INTERACTION_SURFACE_SLOT
  integer, parameter :: slot_l              = VORAX_GM07_L_SLOT
  integer, parameter :: slot_constant       = VORAX_GM07_CONSTANT_SLOT
  integer, parameter :: slot_uniquac        = VORAX_GM07_PARAMETERS_SLOT
  integer, parameter :: slot_orders         = VORAX_GM07_ORDERS_SLOT
  integer, parameter :: slot_flags          = VORAX_GM07_FLAGS_SLOT
  integer, parameter :: slot_group_surface  = VORAX_GM11PS_GROUP_SURFACE_SLOT
  integer, parameter :: slot_surface        = VORAX_GM11PS_SURFACE_SLOT
  integer, parameter :: slot_group_volume   = VORAX_GM11PS_GROUP_VOLUME_SLOT
  integer, parameter :: slot_volume         = VORAX_GM11PS_VOLUME_SLOT
  integer, parameter :: slot_total          = VORAX_GM11PS_TOTAL_COUNT_SLOT
  integer, parameter :: slot_fractions      = VORAX_GM11PS_FRACTIONS_SLOT
  integer, parameter :: slot_counts         = VORAX_GM11PS_COUNTS_SLOT
  integer, parameter :: slot_k              = VORAX_GM11PS_CONSTANT_SLOT
  integer, parameter :: slot_gm11_l         = VORAX_GM11PS_L_SLOT
  integer, parameter :: slot_atomic_numbers = VORAX_GM11PS_ATOMIC_NUMBERS_SLOT
  integer, parameter :: slot_atom_counts    = VORAX_GM11PS_ATOM_COUNTS_SLOT
  integer, parameter :: slot_selector       = VORAX_AGTAUIJ_SELECTOR_SLOT

  call check_service_interfaces()
  call set_up_host()
  call run_nrtl()
  call run_uniquac()
  call run_group_sizes()
  call run_water_pairs()

  if (failures /= 0) then
    write (output_unit, '(I0, A)') failures, " mismatches"
    error stop 1
  end if
  write (output_unit, '(A)') "all results as expected"

contains

  ! ---- The host ----------------------------------------------------------------------------------

  !> Each service implementation must have the interface the library calls it with: pointing
  !> a procedure pointer of the module's abstract interface at it only compiles if it does.
  subroutine check_service_interfaces()
    procedure(vorax_host_msgcheck), pointer :: gate
    procedure(vorax_host_msgprint), pointer :: printer
    procedure(vorax_host_optget), pointer :: optget
    procedure(vorax_host_optuse), pointer :: optuse
    procedure(vorax_host_parfetch), pointer :: parfetch
    procedure(vorax_host_unitwrite), pointer :: unitwrite
    gate => host_msgcheck
    printer => host_msgprint
    optget => host_optget
    optuse => host_optuse
    parfetch => host_parfetch
    unitwrite => host_unitwrite
    if (.not. (associated(gate) .and. associated(printer) .and. associated(optget) .and. &
               associated(optuse) .and. associated(parfetch) .and. associated(unitwrite))) then
      call mismatch("service interfaces")
    end if
  end subroutine check_service_interfaces

  subroutine set_up_host()
    character(len=8), parameter :: ids(n) = [character(len=8) :: "WATER", "ETHANOL", "CO2"]
    ! Formulas: twelve characters in three cells of four.
    character(len=12), parameter :: formulas(n) = &
      [character(len=12) :: "H2O", "C2H6O", "CO2"]
    integer(c_int64_t) :: c, k
    ncomp(1) = n
    rcon(1) = marker
    rcon(2) = 1.0e-3_c_double  ! symmetry tolerance of the NRTL non-randomness factor
    icon(8) = host_setting
    icon(11) = level
    msgbuf = " "
    msgctl(16) = ichar('"', c_int64_t)  ! the quote character, in the first byte of cell 16
    cloc(2) = reserve(2 * n)
    cloc(1) = reserve(3 * n)
    do c = 1, n
      call set_text(cloc(2) + 2 * c - 1, ids(c)(1:4))
      call set_text(cloc(2) + 2 * c, ids(c)(5:8))
      do k = 1, 3
        call set_text(cloc(1) + 3 * (c - 1) + k, formulas(c)(4 * k - 3:4 * k))
      end do
    end do
  end subroutine set_up_host

  ! Where a value lies: cell ploc(slot) + element, the element from the module vorax_layout's
  ! function for the array's shape, so that no index formula is written here.

  !> Cell of value v of the ordered pair (i, j) of data set s, in the pair array of slot
  !> `slot` with `values` values per pair.
  function pair_cell(slot, values, v, i, j, s) result(cell)
    integer, intent(in) :: slot
    integer(c_int64_t), intent(in) :: values, v, i, j, s
    integer(c_int64_t) :: cell
    cell = ploc(slot) + vorax_pair_element(values, n, v, i, j, s)
  end function pair_cell

  !> Cell of component i of data set s in an array of one value per component.
  function component_cell(slot, i, s) result(cell)
    integer, intent(in) :: slot
    integer(c_int64_t), intent(in) :: i, s
    integer(c_int64_t) :: cell
    cell = ploc(slot) + vorax_component_element(1_c_int64_t, n, 1_c_int64_t, i, s)
  end function component_cell

  !> Cell of group k of data set 1 in an array of one value per group.
  function group_cell(slot, groups, k) result(cell)
    integer, intent(in) :: slot
    integer(c_int64_t), intent(in) :: groups, k
    integer(c_int64_t) :: cell
    cell = ploc(slot) + vorax_group_element(1_c_int64_t, groups, 1_c_int64_t, k, 1_c_int64_t)
  end function group_cell

  !> Cell of group k of component p of data set 1 in an array of one value per group and
  !> component (group counts, group fractions).
  function count_cell(slot, groups, k, p) result(cell)
    integer, intent(in) :: slot
    integer(c_int64_t), intent(in) :: groups, k, p
    integer(c_int64_t) :: cell
    cell = ploc(slot) + vorax_component_group_element(1_c_int64_t, n, groups, 1_c_int64_t, k, p, &
                                                      1_c_int64_t)
  end function count_cell

  !> The cells array `a` takes for this host's n components, `groups` groups and nset data sets.
  function cells_of(a, groups, nset) result(cells)
    type(vorax_array), intent(in) :: a
    integer(c_int64_t), intent(in) :: groups, nset
    integer(c_int64_t) :: cells
    cells = vorax_array_cells(a%shape, a%cells, n, groups, nset)
  end function cells_of

  ! ---- NRTL --------------------------------------------------------------------------------------

  subroutine run_nrtl()
    integer(c_int64_t), parameter :: nset = 1
    integer :: first_record, first_gate
    call place(slot_nrtl, cells_of(VORAX_GM15_PARAMETERS, 0_c_int64_t, nset), 0.0_c_double)
    ! Value 3: 0.3 is "not given"; value 4: 0 is "not given".
    call set_nrtl(3, 1, 2, 0.3_c_double, 0.5_c_double)
    call set_nrtl(4, 1, 2, 2.0_c_double, 3.0_c_double)
    call set_nrtl(3, 1, 3, 0.2_c_double, 0.47_c_double)
    call set_nrtl(4, 1, 3, 0.0_c_double, -1.5_c_double)
    call set_nrtl(3, 2, 3, 0.3_c_double, 0.3_c_double)
    first_record = printed_count
    first_gate = gate_count

    write (output_unit, '(A)') "NRTL set-up (VORAX_GM15)"
    call vorax_gm15(nset)

    ! The option services first, HOST_OPTGET with HOST_CLOC itself, then HOST_OPTUSE with a
    ! flag word of 0.
    if (option_count /= 2) then
      call mismatch("option service calls")
    else
      call expect_text("first option service", option_calls(1), "OPTGET")
      call expect_integer("HOST_CLOC(2) handed to HOST_OPTGET", option_received(1), cloc(2))
      call expect_text("second option service", option_calls(2), "OPTUSE")
      call expect_integer("flag word on entry to HOST_OPTUSE", option_received(2), 0_c_int64_t)
    end if

    ! Both sides equal; a side not given takes the other, a conflict keeps the side (i, j).
    call expect_nrtl(3, 1, 2, 0.5_c_double)
    call expect_nrtl(4, 1, 2, 2.0_c_double)
    call expect_nrtl(3, 1, 3, 0.2_c_double)
    call expect_nrtl(4, 1, 3, -1.5_c_double)
    call expect_nrtl(3, 2, 3, 0.3_c_double)
    call expect_nrtl(4, 2, 3, 0.0_c_double)

    ! All NRTL/3 warnings of the data set before all NRTL/4 warnings.
    call expect_gate(first_gate + 1, "GM15            ", [2_c_int64_t, 1_c_int64_t, level, &
                     host_setting, 0_c_int64_t, 1_c_int64_t, 2_c_int64_t])
    call expect_gate(first_gate + 2, "GM15            ", [2_c_int64_t, 2_c_int64_t, level, &
                     host_setting, 0_c_int64_t, 1_c_int64_t, 2_c_int64_t])
    call expect_gate_count("NRTL", first_gate + 2)
    call expect_records("NRTL", first_record, [character(len=80) :: &
      record('NRTL/3 BINARY PARAMETERS FOR COMPONENTS "WATER   "-"CO2     "'), &
      record('NOT SYMMETRIC (DATA SET   1); VALUE ASSUMED =  0.200    '), &
      record('NRTL/4 BINARY PARAMETERS FOR COMPONENTS "WATER   "-"ETHANOL "'), &
      record('NOT SYMMETRIC (DATA SET   1); VALUE ASSUMED =   2.00    ')])
  end subroutine run_nrtl

  !> Value v of the pairs (i, j) and (j, i) of the NRTL array, data set 1.
  subroutine set_nrtl(v, i, j, ij, ji)
    integer, intent(in) :: v, i, j
    real(c_double), intent(in) :: ij, ji
    call set_real(nrtl_cell(v, i, j), ij)
    call set_real(nrtl_cell(v, j, i), ji)
  end subroutine set_nrtl

  subroutine expect_nrtl(v, i, j, want)
    integer, intent(in) :: v, i, j
    real(c_double), intent(in) :: want
    character(len=40) :: what
    write (what, '(A, I0, A, I0, A, I0)') "NRTL value ", v, " of pair ", i, "-", j
    call expect_exact(trim(what), real_at(nrtl_cell(v, i, j)), want)
    write (what, '(A, I0, A, I0, A, I0)') "NRTL value ", v, " of pair ", j, "-", i
    call expect_exact(trim(what), real_at(nrtl_cell(v, j, i)), want)
  end subroutine expect_nrtl

  function nrtl_cell(v, i, j) result(cell)
    integer, intent(in) :: v, i, j
    integer(c_int64_t) :: cell
    cell = pair_cell(slot_nrtl, 8_c_int64_t, int(v, c_int64_t), int(i, c_int64_t), &
                     int(j, c_int64_t), 1_c_int64_t)
  end function nrtl_cell

  ! ---- UNIQUAC -----------------------------------------------------------------------------------

  subroutine run_uniquac()
    integer(c_int64_t), parameter :: nset = 2
    integer(c_int64_t), parameter :: one = 1, two = 2
    integer(c_int64_t) :: i, j, s
    integer :: first_record, first_gate
    real(c_double) :: orders(n, n)
    ! Per component: r, q, q' (data set 2 all zero), and l and the component constant, which
    ! must stay as they are where r or q is not usable.
    call place(slot_r, cells_of(VORAX_GM07_VOLUME, 0_c_int64_t, nset), 0.0_c_double)
    call place(slot_q, cells_of(VORAX_GM07_SURFACE, 0_c_int64_t, nset), 0.0_c_double)
    call place(slot_q_prime, cells_of(VORAX_GM07_INTERACTION_SURFACE, 0_c_int64_t, nset), 0.0_c_double)
    call place(slot_l, cells_of(VORAX_GM07_L, 0_c_int64_t, nset), canary)
    call place(slot_constant, cells_of(VORAX_GM07_CONSTANT, 0_c_int64_t, nset), canary)
    call set_component(1, 2.0_c_double, 1.0_c_double, marker)  ! q' missing: takes q
    call set_component(2, 1.0_c_double, 1.0_c_double, 0.8_c_double)
    call set_component(3, marker, 2.5_c_double, marker)  ! r missing: l, constant untouched
    ! Pair vectors a, b, c, d, Tl, Tu, e; data set 2 all zero.
    call place(slot_uniquac, cells_of(VORAX_GM07_PARAMETERS, 0_c_int64_t, nset), 0.0_c_double)
    call place(slot_orders, cells_of(VORAX_GM07_ORDERS, 0_c_int64_t, nset), canary)
    call place(slot_flags, cells_of(VORAX_GM07_FLAGS, 0_c_int64_t, nset), canary)
    call set_real(pair_cell(slot_uniquac, 7_c_int64_t, 1_c_int64_t, one, two, one), 100.0_c_double)
    call set_real(pair_cell(slot_uniquac, 7_c_int64_t, 7_c_int64_t, two, one, one), 1.0e-3_c_double)
    call set_real(pair_cell(slot_uniquac, 7_c_int64_t, 1_c_int64_t, 3_c_int64_t, one, one), &
        0.5_c_double)
    call set_real(pair_cell(slot_uniquac, 7_c_int64_t, 3_c_int64_t, 3_c_int64_t, one, one), &
        0.1_c_double)
    call set_real(pair_cell(slot_uniquac, 7_c_int64_t, 4_c_int64_t, 3_c_int64_t, two, one), &
        1.0e-4_c_double)
    first_record = printed_count
    first_gate = gate_count

    write (output_unit, '(A)') "UNIQUAC set-up (VORAX_GM07)"
    call vorax_gm07(nset)

    ! q' completed from q; l = (1 - r) + (r - q)*5; constant = ((l + q') + ln r) + 5q(ln q - ln r).
    call expect_exact("UNIQUAC q' 1", real_at(component_cell(slot_q_prime, one, one)), 1.0_c_double)
    call expect_exact("UNIQUAC q' 2", real_at(component_cell(slot_q_prime, two, one)), 0.8_c_double)
    call expect_exact("UNIQUAC q' 3", real_at(component_cell(slot_q_prime, 3_c_int64_t, one)), &
        2.5_c_double)
    call expect_exact("UNIQUAC l 1", real_at(component_cell(slot_l, one, one)), 4.0_c_double)
    ! 5 - 4 ln 2
    call expect_near("UNIQUAC constant 1", real_at(component_cell(slot_constant, one, one)), &
                     2.227411277760219_c_double)
    call expect_exact("UNIQUAC l 2", real_at(component_cell(slot_l, two, one)), 0.0_c_double)
    call expect_exact("UNIQUAC constant 2", real_at(component_cell(slot_constant, two, one)), &
        0.8_c_double)
    do s = 1, nset
      do i = 1, n
        if (s == 1 .and. i /= 3) cycle
        call expect_exact("UNIQUAC l left alone", real_at(component_cell(slot_l, i, s)), canary)
        call expect_exact("UNIQUAC constant left alone", real_at(component_cell(slot_constant, i, &
            s)), canary)
      end do
    end do

    ! Orders of data set 1 (diagonal cells never written); data set 2 all zero. The flag of
    ! component j looks at the pairs (i, j): component 3 has none in use.
    orders = reshape([canary, 5.0_c_double, 3.0_c_double, &
                      1.0_c_double, canary, 4.0_c_double, &
                      0.0_c_double, 0.0_c_double, canary], [n, n])
    do j = 1, n
      do i = 1, n
        call expect_exact("UNIQUAC order, data set 1", &
                          real_at(pair_cell(slot_orders, one, one, i, j, one)), orders(i, j))
        call expect_exact("UNIQUAC order, data set 2", &
                          real_at(pair_cell(slot_orders, one, one, i, j, two)), &
                          merge(canary, 0.0_c_double, i == j))
      end do
    end do
    call expect_exact("UNIQUAC flag 1", real_at(component_cell(slot_flags, one, one)), 0.0_c_double)
    call expect_exact("UNIQUAC flag 2", real_at(component_cell(slot_flags, two, one)), 0.0_c_double)
    call expect_exact("UNIQUAC flag 3", real_at(component_cell(slot_flags, 3_c_int64_t, one)), &
        1.0_c_double)
    do i = 1, n
      call expect_exact("UNIQUAC flag, data set 2", real_at(component_cell(slot_flags, i, two)), &
                        1.0_c_double)
    end do

    ! Data set 2 has no binary parameter: the all-zero warning, with its data-set number.
    call expect_gate(first_gate + 1, "GM07            ", [3_c_int64_t, 1_c_int64_t, level, &
                     host_setting, 0_c_int64_t, 1_c_int64_t, 2_c_int64_t])
    call expect_gate_count("UNIQUAC", first_gate + 1)
    call expect_records("UNIQUAC", first_record, [character(len=80) :: &
      record('UNIQUAC BINARY PARAMETERS FOR ALL COMPONENT PAIRS ARE ZERO (DATA SET  2),'), &
      record('YOUR RESULTS MAY NOT BE ACCURATE. PLEASE REVIEW AND PROVIDE BINARY'), &
      record('PARAMETERS AS APPROPRIATE.')])
  end subroutine run_uniquac

  !> r, q and q' of component i of data set 1.
  subroutine set_component(i, r, q, q_prime)
    integer, intent(in) :: i
    real(c_double), intent(in) :: r, q, q_prime
    integer(c_int64_t) :: component
    component = int(i, c_int64_t)
    call set_real(component_cell(slot_r, component, 1_c_int64_t), r)
    call set_real(component_cell(slot_q, component, 1_c_int64_t), q)
    call set_real(component_cell(slot_q_prime, component, 1_c_int64_t), q_prime)
  end subroutine set_component

  ! ---- UNIFAC-type group sizes -------------------------------------------------------------------

  subroutine run_group_sizes()
    integer(c_int64_t), parameter :: nset = 1, groups = 5
    ! Groups CH3, CH2, OH, H2O, CO2: volume R and surface Q.
    real(c_double), parameter :: R(groups) = [0.9011_c_double, 0.6744_c_double, 1.0_c_double, &
                                              0.92_c_double, 1.3_c_double]
    real(c_double), parameter :: Q(groups) = [0.848_c_double, 0.540_c_double, 1.2_c_double, &
                                              1.4_c_double, 0.982_c_double]
    ! Group counts per component: water; ethanol (CH3, CH2, OH); carbon dioxide, with the CH3
    ! count missing.
    real(c_double) :: counts(groups, n)
    ! Element lists (atomic number, number of atoms): H2O, C2H6O, CO2.
    real(c_double), parameter :: Z(3, n) = reshape(real([1, 8, 0, 6, 1, 8, 6, 8, 0], c_double), &
                                                   [3, 3])
    real(c_double), parameter :: A(3, n) = reshape(real([2, 1, 0, 2, 6, 1, 1, 2, 0], c_double), &
                                                   [3, 3])
    real(c_double), parameter :: third = 0.3333333333333333_c_double
    real(c_double) :: fractions(groups, n)
    integer(c_int64_t) :: p, k, e

    counts = reshape([0.0_c_double, 0.0_c_double, 0.0_c_double, 1.0_c_double, 0.0_c_double, &
                      1.0_c_double, 1.0_c_double, 1.0_c_double, 0.0_c_double, 0.0_c_double, &
                      marker, 0.0_c_double, 0.0_c_double, 0.0_c_double, 1.0_c_double], [groups, n])
    ncomp(13) = groups
    call place(slot_group_surface, cells_of(VORAX_GM11PS_GROUP_SURFACE, groups, nset), 0.0_c_double)
    call place(slot_group_volume, cells_of(VORAX_GM11PS_GROUP_VOLUME, groups, nset), 0.0_c_double)
    call place(slot_surface, cells_of(VORAX_GM11PS_SURFACE, groups, nset), canary)
    call place(slot_volume, cells_of(VORAX_GM11PS_VOLUME, groups, nset), canary)
    call place(slot_total, cells_of(VORAX_GM11PS_TOTAL_COUNT, groups, nset), canary)
    call place(slot_fractions, cells_of(VORAX_GM11PS_FRACTIONS, groups, nset), canary)
    ! The counts lie outside work, in memory of their own.
    call place_outside(slot_counts, cells_of(VORAX_GM11PS_COUNTS, groups, nset), 0.0_c_double)
    call place(slot_k, cells_of(VORAX_GM11PS_CONSTANT, groups, nset), canary)
    call place(slot_gm11_l, cells_of(VORAX_GM11PS_L, groups, nset), canary)
    call place(slot_atomic_numbers, cells_of(VORAX_GM11PS_ATOMIC_NUMBERS, groups, nset), 0.0_c_double)
    call place(slot_atom_counts, cells_of(VORAX_GM11PS_ATOM_COUNTS, groups, nset), 0.0_c_double)
    do k = 1, groups
      call set_real(group_cell(slot_group_surface, groups, k), Q(k))
      call set_real(group_cell(slot_group_volume, groups, k), R(k))
    end do
    do p = 1, n
      do k = 1, groups
        call set_real(count_cell(slot_counts, groups, k, p), counts(k, p))
      end do
      do e = 1, 3
        call set_real(ploc(slot_atomic_numbers) + vorax_component_element( &
                      VORAX_GM11PS_ATOMIC_NUMBERS%cells, n, e, p, 1_c_int64_t), Z(e, p))
        call set_real(ploc(slot_atom_counts) + vorax_component_element( &
                      VORAX_GM11PS_ATOM_COUNTS%cells, n, e, p, 1_c_int64_t), A(e, p))
      end do
    end do

    write (output_unit, '(A)') "UNIFAC-type group sizes (VORAX_GM11PS)"
    call vorax_gm11ps(nset)

    ! Water and carbon dioxide have no alkyl group: plain sums, l = (r - q)*5 + 1 - r and
    ! K = l + ln r + 5q ln(q/r). The missing CH3 count of carbon dioxide is reset to 0.
    ! Ethanol's two alkyl groups and its element list give a saturated chain of 2 carbons, so
    ! its CH3 and CH2 volumes and surfaces enter multiplied by the chain factor of a chain of
    ! two, 1.0011505911238001.
    call expect_exact("water q", real_at(component_cell(slot_surface, 1_c_int64_t, 1_c_int64_t)), 1.4_c_double)
    call expect_exact("water r", real_at(component_cell(slot_volume, 1_c_int64_t, 1_c_int64_t)), 0.92_c_double)
    call expect_exact("water l", real_at(component_cell(slot_gm11_l, 1_c_int64_t, 1_c_int64_t)), -2.3199999999999994_c_double)
    call expect_near("water K", real_at(component_cell(slot_k, 1_c_int64_t, 1_c_int64_t)), 0.535595309982797_c_double)
    call expect_near("ethanol q", real_at(component_cell(slot_surface, 2_c_int64_t, 1_c_int64_t)), 2.589597020479834_c_double)
    call expect_near("ethanol r", real_at(component_cell(slot_volume, 2_c_int64_t, 1_c_int64_t)), 2.577312756315547_c_double)
    call expect_near("ethanol l", real_at(component_cell(slot_gm11_l, 2_c_int64_t, 1_c_int64_t)), -1.6387340771369825_c_double)
    call expect_near("ethanol K", real_at(component_cell(slot_k, 2_c_int64_t, 1_c_int64_t)), -0.6304193230758236_c_double)
    call expect_exact("carbon dioxide CH3 count", real_at(count_cell(slot_counts, groups, 1_c_int64_t, 3_c_int64_t)), &
                      0.0_c_double)
    call expect_exact("carbon dioxide q", real_at(component_cell(slot_surface, 3_c_int64_t, 1_c_int64_t)), 0.982_c_double)
    call expect_exact("carbon dioxide r", real_at(component_cell(slot_volume, 3_c_int64_t, 1_c_int64_t)), 1.3_c_double)
    call expect_exact("carbon dioxide l", real_at(component_cell(slot_gm11_l, 3_c_int64_t, 1_c_int64_t)), &
        1.2900000000000003_c_double)
    call expect_near("carbon dioxide K", real_at(component_cell(slot_k, 3_c_int64_t, 1_c_int64_t)), 0.1749706301502445_c_double)
    call expect_exact("water total count", real_at(component_cell(slot_total, 1_c_int64_t, 1_c_int64_t)), 1.0_c_double)
    call expect_exact("ethanol total count", real_at(component_cell(slot_total, 2_c_int64_t, 1_c_int64_t)), 3.0_c_double)
    call expect_exact("carbon dioxide total count", real_at(component_cell(slot_total, 3_c_int64_t, 1_c_int64_t)), 1.0_c_double)
    fractions = reshape([0.0_c_double, 0.0_c_double, 0.0_c_double, 1.0_c_double, 0.0_c_double, &
                         third, third, third, 0.0_c_double, 0.0_c_double, &
                         0.0_c_double, 0.0_c_double, 0.0_c_double, 0.0_c_double, 1.0_c_double], &
                        [groups, n])
    do p = 1, n
      do k = 1, groups
        call expect_exact("group fraction", real_at(count_cell(slot_fractions, groups, k, p)), &
                          fractions(k, p))
      end do
    end do
  end subroutine run_group_sizes

  ! ---- Water pair defaults and the tau trace -----------------------------------------------------

  subroutine run_water_pairs()
    real(c_double) :: tau(8, n, n)
    integer :: trace_unit, lines, length, status
    character(len=200) :: line
    character(len=93) :: want(6)

    want(1) = lead('TAUIJ FOR (H2O         ,C2H6O       ): '// &
                   ' 12.0252  0.0000  0.2000  0.0000  0.0000  0.0000')
    want(2) = lead('TAUIJ FOR (C2H6O       ,H2O         ): '// &
                   '  6.2195  0.0000  0.2000  0.0000  0.0000  0.0000')
    want(3) = lead('TAUIJ FOR (H2O         ,CO2         ): '// &
                   '  1.5000  0.0000  0.0000  0.0000  0.0000  0.0000')
    want(4) = lead('TAUIJ FOR (CO2         ,H2O         ): '// &
                   ' -2.2500  0.0000  0.0000  0.0000  0.0000  0.0000')
    want(5) = lead('TAUIJ FOR (C2H6O       ,CO2         ): '// &
                   ' -0.1250  0.0000  0.3000  0.0000  0.0000  0.0000')
    want(6) = lead('TAUIJ FOR (CO2         ,C2H6O       ): '// &
                   '  0.0000  0.0000  0.3000  0.0000  0.0000  0.0000')

    ! Selector values: ethanol and carbon dioxide in [200, 300), water not.
    call place(slot_selector, cells_of(VORAX_AGTAUIJ_SELECTOR, 0_c_int64_t, 1_c_int64_t), 0.0_c_double)
    call set_real(component_cell(slot_selector, 1_c_int64_t, 1_c_int64_t), 100.0_c_double)
    call set_real(component_cell(slot_selector, 2_c_int64_t, 1_c_int64_t), 250.0_c_double)
    call set_real(component_cell(slot_selector, 3_c_int64_t, 1_c_int64_t), 250.0_c_double)
    ! Water-ethanol: values 1 and 2 zero both ways, so the defaults replace values 1 to 6;
    ! values 7 and 8 stay. Carbon dioxide is a light gas: its pairs with water stay.
    tau = 0
    tau(3, 1, 2) = 0.47_c_double
    tau(4, 2, 1) = 5.0_c_double
    tau(7:8, 1, 2) = 9.5_c_double
    tau(7:8, 2, 1) = 9.5_c_double
    tau(1, 1, 3) = 1.5_c_double
    tau(1, 3, 1) = -2.25_c_double
    tau(1, 2, 3) = -0.125_c_double
    tau(3, 2, 3) = 0.3_c_double
    tau(3, 3, 2) = 0.3_c_double

    ! The trace goes to a Fortran unit of this host's choosing, named in HOST_PRIV.
    open (newunit=trace_unit, status="scratch", action="readwrite", form="formatted")
    priv(vorax_trace_unit_word) = trace_unit

    write (output_unit, '(A)') "Water pair defaults and tau trace (VORAX_AGTAUIJ)"
    call vorax_agtauij(n, tau)

    call expect_tau(tau(:, 1, 2), [12.02517498_c_double, 0.0_c_double, 0.2_c_double, &
                    0.0_c_double, 0.0_c_double, 0.0_c_double, 9.5_c_double, 9.5_c_double])
    call expect_tau(tau(:, 2, 1), [6.219523126_c_double, 0.0_c_double, 0.2_c_double, &
                    0.0_c_double, 0.0_c_double, 0.0_c_double, 9.5_c_double, 9.5_c_double])
    call expect_tau(tau(:, 1, 3), [1.5_c_double, spread(0.0_c_double, 1, 7)])
    call expect_tau(tau(:, 3, 1), [-2.25_c_double, spread(0.0_c_double, 1, 7)])

    ! Six lines, (1,2), (2,1), (1,3), (3,1), (2,3), (3,2), read back from the unit.
    rewind (trace_unit)
    lines = 0
    do
      read (trace_unit, '(A)', advance="no", size=length, iostat=status) line
      if (is_iostat_end(status)) exit
      write (output_unit, '(A)') line(1:length)
      lines = lines + 1
      if (lines > size(want)) cycle
      if (length /= len(want(lines)) .or. line(1:length) /= want(lines)) then
        call mismatch("trace line")
        write (output_unit, '(3A)') "  got  [", line(1:length), "]"
        write (output_unit, '(3A)') "  want [", want(lines), "]"
      end if
    end do
    close (trace_unit)
    if (lines /= size(want)) call mismatch("number of trace lines")
  end subroutine run_water_pairs

  subroutine expect_tau(got, want)
    real(c_double), intent(in) :: got(8), want(8)
    integer :: m
    do m = 1, 8
      call expect_exact("tau value", got(m), want(m))
    end do
  end subroutine expect_tau

  ! ---- Checks ------------------------------------------------------------------------------------

  subroutine mismatch(what)
    character(len=*), intent(in) :: what
    write (output_unit, '(2A)') "MISMATCH ", what
    failures = failures + 1
  end subroutine mismatch

  !> Six blanks of lead-in and the text: every record and trace line starts in column 7.
  pure function lead(text) result(line)
    character(len=*), intent(in) :: text
    character(len=6 + len(text)) :: line
    line = "      "//text
  end function lead

  !> A message record: the lead-in, the text, blanks to 80 characters.
  pure function record(text) result(line)
    character(len=*), intent(in) :: text
    character(len=80) :: line
    line = lead(text)
  end function record

  !> The same 64-bit pattern: rational results are exact, and 0 is not -0.
  subroutine expect_exact(what, got, want)
    character(len=*), intent(in) :: what
    real(c_double), intent(in) :: got, want
    if (transfer(got, 0_c_int64_t) /= transfer(want, 0_c_int64_t)) then
      call mismatch(what)
      write (output_unit, '(2(A, ES25.17))') "  got ", got, ", want ", want
    end if
  end subroutine expect_exact

  !> Within 1e-12 relative: results through a logarithm or a power of the C library.
  subroutine expect_near(what, got, want)
    character(len=*), intent(in) :: what
    real(c_double), intent(in) :: got, want
    if (.not. abs(got - want) <= 1.0e-12_c_double * abs(want)) then
      call mismatch(what)
      write (output_unit, '(2(A, ES25.17))') "  got ", got, ", want ", want
    end if
  end subroutine expect_near

  subroutine expect_integer(what, got, want)
    character(len=*), intent(in) :: what
    integer(c_int64_t), intent(in) :: got, want
    if (got /= want) then
      call mismatch(what)
      write (output_unit, '(2(A, I0))') "  got ", got, ", want ", want
    end if
  end subroutine expect_integer

  subroutine expect_text(what, got, want)
    character(len=*), intent(in) :: what, got, want
    if (got /= want) call mismatch(what//": got ["//got//"], want ["//want//"]")
  end subroutine expect_text

  !> Gate call k (from 1, over the whole run): the routine name and the seven values.
  subroutine expect_gate(k, name, values)
    integer, intent(in) :: k
    character(len=16), intent(in) :: name
    integer(c_int64_t), intent(in) :: values(7)
    if (k > gate_count) then
      call mismatch("gate call missing: "//name)
    else if (gate_calls(k)%name /= name .or. any(gate_calls(k)%values /= values)) then
      call mismatch("gate call of "//name)
      write (output_unit, '(3A, 7(1X, I0))') "  got  [", gate_calls(k)%name, "]", &
        gate_calls(k)%values
      write (output_unit, '(3A, 7(1X, I0))') "  want [", name, "]", values
    end if
  end subroutine expect_gate

  subroutine expect_gate_count(routine, want)
    character(len=*), intent(in) :: routine
    integer, intent(in) :: want
    if (gate_count /= want) call mismatch("number of gate calls after "//routine)
  end subroutine expect_gate_count

  !> The records printed after the first `before`, whole 80-character records.
  subroutine expect_records(routine, before, want)
    character(len=*), intent(in) :: routine
    integer, intent(in) :: before
    character(len=80), intent(in) :: want(:)
    integer :: k
    if (printed_count - before /= size(want)) call mismatch("number of records of "//routine)
    do k = 1, min(size(want), printed_count - before)
      if (printed(before + k) /= want(k)) then
        call mismatch("record of "//routine)
        write (output_unit, '(3A)') "  got  [", printed(before + k), "]"
        write (output_unit, '(3A)') "  want [", want(k), "]"
      end if
    end do
  end subroutine expect_records

end program vorax_host

!> The host's data areas, as common blocks bound to the C names that libvorax.so references,
!> and the few helpers this host uses to place arrays in them.
!>
!> Each common block is declared here once; every other part of the host uses this module.
!> Cells and slots are numbered from 1 as the library numbers them: element k of the array of
!> slot p is cell ploc(p) + k, counted from the start of work. An array may lie outside work
!> (place_outside puts one in memory of its own), so a cell is reached at the address that
!> vorax_element_address forms from work's, never as work(cell), which would index work out of
!> its bounds.
module host_areas
  use, intrinsic :: iso_c_binding, only: c_char, c_double, c_f_pointer, c_int32_t, c_int64_t, &
                                         c_loc
  use vorax, only: vorax_ploc_slots, vorax_cloc_slots, vorax_ncomp_cells, vorax_rcon_cells, &
                   vorax_icon_cells, vorax_msgctl_cells, vorax_priv_words, &
                   vorax_message_records, vorax_record_length
  use vorax_layout, only: vorax_element_address, vorax_slot_value
  implicit none
  private

  integer, parameter, public :: work_cells = 8192

  integer(c_int64_t), public, target :: work(work_cells)
  common /host_work/ work
  bind(C, name="HOST_WORK") :: /host_work/

  integer(c_int64_t), public :: ploc(vorax_ploc_slots)
  common /host_ploc/ ploc
  bind(C, name="HOST_PLOC") :: /host_ploc/

  integer(c_int64_t), public :: cloc(vorax_cloc_slots)
  common /host_cloc/ cloc
  bind(C, name="HOST_CLOC") :: /host_cloc/

  integer(c_int64_t), public :: ncomp(vorax_ncomp_cells)
  common /host_ncomp/ ncomp
  bind(C, name="HOST_NCOMP") :: /host_ncomp/

  real(c_double), public :: rcon(vorax_rcon_cells)
  common /host_rcon/ rcon
  bind(C, name="HOST_RCON") :: /host_rcon/

  integer(c_int64_t), public :: icon(vorax_icon_cells)
  common /host_icon/ icon
  bind(C, name="HOST_ICON") :: /host_icon/

  character(kind=c_char), public :: msgbuf(vorax_message_records * vorax_record_length)
  common /host_msgbuf/ msgbuf
  bind(C, name="HOST_MSGBUF") :: /host_msgbuf/

  integer(c_int64_t), public :: msgctl(vorax_msgctl_cells)
  common /host_msgctl/ msgctl
  bind(C, name="HOST_MSGCTL") :: /host_msgctl/

  ! As 32-bit words, so that the trace unit is priv(vorax_trace_unit_word).
  integer(c_int32_t), public :: priv(vorax_priv_words)
  common /host_priv/ priv
  bind(C, name="HOST_PRIV") :: /host_priv/

  public :: reserve, place, place_outside, set_real, real_at, set_text

  integer(c_int64_t) :: next_free_cell = 1

  !> Memory outside work for the arrays place_outside puts there, one block per call.
  type :: outside_block
    integer(c_int64_t), allocatable :: cells(:)
  end type outside_block
  type(outside_block), target :: outside(8)
  integer :: outside_count = 0

contains

  !> Reserves `cells` cells of work and returns the slot value for them: the cell before the
  !> first. Stops the program when work is too small for the problem.
  function reserve(cells) result(slot_value)
    integer(c_int64_t), intent(in) :: cells
    integer(c_int64_t) :: slot_value
    if (next_free_cell + cells > work_cells + 1) error stop "work is too small for this problem"
    slot_value = next_free_cell - 1
    next_free_cell = next_free_cell + cells
  end function reserve

  !> Points HOST_PLOC slot `slot` at `cells` fresh cells, all set to the real `fill`.
  subroutine place(slot, cells, fill)
    integer, intent(in) :: slot
    integer(c_int64_t), intent(in) :: cells
    real(c_double), intent(in) :: fill
    integer(c_int64_t) :: k
    ploc(slot) = reserve(cells)
    do k = 1, cells
      call set_real(ploc(slot) + k, fill)
    end do
  end subroutine place

  !> Points HOST_PLOC slot `slot` at `cells` cells of memory of its own, outside work, all set
  !> to the real `fill`: the slot takes the block's offset from work, in cells.
  subroutine place_outside(slot, cells, fill)
    integer, intent(in) :: slot
    integer(c_int64_t), intent(in) :: cells
    real(c_double), intent(in) :: fill
    if (outside_count == size(outside)) error stop "too many arrays outside work"
    outside_count = outside_count + 1
    allocate (outside(outside_count)%cells(cells))
    outside(outside_count)%cells = transfer(fill, 0_c_int64_t)
    ploc(slot) = vorax_slot_value(c_loc(work), c_loc(outside(outside_count)%cells(1)))
  end subroutine place_outside

  !> Cell `cell` (from 1, counted from the start of work), wherever it lies.
  function cell_at(cell) result(p)
    integer(c_int64_t), intent(in) :: cell
    integer(c_int64_t), pointer :: p
    call c_f_pointer(vorax_element_address(c_loc(work), 0_c_int64_t, cell), p)
  end function cell_at

  !> A real cell holds the bit pattern of a real(c_double).
  subroutine set_real(cell, x)
    integer(c_int64_t), intent(in) :: cell
    real(c_double), intent(in) :: x
    integer(c_int64_t), pointer :: p
    p => cell_at(cell)
    p = transfer(x, 0_c_int64_t)
  end subroutine set_real

  function real_at(cell) result(x)
    integer(c_int64_t), intent(in) :: cell
    real(c_double) :: x
    integer(c_int64_t), pointer :: p
    p => cell_at(cell)
    x = transfer(p, 0.0_c_double)
  end function real_at

  !> Up to eight characters from the first byte of a cell, blank-filled.
  subroutine set_text(cell, text)
    integer(c_int64_t), intent(in) :: cell
    character(len=*), intent(in) :: text
    character(len=8) :: bytes
    integer(c_int64_t), pointer :: p
    bytes = text
    p => cell_at(cell)
    p = transfer(bytes, 0_c_int64_t)
  end subroutine set_text

end module host_areas

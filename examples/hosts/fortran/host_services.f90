!> The host's services, written in Fortran and bound to the C names that libvorax.so calls.
!> Their interfaces are those of the module vorax (vorax_host_msgcheck and the others); the
!> program checks that at compile time.
!>
!> Besides doing their work they keep a log, so that the program can check what the library
!> asked of its host.
module host_services
  use, intrinsic :: iso_c_binding, only: c_char, c_int32_t, c_int64_t
  use, intrinsic :: iso_fortran_env, only: output_unit
  use vorax, only: vorax_record_length
  use host_areas, only: msgbuf
  implicit none
  private

  public :: host_msgcheck, host_msgprint, host_optget, host_optuse, host_parfetch, &
            host_unitwrite

  integer, parameter :: max_logged = 64

  !> One call of the gate: the routine name and the seven values after it.
  type, public :: gate_call
    character(len=16) :: name
    integer(c_int64_t) :: values(7)
  end type gate_call

  type(gate_call), public :: gate_calls(max_logged)
  integer, public :: gate_count = 0
  character(len=vorax_record_length), public :: printed(max_logged)  !< every record issued
  integer, public :: printed_count = 0
  character(len=8), public :: option_calls(max_logged)  !< "OPTGET", "OPTUSE" in call order
  integer(c_int64_t), public :: option_received(max_logged)
  integer, public :: option_count = 0

contains

  !> The message gate. This host lets every warning through (answer 1) and logs the call.
  function host_msgcheck(name, msg_class, msg_number, level, setting, p6, p7, p8) &
      result(answer) bind(C, name="HOST_MSGCHECK")
    character(kind=c_char), intent(in) :: name(16)
    integer(c_int64_t), intent(in) :: msg_class, msg_number, level, setting, p6, p7, p8
    integer(c_int64_t) :: answer
    integer :: k
    if (gate_count < max_logged) then
      gate_count = gate_count + 1
      do k = 1, 16
        gate_calls(gate_count)%name(k:k) = name(k)
      end do
      gate_calls(gate_count)%values = [msg_class, msg_number, level, setting, p6, p7, p8]
    end if
    answer = 1
  end function host_msgcheck

  !> Issues records 1 to `records` of HOST_MSGBUF: to standard output, and into the log.
  subroutine host_msgprint(records) bind(C, name="HOST_MSGPRINT")
    integer(c_int64_t), intent(in) :: records
    character(len=vorax_record_length) :: record
    integer :: r, k
    do r = 1, int(min(records, 10_c_int64_t))
      do k = 1, vorax_record_length
        record(k:k) = msgbuf((r - 1) * vorax_record_length + k)
      end do
      write (output_unit, '(A)') trim(record)
      if (printed_count < max_logged) then
        printed_count = printed_count + 1
        printed(printed_count) = record
      end if
    end do
  end subroutine host_msgprint

  !> The NRTL set-up's option services. This host keeps no options: HOST_OPTGET clears the
  !> areas it is handed, and both log the call with what they received.
  subroutine host_optget(option_area, aux_area, cloc) bind(C, name="HOST_OPTGET")
    integer(c_int64_t), intent(inout) :: option_area(6), aux_area(2), cloc(*)
    option_area = 0
    aux_area = 0
    call log_option_call("OPTGET", cloc(2))
  end subroutine host_optget

  subroutine host_optuse(option_area, flag_word) bind(C, name="HOST_OPTUSE")
    integer(c_int64_t), intent(inout) :: option_area(6), flag_word
    call log_option_call("OPTUSE", flag_word)
  end subroutine host_optuse

  !> `received`: the identifier slot of the HOST_CLOC handed to HOST_OPTGET, the flag word
  !> handed to HOST_OPTUSE.
  subroutine log_option_call(service, received)
    character(len=*), intent(in) :: service
    integer(c_int64_t), intent(in) :: received
    if (option_count < max_logged) then
      option_count = option_count + 1
      option_calls(option_count) = service
      option_received(option_count) = received
    end if
  end subroutine log_option_call

  !> The parameter fetch of the pair product matrix set-up, which this program does not run;
  !> this host has no such parameters and leaves every argument as it is.
  subroutine host_parfetch(dataset_cell, name, ctl1, ctl2, result_block, ctl3, one, ctl4) &
      bind(C, name="HOST_PARFETCH")
    integer(c_int64_t), intent(inout) :: dataset_cell, ctl1, ctl2, result_block(10), ctl3, ctl4
    character(kind=c_char), intent(in) :: name(16)
    integer(c_int64_t), intent(in) :: one
  end subroutine host_parfetch

  !> Writes one record of `length` characters to the Fortran unit `unit`.
  subroutine host_unitwrite(unit, text, length) bind(C, name="HOST_UNITWRITE")
    integer(c_int32_t), intent(in) :: unit
    character(kind=c_char), intent(in) :: text(*)
    integer(c_int64_t), intent(in) :: length
    character(len=max(0_c_int64_t, length)) :: line
    integer(c_int64_t) :: k
    do k = 1, length
      line(k:k) = text(k)
    end do
    write (unit, '(A)') line
  end subroutine host_unitwrite

end module host_services

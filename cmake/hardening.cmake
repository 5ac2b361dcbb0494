# The hardening Debian builds its programs with, included for the native build: position-
# independent executables, a relocation table made read-only once the loader has bound every
# symbol at start (full RELRO with bind-now), and the C library's checked forms of its string and
# memory calls (_FORTIFY_SOURCE). Fortification needs an optimising build and is left to the
# sanitizers' own checks in theirs.
include(CheckPIESupported)
check_pie_supported()
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
add_link_options(LINKER:-z,relro LINKER:-z,now)
if(NOT TOPSCAN_SANITIZE)
  add_compile_options("$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
endif()

# The Windows build, included from the top-level CMakeLists.txt: topscan.exe on the Win32 host
# with cmd.exe (whatever COMSPEC names) as its command interpreter. The bundled interpreter and
# topscan-cmd are POSIX programs and are not built here.

# The file numbers that tell two handles of one file apart come from ntdll (NtQueryInformationFile).
target_link_libraries(topscan_host PUBLIC ntdll)

add_executable(topscan src/main-win32.cc)
target_link_libraries(topscan PRIVATE topscan_app topscan_warnings)

if(NOT TOPSCAN_TESTS)
  return()
endif()

# GoogleTest is built from its sources for this target (Debian ships them with its googletest
# package). Its threads support is left out: the tests run in one thread.
set(TOPSCAN_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources, built for Windows")
if(NOT EXISTS ${TOPSCAN_GOOGLETEST_SOURCE}/CMakeLists.txt)
  message(WARNING "GoogleTest sources not found at ${TOPSCAN_GOOGLETEST_SOURCE}: the tests are not built")
  return()
endif()
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${TOPSCAN_GOOGLETEST_SOURCE} googletest EXCLUDE_FROM_ALL)

# Cross-compiled, the tests run under Wine, in a Wine prefix of this build's own, made once by the
# build (creating one takes a few seconds; tests started side by side must not race to make it).
if(CMAKE_CROSSCOMPILING)
  find_program(TOPSCAN_WINE wine)
  if(TOPSCAN_WINE)
    set(TOPSCAN_WINE_PREFIX ${PROJECT_BINARY_DIR}/wine-prefix)
    set(wine_environment WINEPREFIX=${TOPSCAN_WINE_PREFIX} WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=)
    add_custom_command(
      OUTPUT ${TOPSCAN_WINE_PREFIX}/system.reg
      COMMAND env ${wine_environment} ${TOPSCAN_WINE} wineboot --init
      COMMAND env ${wine_environment} wineserver --wait
      COMMENT "Creating the Wine prefix for the tests")
    add_custom_target(wine-prefix ALL DEPENDS ${TOPSCAN_WINE_PREFIX}/system.reg)
    set(CMAKE_CROSSCOMPILING_EMULATOR env ${wine_environment} ${TOPSCAN_WINE})
  else()
    message(STATUS "Wine not found: the Windows tests are built but cannot run here")
  endif()
endif()

# Starts a program in a console of a chosen code page, for the tests of what cmd lists in it.
add_executable(console_launcher ${PROJECT_SOURCE_DIR}/tests/support/windows_console_launcher.cc)
target_link_options(console_launcher PRIVATE -municode)

enable_testing()
# One test program per layer, mirroring src/. Files named *_posix_test.cc test the POSIX host;
# the host and end-to-end folders hold the Windows tests in files named *_win32_test.cc, and the
# host's rules that hold on both (full paths, listed names) in files of their own.
function(topscan_windows_tests name directory patterns)
  list(TRANSFORM patterns PREPEND ${PROJECT_SOURCE_DIR}/tests/${directory}/)
  file(GLOB sources CONFIGURE_DEPENDS ${patterns})
  list(FILTER sources EXCLUDE REGEX "_posix_test\\.cc$")
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest GTest::gtest_main topscan_warnings)
  target_compile_definitions(${name} PRIVATE
    TOPSCAN_BINARY="$<TARGET_FILE:topscan>"
    TOPSCAN_CONSOLE_LAUNCHER="$<TARGET_FILE:console_launcher>"
    TOPSCAN_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  add_dependencies(${name} topscan console_launcher)
  if(TARGET wine-prefix)
    add_dependencies(${name} wine-prefix)
  endif()
  # One test per program: under Wine every process start costs, so the cases of one program run
  # in one process.
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES TIMEOUT 600)
endfunction()
topscan_windows_tests(base_tests base "*.cc" topscan_base)
topscan_windows_tests(host_tests host "*_win32_test.cc;full_path_test.cc;name_rules_test.cc" topscan_host topscan_report)
topscan_windows_tests(report_tests report "*.cc" topscan_app)
topscan_windows_tests(text_tests text "*.cc" topscan_app)
topscan_windows_tests(app_tests app "*.cc" topscan_app)
topscan_windows_tests(files_tests files "*.cc" topscan_app)
topscan_windows_tests(system_tests system "*.cc" topscan_app)
topscan_windows_tests(e2e_tests e2e "*_win32_test.cc" topscan_host)
# The end-to-end cases once more with every command started in a copy of the real cmd.exe, so that
# each holds both ways. The two runs share the small disk of the full-disk cases: one at a time.
if(TARGET e2e_tests)
  add_test(NAME e2e_tests_real_cmd COMMAND e2e_tests)
  set_tests_properties(e2e_tests_real_cmd PROPERTIES TIMEOUT 600 ENVIRONMENT TOPSCAN_WINDOWS_REAL_CMD=1)
  set_tests_properties(e2e_tests e2e_tests_real_cmd PROPERTIES RESOURCE_LOCK windows-small-disk)
endif()

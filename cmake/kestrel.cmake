# kestrel_test(NAME name SOURCES a_test.cpp ... LIBS lib ...)
# One test executable per folder, registered with CTest and run from the build folder.
#
# With KESTREL_QUICK_TESTS the test programs' own sources are compiled at -O1 with line tables
# only (-g1) while the libraries they test keep the build type's flags: a big test file such as
# the list widget's then takes under half the compile time it takes at -O2 -g, and the test
# sources are about three fifths of a sanitized build's compile time.
option(KESTREL_QUICK_TESTS "Compile the test programs' own sources at -O1 -g1" OFF)
function(kestrel_test)
  if(NOT KESTREL_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  if(KESTREL_QUICK_TESTS)
    target_compile_options(${T_NAME} PRIVATE $<$<NOT:$<CONFIG:Debug>>:-O1>
      $<$<CONFIG:RelWithDebInfo,Debug>:-g1>)
  endif()
  add_test(NAME ${T_NAME} COMMAND ${T_NAME} --gtest_brief=1)
  set_tests_properties(${T_NAME} PROPERTIES
    ENVIRONMENT "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy;KESTREL_BIN_DIR=${CMAKE_BINARY_DIR}"
    TIMEOUT 600)
endfunction()

# kestrel_test(NAME name SOURCES a_test.cpp ... LIBS lib ...)
# One test executable per folder, registered with CTest and run from the build folder.
function(kestrel_test)
  if(NOT KESTREL_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  add_test(NAME ${T_NAME} COMMAND ${T_NAME} --gtest_brief=1)
  set_tests_properties(${T_NAME} PROPERTIES
    ENVIRONMENT "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy;KESTREL_BIN_DIR=${CMAKE_BINARY_DIR}"
    TIMEOUT 600)
endfunction()

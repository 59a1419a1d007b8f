# GoogleTest and GoogleMock for the tests: the tests link GTest::gtest, GTest::gtest_main and
# GTest::gmock.
#
# The system's libraries are built against libstdc++, whose types cross their interface. Under
# libc++ (see stdlib.cmake) they are built here instead, with this build's compiler and flags,
# from the sources that Debian's googletest package ships.
if(NOT KESTREL_LIBCXX)
  find_package(GTest REQUIRED)
  return()
endif()

set(KESTREL_GTEST_SOURCES /usr/src/googletest CACHE PATH
    "GoogleTest sources, built here when the standard library is libc++")
if(NOT EXISTS ${KESTREL_GTEST_SOURCES}/googlemock/CMakeLists.txt)
  message(FATAL_ERROR "The standard library is libc++, so GoogleTest is built from its sources, "
                      "but there are none in ${KESTREL_GTEST_SOURCES}: install Debian's googletest "
                      "package (scripts/setup does) or set KESTREL_GTEST_SOURCES.")
endif()
message(STATUS "libc++: building GoogleTest from ${KESTREL_GTEST_SOURCES}")
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
# SYSTEM keeps the warnings of GoogleTest's headers out of our builds; EXCLUDE_FROM_ALL builds
# only what the tests link. The sources name their targets GTest::gtest, ... themselves.
add_subdirectory(${KESTREL_GTEST_SOURCES} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
foreach(target IN ITEMS GTest::gtest GTest::gtest_main GTest::gmock)
  if(NOT TARGET ${target})
    message(FATAL_ERROR "The GoogleTest sources in ${KESTREL_GTEST_SOURCES} made no ${target}")
  endif()
endforeach()

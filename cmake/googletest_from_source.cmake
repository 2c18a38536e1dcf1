# GoogleTest and GoogleMock built from Debian's sources (googletest package) by the toolchain of
# this build; they name their targets GTest::gtest and GTest::gtest_main, as find_package(GTest)
# does.
set(PEMVORA_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources")
if(NOT EXISTS ${PEMVORA_GOOGLETEST_SOURCE}/CMakeLists.txt)
    message(FATAL_ERROR "no GoogleTest sources in ${PEMVORA_GOOGLETEST_SOURCE} (package googletest)")
endif()
enable_language(C)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
add_subdirectory(${PEMVORA_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)

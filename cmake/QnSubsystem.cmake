# One static library per subsystem folder, made from every .cpp below it.
# Executables link the libraries whole (qn_link_whole) so that the static
# registrations of classes, script functions and ids are kept by the linker.
#
#   qn_subsystem(<target> [EXCLUDE <file>...] [LIBS <dep>...] [SYSTEM_LIBS <dep>...])
function(qn_subsystem target)
  cmake_parse_arguments(ARG "" "" "EXCLUDE;LIBS;SYSTEM_LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(ex IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${ex})
  endforeach()
  if(NOT sources)
    # A folder whose first sources have not landed yet still makes a library.
    set(sources ${CMAKE_CURRENT_BINARY_DIR}/${target}_empty.cpp)
    file(WRITE ${sources} "// no sources yet\n")
  endif()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  foreach(dep IN LISTS ARG_LIBS)
    target_link_libraries(${target} PUBLIC "$<LINK_LIBRARY:WHOLE_ARCHIVE,${dep}>")
  endforeach()
  if(ARG_SYSTEM_LIBS)
    target_link_libraries(${target} PUBLIC ${ARG_SYSTEM_LIBS})
  endif()
endfunction()

# Links subsystem libraries into an executable, keeping every object.
function(qn_link_whole target)
  foreach(dep IN LISTS ARGN)
    target_link_libraries(${target} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${dep}>")
  endforeach()
endfunction()

# A GoogleTest binary from every .cpp in the current folder (and below).
#   qn_test(<target> LIBS <dep>...)
function(qn_test target)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${target} ${sources})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  qn_link_whole(${target} ${ARG_LIBS})
  target_link_libraries(${target} PRIVATE GTest::gtest GTest::gtest_main GTest::gmock qn_testsupport)
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "QN_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data")
endfunction()

# A Google Benchmark binary from every .cpp in the current folder.
function(qn_bench target)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${target} ${sources})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
  qn_link_whole(${target} ${ARG_LIBS})
  target_link_libraries(${target} PRIVATE benchmark::benchmark benchmark::benchmark_main qn_benchsupport)
endfunction()

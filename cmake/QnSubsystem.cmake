# Precompiled headers: the standard and Boost headers that nearly every file
# of the project pulls in (most of each file's compile time), and GoogleTest
# or Google Benchmark in the tests and benchmarks. One per target. With clang they cut a file's compile time by about 60%; g++ spends
# longer loading its large precompiled files than it saves, so they are off there.
# (After changing the lists below, delete a tree's cmake_pch.hxx.pch files:
# CMake keeps the generated header's old time stamp.)
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  option(QN_PRECOMPILE "Precompile the common standard, Boost and test headers" ON)
else()
  option(QN_PRECOMPILE "Precompile the common standard, Boost and test headers" OFF)
endif()
set(QN_PCH_COMMON <algorithm> <array> <cmath> <cstddef> <cstdint> <cstdio> <cstdlib> <cstring>
    <filesystem> <fstream> <functional> <limits> <map> <memory> <set> <sstream> <string>
    <utility> <vector> <boost/container/small_vector.hpp>)
# The object model and the logic's entity headers, in the targets on the game logic.
set(QN_PCH_LOGIC)
foreach(header core/ClassFactory.h core/TypeHandler.h core/IDManager.h core/Log.h
               logic/engine/Entity.h logic/engine/EntityManager.h logic/engine/GameLogic.h
               logic/interfaces/EngineEvents.h logic/interfaces/EventValue.h)
  list(APPEND QN_PCH_LOGIC ${PROJECT_SOURCE_DIR}/${header})
endforeach()
#   qn_precompile(<target> [<header>...] [LIBS <what the target stands on>...])
function(qn_precompile target)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  if(NOT QN_PRECOMPILE)
    return()
  endif()
  set(headers ${QN_PCH_COMMON} ${ARG_UNPARSED_ARGUMENTS})
  foreach(lib IN ITEMS ${target} ${ARG_LIBS})
    if(lib MATCHES "^qn_(logic_.*|ai|main)$")
      list(APPEND headers ${QN_PCH_LOGIC})
      break()
    endif()
  endforeach()
  # C++ sources only: a library may also hold C files.
  set(cxx_headers)
  foreach(header IN LISTS headers)
    string(REPLACE ">" "$<ANGLE-R>" header "${header}")
    list(APPEND cxx_headers "$<$<COMPILE_LANGUAGE:CXX>:${header}>")
  endforeach()
  # After a change of these lists, delete a tree's cmake_pch.hxx.pch files:
  # CMake keeps the old time stamp of the header it writes from the list.
  target_precompile_headers(${target} PRIVATE ${cxx_headers})
endfunction()

# Unity builds: each library and test binary compiles its files in batches of
# up to QN_UNITY_BATCH files, one compiler run per batch, so the headers they
# share are parsed and their inline code generated once per batch. Files of a
# batch share one translation unit, so two files whose file-local names are
# alike (anonymous namespace or static: functions, variables, types, aliases,
# macros) never go into one batch: qn_unity reads each file's unindented
# declarations and puts it into the first of the last few batches that holds
# none of its names. A clash it misses (docs/development.md, "Unity builds")
# is fixed by renaming or by SKIP_UNITY_BUILD_INCLUSION on the file.
# The README's trees (cmake/test-tree.sh, run-game.sh) switch it on.
option(QN_UNITY "Compile libraries and test binaries in batches of files (unity build)" OFF)
# Two batches of 8 merged cost a library a fifth to a quarter less (both compilers).
set(QN_UNITY_BATCH 16 CACHE STRING "Files per batch of a unity build")
# A test binary's files are small beside the GoogleTest and sanitizer code each
# batch generates again: batches of 16 cost about a tenth less than of 8.
set(QN_UNITY_TEST_BATCH 16 CACHE STRING "Files per batch of a test binary's unity build")

# The names a source file declares at file scope, unqualified: <out> gets the
# plain names, <out>_ALIAS the alias lines ("using X = ...;" is harmless when
# another file of the batch has the very same line).
function(qn_unity_names file out)
  file(STRINGS ${file} lines REGEX "^(#define +)?[A-Za-z_]")
  set(names)
  set(aliases)
  foreach(line IN LISTS lines)
    if(line MATCHES "^(using|namespace) +([A-Za-z_][A-Za-z0-9_]*) *=")
      string(STRIP "${line}" line)
      list(APPEND aliases "${CMAKE_MATCH_2}" "${line}")
    elseif(line MATCHES "^using +(typename +)?(::)?([A-Za-z_][A-Za-z0-9_]*::)+([A-Za-z_][A-Za-z0-9_]*) *;")
      # "using N::X;" brings X in like an alias: harmless beside the very same line only
      string(STRIP "${line}" line)
      list(APPEND aliases "${CMAKE_MATCH_4}" "${line}")
    elseif(line MATCHES "^(namespace|using namespace|extern|return|typedef) ")
      continue()
    elseif(line MATCHES "^template *<.*> *$")
      # a template's head alone: its parameters are no file-scope names
      continue()
    elseif(line MATCHES "^#define +([A-Za-z_][A-Za-z0-9_]*)")
      list(APPEND names "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^(template *<.*> *)?(struct|class|union|enum class|enum struct|enum) +([A-Za-z_][A-Za-z0-9_]*)( +final)? *[^;A-Za-z0-9_ ]")
      list(APPEND names "${CMAKE_MATCH_3}")
    elseif(line MATCHES "^(template *<.*> *)?(struct|class|union|enum) +([A-Za-z_][A-Za-z0-9_]*)( +final)? *$")
      list(APPEND names "${CMAKE_MATCH_3}")
    elseif(line MATCHES "^[A-Za-z_][A-Za-z0-9_:<>, *&]*[ *&]([A-Za-z_][A-Za-z0-9_]*) *(\\(|=|{|\\[|;)")
      if(NOT CMAKE_MATCH_1 STREQUAL "operator")
        list(APPEND names "${CMAKE_MATCH_1}")
      endif()
    endif()
  endforeach()
  set(${out} ${names} PARENT_SCOPE)
  set(${out}_ALIAS ${aliases} PARENT_SCOPE)
endfunction()

#   qn_unity(<target> [BATCH <files per batch>])
function(qn_unity target)
  cmake_parse_arguments(ARG "" "BATCH" "" ${ARGN})
  if(NOT QN_UNITY)
    return()
  endif()
  if(NOT ARG_BATCH)
    set(ARG_BATCH ${QN_UNITY_BATCH})
  endif()
  get_target_property(sources ${target} SOURCES)
  get_target_property(dir ${target} SOURCE_DIR)
  set(count 0)       # batches made so far
  set(window 4)      # how many of the last batches a file may join
  foreach(source IN LISTS sources)
    if(NOT source MATCHES "\\.cpp$")
      continue()
    endif()
    if(NOT IS_ABSOLUTE ${source})
      set(source ${dir}/${source})
    endif()
    qn_unity_names(${source} names)
    set(chosen -1)
    math(EXPR first "${count} - ${window}")
    if(first LESS 0)
      set(first 0)
    endif()
    set(batch ${first})
    while(batch LESS count AND chosen EQUAL -1)
      set(fits ${batch_${batch}_room})
      foreach(name IN LISTS names)
        if(NOT fits)
          break()
        endif()
        list(FIND batch_${batch}_names "${name}" found)
        if(NOT found EQUAL -1)
          set(fits OFF)
        endif()
      endforeach()
      set(i 0)
      list(LENGTH names_ALIAS n)
      while(fits AND i LESS n)
        list(GET names_ALIAS ${i} name)
        math(EXPR j "${i} + 1")
        list(GET names_ALIAS ${j} line)
        list(FIND batch_${batch}_names "${name}" found)
        list(FIND batch_${batch}_lines "${line}" same)
        if((NOT found EQUAL -1) AND same EQUAL -1)
          set(fits OFF)
        endif()
        math(EXPR i "${i} + 2")
      endwhile()
      if(fits)
        set(chosen ${batch})
      endif()
      math(EXPR batch "${batch} + 1")
    endwhile()
    if(chosen EQUAL -1)
      set(chosen ${count})
      math(EXPR count "${count} + 1")
      set(batch_${chosen}_size 0)
      set(batch_${chosen}_names)
      set(batch_${chosen}_lines)
    endif()
    list(APPEND batch_${chosen}_names ${names})
    set(i 0)
    list(LENGTH names_ALIAS n)
    while(i LESS n)
      list(GET names_ALIAS ${i} name)
      math(EXPR j "${i} + 1")
      list(GET names_ALIAS ${j} line)
      list(APPEND batch_${chosen}_names "${name}")
      list(APPEND batch_${chosen}_lines "${line}")
      math(EXPR i "${i} + 2")
    endwhile()
    math(EXPR batch_${chosen}_size "${batch_${chosen}_size} + 1")
    if(batch_${chosen}_size LESS ARG_BATCH)
      set(batch_${chosen}_room ON)
    else()
      set(batch_${chosen}_room OFF)
    endif()
    set_property(SOURCE ${source} TARGET_DIRECTORY ${target} PROPERTY UNITY_GROUP ${target}_${chosen})
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  # g++ warns of a type from an anonymous namespace in a class of an included
  # file; in a batch every source file is an included file.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()

# The programs made without qn_test (tools, benchmarks, test peers, the online
# library's tests) compile in batches too: every executable below <dir> that
# is not batched yet and has two or more C++ files. Static libraries outside
# qn_subsystem stay file by file: their users link them without
# --whole-archive, and a batch would pull in its neighbours' references.
# Called once, when the root list has added every folder.
function(qn_unity_folder dir)
  if(NOT QN_UNITY)
    return()
  endif()
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(batched ${target} UNITY_BUILD)
    if(batched OR NOT type STREQUAL "EXECUTABLE")
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.cpp$")
    list(LENGTH sources count)
    if(count GREATER 1)
      qn_unity(${target})
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    qn_unity_folder(${subdir})
  endforeach()
endfunction()

cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL qn_unity_folder ${PROJECT_SOURCE_DIR})

# One static library per subsystem folder, made from every .cpp below it.
# Executables link the libraries whole (qn_link_whole) so that the static
# registrations of classes, script functions and ids are kept by the linker.
#
#   qn_subsystem(<target> [UNITY_BATCH <files per batch>] [EXCLUDE <file>...] [LIBS <dep>...] [SYSTEM_LIBS <dep>...])
# (UNITY_BATCH: smaller batches for a library whose files' "using namespace"
# lines bring in helpers of the same names, which the name check cannot see.)
function(qn_subsystem target)
  cmake_parse_arguments(ARG "" "UNITY_BATCH" "EXCLUDE;EXCLUDE_DIRS;LIBS;SYSTEM_LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(ex IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${ex})
  endforeach()
  # A subfolder that makes a library of its own.
  foreach(dir IN LISTS ARG_EXCLUDE_DIRS)
    list(FILTER sources EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${dir}/")
  endforeach()
  if(NOT sources)
    # A folder whose first sources have not landed yet still makes a library.
    set(sources ${CMAKE_CURRENT_BINARY_DIR}/${target}_empty.cpp)
    file(WRITE ${sources} "// no sources yet\n")
  endif()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  # A batch parses the common headers once anyway: loading a library's
  # precompiled header costs a batch more than it saves, and building it more still.
  if(NOT QN_UNITY)
    qn_precompile(${target} LIBS ${ARG_LIBS})
  endif()
  qn_unity(${target} BATCH ${ARG_UNITY_BATCH})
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

# CTest runs a GoogleTest binary as <n> shards (GoogleTest's own sharding)
# plus <m> shards (1) of the cases drawing through OpenGL, which the leak
# checker treats apart: its tracer crashes on the dynamic TLS of Mesa's
# driver, so these leave TLS unscanned (tests/lsan-opengl.supp says why).
# One process per case spent most of a sanitizer run starting processes.
# QN_TEST_PER_CASE=ON registers one CTest test per case instead.
# A suite whose SetUpTestSuite runs a game is one test of its own (SUITES_APART,
# <target>/<suite>, the cases not drawing through OpenGL): spread over the
# shards, each shard holding one of its cases would run that game again.
#   qn_add_gtests(<target> [SHARDS <n>] [OPENGL_SHARDS <m>] [SUITES_APART <suite>...])
option(QN_TEST_PER_CASE "One CTest test per GoogleTest case" OFF)
function(qn_add_gtests target)
  cmake_parse_arguments(ARG "" "SHARDS;OPENGL_SHARDS" "SUITES_APART" ${ARGN})
  set(data "QN_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data")
  if(QN_TEST_PER_CASE)
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST PROPERTIES ENVIRONMENT "${data}")
    return()
  endif()
  if(NOT ARG_SHARDS)
    set(ARG_SHARDS 4)
  endif()
  set(apart)
  foreach(suite IN LISTS ARG_SUITES_APART)
    string(APPEND apart ":${suite}.*")
    add_test(NAME ${target}/${suite} COMMAND ${target} --gtest_filter=${suite}.*-*OpenGl*
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(${target}/${suite} PROPERTIES ENVIRONMENT "${data}")
  endforeach()
  math(EXPR last "${ARG_SHARDS} - 1")
  foreach(i RANGE ${last})
    add_test(NAME ${target}/${i} COMMAND ${target} --gtest_filter=-*OpenGl*${apart}
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(${target}/${i} PROPERTIES ENVIRONMENT
      "${data};GTEST_TOTAL_SHARDS=${ARG_SHARDS};GTEST_SHARD_INDEX=${i}")
  endforeach()
  set(lsan "LSAN_OPTIONS=use_tls=0:suppressions=${PROJECT_SOURCE_DIR}/tests/lsan-opengl.supp")
  if(NOT ARG_OPENGL_SHARDS OR ARG_OPENGL_SHARDS EQUAL 1)
    add_test(NAME ${target}/OpenGl COMMAND ${target} --gtest_filter=*OpenGl*
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(${target}/OpenGl PROPERTIES ENVIRONMENT "${data};${lsan}")
    return()
  endif()
  math(EXPR last "${ARG_OPENGL_SHARDS} - 1")
  foreach(i RANGE ${last})
    add_test(NAME ${target}/OpenGl${i} COMMAND ${target} --gtest_filter=*OpenGl*
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(${target}/OpenGl${i} PROPERTIES ENVIRONMENT
      "${data};${lsan};GTEST_TOTAL_SHARDS=${ARG_OPENGL_SHARDS};GTEST_SHARD_INDEX=${i}")
  endforeach()
endfunction()

# A test binary's own files go without libFuzzer's coverage, which only the
# libraries the harnesses run need: a fifth less compile time per batch. In the
# sanitizer tree (-O1, cmake/test-tree.sh) they compile at -O0: their batches,
# half the tree's compile time, would take about 45% longer, and the time the
# tests run is spent in the libraries and the game.
function(qn_test_flags target)
  if(QN_BUILD_FUZZ)
    target_compile_options(${target} PRIVATE -fno-sanitize=fuzzer-no-link)
  endif()
  if(QN_SANITIZE)
    target_compile_options(${target} PRIVATE $<$<CONFIG:Debug>:-O0>)
  endif()
endfunction()

# A GoogleTest binary from every .cpp in the current folder (and below), but
# the EXCLUDEd ones (fixtures that a support library builds once for everyone).
#   qn_test(<target> [SHARDS <n>] [OPENGL_SHARDS <m>] [SUITES_APART <suite>...] [EXCLUDE <file>...] LIBS <dep>...)
function(qn_test target)
  cmake_parse_arguments(ARG "" "SHARDS;OPENGL_SHARDS" "SUITES_APART;EXCLUDE;LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(ex IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${ex})
  endforeach()
  if(NOT sources)
    return()
  endif()
  add_executable(${target} ${sources})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  qn_link_whole(${target} ${ARG_LIBS})
  target_link_libraries(${target} PRIVATE GTest::gtest GTest::gtest_main GTest::gmock qn_testsupport)
  qn_test_flags(${target})
  qn_precompile(${target} <gtest/gtest.h> LIBS ${ARG_LIBS})
  qn_unity(${target} BATCH ${QN_UNITY_TEST_BATCH})
  qn_add_gtests(${target} SHARDS ${ARG_SHARDS} OPENGL_SHARDS ${ARG_OPENGL_SHARDS} SUITES_APART ${ARG_SUITES_APART})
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
  qn_precompile(${target} <benchmark/benchmark.h> LIBS ${ARG_LIBS})
endfunction()

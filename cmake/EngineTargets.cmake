# The three kinds of target and the flags each is built with.
#
# engine_area(<area> [DIR <dir>] [WHOLE_ARCHIVE] [DEPENDS <areas>] [LIBS <targets>] [UNITY_SKIP <files>])
#   static library engine_<area> from every .cpp under engine/<area>/ (or the
#   given source-relative DIR: the script libraries and the game); links
#   the areas it is built on (engine_<dep>) and the given libraries. The
#   sources compile in batches of ENGINE_UNITY_BATCH (one unit each), so file-
#   local names must differ between the files of an area (any two may meet as
#   files are added and the batches shift); UNITY_SKIP lists files (relative
#   to the area) compiled alone until their clashes go. WHOLE_ARCHIVE: the
#   area's compiled scripts register through objects nothing references, so
#   programs take every member of its archive. With
#   ENGINE_SANITIZER_TWINS also engine_<area>_san, the same sources under
#   AddressSanitizer and UndefinedBehaviorSanitizer with validation on.
# engine_test(<area> [DIR <dir>] AREAS <areas> [LIBS <targets>] [UNITY_SKIP <files>])
#   test binary test_<area> from every .cpp under tests/<area>/ or DIR (its main.cpp
#   registers the areas it needs), run by ctest as ENGINE_TEST_SHARDS shards;
#   with twins, the same objects linked again as test_<area>_san against the
#   sanitized areas. Test files compile in batches of ENGINE_TEST_UNITY_BATCH:
#   each puts everything after its includes in a namespace named after the
#   file (tools/checks/test_units.sh, a ctest per area, checks it), so that its
#   helpers, fixtures and tests cannot meet those of another file. UNITY_SKIP
#   lists files (relative to tests/<area>) compiled alone.
# engine_bench(<name> AREAS <areas> [LIBS <targets>] [SMOKE_FILTER <regex>])
#   benchmark bench_<name> from bench/<name>.cpp, run once as a smoke test
#   (only the benchmarks matching SMOKE_FILTER when their set-up is long).
#
# The engine keeps the build type's optimisation. Tests and benchmarks carry
# no full debug information and tests are not optimised: they are most of the
# compile time and none of the run time that matters. Test files are compiled
# once and linked against both flavours of the engine, so the ENGINE_* build
# macros are private to the engine: a header must not depend on them (ask the
# build at run time through engine/platform/BuildInfo.h instead).

set(ENGINE_TEST_UNITY_BATCH 16 CACHE STRING "Test files compiled together in one unit")
set(ENGINE_OPTIMISED_DEBUG -g1 CACHE STRING "Debug information of the optimised engine in RelWithDebInfo (-g: full)")

set(ENGINE_SANITIZER_FLAGS -fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=all
    -fno-omit-frame-pointer)
set(ENGINE_SANITIZER_LINK -fsanitize=address,undefined,float-cast-overflow)
set(ENGINE_SANITIZER_ENV "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1" "UBSAN_OPTIONS=print_stacktrace=1")

if(ENGINE_SANITIZE)
  set(ENGINE_LIGHT_TEST_FLAGS -g1)
  set(ENGINE_LIGHT_BENCH_FLAGS -g1)
else()
  set(ENGINE_LIGHT_TEST_FLAGS -O0 -g0)
  set(ENGINE_LIGHT_BENCH_FLAGS -O2 -g0)
endif()

# One flavour of an area's library.
function(engine_area_library target dir sanitized)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${dir}/*.cpp)
  add_library(${target} STATIC ${sources})
  # Sources of one area share most headers: compiled in batches, each header
  # is parsed once per batch instead of once per file.
  set_target_properties(${target} PROPERTIES UNITY_BUILD ${ENGINE_UNITY} UNITY_BUILD_BATCH_SIZE ${ENGINE_UNITY_BATCH})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${target} PRIVATE ${ENGINE_WARNINGS})
  if(sanitized)
    # No pools, so every block is seen; line tables suffice for the reports.
    target_compile_options(${target} PRIVATE ${ENGINE_SANITIZER_FLAGS} -O0 -g1)
    target_compile_definitions(${target} PRIVATE ENGINE_VALIDATE=1 ENGINE_SANITIZE=1)
    target_link_options(${target} INTERFACE ${ENGINE_SANITIZER_LINK})
  else()
    # Line tables serve backtraces and profiles; the full debug information
    # of RelWithDebInfo costs a tenth of the engine's compile time.
    target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo>:${ENGINE_OPTIMISED_DEBUG}>)
    target_compile_definitions(${target} PRIVATE
      $<$<BOOL:${ENGINE_VALIDATE}>:ENGINE_VALIDATE=1>
      $<$<BOOL:${ENGINE_POOLED_MEMORY}>:ENGINE_POOLED_MEMORY=1>
      $<$<BOOL:${ENGINE_SANITIZE}>:ENGINE_SANITIZE=1>)
  endif()
endfunction()

# Every member of the archive is linked: put first on the link line, the
# normal link that follows adds nothing twice.
function(engine_link_whole target)
  target_link_options(${target} INTERFACE "LINKER:--whole-archive" "$<TARGET_FILE:${target}>" "LINKER:--no-whole-archive")
endfunction()

function(engine_area area)
  cmake_parse_arguments(ARG "WHOLE_ARCHIVE" "DIR" "DEPENDS;LIBS;UNITY_SKIP" ${ARGN})
  if(NOT ARG_DIR)
    set(ARG_DIR engine/${area})
  endif()
  foreach(file ${ARG_UNITY_SKIP})
    set_source_files_properties(${PROJECT_SOURCE_DIR}/${ARG_DIR}/${file} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endforeach()
  engine_area_library(engine_${area} ${ARG_DIR} OFF)
  foreach(dep ${ARG_DEPENDS})
    target_link_libraries(engine_${area} PUBLIC engine_${dep})
  endforeach()
  target_link_libraries(engine_${area} PUBLIC Threads::Threads ${ARG_LIBS})
  if(ARG_WHOLE_ARCHIVE)
    engine_link_whole(engine_${area})
  endif()
  if(ENGINE_SANITIZER_TWINS)
    engine_area_library(engine_${area}_san ${ARG_DIR} ON)
    foreach(dep ${ARG_DEPENDS})
      target_link_libraries(engine_${area}_san PUBLIC engine_${dep}_san)
    endforeach()
    target_link_libraries(engine_${area}_san PUBLIC Threads::Threads ${ARG_LIBS})
    if(ARG_WHOLE_ARCHIVE)
      engine_link_whole(engine_${area}_san)
    endif()
  endif()
endfunction()

# ctest runs a test binary as a few processes: start-up (sanitizer runtime,
# static tables) is paid per process, and the shards keep both cores busy.
function(engine_add_shards name binary)
  math(EXPR last "${ENGINE_TEST_SHARDS} - 1")
  foreach(shard RANGE ${last})
    add_test(NAME ${name}.${shard} COMMAND ${binary} --gtest_brief=1)
    set_tests_properties(${name}.${shard} PROPERTIES ENVIRONMENT
      "ENGINE_BACKEND=headless;GTEST_TOTAL_SHARDS=${ENGINE_TEST_SHARDS};GTEST_SHARD_INDEX=${shard};${ARGN}")
  endforeach()
endfunction()

function(engine_test area)
  cmake_parse_arguments(ARG "" "DIR" "AREAS;LIBS;UNITY_SKIP" ${ARGN})
  if(NOT ARG_DIR)
    set(ARG_DIR tests/${area})
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${ARG_DIR}/*.cpp)
  foreach(file ${ARG_UNITY_SKIP})
    set_source_files_properties(${PROJECT_SOURCE_DIR}/${ARG_DIR}/${file} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endforeach()
  add_library(test_${area}_objects OBJECT ${sources})
  # Test files are half the compile time; in batches the engine headers and
  # the precompiled header are read once per batch instead of once per file.
  set_target_properties(test_${area}_objects PROPERTIES UNITY_BUILD ${ENGINE_UNITY}
                        UNITY_BUILD_BATCH_SIZE ${ENGINE_TEST_UNITY_BATCH})
  target_include_directories(test_${area}_objects PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(test_${area}_objects PRIVATE GTest::gtest GTest::gmock)
  # A fixture in an anonymous namespace is the base of its tests, which are
  # not: GCC warns about that when the fixture comes from an included file, as
  # every file of a batch is. Each file's own namespace keeps them apart.
  target_compile_options(test_${area}_objects PRIVATE ${ENGINE_WARNINGS} -Wno-subobject-linkage
                         ${ENGINE_LIGHT_TEST_FLAGS})
  add_test(NAME test_units.${area} COMMAND ${PROJECT_SOURCE_DIR}/tools/checks/test_units.sh
           ${PROJECT_SOURCE_DIR}/${ARG_DIR} ${ARG_UNITY_SKIP})
  # One precompiled GoogleTest header serves every test binary.
  if(NOT TARGET test_pch)
    add_library(test_pch OBJECT ${PROJECT_SOURCE_DIR}/tests/support/pch.cpp)
    target_link_libraries(test_pch PRIVATE GTest::gtest GTest::gmock)
    target_compile_options(test_pch PRIVATE ${ENGINE_WARNINGS} -Wno-subobject-linkage ${ENGINE_LIGHT_TEST_FLAGS})
    target_precompile_headers(test_pch PRIVATE <gtest/gtest.h> <string> <vector>)
  endif()
  target_precompile_headers(test_${area}_objects REUSE_FROM test_pch)

  add_executable(test_${area} $<TARGET_OBJECTS:test_${area}_objects>)
  foreach(dep ${ARG_AREAS})
    target_link_libraries(test_${area} PRIVATE engine_${dep})
  endforeach()
  target_link_libraries(test_${area} PRIVATE GTest::gtest GTest::gmock ${ARG_LIBS})
  engine_add_shards(test_${area} test_${area})

  if(ENGINE_SANITIZER_TWINS)
    add_executable(test_${area}_san $<TARGET_OBJECTS:test_${area}_objects>)
    foreach(dep ${ARG_AREAS})
      target_link_libraries(test_${area}_san PRIVATE engine_${dep}_san)
    endforeach()
    target_link_libraries(test_${area}_san PRIVATE GTest::gtest GTest::gmock ${ARG_LIBS})
    engine_add_shards(san.test_${area} test_${area}_san ${ENGINE_SANITIZER_ENV})
  endif()
endfunction()

function(engine_bench name)
  cmake_parse_arguments(ARG "" "SMOKE_FILTER" "AREAS;LIBS" ${ARGN})
  add_executable(bench_${name} ${PROJECT_SOURCE_DIR}/bench/${name}.cpp)
  foreach(dep ${ARG_AREAS})
    target_link_libraries(bench_${name} PRIVATE engine_${dep})
  endforeach()
  target_link_libraries(bench_${name} PRIVATE benchmark::benchmark benchmark::benchmark_main ${ARG_LIBS})
  target_compile_options(bench_${name} PRIVATE ${ENGINE_WARNINGS} ${ENGINE_LIGHT_BENCH_FLAGS})
  # Benchmark files are small: most of their compile time was the benchmark
  # library's header, read once here for all of them.
  if(NOT TARGET bench_pch)
    add_library(bench_pch OBJECT ${PROJECT_SOURCE_DIR}/bench/pch.cpp)
    target_link_libraries(bench_pch PRIVATE benchmark::benchmark)
    target_compile_options(bench_pch PRIVATE ${ENGINE_WARNINGS} ${ENGINE_LIGHT_BENCH_FLAGS})
    target_precompile_headers(bench_pch PRIVATE <benchmark/benchmark.h> <algorithm> <cstdint> <memory> <string>
                              <vector>)
  endif()
  target_precompile_headers(bench_${name} REUSE_FROM bench_pch)
  set(smoke --benchmark_min_time=0.001)
  if(ARG_SMOKE_FILTER)
    list(APPEND smoke --benchmark_filter=${ARG_SMOKE_FILTER})
  endif()
  add_test(NAME bench_${name} COMMAND bench_${name} ${smoke})
  # A benchmark that skips with an error is broken, though it exits with 0.
  set_tests_properties(bench_${name} PROPERTIES ENVIRONMENT "ENGINE_BACKEND=headless" LABELS bench
                       FAIL_REGULAR_EXPRESSION "ERROR OCCURRED")
endfunction()

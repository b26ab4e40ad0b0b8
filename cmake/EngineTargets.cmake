# The three kinds of target and the flags each is built with.
#
# engine_area(<area> [DEPENDS <areas>] [LIBS <targets>])
#   static library engine_<area> from every .cpp under engine/<area>/; links
#   the areas it is built on (engine_<dep>) and the given libraries.
# engine_test(<area> AREAS <areas> [LIBS <targets>])
#   test binary test_<area> from every .cpp under tests/<area>/ (its main.cpp
#   registers the areas it needs), run by ctest as ENGINE_TEST_SHARDS shards.
# engine_bench(<name> AREAS <areas> [LIBS <targets>] [SMOKE_FILTER <regex>])
#   benchmark bench_<name> from bench/<name>.cpp, run once as a smoke test
#   (only the benchmarks matching SMOKE_FILTER when their set-up is long).
#
# The engine keeps the build type's optimisation. Tests and benchmarks carry
# no full debug information and tests are not optimised: they are most of the
# compile time and none of the run time that matters.

if(ENGINE_SANITIZE)
  set(ENGINE_LIGHT_TEST_FLAGS -g1)
  set(ENGINE_LIGHT_BENCH_FLAGS -g1)
else()
  set(ENGINE_LIGHT_TEST_FLAGS -O0 -g0)
  set(ENGINE_LIGHT_BENCH_FLAGS -O2 -g0)
endif()

function(engine_area area)
  cmake_parse_arguments(ARG "" "" "DEPENDS;LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/engine/${area}/*.cpp)
  add_library(engine_${area} STATIC ${sources})
  target_include_directories(engine_${area} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(engine_${area} PRIVATE ${ENGINE_WARNINGS})
  target_compile_definitions(engine_${area} PUBLIC
    $<$<BOOL:${ENGINE_VALIDATE}>:ENGINE_VALIDATE=1>
    $<$<BOOL:${ENGINE_POOLED_MEMORY}>:ENGINE_POOLED_MEMORY=1>
    $<$<BOOL:${ENGINE_SANITIZE}>:ENGINE_SANITIZE=1>)
  foreach(dep ${ARG_DEPENDS})
    target_link_libraries(engine_${area} PUBLIC engine_${dep})
  endforeach()
  target_link_libraries(engine_${area} PUBLIC Threads::Threads ${ARG_LIBS})
endfunction()

function(engine_test area)
  cmake_parse_arguments(ARG "" "" "AREAS;LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${area}/*.cpp)
  add_executable(test_${area} ${sources})
  foreach(dep ${ARG_AREAS})
    target_link_libraries(test_${area} PRIVATE engine_${dep})
  endforeach()
  target_link_libraries(test_${area} PRIVATE GTest::gtest GTest::gmock ${ARG_LIBS})
  target_compile_options(test_${area} PRIVATE ${ENGINE_WARNINGS} ${ENGINE_LIGHT_TEST_FLAGS})
  target_precompile_headers(test_${area} PRIVATE <gtest/gtest.h> <string> <vector>)
  # A few processes per binary: start-up (sanitizer runtime, static tables)
  # is paid per process, and the shards keep both cores busy.
  math(EXPR last "${ENGINE_TEST_SHARDS} - 1")
  foreach(shard RANGE ${last})
    add_test(NAME test_${area}.${shard} COMMAND test_${area} --gtest_brief=1)
    set_tests_properties(test_${area}.${shard} PROPERTIES
      ENVIRONMENT "ENGINE_BACKEND=headless;GTEST_TOTAL_SHARDS=${ENGINE_TEST_SHARDS};GTEST_SHARD_INDEX=${shard}")
  endforeach()
endfunction()

function(engine_bench name)
  cmake_parse_arguments(ARG "" "SMOKE_FILTER" "AREAS;LIBS" ${ARGN})
  add_executable(bench_${name} ${PROJECT_SOURCE_DIR}/bench/${name}.cpp)
  foreach(dep ${ARG_AREAS})
    target_link_libraries(bench_${name} PRIVATE engine_${dep})
  endforeach()
  target_link_libraries(bench_${name} PRIVATE benchmark::benchmark benchmark::benchmark_main ${ARG_LIBS})
  target_compile_options(bench_${name} PRIVATE ${ENGINE_WARNINGS} ${ENGINE_LIGHT_BENCH_FLAGS})
  set(smoke --benchmark_min_time=0.001)
  if(ARG_SMOKE_FILTER)
    list(APPEND smoke --benchmark_filter=${ARG_SMOKE_FILTER})
  endif()
  add_test(NAME bench_${name} COMMAND bench_${name} ${smoke})
  # A benchmark that skips with an error is broken, though it exits with 0.
  set_tests_properties(bench_${name} PROPERTIES ENVIRONMENT "ENGINE_BACKEND=headless" LABELS bench
                       FAIL_REGULAR_EXPRESSION "ERROR OCCURRED")
endfunction()

# Runs the probe game end to end: writes its data file with the probe runner,
# runs it twice headless and compares stdout and the exit code with the
# golden files. Lines that report measured times are left out of the
# comparison; everything else must match byte for byte.
# -DPROBE=<probe runner> -DVARIANT=<variant> -DNAME=<golden name> -DWORK=<folder>
# -DFRAMES=<n> -DARGS=<extra runner arguments, ;-separated>
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${PROBE} --write-probe ${WORK}/game.win ${VARIANT} RESULT_VARIABLE written)
if(NOT written EQUAL 0)
  message(FATAL_ERROR "the probe game was not written")
endif()
set(ENV{ENGINE_BACKEND} headless)
set(ENV{ENGINE_FRAMES} ${FRAMES})
set(ENV{ENGINE_SAVE_ROOT} ${WORK}/save)
get_filename_component(golden_dir ${CMAKE_SCRIPT_MODE_FILE} DIRECTORY)
file(READ ${golden_dir}/${NAME}.stdout golden)
file(READ ${golden_dir}/${NAME}.rc golden_rc)
string(STRIP "${golden_rc}" golden_rc)
set(previous "")
foreach(run 1 2)
  execute_process(COMMAND ${PROBE} -game ${WORK}/game.win ${ARGS} WORKING_DIRECTORY ${WORK}
                  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  string(REGEX REPLACE "CreateColPairs took [^\n]*\n" "" out "${out}")
  string(REGEX REPLACE "Collision Event time\\(microsecs\\)=[^\n]*\n" "" out "${out}")
  if(NOT rc STREQUAL golden_rc)
    message(FATAL_ERROR "exit code ${rc}, expected ${golden_rc}\nstderr:\n${err}")
  endif()
  if(NOT out STREQUAL golden)
    file(WRITE ${WORK}/actual.stdout "${out}")
    message(FATAL_ERROR "stdout differs from ${NAME}.stdout (actual in ${WORK}/actual.stdout):\n${out}")
  endif()
  if(run EQUAL 2 AND NOT out STREQUAL previous)
    message(FATAL_ERROR "two runs printed different bytes")
  endif()
  set(previous "${out}")
endforeach()
file(REMOVE_RECURSE ${WORK})

# Compiler cache and linker, where the machine has them. The cache's base
# directory is the source root, so a clone in another folder hits the same
# entries; its hash ignores the working directory for the same reason.
find_program(ENGINE_CCACHE ccache)
if(ENGINE_CCACHE)
  set(ccache_launcher ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=1
      CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime ${ENGINE_CCACHE})
  set(CMAKE_C_COMPILER_LAUNCHER ${ccache_launcher})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${ccache_launcher})
endif()

find_program(ENGINE_MOLD mold)
if(ENGINE_MOLD)
  add_link_options(-fuse-ld=mold)
endif()

# Warnings, sanitizers and build tools shared by every target of the project.
add_library(vek_options INTERFACE)
target_compile_options(vek_options INTERFACE -Wall -Wextra -Wno-unused-parameter)
target_include_directories(vek_options INTERFACE ${PROJECT_SOURCE_DIR})

# VEK_SANITIZE=thread builds with ThreadSanitizer instead (a build of its
# own: it cannot be combined with AddressSanitizer or the fuzzers).
if(VEK_SANITIZE STREQUAL "thread")
  if(VEK_FUZZ)
    message(FATAL_ERROR "VEK_SANITIZE=thread does not go with VEK_FUZZ")
  endif()
  set(_san -fsanitize=thread -fno-omit-frame-pointer)
  target_compile_options(vek_options INTERFACE ${_san})
  target_link_options(vek_options INTERFACE ${_san})
elseif(VEK_SANITIZE OR VEK_FUZZ)
  set(_san -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_compile_options(vek_options INTERFACE ${_san})
  target_link_options(vek_options INTERFACE ${_san})
endif()
if(VEK_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "VEK_FUZZ needs clang (configure with CC=clang CXX=clang++)")
  endif()
endif()
# Coverage instrumentation, so that the fuzzers see into every library: each
# library and fuzz program takes it privately. Test code is left without it
# (it costs compile time and no fuzzer looks there); only the fuzz programs
# link libFuzzer's driver (-fsanitize=fuzzer), the tests and benchmarks of the
# same build take the sanitizer runtime's no-op coverage callbacks.
add_library(vek_fuzz_coverage INTERFACE)
if(VEK_FUZZ)
  target_compile_options(vek_fuzz_coverage INTERFACE -fsanitize=fuzzer-no-link)
endif()

# The LLVM linker, when installed, links the large sanitizer programs several
# times faster than the default one.
find_program(VEK_LLD ld.lld)
if(VEK_LLD)
  target_link_options(vek_options INTERFACE -fuse-ld=lld)
endif()

# ccache, when installed, serves objects that an earlier build of the same
# sources already compiled, also from a clone in another folder: paths under
# the checkout are hashed relative to it and the working folder is left out.
find_program(VEK_CCACHE ccache)
if(VEK_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  # Precompiled headers are cached too, which needs clang's PCH files without
  # time stamps and ccache's leave to ignore what a PCH cannot show it.
  set(_launcher env CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=true
      CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime ${VEK_CCACHE})
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    target_compile_options(vek_options INTERFACE "SHELL:-Xclang -fno-pch-timestamp")
  endif()
  set(CMAKE_C_COMPILER_LAUNCHER ${_launcher})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${_launcher})
endif()

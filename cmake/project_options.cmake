# Warnings and sanitizers shared by every target of the project.
add_library(vek_options INTERFACE)
target_compile_options(vek_options INTERFACE -Wall -Wextra -Wno-unused-parameter)
target_include_directories(vek_options INTERFACE ${PROJECT_SOURCE_DIR})

if(VEK_SANITIZE)
  set(_san -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_compile_options(vek_options INTERFACE ${_san})
  target_link_options(vek_options INTERFACE ${_san})
endif()
if(VEK_FUZZ)
  # Every library gets coverage instrumentation so that the fuzzers see into it.
  target_compile_options(vek_options INTERFACE -fsanitize=fuzzer-no-link,address,undefined)
  target_link_options(vek_options INTERFACE -fsanitize=address,undefined)
endif()

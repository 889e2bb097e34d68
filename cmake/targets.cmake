# vek_unity(target source ...): the target compiles its files eight at a time,
# so that the headers they share are parsed once per eight files. A file that
# defines a file-scope name that another file of its target defines too is
# compiled on its own (VEK_UNITY_APART, cmake/unity_apart.cmake).
function(vek_unity target)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  foreach(_source ${ARGN})
    get_filename_component(_full ${_source} ABSOLUTE)
    file(RELATIVE_PATH _rel ${PROJECT_SOURCE_DIR} ${_full})
    if(_rel IN_LIST VEK_UNITY_APART)
      set_source_files_properties(${_source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()

# vek_library(name SOURCES ... DEPS ...): one library per subsystem folder.
function(vek_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_link_libraries(${name} PUBLIC vek_options ${A_DEPS} PRIVATE vek_fuzz_coverage)
  vek_unity(${name} ${A_SOURCES})
  set_property(GLOBAL APPEND PROPERTY VEK_LIBRARIES ${name})
endfunction()

# Every library made by vek_library so far (benchmarks and fuzzers link them all).
function(vek_all_libraries out)
  get_property(_libs GLOBAL PROPERTY VEK_LIBRARIES)
  set(${out} ${_libs} PARENT_SCOPE)
endfunction()

# vek_test(name SOURCES ... DEPS ... [OWN_PROCESS case ...]): a GoogleTest
# executable registered with CTest, one entry per test case. The program runs
# once for all its cases (the entry "<name>.batch", see
# tests/support/batched_test) and each case's entry reports that run's outcome
# for it; the entry "<name>.batch_end" fails when the run ended in a crash or
# with a leak. OWN_PROCESS lists the cases that need a process of their own
# (they depend on what no other case may have done before): they are left out
# of the batch and run alone from their entries.
function(vek_test name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS;OWN_PROCESS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE vek_options ${A_DEPS} vek_source_dir vek_test_main GTest::gtest
                        Threads::Threads)
  vek_test_precompiled_headers(${name})
  vek_unity(${name} ${A_SOURCES})
  set(_results ${CMAKE_CURRENT_BINARY_DIR}/${name}.results)
  set(_batched ${PROJECT_SOURCE_DIR}/tests/support/batched_test)
  # Every case is listed and run through the batch script, which also sets
  # the test environment. A case keeps its GoogleTest name: a parameter's
  # printed bytes would put addresses into the names of some.
  set_property(TARGET ${name} PROPERTY CROSSCOMPILING_EMULATOR ${_batched} ${_results})
  gtest_discover_tests(${name} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
                       DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES PROPERTIES FIXTURES_REQUIRED ${name}_batch)
  set(_filter)
  if(A_OWN_PROCESS)
    list(JOIN A_OWN_PROCESS ":" _own)
    set(_filter "--gtest_filter=-${_own}")
  endif()
  add_test(NAME ${name}.batch COMMAND ${_batched} --batch ${_results} $<TARGET_FILE:${name}> ${_filter}
           WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  add_test(NAME ${name}.batch_end COMMAND ${_batched} --batch-end ${_results})
  # The batch runs every case of the program in one process, so the command
  # line's bound (scripts/test: 600 s) is a case's, not the batch's: the
  # app tests take 315 s on two idle cores and passed 600 s with two busy
  # loops on them, each case within its own bounds.
  set_tests_properties(${name}.batch PROPERTIES FIXTURES_SETUP ${name}_batch TIMEOUT 3600)
  set_tests_properties(${name}.batch_end PROPERTIES FIXTURES_CLEANUP ${name}_batch)
endfunction()

# GoogleTest and the standard headers that nearly every test includes are
# parsed once for the whole build, by vek_test_pch (tests/CMakeLists.txt), and
# every test program and helper library reads that one header file: the
# programs differ only in include folders and definitions, which a
# precompiled header of system headers does not depend on.
function(vek_test_precompiled_headers target)
  target_precompile_headers(${target} REUSE_FROM vek_test_pch)
endfunction()

# vek_bench(name SOURCES ... DEPS ...): a Google Benchmark executable, built but never run by the tests.
function(vek_bench name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE vek_options ${A_DEPS} vek_source_dir benchmark::benchmark benchmark::benchmark_main
                        Threads::Threads)
endfunction()

# vek_fuzzer(name SOURCES ... DEPS ... CORPUS dir): a libFuzzer target; the test script runs it briefly.
function(vek_fuzzer name)
  cmake_parse_arguments(A "" "CORPUS" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE vek_options vek_fuzz_coverage ${A_DEPS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_property(GLOBAL APPEND PROPERTY VEK_FUZZERS "${name}|${A_CORPUS}")
endfunction()

# vek_tests_in_folder(DEPS... [OWN_PROCESS case ...]): every "*_test.cpp" of
# the calling folder goes into one test program, "<folder>_tests"
# (tests/engine/render gives engine_render_tests), linked with the given
# libraries; CTest still lists and reports every test case on its own (see
# vek_test, which takes OWN_PROCESS). The "*.cpp" files without that suffix are
# the folder's helpers: they are compiled once, into the object library
# "<folder>_test_helpers", which the folder's other programs (script runners)
# link too. The program's name is set in VEK_FOLDER_TESTS for the caller; a
# program that makes script worlds adds its list with vek_test_world_bindings.
function(vek_tests_in_folder)
  cmake_parse_arguments(A "" "" "OWN_PROCESS" ${ARGN})
  file(GLOB _tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  file(GLOB _all CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(_helpers ${_all})
  if(_tests)
    list(REMOVE_ITEM _helpers ${_tests})
  endif()
  vek_test_folder_prefix(_prefix)
  set(_deps ${A_UNPARSED_ARGUMENTS})
  if(_helpers)
    add_library(${_prefix}_test_helpers OBJECT ${_helpers})
    target_link_libraries(${_prefix}_test_helpers PUBLIC vek_options ${A_UNPARSED_ARGUMENTS} vek_source_dir GTest::gtest Threads::Threads)
    vek_test_precompiled_headers(${_prefix}_test_helpers)
    list(APPEND _deps ${_prefix}_test_helpers)
  endif()
  if(_tests)
    vek_test(${_prefix}_tests SOURCES ${_tests} DEPS ${_deps} OWN_PROCESS ${A_OWN_PROCESS})
  endif()
  set(VEK_FOLDER_TESTS ${_prefix}_tests PARENT_SCOPE)
endfunction()

# The name a tests folder gives its programs: tests/lua/scene gives lua_scene.
function(vek_test_folder_prefix out)
  file(RELATIVE_PATH _rel ${PROJECT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" "_" _prefix "${_rel}")
  set(${out} ${_prefix} PARENT_SCOPE)
endfunction()

# The sources of a library folder: every .cpp beside its CMakeLists.txt.
function(vek_folder_sources out)
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(${out} ${_src} PARENT_SCOPE)
endfunction()

# The binding libraries, in layer order: the folders of VEK_FOLDERS below lua/
# that exist and define a registration function, that is, whose
# <leaf>_bindings.cpp holds lua::<leaf>::register<Leaf>Bindings (lua/scene:
# lua::scene::registerSceneBindings in lua/scene/scene_bindings.cpp).
function(vek_binding_folders out)
  set(_found)
  foreach(folder ${VEK_FOLDERS})
    get_filename_component(_leaf ${folder} NAME)
    if(folder MATCHES "^lua/" AND EXISTS ${PROJECT_SOURCE_DIR}/${folder}/CMakeLists.txt
       AND EXISTS ${PROJECT_SOURCE_DIR}/${folder}/${_leaf}_bindings.cpp)
      list(APPEND _found ${folder})
    endif()
  endforeach()
  set(${out} ${_found} PARENT_SCOPE)
endfunction()

# vek_binding_list(file FUNCTION name HEADER header WHAT text LIBRARIES lib ... [REGISTER name ...]):
# writes `file`, which defines the function `name` (declared in `header`) that
# calls the registration function of each binding library among LIBRARIES
# (lua_scene for lua/scene), in layer order, then every function of REGISTER
# (each a qualified name taking a luaUnit::LuaClassRegistry&, declared here).
function(vek_binding_list file)
  cmake_parse_arguments(A "" "FUNCTION;HEADER;WHAT" "LIBRARIES;REGISTER" ${ARGN})
  set(VEK_LIST_FUNCTION ${A_FUNCTION})
  set(VEK_LIST_HEADER ${A_HEADER})
  set(VEK_LIST_WHAT ${A_WHAT})
  set(VEK_LIST_INCLUDES "")
  set(VEK_LIST_DECLARATIONS "")
  set(VEK_LIST_CALLS "")
  vek_binding_folders(_folders)
  foreach(folder ${_folders})
    string(REPLACE "/" "_" _lib ${folder})
    if(_lib IN_LIST A_LIBRARIES)
      get_filename_component(_leaf ${folder} NAME)
      string(SUBSTRING ${_leaf} 0 1 _first)
      string(TOUPPER ${_first} _first)
      string(SUBSTRING ${_leaf} 1 -1 _rest)
      string(APPEND VEK_LIST_INCLUDES "#include \"${folder}/${_leaf}_bindings.h\"\n")
      string(APPEND VEK_LIST_CALLS "    lua::${_leaf}::register${_first}${_rest}Bindings(registry);\n")
    endif()
  endforeach()
  foreach(_name ${A_REGISTER})
    string(FIND ${_name} "::" _at REVERSE)
    if(_at EQUAL -1)
      string(APPEND VEK_LIST_DECLARATIONS "void ${_name}(luaUnit::LuaClassRegistry& registry);\n")
    else()
      string(SUBSTRING ${_name} 0 ${_at} _space)
      math(EXPR _at "${_at} + 2")
      string(SUBSTRING ${_name} ${_at} -1 _function)
      string(APPEND VEK_LIST_DECLARATIONS
             "namespace ${_space} {\nvoid ${_function}(luaUnit::LuaClassRegistry& registry);\n}\n")
    endif()
    string(APPEND VEK_LIST_CALLS "    ${_name}(registry);\n")
  endforeach()
  configure_file(${PROJECT_SOURCE_DIR}/cmake/binding_list.cpp.in ${file} @ONLY)
endfunction()

# vek_test_world_bindings(target BINDINGS lib ... [REGISTER name ...]): the list of
# what the test program's script worlds receive (tests/support/test_world_bindings.h):
# lua_world's entries, the registration functions of the binding libraries of
# BINDINGS, then the test's own functions of REGISTER.
function(vek_test_world_bindings target)
  cmake_parse_arguments(A "" "" "BINDINGS;REGISTER" ${ARGN})
  set(_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_world_bindings.cpp)
  vek_binding_list(${_file} FUNCTION luaUnit::testing::registerTestWorldBindings
                   HEADER tests/support/test_world_bindings.h WHAT "the worlds of ${target}"
                   LIBRARIES lua_world ${A_BINDINGS} REGISTER ${A_REGISTER})
  target_sources(${target} PRIVATE ${_file})
  target_link_libraries(${target} PRIVATE lua_world ${A_BINDINGS})
endfunction()

# vek_lua_script_tests(name SCRIPTS dir [SOURCES ...] [BINDINGS ...] [REGISTER ...] [DEPS ...]): every
# "*.lua" file of dir is one test case, run in a headless script world (tests/support/lua_script_test.h)
# that receives what BINDINGS and REGISTER register (see vek_test_world_bindings).
function(vek_lua_script_tests name)
  cmake_parse_arguments(A "" "SCRIPTS" "SOURCES;BINDINGS;REGISTER;DEPS" ${ARGN})
  vek_test(${name} SOURCES ${PROJECT_SOURCE_DIR}/tests/support/lua_script_runner.cpp ${A_SOURCES}
           DEPS ${A_DEPS} lua_world)
  vek_test_world_bindings(${name} BINDINGS ${A_BINDINGS} REGISTER ${A_REGISTER})
  target_compile_definitions(${name} PRIVATE VEK_LUA_SCRIPT_DIR="${A_SCRIPTS}")
  # A changed or new script relinks the runner, which lists the cases again.
  file(GLOB _scripts CONFIGURE_DEPENDS ${A_SCRIPTS}/*.lua)
  set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${_scripts})
endfunction()

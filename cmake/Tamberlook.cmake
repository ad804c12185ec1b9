# One static library per layer: every .cpp in the layer's folder (and in the SUBDIRS it names, the layer's concerns
# kept in folders of their own) belongs to it, so adding a file needs no edit here (CONFIGURE_DEPENDS re-globs on the
# next build).
# In the ThreadSanitizer build a library is built only when a thread test program links it.
function(tamberlook_glob_sources out dir)
  set(_globs ${dir}/*.cpp)
  foreach(_sub ${ARGN})
    list(APPEND _globs ${dir}/${_sub}/*.cpp)
  endforeach()
  file(GLOB _srcs CONFIGURE_DEPENDS ${_globs})
  set(${out} ${_srcs} PARENT_SCOPE)
endfunction()

function(tamberlook_layer name)
  cmake_parse_arguments(L "" "" "DEPS;SUBDIRS" ${ARGN})
  tamberlook_glob_sources(_srcs ${CMAKE_CURRENT_SOURCE_DIR} ${L_SUBDIRS})
  if(TAMBERLOOK_THREAD_SANITIZER)
    add_library(${name} STATIC EXCLUDE_FROM_ALL ${_srcs})
  else()
    add_library(${name} STATIC ${_srcs})
  endif()
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${L_DEPS})
endfunction()

# One GoogleTest executable per layer from every *_test.cpp in tests/<layer>/ (and in the SUBDIRS it names, which
# mirror the layer's source folders) plus the layer's main.cpp, which starts the layer up in a global test
# environment.
#
# Tests that use threads live in files named *threads_test.cpp. They belong to the layer's program like any other
# test, and the ThreadSanitizer build (TAMBERLOOK_SANITIZE=thread) makes them a program of their own,
# <layer>_threads_tests (those files, main.cpp and the folder's helpers, i.e. every .cpp not ending in _test.cpp),
# whose tests carry the CTest label "threads".
#
# Tests that need a display (windows, the desktop's clipboard) live in files named *_gui_test.cpp and form the
# program <layer>_gui_tests (those files, main.cpp and the helpers). It runs as one process whose test carries the
# label "gui" and the resource lock "display": the clipboard, the pointer and the keyboard focus belong to the whole
# display, so GUI tests never run side by side. Without a display they fail. GTK parses its theme with strchr, which
# AddressSanitizer's strict string checks make quadratic (seconds per process start), so GUI tests run without them.
set(TAMBERLOOK_GUI_TEST_ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=0")
set(TAMBERLOOK_TEST_SHARDS 4 CACHE STRING "Processes each layer's test program is split into under CTest")
function(tamberlook_layer_tests name)
  cmake_parse_arguments(T "" "" "DEPS;SUBDIRS" ${ARGN})
  tamberlook_glob_sources(_srcs ${CMAKE_CURRENT_SOURCE_DIR} ${T_SUBDIRS})
  set(_gui ${_srcs})
  list(FILTER _gui INCLUDE REGEX "_gui_test\\.cpp$")
  list(FILTER _srcs EXCLUDE REGEX "_gui_test\\.cpp$")
  set(_helpers ${_srcs})
  list(FILTER _helpers EXCLUDE REGEX "_test\\.cpp$")
  set(_labels)
  if(TAMBERLOOK_THREAD_SANITIZER)
    set(_threads ${_srcs})
    list(FILTER _threads INCLUDE REGEX "threads_test\\.cpp$")
    if(NOT _threads)
      return()
    endif()
    set(_srcs ${_helpers} ${_threads})
    string(REGEX REPLACE "_tests$" "_threads_tests" name ${name})
    set(_labels LABELS threads)
    set(_gui)
  endif()
  add_executable(${name} ${_srcs})
  tamberlook_test_program(${name} "${T_DEPS}")
  # A test program runs whole, in a few shards, rather than one process per test: starting a sanitized process
  # costs far more than most tests, and CI has two cores. Run one test with the program's --gtest_filter.
  set(_shards ${TAMBERLOOK_TEST_SHARDS})
  math(EXPR _last "${_shards} - 1")
  foreach(_i RANGE ${_last})
    add_test(NAME ${name}/${_i} COMMAND ${name} --gtest_brief=1)
    set_tests_properties(${name}/${_i} PROPERTIES
      ENVIRONMENT "GTEST_TOTAL_SHARDS=${_shards};GTEST_SHARD_INDEX=${_i}" ${_labels})
  endforeach()
  if(_gui)
    string(REGEX REPLACE "_tests$" "_gui_tests" _gui_name ${name})
    add_executable(${_gui_name} ${_helpers} ${_gui})
    tamberlook_test_program(${_gui_name} "${T_DEPS}")
    add_test(NAME ${_gui_name} COMMAND ${_gui_name} --gtest_brief=1)
    set_tests_properties(${_gui_name} PROPERTIES LABELS gui RESOURCE_LOCK display
                                                 ENVIRONMENT "${TAMBERLOOK_GUI_TEST_ENVIRONMENT}")
  endif()
endfunction()

# Adds variables (VAR=VALUE ...) to the environment of every shard of a layer's test program.
function(tamberlook_test_environment name)
  math(EXPR _last "${TAMBERLOOK_TEST_SHARDS} - 1")
  foreach(_i RANGE ${_last})
    if(TEST ${name}/${_i})
      set_property(TEST ${name}/${_i} APPEND PROPERTY ENVIRONMENT ${ARGN})
    endif()
  endforeach()
endfunction()

function(tamberlook_test_program name deps)
  target_link_libraries(${name} PRIVATE ${deps} GTest::gtest GTest::gmock)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE TAMBERLOOK_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data"
                                              TAMBERLOOK_SHARED_DATA="${PROJECT_SOURCE_DIR}/../shared/testdata")
endfunction()

# One libFuzzer target per file fuzz/<name>_fuzz.cpp; the corpus lives in fuzz/corpus/<name>/.
function(tamberlook_fuzz_target name)
  cmake_parse_arguments(F "" "" "DEPS" ${ARGN})
  add_executable(fuzz_${name} ${CMAKE_CURRENT_SOURCE_DIR}/${name}_fuzz.cpp)
  target_compile_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(fuzz_${name} PRIVATE ${F_DEPS})
endfunction()

# The libraries a target links, directly or through the libraries it links (CMake targets only), into OUT.
function(tamberlook_link_closure out target)
  set(_seen)
  set(_todo ${target})
  while(_todo)
    list(POP_FRONT _todo _t)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" _t "${_t}")
    if(NOT TARGET ${_t} OR _t IN_LIST _seen)
      continue()
    endif()
    list(APPEND _seen ${_t})
    foreach(_property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
      get_target_property(_libs ${_t} ${_property})
      if(_libs)
        list(APPEND _todo ${_libs})
      endif()
    endforeach()
  endwhile()
  list(REMOVE_ITEM _seen ${target})
  set(${out} "${_seen}" PARENT_SCOPE)
endfunction()

# A program people run (the chat program, htviewer), as opposed to tools, tests, fuzz targets and benchmarks: the
# include rules check that it links no testing library.
function(tamberlook_program target)
  set_property(GLOBAL APPEND PROPERTY TAMBERLOOK_PROGRAMS ${target})
endfunction()

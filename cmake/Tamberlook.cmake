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

# A shared library the program calls only in some of its commands, loaded when one of its functions is first called
# rather than when the program starts: `tamberlook_lazy_library(NAME SONAME ENTRY_POINTS LIBRARY)` makes the static
# library NAME, which defines every function named in the file ENTRY_POINTS (one name a line, # starts a comment) as
# a jump through a slot. A slot first holds a stub that loads SONAME (ht_lazy_library_symbol, platform/rtl/
# lazy_library.cpp), looks the function up and stores it, so that later calls cost one indirect jump. The jumps keep
# every argument register, which makes them right for any signature, variadic ones too; they are written for x86-64,
# and elsewhere NAME links LIBRARY itself. A function of the library called from the program but missing from the
# file is an undefined reference at link time.
function(tamberlook_lazy_library name soname entry_points library)
  if(NOT CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${library})
    return()
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${entry_points})
  file(STRINGS ${entry_points} _lines)
  set(_names)
  foreach(_line IN LISTS _lines)
    string(REGEX REPLACE "#.*" "" _line "${_line}")
    string(STRIP "${_line}" _line)
    if(_line)
      list(APPEND _names ${_line})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES _names)
  set(_jumps "")
  set(_stubs "")
  set(_slots "")
  set(_strings "")
  set(_name_table "")
  set(_i 0)
  foreach(_n IN LISTS _names)
    string(APPEND _jumps "  .globl ${_n}\n  .type ${_n}, @function\n${_n}:\n  jmp *.Lslots+${_i}*8(%rip)\n  .size ${_n}, .-${_n}\n")
    string(APPEND _stubs ".Lstub${_i}:\n  movl $${_i}, %r11d\n  jmp .Lresolve\n")
    string(APPEND _slots "  .quad .Lstub${_i}\n")
    string(APPEND _strings ".Lname${_i}:\n  .asciz \"${_n}\"\n")
    string(APPEND _name_table "  .quad .Lname${_i}\n")
    math(EXPR _i "${_i} + 1")
  endforeach()
  set(_source ${CMAKE_CURRENT_BINARY_DIR}/${name}_jumps.cpp)
  set(_text "// Made by tamberlook_lazy_library from ${entry_points}: do not edit.
// The jumps to the functions of ${soname}; the library loads at the first call of any of them.
asm(R\"(
  .text
${_jumps}
${_stubs}
# The first call of a function: every register that can carry an argument (and %al, the vector register count of a
# variadic call) is kept while ht_lazy_library_symbol loads the library and fills the slot, then the call goes on.
.Lresolve:
  pushq %rbp
  movq %rsp, %rbp
  pushq %rdi
  pushq %rsi
  pushq %rdx
  pushq %rcx
  pushq %r8
  pushq %r9
  pushq %rax
  pushq %r11
  subq $128, %rsp
  movdqu %xmm0, 0(%rsp)
  movdqu %xmm1, 16(%rsp)
  movdqu %xmm2, 32(%rsp)
  movdqu %xmm3, 48(%rsp)
  movdqu %xmm4, 64(%rsp)
  movdqu %xmm5, 80(%rsp)
  movdqu %xmm6, 96(%rsp)
  movdqu %xmm7, 112(%rsp)
  leaq .Llibrary(%rip), %rdi
  movl %r11d, %esi
  call ht_lazy_library_symbol@PLT
  movq %rax, %r11
  movdqu 0(%rsp), %xmm0
  movdqu 16(%rsp), %xmm1
  movdqu 32(%rsp), %xmm2
  movdqu 48(%rsp), %xmm3
  movdqu 64(%rsp), %xmm4
  movdqu 80(%rsp), %xmm5
  movdqu 96(%rsp), %xmm6
  movdqu 112(%rsp), %xmm7
  addq $128, %rsp
  popq %r10
  popq %rax
  popq %r9
  popq %r8
  popq %rcx
  popq %rdx
  popq %rsi
  popq %rdi
  popq %rbp
  jmp *%r11

  .section .rodata
.Lsoname:
  .asciz \"${soname}\"
${_strings}
  .section .data.rel.ro
  .p2align 3
.Lnames:
${_name_table}
  .data
  .p2align 3
# ht::TLazyLibrary (platform/rtl/lazy_library.h)
.Llibrary:
  .quad .Lsoname
  .quad .Lnames
  .quad .Lslots
  .quad ${_i}
  .quad 0
.Lslots:
${_slots}
  .text
)\");
")
  file(WRITE ${_source}.new "${_text}")
  configure_file(${_source}.new ${_source} COPYONLY)
  if(TAMBERLOOK_THREAD_SANITIZER)
    add_library(${name} STATIC EXCLUDE_FROM_ALL ${_source})
  else()
    add_library(${name} STATIC ${_source})
  endif()
  target_link_libraries(${name} PUBLIC ht_rtl ${CMAKE_DL_LIBS})
endfunction()

# Helpers shared by every folder's CMakeLists.txt.

# zel_library(NAME [DEPS...] [EXCLUDE dir...]): a static library of every *.cpp in this folder
# and its subfolders. Sources in a folder named gui/ (at any depth) go into NAME_gui, which also
# links zel_gui (Qt): only the program links those, so the plug-ins' build never reaches Qt
# (and the fuzz build, ZEL_FUZZ, leaves them out).
# EXCLUDE names subfolders (relative to this folder) that another library builds.
function(zel_library name)
  cmake_parse_arguments(ZL "" "" "EXCLUDE" ${ARGN})
  file(GLOB_RECURSE all CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(srcs "")
  set(gui_srcs "")
  foreach(src ${all})
    file(RELATIVE_PATH rel ${CMAKE_CURRENT_SOURCE_DIR} ${src})
    set(skip OFF)
    foreach(ex ${ZL_EXCLUDE})
      if(rel MATCHES "^${ex}/")
        set(skip ON)
      endif()
    endforeach()
    if(skip)
      continue()
    endif()
    if(rel MATCHES "(^|/)gui/")
      list(APPEND gui_srcs ${src})
    else()
      list(APPEND srcs ${src})
    endif()
  endforeach()
  set(deps ${ZL_UNPARSED_ARGUMENTS})
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${deps})
  endif()
  # The fuzz build has no Qt: the GUI halves are left out.
  if(gui_srcs AND NOT ZEL_FUZZ)
    add_library(${name}_gui STATIC ${gui_srcs})
    target_include_directories(${name}_gui PUBLIC ${PROJECT_SOURCE_DIR})
    set_target_properties(${name}_gui PROPERTIES AUTOMOC ON)
    if(srcs)
      target_link_libraries(${name}_gui PUBLIC ${name})
    endif()
    # The GUI halves of the layers below come along with the layer itself.
    set(gui_deps "")
    foreach(dep ${deps})
      if(TARGET ${dep}_gui)
        list(APPEND gui_deps ${dep}_gui)
      endif()
    endforeach()
    target_link_libraries(${name}_gui PUBLIC zel_gui ${deps} ${gui_deps})
  endif()
endfunction()

# zel_test_program(FOLDER LIBS...): one GoogleTest program for every *Test.cpp directly in
# tests/FOLDER, linked with LIBS; named after the folder (tests/core/base -> core_base) and its
# ctest tests (one per suite) prefixed the same way ("core.base.ZelTime"). A test file whose
# first line is "// ctest-labels: a;b" gives its tests those ctest labels ("threads" puts them
# in the ThreadSanitizer run, "locale" in the run under a German locale).
# The two empty programs whose precompiled headers the test programs reuse. They are programs, not
# libraries, and carry the test programs' own definitions, so that they are compiled with the same
# position-independence and macros and the compiler accepts their headers for every program.
function(zel_test_pch_targets)
  if(TARGET zel_test_pch)
    return()
  endif()
  set(common <gtest/gtest.h> <gmock/gmock.h> <filesystem> <functional> <memory> <string> <vector>)
  foreach(kind "" "_gui")
    add_executable(zel_test_pch${kind} ${PROJECT_SOURCE_DIR}/tests/support/PchAnchor.cpp)
    target_link_libraries(zel_test_pch${kind} PRIVATE GTest::gtest GTest::gmock)
    target_compile_definitions(zel_test_pch${kind} PRIVATE
      ZEL_FIXTURES_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures" ZEL_BIN_DIR="${ZEL_BIN_DIR}"
      ZEL_SNAPSHOT_DIR="${CMAKE_BINARY_DIR}/snapshots")
  endforeach()
  target_precompile_headers(zel_test_pch PRIVATE ${common})
  target_link_libraries(zel_test_pch_gui PRIVATE Qt6::Widgets)
  target_precompile_headers(zel_test_pch_gui PRIVATE ${common}
    <QApplication> <QImage> <QPainter> <QWidget>)
endfunction()

option(ZEL_TEST_EACH_CASE "One ctest test per GoogleTest case instead of one per suite" OFF)

function(zel_test_program folder)
  set(dir ${PROJECT_SOURCE_DIR}/tests/${folder})
  file(GLOB tests CONFIGURE_DEPENDS ${dir}/*Test.cpp)
  if(NOT tests)
    return()
  endif()
  string(REPLACE "/" "_" exe "${folder}")
  string(REPLACE "/" "." prefix "${folder}")
  add_executable(${exe} ${tests})
  set_target_properties(${exe} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  # GoogleTest and Qt are parsed once per build, not once per program: every program reuses one
  # of two shared precompiled headers (a header of over 200 MB each per program filled the disk).
  zel_test_pch_targets()
  if("${ARGN}" MATCHES "gui")
    set_target_properties(${exe} PROPERTIES AUTOMOC ON)
    target_precompile_headers(${exe} REUSE_FROM zel_test_pch_gui)
  else()
    target_precompile_headers(${exe} REUSE_FROM zel_test_pch)
  endif()
  target_include_directories(${exe} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${exe} PRIVATE ${ARGN} zel_testsupport GTest::gtest GTest::gmock)
  target_compile_definitions(${exe} PRIVATE
    ZEL_FIXTURES_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures" ZEL_BIN_DIR="${ZEL_BIN_DIR}"
    ZEL_SNAPSHOT_DIR="${CMAKE_BINARY_DIR}/snapshots")

  # -no-pie: a position-independent test program spends a third of its start-up applying
  # millions of relocations (the sanitizers' metadata), and ctest starts one per suite. The
  # shipped program stays position-independent.
  target_link_options(${exe} PRIVATE -no-pie)

  if(ZEL_TEST_EACH_CASE)
    zel_test_discover_cases(${exe} ${prefix} ${tests})
    return()
  endif()
  # One ctest test per suite, named prefix.Suite, that runs the suite's cases in one process:
  # a process start of a sanitized Qt program costs more than most cases, and the programs are
  # run whole by hand anyway. Each case's result is in the test's output (ctest
  # --output-on-failure shows the failing ones by name); a suite whose filter finds no case fails,
  # so a renamed suite is never silently skipped. The suites are read from the sources: a
  # labelled file gives its suites its labels ("threads" puts them in the ThreadSanitizer run,
  # "locale" in the run under a German locale). Whatever the reading misses (a TEST( split over
  # lines) runs in prefix.OtherTests, which may find none.
  set(suites "")
  foreach(src ${tests})
    file(STRINGS ${src} first LIMIT_COUNT 1)
    set(labels "")
    if(first MATCHES "^// ctest-labels: (.*)$")
      # file(STRINGS) keeps a ";" of the line escaped; the labels are a real list.
      string(REPLACE "\\;" ";" labels "${CMAKE_MATCH_1}")
    endif()
    file(STRINGS ${src} lines
      REGEX "^[ \t]*(TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P)[ \t]*\\([ \t]*[A-Za-z0-9_]+")
    foreach(line ${lines})
      string(REGEX REPLACE
        "^[ \t]*(TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P)[ \t]*\\([ \t]*([A-Za-z0-9_]+).*$" "\\1;\\2"
        kind_suite "${line}")
      list(GET kind_suite 0 kind)
      list(GET kind_suite 1 suite)
      if(NOT suite IN_LIST suites)
        list(APPEND suites ${suite})
        set(labels_${suite} "")
        set(patterns_${suite} "")
      endif()
      list(APPEND labels_${suite} ${labels})
      # How GoogleTest names the cases: Suite.Case, Instance/Suite.Case (parameterised),
      # Suite/Type.Case (typed), Instance/Suite/Type.Case (typed, parameterised).
      if(kind STREQUAL "TEST_P")
        list(APPEND patterns_${suite} "*/${suite}.*")
      elseif(kind STREQUAL "TYPED_TEST")
        list(APPEND patterns_${suite} "${suite}/*")
      elseif(kind STREQUAL "TYPED_TEST_P")
        list(APPEND patterns_${suite} "*/${suite}/*")
      else()
        list(APPEND patterns_${suite} "${suite}.*")
      endif()
    endforeach()
  endforeach()
  set(all_patterns "")
  foreach(suite ${suites})
    set(patterns ${patterns_${suite}})
    list(REMOVE_DUPLICATES patterns)
    list(APPEND all_patterns ${patterns})
    string(REPLACE ";" ":" filter "${patterns}")
    add_test(NAME ${prefix}.${suite} COMMAND ${exe} --gtest_filter=${filter}
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(${prefix}.${suite} PROPERTIES TIMEOUT 1500
      FAIL_REGULAR_EXPRESSION "Running 0 tests from")
    if(labels_${suite})
      list(REMOVE_DUPLICATES labels_${suite})
      set_tests_properties(${prefix}.${suite} PROPERTIES LABELS "${labels_${suite}}")
    endif()
  endforeach()
  string(REPLACE ";" ":" rest "${all_patterns}")
  if(rest)
    set(rest "-${rest}")
  else()
    set(rest "*")
  endif()
  add_test(NAME ${prefix}.OtherTests COMMAND ${exe} --gtest_filter=${rest}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  set_tests_properties(${prefix}.OtherTests PROPERTIES TIMEOUT 1500)
endfunction()

# zel_test_discover_cases(EXE PREFIX SOURCES...): one ctest test per case, as GoogleTest lists
# them when ctest starts (-DZEL_TEST_EACH_CASE=ON: slower, for a look at single cases).
function(zel_test_discover_cases exe prefix)
  set(tests ${ARGN})
  # The suites of the labelled files get their labels, all other suites none. A parameterised
  # suite runs as Instance/Suite, hence the second pattern.
  set(unlabelled "")
  foreach(src ${tests})
    file(STRINGS ${src} first LIMIT_COUNT 1)
    if(NOT first MATCHES "^// ctest-labels: (.*)$")
      continue()
    endif()
    # file(STRINGS) keeps a ";" of the line escaped; the labels are a real list.
    string(REPLACE "\\;" ";" labels "${CMAKE_MATCH_1}")
    file(STRINGS ${src} lines REGEX "^[ \t]*(TEST|TEST_F|TEST_P)[ \t]*\\([ \t]*[A-Za-z0-9_]+")
    set(filter "")
    foreach(line ${lines})
      string(REGEX REPLACE "^[ \t]*(TEST|TEST_F|TEST_P)[ \t]*\\([ \t]*([A-Za-z0-9_]+).*$" "\\2"
        suite "${line}")
      list(APPEND filter "${suite}.*" "*/${suite}.*")
    endforeach()
    list(REMOVE_DUPLICATES filter)
    if(NOT filter)
      continue()
    endif()
    list(APPEND unlabelled ${filter})
    string(REPLACE ";" ":" filter "${filter}")
    get_filename_component(base ${src} NAME_WE)
    set(list_var "${exe}_${base}_TESTS")
    gtest_discover_tests(${exe} DISCOVERY_MODE PRE_TEST TEST_PREFIX "${prefix}."
      TEST_FILTER "${filter}" TEST_LIST ${list_var} PROPERTIES TIMEOUT 300)
    # A list value cannot pass through the discovery's properties (its ';' would split it), so
    # the labels are set by a script that ctest reads after the discovered tests.
    set(label_script "${CMAKE_CURRENT_BINARY_DIR}/${exe}_${base}_labels.cmake")
    file(WRITE ${label_script}
      "if(${list_var})\n  set_tests_properties(\${${list_var}} PROPERTIES LABELS \"${labels}\")\nendif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${label_script})
  endforeach()
  if(unlabelled)
    string(REPLACE ";" ":" unlabelled "${unlabelled}")
    set(unlabelled "-${unlabelled}")
  else()
    set(unlabelled "*")
  endif()
  gtest_discover_tests(${exe} DISCOVERY_MODE PRE_TEST TEST_PREFIX "${prefix}."
    TEST_FILTER "${unlabelled}" PROPERTIES TIMEOUT 300)
endfunction()

# zel_plugin(NAME EXPORTS name... [LIBS lib...] [SOURCES src...] [WHOLE_ARCHIVE]): a plug-in
# NAME.so (no "lib" prefix) in the program folder, where the host's module loader looks for it.
# It carries its own copy of the Qt-free libraries in LIBS and exports only the extern "C" names
# of its interface listed in EXPORTS: everything is compiled hidden and a version script made
# from EXPORTS turns every other name local, so the plug-in's copy of the core never binds to
# the host's (nor the host's to it). --no-undefined fails the link on anything the plug-in
# cannot resolve by itself, such as a Qt call, instead of failing at load time.
# SOURCES default to every *.cpp in this folder and its subfolders. WHOLE_ARCHIVE links every
# object of the static libraries in LIBS, used or not: the build check in drivers/probe uses it
# to prove that all of the Qt-free code links without Qt.
function(zel_plugin name)
  cmake_parse_arguments(ZP "WHOLE_ARCHIVE" "" "EXPORTS;LIBS;SOURCES" ${ARGN})
  if(NOT ZP_EXPORTS)
    message(FATAL_ERROR "zel_plugin(${name}): no EXPORTS given")
  endif()
  foreach(lib ${ZP_LIBS})
    if(lib MATCHES "(_gui$|^Qt)")
      message(FATAL_ERROR "zel_plugin(${name}): ${lib} needs Qt; a plug-in links only Qt-free libraries")
    endif()
  endforeach()
  set(srcs ${ZP_SOURCES})
  if(NOT srcs)
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()

  add_library(${name} MODULE ${srcs})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ZP_LIBS})
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    LIBRARY_OUTPUT_DIRECTORY ${ZEL_BIN_DIR}
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)

  set(script "{\n  global:\n")
  foreach(export ${ZP_EXPORTS})
    string(APPEND script "    ${export};\n")
  endforeach()
  string(APPEND script "  local:\n    *;\n};\n")
  set(map ${CMAKE_CURRENT_BINARY_DIR}/${name}.map)
  # Written only when it changes, so a new configure run does not relink the plug-in.
  file(CONFIGURE OUTPUT ${map} CONTENT "${script}" @ONLY)
  target_link_options(${name} PRIVATE "LINKER:--no-undefined" "LINKER:--version-script=${map}")
  set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${map})

  if(ZP_WHOLE_ARCHIVE)
    # A link option, not $<LINK_LIBRARY:WHOLE_ARCHIVE,...>: that refuses a library that also
    # comes in plainly through another one's dependencies (zel_os through zel_core).
    set(archives "")
    foreach(lib ${ZP_LIBS})
      if(TARGET ${lib})
        get_target_property(type ${lib} TYPE)
        if(type STREQUAL "STATIC_LIBRARY")
          list(APPEND archives "$<TARGET_FILE:${lib}>")
        endif()
      endif()
    endforeach()
    if(archives)
      target_link_options(${name} PRIVATE "LINKER:--whole-archive" ${archives}
        "LINKER:--no-whole-archive")
    endif()
  endif()

  # The module loader refuses a file or folder that group or others may write, whatever the
  # umask of the build was.
  add_custom_command(TARGET ${name} POST_BUILD
    COMMAND chmod go-w $<TARGET_FILE:${name}> $<TARGET_FILE_DIR:${name}>
    VERBATIM)
endfunction()

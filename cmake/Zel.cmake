# Helpers shared by every folder's CMakeLists.txt.

# zel_library(NAME DEPS...): a static library of every *.cpp directly in this folder.
# Sources under gui/ go into NAME_gui, which also links zel_gui (Qt): only the program
# links those, so the plug-ins' build never reaches Qt.
function(zel_library name)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB gui_srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/gui/*.cpp)
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARGN})
  endif()
  if(gui_srcs)
    add_library(${name}_gui STATIC ${gui_srcs})
    target_include_directories(${name}_gui PUBLIC ${PROJECT_SOURCE_DIR})
    set_target_properties(${name}_gui PROPERTIES AUTOMOC ON)
    if(srcs)
      target_link_libraries(${name}_gui PUBLIC ${name})
    endif()
    target_link_libraries(${name}_gui PUBLIC zel_gui ${ARGN})
  endif()
endfunction()

# zel_tests(LIBS...): one GoogleTest program per *Test.cpp in this folder, linked with LIBS.
# A test file whose first line is "// ctest-labels: a;b" gets those ctest labels
# ("threads" puts it in the ThreadSanitizer run).
function(zel_tests)
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*Test.cpp)
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" "_" prefix "${rel}")
  foreach(src ${tests})
    get_filename_component(base ${src} NAME_WE)
    set(exe "${prefix}_${base}")
    add_executable(${exe} ${src})
    set_target_properties(${exe} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    if("${ARGN}" MATCHES "gui")
      set_target_properties(${exe} PROPERTIES AUTOMOC ON)
    endif()
    target_include_directories(${exe} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
    target_link_libraries(${exe} PRIVATE ${ARGN} zel_testsupport GTest::gtest GTest::gmock)
    target_compile_definitions(${exe} PRIVATE
      ZEL_FIXTURES_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures" ZEL_BIN_DIR="${ZEL_BIN_DIR}")
    file(STRINGS ${src} first LIMIT_COUNT 1)
    set(labels "")
    if(first MATCHES "^// ctest-labels: (.*)$")
      set(labels "${CMAKE_MATCH_1}")
    endif()
    # Properties are passed one value each: a ';' inside a value would split it.
    string(REPLACE ";" "," labels "${labels}")
    if(labels)
      gtest_discover_tests(${exe} DISCOVERY_MODE PRE_TEST TEST_PREFIX "${prefix}."
        PROPERTIES TIMEOUT 300 LABELS "${labels}")
    else()
      gtest_discover_tests(${exe} DISCOVERY_MODE PRE_TEST TEST_PREFIX "${prefix}."
        PROPERTIES TIMEOUT 300)
    endif()
  endforeach()
endfunction()

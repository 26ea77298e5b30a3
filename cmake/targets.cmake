# The kinds of target in this tree.

add_custom_target(concurrent_tests)
add_custom_target(fuzzers)

if(BUILD_TESTING)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()

# marrowgate_component([PUBLIC <library>...] [PRIVATE <library>...] [TEST <library>...] [CONCURRENT])
#
# Makes the current folder a static library of the same name, and its *_test.cpp files the test
# program <folder>_test, which also links TEST. CONCURRENT has it run under ThreadSanitizer too.
function(marrowgate_component)
  cmake_parse_arguments(arg "CONCURRENT" "" "PUBLIC;PRIVATE;TEST" ${ARGN})
  cmake_path(GET CMAKE_CURRENT_SOURCE_DIR FILENAME name)
  file(GLOB sources CONFIGURE_DEPENDS *.cpp *.h)
  file(GLOB tests CONFIGURE_DEPENDS *_test.cpp)
  list(FILTER sources EXCLUDE REGEX "_test\\.cpp$")

  add_library(${name} STATIC ${sources})
  set_target_properties(${name} PROPERTIES LINKER_LANGUAGE CXX)
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${arg_PUBLIC} PRIVATE ${arg_PRIVATE})

  if(BUILD_TESTING AND tests)
    marrowgate_test(${name} "${tests}" "${name};${arg_TEST}" ${arg_CONCURRENT})
  endif()
endfunction()

function(marrowgate_test name sources libraries concurrent)
  add_executable(${name}_test ${sources})
  target_compile_options(${name}_test PRIVATE -O0) # optimising test bodies only costs build time
  target_link_libraries(${name}_test PRIVATE ${libraries} testkit GTest::gmock_main)
  set_target_properties(${name}_test PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/test)
  set(label serial)
  if(concurrent)
    set(label concurrent)
    add_dependencies(concurrent_tests ${name}_test)
  endif()
  gtest_discover_tests(${name}_test TEST_PREFIX ${name}. DISCOVERY_MODE PRE_TEST
                       DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES PROPERTIES LABELS ${label})
endfunction()

# marrowgate_embed(<target> <function> <file>...)
#
# Compiles data files into a component as `std::span<const base::EmbeddedFile> <function>()`,
# which the component declares in its namespace. Files are named relative to the current folder.
function(marrowgate_embed target function)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/${function}.cpp)
  set(script ${PROJECT_SOURCE_DIR}/cmake/embed.py)
  add_custom_command(
    OUTPUT ${output}
    COMMAND python3 ${script} ${output} marrowgate::${target} ${function} ${ARGN}
    DEPENDS ${script} ${ARGN}
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
    VERBATIM)
  target_sources(${target} PRIVATE ${output})
endfunction()

# A program of one source file, whose first line reads "// Links: <library>...".
function(marrowgate_linked_program name source)
  file(STRINGS ${source} line LIMIT_COUNT 1 REGEX "^// Links: ")
  string(REPLACE "// Links: " "" line "${line}")
  separate_arguments(libraries UNIX_COMMAND "${line}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE ${libraries})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
endfunction()

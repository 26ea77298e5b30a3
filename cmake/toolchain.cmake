# Compiler and linker settings for the whole tree.

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)

if(NOT CMAKE_BUILD_TYPE)
  set(CMAKE_BUILD_TYPE Release CACHE STRING "" FORCE)
endif()
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -g1 -DNDEBUG")
set(CMAKE_CXX_FLAGS_DEBUG "-g1 -D_GLIBCXX_ASSERTIONS")

find_program(CCACHE ccache)
if(CCACHE)
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE})
endif()
find_program(MOLD mold)
if(MOLD)
  add_link_options(-fuse-ld=mold)
endif()
add_link_options(LINKER:--as-needed)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_AR)
  # Plain ar and ranlib each load the plug-in of every installed compiler, which takes far longer.
  set(CMAKE_CXX_ARCHIVE_CREATE "${CMAKE_CXX_COMPILER_AR} qcs <TARGET> <OBJECTS>")
  set(CMAKE_CXX_ARCHIVE_FINISH "")
endif()

add_compile_options(
  -Wall -Wextra -Werror -Wnon-virtual-dtor -Wimplicit-fallthrough
  -Wno-missing-field-initializers # designated initialisers leave members out on purpose
  -ffp-contract=off # scaled values must not depend on whether the CPU can fuse operations
  -fstack-protector-strong)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # GCC 12 reports these falsely inside std::string, std::vector and std::optional.
  add_compile_options(-Wno-restrict -Wno-maybe-uninitialized -Wno-stringop-overflow
                      -Wno-stringop-overread -Wno-array-bounds)
endif()

if(MARROWGATE_SANITIZE)
  add_compile_options(-fsanitize=${MARROWGATE_SANITIZE} -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${MARROWGATE_SANITIZE})
endif()
if(MARROWGATE_FUZZ)
  add_compile_options(-O1 -fsanitize=fuzzer-no-link -Wno-error)
  # Clang spells some symbols differently from the GCC that built the library.
  add_compile_definitions(FMT_HEADER_ONLY)
endif()

find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

# Sanitizers bring an allocator of their own.
add_library(allocator INTERFACE)
if(NOT MARROWGATE_SANITIZE)
  find_library(MIMALLOC mimalloc REQUIRED)
  target_link_libraries(allocator INTERFACE
                        -Wl,--push-state,--no-as-needed ${MIMALLOC} -Wl,--pop-state)
endif()

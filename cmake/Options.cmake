# Build options shared by every target of the tree.
option(KALVERO_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(KALVERO_TSAN "Build with ThreadSanitizer" OFF)
option(KALVERO_FUZZ "Build libFuzzer targets (needs clang)" OFF)
option(KALVERO_BENCH "Build the benchmarks under bench/" ON)
# Off: only the programs and the tools, without GoogleTest (the demo's build).
option(KALVERO_TESTS "Build the tests, fuzz replays and benchmarks" ON)

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
  set(CMAKE_C_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
endif()

add_compile_options(-Wall -Wextra)

# lld links the many test binaries in a fraction of ld's time (scripts/deps.sh --tests installs
# it); ld where it is missing.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld KALVERO_HAVE_LLD)
if(KALVERO_HAVE_LLD)
  add_link_options(-fuse-ld=lld)
endif()

if(KALVERO_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # GCC's null-pointer checks turn every pointer test of a constant expression into one it
    # cannot evaluate, and the tree checks its tables at compile time. AddressSanitizer still
    # reports a dereferenced null pointer; clang (scripts/fuzz.sh) keeps the checks.
    add_compile_options(-fno-sanitize=null,nonnull-attribute,returns-nonnull-attribute)
  endif()
endif()
if(KALVERO_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
if(KALVERO_FUZZ)
  # Coverage for every library the fuzz targets link, not only the target's own file.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

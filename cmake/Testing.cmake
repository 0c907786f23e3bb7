# kalvero_add_test(NAME SOURCES a.cpp b.cpp LIBS lib1 lib2 [LABELS l])
# One GoogleTest binary per unit; every TEST becomes its own CTest entry so ctest -j spreads them.
# A test that needs a QApplication links qt_test_main (tests/support) for its main().
include(GoogleTest)
set(kalvero_test_definitions KALVERO_SOURCE_DIR="${PROJECT_SOURCE_DIR}" KALVERO_BINARY_DIR="${PROJECT_BINARY_DIR}")
# The tests' own units are built for debugging (-Og): GCC takes a third less time on these
# macro-heavy units than at -O2. The libraries under test keep the build's optimisation; what a
# test includes from a header-only library is built as the test is.
set(kalvero_test_options $<$<NOT:$<CONFIG:Debug>>:-Og>)
function(kalvero_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE ${kalvero_test_definitions})
  target_compile_options(${name} PRIVATE ${kalvero_test_options})
  set(props ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  if(T_LABELS)
    list(APPEND props LABELS "${T_LABELS}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES ${props})
endfunction()

# kalvero_add_test_library(NAME SOURCES a.cpp LIBS lib1 lib2)
# Helpers that several test binaries share, compiled once into a library they link, with the
# tests' definitions; LIBS are what the helpers need, passed on to the tests.
function(kalvero_add_test_library name)
  cmake_parse_arguments(L "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${L_SOURCES})
  target_link_libraries(${name} PUBLIC ${L_LIBS})
  target_compile_definitions(${name} PRIVATE ${kalvero_test_definitions})
  target_compile_options(${name} PRIVATE ${kalvero_test_options})
endfunction()

# kalvero_add_fuzz(NAME SOURCES f.cpp LIBS lib1 [CORPUS dir])
# With clang and KALVERO_FUZZ a libFuzzer binary; otherwise the same entry point under a small
# driver that replays the seed corpus, so every build compiles the target and CTest runs its seeds.
function(kalvero_add_fuzz name)
  cmake_parse_arguments(F "" "CORPUS" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  set_property(GLOBAL APPEND PROPERTY KALVERO_FUZZ_TARGETS "${name}|$<TARGET_FILE:${name}>|${F_CORPUS}")
  if(KALVERO_FUZZ)
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  else()
    target_link_libraries(${name} PRIVATE fuzz_replay_main)
    if(F_CORPUS)
      add_test(NAME ${name}.seeds COMMAND ${name} ${F_CORPUS})
    endif()
  endif()
endfunction()

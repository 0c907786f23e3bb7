# kalvero_add_test(NAME SOURCES a.cpp b.cpp LIBS lib1 lib2 [LABELS l])
# One GoogleTest binary per unit; every TEST becomes its own CTest entry so ctest -j spreads them.
include(GoogleTest)
function(kalvero_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE KALVERO_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                                             KALVERO_BINARY_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
                       PROPERTIES LABELS "${T_LABELS}" ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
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
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/fuzz/ReplayMain.cpp)
    if(F_CORPUS)
      add_test(NAME ${name}.seeds COMMAND ${name} ${F_CORPUS})
    endif()
  endif()
endfunction()

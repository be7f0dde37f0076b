# Run by CTest when it reads the test list: one test for each GoogleTest suite of an executable, so a suite's
# tests share one process start (the executables link FFmpeg, Tesseract and Qt, whose loading costs more than
# most tests). Expects TEST_EXECUTABLE, TEST_PREFIX, TEST_LABEL and TEST_PROCESSORS.
if(NOT EXISTS "${TEST_EXECUTABLE}")
  add_test("${TEST_PREFIX}.NOT_BUILT" "${TEST_EXECUTABLE}")
  return()
endif()
execute_process(COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
  OUTPUT_VARIABLE listing RESULT_VARIABLE result TIMEOUT 60)
if(NOT result EQUAL 0)
  # A test that runs the broken executable, so the failure shows in the run instead of vanishing.
  add_test("${TEST_PREFIX}.LISTING_FAILED" "${TEST_EXECUTABLE}" --gtest_list_tests)
  return()
endif()
string(REPLACE "\n" ";" lines "${listing}")
foreach(line ${lines})
  # Suite lines stand at the start of the line and end with a dot; test lines are indented.
  if(line MATCHES "^([A-Za-z_][A-Za-z0-9_/]*)\\.")
    set(suite "${CMAKE_MATCH_1}")
    add_test("${TEST_PREFIX}.${suite}" "${TEST_EXECUTABLE}" "--gtest_filter=${suite}.*")
    set_tests_properties("${TEST_PREFIX}.${suite}" PROPERTIES LABELS "${TEST_LABEL}" PROCESSORS "${TEST_PROCESSORS}")
  endif()
endforeach()

# add_help_book(TARGET lib NAME kalvero DIR folder)
# Builds the help pages of `folder` (topics.txt and its *.html) into `lib` as the
# resources ":/help/NAME/...", and checks them at every build: a topic whose page is missing,
# a page the table does not name, or a link that leads nowhere fails the build.
function(add_help_book)
  cmake_parse_arguments(H "" "TARGET;NAME;DIR" "" ${ARGN})
  find_package(Qt6 COMPONENTS Core REQUIRED)
  set(dir ${H_DIR})
  file(GLOB pages CONFIGURE_DEPENDS RELATIVE ${dir} ${dir}/*.html ${dir}/*.css)
  list(TRANSFORM pages PREPEND ${dir}/ OUTPUT_VARIABLE page_paths)
  qt_add_resources(${H_TARGET} help_${H_NAME} PREFIX /help/${H_NAME} BASE ${dir} FILES ${dir}/topics.txt ${page_paths})
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${H_NAME}-help.checked)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DDIR=${dir} -DSTAMP=${stamp} -P ${PROJECT_SOURCE_DIR}/cmake/CheckHelpBook.cmake
    DEPENDS ${dir}/topics.txt ${page_paths} ${PROJECT_SOURCE_DIR}/cmake/CheckHelpBook.cmake
    COMMENT "Checking the help pages of ${H_NAME}")
  add_custom_target(${H_NAME}_help_check DEPENDS ${stamp})
  add_dependencies(${H_TARGET} ${H_NAME}_help_check)
endfunction()

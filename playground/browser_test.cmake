# The playground's browser test in a native build (MERVO_PLAYGROUND_TESTS on). The site is
# built first with em++ through the playground preset, into playground-site/ of this
# build directory (nothing is written into the source tree); then the page is driven in the system's chromium and what it shows is
# compared with this build's tools. Needs em++, node, chromium, and `npm ci` run once in
# playground/test for the DevTools driver. Tests are found because the top directory
# enables testing (MERVO_TESTS, on by default).

find_program(NODE_EXECUTABLE node REQUIRED)
find_program(CHROMIUM_EXECUTABLE NAMES chromium chromium-browser REQUIRED)

set(siteBuild ${CMAKE_BINARY_DIR}/playground-site)
set(site ${siteBuild}/playground)
set(artifacts ${CMAKE_BINARY_DIR}/playground-artifacts)

add_test(NAME playground_site
  COMMAND sh -c "'${CMAKE_COMMAND}' --preset playground -S '${CMAKE_SOURCE_DIR}' -B '${siteBuild}' && '${CMAKE_COMMAND}' --build '${siteBuild}'"
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
set_tests_properties(playground_site PROPERTIES FIXTURES_SETUP playground_site TIMEOUT 1800)

set(tools)
foreach(tool compiler sxload zrcdis zrcrun)
  if(TARGET ${tool})
    list(APPEND tools --${tool} $<TARGET_FILE:${tool}>)
  endif()
endforeach()

add_test(NAME playground_browser
  COMMAND ${NODE_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/test/browser_test.mjs
          --site ${site} --examples ${CMAKE_SOURCE_DIR}/examples --artifacts ${artifacts}
          --chromium ${CHROMIUM_EXECUTABLE} ${tools}
  WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/test)
# Alone, so that the keystroke timings it judges are not those of a machine busy with other tests.
set_tests_properties(playground_browser PROPERTIES FIXTURES_REQUIRED playground_site TIMEOUT 600 RUN_SERIAL TRUE)

# Builds the site: each tool's executable target is linked as a module factory for the
# page (no run at load, console and files through the in-memory file system), and one
# script puts the page's code, the tools' loaders, the examples and the highlighting rules
# together.

find_program(NODE_EXECUTABLE node REQUIRED)
set(MERVO_PLAYGROUND_GRAMMAR ${CMAKE_SOURCE_DIR}/editors/textmate/mervo.tmLanguage.json
    CACHE FILEPATH "The editor grammar whose rules the page highlights by")

# Link options of a tool module. "main" stays exported so that the page calls the tool as
# a shell would, once per action, on the same instance; "umask" so that the page gives the
# tool the file-creation mask a shell gives it (the module's own starts at 0777, which
# would create files nobody may read). One loader serves all four modules: every tool
# imports the same host functions (host/imports.cpp) and keeps its export names
# (-lexports.js turns off their shortening), and runs in the page's worker. The compiler
# also tells the worker its location counter, for the line map (host/line_map.cpp).
function(MervoPlaygroundToolOptions tool)
  get_property(sourceDir GLOBAL PROPERTY MERVO_PLAYGROUND_SOURCE_DIR)
  target_sources(${tool} PRIVATE ${sourceDir}/host/imports.cpp)
  if(tool STREQUAL "compiler")
    target_sources(${tool} PRIVATE ${sourceDir}/host/line_map.cpp)
  endif()
  target_link_options(${tool} PRIVATE
    -sMODULARIZE=1
    -sEXPORT_NAME=MervoModule
    -lexports.js
    -sENVIRONMENT=web,worker
    -sINVOKE_RUN=0
    -sEXIT_RUNTIME=0
    -sFILESYSTEM=1
    -sEXPORTED_FUNCTIONS=_main,_malloc,_free,_umask
    -sEXPORTED_RUNTIME_METHODS=FS,stackSave,stackRestore
    -sSUPPORT_LONGJMP=0
    -sDYNAMIC_EXECUTION=0
    -sINITIAL_MEMORY=16MB
  )
  # em++'s link step runs node scripts that need Debian's node modules (acorn), which a
  # node from elsewhere does not find by itself.
  if(IS_DIRECTORY /usr/share/nodejs)
    set_property(TARGET ${tool} PROPERTY CXX_LINKER_LAUNCHER
                 ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
  endif()
endfunction()

function(MervoPlaygroundSite)
  get_property(toolList GLOBAL PROPERTY MERVO_PLAYGROUND_TOOLS)
  get_property(sourceDir GLOBAL PROPERTY MERVO_PLAYGROUND_SOURCE_DIR)
  set(site ${CMAKE_BINARY_DIR}/playground)
  set(tools)
  set(inputs)
  foreach(tool ${toolList})
    if(TARGET ${tool})
      MervoPlaygroundToolOptions(${tool})
      list(APPEND tools ${tool})
      list(APPEND inputs $<TARGET_FILE:${tool}>)
    endif()
  endforeach()
  message(STATUS "Playground tools: ${tools}")

  file(GLOB examples CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/examples/*)
  file(GLOB web CONFIGURE_DEPENDS ${sourceDir}/web/*)
  # The editor grammar gives the page its highlighting rules; without it the editor shows
  # plain text.
  set(grammar ${MERVO_PLAYGROUND_GRAMMAR})
  set(grammarDep)
  if(EXISTS ${grammar})
    set(grammarDep ${grammar})
  endif()
  set(toolArgs)
  foreach(tool ${tools})
    list(APPEND toolArgs --tool ${tool}=$<TARGET_FILE:${tool}>)
  endforeach()

  add_custom_command(
    OUTPUT ${site}/index.html ${site}/playground.js ${site}/playground.css ${site}/worker.js ${site}/sw.js
    COMMAND ${NODE_EXECUTABLE} ${sourceDir}/build_site.mjs
            --out ${site} --web ${sourceDir}/web
            --examples ${CMAKE_SOURCE_DIR}/examples --grammar ${grammar}
            --version ${PROJECT_VERSION} ${toolArgs}
    DEPENDS ${sourceDir}/build_site.mjs ${web} ${examples} ${grammarDep} ${tools}
    COMMENT "Putting the playground site together in ${site}"
    VERBATIM)
  add_custom_target(playground_site ALL
    DEPENDS ${site}/index.html ${site}/playground.js ${site}/playground.css ${site}/worker.js ${site}/sw.js)
endfunction()

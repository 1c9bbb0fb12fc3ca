# What `cmake --install` puts under the prefix, all of it here: the programs, a manual
# page for each program, the guides with the example programs, and the editor support
# files. The pages are taken by a glob, so that a new tool's page in docs/man needs no
# rule here; each is installed once.
include(GNUInstallDirs)

# The programs of the tool chain; the language server and the debug adapter when they
# are built.
set(mervoPrograms compiler sxload zrcdis zrcrun)
if(TARGET mervo-lsp)
  list(APPEND mervoPrograms mervo-lsp)
endif()
if(TARGET zrcdbg)
  list(APPEND mervoPrograms zrcdbg)
endif()
install(TARGETS ${mervoPrograms} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# A page whose program is not built (the language server switched off) is left out.
set(mervoPagesLeftOut)
if(NOT TARGET mervo-lsp)
  set(mervoPagesLeftOut PATTERN "mervo-lsp.1" EXCLUDE)
endif()
if(NOT TARGET zrcdbg)
  list(APPEND mervoPagesLeftOut PATTERN "zrcdbg.1" EXCLUDE)
endif()
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/man/
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
        FILES_MATCHING PATTERN "*.1" ${mervoPagesLeftOut})

file(GLOB mervoGuides CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/*.md)
install(FILES ${mervoGuides} DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

# The Vim files twice over, for each editor where it looks by itself: Vim in
# $VIM/vimfiles, which is share/vim/vimfiles for the system prefix /usr only; Neovim in
# the nvim/site folder of each of its data directories: $XDG_DATA_HOME (by default
# ~/.local/share) and $XDG_DATA_DIRS (by default /usr/local/share and /usr/share). For a
# prefix that an editor does not search, the install prints the one line to add to its
# start-up file. The TextMate grammar is a folder that VS Code and other editors load as
# it stands.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/editors/vim/
        DESTINATION ${CMAKE_INSTALL_DATADIR}/vim/vimfiles)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/editors/vim/
        DESTINATION ${CMAKE_INSTALL_DATADIR}/nvim/site)
install(CODE "set(mervoDataDir \"${CMAKE_INSTALL_DATADIR}\")")
install(CODE [[
  if(IS_ABSOLUTE "${mervoDataDir}")
    set(mervoData "${mervoDataDir}")
  else()
    set(mervoData "${CMAKE_INSTALL_PREFIX}/${mervoDataDir}")
  endif()
  file(REAL_PATH "${mervoData}" mervoData)
  if(NOT mervoData STREQUAL "/usr/share")
    message(STATUS "Vim does not look in ${mervoData}/vim/vimfiles: add this line to "
                   "~/.vimrc (before its 'filetype on' or 'syntax on'):\n"
                   "   set runtimepath+=${mervoData}/vim/vimfiles")
  endif()
  set(mervoNvimData "$ENV{XDG_DATA_HOME}")
  if(mervoNvimData STREQUAL "")
    set(mervoNvimData "$ENV{HOME}/.local/share")
  endif()
  set(mervoNvimDirs "$ENV{XDG_DATA_DIRS}")
  if(mervoNvimDirs STREQUAL "")
    set(mervoNvimDirs "/usr/local/share:/usr/share")
  endif()
  string(REPLACE ":" ";" mervoNvimDirs "${mervoNvimData}:${mervoNvimDirs}")
  set(mervoNvimFinds OFF)
  foreach(dir IN LISTS mervoNvimDirs)
    if(NOT dir STREQUAL "")
      file(REAL_PATH "${dir}" dir)
      if(dir STREQUAL mervoData)
        set(mervoNvimFinds ON)
      endif()
    endif()
  endforeach()
  if(NOT mervoNvimFinds)
    message(STATUS "Neovim does not look in ${mervoData}/nvim/site: add this line to "
                   "~/.config/nvim/init.vim:\n"
                   "   set runtimepath+=${mervoData}/nvim/site")
  endif()
]])
install(DIRECTORY ${PROJECT_SOURCE_DIR}/editors/textmate/
        DESTINATION ${CMAKE_INSTALL_DATADIR}/mervo/textmate)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})

# What `cmake --install` puts under the prefix, all of it here: the programs, a manual
# page for each program, the guides with the example programs, and the editor support
# files. The pages are taken by a glob, so that a new tool's page in docs/man needs no
# rule here; each is installed once.
include(GNUInstallDirs)

# The programs of the tool chain; the language server when it is built.
set(mervoPrograms compiler sxload zrcdis zrcrun)
if(TARGET mervo-lsp)
  list(APPEND mervoPrograms mervo-lsp)
endif()
install(TARGETS ${mervoPrograms} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# A page whose program is not built (the language server switched off) is left out.
set(mervoPagesLeftOut)
if(NOT TARGET mervo-lsp)
  set(mervoPagesLeftOut PATTERN "mervo-lsp.1" EXCLUDE)
endif()
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/man/
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
        FILES_MATCHING PATTERN "*.1" ${mervoPagesLeftOut})

file(GLOB mervoGuides CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/*.md)
install(FILES ${mervoGuides} DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

# Vim finds its files in share/vim/vimfiles; the TextMate grammar is a folder that
# VS Code and other editors load as it stands.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/editors/vim/
        DESTINATION ${CMAKE_INSTALL_DATADIR}/vim/vimfiles)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/editors/textmate/
        DESTINATION ${CMAKE_INSTALL_DATADIR}/mervo/textmate)

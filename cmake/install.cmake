# What `cmake --install` puts under the prefix: the programs, a manual page for each
# program, the guides with the example programs, and the editor support files. Every
# program's own directory installs its target; the pages are taken by a glob, so that
# a new tool's page in docs/man needs no rule here.
include(GNUInstallDirs)

install(TARGETS compiler sxload RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/man/
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
        FILES_MATCHING PATTERN "*.1")

file(GLOB mervoGuides CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/*.md)
install(FILES ${mervoGuides} DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

# Vim finds its files in share/vim/vimfiles; the TextMate grammar is a folder that
# VS Code and other editors load as it stands.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/editors/vim/
        DESTINATION ${CMAKE_INSTALL_DATADIR}/vim/vimfiles)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/editors/textmate/
        DESTINATION ${CMAKE_INSTALL_DATADIR}/mervo/textmate)

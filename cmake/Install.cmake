# What `cmake --install` puts where: the four programs in bin, the assembled resource
# folder in share/pacelink, where the programs look for it beside their own bin folder (see
# src/headless/CommandLine.h), and the launcher and its icon in their XDG places.

include(GNUInstallDirs)

foreach(program pacelink pacelink-sim pacelink-headless pacelink-export)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

# The programs look for share/pacelink, whatever the platform calls its data folder.
install(DIRECTORY "${PROJECT_BINARY_DIR}/resources/" DESTINATION share/pacelink)

if(TARGET pacelink)
  install(FILES "${PROJECT_SOURCE_DIR}/src/desktop/pacelink.desktop"
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES "${PROJECT_SOURCE_DIR}/resources/pacelink.svg"
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  install(FILES "${PROJECT_BINARY_DIR}/resources/pacelink.png"
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps OPTIONAL)
endif()

# Desktop integration: the launcher entry, the project file type (".vph") and the icon.
include(GNUInstallDirs)
install(FILES ${PROJECT_SOURCE_DIR}/resources/hopscribe.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/resources/hopscribe-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
        RENAME hopscribe.xml)
install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/hopscribe.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps)

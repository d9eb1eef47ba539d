# The window's files, in the package quarvane: its manual page, the desktop entry, the
# AppStream metainfo, the MIME type for program files with its icon, and the program's
# icon, all in the hicolor theme at 16 to 256 pixels and as SVG.
install(FILES "${CMAKE_CURRENT_BINARY_DIR}/quarvane.1.gz"
        DESTINATION "${CMAKE_INSTALL_MANDIR}/man1" COMPONENT window)
install(FILES "${linux}/org.quarvane.Quarvane.desktop"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/applications" COMPONENT window)
install(FILES "${linux}/org.quarvane.Quarvane.metainfo.xml"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo" COMPONENT window)
install(FILES "${linux}/quarvane.xml"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/mime/packages" COMPONENT window)
# A program file shows the program's icon in a file manager: the MIME type's icon is
# named after the type.
set(icons "${CMAKE_INSTALL_DATADIR}/icons/hicolor")
foreach(kind apps/quarvane mimetypes/application-x-ti83plus-program)
    get_filename_component(folder "${kind}" DIRECTORY)
    get_filename_component(name "${kind}" NAME)
    foreach(size 16 32 48 64 128 256)
        install(FILES "${CMAKE_CURRENT_SOURCE_DIR}/icons/quarvane-${size}.png"
                DESTINATION "${icons}/${size}x${size}/${folder}" RENAME "${name}.png"
                COMPONENT window)
    endforeach()
    install(FILES "${PROJECT_SOURCE_DIR}/ui/qt/resources/quarvane.svg"
            DESTINATION "${icons}/scalable/${folder}" RENAME "${name}.svg" COMPONENT window)
endforeach()

# The window's files, in the package quarvane: its manual page, the desktop entry, the
# AppStream metainfo, the MIME type for program files with its icon, and the program's
# icon, all in the hicolor theme at 16 to 256 pixels and as SVG.
install(FILES "${CMAKE_CURRENT_BINARY_DIR}/quarvane.1.gz"
        DESTINATION "${CMAKE_INSTALL_MANDIR}/man1" COMPONENT window)

# The desktop entry, the metainfo and the MIME type get their French and German from
# the message catalogs (msgfmt's Desktop and XML modes), into linux/ of the build.
set(translated)
set(catalogs)
foreach(language ${QUARVANE_LANGUAGES})
    list(APPEND catalogs "${PROJECT_SOURCE_DIR}/po/${language}.po")
endforeach()
foreach(file org.quarvane.Quarvane.desktop org.quarvane.Quarvane.metainfo.xml quarvane.xml)
    set(mode --xml)
    if(file MATCHES "[.]desktop$")
        set(mode --desktop)
    endif()
    set(output "${CMAKE_CURRENT_BINARY_DIR}/linux/${file}")
    add_custom_command(OUTPUT "${output}"
                       COMMAND "${CMAKE_COMMAND}" -E make_directory "${CMAKE_CURRENT_BINARY_DIR}/linux"
                       COMMAND "${MSGFMT}" ${mode} "--template=${linux}/${file}.in"
                               -d "${PROJECT_SOURCE_DIR}/po" -o "${output}"
                       DEPENDS "${linux}/${file}.in" ${catalogs} "${PROJECT_SOURCE_DIR}/po/LINGUAS"
                       VERBATIM)
    list(APPEND translated "${output}")
endforeach()
add_custom_target(quarvane_translated_metadata ALL DEPENDS ${translated})
install(FILES "${CMAKE_CURRENT_BINARY_DIR}/linux/org.quarvane.Quarvane.desktop"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/applications" COMPONENT window)
install(FILES "${CMAKE_CURRENT_BINARY_DIR}/linux/org.quarvane.Quarvane.metainfo.xml"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo" COMPONENT window)
install(FILES "${CMAKE_CURRENT_BINARY_DIR}/linux/quarvane.xml"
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

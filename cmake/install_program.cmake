# Installs one of the two programs into its package: on Windows beside the other, with
# a map of what it links, on Linux into bin/. A stripped install (CPack's, or cmake --install --strip) also drops
# what strip leaves in an ELF program that nothing reads: the compilers' .comment and
# the .note section.
function(quarvane_install_program target component)
    if(WIN32)
        install(TARGETS ${target} RUNTIME DESTINATION . COMPONENT ${component})
        # No build time in the PE header, so that one commit links the same bytes. The
        # linker's map, PROGRAM.exe.map, names every library member linked in:
        # THIRD-PARTY-NOTICES.txt is checked against it (tools/notices.py).
        target_link_options(${target} PRIVATE "LINKER:--no-insert-timestamp"
                            "LINKER:-Map=${CMAKE_CURRENT_BINARY_DIR}/${target}.exe.map")
        return()
    endif()
    include(GNUInstallDirs)
    install(TARGETS ${target} RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT ${component})
    set(installed "\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:${target}>")
    install(CODE "if(CMAKE_INSTALL_DO_STRIP)
        execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
                                --remove-section=.note \"${installed}\" COMMAND_ERROR_IS_FATAL ANY)
    endif()" COMPONENT ${component})
endfunction()

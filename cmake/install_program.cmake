# Installs one of the two programs into its package: on Windows beside the other, on
# Linux into bin/. A stripped install (CPack's, or cmake --install --strip) also drops
# what strip leaves in an ELF program that nothing reads: the compilers' .comment and
# the .note section.
function(quarvane_install_program target component)
    if(WIN32)
        install(TARGETS ${target} RUNTIME DESTINATION . COMPONENT ${component})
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

# Run by CPack after it made the Debian packages (CPACK_POST_BUILD_SCRIPTS): CPack
# gives the three members of a .deb's ar archive (debian-binary, control.tar.gz,
# data.tar.gz) the mode its umask left them, 664 under umask 002. Each member's mode
# is set to 644, as dpkg-deb writes it, so that the packages are the same bytes
# whatever the umask. The mode is the 8 characters at offset 40 of a member's
# 60-character header; its size, in decimal, the 10 at offset 48.
set(mode_file "${CPACK_TOPLEVEL_DIRECTORY}/deb_member_mode")
file(WRITE "${mode_file}" "100644  ")
foreach(package IN LISTS CPACK_PACKAGE_FILES)
    if(NOT package MATCHES "[.]deb$")
        continue()
    endif()
    file(SIZE "${package}" size)
    set(offset 8)  # after "!<arch>\n"
    while(offset LESS size)
        file(READ "${package}" mode OFFSET ${offset} LIMIT 60)
        string(SUBSTRING "${mode}" 48 10 length)
        string(SUBSTRING "${mode}" 40 8 mode)
        string(STRIP "${length}" length)
        if(NOT length MATCHES "^[0-9]+$")
            message(FATAL_ERROR "${package}: no ar member header at offset ${offset}")
        endif()
        if(NOT mode STREQUAL "100644  ")
            math(EXPR at "${offset} + 40")
            execute_process(COMMAND dd "of=${package}" bs=1 seek=${at} conv=notrunc status=none
                            INPUT_FILE "${mode_file}" RESULT_VARIABLE status)
            if(NOT status EQUAL 0)
                message(FATAL_ERROR "${package}: cannot set the mode of its member at ${offset}")
            endif()
        endif()
        # Members begin at even offsets.
        math(EXPR offset "${offset} + 60 + ${length} + (${length} % 2)")
    endwhile()
endforeach()

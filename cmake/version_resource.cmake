# The Windows version record, icon and manifest of one program. NAME is what Windows
# shows for the program (Task Manager, "Open with"); the one-paragraph description of
# what it does goes into the record's comments.
function(quarvane_version_resource target exe name)
    set(resources "${PROJECT_SOURCE_DIR}/ui/win32/resources")
    set(QUARVANE_EXE ${exe})
    set(QUARVANE_FILE_DESCRIPTION "${name}")
    set(QUARVANE_ICON "${resources}/quarvane.ico")
    set(QUARVANE_MANIFEST "${CMAKE_CURRENT_BINARY_DIR}/${exe}.manifest")
    configure_file("${resources}/quarvane.manifest.in" "${QUARVANE_MANIFEST}" @ONLY)
    configure_file("${resources}/quarvane.rc.in" "${CMAKE_CURRENT_BINARY_DIR}/${exe}.rc" @ONLY)
    target_sources(${target} PRIVATE "${CMAKE_CURRENT_BINARY_DIR}/${exe}.rc")
endfunction()

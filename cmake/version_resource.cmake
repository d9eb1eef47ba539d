# The Windows version record, icon and manifest of one program, from the version and
# description at the top of the build.
function(quarvane_version_resource target exe)
    set(resources "${PROJECT_SOURCE_DIR}/ui/win32/resources")
    set(QUARVANE_EXE ${exe})
    set(QUARVANE_ICON "${resources}/quarvane.ico")
    set(QUARVANE_MANIFEST "${resources}/quarvane.manifest")
    configure_file("${resources}/quarvane.rc.in" "${CMAKE_CURRENT_BINARY_DIR}/${exe}.rc" @ONLY)
    target_sources(${target} PRIVATE "${CMAKE_CURRENT_BINARY_DIR}/${exe}.rc")
endfunction()

# The version is written once, in the project's CMakeLists.txt; the texts that must
# name it too are checked here against it: the manual pages, the Debian changelog,
# the AppStream release and NEWS.
#   cmake -DVERSION=X.YY -DSOURCE=DIR -P version_record.cmake
set(checks
    "docs/man/quarvane.1|\"Quarvane ${VERSION}\""
    "docs/man/quarvane-cli.1.in|\"Quarvane ${VERSION}\""
    "packaging/linux/changelog|^quarvane \\(${VERSION}\\)"
    "packaging/linux/org.quarvane.Quarvane.metainfo.xml.in|<releases>[ \n]*<release version=\"${VERSION}\""
    "NEWS|\n${VERSION}\n----\n")
string(REPLACE "." "\\." escaped "${VERSION}")
set(failed FALSE)
foreach(check IN LISTS checks)
    string(REPLACE "|" ";" parts "${check}")
    list(GET parts 0 file)
    list(GET parts 1 pattern)
    string(REPLACE "${VERSION}" "${escaped}" pattern "${pattern}")
    file(READ "${SOURCE}/${file}" text)
    if(NOT text MATCHES "${pattern}")
        message(SEND_ERROR "${file} does not name version ${VERSION} where it should")
        set(failed TRUE)
    endif()
endforeach()
if(NOT failed)
    message(STATUS "every text names version ${VERSION}")
endif()

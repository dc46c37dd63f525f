# Run by CPack on its staging folder before the .deb is made, to finish the files as Debian
# policy wants them: man pages and the changelog gzipped (-n keeps name and time out, so the
# bytes stay the same), and the programs without the compiler's .comment and .note sections
# that a plain strip leaves.
file(GLOB_RECURSE _staged LIST_DIRECTORIES false "${CPACK_TEMPORARY_DIRECTORY}/*")
foreach(_file IN LISTS _staged)
    if(_file MATCHES "/share/man/[^/]+/[^/]+\\.[0-9][^/.]*$" OR _file MATCHES "/share/doc/vantor(-cli)?/changelog$")
        execute_process(COMMAND gzip -9nf "${_file}" COMMAND_ERROR_IS_FATAL ANY)
    elseif(_file MATCHES "/bin/[^/]+$" AND CPACK_STRIP_FILES)
        file(READ "${_file}" _magic LIMIT 4 HEX)
        if(_magic STREQUAL "7f454c46")
            execute_process(COMMAND strip --remove-section=.comment --remove-section=.note "${_file}"
                            COMMAND_ERROR_IS_FATAL ANY)
        endif()
    endif()
endforeach()

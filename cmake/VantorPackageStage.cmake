# Run by CPack on its staging folder before the .deb is made: gzip the man pages and the
# changelog as Debian policy asks (-n keeps name and time out, so the bytes stay the same).
file(GLOB_RECURSE _staged LIST_DIRECTORIES false "${CPACK_TEMPORARY_DIRECTORY}/*")
foreach(_file IN LISTS _staged)
    if(_file MATCHES "/share/man/[^/]+/[^/]+\\.[0-9][^/.]*$" OR _file MATCHES "/share/doc/vantor/changelog$")
        execute_process(COMMAND gzip -9nf "${_file}" COMMAND_ERROR_IS_FATAL ANY)
    endif()
endforeach()

# SPDX-License-Identifier: GPL-3.0-or-later
# Documentation installed beside the programs: manual pages and the package's changelog, gzipped
# as Debian wants them (the most compression, no file name or time stamp inside, so a package
# built twice is the same).

find_program(SORVANTA_GZIP gzip REQUIRED)

# sorvanta_gzip_file(SOURCE PACKED): a build rule making PACKED, SOURCE gzipped, built by `all`.
function(sorvanta_gzip_file source packed)
    get_filename_component(packed_name ${packed} NAME)
    string(MAKE_C_IDENTIFIER "gzip_${packed_name}" target)
    add_custom_command(
        OUTPUT ${packed}
        COMMAND ${CMAKE_COMMAND} -DGZIP=${SORVANTA_GZIP} -DSOURCE=${source} -DPACKED=${packed}
                -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/gzip_file.cmake
        DEPENDS ${source} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/gzip_file.cmake
        COMMENT "Compressing ${packed_name}"
        VERBATIM)
    add_custom_target(${target} ALL DEPENDS ${packed})
endfunction()

# sorvanta_install_man_page(PROGRAM): docs/man/PROGRAM.1 installed as
# share/man/man1/PROGRAM.1.gz. A program whose folder is added after the top-level list of pages
# is read calls this itself; a page is installed once however often it is asked for.
function(sorvanta_install_man_page program)
    get_property(installed GLOBAL PROPERTY SORVANTA_MAN_PAGES)
    if(program IN_LIST installed)
        return()
    endif()
    set_property(GLOBAL APPEND PROPERTY SORVANTA_MAN_PAGES ${program})
    set(packed ${PROJECT_BINARY_DIR}/man/${program}.1.gz)
    sorvanta_gzip_file(${PROJECT_SOURCE_DIR}/docs/man/${program}.1 ${packed})
    install(FILES ${packed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()

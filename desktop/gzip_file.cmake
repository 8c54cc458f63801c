# SPDX-License-Identifier: GPL-3.0-or-later
# cmake -DGZIP=... -DSOURCE=... -DPACKED=... -P gzip_file.cmake: PACKED is SOURCE compressed with
# gzip -9n. Written to a temporary name first, so a failed run leaves no half file that the next
# build would take as done.
get_filename_component(directory ${PACKED} DIRECTORY)
file(MAKE_DIRECTORY ${directory})
execute_process(
    COMMAND ${GZIP} -9 -n -c ${SOURCE}
    OUTPUT_FILE ${PACKED}.part
    RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    file(REMOVE ${PACKED}.part)
    message(FATAL_ERROR "gzip could not compress ${SOURCE}: ${status}")
endif()
file(RENAME ${PACKED}.part ${PACKED})

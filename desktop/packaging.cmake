# cpack -G DEB in the build directory: a Debian package of what `cmake --install` puts in place.
# The libraries it needs are read from the binaries by dpkg-shlibdeps; the fonts the windows ask
# for by name are loaded at run time, so they are named here.
set(CPACK_PACKAGE_NAME sorvanta)
set(CPACK_PACKAGE_VENDOR "Sorvanta")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Serial instrument data logger")
set(CPACK_PACKAGE_DESCRIPTION
    "Records the lines of text a laboratory or industrial instrument sends over a serial or
USB-serial port, optionally stamped with the date and time, into a text file per day or per
hour. A demo instrument on a pseudo-terminal comes with it.")
set(CPACK_PACKAGE_CONTACT "Sorvanta developers")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core, fonts-ipafont-mincho")

include(CPack)

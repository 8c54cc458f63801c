# SPDX-License-Identifier: GPL-3.0-or-later
# cpack -G DEB in the build directory: a Debian package of what `cmake --install` puts in place.
# The libraries it needs are read from the binaries by dpkg-shlibdeps (Qt, and libmosquitto1
# for publishing); the fonts the windows ask for by name are loaded at run time, so they are
# named here.
set(CPACK_PACKAGE_NAME sorvanta)
set(CPACK_PACKAGE_VENDOR "Sorvanta")
set(CPACK_PACKAGE_CONTACT "Sorvanta maintainers <maintainers@sorvanta.example>")
set(CPACK_PACKAGE_HOMEPAGE_URL ${PROJECT_HOMEPAGE_URL})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Serial instrument data logger")
# Debian shows the description on terminals of 80 columns: each line below stays within 79, as
# the package puts a space before it.
set(CPACK_PACKAGE_DESCRIPTION
    "Records the lines of text a laboratory or industrial instrument sends over a
serial or USB-serial port, optionally stamped with the local date and time,
into a text file per day or per hour. The window shows the last records, the
data file, the port and the phase of the run. The same logger runs without a
window as sorvanta-logger, also as a systemd service per instrument. Both can
publish each record to an MQTT broker, from the data files, so that none is
lost while the broker is away. A demo instrument on a pseudo-terminal comes
with it.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core, fonts-ipafont-mincho")

include(CPack)

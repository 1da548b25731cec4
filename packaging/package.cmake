# SPDX-License-Identifier: GPL-3.0-or-later
# `cpack` in the build folder makes parlo_VERSION_ARCH.deb from what is already built
# (it builds nothing): the installed tree, with the server URL of this configuration.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME parlo)
set(CPACK_PACKAGE_VENDOR "Parlo")
set(CPACK_PACKAGE_CONTACT "Parlo developers <developers@parlo.chat>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "end-to-end encrypted messages and file transfer")
# The lines stay within 80 columns, as Debian's tools show them.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "Parlo is a desktop messenger whose texts, pictures and files are encrypted\n"
       "on the sending computer and opened only on the receiving one; files go\n"
       "straight over the local network when both computers are on it.\n"
       "This build talks to the server ${PARLO_SERVER_URL}.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${PARLO_HOMEPAGE})
set(CPACK_DEBIAN_COMPRESSION_TYPE gzip)
# The shared libraries the programs link are found by dpkg-shlibdeps; what the QML
# engine and the text rendering load at run time is named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qml6-module-qtquick, qml6-module-qtquick-controls, qml6-module-qtquick-templates, \
qml6-module-qtquick-layouts, qml6-module-qtquick-shapes, qml6-module-qtquick-window, \
qml6-module-qtquick-dialogs, qml6-module-qt-labs-folderlistmodel, qml6-module-qtqml-workerscript, libqt6svg6, libqt6sql6-sqlite, \
fonts-noto-cjk, fonts-material-design-icons-iconfont, libqrencode4")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-roboto, qt6-wayland")
include(CPack)

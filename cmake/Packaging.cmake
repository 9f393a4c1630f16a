# What `cmake --install` lays out, and the Debian package CPack makes of it (`make package`).
#
# The program finds everything in data/ beside its own file, so the layout is the build's bin/ folder: on Linux
# under /usr/lib/quorvane with a link /usr/bin/quorvane (the program resolves the link to find data/), on
# Windows the install folder itself.
#
#   quorvane                      the program
#   data/app.so                   the application library; data/app_network.so its network stack
#   data/plugins/*.so             the plug-ins' modules (keychain, network monitor, PDF, media)
#   data/plugins/livekit/         LiveKit's client core, its package.json (whose version the media module checks)
#                                 and, on Linux, the Node-API stand-in
#   data/fonts, data/translations, data/assets, data/icons
#   data/licenses/                third-party notices: LiveKit's core and the bundled fonts

if(WIN32)
    set(QUORVANE_PROGRAM_DIR .)
else()
    set(QUORVANE_PROGRAM_DIR lib/quorvane)
endif()
set(_data ${QUORVANE_PROGRAM_DIR}/data)
set(_built ${CMAKE_BINARY_DIR}/bin/data)

install(TARGETS quorvane RUNTIME DESTINATION ${QUORVANE_PROGRAM_DIR})
install(TARGETS app RUNTIME DESTINATION ${_data} LIBRARY DESTINATION ${_data})
install(TARGETS app_network LIBRARY DESTINATION ${_data})
install(TARGETS keychain_store network_monitor pdf_renderer media_room_impl LIBRARY DESTINATION ${_data}/plugins)
if(TARGET napi_stub)
    install(TARGETS napi_stub LIBRARY DESTINATION ${_data}/plugins/livekit)
endif()
# What the build copies into bin/data (the tests share that folder, so only the files the program reads).
install(DIRECTORY ${_built}/plugins/livekit/ DESTINATION ${_data}/plugins/livekit
    FILES_MATCHING PATTERN "*.node" PATTERN "package.json")
install(DIRECTORY ${_built}/fonts/ DESTINATION ${_data}/fonts FILES_MATCHING PATTERN "*.ttf" PATTERN "*.otf")
install(DIRECTORY ${_built}/translations/ DESTINATION ${_data}/translations FILES_MATCHING PATTERN "*.qm")
install(DIRECTORY ${_built}/assets/ DESTINATION ${_data}/assets)
install(DIRECTORY ${_built}/licenses/ DESTINATION ${_data}/licenses)
# The bundled fonts' licences: the Debian packages' copyright files and Cairo's from its npm package.
foreach(font_package fonts-inter fonts-noto-core fonts-material-design-icons-iconfont)
    if(EXISTS /usr/share/doc/${font_package}/copyright)
        install(FILES /usr/share/doc/${font_package}/copyright DESTINATION ${_data}/licenses/fonts
            RENAME ${font_package}.txt)
    endif()
endforeach()
set(_cairo_license ${PROJECT_SOURCE_DIR}/tools/fonts/node_modules/@expo-google-fonts/cairo/LICENSE_FONT)
if(EXISTS ${_cairo_license})
    install(FILES ${_cairo_license} DESTINATION ${_data}/licenses/fonts RENAME cairo.txt)
endif()

if(WIN32)
    return()
endif()

install(FILES ${_built}/icons/quorvane.png DESTINATION ${_data}/icons)
# The command on the PATH: a relative link, so the package can be unpacked anywhere.
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/packaging)
file(CREATE_LINK ../lib/quorvane/quorvane ${CMAKE_BINARY_DIR}/packaging/quorvane SYMBOLIC)
install(FILES ${CMAKE_BINARY_DIR}/packaging/quorvane DESTINATION bin)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/quorvane.desktop DESTINATION share/applications)
install(FILES ${PROJECT_SOURCE_DIR}/assets/linux/quorvane_64.png DESTINATION share/icons/hicolor/64x64/apps
    RENAME quorvane.png)
install(FILES ${PROJECT_SOURCE_DIR}/assets/branding/logo.png DESTINATION share/icons/hicolor/512x512/apps
    RENAME quorvane.png)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Quorvane")
set(CPACK_PACKAGE_CONTACT "Quorvane desktop team <desktop@quorvane.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Quorvane tutoring platform: live classes, exams and programs")
set(CPACK_PACKAGE_DESCRIPTION "The desktop client of the Quorvane online tutoring platform, Arabic first.
Students join live classes with a shared whiteboard and sit proctored exams; parents follow their children and pay
for programs; teachers run classes, build exams and grade work.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://quorvane.example")
# The shared libraries the binaries link, LiveKit's core and the modules among them, come from dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What is loaded at run time by name and so invisible to dpkg-shlibdeps (tests/packaging checks what the program
# loads against these and the derived ones):
# - qt6-qpa-plugins: the toolkit's X11 platform plug-in (xcb);
# - libxcursor1: opened by that plug-in for the cursor theme;
# - libssl3: opened by Qt Network's TLS back-end for the first HTTPS request;
# - qt6-translations-l10n: the toolkit's own texts (qtbase_<language>.qm) in the chosen language.
set(QUORVANE_RUNTIME_DEPENDS "qt6-qpa-plugins, libxcursor1, libssl3, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${QUORVANE_RUNTIME_DEPENDS}")
# A Secret Service for the keychain, and GStreamer's camera and microphone sources for Qt Multimedia.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gnome-keyring | kwalletmanager, gstreamer1.0-plugins-good")
# Release packages are small; a package of the test build (tests/packaging) is made quickly instead.
if(CMAKE_BUILD_TYPE STREQUAL "Debug")
    set(CPACK_DEBIAN_COMPRESSION_TYPE gzip)
else()
    set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
endif()
include(CPack)

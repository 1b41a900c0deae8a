# `make package`: a Debian package "orvelle" that puts the plug-ins where every Linux host looks
# (/usr/lib/vst3, /usr/lib/lv2), the standalone and orvelle-render in /usr/bin with a desktop
# entry, an icon and manual pages, and the user manual (registered with doc-base) and the
# copyright file in /usr/share/doc/orvelle. The package holds the product's own install
# component alone (CPACK_INSTALL_CMAKE_PROJECTS below), so nothing that the framework or a test
# library might install comes along. The user manual must be built first (make manual; make
# package does).
set(ORVELLE_PACKAGE_COMPONENT orvelle)
set(ORVELLE_PACKAGE_RELEASE 1)
set(ORVELLE_PACKAGE_VERSION ${PROJECT_VERSION}-${ORVELLE_PACKAGE_RELEASE})
set(_pkg ${ORVELLE_PACKAGE_COMPONENT})
set(_linux "${PROJECT_SOURCE_DIR}/resources/linux")
set(_doc share/doc/orvelle)

# The manual pages and the changelog take the version and the date from the project.
set(_packaged "${CMAKE_BINARY_DIR}/package")
orvelle_build_date(ORVELLE_MAN_DATE "%Y-%m-%d")
orvelle_build_date(ORVELLE_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000")
foreach(page orvelle-render.1 Orvelle.1 changelog)
    configure_file("${_linux}/${page}" "${_packaged}/${page}" @ONLY)
endforeach()

# Debian wants manual pages and changelogs compressed, without a time stamp in the gzip header.
add_custom_command(OUTPUT "${_packaged}/orvelle-render.1.gz" "${_packaged}/Orvelle.1.gz" "${_packaged}/changelog.Debian.gz"
    COMMAND gzip -9nc "${_packaged}/orvelle-render.1" > "${_packaged}/orvelle-render.1.gz"
    COMMAND gzip -9nc "${_packaged}/Orvelle.1" > "${_packaged}/Orvelle.1.gz"
    COMMAND gzip -9nc "${_packaged}/changelog" > "${_packaged}/changelog.Debian.gz"
    DEPENDS "${_packaged}/orvelle-render.1" "${_packaged}/Orvelle.1" "${_packaged}/changelog"
    VERBATIM)
add_custom_target(orvelle_package_files ALL
    DEPENDS "${_packaged}/orvelle-render.1.gz" "${_packaged}/Orvelle.1.gz" "${_packaged}/changelog.Debian.gz")

# The bundles: their binaries as targets (so the package strips them), the rest as files.
foreach(format VST3 LV2)
    get_target_property(_bundle Orvelle_${format} JUCE_PLUGIN_ARTEFACT_FILE)
    get_filename_component(_bundle_name "${_bundle}" NAME)
    string(TOLOWER ${format} _folder)
    if(format STREQUAL "VST3")
        # The architecture folder (e.g. x86_64-linux) is the one the framework built into.
        get_target_property(_binary_folder Orvelle_${format} LIBRARY_OUTPUT_DIRECTORY)
        get_filename_component(_binary_folder "${_binary_folder}" NAME)
        set(_binary_dir "Contents/${_binary_folder}")
    else()
        set(_binary_dir "")
    endif()
    install(TARGETS Orvelle_${format} LIBRARY DESTINATION lib/${_folder}/${_bundle_name}/${_binary_dir} COMPONENT ${_pkg})
    install(DIRECTORY "${_bundle}/" DESTINATION lib/${_folder}/${_bundle_name} COMPONENT ${_pkg}
            PATTERN "*.so" EXCLUDE)
endforeach()

install(TARGETS Orvelle_Standalone orvelle-render RUNTIME DESTINATION bin COMPONENT ${_pkg})
install(FILES "${_linux}/orvelle.desktop" DESTINATION share/applications COMPONENT ${_pkg})
foreach(size 48 256)
    install(FILES "${_linux}/orvelle-${size}.png" DESTINATION share/icons/hicolor/${size}x${size}/apps
            RENAME orvelle.png COMPONENT ${_pkg})
endforeach()
install(FILES "${_packaged}/orvelle-render.1.gz" "${_packaged}/Orvelle.1.gz" DESTINATION share/man/man1 COMPONENT ${_pkg})
# The copyright file holds every licence the programs are under, the fonts' too.
install(FILES
            "${CMAKE_BINARY_DIR}/manual/Orvelle.pdf"
            "${_linux}/copyright"
            "${_packaged}/changelog.Debian.gz"
        DESTINATION ${_doc} COMPONENT ${_pkg})
install(FILES "${_linux}/orvelle.doc-base" DESTINATION share/doc-base RENAME orvelle-manual COMPONENT ${_pkg})

set(CPACK_GENERATOR DEB)
# Only the product's own component of this build: a framework fetched by FetchContent has live
# install rules of its own (headers, CMake files), and CPACK_COMPONENTS_ALL does not keep them
# out of a single package.
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};${_pkg};/")
set(CPACK_DEB_COMPONENT_INSTALL OFF)
set(CPACK_PACKAGE_NAME orvelle)
set(CPACK_PACKAGE_VENDOR Kelvaro)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Folders are 0755 in the package whatever the umask of whoever builds it.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# xz with two threads: the output depends on whether more than one thread compresses, not on
# how many, so a fixed two gives the same bytes on every machine.
set(CPACK_THREADS 2)
set(CPACK_PACKAGE_CONTACT "Kelvaro <support@kelvaro.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "leveling amplifier: program-dependent compressor and limiter")
# The summary is the synopsis line; this is the text beneath it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Orvelle models a classic studio leveling amplifier, an optical compressor and
limiter whose timing follows the programme material. This package holds the
VST3 and LV2 plug-ins, a standalone application and orvelle-render, which runs
audio files through the same processor from the command line.")
set(CPACK_DEBIAN_PACKAGE_RELEASE ${ORVELLE_PACKAGE_RELEASE})
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://kelvaro.example")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Dependencies come from the binaries' own library needs ...
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# ... except the X11 libraries, which JUCE opens at run time to show a window: no tool can see
# those in the binaries, and without them no editor or standalone window appears.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libx11-6, libxext6, libxcursor1, libxinerama1, libxrender1, libxrandr2")
# Debian's name for "holds LV2 plug-ins"; a host to load them; and xdg-open, which "Open
# Manual..." hands the manual to (without it the menu says so).
set(CPACK_DEBIAN_PACKAGE_PROVIDES "lv2-plugin")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "ardour | lv2-host")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
include(CPack)

# `make package`: a Debian package "orvelle" that puts the plug-ins where every Linux host looks
# (/usr/lib/vst3, /usr/lib/lv2), the standalone and orvelle-render in /usr/bin with a desktop
# entry, an icon and a manual page, and the user manual and licences in /usr/share/doc/orvelle.
# Everything goes into one install component, so nothing that JUCE or a test library might
# install comes along. The user manual must be built first (make manual; make package does).
set(ORVELLE_PACKAGE_COMPONENT orvelle)
set(_pkg ${ORVELLE_PACKAGE_COMPONENT})
set(_linux "${PROJECT_SOURCE_DIR}/resources/linux")
set(_doc share/doc/orvelle)

# Debian wants manual pages and changelogs compressed, without a time stamp in the gzip header.
set(_packaged "${CMAKE_BINARY_DIR}/package")
add_custom_command(OUTPUT "${_packaged}/orvelle-render.1.gz" "${_packaged}/Orvelle.1.gz" "${_packaged}/changelog.Debian.gz"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${_packaged}"
    COMMAND gzip -9nc "${_linux}/orvelle-render.1" > "${_packaged}/orvelle-render.1.gz"
    COMMAND gzip -9nc "${_linux}/Orvelle.1" > "${_packaged}/Orvelle.1.gz"
    COMMAND gzip -9nc "${_linux}/changelog" > "${_packaged}/changelog.Debian.gz"
    DEPENDS "${_linux}/orvelle-render.1" "${_linux}/Orvelle.1" "${_linux}/changelog"
    VERBATIM)
add_custom_target(orvelle_package_files ALL
    DEPENDS "${_packaged}/orvelle-render.1.gz" "${_packaged}/Orvelle.1.gz" "${_packaged}/changelog.Debian.gz")

# The bundles: their binaries as targets (so the package strips them), the rest as files.
foreach(format VST3 LV2)
    get_target_property(_bundle Orvelle_${format} JUCE_PLUGIN_ARTEFACT_FILE)
    get_filename_component(_bundle_name "${_bundle}" NAME)
    string(TOLOWER ${format} _folder)
    if(format STREQUAL "VST3")
        set(_binary_dir "Contents/${CMAKE_SYSTEM_PROCESSOR}-linux")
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
install(FILES
            "${CMAKE_BINARY_DIR}/manual/Orvelle.pdf"
            "${_linux}/copyright"
            "${_packaged}/changelog.Debian.gz"
            "${PROJECT_SOURCE_DIR}/resources/shared/LICENSE-SourceSansPro.txt"
            "${PROJECT_SOURCE_DIR}/resources/shared/LICENSE-LiberationMono.txt"
        DESTINATION ${_doc} COMPONENT ${_pkg})
install(FILES "${ORVELLE_JUCE_SOURCE_DIR}/LICENSE.md" DESTINATION ${_doc} RENAME LICENSE-JUCE.md COMPONENT ${_pkg})

set(CPACK_GENERATOR DEB)
set(CPACK_COMPONENTS_ALL ${_pkg})
set(CPACK_DEB_COMPONENT_INSTALL OFF)
set(CPACK_PACKAGE_NAME orvelle)
set(CPACK_PACKAGE_VENDOR Kelvaro)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_THREADS 0) # compress on every core
set(CPACK_PACKAGE_CONTACT "Kelvaro <support@kelvaro.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "leveling amplifier: program-dependent compressor and limiter")
# The summary is the synopsis line; this is the text beneath it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Orvelle models a classic studio leveling amplifier, an optical compressor and
limiter whose timing follows the programme material. This package holds the
VST3 and LV2 plug-ins, a standalone application and orvelle-render, which runs
audio files through the same processor from the command line.")
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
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
include(CPack)

# Compiles and links every target as Debian builds its packages: the hardening flags that
# dpkg-buildflags gives (stack protector, fortified C library calls, format checks, read-only
# relocations bound at load time). Only its hardening is taken: the optimisation and debug
# flags stay the build type's, and -Wdate-time is left out because the framework stamps its
# compilation time on purpose (cmake/OrvelleBuildDate.cmake makes that stamp reproducible).
# The sanitizer and fuzzing builds turn it off (their runtimes replace the checked calls).
option(ORVELLE_HARDENING "Compile and link with Debian's hardening flags from dpkg-buildflags" ON)

function(_orvelle_dpkg_buildflags out kind)
    execute_process(
        COMMAND ${CMAKE_COMMAND} -E env
            "DEB_BUILD_MAINT_OPTIONS=hardening=+all reproducible=-fixfilepath,-fixdebugpath"
            "DEB_CFLAGS_MAINT_STRIP=-g -O2" "DEB_CXXFLAGS_MAINT_STRIP=-g -O2" DEB_CPPFLAGS_MAINT_STRIP=-Wdate-time
            "${ORVELLE_DPKG_BUILDFLAGS}" --get ${kind}
        OUTPUT_VARIABLE _flags OUTPUT_STRIP_TRAILING_WHITESPACE)
    separate_arguments(_flags UNIX_COMMAND "${_flags}")
    set(${out} ${_flags} PARENT_SCOPE)
endfunction()

if(ORVELLE_HARDENING AND CMAKE_SYSTEM_NAME STREQUAL "Linux")
    find_program(ORVELLE_DPKG_BUILDFLAGS dpkg-buildflags)
    if(ORVELLE_DPKG_BUILDFLAGS)
        _orvelle_dpkg_buildflags(_cppflags CPPFLAGS)
        _orvelle_dpkg_buildflags(_cxxflags CXXFLAGS)
        _orvelle_dpkg_buildflags(_ldflags LDFLAGS)
        # The fortified calls need the optimiser; an unoptimised build would only warn.
        add_compile_options("$<$<NOT:$<CONFIG:Debug>>:${_cppflags}>" ${_cxxflags})
        add_link_options(${_ldflags})
        message(STATUS "Orvelle: hardening from dpkg-buildflags: ${_cppflags} ${_cxxflags} ${_ldflags}")
    else()
        message(STATUS "Orvelle: no dpkg-buildflags, so no hardening flags")
    endif()
endif()

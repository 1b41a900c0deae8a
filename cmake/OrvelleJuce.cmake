# Finds JUCE: an explicit -DJUCE_DIR, else the copy that scripts/bootstrap unpacks from
# Debian's source package, else the official release through FetchContent. Our patches in
# cmake/patches are made for exactly one upstream version, so both automatic paths take it.
set(ORVELLE_JUCE_VERSION 8.0.6)
set(JUCE_DIR "" CACHE PATH "JUCE 8 source tree to build against")

set(_orvelle_bootstrap_juce "${PROJECT_SOURCE_DIR}/.deps/juce")

# Our patches in the order they are applied (their names in byte order), and the record of them
# that scripts/bootstrap writes into its tree: "checksum  name" a line. Adding, changing or
# removing a patch configures the build again, which then finds the tree out of date.
file(GLOB _orvelle_juce_patches CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/cmake/patches/*.patch")
list(SORT _orvelle_juce_patches)
set(_orvelle_patch_record "")
foreach(_patch IN LISTS _orvelle_juce_patches)
    file(SHA256 "${_patch}" _hash)
    get_filename_component(_name "${_patch}" NAME)
    string(APPEND _orvelle_patch_record "${_hash}  ${_name}\n")
endforeach()

function(_orvelle_juce_tree_version dir out)
    file(STRINGS "${dir}/CMakeLists.txt" _project REGEX "^project\\(JUCE VERSION")
    string(REGEX MATCH "VERSION ([0-9.]+)" _match "${_project}")
    set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()

set(_orvelle_juce_source "")
if(JUCE_DIR)
    if(NOT EXISTS "${JUCE_DIR}/CMakeLists.txt")
        message(FATAL_ERROR "JUCE_DIR '${JUCE_DIR}' holds no JUCE source tree")
    endif()
    _orvelle_juce_tree_version("${JUCE_DIR}" _version)
    if(NOT _version MATCHES "^8\\.")
        message(FATAL_ERROR "Orvelle needs JUCE 8; '${JUCE_DIR}' is JUCE '${_version}'")
    endif()
    if(NOT _version VERSION_EQUAL ORVELLE_JUCE_VERSION)
        message(WARNING "JUCE_DIR is JUCE ${_version}; Orvelle is made and patched for ${ORVELLE_JUCE_VERSION}")
    endif()
    set(_orvelle_juce_source "${JUCE_DIR}")
    set(_orvelle_juce_origin "the tree given as JUCE_DIR")
elseif(EXISTS "${_orvelle_bootstrap_juce}/.orvelle-ready")
    _orvelle_juce_tree_version("${_orvelle_bootstrap_juce}" _version)
    if(_version VERSION_EQUAL ORVELLE_JUCE_VERSION)
        set(_applied "")
        if(EXISTS "${_orvelle_bootstrap_juce}/.orvelle-patches")
            file(READ "${_orvelle_bootstrap_juce}/.orvelle-patches" _applied)
        endif()
        if(NOT _applied STREQUAL _orvelle_patch_record)
            message(FATAL_ERROR "The JUCE tree in .deps/juce carries another set of our patches than "
                                "cmake/patches holds now; run scripts/bootstrap (or make configure) to renew it")
        endif()
        set(_orvelle_juce_source "${_orvelle_bootstrap_juce}")
        set(_orvelle_juce_origin "Debian's source package, unpacked by scripts/bootstrap")
    endif()
endif()

if(_orvelle_juce_source)
    add_subdirectory("${_orvelle_juce_source}" "${CMAKE_BINARY_DIR}/juce" EXCLUDE_FROM_ALL)
else()
    include(FetchContent)
    set(_orvelle_patch_command)
    foreach(_patch IN LISTS _orvelle_juce_patches)
        if(_orvelle_patch_command)
            list(APPEND _orvelle_patch_command COMMAND)
        endif()
        list(APPEND _orvelle_patch_command patch -p1 --forward --quiet -i "${_patch}")
    endforeach()
    FetchContent_Declare(juce
        URL https://github.com/juce-framework/JUCE/archive/refs/tags/${ORVELLE_JUCE_VERSION}.tar.gz
        PATCH_COMMAND ${_orvelle_patch_command})
    FetchContent_MakeAvailable(juce)
    set(_orvelle_juce_origin "the official release, fetched with our patches")
endif()
if(_orvelle_juce_source)
    set(ORVELLE_JUCE_SOURCE_DIR "${_orvelle_juce_source}")
else()
    set(ORVELLE_JUCE_SOURCE_DIR "${juce_SOURCE_DIR}")
endif()
message(STATUS "Orvelle: JUCE ${ORVELLE_JUCE_VERSION} from ${_orvelle_juce_origin}")
# Codecs and the web view are not used; leaving them out keeps the build on system libraries.
set(ORVELLE_JUCE_DEFINITIONS
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_USE_MP3AUDIOFORMAT=0
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_VST3_CAN_REPLACE_VST2=0)

# One date for everything a build stamps: SOURCE_DATE_EPOCH when it is set (make package sets it
# from the last commit), else the last commit's time. Built twice from the same commit, the
# programs, the manual pages and the changelog carry the same date, wherever the tree lies.
# ORVELLE_SOURCE_DATE_EPOCH stays empty outside a git checkout without SOURCE_DATE_EPOCH: then
# the stamps are the build's own time.
set(ORVELLE_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
if(ORVELLE_SOURCE_DATE_EPOCH STREQUAL "")
    find_package(Git QUIET)
    if(GIT_FOUND)
        execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${PROJECT_SOURCE_DIR}" log -1 --format=%ct
                        OUTPUT_VARIABLE ORVELLE_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE
                        ERROR_QUIET RESULT_VARIABLE _orvelle_git_status)
        if(NOT _orvelle_git_status EQUAL 0)
            set(ORVELLE_SOURCE_DATE_EPOCH "")
        endif()
    endif()
endif()

# Formats the build's date: string(TIMESTAMP) reads SOURCE_DATE_EPOCH from the environment.
function(orvelle_build_date out format)
    set(_saved "$ENV{SOURCE_DATE_EPOCH}")
    if(NOT ORVELLE_SOURCE_DATE_EPOCH STREQUAL "")
        set(ENV{SOURCE_DATE_EPOCH} "${ORVELLE_SOURCE_DATE_EPOCH}")
    endif()
    string(TIMESTAMP _date "${format}" UTC)
    set(ENV{SOURCE_DATE_EPOCH} "${_saved}")
    set(${out} "${_date}" PARENT_SCOPE)
endfunction()

# The framework stamps its compilation date and time into every program (__DATE__ and
# __TIME__ in one file of juce_core). A cached object would keep an old stamp, and the
# compiler reads SOURCE_DATE_EPOCH only from the environment, so that file gets the date on its
# command line instead.
function(orvelle_stamp_framework_compilation_time target)
    if(ORVELLE_SOURCE_DATE_EPOCH STREQUAL "")
        return()
    endif()
    orvelle_build_date(_month "%b")
    orvelle_build_date(_day "%d")
    orvelle_build_date(_year "%Y")
    orvelle_build_date(_time "%H:%M:%S")
    string(REGEX REPLACE "^0" " " _day "${_day}") # __DATE__ pads the day with a space
    set_source_files_properties("${ORVELLE_JUCE_SOURCE_DIR}/modules/juce_core/juce_core_CompilationTime.cpp"
        TARGET_DIRECTORY ${target}
        PROPERTIES COMPILE_OPTIONS "-Wno-builtin-macro-redefined;-D__DATE__=\"${_month} ${_day} ${_year}\";-D__TIME__=\"${_time}\"")
endfunction()

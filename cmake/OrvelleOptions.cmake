# Compile options of the engine code: optimised, vector dot products without -ffast-math,
# and strict warnings.
function(klv_engine_options target)
    target_compile_options(${target} PRIVATE -fopenmp-simd
        $<$<CONFIG:Release>:-O3>
        -Wall -Wextra -Wshadow -Wconversion -Wsign-conversion -Wno-sign-conversion -Wpedantic)
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
endfunction()

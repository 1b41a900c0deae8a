# Sourced by the Ardour checks. Ardour 7.3 (Debian's) picks AVX-512 routines for mixing,
# copying and gain on CPUs that have AVX-512F, and those write up to 7 floats past the end of
# their range whenever the two buffers sit at different offsets from a 64-byte boundary: the
# loop that should only align them runs to the end in 8-float steps. An export through any
# plug-in that reports latency (Orvelle reports 32 frames) reads its delayed port buffers at
# such offsets, so the export channel's buffer overflows into the next heap chunk, and the
# process aborts later in free() ("corrupted size vs. prev_size", "free(): invalid next
# size") or crashes in malloc, in some runs and not others, as the heap addresses fall.
# ARDOUR_FPU_FLAGS replaces Ardour's CPU detection (bits: 0x1 flush-to-zero, 0x2
# denormals-are-zero, 0x4 SSE, 0x8 SSE2, 0x10 AVX, 0x40 FMA, 0x80 AVX-512F); every AVX-512
# CPU has the others, so the AVX and FMA routines, which stay within their range, are used.
if [ -z "${ARDOUR_FPU_FLAGS:-}" ] && grep -qw avx512f /proc/cpuinfo 2>/dev/null; then
    export ARDOUR_FPU_FLAGS=95
fi

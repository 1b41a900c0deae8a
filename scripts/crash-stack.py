# gdb script (scripts/validate-bundles runs pluginval under it): runs the program to its end.
# When a fatal signal stops it, prints the stack of every thread with the object each frame lies
# in, says whether any frame of any thread may be the plug-in's, and exits as the shell reports a
# death by that signal (128 + number, e.g. 139 for SIGSEGV). Otherwise it exits with the
# program's own status. The plug-in binaries' file names come from CRASH_STACK_PLUGIN_BINARY,
# separated by colons (the VST3's is Orvelle.so, the LV2's libOrvelle.so).
#
# A frame counts as the plug-in's when its address lies in the plug-in binary as it is mapped,
# or in a range the binary occupied at any time during the run (its ranges are recorded on every
# load and kept after it is unloaded), unless another file is mapped there now; and a frame in no
# known object at all is the plug-in's too until shown otherwise: a thread or timer of ours that
# outlives the unload runs in exactly such a hole.
import os
import gdb

FATAL = {"SIGSEGV": 11, "SIGBUS": 7, "SIGABRT": 6, "SIGFPE": 8, "SIGILL": 4}
MAX_FRAMES = 200
plugin_binaries = [name for name in os.environ.get("CRASH_STACK_PLUGIN_BINARY", "Orvelle.so:libOrvelle.so").split(":") if name]
plugin_label = " or ".join(plugin_binaries)
outcome = {}
plugin_ranges = []  # (start, end, name) of every mapping a plug-in binary ever had


def read_mappings():
    """The inferior's mappings now: (start, end, path) with path "" for anonymous ones."""
    pid = gdb.selected_inferior().pid
    mappings = []
    try:
        with open("/proc/%d/maps" % pid) as maps:
            for line in maps:
                fields = line.split(None, 5)
                start, end = (int(a, 16) for a in fields[0].split("-"))
                path = fields[5].strip() if len(fields) > 5 else ""
                # A file deleted or replaced since it was mapped is still the same code.
                if path.endswith(" (deleted)"):
                    path = path[:-len(" (deleted)")]
                mappings.append((start, end, path))
    except (OSError, ValueError, IndexError):
        pass
    return mappings


def record_plugin_ranges(event=None):
    for start, end, path in read_mappings():
        name = os.path.basename(path)
        if name in plugin_binaries and (start, end, name) not in plugin_ranges:
            plugin_ranges.append((start, end, name))


def owner_of(address, mappings):
    """(object name, whether the frame counts as the plug-in's)."""
    mapped = next((path for start, end, path in mappings if start <= address < end), None)
    was_plugin = next((name for start, end, name in plugin_ranges if start <= address < end), None)
    if mapped and os.path.basename(mapped) in plugin_binaries:
        return mapped, True
    # Where the plug-in was once, whatever has been mapped there since: a thread of ours that
    # outlived the unload may be running into a library loaded after it.
    if was_plugin:
        return ("%s, where %s was" % (mapped, was_plugin) if mapped else "%s (unloaded)" % was_plugin), True
    if mapped and (not mapped.startswith("[") or mapped in ("[vdso]", "[vsyscall]")):
        return mapped, False  # a file (or the kernel's page) that is there now: shown not ours
    return ("no known object" if not mapped else "no known object, " + mapped), True


def on_stop(event):
    if isinstance(event, gdb.SignalEvent) and event.stop_signal in FATAL:
        outcome["signal"] = event.stop_signal


def on_exit(event):
    outcome["exit"] = event.exit_code if hasattr(event, "exit_code") else 1


def report_thread(thread, mappings, faulting):
    """Prints one thread's stack; returns how many of its frames count as the plug-in's."""
    print("crash-stack: thread %d (%s)%s:" % (thread.num, thread.name or "unnamed",
                                              ", the faulting thread" if faulting else ""))
    ours, level = 0, 0
    try:
        thread.switch()
        frame = gdb.newest_frame()
        while frame is not None and level < MAX_FRAMES:
            pc = frame.pc()
            # A caller's pc is its return address, which may be the first byte past its code.
            where, is_ours = owner_of(pc if level == 0 else pc - 1, mappings)
            ours += is_ours
            print("crash-stack:   #%-3d 0x%016x %s in %s%s" % (level, pc, frame.name() or "??", where,
                                                             "  <- ours" if is_ours else ""))
            frame, level = frame.older(), level + 1
        if frame is not None:
            print("crash-stack:   (more than %d frames; the rest counted as possibly ours)" % MAX_FRAMES)
            ours += 1
    except gdb.error as error:
        if level == 0:
            # A thread whose registers cannot be read at all is one ending as the process
            # stopped (threads end all the time while a host closes down): it runs nothing.
            print("crash-stack:   (its registers cannot be read: %s)" % error)
        else:
            # What could not be walked past a frame may be ours.
            print("crash-stack:   (the stack ends in an error: %s; counted as possibly ours)" % error)
            ours += 1
    return ours


def report_fault():
    faulting = gdb.selected_thread()
    mappings = read_mappings()
    print("crash-stack: %s in thread %d (%s); the stack of every thread follows" % (
        outcome["signal"], faulting.num, faulting.name or "unnamed"))
    threads = sorted((t for t in gdb.selected_inferior().threads() if t.is_valid()), key=lambda t: t.num)
    ours = {t.num: report_thread(t, mappings, t.num == faulting.num) for t in threads}
    suspects = [str(num) for num, count in sorted(ours.items()) if count]
    if suspects:
        print("crash-stack: frames in %s or in no known object: thread %s" % (plugin_label, ", ".join(suspects)))
    else:
        print("crash-stack: no frame of any thread is in %s or in no known object" % plugin_label)


# gdb ends a batch run with status 0 when its script fails (a program that cannot be started,
# an error while the stacks are printed), which would pass for a clean run: a failure of the
# filter itself ends with status 70 and its reason.
try:
    gdb.events.stop.connect(on_stop)
    gdb.events.exited.connect(on_exit)
    gdb.events.new_objfile.connect(record_plugin_ranges)
    for setting in ("pagination off", "confirm off", "print thread-events off", "print inferior-events off",
                    "debuginfod enabled off", "width 0"):
        try:
            gdb.execute("set " + setting)
        except gdb.error:
            pass
    for quiet in ("SIGPIPE", "SIGUSR1", "SIGUSR2", "SIGALRM", "SIGCHLD", "SIGWINCH", "SIGTERM", "SIGINT", "SIGHUP"):
        gdb.execute("handle %s nostop noprint pass" % quiet, to_string=True)

    gdb.execute("run", to_string=False)
    while "signal" not in outcome and "exit" not in outcome:
        gdb.execute("continue", to_string=False)  # stopped by something harmless: go on
    if "signal" in outcome:
        report_fault()
        gdb.execute("kill", to_string=True)
        gdb.execute("quit %d" % (128 + FATAL[outcome["signal"]]))
    gdb.execute("quit %d" % outcome["exit"])
except Exception as error:  # noqa: BLE001 - any failure of the filter must fail the run
    print("crash-stack: the crash filter failed: %s" % error)
    gdb.execute("quit 70")

# gdb script (scripts/validate-bundles runs pluginval under it): runs the program to its end.
# When a fatal signal stops it, prints the faulting thread's stack with the shared object of
# every frame, says whether any frame lies in the plug-in's binary, and exits as the shell
# reports a death by that signal (128 + number, e.g. 139 for SIGSEGV). Otherwise it exits with
# the program's own status. The plug-in binary's file name comes from CRASH_STACK_PLUGIN_BINARY.
import os
import gdb

FATAL = {"SIGSEGV": 11, "SIGBUS": 7, "SIGABRT": 6, "SIGFPE": 8, "SIGILL": 4}
plugin_binary = os.environ.get("CRASH_STACK_PLUGIN_BINARY", "Orvelle.so")
outcome = {}


def on_stop(event):
    if isinstance(event, gdb.SignalEvent) and event.stop_signal in FATAL:
        outcome["signal"] = event.stop_signal


def on_exit(event):
    outcome["exit"] = event.exit_code if hasattr(event, "exit_code") else 1


def frame_line(level, frame):
    pc = frame.pc()
    where = gdb.solib_name(pc) or gdb.current_progspace().filename or "?"
    return "#%-3d 0x%016x %s in %s" % (level, pc, frame.name() or "??", where), os.path.basename(where)


def report_fault():
    thread = gdb.selected_thread()
    print("crash-stack: %s in thread %d (%s); its stack:" % (outcome["signal"], thread.num, thread.name or "unnamed"))
    in_plugin = False
    frame, level = gdb.newest_frame(), 0
    while frame is not None and level < 200:
        line, binary = frame_line(level, frame)
        print("crash-stack:   " + line)
        in_plugin = in_plugin or binary == plugin_binary
        frame, level = frame.older(), level + 1
    print("crash-stack: %s frame of the faulting thread is in %s" % ("a" if in_plugin else "no", plugin_binary))


gdb.events.stop.connect(on_stop)
gdb.events.exited.connect(on_exit)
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

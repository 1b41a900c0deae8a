/* Stands in for a plug-in host in the crash filter's tests:
     standin_host PLUGIN_SO outlive     loads the plug-in, starts its worker, unloads it and
                                        carries on: the worker crashes in the unloaded code
     standin_host PLUGIN_SO host-fault  loads the plug-in and unloads it cleanly, then crashes
                                        in its own close-down code
     standin_host PLUGIN_SO busy        starts the plug-in's worker and crashes in its own code
                                        while that worker still runs in the plug-in
     standin_host PLUGIN_SO deleted     as busy, with the plug-in's file deleted once it is
                                        loaded (a bundle replaced by a new build meanwhile)
   Like the validator it stands in for, it prints SUCCESS once its checks are done, before the
   close-down. It exits with 0 only when it did not crash. */
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

static int* volatile nowhere = NULL; /* read at run time, so the compiler cannot see the fault coming */

static void crash_in_host (void)
{
    *nowhere = 1;
}

static int start_worker (void* plugin)
{
    int (*start) (void) = (int (*) (void)) dlsym (plugin, "standin_start_worker");
    return start != NULL && start() == 0;
}

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        fprintf (stderr, "usage: standin_host PLUGIN_SO outlive|host-fault|busy|deleted\n");
        return 2;
    }
    const char* mode = argv[2];
    void* plugin = dlopen (argv[1], RTLD_NOW | RTLD_LOCAL);
    if (plugin == NULL)
    {
        fprintf (stderr, "standin_host: %s\n", dlerror());
        return 2;
    }
    const int deleted = strcmp (mode, "deleted") == 0;
    if (deleted && unlink (argv[1]) != 0)
        return 2;
    const int withWorker = strcmp (mode, "host-fault") != 0;
    if (withWorker && ! start_worker (plugin))
        return 2;
    usleep (20000);
    printf ("SUCCESS\n");
    fflush (stdout);

    if (strcmp (mode, "busy") == 0 || deleted)
        crash_in_host();
    dlclose (plugin);
    if (strcmp (mode, "host-fault") == 0)
        crash_in_host();
    sleep (5); /* the worker of "outlive" crashes long before this ends */
    return 0;
}

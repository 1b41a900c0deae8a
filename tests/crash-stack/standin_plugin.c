/* Stands in for the plug-in binary (built as "Orvelle.so") in the crash filter's tests: a
   library whose worker thread runs its own code, which is what a timer or thread of a plug-in
   looks like to the filter. Nothing stops the worker, so once the library is unloaded the
   worker's next return lands in memory that no longer holds any object. */
#include <pthread.h>
#include <unistd.h>

static int running = 0;

static void* work (void* unused)
{
    (void) unused;
    __atomic_store_n (&running, 1, __ATOMIC_RELEASE);
    for (;;)
        usleep (1000);
    return NULL;
}

/* Returns once the worker runs in this library's code, however busy the machine is. */
int standin_start_worker (void)
{
    pthread_t thread;
    if (pthread_create (&thread, NULL, work, NULL) != 0)
        return -1;
    while (! __atomic_load_n (&running, __ATOMIC_ACQUIRE))
        usleep (100);
    return pthread_detach (thread);
}

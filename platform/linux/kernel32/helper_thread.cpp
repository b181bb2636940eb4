// Threads of the stand-in's own, started with every signal blocked (see helper_thread.h).
#include "helper_thread.h"

#include <pthread.h>
#include <signal.h>

namespace vq {

bool StartHelperThread(void* (*run)(void*), void* argument, const char* name) {
  sigset_t all, previous;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &previous);
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  pthread_t thread;
  const bool started = pthread_create(&thread, &attributes, run, argument) == 0;
  if (started) pthread_setname_np(thread, name);
  pthread_attr_destroy(&attributes);
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return started;
}

}  // namespace vq

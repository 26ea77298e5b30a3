// librdkafka uses C11 threads, which ThreadSanitizer does not see, and crashes in. In that build
// alone they are passed on to their POSIX twins, whose types glibc lays out the same way.
#ifdef __SANITIZE_THREAD__

#include <pthread.h>
#include <threads.h>

#include <cerrno>
#include <cstdint>

namespace {

pthread_mutex_t* Posix(mtx_t* mutex) { return reinterpret_cast<pthread_mutex_t*>(mutex); }
pthread_cond_t* Posix(cnd_t* signal) { return reinterpret_cast<pthread_cond_t*>(signal); }

int Status(int error) {
  return error == 0 ? thrd_success : error == ETIMEDOUT ? thrd_timedout : thrd_error;
}

}  // namespace

extern "C" {

// The library's own memory is guarded by atomics that the sanitizer cannot see either.
const char* __tsan_default_suppressions() {
  return "race:librdkafka.so\ndeadlock:librdkafka.so\nmutex:librdkafka.so\n";
}

int thrd_create(thrd_t* thread, thrd_start_t body, void* argument) {
  const auto start = reinterpret_cast<void* (*)(void*)>(reinterpret_cast<void (*)()>(body));
  return Status(pthread_create(thread, nullptr, start, argument));
}

int thrd_join(thrd_t thread, int* result) {
  void* returned = nullptr;
  const int error = pthread_join(thread, &returned);
  if (result) *result = static_cast<int>(reinterpret_cast<intptr_t>(returned));
  return Status(error);
}

int mtx_lock(mtx_t* mutex) { return Status(pthread_mutex_lock(Posix(mutex))); }
int mtx_unlock(mtx_t* mutex) { return Status(pthread_mutex_unlock(Posix(mutex))); }

int cnd_wait(cnd_t* signal, mtx_t* mutex) {
  return Status(pthread_cond_wait(Posix(signal), Posix(mutex)));
}

int cnd_timedwait(cnd_t* signal, mtx_t* mutex, const timespec* deadline) {
  return Status(pthread_cond_timedwait(Posix(signal), Posix(mutex), deadline));
}

}  // extern "C"

#endif

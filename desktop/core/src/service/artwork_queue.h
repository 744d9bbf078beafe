// The queue that image fetches wait in, served by a few worker threads of
// its own: however many images are asked for at once (a long list's
// posters, the images of every upload kept here), the threads, connections
// and descriptors that they hold at once are those of a few fetches. A job
// that waits holds nothing but its own closure: no thread, no client, no
// socket. Every job queued is run once, unless it is dropped (see below):
// a fetch that fails tells nothing about the other addresses of its host,
// so each is asked all the same.
//
// Workers of two kinds serve it:
//   - at most `background` of them take the jobs of the shown screen first,
//     then the others. A background worker that comes free takes the first
//     job (in order of arrival) of the host that runs the fewest jobs on
//     background workers, the host whose first job came first among equals.
//     A host alone thus has all of them; while other hosts' jobs wait, each
//     comes free for them in turn, so that the hosts share them. A host
//     whose last fetch to end got no answer (HostAnswer::unanswered: its
//     connect failed, or a whole time-out passed) runs one job at a time
//     while another host's jobs wait, until a fetch of it answers again: a
//     host that does not answer keeps another host's jobs waiting one fetch
//     time-out at most, then leaves them every worker but one;
//   - at most `screen` more take only the shown screen's jobs, so that these
//     never wait behind the others, however long those take. A screen
//     worker whose job is no longer the shown screen's leaves its place to
//     a new one; at most 2 x `screen` of them are alive at once, so that a
//     screen changed quickly costs no more threads than that.
// Whether a job is the shown screen's is read from its flag (see Shown) each
// time a worker looks for a job. The flag may change while the job waits;
// `reconsider` then starts the workers it may need.
//
// A job whose result is no longer wanted (see Job::wanted) is dropped unrun
// when a worker looks for a job, and by drop_unwanted.
//
// Threads and locks: `run` is called on a worker, without any lock of the
// queue's; it may take its own locks and call the queue. `wanted` is called
// under the queue's lock, on a worker or on the thread that calls
// drop_unwanted, once or more for each job while it waits: it must be
// quick, must not call the queue and must take no lock that is held while
// the queue is called. The shown flag is read under the same lock. A job's
// closures are destroyed without the queue's lock, on a worker (after it
// ran, or once dropped) or on the thread that calls drop_unwanted or
// destroys the queue; what they capture may take locks of its own as it
// goes, but must not call the queue.
//
// A worker is a detached thread that ends as soon as nothing is left for
// it: none idles and none is joined. Destroying the queue drops the jobs
// that wait, unrun; those that run end on their own (a fetch ends by its
// time-out) and nothing waits for them. A worker that cannot be had leaves
// its jobs waiting for the next one that can.
//
// Thread-safe.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "desktop/core/src/service/artwork.h"

namespace orvanta::service {

class ArtworkQueue {
 public:
  struct Workers {
    std::size_t background = 0;
    std::size_t screen = 0;
  };
  // Whether a job is the shown screen's now; null: never.
  using Shown = std::shared_ptr<const std::atomic<bool>>;
  struct Job {
    // The fetch, which tells whether its host answered; it tells the
    // fetch's outcome itself (the queue reads only the answer).
    std::function<HostAnswer()> run;
    // The host it asks (see artwork_host).
    std::string host;
    Shown shown;
    // Whether its result would still be taken; empty: always.
    std::function<bool()> wanted;
  };

  explicit ArtworkQueue(Workers most);
  ~ArtworkQueue();
  ArtworkQueue(const ArtworkQueue&) = delete;
  ArtworkQueue& operator=(const ArtworkQueue&) = delete;

  // Queues `job` and starts a worker for it when one may start.
  void submit(Job job);
  // Starts the workers that the jobs waiting now may have (after a flag
  // changed, or after a worker could not be had).
  void reconsider();
  // Drops the waiting jobs that are no longer wanted, unrun.
  void drop_unwanted();

  // The jobs that wait, and the workers alive (each runs a job or is about
  // to look for the next).
  std::size_t waiting() const;
  std::size_t workers() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

// The program's workers: four for the lists' posters and the images of the
// uploads not shown, fewer than the body turns those may hold
// (kBodiesAtOnce - kScreenBodies), so that a fetch whose body has begun
// never waits for a turn while it holds its connection; and one for each
// image of the shown screen (its logo, poster and distributor's logo), as
// many as its body turns.
inline constexpr ArtworkQueue::Workers kArtworkWorkers{.background = 4, .screen = kScreenBodies};
static_assert(kArtworkWorkers.background <= kBodiesAtOnce - kScreenBodies);

// The lane of a job's turns: the screen's while its flag says it is shown,
// the list's otherwise.
ArtworkLane lane_of(const ArtworkQueue::Shown& shown);

}  // namespace orvanta::service

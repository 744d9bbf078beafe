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
//     background workers, the host whose first job came first among equals,
//     leaving out the hosts that the rules on hosts that do not answer (below)
//     hold back. A host alone thus has all of them; while other hosts' jobs
//     wait, each comes free for them in turn, so that the hosts share them;
//   - at most `screen` more take only the shown screen's jobs, so that these
//     never wait behind the others, however long those take. A screen
//     worker whose job is no longer the shown screen's leaves its place to
//     a new one; at most 2 x `screen` of them are alive at once, so that a
//     screen changed quickly costs no more threads than that.
// Whether a job is the shown screen's is read from its flag (see Shown) each
// time a worker looks for a job. The flag may change while the job waits;
// `reconsider` then starts the workers it may need.
//
// Hosts that do not answer. A host is silent from the end of a fetch of it
// that got no answer (HostAnswer::unanswered: its connect failed or was
// refused, or a whole time-out passed) until a fetch of it answers.
//   - Silent hosts share one background worker: while a job of a host that
//     is not silent waits, no background worker takes a job of a silent host
//     as long as the silent hosts, all together, run one on background
//     workers (a host's jobs begun before it was found silent run on to
//     their end, within one time-out). A host not yet asked takes a worker
//     as any other, so that each silent host costs the others one time-out
//     to be found out; another host's jobs then wait about one fetch
//     time-out for every `background` hosts that do not answer, not until
//     all of theirs have run. When only silent hosts' jobs wait, they take
//     every worker.
//   - A host waits before its next fetch: once a fetch of it ends without
//     answer, no job of it starts for `Waits::first`, then, each time a
//     fetch begun after that wait ends without answer too, for twice the
//     wait before, at most `Waits::longest`; a fetch of it that answers ends
//     its wait at once, and its next wait is `first` again. A host that
//     refuses connections for a moment (a restart) thus loses the fetches
//     asked in that moment, not every job that waits. A host that waits
//     holds no worker: the workers serve the other hosts' jobs or end, and
//     are started again when the wait ends (see the timer below). Every job
//     is still run once.
//   The shown screen's jobs are held back by neither rule: they are few
//   (three images a screen) and the person is looking at them; they start
//   as soon as a worker is free, whatever their host, and how they end
//   counts for their host as any other fetch does.
// That a host is silent, and its wait, are kept until a fetch of it
// answers, also while none of its jobs waits: the next jobs of a host that
// did not answer wait their turn among the silent hosts' without costing
// another time-out to find it out again. Of a host that answers the queue
// keeps nothing once no job of it waits or runs. What it keeps of a host is
// its name and a few numbers.
//
// A job whose result is no longer wanted (see Job::wanted) is dropped unrun
// when a worker looks for a job, and by drop_unwanted, also while its host
// waits.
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
// it: none idles and none is joined. While a host waits before its next
// fetch and jobs of it wait, one more detached thread, the queue's timer,
// sleeps on the queue's Sleeper (at most `Waits::first` at a time, reading
// the queue's Clock between sleeps), starts the workers that the jobs whose
// host's wait has ended may have, and ends once no host that waits has a job
// waiting. A worker that looks for a job once a wait is due ends it as well,
// and then starts those workers itself, whether it takes one of the jobs
// freed or none: whoever ends a wait, its host's jobs get every worker they
// may have, without a call of the queue's user. Destroying the queue drops
// the jobs that wait, unrun; those that run end on their own (a fetch ends
// by its time-out), the timer ends at its next waking, and nothing waits for
// them. A worker or a timer that cannot be had leaves the jobs waiting for
// the next call that starts one.
//
// Thread-safe.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "base/src/clock.h"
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

  // How long a host that does not answer waits before its next fetch (see
  // above): `first` after a fetch without answer, doubling while it goes
  // on not answering, at most `longest`. Both at least a millisecond; a
  // `first` over `longest` is taken as `longest`.
  struct Waits {
    std::chrono::milliseconds first{1'000};
    std::chrono::milliseconds longest{15'000};
  };
  // The time the queue reads and sleeps on, shared with its workers and
  // its timer, which may outlive it; null: the system's clock and real
  // sleeps. Both must be safe to call from several threads at once.
  struct Time {
    std::shared_ptr<const base::Clock> clock;
    std::shared_ptr<base::Sleeper> sleeper;
  };

  // Default waits, on the system's time.
  explicit ArtworkQueue(Workers most);
  ArtworkQueue(Workers most, Waits waits, Time time = {});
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

// The program's queue, with kArtworkWorkers, for fetches within `times`: a
// host that does not answer waits one second at first before its next
// fetch, growing to the whole fetch time-out, so that a host that goes on
// not answering is asked about once a time-out.
std::shared_ptr<ArtworkQueue> make_artwork_queue(const FetchTimes& times);

// The lane of a job's turns: the screen's while its flag says it is shown,
// the list's otherwise.
ArtworkLane lane_of(const ArtworkQueue::Shown& shown);

}  // namespace orvanta::service

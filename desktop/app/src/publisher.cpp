#include "desktop/app/src/publisher.h"

#include "desktop/app/src/closing.h"
#include "desktop/app/src/page_events.h"

namespace orvanta::app {

SteadyDuration PublishThrottle::remaining(SteadyTime now) const {
  if (!last_publish_) return SteadyDuration::zero();
  SteadyDuration elapsed = now - *last_publish_;
  if (elapsed < SteadyDuration::zero()) elapsed = SteadyDuration::zero();
  if (elapsed >= kInterval) return SteadyDuration::zero();
  return kInterval - elapsed;
}

void Publisher::run(WakeSource& source) {
  bool owed = false;
  bool waiting = false;
  for (;;) {
    WakeWait end = waiting ? source.wait_for(throttle_.remaining(source.now())) : source.wait();
    if (end == WakeWait::closed) break;
    if (end == WakeWait::woken) {
      source.drain();
      tick_workspace(host_, shell_);
      owed = true;
    }
    SteadyTime now = source.now();
    if (throttle_.remaining(now) == SteadyDuration::zero()) {
      throttle_.published(now);
      publish();
      owed = false;
      waiting = false;
    } else {
      waiting = true;
    }
  }
  if (owed) publish();
}

Publisher::Snapshot Publisher::take_snapshot(WorkspacePort& workspace) {
  Snapshot snapshot;
  std::uint64_t fingerprint = workspace.published_artwork();
  if (last_artwork_ != fingerprint) {
    last_artwork_ = fingerprint;
    snapshot.artwork = workspace.take_artwork();
  }
  snapshot.view = workspace.build_view();
  return snapshot;
}

void Publisher::publish() {
  Snapshot snapshot = host_.with_workspace([&](WorkspacePort& w) { return take_snapshot(w); });
  bool title_changed = false;
  {
    std::lock_guard lock(last_title_->mutex);
    title_changed = last_title_->title != snapshot.view.window_title;
  }
  if (title_changed) {
    shell_.set_title(snapshot.view.window_title,
                     [record = last_title_, title = snapshot.view.window_title] {
                       std::lock_guard lock(record->mutex);
                       record->title = title;
                     });
  }
  // The documents are written here, after the lock is released.
  if (snapshot.artwork) shell_.emit(std::string(kArtworkEvent), (*snapshot.artwork)());
  shell_.emit(std::string(kViewEvent), snapshot.view.write_json());
}

}  // namespace orvanta::app

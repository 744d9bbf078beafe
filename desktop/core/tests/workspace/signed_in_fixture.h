// A workspace signed in from the start (a stored refresh token) whose
// service cannot be reached: the jobs of its first refresh fail and are
// applied before each test, so each test starts from empty lists.
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "desktop/core/tests/workspace/workspace_harness.h"

namespace orvanta::workspace {

class SignedInWorkspace : public ::testing::Test {
 protected:
  void SetUp() override { h.settle(); }

  // Applies one result as the tick would.
  template <class M>
  void apply(M message) {
    h.act([&](Workspace& w) { w.apply_message(std::move(message)); });
  }
  // How many jobs `action` started.
  std::size_t jobs_started_by(const std::function<void(Workspace&)>& action) {
    const auto before = h.jobs->started();
    h.act(action);
    return h.jobs->started() - before;
  }

  static Workspace& started_signed_in(WorkspaceHarness& harness) {
    EXPECT_TRUE(harness.secrets->set("refresh_token", "t"));
    harness.start();
    return *harness.workspace;
  }

  WorkspaceHarness h{{.system_language = text::Language::en}};
  WorkspaceTestAccess s{started_signed_in(h)};
};

}  // namespace orvanta::workspace

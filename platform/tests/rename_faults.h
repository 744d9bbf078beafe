// A file system without RENAME_NOREPLACE, for tests of what sets files
// aside. The test executable defines renameat2 itself; it behaves as the
// system's unless a fault is set here.
#pragma once

namespace orvanta::platform::rename_faults {

// While alive, every renameat2 that asks for RENAME_NOREPLACE fails with
// EINVAL and changes nothing, as on file systems that lack it.
class NoReplaceUnsupported {
 public:
  NoReplaceUnsupported();
  ~NoReplaceUnsupported();
  NoReplaceUnsupported(const NoReplaceUnsupported&) = delete;
  NoReplaceUnsupported& operator=(const NoReplaceUnsupported&) = delete;
};

}  // namespace orvanta::platform::rename_faults
